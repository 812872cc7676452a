#include "setup/coord_box.h"

#include <QLabel>
#include <QLineEdit>

#include "core/coordinates.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/validated_edit.h"

namespace vx {
namespace {

std::string Dms_Text(const Coord_Box& b, double value) {
  return b.Is_Lat ? Format_Lat_DMS(value) : Format_Lon_DMS(value);
}

}  // namespace

void Coord_Box_Got_Focus(const Coord_Box& b) { Validated_Edit::Select_All_Later(b.Box); }

void Coord_Box_Key_Down(const Coord_Box& b, int key_code) {
  if (key_code == 13) Coord_Box_Validate(b);
  if (key_code == 27) b.Box->setText(To_Q(Trim_Var(St.Project_Params_Edit.*b.Field)));
}

bool Coord_Box_Validate(const Coord_Box& b) {
  double& value = St.Project_Params_Edit.*b.Field;
  const std::string text = Trim(From_Q(b.Box->text()));
  b.Box->setText(To_Q(text));
  if (const std::optional<double> v = Str_To_Dbl(text)) {
    if (*v >= -b.Limit && *v <= b.Limit) {
      value = *v;
      b.Label->setText(To_Q(Dms_Text(b, value)));
      return true;
    }
  } else {
    double parsed = value;
    int16_t err = 1;
    if (b.Is_Lat)
      Parse_Lat_DMS(text, parsed, err);
    else
      Parse_Lon_DMS(text, parsed, err);
    if (err == 0) {
      value = parsed;
      b.Label->setText(To_Q(Trim_Var(value)));
      return true;
    }
  }
  St.Msg_Answer = Msg(msg::Value_Refused);
  return false;
}

void Coord_Box_Show(const Coord_Box& b) {
  const double value = St.Project_Params_Edit.*b.Field;
  b.Box->setText(To_Q(Trim_Var(value)));
  b.Label->setText(To_Q(Dms_Text(b, value)));
}

}  // namespace vx
