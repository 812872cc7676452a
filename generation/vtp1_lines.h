#pragma once
// The VTP1 line generator: the tiled bands become cell polygons with texture coordinates,
// written as a VTP source with the line textures of the catalogue and compiled into the
// project's BGL name with "_8".
#include <cstdint>
#include <string>

namespace vx {

void Vtp1_Lines_Generate();
// Fills Gs.Cell_Polys / Gs.Cell_Points from the line hierarchy.
void Vtp1_Cell_Polys_Build();
// U and V of Gs.Cell_Points[point], a point of tile t of segment s.
void Vtp1_Line_Point_Uv(int32_t s, int32_t t, int32_t point);
// Bgl_Name without its last four characters, then "_8.bgl".
std::string Vtp1_Lines_Bgl_Path();
// The method and point lines of cell polygon p, CR LF after each.
void Vtp1_Line_Poly_Lines(int32_t p, std::string& out);

}  // namespace vx
