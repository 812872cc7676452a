#include "platform/ui/line_raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vx {

namespace {

template <typename Target, typename Px>
inline void Plot(const Target& t, int64_t x, int64_t y, Px pixel) {
  if (x < 0 || y < 0 || x >= t.Width || y >= t.Height) return;
  t.Bits[y * t.Stride + x] = pixel;
}

// Position in the dot pattern (0: a dot) of major coordinate a, and of the next one.
inline int64_t Dot_Phase(int64_t a, int64_t a_first) { return (a >= a_first ? a - a_first : a_first - a) % 3; }
inline int64_t Dot_Next(int64_t dot, bool up) { return up ? (dot == 2 ? 0 : dot + 1) : (dot == 0 ? 2 : dot - 1); }

}  // namespace

// Raster_Line into a buffer of any pixel type: the 32-bit picture or a plane of bytes.
template <typename Target, typename Px>
void Line_Into(const Target& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Px pixel, int width, bool dotted) {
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
      Px* p = t.Bits + lo * t.Stride + b1;
      for (int64_t a = lo; a <= hi; ++a, p += t.Stride) *p = pixel;
    }
    return;
  }
  if (db == 0 && dotted) {
    // Dotted grid and hatch lines: the dots lie where a = a_first (mod 3), straight from one
    // to the next. The checks above keep lo .. hi and b1 inside the buffer.
    const int64_t first = lo + ((a_first - lo) % 3 + 3) % 3;
    const int64_t step = x_major ? 3 : 3 * t.Stride;
    Px* p = x_major ? t.Bits + b1 * t.Stride + first : t.Bits + first * t.Stride + b1;
    for (int64_t a = first; a <= hi; a += 3, p += step) *p = pixel;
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

  if (!dotted && hi - a1 < (int64_t{1} << 30) && std::llabs(db) < (int64_t{1} << 30)) {
    // A solid line whose pixels all lie in the buffer (b runs one way from its first to its
    // last visible pixel, both inside, with the wide pen's pixels to the left and above):
    // written without a test per pixel.
    const int64_t num = 2 * (hi - a1) * db + da;
    const int64_t b_end = b1 + num / den - (num % den < 0 ? 1 : 0);
    if (std::min(b, b_end) >= extra && std::max(b, b_end) < b_size && lo >= extra && hi < a_size) {
      const int64_t a_step = x_major ? 1 : t.Stride;
      const int64_t b_step = db > 0 ? (x_major ? t.Stride : 1) : (x_major ? -t.Stride : -1);
      Px* p = t.Bits + (x_major ? b * t.Stride + lo : lo * t.Stride + b);
      auto walk = [&](auto put) {
        for (int64_t a = lo; a <= hi; ++a, p += a_step) {
          put(p);
          rem += step;
          if (rem >= den) {
            rem -= den;
            p += b_step;
          } else if (rem < 0) {
            rem += den;
            p += b_step;
          }
        }
      };
      if (wide)
        walk([&](Px* q) { q[0] = q[-1] = q[-t.Stride] = q[-t.Stride - 1] = pixel; });
      else
        walk([&](Px* q) { *q = pixel; });
      return;
    }
  }

  for (int64_t a = lo, dot = Dot_Phase(lo, a_first); a <= hi; ++a, dot = Dot_Next(dot, up)) {
    if (!dotted || dot == 0) {
      const int64_t x = x_major ? a : b, y = x_major ? b : a;
      if (!wide) {
        Plot(t, x, y, pixel);
      } else if (x >= 1 && y >= 1 && x < t.Width && y < t.Height) {
        Px* p = t.Bits + y * t.Stride + x;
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

void Raster_Line(const Raster_Target& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel, int width,
                 bool dotted) {
  Line_Into(t, x1, y1, x2, y2, pixel, width, dotted);
}

namespace {

// Short lines, a whole map's outlines at a small zoom, are drawn from tables made from the
// same formula as above: for each step (dx, dy) of -3 .. 4 pixels, solid or dotted, the
// pixels as offsets from the first point; and, for a solid line that carries on from the
// one drawn just before (whose last pixel is its first), the same without the first. The
// wide pen puts its 2 x 2 pixels around each pixel of the solid line.
enum Pen_Kind { Pen_Solid, Pen_Dotted, Pen_Wide };

// Steps -3 .. 4 each way: 3 + dx fits in 3 bits.
constexpr int Short_Min = -3, Short_Max = 4, Short_Span = 8, Short_Most = 8;

struct Short_Pixels {
  uint8_t N = 0;
  int8_t Dx[Short_Most] = {}, Dy[Short_Most] = {};
  bool Has(int dx, int dy) const {
    for (int k = 0; k < N; ++k)
      if (Dx[k] == dx && Dy[k] == dy) return true;
    return false;
  }
  void Add(int dx, int dy) {
    if (Has(dx, dy) || N == Short_Most) return;
    Dx[N] = static_cast<int8_t>(dx);
    Dy[N] = static_cast<int8_t>(dy);
    ++N;
  }
};

struct Short_Table {
  Short_Pixels Line[2][Short_Span][Short_Span];  // [carries on][dx + 3][dy + 3]
};

Short_Table Short_Table_Make(Pen_Kind pen) {
  Short_Table s;
  for (int dx = Short_Min; dx <= Short_Max; ++dx) {
    for (int dy = Short_Min; dy <= Short_Max; ++dy) {
      if (dx == 0 && dy == 0) continue;
      const bool xm = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
      const int da = xm ? dx : dy, db = xm ? dy : dx;
      // The formula runs from the end with the smaller major coordinate.
      const int a_lo = da > 0 ? 0 : da, b_lo = da > 0 ? 0 : db;
      const int span_a = da > 0 ? da : -da, span_b = da > 0 ? db : -db;
      Short_Pixels& alone = s.Line[0][dx - Short_Min][dy - Short_Min];
      for (int k = 0; k <= span_a; ++k) {
        if (pen == Pen_Dotted && k % 3 != 0) continue;
        const int a = da > 0 ? k : -k;
        const int num = 2 * (a - a_lo) * span_b + span_a, den = 2 * span_a;
        const int q = num >= 0 ? num / den : -((-num + den - 1) / den);
        const int b = b_lo + q;
        alone.Add(xm ? a : b, xm ? b : a);
      }
      Short_Pixels& joined = s.Line[1][dx - Short_Min][dy - Short_Min];
      for (int k = 0; k < alone.N; ++k)
        if (pen == Pen_Dotted || alone.Dx[k] != 0 || alone.Dy[k] != 0) joined.Add(alone.Dx[k], alone.Dy[k]);
    }
  }
  return s;
}

// The first Short_Fixed pixels of an entry are always written: a line with fewer repeats
// its first one, which a pen of one colour may write twice; a fixed count keeps the
// branches predictable. A line with more pixels writes the rest in a loop.
constexpr int Short_Fixed = 2;

// The tables as offsets in a buffer of one stride, kept for the last stride used; entry
// (joined << 6 | (3 + dx) << 3 | (3 + dy)).
struct Short_Entry {
  int32_t N = 0;
  int32_t Off[Short_Most] = {};
};
struct Short_Offsets {
  int64_t Stride = 0;
  bool Made = false;
  Short_Entry Entry[2 * Short_Span * Short_Span];
};

// Offsets fit in 32 bits for any buffer row of up to 2^28 pixels.
constexpr int64_t Short_Stride_Most = int64_t{1} << 28;

const Short_Offsets& Offsets_For(Pen_Kind pen, int64_t stride) {
  thread_local Short_Offsets cache[3];
  Short_Offsets& c = cache[pen];
  if (c.Made && c.Stride == stride) return c;
  static const Short_Table solid = Short_Table_Make(Pen_Solid), dotted = Short_Table_Make(Pen_Dotted);
  const Short_Table& t = pen == Pen_Dotted ? dotted : solid;
  for (int j = 0; j < 2; ++j)
    for (int x = 0; x < Short_Span; ++x)
      for (int y = 0; y < Short_Span; ++y) {
        const Short_Pixels& px = t.Line[j][x][y];
        Short_Entry& e = c.Entry[j << 6 | x << 3 | y];
        e.N = px.N;
        for (int k = 0; k < px.N; ++k) e.Off[k] = static_cast<int32_t>(px.Dy[k] * stride + px.Dx[k]);
        for (int k = px.N; k < Short_Fixed; ++k) e.Off[k] = e.Off[0];
      }
  c.Stride = stride;
  c.Made = true;
  return c;
}

// The pixels of one entry of a line with a length (at least one pixel).
template <Pen_Kind Pen>
[[gnu::always_inline]] inline void Short_Put(uint32_t* base, int64_t stride, const Short_Entry& e, uint32_t pixel) {
  constexpr int fixed = Short_Fixed;
  if constexpr (Pen == Pen_Wide) {
    // The pixel, the one left of it and the two above: two pairs side by side.
    const uint64_t pair = uint64_t{pixel} << 32 | pixel;
    auto put = [&](int32_t off) {
      std::memcpy(base + off - 1, &pair, sizeof pair);
      std::memcpy(base + off - 1 - stride, &pair, sizeof pair);
    };
    for (int k = 0; k < fixed; ++k) put(e.Off[k]);
    for (int32_t k = fixed; k < e.N; ++k) put(e.Off[k]);
  } else {
    for (int k = 0; k < fixed; ++k) base[e.Off[k]] = pixel;
    for (int32_t k = fixed; k < e.N; ++k) base[e.Off[k]] = pixel;
  }
}

// A line along an axis with both ends inside the buffer (with the pen's extra pixels up
// and left), from the first point: every pixel, or every third for the dots. joined: see
// above.
template <Pen_Kind Pen>
[[gnu::always_inline]] inline void Axis_Line(const Raster_Target& t, Point32 a, Point32 b, uint32_t pixel,
                                             bool joined) {
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  const int64_t len = dx != 0 ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
  const int64_t unit = dx > 0 ? 1 : dx < 0 ? -1 : dy > 0 ? t.Stride : -t.Stride;
  constexpr int64_t step = Pen == Pen_Dotted ? 3 : 1;
  uint32_t* base = t.Bits + a.y * t.Stride + a.x;
  for (int64_t k = Pen != Pen_Dotted && joined ? 1 : 0; k <= len; k += step) {
    uint32_t* p = base + k * unit;
    p[0] = pixel;
    if constexpr (Pen == Pen_Wide) {
      p[-1] = pixel;
      p[-t.Stride] = pixel;
      p[-t.Stride - 1] = pixel;
    }
  }
}

// Inside lines up to this long are walked in fixed point (see Inside_Line).
constexpr int64_t Fixed_Span_Most = 4096;
constexpr int Fixed_Shift = 40;
static_assert(2 * Fixed_Span_Most * Fixed_Span_Most * Fixed_Span_Most < (int64_t{1} << Fixed_Shift));

// 2^Fixed_Shift / d rounded up and down, for d of 1 .. Fixed_Span_Most.
struct Reciprocal {
  int64_t Up = 0, Down = 0;
};
const std::vector<Reciprocal>& Reciprocals() {
  static const std::vector<Reciprocal> r = [] {
    std::vector<Reciprocal> t(Fixed_Span_Most + 1);
    for (int64_t d = 1; d <= Fixed_Span_Most; ++d) {
      t[static_cast<std::size_t>(d)].Down = (int64_t{1} << Fixed_Shift) / d;
      t[static_cast<std::size_t>(d)].Up = ((int64_t{1} << Fixed_Shift) + d - 1) / d;
    }
    return t;
  }();
  return r;
}

// A solid line with both ends inside the buffer (with the wide pen's pixels up and left):
// the walk of Raster_Line from the end with the smaller major coordinate, without its
// clipping and divisions. The same pixels.
template <Pen_Kind Pen>
[[gnu::always_inline]] inline void Inside_Line(const Raster_Target& t, Point32 p1, Point32 p2, uint32_t pixel) {
  const int64_t dx = int64_t{p2.x} - p1.x, dy = int64_t{p2.y} - p1.y;
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  int64_t a1 = x_major ? p1.x : p1.y, b1 = x_major ? p1.y : p1.x;
  int64_t a2 = x_major ? p2.x : p2.y, b2 = x_major ? p2.y : p2.x;
  if (a1 > a2) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  const int64_t da = a2 - a1, db = b2 - b1;
  const int64_t a_step = x_major ? 1 : t.Stride, b_mul = x_major ? t.Stride : 1;
  uint32_t* const first = t.Bits + (x_major ? a1 : a1 * t.Stride);
  auto put = [&](uint32_t* p) {
    p[0] = pixel;
    if constexpr (Pen == Pen_Wide) {
      p[-1] = pixel;
      p[-t.Stride] = pixel;
      p[-t.Stride - 1] = pixel;
    }
  };
  if (da <= Fixed_Span_Most && b1 >= 0 && b1 < (int64_t{1} << 22)) {
    // b(k) = b1 + floor(k db / da + 1/2) in fixed point with Fixed_Shift fraction bits. The
    // slope is |db| times 2^Fixed_Shift / da rounded up (down when b falls), from a table: it
    // is at most |db| < da units above the exact one, so after k <= da steps the sum runs
    // less than da^2 units above the exact value, under the 1 / (2 da) that separates that
    // from the next integer while 2 da^3 < 2^Fixed_Shift. The pixels are those of the exact
    // walk, each found from the sum alone, with no chain of tests from pixel to pixel.
    const Reciprocal& r = Reciprocals()[static_cast<std::size_t>(da)];
    const int64_t slope = db >= 0 ? db * r.Up : -(-db * r.Down);
    int64_t acc = b1 * (int64_t{1} << Fixed_Shift) + (int64_t{1} << (Fixed_Shift - 1));
    for (int64_t k = 0; k <= da; ++k, acc += slope) put(first + k * a_step + (acc >> Fixed_Shift) * b_mul);
    return;
  }
  // The remainder of Raster_Line, counted upwards whichever way b goes (da - 1 - rem when b
  // falls), so that one test says when b moves; the move is masked in, not branched to: the
  // moves of the many short lines of a whole map follow no pattern a branch could learn.
  const int64_t den = 2 * da;
  int64_t rem = db >= 0 ? da : da - 1;
  const int64_t step = db >= 0 ? 2 * db : -2 * db;
  const int64_t b_step = db > 0 ? b_mul : -b_mul;
  uint32_t* p = first + b1 * b_mul;
  for (int64_t k = 0; k <= da; ++k, p += a_step) {
    put(p);
    rem += step;
    const int64_t moves = -static_cast<int64_t>(rem >= den);
    rem -= den & moves;
    p += b_step & moves;
  }
}

// A line that the tables do not hold, or that is not wholly inside the buffer.
template <Pen_Kind Pen>
[[gnu::noinline]] void Line_Other(const Raster_Target& t, Point32 a, Point32 b, bool inside, uint32_t pixel, bool joined) {
  if (inside && (a.x == b.x || a.y == b.y)) {
    Axis_Line<Pen>(t, a, b, pixel, joined);
    return;
  }
  if constexpr (Pen != Pen_Dotted) {
    // Both ends inside: so is every pixel between (ends 2^30 apart at most).
    if (inside) {
      Inside_Line<Pen>(t, a, b, pixel);
      return;
    }
  }
  Raster_Line(t, a.x, a.y, b.x, b.y, pixel, Pen == Pen_Wide ? 2 : 1, Pen == Pen_Dotted);
}

inline uint64_t Packed(Point32 p) { return uint64_t{static_cast<uint32_t>(p.x)} << 32 | static_cast<uint32_t>(p.y); }

template <Pen_Kind Pen>
struct Short_Drawer {
  static constexpr uint32_t Lo = Pen == Pen_Wide ? 1 : 0;
  Short_Drawer(const Raster_Target& t, uint32_t pixel)
      : T(t),
        O(t.Stride > -Short_Stride_Most && t.Stride < Short_Stride_Most ? &Offsets_For(Pen, t.Stride) : nullptr),
        W(static_cast<uint32_t>(t.Width) - Lo),
        H(static_cast<uint32_t>(t.Height) - Lo),
        Pixel(pixel) {}
  [[gnu::always_inline]] bool Inside(Point32 p) const {
    return (static_cast<uint32_t>(p.x) - Lo < W) & (static_cast<uint32_t>(p.y) - Lo < H);
  }
  // The line from a to b; returns whether it has a length. Short lines with both ends
  // inside come from the tables; the others go to Line_Other.
  [[gnu::always_inline]] bool Line(Point32 a, Point32 b, bool a_in, bool b_in, bool joined) const {
    // With both ends inside, the differences cannot wrap: 3 + dx is within 0 .. 7 only for
    // the short lines.
    const uint32_t ux = static_cast<uint32_t>(b.x) - static_cast<uint32_t>(a.x) - Short_Min;
    const uint32_t uy = static_cast<uint32_t>(b.y) - static_cast<uint32_t>(a.y) - Short_Min;
    // One comparison of both coordinates: a test per coordinate would often mispredict.
    if (Packed(a) == Packed(b)) return false;
    if ((a_in & b_in) && (ux | uy) < Short_Span && O) {
      const uint32_t j = Pen != Pen_Dotted && joined ? 1 : 0;
      Short_Put<Pen>(T.Bits + a.y * T.Stride + a.x, T.Stride, O->Entry[j << 6 | ux << 3 | uy], Pixel);
      return true;
    }
    Line_Other<Pen>(T, a, b, a_in && b_in, Pixel, joined);
    return true;
  }
  // A copy: the pixels written cannot then be taken for the buffer's size.
  const Raster_Target T;
  const Short_Offsets* O;
  const uint32_t W, H;
  const uint32_t Pixel;
};

// Lines of up to Table_Reach pixels each way with both ends inside are drawn from a table
// of their pixels as offsets from the first point, for a buffer of one stride: always
// Table_Pixels writes (a shorter line repeats its last pixel), so that a line costs the same
// whatever way it turns: the many short lines of a whole map turn every way, and a branch on
// their length or direction would often mispredict. The pixels are those of Raster_Line.
constexpr int Table_Reach = 7, Table_Side = 2 * Table_Reach + 1, Table_Pixels = Table_Reach + 1;

struct Table_Offsets {
  int64_t Stride = 0;
  bool Made = false;
  int32_t Off[Table_Side * Table_Side][Table_Pixels] = {};
};

const Table_Offsets& Table_For(int64_t stride) {
  // Kept for the two strides drawn last: a picture's and its plane's (see Raster_Plane).
  thread_local Table_Offsets kept[2];
  thread_local int last = 0;
  if (kept[last].Made && kept[last].Stride == stride) return kept[last];
  last ^= 1;
  Table_Offsets& t = kept[last];
  if (t.Made && t.Stride == stride) return t;
  for (int dx = -Table_Reach; dx <= Table_Reach; ++dx) {
    for (int dy = -Table_Reach; dy <= Table_Reach; ++dy) {
      int32_t* off = t.Off[(dx + Table_Reach) * Table_Side + dy + Table_Reach];
      if (dx == 0 && dy == 0) {
        std::fill(off, off + Table_Pixels, 0);
        continue;
      }
      // Raster_Line's formula, from the end with the smaller major coordinate.
      const bool xm = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
      const int major = xm ? dx : dy, minor = xm ? dy : dx;
      const int a0 = major >= 0 ? 0 : major, b0 = major >= 0 ? 0 : minor;
      const int da = major >= 0 ? major : -major, db = major >= 0 ? minor : -minor;
      for (int k = 0; k < Table_Pixels; ++k) {
        const int kk = std::min(k, da);
        const int num = 2 * kk * db + da, den = 2 * da;
        const int q = num >= 0 ? num / den : -((-num + den - 1) / den);
        const int a = a0 + kk, b = b0 + q;
        off[k] = static_cast<int32_t>((xm ? b : a) * stride + (xm ? a : b));
      }
    }
  }
  t.Stride = stride;
  t.Made = true;
  return t;
}

template <Pen_Kind Pen, typename Px = uint32_t>
[[gnu::always_inline]] inline void Table_Put(Px* base, int64_t stride, const int32_t* off, Px pixel) {
  if constexpr (Pen == Pen_Wide) {
    // The pixel, the one left of it and the two above: two pairs side by side.
    const uint64_t pair = uint64_t{pixel} << 32 | pixel;
#pragma GCC unroll 8
    for (int k = 0; k < Table_Pixels; ++k) {
      std::memcpy(base + off[k] - 1, &pair, sizeof pair);
      std::memcpy(base + off[k] - 1 - stride, &pair, sizeof pair);
    }
  } else {
#pragma GCC unroll 8
    for (int k = 0; k < Table_Pixels; ++k) base[off[k]] = pixel;
  }
}

// Longer lines with both ends inside, up to this many pixels along their major axis, are
// drawn in blocks of Block_Pixels pixels with no test from pixel to pixel (see Block_Line).
constexpr int64_t Block_Pixels = 8;
constexpr int64_t Block_Span_Most = 256;
// From a step plus Table_Reach to a step plus Block_Span_Most, in 32 bits where it wraps.
constexpr uint32_t Block_Shift = Block_Span_Most - Table_Reach;

// A solid line with both ends inside the buffer (with the wide pen's pixels up and left) and
// a length of 1 .. Block_Span_Most along its major axis: the pixels of Inside_Line, in blocks
// of Block_Pixels where the pixels beyond the far end repeat that end. Which end starts,
// which axis leads and which way the minor axis runs are chosen arithmetically.
template <Pen_Kind Pen, typename Px = uint32_t>
[[gnu::always_inline]] inline void Block_Line(Px* bits, int64_t stride, const Reciprocal* recip, Point32 p1,
                                              Point32 p2, Px pixel) {
  const int64_t dx = int64_t{p2.x} - p1.x, dy = int64_t{p2.y} - p1.y;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool x_major = adx >= ady;
  const int64_t da = x_major ? adx : ady;
  // The walk runs from the end with the smaller major coordinate, as Raster_Line's does.
  const bool from_p1 = (x_major ? dx : dy) >= 0;
  const int64_t sx = from_p1 ? p1.x : p2.x, sy = from_p1 ? p1.y : p2.y;
  const int64_t db = from_p1 ? (x_major ? dy : dx) : (x_major ? -dy : -dx);
  const int64_t a_step = x_major ? 1 : stride, b_mul = x_major ? stride : 1;
  const Reciprocal& r = recip[da];
  const int64_t slope = db >= 0 ? db * r.Up : -(-db * r.Down);
  Px* const first = bits + sy * stride + sx;
  const int64_t half = int64_t{1} << (Fixed_Shift - 1);
  auto put = [&](int64_t k) {
    Px* p = first + k * a_step + ((half + k * slope) >> Fixed_Shift) * b_mul;
    if constexpr (Pen == Pen_Wide) {
      const uint64_t pair = uint64_t{pixel} << 32 | pixel;
      std::memcpy(p - 1, &pair, sizeof pair);
      std::memcpy(p - 1 - stride, &pair, sizeof pair);
    } else {
      *p = pixel;
    }
  };
  int64_t k0 = 0;
  do {
#pragma GCC unroll 8
    for (int64_t j = 0; j < Block_Pixels; ++j) put(std::min(k0 + j, da));
    k0 += Block_Pixels;
  } while (k0 <= da);
}

// The lines of a polyline with solid pens: those with both ends inside (`in`) from the table
// or in blocks, their pixels (of type Px, with the pen's widening) set to `value`; each other
// line handed to `other` with whether both its ends are inside. A pixel written twice by one
// line and the next is the same pixel.
template <Pen_Kind Pen, typename Px, class In, class Other>
[[gnu::always_inline]] inline void Solid_Lines(Px* bits, int64_t stride, const Point32* pts, int count, Px value, In in,
                                               Other other) {
  const Table_Offsets& table = Table_For(stride);
  const Reciprocal* const recip = Reciprocals().data();
  bool a_in = in(pts[0]);
  for (int i = 1; i < count; ++i) {
    const Point32 a = pts[i - 1], b = pts[i];
    const bool b_in = in(b);
    const uint32_t ux = static_cast<uint32_t>(b.x) - static_cast<uint32_t>(a.x) + Table_Reach;
    const uint32_t uy = static_cast<uint32_t>(b.y) - static_cast<uint32_t>(a.y) + Table_Reach;
    const bool inside = a_in & b_in;
    a_in = b_in;
    // A line of no length draws nothing (the chains handed over rarely hold one).
    if (Packed(a) == Packed(b)) continue;
    if (inside & (ux < Table_Side) & (uy < Table_Side)) {
      Table_Put<Pen, Px>(bits + a.y * stride + a.x, stride, table.Off[ux * Table_Side + uy], value);
    } else if (inside && ux + Block_Shift <= 2 * Block_Span_Most && uy + Block_Shift <= 2 * Block_Span_Most) {
      Block_Line<Pen, Px>(bits, stride, recip, a, b, value);
    } else {
      other(a, b, inside);
    }
  }
}

template <Pen_Kind Pen>
void Polyline_Of(const Raster_Target& t, const Point32* pts, int count, uint32_t pixel) {
  if (count < 2) return;
  const Short_Drawer<Pen> d(t, pixel);
  if constexpr (Pen != Pen_Dotted) {
    if (d.O) {
      Solid_Lines<Pen>(d.T.Bits, d.T.Stride, pts, count, pixel, [&](Point32 p) { return d.Inside(p); },
                       [&](Point32 a, Point32 b, bool inside) { d.Line(a, b, inside, inside, false); });
      return;
    }
  }
  bool joined = false;
  bool a_in = d.Inside(pts[0]);
  for (int i = 1; i < count; ++i) {
    const bool b_in = d.Inside(pts[i]);
    joined |= d.Line(pts[i - 1], pts[i], a_in, b_in, joined);
    a_in = b_in;
  }
}

// The 1-pixel solid line's pixels of each line of the polyline with both ends inside the
// plane, set to `value` there; each other line handed to `other`.
template <class Plane, typename Px, class Other>
void Plane_Lines_Of(const Plane& plane, const Point32* pts, int count, Px value, Other other) {
  if (count < 2) return;
  const uint32_t w = static_cast<uint32_t>(plane.Width), h = static_cast<uint32_t>(plane.Height);
  Solid_Lines<Pen_Solid, Px>(
      plane.Bits, plane.Stride, pts, count, value,
      [&](Point32 p) { return (static_cast<uint32_t>(p.x) < w) & (static_cast<uint32_t>(p.y) < h); },
      [&](Point32 a, Point32 b, bool) { other(a, b); });
}

// The 1-pixel solid line's pixels of each line of the polyline with both ends inside the
// plane, set to 1 there; the others drawn with the wide pen on the picture.
void Plane_Polyline_Of(const Raster_Plane& plane, const Raster_Target& t, const Point32* pts, int count,
                       uint32_t pixel) {
  Plane_Lines_Of(plane, pts, count, uint8_t{1},
                 [&](Point32 a, Point32 b) { Raster_Line(t, a.x, a.y, b.x, b.y, pixel, 2, false); });
}

// The 1-pixel solid polyline's pixels set to `index` in a plane of the picture's size: the
// pixels Polyline_Of gives.
template <class Plane, typename Px>
void Plane_Thin_Polyline_Of(const Plane& plane, const Point32* pts, int count, Px index) {
  Plane_Lines_Of(plane, pts, count, index,
                 [&](Point32 a, Point32 b) { Line_Into(plane, a.x, a.y, b.x, b.y, index, 1, false); });
}

template <Pen_Kind Pen>
void Segments_Of(const Raster_Target& t, const Point32* pts, int count, uint32_t pixel) {
  if (count < 2) return;
  const Short_Drawer<Pen> d(t, pixel);
  for (int i = 0; i + 1 < count; i += 2) {
    const Point32 a = pts[i], b = pts[i + 1];
    const bool inside = d.Inside(a) && d.Inside(b);
    // Grid, hatch and cross lines run along an axis.
    if (inside && (a.x == b.x) != (a.y == b.y))
      Axis_Line<Pen>(d.T, a, b, pixel, false);
    else
      d.Line(a, b, inside, inside, false);
  }
}

}  // namespace

void Raster_Polyline(const Raster_Target& t, const Point32* pts, int count, uint32_t pixel, int width, bool dotted) {
  if (!pts || !t.Bits || t.Width <= 0 || t.Height <= 0) return;
  // Wide pens draw solid whatever the style.
  if (width >= 2)
    Polyline_Of<Pen_Wide>(t, pts, count, pixel);
  else if (dotted)
    Polyline_Of<Pen_Dotted>(t, pts, count, pixel);
  else
    Polyline_Of<Pen_Solid>(t, pts, count, pixel);
}

void Raster_Plane_Polyline(const Raster_Plane& plane, const Raster_Target& t, const Point32* pts, int count,
                           uint32_t pixel) {
  if (!pts || !plane.Bits || !t.Bits || t.Width <= 0 || t.Height <= 0) return;
  if (plane.Stride <= -Short_Stride_Most || plane.Stride >= Short_Stride_Most) {
    Raster_Polyline(t, pts, count, pixel, 2, false);
    return;
  }
  Plane_Polyline_Of(plane, t, pts, count, pixel);
}

namespace {

template <class Plane, typename Px>
void Thin_Polyline_Into(const Plane& plane, const Point32* pts, int count, Px index) {
  if (!pts || !plane.Bits || plane.Width <= 0 || plane.Height <= 0 || index == 0) return;
  if (plane.Stride <= -Short_Stride_Most || plane.Stride >= Short_Stride_Most) {
    for (int i = 1; i < count; ++i) Line_Into(plane, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, index, 1, false);
    return;
  }
  Plane_Thin_Polyline_Of(plane, pts, count, index);
}

#if defined(__SSE2__)
// Puts `colour` in those of the 16 pixels `px` whose byte of `set` is all ones.
[[gnu::always_inline]] inline void Blend_16(__m128i (&px)[4], __m128i set, __m128i colour) {
  const __m128i lo = _mm_unpacklo_epi8(set, set), hi = _mm_unpackhi_epi8(set, set);
  const __m128i m[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo), _mm_unpacklo_epi16(hi, hi),
                        _mm_unpackhi_epi16(hi, hi)};
  for (int k = 0; k < 4; ++k) px[k] = _mm_or_si128(_mm_and_si128(m[k], colour), _mm_andnot_si128(m[k], px[k]));
}

// Puts `colour` in those of the 16 pixels at `out` whose byte of `set` is all ones.
void Put_16(uint32_t* out, __m128i set, __m128i colour) {
  __m128i* q = reinterpret_cast<__m128i*>(out);
  __m128i px[4] = {_mm_loadu_si128(q), _mm_loadu_si128(q + 1), _mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)};
  Blend_16(px, set, colour);
  for (int k = 0; k < 4; ++k) _mm_storeu_si128(q + k, px[k]);
}
#endif

}  // namespace

void Raster_Plane_Thin_Polyline(const Raster_Plane& plane, const Point32* pts, int count, uint8_t index) {
  Thin_Polyline_Into(plane, pts, count, index);
}

void Raster_Plane_Thin_Polyline(const Raster_Plane16& plane, const Point32* pts, int count, uint16_t value) {
  Thin_Polyline_Into(plane, pts, count, value);
}

void Raster_Plane_Put(const Raster_Plane& plane, const Raster_Target& t, const uint32_t* colours, std::size_t count) {
  const int32_t w = std::min(t.Width, plane.Width), h = std::min(t.Height, plane.Height);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* r = plane.Bits + y * plane.Stride;
    uint32_t* out = t.Bits + y * t.Stride;
    int32_t x = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time are looked at; most groups of a whole map's picture hold no
    // line, and those that do hold one to three indexes: the group is read and written
    // once (not read when every pixel of it is set), without a branch per pixel.
    const __m128i zero = _mm_setzero_si128(), three = _mm_set1_epi8(3);
    // Colours past `count` are never asked for: they are not read.
    auto colour = [&](std::size_t k) { return _mm_set1_epi32(static_cast<int>(k < count ? colours[k] : 0)); };
    const __m128i c1 = colour(1), c2 = colour(2), c3 = colour(3);
    for (; x + 16 <= w; x += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x));
      const unsigned none = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
      if (none == 0xFFFFu) continue;
      __m128i* q = reinterpret_cast<__m128i*>(out + x);
      __m128i px[4] = {};
      if (none != 0)
        for (int k = 0; k < 4; ++k) px[k] = _mm_loadu_si128(q + k);
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, three), three)) == 0xFFFF) {
        // Indexes 0 to 3: each pixel's index widened to its 4 bytes, and its colour chosen.
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        const __m128i at[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero), _mm_unpacklo_epi16(hi, zero),
                               _mm_unpackhi_epi16(hi, zero)};
        for (int k = 0; k < 4; ++k) {
          const __m128i put = _mm_or_si128(
              _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi32(at[k], _mm_set1_epi32(1)), c1),
                           _mm_and_si128(_mm_cmpeq_epi32(at[k], _mm_set1_epi32(2)), c2)),
              _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi32(at[k], _mm_set1_epi32(3)), c3),
                           _mm_and_si128(_mm_cmpeq_epi32(at[k], zero), px[k])));
          _mm_storeu_si128(q + k, put);
        }
        continue;
      }
      unsigned left = ~none & 0xFFFFu;
      while (left != 0) {
        const uint8_t index = r[x + __builtin_ctz(left)];
        const __m128i set = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(index)));
        left &= ~static_cast<unsigned>(_mm_movemask_epi8(set));
        Blend_16(px, set, _mm_set1_epi32(static_cast<int>(colours[index])));
      }
      for (int k = 0; k < 4; ++k) _mm_storeu_si128(q + k, px[k]);
    }
