#pragma once
// What the window asks of the map import besides the import itself.
#include <cstdint>
#include <string>

namespace vx {

// Tile file of tile k of the open project's tile grid.
std::string Tile_File(int32_t k);

// The numbered message that tells why an import failed: the map cannot be read, it is
// refused, or its tiles could not be written.
int16_t Map_Import_Failure_Message(const std::string& map_path, int32_t tile_size);

}  // namespace vx
