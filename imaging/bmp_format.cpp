/*
 * Reads and writes the two BMP headers field by field at their fixed little-endian offsets, builds
 * the headers of a new 24-bit uncompressed bitmap, and checks headers already read against the
 * file's length. On success, Bmp_Pixels_Check fills in the shape a pixel reader walks: row count,
 * direction, stride and offset.
 */
#include "imaging/bmp_format.h"

#include <cstdlib>
#include <limits>

namespace vx {

bool Bmp_Headers_Read(std::span<const uint8_t> file, T_Bmp_File_Header& fh, T_Bmp_Info_Header& ih) {
  // Every field is read from a fixed offset, so this length check is the only bound; on false
  // neither struct is touched.
  if (file.size() < Bmp_Headers_Size) return false;
  const uint8_t* p = file.data();
  fh.bfType = Get_U16_Le(p + 0);
  fh.bfSize = Get_U32_Le(p + 2);
  fh.bfReserved1 = Get_U16_Le(p + 6);
  fh.bfReserved2 = Get_U16_Le(p + 8);
  fh.bfOffBits = Get_U32_Le(p + 10);
  // The info header starts at byte 14; when biSize is larger than 40, the bytes past 40 are not
  // read.
  p += Bmp_File_Header_Size;
  ih.biSize = Get_U32_Le(p + 0);
  ih.biWidth = Get_I32_Le(p + 4);
  ih.biHeight = Get_I32_Le(p + 8);
  ih.biPlanes = Get_U16_Le(p + 12);
  ih.biBitCount = Get_U16_Le(p + 14);
  ih.biCompression = Get_U32_Le(p + 16);
  ih.biSizeImage = Get_U32_Le(p + 20);
  ih.biXPelsPerMeter = Get_I32_Le(p + 24);
  ih.biYPelsPerMeter = Get_I32_Le(p + 28);
  ih.biClrUsed = Get_U32_Le(p + 32);
  ih.biClrImportant = Get_U32_Le(p + 36);
  return true;
}

void Bmp_Headers_Put(uint8_t* p, const T_Bmp_File_Header& fh, const T_Bmp_Info_Header& ih) {
  Put_U16_Le(p + 0, fh.bfType);
  Put_U32_Le(p + 2, fh.bfSize);
  Put_U16_Le(p + 6, fh.bfReserved1);
  Put_U16_Le(p + 8, fh.bfReserved2);
  Put_U32_Le(p + 10, fh.bfOffBits);
  p += Bmp_File_Header_Size;
  Put_U32_Le(p + 0, ih.biSize);
  Put_I32_Le(p + 4, ih.biWidth);
  Put_I32_Le(p + 8, ih.biHeight);
  Put_U16_Le(p + 12, ih.biPlanes);
  Put_U16_Le(p + 14, ih.biBitCount);
  Put_U32_Le(p + 16, ih.biCompression);
  Put_U32_Le(p + 20, ih.biSizeImage);
  Put_I32_Le(p + 24, ih.biXPelsPerMeter);
  Put_I32_Le(p + 28, ih.biYPelsPerMeter);
  Put_U32_Le(p + 32, ih.biClrUsed);
  Put_U32_Le(p + 36, ih.biClrImportant);
}

bool Bmp24_Headers_Make(int32_t width, int32_t height, uint64_t row_len, int32_t pels_per_meter,
                        T_Bmp_File_Header& fh, T_Bmp_Info_Header& ih) {
  // The magnitude is taken in 64 bits so that INT32_MIN negates without overflow; the sign stays
  // in biHeight to mark a top-down bitmap.
  const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  const uint64_t image = row_len * rows;
  // bfSize is 54 plus the image, so the image must leave room for the headers within 32 bits.
  // Example: width 3 gives a row_len of 12, and height -2 gives 2 rows, an image of 24 and a
  // bfSize of 78.
  if (width <= 0 || rows == 0 || image > std::numeric_limits<uint32_t>::max() - Bmp_Headers_Size)
    return false;
  fh = {};
  fh.bfType = Bmp_Type_BM;
  fh.bfSize = static_cast<uint32_t>(Bmp_Headers_Size + image);
  fh.bfOffBits = Bmp_Headers_Size;
  ih = {};
  ih.biSize = Bmp_Info_Header_Size;
  ih.biWidth = width;
  ih.biHeight = height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biCompression = Bmp_Rgb;
  ih.biSizeImage = static_cast<uint32_t>(image);
  ih.biXPelsPerMeter = pels_per_meter;
  ih.biYPelsPerMeter = pels_per_meter;
  return true;
}

Bmp_Fault Bmp_Pixels_Check(std::size_t file_size, const T_Bmp_File_Header& fh, const T_Bmp_Info_Header& ih,
                           unsigned bits, Bmp_Pixels& px) {
  if (file_size < Bmp_Headers_Size) return Bmp_Fault::Too_Short;
  if (ih.biSize < Bmp_Info_Header_Size || ih.biPlanes != 1) return Bmp_Fault::Bad_Layout;
  // INT32_MIN has no positive counterpart; no real bitmap is that tall anyway.
  if (ih.biWidth <= 0 || ih.biHeight == 0 || ih.biHeight == std::numeric_limits<int32_t>::min())
    return Bmp_Fault::Bad_Size;
  const uint64_t header_end = Bmp_File_Header_Size + static_cast<uint64_t>(ih.biSize);
  if (header_end > file_size) return Bmp_Fault::Too_Short;
  // Pixels may not start inside the headers, but a gap after them, such as a colour table, is
  // allowed.
  if (fh.bfOffBits < header_end) return Bmp_Fault::Bad_Layout;
  const uint64_t rows = static_cast<uint64_t>(std::abs(static_cast<int64_t>(ih.biHeight)));
  const uint64_t stride = Bmp_Stride(static_cast<uint64_t>(ih.biWidth), bits);  // < 2^37, no overflow
  // stride x rows < 2^68 could overflow: compare by division instead.
  const uint64_t room = fh.bfOffBits <= file_size ? file_size - fh.bfOffBits : 0;
  // room / stride rounds down, so this test refuses exactly when rows x stride > room. With 100
  // bytes of room and a 12-byte stride, 8 rows (96 bytes) pass and 9 rows (108 bytes) are refused.
  if (fh.bfOffBits > file_size || rows > room / stride) return Bmp_Fault::Pixels_Beyond_File;
  px.Width = ih.biWidth;
  px.Rows = static_cast<int32_t>(rows);
  px.Top_Down = ih.biHeight < 0;
  px.Stride = stride;
  px.Offset = fh.bfOffBits;
  return Bmp_Fault::None;
}

}  // namespace vx
