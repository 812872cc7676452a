/*
 * Decodes DXT1 and DXT3 blocks stored behind BMP headers into a complete 24-bit bitmap in memory,
 * then writes it out. Dxt_Convert bounds-checks the source, builds the output headers, then for
 * each 4x4 block builds a four-entry colour table and copies each pixel's chosen entry. The file
 * wrappers map the source, convert it whole, and only then write.
 */
#include "imaging/dxt.h"

#include <cstring>

#include "imaging/bmp_format.h"
#include "imaging/file_io.h"
#include "imaging/texture.h"
#include "platform/ui/ui.h"

namespace vx {

namespace {

// Nearest integer of (a + b) / 2, halves to the even neighbour.
uint8_t Half_Even(unsigned a, unsigned b) {
  const unsigned s = a + b;
  unsigned q = s / 2;
  // Rounds halves to even: 3 and 4 sum to 7, q is 3 and odd, so the result is 4; 2 and 3 sum to 5
  // and give 2.
  if ((s & 1) && (q & 1)) ++q;
  return static_cast<uint8_t>(q);
}

// Nearest integer of (2a + b) / 3; thirds never tie.
uint8_t Third(unsigned a, unsigned b) { return static_cast<uint8_t>((2 * a + b + 1) / 3); }

bool Dxt_File(const std::string& src_path, const std::string& dest_path, int16_t layout16) {
  Hourglass hourglass;
  Mapped_File src;
  std::vector<uint8_t> out;
  if (!src.Open(src_path) || !Dxt_Convert(src.Bytes(), layout16, out)) return false;
  return File_Write_All(dest_path, out);
}

}  // namespace

void Dxt_Block_Colours(uint16_t c0, uint16_t c1, bool four_colours, uint8_t table[4][3]) {
  uint8_t r, g, b, a;
  Pixel16_Decode(Layout16_565, 0xF800, 0x7E0, 0x1F, static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c0), r, g,
                 b, a);
  table[0][0] = b, table[0][1] = g, table[0][2] = r;
  Pixel16_Decode(Layout16_565, 0xF800, 0x7E0, 0x1F, static_cast<uint8_t>(c1 >> 8), static_cast<uint8_t>(c1), r, g,
                 b, a);
  table[1][0] = b, table[1][1] = g, table[1][2] = r;
  for (int ch = 0; ch < 3; ++ch) {
    // The DXT1 mode is chosen by comparing the raw 16-bit endpoints, not the decoded colours.
    // Example: Third(0, 255) is 85 and Third(255, 0) is 170.
    if (four_colours || c0 > c1) {
      table[2][ch] = Third(table[0][ch], table[1][ch]);
      table[3][ch] = Third(table[1][ch], table[0][ch]);
    } else {
      table[2][ch] = Half_Even(table[0][ch], table[1][ch]);
      table[3][ch] = 0;
    }
  }
}

bool Dxt_Convert(std::span<const uint8_t> file, int16_t layout16, std::vector<uint8_t>& out) {
  if (layout16 != Layout16_Dxt1 && layout16 != Layout16_Dxt3) return false;
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  if (!Bmp_Headers_Read(file, fh, ih)) return false;
  // Only the size fields are checked; type, bit count and compression are not looked at.
  if (ih.biWidth <= 0 || ih.biHeight == 0 || ih.biHeight == INT32_MIN) return false;
  const uint64_t width = static_cast<uint64_t>(ih.biWidth);
  const uint64_t rows = static_cast<uint64_t>(ih.biHeight < 0 ? -static_cast<int64_t>(ih.biHeight) : ih.biHeight);
  const uint64_t block_bytes = layout16 == Layout16_Dxt1 ? 8 : 16;
  const uint64_t blocks_across = (width + 3) / 4;
  const uint64_t block_rows = (rows + 3) / 4;
  // Every size against what the file holds before anything is allocated.
  if (fh.bfOffBits > file.size()) return false;
  const uint64_t room = file.size() - fh.bfOffBits;
  // Dividing twice refuses exactly when the block bytes exceed the room, without forming the
  // product. Example: a 10 x 6 DXT1 picture needs 3 x 2 blocks of 8 bytes, so 48 bytes.
  if (block_rows > room / block_bytes / blocks_across) return false;
  const uint64_t row_len = Bmp_Stride(width, 24);
  T_Bmp_File_Header ofh;
  T_Bmp_Info_Header oih;
  if (!Bmp24_Headers_Make(ih.biWidth, ih.biHeight, row_len, Bmp_Pels_Per_Meter, ofh, oih)) return false;

  // The buffer is zero-filled so that each row's padding stays 0.
  out.assign(ofh.bfSize, 0);
  Bmp_Headers_Put(out.data(), ofh, oih);
  uint8_t* pixels = out.data() + Bmp_Headers_Size;
  const uint8_t* data = file.data() + fh.bfOffBits;
  const bool dxt3 = layout16 == Layout16_Dxt3;
  uint8_t table[4][3];
  for (uint64_t i = 0; i < block_rows; ++i) {
    const uint64_t y_count = std::min<uint64_t>(4, rows - 4 * i);
    for (uint64_t j = 0; j < blocks_across; ++j) {
      // A DXT3 block has 8 bytes of alpha before its colour half. Skipping them leaves DXT1's
      // layout: two endpoints, then one byte of four 2-bit indices per pixel row.
      const uint8_t* block = data + (i * blocks_across + j) * block_bytes + (dxt3 ? 8 : 0);
      Dxt_Block_Colours(Get_U16_Le(block), Get_U16_Le(block + 2), dxt3, table);
      // Edge blocks are cut to the pixels inside the picture: a width of 10 leaves 2 columns in
      // the third block.
      const uint64_t x_count = std::min<uint64_t>(4, width - 4 * j);
      for (uint64_t r = 0; r < y_count; ++r) {
        const unsigned bits = block[4 + r];
        // Block row r lands on output row 4i + r. The output keeps the source's height sign, so
        // its rows follow the blocks' order.
        uint8_t* dst = pixels + (4 * i + r) * row_len + 4 * j * 3;
        for (uint64_t x = 0; x < x_count; ++x) {
          std::memcpy(dst + 3 * x, table[(bits >> (2 * x)) & 3], 3);
        }
      }
    }
  }
  return true;
}

bool Dxt1_To_Bmp24(const std::string& src_path, const std::string& dest_path) {
  return Dxt_File(src_path, dest_path, Layout16_Dxt1);
}

bool Dxt3_To_Bmp24(const std::string& src_path, const std::string& dest_path) {
  return Dxt_File(src_path, dest_path, Layout16_Dxt3);
}

}  // namespace vx
