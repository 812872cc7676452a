#pragma once
// Altitude points of the re-mesh: small red crosses over the grid, and the read-out label
// that follows the mouse and shows the altitude of the point under it.
#include <cstdint>

namespace vx {

void Alt_Points_Draw();
void Alt_Point_Draw(int32_t index);

// The first point in use (lowest index) within 2 map pixels of map position (mx, my), by
// the rounded bounds of each point; 0 when none or when the position lies outside the map
// widened by 2 pixels.
int32_t Alt_Point_At(double mx, double my);

// Places the label beside the kept mouse position, finds the point under it into
// Alt_Point_Index and shows its altitude.
void Alt_Label_Update();

// Label colours: over a point, elsewhere.
inline constexpr int32_t Colour_Label_On_Point = 0xFFC0FF, Colour_Label_Elsewhere = 0xC0FFFF;

}  // namespace vx
