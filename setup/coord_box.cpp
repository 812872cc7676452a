/*
 * Handlers for the coordinate boxes, each acting through its Coord_Box on one field of
 * St.Project_Params_Edit. Validate reads the trimmed text as decimal degrees within the box's
 * limit, or, only when it is no number at all, as degrees, minutes and seconds; the label then
 * shows the notation that was not typed. Refused text leaves the stored value unchanged and brings
 * up message 1, whose line of accepted forms the *_Taken functions write in the chosen language.
 */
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
#include "widgets/dialog_controls.h"

namespace vx {
namespace {

std::string Dms_Text(const Coord_Box& b, double value) {
  return b.Is_Lat ? Format_Lat_DMS(value) : Format_Lon_DMS(value);
}

}  // namespace

void Coord_Box_Got_Focus(const Coord_Box& b) { Validated_Edit::Select_All_Later(b.Box); }

// 13 is Enter and 27 Escape; Escape drops the typed text by writing the stored value back into the
// box.
void Coord_Box_Key_Down(const Coord_Box& b, int key_code) {
  if (key_code == 13) Coord_Box_Validate(b);
  if (key_code == 27) b.Box->setText(To_Q(Trim_Var(St.Project_Params_Edit.*b.Field)));
}

bool Coord_Box_Validate(const Coord_Box& b) {
  double& value = St.Project_Params_Edit.*b.Field;
  const std::string text = Trim(From_Q(b.Box->text()));
  // The trimmed text goes back into the box whether or not it is then accepted.
  b.Box->setText(To_Q(text));
  if (const std::optional<double> v = Str_To_Dbl(text)) {
    // A number beyond the limit is refused at once and never read as degrees, minutes and seconds:
    // with limit 90, "95" is refused, while "45.5" stores 45.5 and puts its degrees, minutes and
    // seconds in the label.
    if (*v >= -b.Limit && *v <= b.Limit) {
      value = *v;
      b.Label->setText(To_Q(Dms_Text(b, value)));
      return true;
    }
  } else {
    // err starts non-zero, so only a parse that clears it is accepted.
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
  return Coord_Refused(Decimal_Degrees_Taken(b.Limit) + Tr(" ; ou ", "; or ") + Dms_Taken(b.Is_Lat));
}

QString Decimal_Degrees_Taken(double limit) {
  // The limit is cut to a whole number, so 90 gives the range -90 to 90; the example that follows
  // uses the current decimal separator.
  const long l = static_cast<long>(limit);
  return Whole_Range(-l, l) + Tr(" en degrés décimaux (", " in decimal degrees (") + "-45" + QChar(Decimal_Separator()) + "5)";
}

QString Dms_Taken(bool lat) {
  return lat ? Tr("N ou S puis degrés:minutes:secondes (N45:30:12.5), au plus 90°, minutes et secondes de 0 à "
                  "moins de 60",
                  "N or S then degrees:minutes:seconds (N45:30:12.5), at most 90°, minutes and seconds from 0 to "
                  "less than 60")
             : Tr("E ou W puis degrés:minutes:secondes (E006:30:12.5), au plus 180°, minutes et secondes de 0 à "
                  "moins de 60",
                  "E or W then degrees:minutes:seconds (E006:30:12.5), at most 180°, minutes and seconds from 0 "
                  "to less than 60");
}

QString Igc_Taken(bool lat) {
  return lat ? Tr("8 caractères : degrés (2 chiffres), minutes (2, moins de 60), millièmes de minute (3), puis N "
                  "ou S (4530500N), au plus 90°",
                  "8 characters: degrees (2 digits), minutes (2, below 60), thousandths of a minute (3), then N or "
                  "S (4530500N), at most 90°")
             : Tr("9 caractères : degrés (3 chiffres), minutes (2, moins de 60), millièmes de minute (3), puis E "
                  "ou W (00630500E), au plus 180°",
                  "9 characters: degrees (3 digits), minutes (2, below 60), thousandths of a minute (3), then E or "
                  "W (00630500E), at most 180°");
}

void Coord_Box_Show(const Coord_Box& b) {
  const double value = St.Project_Params_Edit.*b.Field;
  b.Box->setText(To_Q(Trim_Var(value)));
  b.Label->setText(To_Q(Dms_Text(b, value)));
}

}  // namespace vx
