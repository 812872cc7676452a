#pragma once
// The coordinate text boxes of the calibration dialog and of the calibration correction:
// a number is decimal degrees and the label beside the box gives it in degrees, minutes and
// seconds; any other text is read as degrees, minutes and seconds and the label gives the
// decimal degrees. Accepted values go straight into the edited project parameters.
#include <QString>

#include "core/records.h"

class QLabel;
class QLineEdit;

namespace vx {

struct Coord_Box {
  QLineEdit* Box = nullptr;
  QLabel* Label = nullptr;
  double T_Project_Params::*Field = nullptr;  // of St.Project_Params_Edit
  double Limit = 0;                           // decimal input is accepted from -Limit to Limit
  bool Is_Lat = true;
};

void Coord_Box_Got_Focus(const Coord_Box& b);
// Enter validates; Escape shows the stored value again as decimal text.
void Coord_Box_Key_Down(const Coord_Box& b, int key_code);
// Trims the text back into the box; false (message 1 shown) when it is refused.
bool Coord_Box_Validate(const Coord_Box& b);
// Both notations of the stored value: decimal text in the box, degrees, minutes and
// seconds in the label.
void Coord_Box_Show(const Coord_Box& b);

// What a coordinate box takes, for the line under message 1, in the chosen language:
// decimal degrees within the limit; degrees, minutes and seconds after the letter; the
// fixed-width flight-recorder form.
QString Decimal_Degrees_Taken(double limit);
QString Dms_Taken(bool lat);
QString Igc_Taken(bool lat);

}  // namespace vx
