#pragma once
// Every texture preview goes through Texture_To_Bmp24, which identifies a
// texture file, converts it to a 24-bit bitmap and describes its format; and the palette
// of the R8 textures.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx {

// Texture_To_Bmp24's error codes.
inline constexpr int16_t Texture_Ok = 0;
inline constexpr int16_t Texture_Refused = 1;    // a format the decision table does not accept
inline constexpr int16_t Texture_Too_Short = 2;  // shorter than 54 bytes

// 16-bit layout codes (Layout16), shared with the DXT decoders.
inline constexpr int16_t Layout16_None = 0, Layout16_4444 = 4, Layout16_555 = 5, Layout16_565 = 6,
                         Layout16_Dxt1 = 7, Layout16_Dxt3 = 8;

// Pixels with alpha are blended over red 0, green 144, blue 245.
inline constexpr int32_t Blend_Colour = 0 + 144 * 256 + 245 * 65536;

// SrcPath -> a 24-bit bitmap at dest_path. err_code 0: written, description set; 1: refused
// (also a file that cannot be read, a compressed R8 that does not decode, or dest_path that
// cannot be written); 2: shorter than 54 bytes. On 1 and 2 dest_path is not written and
// description keeps its value. pal: the 1024-byte palette (St.Palette). R8 textures pass
// through St.Tmp_Tex_File, removed again afterwards. The hourglass shows while it works and
// the default pointer comes back on every path.
void Texture_To_Bmp24(const std::string& src_path, const uint8_t* pal, const std::string& dest_path,
                      std::string& description, int16_t& err_code);

// Reads the 768-byte palette file (red, green, blue per entry) into pal as blue, green,
// red, 0. false, pal unchanged, when the file cannot be read or is not 768 bytes long.
bool Palette_Load(const std::string& pal_path, uint8_t* pal);

// The decision table of Texture_To_Bmp24, as data.
enum class Texture_Kind { Too_Short, Raw_R8, Compressed_R8, Bmp8, Dxt1, Dxt3, Bmp16, Bmp24, Bmp32, Refused };
struct Texture_Id {
  Texture_Kind Kind = Texture_Kind::Refused;
  int Row = 16;                 // row of the table (1 .. 16)
  int16_t Layout16 = Layout16_None;
  bool Extended = false;        // carries the "FS70" block
  uint32_t Mask_Red = 0, Mask_Green = 0, Mask_Blue = 0;
};
// Identifies a whole file by the table, in its order. The bit-field masks are classified
// as a set: only F00/F0/F (4-4-4-4), 7C00/3E0/1F (5-5-5) and F800/7E0/1F (5-6-5) are taken.
Texture_Id Texture_Identify(std::span<const uint8_t> file);
// "Bmp 16 Bits 512x512 étendu DXT1" and the like.
std::string Texture_Description(const Texture_Id& id, int32_t width, int32_t height);

// In-memory converters: each checks the file against its headers and builds the whole
// output bitmap file in `out`; false (out unspecified) for malformed data.
bool Bmp8_Convert(std::span<const uint8_t> file, std::vector<uint8_t>& out);
bool Bmp16_Convert(std::span<const uint8_t> file, int16_t layout16, uint32_t mask_red, uint32_t mask_green,
                   uint32_t mask_blue, int32_t blend_colour, std::vector<uint8_t>& out);
bool Bmp32_Convert(std::span<const uint8_t> file, int32_t blend_colour, std::vector<uint8_t>& out);
// A plain 24-bit file is taken as it is, once its sizes are checked.
bool Bmp24_Check(std::span<const uint8_t> file);
bool R8_Convert(std::span<const uint8_t> indexes, const uint8_t* pal, std::vector<uint8_t>& out);

// The file-to-file converters; false (dest_path untouched) on any failure.
bool R8_To_Bmp24(const std::string& r8_path, const std::string& dest_path, const uint8_t* pal);
bool Bmp8_To_Bmp24(const std::string& src_path, const std::string& dest_path);
bool Bmp16_To_Bmp24(const std::string& src_path, int16_t layout16, uint32_t mask_red, uint32_t mask_green,
                    uint32_t mask_blue, int32_t blend_colour, const std::string& dest_path);
bool Bmp32_To_Bmp24(const std::string& src_path, int32_t blend_colour, const std::string& dest_path);

// One 16-bit pixel (low byte first in the file) of layout 4, 6 or other (5-5-5 rule).
// Quotients that are not whole round halves to even; a channel beyond 255 (masks other
// than the standard sets) is clamped to 255.
void Pixel16_Decode(int16_t layout16, uint32_t mask_red, uint32_t mask_green, uint32_t mask_blue, uint8_t high,
                    uint8_t low, uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha);

inline int16_t Rgb_Red(int32_t c) { return static_cast<int16_t>(static_cast<uint32_t>(c) % 256); }
inline int16_t Rgb_Green(int32_t c) { return static_cast<int16_t>(static_cast<uint32_t>(c) / 256 % 256); }
inline int16_t Rgb_Blue(int32_t c) { return static_cast<int16_t>(static_cast<uint32_t>(c) / 65536 % 256); }

}  // namespace vx
