#include "imaging/r8.h"

#include <vector>

#include "imaging/file_io.h"

namespace vx {

namespace {

struct T_R8_Dict_Row {
  uint8_t Length = 0;  // 0 .. 8
  std::array<uint8_t, 8> Data{};
};

constexpr uint16_t Token_End = 511;

// The run-length stage would pass the 65536th byte: it stops there.
bool Overflow(std::size_t produced, R8_Trace* trace) {
  if (trace) trace->Produced = produced;
  return false;
}

}  // namespace

bool R8_Decode(std::span<const uint8_t> src, std::array<uint8_t, R8_Pixels>& out, R8_Trace* trace) {
  // 1. Tokens: 9 bits each, most significant bit first.
  std::vector<uint16_t> tokens;
  tokens.reserve(R8_Store_Capacity / 2);
  const std::size_t n = src.size();
  std::size_t p = 0;
  unsigned f = 0;
  while (p < n) {
    const unsigned next = p + 1 < n ? src[p + 1] : 0;  // the byte beyond the end reads as 0
    const unsigned w = src[p] * 256u + next;
    const auto token = static_cast<uint16_t>((w >> (7 - f)) & 0x1FF);
    if (tokens.size() >= R8_Store_Capacity / 2) return false;
    tokens.push_back(token);
    if (token == Token_End) break;
    ++f;
    ++p;
    if (f == 8) {
      f = 0;
      ++p;
    }
  }

  if (trace) trace->Tokens = tokens;

  // 2. Dictionary stage: expansion into the intermediate stream; couples make new rows.
  std::array<T_R8_Dict_Row, 256> dict{};
  unsigned next_row = 0;
  std::vector<uint8_t> stream;
  stream.reserve(R8_Store_Capacity);
  uint16_t first = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const uint16_t t = tokens[i];
    if (t < 256) {
      if (stream.size() >= R8_Store_Capacity) return false;
      stream.push_back(static_cast<uint8_t>(t));
    } else if (t != Token_End) {
      const T_R8_Dict_Row& row = dict[t - 256];
      if (stream.size() + row.Length > R8_Store_Capacity) return false;
      stream.insert(stream.end(), row.Data.begin(), row.Data.begin() + row.Length);
    }
    if (i % 2 == 0) {
      first = t;
      continue;
    }
    if (t >= 256 && t != Token_End) return false;  // a code as second token
    T_R8_Dict_Row s;
    if (first < 256) {
      s.Data[0] = static_cast<uint8_t>(first);
      s.Length = 1;
    } else {
      s = dict[first - 256];  // rows hold at most 6 bytes, so s has room for one more
    }
    if (t < 256) s.Data[s.Length++] = static_cast<uint8_t>(t);
    dict[next_row] = s;
    if (s.Length <= 6) {
      next_row = (next_row + 1) % 256;
    } else {  // 7 bytes: not kept
      dict[next_row].Length = 0;
      if (next_row == 255) {
        next_row = 0;
        dict[0].Length = 0;
      }
    }
  }

  if (trace) trace->Stream = stream;

  // 3. Run-length stage over s[1 .. M]; the last byte is never a control byte.
  const std::size_t m = stream.size();
  auto at = [&](std::size_t i1) -> uint8_t { return i1 >= 1 && i1 <= m ? stream[i1 - 1] : 0; };
  std::size_t produced = 0;
  std::size_t i = 1;
  while (i + 1 <= m) {
    const unsigned c = at(i);
    if (c < 128) {
      if (produced + c > R8_Pixels) return Overflow(produced, trace);  // more than 65536 bytes
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(produced), c, at(i + 1));
      produced += c;
      i += 2;
    } else {
      const unsigned len = c - 128;
      if (produced + len > R8_Pixels) return Overflow(produced, trace);
      for (unsigned k = 1; k <= len; ++k) out[produced++] = at(i + k);
      i += 1 + len;
    }
  }
  if (trace) trace->Produced = produced;
  if (produced < R8_Pixels) std::fill(out.begin() + static_cast<std::ptrdiff_t>(produced), out.end(), 0);
  return produced == R8_Pixels;
}

bool R8_Decompress(const std::string& src_path, const std::string& dest_path) {
  Mapped_File src;
  if (!src.Open(src_path)) return false;
  std::array<uint8_t, R8_Pixels> out;
  if (!R8_Decode(src.Bytes(), out)) return false;
  return File_Write_All(dest_path, out);
}

}  // namespace vx
