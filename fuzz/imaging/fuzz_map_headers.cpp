// The map import's header reading, then the cutting of what it accepts: every pixel row it
// promises is read, and small maps are cut into small tiles through the whole import.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_common.h"
#include "imaging/map_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx;
  const int32_t tile_size = 1 + (size > 0 ? data[size - 1] % 40 : 0);
  Map_Bmp_Info info;
  if (Map_Bmp_Read_Headers({data, size}, tile_size, info) != Bmp_Fault::None) return 0;
  // Touch the first and last byte of every row: ASan reports any row outside the data.
  volatile unsigned sum = 0;
  const unsigned bpp = info.Info.biBitCount / 8;
  for (int32_t y = 0; y < info.Pixels.Rows; ++y) {
    const uint8_t* row = data + info.Pixels.Offset + y * info.Pixels.Stride;
    sum = sum + row[0] + row[static_cast<size_t>(info.Pixels.Width) * bpp - 1];
  }
  const std::string& dir = fuzz::App_Dir_For_Fuzz();
  const int64_t tiles = ((info.Pixels.Width + tile_size - 1) / tile_size) *
                        ((info.Pixels.Rows + tile_size - 1) / tile_size);
  if (tiles > 64) return 0;
  St.Tile_Size = tile_size;
  const std::string src = dir + "/map.bmp";
  if (!fuzz::Write_Bytes(src, data, size)) return 0;
  fuzz::No_Progress owner;
  int16_t err = -1;
  Map_Bmp_Import(owner, src, err);
  if (err != 0) std::abort();  // accepted headers must cut
  return 0;
}
