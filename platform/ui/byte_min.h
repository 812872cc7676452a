#pragma once
// Per-byte minimum of pixel rows, 16 bytes a step: the reduction of a map picture keeps the
// darkest value of every channel of the pixels it combines, and these loops run over whole
// rows of tiles, so they must not cost much more than a copy.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vx {

// out[k] = min(a[k], b[k]) for k < n. out may be a or b, or lie before them in the same
// row: each step reads its 16 bytes before it writes.
inline void Bytes_Min(uint8_t* out, const uint8_t* a, const uint8_t* b, std::size_t n) {
  using V = uint8_t __attribute__((vector_size(16)));
  std::size_t k = 0;
#pragma GCC unroll 4
  for (; k + 16 <= n; k += 16) {
    V x, y;
    std::memcpy(&x, a + k, 16);
    std::memcpy(&y, b + k, 16);
    const V m = x < y ? x : y;
    std::memcpy(out + k, &m, 16);
  }
  for (; k < n; ++k) out[k] = a[k] < b[k] ? a[k] : b[k];
}

// Per-channel minimum of two 32-bit pixels.
inline uint32_t Pixel_Min(uint32_t a, uint32_t b) {
  using V = uint8_t __attribute__((vector_size(4)));
  V x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  const V m = x < y ? x : y;
  uint32_t r;
  std::memcpy(&r, &m, 4);
  return r;
}

}  // namespace vx
