#include "generation/gen_text.h"

#include "platform/ui/ui.h"

namespace vx {

void Literal_Box(const std::string& text) { Ui().Message_Box(text, MB_OK, Program_Title); }

std::string Comment_Text(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return out;
}

}  // namespace vx
