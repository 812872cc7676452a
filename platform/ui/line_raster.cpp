#include "platform/ui/line_raster.h"

#include <algorithm>
#include <utility>

namespace vx {

namespace {

inline void Plot(const Raster_Target& t, int64_t x, int64_t y, uint32_t pixel) {
  if (x < 0 || y < 0 || x >= t.Width || y >= t.Height) return;
  t.Bits[y * t.Stride + x] = pixel;
}

}  // namespace

void Raster_Line(const Raster_Target& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel, int width,
                 bool dotted) {
  if (!t.Bits || t.Width <= 0 || t.Height <= 0) return;
  if (x1 == x2 && y1 == y2) return;
  const bool wide = width >= 2;
  if (wide) dotted = false;  // wide pens draw solid whatever the style
  const int64_t extra = wide ? 1 : 0;

  // Walk the major axis a; the minor axis b follows. The dots count from the first point.
  const bool x_major = std::llabs(int64_t{x2} - x1) >= std::llabs(int64_t{y2} - y1);
  int64_t a1 = x_major ? x1 : y1, b1 = x_major ? y1 : x1;
  int64_t a2 = x_major ? x2 : y2, b2 = x_major ? y2 : x2;
  const int64_t a_first = a1;
  if (a1 > a2) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  const int64_t a_size = x_major ? t.Width : t.Height;
  const int64_t b_size = x_major ? t.Height : t.Width;
  if (std::max(b1, b2) < 0 || std::min(b1, b2) > b_size - 1 + extra) return;
  const int64_t lo = std::max<int64_t>(a1, 0), hi = std::min<int64_t>(a2, a_size - 1 + extra);
  if (lo > hi) return;

  // b(a) = b1 + floor((2 (a - a1) db + da) / (2 da)): the nearest pixel, halves rounding up,
  // exact for any 32-bit ends. From the first visible a on the remainder is stepped.
  const int64_t da = a2 - a1, db = b2 - b1;
  const int64_t den = 2 * da;
  const __int128 num = static_cast<__int128>(2) * (lo - a1) * db + da;
  __int128 q = num / den, r = num % den;
  if (r < 0) {
    r += den;
    --q;
  }
  int64_t b = b1 + static_cast<int64_t>(q);
  int64_t rem = static_cast<int64_t>(r);
  const int64_t step = 2 * db;

  for (int64_t a = lo; a <= hi; ++a) {
    const int64_t along = a >= a_first ? a - a_first : a_first - a;
    if (!dotted || along % 3 == 0) {
      const int64_t x = x_major ? a : b, y = x_major ? b : a;
      Plot(t, x, y, pixel);
      if (wide) {
        Plot(t, x - 1, y, pixel);
        Plot(t, x, y - 1, pixel);
        Plot(t, x - 1, y - 1, pixel);
      }
    }
    rem += step;
    if (rem >= den) {
      rem -= den;
      ++b;
    } else if (rem < 0) {
      rem += den;
      --b;
    }
  }
}

}  // namespace vx
