#pragma once
// The Windows BMP headers, read and written field by field (little-endian), and the size
// arithmetic every reader checks before it trusts a byte.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vx {

inline uint16_t Get_U16_Le(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get_U32_Le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t Get_I32_Le(const uint8_t* p) { return static_cast<int32_t>(Get_U32_Le(p)); }
inline void Put_U16_Le(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put_U32_Le(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put_I32_Le(uint8_t* p, int32_t v) { Put_U32_Le(p, static_cast<uint32_t>(v)); }

inline constexpr std::size_t Bmp_File_Header_Size = 14;
inline constexpr std::size_t Bmp_Info_Header_Size = 40;
inline constexpr std::size_t Bmp_Headers_Size = 54;
inline constexpr uint16_t Bmp_Type_BM = 0x4D42;  // "BM" read as a little-endian word
inline constexpr uint32_t Bmp_Rgb = 0;           // biCompression: none
inline constexpr uint32_t Bmp_Bitfields = 3;     // biCompression: channel masks follow
inline constexpr int32_t Bmp_Pels_Per_Meter = 2834;

struct T_Bmp_File_Header {
  uint16_t bfType = 0;
  uint32_t bfSize = 0;
  uint16_t bfReserved1 = 0;
  uint16_t bfReserved2 = 0;
  uint32_t bfOffBits = 0;
};

struct T_Bmp_Info_Header {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

// Reads the file header at offset 0 and the info header at offset 14; false (and nothing
// read) when the data is shorter than 54 bytes.
bool Bmp_Headers_Read(std::span<const uint8_t> file, T_Bmp_File_Header& fh, T_Bmp_Info_Header& ih);
// Writes both headers into the 54 bytes at dst.
void Bmp_Headers_Put(uint8_t* dst, const T_Bmp_File_Header& fh, const T_Bmp_Info_Header& ih);

// Length of one pixel row: width x bits rounded up to whole 32-bit words.
inline uint64_t Bmp_Stride(uint64_t width, unsigned bits) { return (width * bits + 31) / 32 * 4; }

// Headers of a 24-bit bottom-up (or, with a negative height, top-down) output bitmap of
// rows row_len bytes long; false when the sizes do not fit the header's 32-bit fields.
bool Bmp24_Headers_Make(int32_t width, int32_t height, uint64_t row_len, int32_t pels_per_meter,
                        T_Bmp_File_Header& fh, T_Bmp_Info_Header& ih);

// The shape of an uncompressed pixel block, after the checks of Bmp_Pixels_Check.
struct Bmp_Pixels {
  int32_t Width = 0;
  int32_t Rows = 0;        // |biHeight|
  bool Top_Down = false;   // biHeight < 0: the first stored row is the top one
  uint64_t Stride = 0;     // bytes per stored row
  uint64_t Offset = 0;     // bfOffBits
};

enum class Bmp_Fault {
  None,
  Not_Bmp,           // no "BM" mark
  Bad_Bit_Count,     // a depth the reader does not take
  Bad_Colour_Table,  // more than 256 entries, or a table outside the file
  Too_Short,         // shorter than its headers
  Bad_Size,          // width <= 0, height 0, or a height that has no magnitude
  Bad_Layout,        // info header too small, planes not 1, offset inside the headers
  Compressed,        // compression other than none
  Pixels_Beyond_File,
  Too_Large,         // sizes beyond what the program holds (32-bit fields, address space)
};

// Checks a bitmap of `bits` per pixel, stored as whole rows, whose headers are fh and ih
// against the file's length: the info header's size (40 or more), planes 1, width above 0,
// a height other than 0, an offset past the headers, and that every pixel row lies inside
// the file. Leaves biBitCount, biCompression and the colour table to the caller.
Bmp_Fault Bmp_Pixels_Check(std::size_t file_size, const T_Bmp_File_Header& fh, const T_Bmp_Info_Header& ih,
                           unsigned bits, Bmp_Pixels& px);

}  // namespace vx
