#pragma once
// The one reader of a bitmap's headers, for the analysis and for the decoder: what the file
// says it holds, whether this program can decode it, and whether the file holds all of it.
#include <cstdint>
#include <vector>

namespace tekvue {

struct Bmp_Layout {
  bool Size_Known = false;  // "BM", a known info header, a usable width and height
  bool Valid = false;       // a layout the decoder reads (the file may still be short)
  bool Short = false;       // the file ends before what its headers say it holds
  uint64_t Needed = 0;      // with Short: the bytes the headers call for
  uint32_t Info_Size = 0;   // 12 for the old OS/2 header, 40 to 124 for the others
  int32_t Width = 0;
  int32_t Height = 0;  // rows, always positive
  bool Top_Down = false;
  uint16_t Bits = 0;
  uint32_t Compression = 0;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
  uint32_t Data_Offset = 0;
  uint32_t Masks[3] = {0, 0, 0};  // red, green, blue (bit fields and 16/32 bits)
  std::vector<uint32_t> Colours;  // 0xFFRRGGBB, for 1, 4 and 8 bits
};

// Reads the headers of an open regular file of file_size bytes.
Bmp_Layout Bmp_Layout_Read(int fd, uint64_t file_size);

// Bytes of one stored row of w pixels of `bits` bits.
uint64_t Bmp_Stride(uint64_t w, uint16_t bits);

}  // namespace tekvue