#endif
    for (; x < w; ++x)
      if (r[x] != 0) out[x] = colours[r[x]];
  }
}

void Raster_Plane_Widen(const Raster_Plane& plane, const Raster_Target& t, uint32_t pixel) {
  const int32_t w = std::min(t.Width, plane.Width - 1), h = std::min(t.Height, plane.Height - 1);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* r0 = plane.Bits + y * plane.Stride;
    const uint8_t* r1 = r0 + plane.Stride;
    uint32_t* out = t.Bits + y * t.Stride;
    int32_t x = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time; most groups of a whole map's picture hold no line.
    const __m128i zero = _mm_setzero_si128(), colour = _mm_set1_epi32(static_cast<int>(pixel));
    for (; x + 16 <= w; x += 16) {
      const __m128i any = _mm_or_si128(
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x + 1))),
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x + 1))));
      const __m128i set = _mm_xor_si128(_mm_cmpeq_epi8(any, zero), _mm_set1_epi8(-1));
      if (_mm_movemask_epi8(set) == 0) continue;
      Put_16(out + x, set, colour);
    }
#endif
    for (; x < w; ++x)
      if ((r0[x] | r0[x + 1] | r1[x] | r1[x + 1]) != 0) out[x] = pixel;
  }
}

void Raster_Segments(const Raster_Target& t, const Point32* pts, int count, uint32_t pixel, int width, bool dotted) {
  if (!pts || !t.Bits || t.Width <= 0 || t.Height <= 0) return;
  if (width >= 2)
    Segments_Of<Pen_Wide>(t, pts, count, pixel);
  else if (dotted)
    Segments_Of<Pen_Dotted>(t, pts, count, pixel);
  else
    Segments_Of<Pen_Solid>(t, pts, count, pixel);
}

}  // namespace vx
