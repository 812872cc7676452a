/*
 * Turns a tile index into its file name from St's tile grid size.
 */
#include "editor/imaging_calls.h"

#include "core/state.h"
#include "imaging/file_io.h"
#include "imaging/map_import.h"

namespace vx {

std::string Tile_File(int32_t k) {
  return Map_Tile_File(St.Tiles_Across, St.Tiles_Down, static_cast<int16_t>(k));
}

}  // namespace vx
