#pragma once
// Text-box rules shared by the cell and record dialogs. Each trims the box's text back into
// it, stores an accepted value and shows message 1 for a refused one (false), with the
// values a number box takes.
#include <array>
#include <cstdint>
#include <string>

class QLineEdit;

namespace vx {

// An altitude in metres: -9999 <= v < 10000, fractions allowed.
bool Altitude_Box_Validate(QLineEdit* box, double& value);
// A whole number lo <= v < hi_excluded.
bool Whole_Box_Validate(QLineEdit* box, int32_t lo, int32_t hi_excluded, int32_t& value);
// A texture file: empty, or naming a file (a folder is no texture) whose path the project
// file can hold; a relative name is taken below the project file's folder.
bool Path_Box_Validate(QLineEdit* box, std::string& value);

// The rules without a box, for the tests of the plain logic.
bool Altitude_Accepted(const std::string& text, double& value);
bool Whole_Accepted(const std::string& text, int32_t lo, int32_t hi_excluded, int32_t& value);

}  // namespace vx
