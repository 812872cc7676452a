#pragma once
// Small picture files made by the tests: bitmap headers field by field, raw textures,
// palettes, and a temporary folder that removes itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tekvue_test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
inline uint16_t Get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }
inline uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t{b.at(at)} | (uint32_t{b.at(at + 1)} << 8) | (uint32_t{b.at(at + 2)} << 16) |
         (uint32_t{b.at(at + 3)} << 24);
}

// A 54-byte file and info header; the caller appends what follows it.
inline Bytes Bmp_Header(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t data_offset,
                        uint32_t ppm_x = 2835, uint32_t ppm_y = 2835) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, data_offset);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  Put32(b, 22, static_cast<uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, bits);
  Put32(b, 30, compression);
  Put32(b, 38, ppm_x);
  Put32(b, 42, ppm_y);
  return b;
}

inline size_t Stride(int32_t width, int bits) { return (static_cast<size_t>(width) * bits / 8 + 3) / 4 * 4; }

struct Rgb {
  uint8_t r, g, b;
};

// A 24-bit bottom-up bitmap filled by pixel(x, y), y counted from the top.
template <class F>
Bytes Bmp24(int32_t width, int32_t height, F pixel) {
  Bytes b = Bmp_Header(width, height, 24, 0, 54);
  const size_t stride = Stride(width, 24);
  for (int32_t row = 0; row < height; ++row) {
    Bytes line(stride, 0);
    const int32_t y = height - 1 - row;
    for (int32_t x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      line[3 * x] = c.b;
      line[3 * x + 1] = c.g;
      line[3 * x + 2] = c.r;
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// A 16-bit bitmap: `kind` 0 plain (pixel data at 74), 66 bit fields, 86 bit fields with
// the "FS70" block. Rows are given in stored order, 16-bit values per pixel.
inline Bytes Bmp16(int32_t width, int32_t height, int kind, uint32_t rmask, uint32_t gmask, uint32_t bmask,
                   const std::vector<std::vector<uint16_t>>& rows, bool fs70 = true) {
  const uint32_t offset = kind == 0 ? 74 : static_cast<uint32_t>(kind);
  Bytes b = Bmp_Header(width, height, 16, kind == 0 ? 0 : 3, offset, 3780, 3790);
  b.resize(offset, 0);
  if (kind != 0) {
    Put32(b, 54, rmask);
    Put32(b, 58, gmask);
    Put32(b, 62, bmask);
  }
  if (kind == 86 && fs70) {
    b[66] = 'F';
    b[67] = 'S';
    b[68] = '7';
    b[69] = '0';
  }
  const size_t stride = Stride(width, 16);
  for (const auto& r : rows) {
    Bytes line(stride, 0xEE);  // padding bytes the reader must skip
    for (size_t x = 0; x < r.size(); ++x) {
      line[2 * x] = static_cast<uint8_t>(r[x]);
      line[2 * x + 1] = static_cast<uint8_t>(r[x] >> 8);
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// A bitmap with the old OS/2 header of 12 bytes: pixel bytes all 0x11 (palette index 1 in
// 8 bits), `colours` three-byte colour entries for the depths that have a table.
inline Bytes Os2_Bmp(uint16_t width, uint16_t height, uint16_t bits, uint32_t colours = 0) {
  Bytes b(26, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 14, 12);
  Put16(b, 18, width);
  Put16(b, 20, height);
  Put16(b, 22, 1);
  Put16(b, 24, bits);
  if (bits <= 8 && colours == 0) colours = 1u << bits;
  for (uint32_t k = 0; k < colours; ++k) b.insert(b.end(), {static_cast<uint8_t>(k), 0x80, 0xFF});
  Put32(b, 10, static_cast<uint32_t>(b.size()));
  b.resize(b.size() + Stride(width, bits) * height, 0x11);
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

inline Bytes Palette_Bytes(const std::vector<Rgb>& first, Rgb rest = {0, 0, 0}) {
  Bytes b;
  for (int k = 0; k < 256; ++k) {
    const Rgb c = k < static_cast<int>(first.size()) ? first[k] : rest;
    b.push_back(c.r);
    b.push_back(c.g);
    b.push_back(c.b);
  }
  return b;
}

class Temp_Folder {
 public:
  Temp_Folder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tekvue-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = tmpl;
  }
  ~Temp_Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void Write_File(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline Bytes Read_File(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace tekvue_test
