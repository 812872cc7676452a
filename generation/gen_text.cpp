/*
 * Text helpers of the generation: literal message boxes, comment-safe text and the opening lines
 * of generated sources.
 */
#include "generation/gen_text.h"

#include "platform/ui/ui.h"

namespace vx {

void Literal_Box(const std::string& text) { Ui().Message_Box(text, MB_OK, Program_Title); }

std::string Comment_Text(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    // Bytes above 0x7F stay unchanged, so multibyte characters survive.
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return out;
}

void Source_Head(std::string& out, const std::string& title_line) {
  const std::string dashes = ";" + std::string(50, '-') + "\r\n";
  out += dashes;
  out += title_line + "\r\n";
  out += dashes;
  out += "include TDFMacros.inc\r\n";
  out += "include TDFHeaders.inc\r\n";
}

}  // namespace vx
