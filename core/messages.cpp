#include "core/messages.h"

#include <cstdio>

#include "core/numbers.h"
#include "core/state.h"
#include "platform/profile.h"
#include "platform/ui/ui.h"

namespace vx {

int16_t Msg_Style = 0;
int16_t Msg_Buttons = 0;
std::string Msg_Text;

namespace {
int16_t Entry_Number(const std::string& s) {
  int16_t v = 0;
  return Val_To_I16(s, v) ? v : 0;
}
}  // namespace

void Msg_Lookup(int16_t n, int32_t& key_no, std::string& title) {
  key_no = n;
  if (St.Language == "US") key_no = n + 500;
  char key[16];
  std::snprintf(key, sizeof key, "%05d", static_cast<int>(key_no));
  std::string entry = Trim(Profile_Get(St.Msg_File, "ERR", key, "48 00 ????", 256));
  Msg_Style = Entry_Number(entry.substr(0, 2));
  Msg_Buttons = entry.size() > 3 ? Entry_Number(entry.substr(3, 2)) : 0;
  // Entries shorter than the "SS BB " head have no text.
  Msg_Text = entry.size() > 6 ? entry.substr(6) : std::string();
  title = St.Language == "US" ? "Error !!" : "Erreur !!";
  if (Msg_Style == 64) title = "Information";
  if (Msg_Style == 32) title = "Question ?";
}

std::string Msg_Prompt(int16_t n, std::string& title, int& flags) {
  int32_t key_no = 0;
  Msg_Lookup(n, key_no, title);
  flags = Msg_Style + Msg_Buttons;
  return "(" + std::to_string(key_no) + ") " + Trim(Msg_Text);
}

int16_t Msg(int16_t n) {
  std::string title;
  int flags = 0;
  std::string prompt = Msg_Prompt(n, title, flags);
  return static_cast<int16_t>(Ui().Message_Box(prompt, flags, title));
}

void Msg_Extra(int16_t n, const std::string& extra) {
  std::string title;
  int flags = 0;
  std::string prompt = Msg_Prompt(n, title, flags);
  Ui().Message_Box(prompt + "\r\n" + extra, flags, title);
}

}  // namespace vx
