// The compressed R8 decoder on any stream.
#include <array>
#include <cstdint>
#include <cstdlib>

#include "imaging/r8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::array<uint8_t, vx::R8_Pixels> out;
  vx::R8_Decode({data, size}, out);
  return 0;
}
