#pragma once
// Compressed R8 textures (256 x 256 palette indexes): 9-bit tokens, a small
// string dictionary built from couples of tokens, and a run-length code.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx {

inline constexpr std::size_t R8_Pixels = 65536;
inline constexpr std::size_t R8_Store_Capacity = 130000;  // bytes of the token store and of the stream

// Decodes a whole compressed file. true when it yields exactly 65536 bytes, which are then
// in `out`; false for a dictionary code as the second token of a couple, a store or stream
// overflow, or any output length but 65536 (out is then unspecified). Never reads outside
// `src`.
struct R8_Trace;
bool R8_Decode(std::span<const uint8_t> src, std::array<uint8_t, R8_Pixels>& out, R8_Trace* trace = nullptr);

// What the stages produced, for tests: the tokens, the intermediate stream and the number
// of output bytes the run-length stage wrote before it ended or stopped.
struct R8_Trace {
  std::vector<uint16_t> Tokens;
  std::vector<uint8_t> Stream;
  std::size_t Produced = 0;
};

// Decodes the file src_path and writes the 65536 indexes to dest_path. false when the file
// cannot be read, does not decode (R8_Decode) or dest_path cannot be written; then
// dest_path is not written (never a partial result).
bool R8_Decompress(const std::string& src_path, const std::string& dest_path);

}  // namespace vx
