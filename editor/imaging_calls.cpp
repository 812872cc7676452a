#include "editor/imaging_calls.h"

#include "core/msg_numbers.h"
#include "core/state.h"
#include "imaging/file_io.h"
#include "imaging/map_import.h"

namespace vx {

std::string Tile_File(int32_t k) {
  return Map_Tile_File(St.Tiles_Across, St.Tiles_Down, static_cast<int16_t>(k));
}

int16_t Map_Import_Failure_Message(const std::string& map_path, int32_t tile_size) {
  const int16_t n = Map_File_Message(map_path, tile_size);
  return n != 0 ? n : msg::Save_Failed;
}

}  // namespace vx
