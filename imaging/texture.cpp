/*
 * Identifies a texture file with a fixed decision table and turns it into a complete 24-bit
 * bitmap. Texture_Identify returns a Texture_Id (kind, table row, 16-bit layout, masks), and
 * Texture_To_Bmp24 dispatches on its kind. Each in-memory converter checks the pixel block, builds
 * the whole output file in a vector, and the caller writes it to dest_path only after that
 * succeeded. R8 textures go through a temporary file and R8_Convert, which reads the 4-byte
 * blue-green-red-zero palette filled by Palette_Load. Pixels with alpha are blended over a
 * background colour through per-alpha tables made by Blend_Row.
 */
#include "imaging/texture.h"

#include <algorithm>
#include <cstring>

#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "imaging/bmp_format.h"
#include "imaging/dxt.h"
#include "imaging/file_io.h"
#include "imaging/r8.h"
#include "platform/ui/ui.h"

namespace vx {

namespace {

bool Mark_At(std::span<const uint8_t> file, std::size_t at, const char* mark) {
  // The bounds test comes first, so a mark that would run past the end of the file is simply not
  // there and memcmp never reads beyond the span.
  return at + 4 <= file.size() && std::memcmp(file.data() + at, mark, 4) == 0;
}

// The defaults (no layout, not extended) are what every row without a 16-bit layout or an "FS70"
// block uses.
Texture_Id Row(int row, Texture_Kind kind, int16_t layout16 = Layout16_None, bool extended = false) {
  Texture_Id id;
  id.Row = row;
  id.Kind = kind;
  id.Layout16 = layout16;
  id.Extended = extended;
  return id;
}

// Rows 11 and 12: the three masks as a set.
Texture_Id Bitfield_Row(std::span<const uint8_t> file, int row, bool extended) {
  // The three masks follow the 14-byte file header and 40-byte info header; the caller has checked
  // n >= 66, so these 12 bytes (54 .. 65) are inside the file.
  const uint8_t* m = file.data() + 54;
  const uint32_t red = Get_U32_Le(m), green = Get_U32_Le(m + 4), blue = Get_U32_Le(m + 8);
  int16_t layout = Layout16_None;
  if (red == 0xF00 && green == 0xF0 && blue == 0xF) layout = Layout16_4444;
  else if (red == 0x7C00 && green == 0x3E0 && blue == 0x1F) layout = Layout16_555;
  else if (red == 0xF800 && green == 0x7E0 && blue == 0x1F) layout = Layout16_565;
  // A mask set outside the three known ones makes the whole file row 16, not row 11 or 12.
  if (layout == Layout16_None) return Row(16, Texture_Kind::Refused);
  Texture_Id id = Row(row, Texture_Kind::Bmp16, layout, extended);
  id.Mask_Red = red, id.Mask_Green = green, id.Mask_Blue = blue;
  return id;
}

// The checked shape of a texture bitmap's pixel block (info header of exactly 40 bytes:
// every offset of the table assumes it).
bool Texture_Pixels(std::span<const uint8_t> file, unsigned bits, T_Bmp_File_Header& fh, T_Bmp_Info_Header& ih,
                    Bmp_Pixels& px) {
  if (!Bmp_Headers_Read(file, fh, ih) || ih.biSize != Bmp_Info_Header_Size) return false;
  return Bmp_Pixels_Check(file.size(), fh, ih, bits, px) == Bmp_Fault::None;
}

// Output headers for a source of the given shape; out sized and zeroed.
bool Output_Begin(const T_Bmp_Info_Header& ih, std::vector<uint8_t>& out, uint64_t& row_len) {
  // row_len is the 24-bit row length from Bmp_Stride; because out is zeroed, any padding after a
  // row's pixels stays 0.
  row_len = Bmp_Stride(static_cast<uint64_t>(ih.biWidth), 24);
  T_Bmp_File_Header ofh;
  T_Bmp_Info_Header oih;
  if (!Bmp24_Headers_Make(ih.biWidth, ih.biHeight, row_len, Bmp_Pels_Per_Meter, ofh, oih)) return false;
  out.assign(ofh.bfSize, 0);
  Bmp_Headers_Put(out.data(), ofh, oih);
  return true;
}

// Round_Sym(c x a + (1 - a) x k) for every c, one alpha: the alpha blend over the background colour.
void Blend_Row(double a, int32_t blend_colour, uint8_t table[256][3]) {
  // k is ordered blue, green, red so that table[c][0..2] matches the bitmap's byte order. Example:
  // a = 0.5, c = 200, green k = 144 gives 100 + 72 = 172; a = 1 gives c itself and a = 0 gives the
  // background channel.
  const int k[3] = {Rgb_Blue(blend_colour), Rgb_Green(blend_colour), Rgb_Red(blend_colour)};
  for (int c = 0; c < 256; ++c)
    for (int ch = 0; ch < 3; ++ch)
      table[c][ch] = static_cast<uint8_t>(std::clamp(Round_Sym(c * a + (1 - a) * k[ch]), 0, 255));
}

// Nearest integer of x / d, halves to even, at most 255.
uint8_t Div_Even(uint32_t x, uint32_t d) {
  // Example: x = 24, d = 16 gives q = 1, r = 8, a tie with odd q, so 2; x = 40 gives q = 2, r = 8,
  // kept at 2.
  uint32_t q = x / d, r = x % d;
  if (2 * r > d || (2 * r == d && (q & 1))) ++q;
  return static_cast<uint8_t>(std::min<uint32_t>(q, 255));
}

// The product is taken in 64 bits, so large masked values cannot wrap before the clamp.
uint8_t Mul_Clamp(uint32_t x, uint32_t f) { return static_cast<uint8_t>(std::min<uint64_t>(uint64_t{x} * f, 255)); }

bool Write_Output(const std::string& dest_path, std::span<const uint8_t> out) { return File_Write_All(dest_path, out); }

// R8_To_Bmp24 without the pointer (Texture_To_Bmp24 shows its own).
bool R8_File_Convert(const std::string& r8_path, const std::string& dest_path, const uint8_t* pal) {
  // Short-circuit order: nothing is written unless the file maps and converts.
  Mapped_File src;
  std::vector<uint8_t> out;
  return src.Open(r8_path) && R8_Convert(src.Bytes(), pal, out) && Write_Output(dest_path, out);
}

// St.Tmp_Tex_File when set, otherwise a fixed name from Temp_Path.
std::string Tmp_Tex_Path() { return St.Tmp_Tex_File.empty() ? Temp_Path("$Tex$.bmp") : St.Tmp_Tex_File; }

}  // namespace

void Pixel16_Decode(int16_t layout16, uint32_t mask_red, uint32_t mask_green, uint32_t mask_blue, uint8_t high,
                    uint8_t low, uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) {
  // Callers pass the second file byte as high, since pixels are stored low byte first; alpha stays
  // 0 outside layout 4.
  const uint32_t v = high * 256u + low;
  alpha = 0;
  if (layout16 == Layout16_4444) {
    alpha = static_cast<uint8_t>((v & 0xF000) / 4096);
    // With the standard masks the top channel value maps as 0xF00 / 16 = 240 (4-4-4-4), 0x7C00 /
    // 128 = 248 (5-5-5), 0xF800 / 256 = 248 and green 0x7E0 / 8 = 252 (5-6-5).
    red = Div_Even(v & mask_red, 16);
    green = Mul_Clamp(v & mask_green, 1);
    blue = Mul_Clamp(v & mask_blue, 16);
  } else if (layout16 == Layout16_565) {
    red = Div_Even(v & mask_red, 256);
    green = Div_Even(v & mask_green, 8);
    blue = Mul_Clamp(v & mask_blue, 8);
  } else {
    red = Div_Even(v & mask_red, 128);
    green = Div_Even(v & mask_green, 4);
    blue = Mul_Clamp(v & mask_blue, 8);
  }
}

Texture_Id Texture_Identify(std::span<const uint8_t> file) {
  const std::size_t n = file.size();
  if (n < Bmp_Headers_Size) return Row(1, Texture_Kind::Too_Short);
  const bool bm = file[0] == 'B' && file[1] == 'M';
  // Files without "BM" are told apart by size alone: exactly 65536 bytes is a raw R8, longer is
  // refused, and anything shorter is taken as compressed and left to the decoder to accept or
  // reject.
  if (!bm) {
    if (n == R8_Pixels) return Row(2, Texture_Kind::Raw_R8);
    if (n > R8_Pixels) return Row(3, Texture_Kind::Refused);
    return Row(4, Texture_Kind::Compressed_R8);
  }
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  Bmp_Headers_Read(file, fh, ih);
  const uint32_t off = fh.bfOffBits;
  const uint32_t comp = ih.biCompression;
  // The DXT rows are tested by a mark at offset 30, the info header's compression field, so they
  // come before the plain 16-bit rows and ignore comp.
  switch (ih.biBitCount) {
    case 8:
      if (comp == Bmp_Rgb && off == 1078) return Row(5, Texture_Kind::Bmp8);
      // 1078 is the headers plus a 1024-byte colour table; the extended form puts the 20-byte
      // "FS70" block there and the pixels at 1098.
      if (comp == Bmp_Rgb && off == 1098 && Mark_At(file, 1078, "FS70")) return Row(6, Texture_Kind::Bmp8, 0, true);
      break;
    case 16:
      if (Mark_At(file, 30, "DXT1") && off == 74 && Mark_At(file, 54, "FS70"))
        return Row(7, Texture_Kind::Dxt1, Layout16_Dxt1, true);
      if (Mark_At(file, 30, "DXT3") && off == 74 && Mark_At(file, 54, "FS70"))
        return Row(8, Texture_Kind::Dxt3, Layout16_Dxt3, true);
      // Plain 16-bit files without bit fields get the fixed 5-5-5 masks; the offset alone picks
      // row 9 or the extended row 10.
      if (comp == Bmp_Rgb && (off == 54 || (off == 74 && Mark_At(file, 54, "FS70")))) {
        Texture_Id id = Row(off == 54 ? 9 : 10, Texture_Kind::Bmp16, Layout16_555, off == 74);
        id.Mask_Red = 0x7C00, id.Mask_Green = 0x3E0, id.Mask_Blue = 0x1F;
        return id;
      }
      // n >= 66 guarantees the 12 mask bytes that Bitfield_Row reads.
      if (comp == Bmp_Bitfields && n >= 66) {
        if (off == 66) return Bitfield_Row(file, 11, false);
        if (off == 86 && Mark_At(file, 66, "FS70")) return Bitfield_Row(file, 12, true);
      }
      break;
    case 24:
      if (comp == Bmp_Rgb && off == 54) return Row(13, Texture_Kind::Bmp24);
      break;
    case 32:
      if (comp == Bmp_Rgb && off == 54) return Row(14, Texture_Kind::Bmp32);
      if (comp == Bmp_Rgb && off == 74 && Mark_At(file, 54, "FS70")) return Row(15, Texture_Kind::Bmp32, 0, true);
      break;
    default:
      break;
  }
  return Row(16, Texture_Kind::Refused);
}

std::string Texture_Description(const Texture_Id& id, int32_t width, int32_t height) {
  std::string s;
  switch (id.Kind) {
    case Texture_Kind::Raw_R8: s = "Texture type .R8"; break;
    case Texture_Kind::Compressed_R8: s = "Texture type .R8 compressée"; break;
    case Texture_Kind::Bmp8: s = "Bmp 8 Bits"; break;
    case Texture_Kind::Bmp16:
    case Texture_Kind::Dxt1:
    case Texture_Kind::Dxt3: s = "Bmp 16 Bits"; break;
    case Texture_Kind::Bmp24: s = "Bmp 24 Bits"; break;
    case Texture_Kind::Bmp32: s = "Bmp 32 Bits"; break;
    // Too_Short and Refused have no description: the empty string.
    default: return s;
  }
  s += " " + std::to_string(width) + "x" + std::to_string(height);
  if (id.Extended) s += " étendu";
  // Layout16 is None for 8, 24 and 32-bit kinds, so nothing is appended for them.
  switch (id.Layout16) {
    case Layout16_4444: s += " 4-4-4"; break;
    case Layout16_555: s += " 5-5-5"; break;
    case Layout16_565: s += " 5-6-5"; break;
    case Layout16_Dxt1: s += " DXT1"; break;
    case Layout16_Dxt3: s += " DXT3"; break;
    default: break;
  }
  return s;
}

bool Bmp8_Convert(std::span<const uint8_t> file, std::vector<uint8_t>& out) {
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  Bmp_Pixels px;
  if (!Texture_Pixels(file, 8, fh, ih, px) || ih.biBitCount != 8) return false;
  // The colour table at 54: biClrUsed entries (256 when 0), the rest black.
  const uint32_t entries = ih.biClrUsed == 0 ? 256 : ih.biClrUsed;
  // Example: biClrUsed 0 means 256 entries, 54 + 1024 = 1078, which must not pass bfOffBits;
  // entries not in the file stay black from the zeroed table.
  if (entries > 256 || Bmp_Headers_Size + entries * 4ull > fh.bfOffBits) return false;
  uint8_t table[256][3] = {};
  for (uint32_t e = 0; e < entries; ++e) std::memcpy(table[e], file.data() + Bmp_Headers_Size + 4 * e, 3);
  uint64_t row_len;
  if (!Output_Begin(ih, out, row_len)) return false;
  for (int64_t k = 0; k < px.Rows; ++k) {
    const uint8_t* src = file.data() + px.Offset + k * px.Stride;
    uint8_t* dst = out.data() + Bmp_Headers_Size + k * row_len;
    // Any byte indexes the 256-row table, and each colour-table entry's first three bytes (blue,
    // green, red) are copied.
    for (int32_t x = 0; x < px.Width; ++x, dst += 3) std::memcpy(dst, table[src[x]], 3);
  }
  return true;
}

bool Bmp16_Convert(std::span<const uint8_t> file, int16_t layout16, uint32_t mask_red, uint32_t mask_green,
                   uint32_t mask_blue, int32_t blend_colour, std::vector<uint8_t>& out) {
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  Bmp_Pixels px;
  if (!Texture_Pixels(file, 16, fh, ih, px) || ih.biBitCount != 16) return false;
  uint64_t row_len;
  if (!Output_Begin(ih, out, row_len)) return false;
  // Only filled for layout 4; the other layouts write the decoded channels directly and never read
  // it.
  uint8_t blend[16][256][3];  // layout 4: blended channel by alpha and value
  if (layout16 == Layout16_4444)
    for (int a = 0; a < 16; ++a) Blend_Row(a / 15.0, blend_colour, blend[a]);
  for (int64_t k = 0; k < px.Rows; ++k) {
    const uint8_t* src = file.data() + px.Offset + k * px.Stride;
    uint8_t* dst = out.data() + Bmp_Headers_Size + k * row_len;
    for (int32_t x = 0; x < px.Width; ++x, src += 2, dst += 3) {
      uint8_t r, g, b, a;
      // Pixel16_Decode's clamp keeps every channel at most 255, so it is a valid index into the
      // blend table.
      Pixel16_Decode(layout16, mask_red, mask_green, mask_blue, src[1], src[0], r, g, b, a);
      if (layout16 == Layout16_4444) {
        dst[0] = blend[a][b][0];
        dst[1] = blend[a][g][1];
        dst[2] = blend[a][r][2];
      } else {
        dst[0] = b, dst[1] = g, dst[2] = r;
      }
    }
  }
  return true;
}

bool Bmp32_Convert(std::span<const uint8_t> file, int32_t blend_colour, std::vector<uint8_t>& out) {
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  Bmp_Pixels px;
  if (!Texture_Pixels(file, 32, fh, ih, px) || ih.biBitCount != 32) return false;
  uint64_t row_len;
  if (!Output_Begin(ih, out, row_len)) return false;
  // One table row per alpha value met, made on first use.
  std::vector<uint8_t> blend(256 * 256 * 3);
  bool made[256] = {};
  for (int64_t k = 0; k < px.Rows; ++k) {
    const uint8_t* src = file.data() + px.Offset + k * px.Stride;
    uint8_t* dst = out.data() + Bmp_Headers_Size + k * row_len;
    for (int32_t x = 0; x < px.Width; ++x, src += 4, dst += 3) {
      const uint8_t a = src[3];
      // The 768-byte slice of alpha a, viewed as 256 rows of three channels.
      auto* row = reinterpret_cast<uint8_t(*)[3]>(blend.data() + a * 256 * 3);
      if (!made[a]) {
        Blend_Row(a / 255.0, blend_colour, row);
        made[a] = true;
      }
      dst[0] = row[src[0]][0];
      dst[1] = row[src[1]][1];
      dst[2] = row[src[2]][2];
    }
  }
  return true;
}

bool Bmp24_Check(std::span<const uint8_t> file) {
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  Bmp_Pixels px;
  // Nothing is converted: Texture_To_Bmp24 writes the input bytes unchanged once this holds.
  return Texture_Pixels(file, 24, fh, ih, px) && ih.biBitCount == 24 && ih.biCompression == Bmp_Rgb;
}

bool R8_Convert(std::span<const uint8_t> indexes, const uint8_t* pal, std::vector<uint8_t>& out) {
  // Exactly one index per pixel of the 256 x 256 texture.
  if (indexes.size() != R8_Pixels) return false;
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  // 256 pixels x 3 bytes = 768, already a multiple of 4, so rows need no padding.
  Bmp24_Headers_Make(256, 256, 768, 0, fh, ih);
  out.assign(fh.bfSize, 0);
  Bmp_Headers_Put(out.data(), fh, ih);
  uint8_t* dst = out.data() + Bmp_Headers_Size;
  // The palette is 4 bytes per entry (blue, green, red, 0 as Palette_Load writes it); three bytes
  // go straight into the bitmap's order.
  for (std::size_t i = 0; i < R8_Pixels; ++i, dst += 3) std::memcpy(dst, pal + 4 * indexes[i], 3);
  return true;
}

bool R8_To_Bmp24(const std::string& r8_path, const std::string& dest_path, const uint8_t* pal) {
  Hourglass hourglass;
  return R8_File_Convert(r8_path, dest_path, pal);
}

bool Bmp8_To_Bmp24(const std::string& src_path, const std::string& dest_path) {
  Hourglass hourglass;
  Mapped_File src;
  std::vector<uint8_t> out;
  return src.Open(src_path) && Bmp8_Convert(src.Bytes(), out) && Write_Output(dest_path, out);
}

bool Bmp16_To_Bmp24(const std::string& src_path, int16_t layout16, uint32_t mask_red, uint32_t mask_green,
                    uint32_t mask_blue, int32_t blend_colour, const std::string& dest_path) {
  Hourglass hourglass;
  Mapped_File src;
  std::vector<uint8_t> out;
  return src.Open(src_path) &&
         Bmp16_Convert(src.Bytes(), layout16, mask_red, mask_green, mask_blue, blend_colour, out) &&
         Write_Output(dest_path, out);
}

bool Bmp32_To_Bmp24(const std::string& src_path, int32_t blend_colour, const std::string& dest_path) {
  Hourglass hourglass;
  Mapped_File src;
  std::vector<uint8_t> out;
  return src.Open(src_path) && Bmp32_Convert(src.Bytes(), blend_colour, out) && Write_Output(dest_path, out);
}

void Texture_To_Bmp24(const std::string& src_path, const uint8_t* pal, const std::string& dest_path,
                      std::string& description, int16_t& err_code) {
  Hourglass hourglass;
  Mapped_File src;
  if (!src.Open(src_path)) {
    err_code = Texture_Refused;
    return;
  }
  const std::span<const uint8_t> file = src.Bytes();
  const Texture_Id id = Texture_Identify(file);
  int32_t width = 256, height = 256;
  // Width and height come from the bitmap header at 18 and 22; R8 textures are always 256 x 256.
  if (file.size() >= Bmp_Headers_Size && id.Kind != Texture_Kind::Raw_R8 && id.Kind != Texture_Kind::Compressed_R8) {
    width = Get_I32_Le(file.data() + 18);
    const int32_t h = Get_I32_Le(file.data() + 22);
    // INT32_MIN is left as it is because its negation overflows.
    height = h < 0 && h != INT32_MIN ? -h : h;  // top-down files are described by their size
  }
  std::vector<uint8_t> out;
  bool ok = false;
  switch (id.Kind) {
    case Texture_Kind::Too_Short:
      err_code = Texture_Too_Short;
      return;
    case Texture_Kind::Raw_R8: {
      // Both R8 paths go through the temporary file, which is removed whether or not conversion
      // succeeded.
      const std::string tmp = Tmp_Tex_Path();
      ok = File_Write_All(tmp, file) && R8_File_Convert(tmp, dest_path, pal);
      File_Remove(tmp);
      break;
    }
    case Texture_Kind::Compressed_R8: {
      const std::string tmp = Tmp_Tex_Path();
      // R8_Decompress writes the 65536 indexes to tmp only when decoding succeeds, so a failed
      // decode leaves nothing for R8_File_Convert to read.
      ok = R8_Decompress(src_path, tmp) && R8_File_Convert(tmp, dest_path, pal);
      File_Remove(tmp);
      break;
    }
    case Texture_Kind::Bmp8: ok = Bmp8_Convert(file, out) && Write_Output(dest_path, out); break;
    case Texture_Kind::Bmp16:
      ok = Bmp16_Convert(file, id.Layout16, id.Mask_Red, id.Mask_Green, id.Mask_Blue, Blend_Colour, out) &&
           Write_Output(dest_path, out);
      break;
    case Texture_Kind::Dxt1:
    case Texture_Kind::Dxt3: ok = Dxt_Convert(file, id.Layout16, out) && Write_Output(dest_path, out); break;
    case Texture_Kind::Bmp24: ok = Bmp24_Check(file) && Write_Output(dest_path, file); break;
    case Texture_Kind::Bmp32: ok = Bmp32_Convert(file, Blend_Colour, out) && Write_Output(dest_path, out); break;
    case Texture_Kind::Refused: break;
  }
  // Any failure, Refused included, leaves description untouched; it is set only on success.
  if (!ok) {
    err_code = Texture_Refused;
    return;
  }
  description = Texture_Description(id, width, height);
  err_code = Texture_Ok;
}

bool Palette_Load(const std::string& pal_path, uint8_t* pal) {
  Mapped_File f;
  // 768 bytes are exactly 256 entries of red, green, blue.
  if (!f.Open(pal_path) || f.Size() != 768) return false;
  const uint8_t* src = f.Bytes().data();
  for (int k = 0; k < 256; ++k) {
    // Reordered to blue, green, red, 0 so R8_Convert can copy three bytes per pixel as they stand.
    pal[4 * k + 2] = src[3 * k];
    pal[4 * k + 1] = src[3 * k + 1];
    pal[4 * k] = src[3 * k + 2];
    pal[4 * k + 3] = 0;
  }
  return true;
}

}  // namespace vx
