#pragma once
// What the window asks of the map import besides the import itself.
#include <cstdint>
#include <string>

namespace vx {

// Tile file of tile k of the open project's tile grid.
std::string Tile_File(int32_t k);

}  // namespace vx
