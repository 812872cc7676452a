#include "platform/ui/stretch_axis.h"

#include <algorithm>

namespace vx {

namespace {

// Quotient q and remainder r of a numerator by den, the numerator grown by a step whose
// quotient and remainder are step_q and step_r.
inline void Carry(int64_t& q, int64_t& r, int64_t step_q, int64_t step_r, int64_t den) {
  q += step_q;
  r += step_r;
  if (r >= den) {
    r -= den;
    ++q;
  }
}

}  // namespace

void Stretch_Axis(Stretch_Mode mode, int32_t dest_from, int32_t dest_count, int32_t dest_len, int32_t src_from,
                  int32_t src_len, int32_t shift, std::vector<int32_t>& first, std::vector<int32_t>& last) {
  const auto n = static_cast<std::size_t>(std::max(dest_count, 0));
  first.resize(n);
  last.resize(n);
  if (n == 0 || dest_len <= 0 || src_len <= 0) return;
  const int64_t d_len = dest_len, s_from = src_from, s_len = src_len;
  // Destination pixel d's centre falls on full pixel s_from + (2d + 1) s_len / (2 d_len). The
  // quotient and remainder are carried from one pixel to the next: a 64-bit division per
  // pixel showed in the profile of the whole-map redraw, which makes these for every piece.
  // A negative numerator (a pixel before the rectangle) is divided as it is.
  const int64_t den = 2 * d_len, step = 2 * s_len, step_q = step / den, step_r = step % den;
  int64_t num = (2 * int64_t{dest_from} + 1) * s_len, q = num / den, r = num % den;
  for (std::size_t i = 0; i < n; ++i) {
    // The shift is a floor division: a source before the rectangle's start stays negative,
    // and is skipped.
    first[i] = last[i] = static_cast<int32_t>((s_from + q) >> shift);
    num += step;
    if (num - step < 0) {
      q = num / den;
      r = num % den;
    } else {
      Carry(q, r, step_q, step_r, den);
    }
  }
  const int64_t lo = s_from >> shift, hi = (s_from + s_len - 1) >> shift;
  if (mode != Stretch_Mode::Darkest || hi - lo + 1 <= d_len) return;
  // Picture pixels in order, each to its destination pixel (a monotone assignment).
  const int64_t block = int64_t{1} << shift;
  int64_t current = -1;
  // Picture pixel p's centre: ((a + b - 2 s_from) d_len) / (2 s_len), its part [a, b) of the
  // rectangle. The pixels between the first and the last are whole, and their quotients
  // are carried as above.
  const int64_t whole = 2 * block * d_len, whole_q = whole / step, whole_r = whole % step;
  int64_t wq = 0, wr = 0;
  for (int64_t p = lo; p <= hi; ++p) {
    int64_t d;
    if (p == lo || p == hi) {
      const int64_t a = std::max(p * block, s_from), b = std::min((p + 1) * block, s_from + s_len);
      d = ((a + b - 2 * s_from) * d_len) / step - dest_from;
    } else {
      if (p == lo + 1) {
        const int64_t c = (2 * p * block + block - 2 * s_from) * d_len;
        wq = c / step;
        wr = c % step;
      } else {
        Carry(wq, wr, whole_q, whole_r, step);
      }
      d = wq - dest_from;
    }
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
