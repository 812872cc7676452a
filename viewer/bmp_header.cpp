/*
 * Parses a bitmap's file header and info header from an open descriptor into a Bmp_Layout, in
 * steps that each return early with the flags reached so far. Size_Known is set once a usable
 * width and height are read, and Valid once depth, compression and planes form a layout the
 * decoder reads and any colour table has been read. Short_Of runs beside each step, so Short and
 * Needed report how far past the file's end the headers point. Read_At, from image_analyse, does
 * every read.
 */
#include "bmp_header.h"

#include <algorithm>
#include <climits>

#include "image_analyse.h"

namespace tekvue {

namespace {

// Little-endian reads, as every bitmap field is stored.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Short stays set once set, and Needed keeps the largest need seen, so a later smaller need never
// lowers it.
void Short_Of(Bmp_Layout& b, uint64_t file_size, uint64_t needed) {
  if (needed > file_size) {
    b.Short = true;
    b.Needed = std::max(b.Needed, needed);
  }
}

}  // namespace

// Rows are padded to 4 bytes: w 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
uint64_t Bmp_Stride(uint64_t w, uint16_t bits) { return (w * bits + 31) / 32 * 4; }

Bmp_Layout Bmp_Layout_Read(int fd, uint64_t file_size) {
  Bmp_Layout b;
  // The 14-byte file header plus the largest, 124-byte, info header.
  uint8_t h[14 + 124] = {};
  const size_t head = static_cast<size_t>(std::min<uint64_t>(file_size, sizeof h));
  // Fewer than 18 bytes cannot hold Info_Size at 14 to 17.
  if (head < 18 || !Read_At(fd, 0, h, head) || h[0] != 'B' || h[1] != 'M') return b;
  b.Info_Size = U32(&h[14]);
  b.Data_Offset = U32(&h[10]);
  const bool core = b.Info_Size == 12;
  if (!core && (b.Info_Size < 40 || b.Info_Size > 124)) return b;
  // A header cut short: the size is known only when width and height are there.
  Short_Of(b, file_size, 14 + uint64_t{b.Info_Size});
  // Width and height need 14 + 12 bytes for the OS/2 header and 14 + 40 for the others.
  if (head < (core ? 26u : 54u)) return b;

  uint16_t planes = 0;
  uint32_t colours_used = 0;
  size_t entry = 4;
  int64_t width = 0, height = 0;
  if (core) {
    width = U16(&h[18]);
    height = U16(&h[20]);
    planes = U16(&h[22]);
    b.Bits = U16(&h[24]);
    entry = 3;
  } else {
    // Signed: a negative height marks rows stored top to bottom.
    width = static_cast<int32_t>(U32(&h[18]));
    height = static_cast<int32_t>(U32(&h[22]));
    planes = U16(&h[26]);
    b.Bits = U16(&h[28]);
    b.Compression = U32(&h[30]);
    colours_used = U32(&h[46]);
    // Masks live in the larger headers, or just after the plain one.
    if (b.Compression == 3) {
      // The three masks sit at 54 to 65, right after a 40-byte header.
      Short_Of(b, file_size, 66);
      if (head >= 66) {
        b.Masks[0] = U32(&h[54]);
        b.Masks[1] = U32(&h[58]);
        b.Masks[2] = U32(&h[62]);
      }
    }
  }
  // INT32_MIN is refused because its negation does not fit Height.
  if (width <= 0 || height == 0 || height == INT32_MIN) return b;
  b.Top_Down = height < 0;
  b.Width = static_cast<int32_t>(width);
  b.Height = static_cast<int32_t>(height < 0 ? -height : height);
  b.Size_Known = true;
  if (planes != 1) return b;

  const bool plain = b.Compression == 0 && (b.Bits == 1 || b.Bits == 4 || b.Bits == 8 || b.Bits == 16 ||
                                            b.Bits == 24 || b.Bits == 32);
  const bool rle = (b.Compression == 1 && b.Bits == 8) || (b.Compression == 2 && b.Bits == 4);
  const bool fields = b.Compression == 3 && (b.Bits == 16 || b.Bits == 32) && (b.Masks[0] | b.Masks[1] | b.Masks[2]);
  // Run-length data is accepted only bottom-up.
  if (!plain && !(rle && !b.Top_Down) && !fields) return b;
  // Plain 16 and 32 bits get their fixed 5-5-5 and 8-8-8 masks, so the decoder always has masks
  // for these depths.
  if (b.Compression == 0 && b.Bits == 16) {
    b.Masks[0] = 0x7C00;
    b.Masks[1] = 0x03E0;
    b.Masks[2] = 0x001F;
  } else if (b.Compression == 0 && b.Bits == 32) {
    b.Masks[0] = 0xFF0000;
    b.Masks[1] = 0x00FF00;
    b.Masks[2] = 0x0000FF;
  }
  if (b.Bits <= 8) {
    const uint32_t most = 1u << b.Bits;
    // At 4 bits most is 16, and a colours_used of 0 or 20 both give 16 entries.
    uint32_t n = colours_used == 0 || colours_used > most ? most : colours_used;
    const uint64_t at = 14 + uint64_t{b.Info_Size};
    // A short table that ends where the pixels begin is common: the rest stays black.
    if (b.Data_Offset >= at && (b.Data_Offset - at) / entry < n) n = static_cast<uint32_t>((b.Data_Offset - at) / entry);
    std::vector<uint8_t> table(n * entry);
    Short_Of(b, file_size, at + table.size());
    if (b.Short || !Read_At(fd, at, table.data(), table.size())) return b;
    // Every index of the depth gets a colour, so that no pixel points past the table.
    b.Colours.assign(most, 0xFF000000u);
    // Entries are stored blue, green, red, and alpha is forced opaque.
    for (uint32_t k = 0; k < n; ++k)
      b.Colours[k] = 0xFF000000u | (uint32_t{table[k * entry + 2]} << 16) | (uint32_t{table[k * entry + 1]} << 8) |
                     table[k * entry];
  }
  if (rle) {
    // The length of run-length data is not in the header, so only one byte past the offset is
    // required.
    Short_Of(b, file_size, uint64_t{b.Data_Offset} + 1);
  } else {
    // Wide enough for the largest header: 2^33 bytes a row times 2^31 rows.
    const unsigned __int128 pixels = static_cast<unsigned __int128>(Bmp_Stride(static_cast<uint64_t>(b.Width), b.Bits)) *
                                     static_cast<uint64_t>(b.Height);
    const unsigned __int128 needed = pixels + b.Data_Offset;
    // Clamped so that the comparison in Short_Of stays in 64 bits.
    Short_Of(b, file_size, needed > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(needed));
  }
  b.Valid = true;
  return b;
}

}  // namespace tekvue
