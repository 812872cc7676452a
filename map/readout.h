#pragma once
// The position read-out of the status row: the texts of the seven labels for a map pixel.
#include <array>
#include <cstdint>
#include <string>

namespace vx {

// L_MouseBmp, LLat, LLon, LLatDec, LLonDec, L_NumCell_Area, L_CustomBmp, in that order.
using Readout_Texts = std::array<std::string, 7>;

// The texts for map pixel (mx, my) under the project's calibration.
Readout_Texts Readout_Of(int32_t mx, int32_t my);
// A degree value cut toward minus infinity to 7 decimals, as the decimal labels show it.
std::string Degrees_Cut_7(double deg);

}  // namespace vx
