#include "core/file_format.h"

#include <cmath>
#include <cstdio>

#include "core/messages.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/ui/ui.h"

namespace vx {

std::string File_Date_Text(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

bool Text_Storable(std::string_view s) { return s.find_first_of("\"\r\n") == std::string_view::npos; }

bool File_Version(std::string_view token, double& version) {
  if (token.empty() || token[0] != 'V') return false;
  version = Val(token.substr(1, 3));
  return true;
}

bool File_Double_Fits(double v) {
  // The largest 15-digit decimal below the largest double.
  return std::fabs(v) <= 1.79769313486231e308;
}

void File_Msg(int16_t n, const std::string& extra) {
  std::string title;
  int flags = 0;
  std::string prompt = Msg_Prompt(n, title, flags);
  if (!extra.empty()) prompt += "\r\n" + extra;
  St.Msg_Answer = static_cast<int16_t>(Ui().Message_Box(prompt, flags, title));
}

}  // namespace vx
