#pragma once
// Land-class and water-class cells: the LOD13 grid and, on every cell that carries a record
// of the active list, a grey hatching or a preview of the simulator's default texture of
// its class, read from the simulator folder and converted for display.
#include <cstdint>
#include <string>

namespace vx {

void Class_Cells_Draw();

// Preview of record `cell` of WC_Cells (kind 1) or LC_Cells (any other kind) stretched over
// the cell x1..x2, y1..y2 (inclusive). err 0 when drawn, 1 when there is no preview.
void Class_Preview_Draw(int16_t kind, int32_t cell, int32_t x1, int32_t x2, int32_t y1, int32_t y2, int16_t& err);

// The texture number that the land-class list gives class cls: the first line whose
// characters 1 to 3 read as cls, its characters 5 to 7. false when no line carries the
// class or the list cannot be read.
bool Land_Class_Texture(const std::string& lc_list_path, int32_t cls, int32_t& texture);
// The simulator's texture file of a number: at least three digits, then the suffix
// ("012b2su1.bmp", "001b2wa1.bmp").
std::string Class_Texture_File(int32_t number, bool water);

}  // namespace vx
