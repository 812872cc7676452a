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
  Mapped_File f;
  if (!f.Open(map_path)) return msg::File_Unreadable;
  Map_Bmp_Info info;
  if (Map_Bmp_Read_Headers(f.Bytes(), tile_size, info) != Bmp_Fault::None) return msg::Map_Not_8_Or_24;
  return msg::Save_Failed;
}

}  // namespace vx
