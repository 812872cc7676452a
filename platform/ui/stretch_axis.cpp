#include "platform/ui/stretch_axis.h"

#include <algorithm>

namespace vx {

void Stretch_Axis(Stretch_Mode mode, int32_t dest_from, int32_t dest_count, int32_t dest_len, int32_t src_from,
                  int32_t src_len, int32_t shift, std::vector<int32_t>& first, std::vector<int32_t>& last) {
  const auto n = static_cast<std::size_t>(std::max(dest_count, 0));
  first.resize(n);
  last.resize(n);
  if (n == 0 || dest_len <= 0 || src_len <= 0) return;
  const int64_t d_len = dest_len, s_from = src_from, s_len = src_len;
  for (std::size_t i = 0; i < n; ++i) {
    const int64_t d = dest_from + static_cast<int64_t>(i);  // inside the destination rectangle
    // Floor division: a source before the rectangle's start stays negative, and is skipped.
    const int64_t full = s_from + ((2 * d + 1) * s_len) / (2 * d_len);
    first[i] = last[i] = static_cast<int32_t>(full >> shift);
  }
  const int64_t lo = s_from >> shift, hi = (s_from + s_len - 1) >> shift;
  if (mode != Stretch_Mode::Darkest || hi - lo + 1 <= d_len) return;
  // Picture pixels in order, each to its destination pixel (a monotone assignment).
  const int64_t block = int64_t{1} << shift;
  int64_t current = -1;
  for (int64_t p = lo; p <= hi; ++p) {
    const int64_t a = std::max(p * block, s_from), b = std::min((p + 1) * block, s_from + s_len);
    const int64_t d = ((a + b - 2 * s_from) * d_len) / (2 * s_len) - dest_from;
    if (d < 0) continue;
    if (d >= static_cast<int64_t>(n)) break;
    const auto k = static_cast<std::size_t>(d);
    if (d != current) {
      current = d;
      first[k] = static_cast<int32_t>(p);
    }
    last[k] = static_cast<int32_t>(p);
  }
}

}  // namespace vx
