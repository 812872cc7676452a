#include "platform/ui/line_raster.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vx {

namespace {

inline void Plot(const Raster_Target& t, int64_t x, int64_t y, uint32_t pixel) {
  if (x < 0 || y < 0 || x >= t.Width || y >= t.Height) return;
  t.Bits[y * t.Stride + x] = pixel;
}

// Position in the dot pattern (0: a dot) of major coordinate a, and of the next one.
inline int64_t Dot_Phase(int64_t a, int64_t a_first) { return (a >= a_first ? a - a_first : a_first - a) % 3; }
inline int64_t Dot_Next(int64_t dot, bool up) { return up ? (dot == 2 ? 0 : dot + 1) : (dot == 0 ? 2 : dot - 1); }

}  // namespace

void Raster_Line(const Raster_Target& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel, int width,
                 bool dotted) {
  if (!t.Bits || t.Width <= 0 || t.Height <= 0) return;
  if (x1 == x2 && y1 == y2) return;
  const bool wide = width >= 2;
  // Short solid lines, the common case of a whole map's outlines at a small zoom: each
  // pixel straight from the formula below, without the set-up of the stepping walk.
  const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  if (!wide && !dotted && dx <= 3 && dx >= -3 && dy <= 3 && dy >= -3) {
    const bool xm = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    int64_t a1 = xm ? x1 : y1, b1 = xm ? y1 : x1, a2 = xm ? x2 : y2, b2 = xm ? y2 : x2;
    if (a1 > a2) {
      std::swap(a1, a2);
      std::swap(b1, b2);
    }
    const int64_t da = a2 - a1, db = b2 - b1, den = 2 * da;
    for (int64_t k = 0; k <= da; ++k) {
      const int64_t num = 2 * k * db + da;
      const int64_t q = num >= 0 ? num / den : -((-num + den - 1) / den);
      const int64_t a = a1 + k, b = b1 + q;
      Plot(t, xm ? a : b, xm ? b : a, pixel);
    }
    return;
  }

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

  const int64_t da = a2 - a1, db = b2 - b1;
  // The dots: every third pixel counted from the first point, whichever end that is.
  const bool up = a_first == a1;
  if (db == 0 && !wide && !dotted && b1 >= 0 && b1 < b_size && hi < a_size) {
    // Solid along an axis and inside the buffer across it: the run is written straight.
    if (x_major) {
      std::fill(t.Bits + b1 * t.Stride + lo, t.Bits + b1 * t.Stride + hi + 1, pixel);
    } else {
      uint32_t* p = t.Bits + lo * t.Stride + b1;
      for (int64_t a = lo; a <= hi; ++a, p += t.Stride) *p = pixel;
    }
    return;
  }
  if (db == 0) {
    // Grid, hatch and cross lines: straight along an axis.
    for (int64_t a = lo, dot = Dot_Phase(lo, a_first); a <= hi; ++a, dot = Dot_Next(dot, up)) {
      if (dotted && dot != 0) continue;
      const int64_t x = x_major ? a : b1, y = x_major ? b1 : a;
      Plot(t, x, y, pixel);
      if (wide) {
        Plot(t, x - 1, y, pixel);
        Plot(t, x, y - 1, pixel);
        Plot(t, x - 1, y - 1, pixel);
      }
    }
    return;
  }

  // b(a) = b1 + floor((2 (a - a1) db + da) / (2 da)): the nearest pixel, halves rounding up,
  // exact for any 32-bit ends. At the first point the remainder is da; a start clipped to
  // the buffer takes one division, and from there on the remainder is stepped.
  const int64_t den = 2 * da;
  int64_t q = 0, rem = da;
  if (lo > a1) {
    if (lo - a1 < (int64_t{1} << 30) && std::llabs(db) < (int64_t{1} << 30)) {
      const int64_t num = 2 * (lo - a1) * db + da;
      q = num / den;
      rem = num % den;
    } else {
      const __int128 num = static_cast<__int128>(2) * (lo - a1) * db + da;
      q = static_cast<int64_t>(num / den);
      rem = static_cast<int64_t>(num % den);
    }
    if (rem < 0) {
      rem += den;
      --q;
    }
  }
  int64_t b = b1 + q;
  const int64_t step = 2 * db;

  for (int64_t a = lo, dot = Dot_Phase(lo, a_first); a <= hi; ++a, dot = Dot_Next(dot, up)) {
    if (!dotted || dot == 0) {
      const int64_t x = x_major ? a : b, y = x_major ? b : a;
      if (!wide) {
        Plot(t, x, y, pixel);
      } else if (x >= 1 && y >= 1 && x < t.Width && y < t.Height) {
        uint32_t* p = t.Bits + y * t.Stride + x;
        p[0] = p[-1] = pixel;
        p -= t.Stride;
        p[0] = p[-1] = pixel;
      } else {
        Plot(t, x, y, pixel);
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
