/*
 * Formats cell keys as dialog text and turns the double-clicked map pixel of the state block into
 * a key: the LOD13 cell that holds it, or the nearest grid node.
 */
#include "core/cell_records.h"

#include "core/grid.h"

namespace vx {

std::string Lod8_Key_Text(int16_t col8, int16_t row8) {
  return "C: " + std::to_string(col8) + "-" + std::to_string(row8);
}

std::string Cell_Key_Text(const T_Cell_Key& k) {
  return Lod8_Key_Text(k.Col8, k.Row8) + "  A: " + std::to_string(k.Col13) + "-" + std::to_string(k.Row13);
}

T_Cell_Key Click_Cell_Key() {
  T_Cell_Key k;
  int16_t u = 0, v = 0;
  // The last two outputs are not needed for a key and are dropped.
  Pixel_To_Cell_Pos_LOD8(St.Click_Map_X, St.Click_Map_Y, k.Col8, k.Row8, k.Col13, k.Row13, u, v);
  return k;
}

T_Cell_Key Click_Node_Key() {
  T_Cell_Key k;
  Pixel_To_LOD8_LOD13_Nearest(St.Click_Map_X, St.Click_Map_Y, k.Col8, k.Row8, k.Col13, k.Row13);
  return k;
}

}  // namespace vx
