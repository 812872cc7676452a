#include "dialogs/cell_fields.h"

#include <QLineEdit>
#include <cmath>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/qt/qt_text.h"

namespace vx {
namespace {

std::string Trimmed_Back(QLineEdit* box) {
  std::string text = Trim(From_Q(box->text()));
  box->setText(To_Q(text));
  return text;
}

bool Refuse() {
  St.Msg_Answer = Msg(msg::Value_Refused);
  return false;
}

}  // namespace

bool Altitude_Accepted(const std::string& text, double& value) {
  const std::optional<double> v = Str_To_Dbl(text);
  if (!v || !(*v >= -9999 && *v < 10000)) return false;
  value = *v;
  return true;
}

bool Whole_Accepted(const std::string& text, int32_t lo, int32_t hi_excluded, int32_t& value) {
  const std::optional<double> v = Str_To_Dbl(text);
  if (!v || !(*v >= lo && *v < hi_excluded) || *v != std::floor(*v)) return false;
  value = static_cast<int32_t>(*v);
  return true;
}

bool Altitude_Box_Validate(QLineEdit* box, double& value) {
  return Altitude_Accepted(Trimmed_Back(box), value) || Refuse();
}

bool Whole_Box_Validate(QLineEdit* box, int32_t lo, int32_t hi_excluded, int32_t& value) {
  return Whole_Accepted(Trimmed_Back(box), lo, hi_excluded, value) || Refuse();
}

bool Path_Box_Validate(QLineEdit* box, std::string& value) {
  const std::string text = Trimmed_Back(box);
  if (!text.empty() && !File_Exists(text) && !Folder_Exists(text)) return Refuse();
  value = text;
  return true;
}

}  // namespace vx
