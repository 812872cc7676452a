/*
 * Turns a line edit's text into an altitude, a whole number or a texture path. Each box routine
 * trims the text and writes it back into the box before testing, so the box shows exactly what was
 * checked. The plain routines only test, and write the value only when it is accepted. A refused
 * number goes to Number_Refused with its range described; a missing texture file sets
 * St.Msg_Answer to the refused-value message.
 */
#include "dialogs/cell_fields.h"

#include <QLineEdit>
#include <cmath>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/project_paths.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/qt/qt_text.h"
#include "widgets/dialog_controls.h"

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
  // Written as a negated range test, so a NaN result is refused too.
  if (!v || !(*v >= -9999 && *v < 10000)) return false;
  value = *v;
  return true;
}

bool Whole_Accepted(const std::string& text, int32_t lo, int32_t hi_excluded, int32_t& value) {
  const std::optional<double> v = Str_To_Dbl(text);
  // The floor test refuses fractions: "12.5" is refused and "12" is accepted. An accepted value
  // lies within the int32 range, so the cast is exact.
  if (!v || !(*v >= lo && *v < hi_excluded) || *v != std::floor(*v)) return false;
  value = static_cast<int32_t>(*v);
  return true;
}

bool Altitude_Box_Validate(QLineEdit* box, double& value) {
  return Altitude_Accepted(Trimmed_Back(box), value) ||
         Number_Refused(Tr("de -9999 à moins de 10000", "from -9999 to less than 10000"));
}

bool Whole_Box_Validate(QLineEdit* box, int32_t lo, int32_t hi_excluded, int32_t& value) {
  return Whole_Accepted(Trimmed_Back(box), lo, hi_excluded, value) || Number_Refused(Whole_Range(lo, hi_excluded - 1));
}

bool Path_Box_Validate(QLineEdit* box, std::string& value) {
  const std::string text = Trimmed_Back(box);
  // An empty box is accepted and clears the stored path.
  if (text.empty()) {
    value = text;
    return true;
  }
  if (!Project_Path_Check(text)) return false;
  // A texture is a file; a name relative to the project is found beside the project file.
  const std::string path = Project_Path_Typed(text);
  if (!File_Exists(path)) return Refuse();
  value = path;
  return true;
}

}  // namespace vx
