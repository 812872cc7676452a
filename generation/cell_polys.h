#pragma once
// Cell-relative coordinates: the prepared and cut polygons of working set A become
// Cell_Polys / Cell_Points, each polygon in the cell of its bounding box's centre, its
// points as positions in that cell, the list sorted by cell.
#include <cstdint>

namespace vx {

// Mode 0 (LWM) and 1 (VTP1): LOD13 positions 0..255; mode 2 (VTP2): LOD8 positions
// 4080..12240 with Col13 = Row13 = 0. Releases set A at its end.
void Cell_Polys_Build(int16_t mode);

}  // namespace vx
