#pragma once
// Bitmaps and textures made by the tests, field by field.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/bmp_format.h"

namespace vx::test {

using Bytes = std::vector<uint8_t>;

struct Bmp_Spec {
  int32_t Width = 4;
  int32_t Height = 4;
  uint16_t Bits = 24;
  uint32_t Compression = 0;
  const char* Fourcc = nullptr;  // written over biCompression ("DXT1")
  Bytes Extra;                   // what lies between the headers and the pixels
  Bytes Pixels;
  int64_t Off_Bits = -1;         // -1: 54 + Extra
  uint32_t Info_Size = 40;
  uint16_t Planes = 1;
  uint32_t Clr_Used = 0;
  char Mark[2] = {'B', 'M'};
};

inline Bytes Make_Bmp(const Bmp_Spec& s) {
  Bytes f(54, 0);
  const uint32_t off = s.Off_Bits < 0 ? static_cast<uint32_t>(54 + s.Extra.size()) : static_cast<uint32_t>(s.Off_Bits);
  f[0] = static_cast<uint8_t>(s.Mark[0]);
  f[1] = static_cast<uint8_t>(s.Mark[1]);
  Put_U32_Le(&f[2], static_cast<uint32_t>(54 + s.Extra.size() + s.Pixels.size()));
  Put_U32_Le(&f[10], off);
  Put_U32_Le(&f[14], s.Info_Size);
  Put_I32_Le(&f[18], s.Width);
  Put_I32_Le(&f[22], s.Height);
  Put_U16_Le(&f[26], s.Planes);
  Put_U16_Le(&f[28], s.Bits);
  Put_U32_Le(&f[30], s.Compression);
  if (s.Fourcc) std::memcpy(&f[30], s.Fourcc, 4);
  Put_U32_Le(&f[34], static_cast<uint32_t>(s.Pixels.size()));
  Put_I32_Le(&f[38], 2834);
  Put_I32_Le(&f[42], 2834);
  Put_U32_Le(&f[46], s.Clr_Used);
  f.insert(f.end(), s.Extra.begin(), s.Extra.end());
  f.insert(f.end(), s.Pixels.begin(), s.Pixels.end());
  return f;
}

inline Bytes Fs70() {
  Bytes b = {'F', 'S', '7', '0'};
  b.resize(20, 0xEE);
  return b;
}

inline Bytes Masks(uint32_t r, uint32_t g, uint32_t b) {
  Bytes m(12);
  Put_U32_Le(&m[0], r);
  Put_U32_Le(&m[4], g);
  Put_U32_Le(&m[8], b);
  return m;
}

inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A colour table whose entry i is blue i, green 255 - i, red i * 7, reserved 0xAA.
inline Bytes Test_Colour_Table(int entries = 256) {
  Bytes t;
  for (int i = 0; i < entries; ++i) {
    t.push_back(static_cast<uint8_t>(i));
    t.push_back(static_cast<uint8_t>(255 - i));
    t.push_back(static_cast<uint8_t>(i * 7));
    t.push_back(0xAA);
  }
  return t;
}

// Stored rows of `bits` per pixel where byte b of stored row k is Pattern(k, b); fill
// bytes at the ends of rows are 0.
inline uint8_t Pattern(int64_t row, int64_t byte) { return static_cast<uint8_t>(row * 31 + byte * 7 + 1); }
inline Bytes Pattern_Rows(int32_t width, int32_t rows, unsigned bits) {
  const uint64_t stride = Bmp_Stride(static_cast<uint64_t>(width), bits);
  const uint64_t used = (static_cast<uint64_t>(width) * bits + 7) / 8;
  Bytes p(stride * static_cast<uint64_t>(rows), 0);
  for (int32_t k = 0; k < rows; ++k)
    for (uint64_t b = 0; b < used; ++b) p[k * stride + b] = Pattern(k, static_cast<int64_t>(b));
  return p;
}

inline void Put_File(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

inline Bytes Get_File(const std::string& path) {
  Bytes b;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  return b;
}

}  // namespace vx::test
