/*
 * Builds a repeatable synthetic map picture and saves it as a bitmap. Scan_Map_Make draws every
 * pixel from one fixed-seed generator, in this order: paper, tints, contours, rivers, roads and
 * labels. Painter blends each ink into the map and sets the Line flags; the tint loop sets the
 * Tint flags itself. Scan_Table and Scan_Indexes reduce the colours to 256 entries through 4096
 * cells, taken from the top four bits of each channel. Scan_Map_Write calls both of them for 8
 * bits, then writes the header, the table and the rows.
 */
#include "tests/support/scan_map.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace vx::test {

namespace {

struct Random {
  uint64_t s;
  uint32_t Next() {
    // A 64-bit xorshift step. The map depends on the exact order of every Next call in
    // Scan_Map_Make, so adding or moving a draw changes everything drawn after it.
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    return static_cast<uint32_t>(s >> 16);
  }
  // Keeps 24 bits, giving a value in [0, 1).
  double Unit() { return (Next() & 0xFFFFFF) / 16777216.0; }
  double In(double a, double b) { return a + (b - a) * Unit(); }
};

uint32_t Rgb(int r, int g, int b) {
  // Clamps each channel before packing into 0x00RRGGBB, so Rgb(300, -5, 10) gives 0xFF000A.
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return c(b) | c(g) << 8 | c(r) << 16;
}

class Painter {
 public:
  explicit Painter(Scan_Map& m) : m_(m) {}
  // Mixes `ink` into pixel (x, y) by alpha a; `line` marks it as a line's ink.
  void Mix(int32_t x, int32_t y, uint32_t ink, double a, bool line) {
    // Pixels off the map are dropped, so callers may draw shapes that cross the edges without
    // clipping them.
    if (x < 0 || y < 0 || x >= m_.W || y >= m_.H || a <= 0) return;
    const std::size_t at = static_cast<std::size_t>(y) * m_.W + x;
    uint32_t& p = m_.Px[at];
    uint32_t out = 0;
    for (int c = 0; c < 24; c += 8) {
      // A linear blend per channel, rounded. For example, paper 200 under ink 40 at a = 0.2 gives
      // 200 * 0.8 + 40 * 0.2 = 168.
      const double v = (p >> c & 255) * (1 - a) + (ink >> c & 255) * a;
      out |= static_cast<uint32_t>(std::lround(v)) << c;
    }
    p = out;
    if (line) m_.Line[at] = 1;
  }
  // A line of `width` pixels (1 or 2) through the points, its core in full ink and a faint
  // fringe beside it, as a scanner blurs it.
  void Stroke(const std::vector<std::pair<double, double>>& pts, uint32_t ink, int width) {
    std::vector<std::pair<int32_t, int32_t>> core;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const double dx = pts[i + 1].first - pts[i].first, dy = pts[i + 1].second - pts[i].second;
      // Samples each segment at most 0.3 pixels apart so no pixel along it is skipped. A segment
      // of length 1 gets 4 steps, which is 5 samples.
      const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(dx, dy) / 0.3)));
      for (int k = 0; k <= steps; ++k) {
        const double x = pts[i].first + dx * k / steps, y = pts[i].second + dy * k / steps;
        for (int a = 0; a < width; ++a)
          for (int b = 0; b < width; ++b)
            core.push_back({static_cast<int32_t>(std::floor(x)) + a, static_cast<int32_t>(std::floor(y)) + b});
      }
    }
    // Many samples fall on the same pixel. Deduplicating means each pixel is mixed only once, and
    // it keeps core sorted for the binary_search below.
    std::sort(core.begin(), core.end());
    core.erase(std::unique(core.begin(), core.end()), core.end());
    std::vector<std::pair<int32_t, int32_t>> fringe;
    for (auto [x, y] : core)
      for (auto [u, v] : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}})
        if (!std::binary_search(core.begin(), core.end(), std::pair{u, v})) fringe.push_back({u, v});
    std::sort(fringe.begin(), fringe.end());
    fringe.erase(std::unique(fringe.begin(), fringe.end()), fringe.end());
    // The fringe goes first and the core last, so core pixels end in full ink. Only the core is
    // flagged as Line.
    for (auto [x, y] : fringe) Mix(x, y, ink, 0.2, false);
    for (auto [x, y] : core) Mix(x, y, ink, 1.0, true);
  }

 private:
  Scan_Map& m_;
};

}  // namespace

Scan_Map Scan_Map_Make(int32_t w, int32_t h) {
  Scan_Map m;
  m.W = w, m.H = h;
  const std::size_t n = static_cast<std::size_t>(w) * h;
  m.Px.resize(n);
  // Line and Tint start at zero and are set only by the drawing below.
  m.Line.assign(n, 0);
  m.Tint.assign(n, 0);
  // A fixed seed makes the map the same for every call with the same size.
  Random rnd{0x9E3779B97F4A7C15ull};
  // Paper: a slow wave of tone and a grain of a few levels.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // slow lies in [-3, 3] and grain in [-6, 6]. The three base-3 digits of r add a separate -1
      // to 1 to each channel.
      const int slow = static_cast<int>(std::lround(3 * std::sin(x / 173.0) * std::cos(y / 211.0)));
      const int grain = static_cast<int>(rnd.Next() % 13) - 6;
      const uint32_t r = rnd.Next();
      m.Px[static_cast<std::size_t>(y) * w + x] =
          Rgb(238 + slow + grain + static_cast<int>(r % 3) - 1, 232 + slow + grain + static_cast<int>(r / 3 % 3) - 1,
              214 + slow + grain + static_cast<int>(r / 9 % 3) - 1);
    }
  // The area relative to 2000 x 2000, never below 1. So 4000 x 2000 doubles every count (count(25)
  // = 50), while smaller maps keep the counts they have at 2000 x 2000.
  const double scale = std::max(1.0, static_cast<double>(w) * h / (2000.0 * 2000.0));
  const auto count = [scale](int k) { return static_cast<int>(std::lround(k * scale)); };
  Painter paint(m);
  // Tints: dots on a grid of 5 pixels, each about three pixels in full ink.
  const uint32_t tint_ink[3] = {Rgb(95, 170, 90), Rgb(110, 160, 220), Rgb(150, 150, 150)};
  for (int t = 0; t < count(3); ++t) {
    // Centres stay in the middle 70% of each side.
    const double cx = rnd.In(0.15, 0.85) * w, cy = rnd.In(0.15, 0.85) * h;
    // Tints of the same size on larger maps: more of them, not larger.
    const double size = std::min({w, h, 2000});
    const double rx = rnd.In(0.08, 0.16) * size, ry = rnd.In(0.08, 0.16) * size;
    const uint32_t ink = tint_ink[t % 3];
    for (int32_t y = std::max<int32_t>(0, static_cast<int32_t>(cy - ry)); y < std::min<int32_t>(h, static_cast<int32_t>(cy + ry) + 1); ++y)
      for (int32_t x = std::max<int32_t>(0, static_cast<int32_t>(cx - rx)); x < std::min<int32_t>(w, static_cast<int32_t>(cx + rx) + 1); ++x) {
        const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
        // Tests the pixel centre against the ellipse. Every pixel inside is flagged as Tint,
        // whatever ink its dot gives it.
        if (u * u + v * v > 1) continue;
        m.Tint[static_cast<std::size_t>(y) * w + x] = 1;
        const double gx = x + 0.5 - 2.3, gy = y + 0.5 - 1.7;
        // The offset from the nearest point of a 5-pixel grid shifted by (2.3, 1.7). The alpha is
        // full within 0.3 pixels of a grid point and falls to 0 at 1.3.
        const double dx = gx - 5 * std::round(gx / 5), dy = gy - 5 * std::round(gy / 5);
        paint.Mix(x, y, ink, std::clamp(1.3 - std::hypot(dx, dy), 0.0, 1.0), false);
      }
  }
  const double pi = std::acos(-1.0);
  // Contours: wavy closed lines.
  for (int k = 0; k < count(25); ++k) {
    const double cx = rnd.In(0, w), cy = rnd.In(0, h), r0 = rnd.In(60, 500);
    const double p1 = rnd.In(0, 2 * pi), p2 = rnd.In(0, 2 * pi);
    std::vector<std::pair<double, double>> pts;
    // About one point every 4 pixels of circumference; r0 = 100 gives 157 steps. The last point
    // sits at angle 2π and closes the loop.
    const int steps = static_cast<int>(2 * pi * r0 / 4);
    for (int i = 0; i <= steps; ++i) {
      // The 3-lobed and 7-lobed waves change the radius by at most 22%.
      const double a = 2 * pi * i / steps, r = r0 * (1 + 0.15 * std::sin(3 * a + p1) + 0.07 * std::sin(7 * a + p2));
      pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    paint.Stroke(pts, Rgb(165, 105, 55), 1);
  }
  // Rivers: across the map, two pixels wide.
  for (int k = 0; k < count(5); ++k) {
    const double y0 = rnd.In(0.1, 0.9) * h, amp = rnd.In(20, 120), len = rnd.In(150, 400), p = rnd.In(0, 2 * pi);
    std::vector<std::pair<double, double>> pts;
    // Starts and ends 2 pixels past the edges so the river spans the whole width. The second term
    // adds a short wiggle on top of the long wave.
    for (double x = -2; x <= w + 2; x += 4) pts.push_back({x, y0 + amp * std::sin(x / len + p) + 0.3 * amp * std::sin(x / 37.0)});
    paint.Stroke(pts, Rgb(40, 95, 205), 2);
  }
  // Roads: a yellow band between two black edges.
  for (int k = 0; k < count(10); ++k) {
    const double x0 = rnd.In(0, w), y0 = rnd.In(0, h), a = rnd.In(0, pi), len = rnd.In(0.3, 0.8) * std::max(w, h);
    // (nx, ny) is the unit normal, used to offset the parallel strokes across the road.
    const double dx = std::cos(a), dy = std::sin(a), nx = -dy, ny = dx;
    // Eleven one-pixel strokes spaced 0.5 apart fill the band from -2.5 to 2.5.
    for (double s = -2.5; s <= 2.5; s += 0.5) {
      std::vector<std::pair<double, double>> fill = {{x0 + nx * s, y0 + ny * s}, {x0 + nx * s + dx * len, y0 + ny * s + dy * len}};
      paint.Stroke(fill, Rgb(245, 195, 80), 1);
    }
    for (double s : {-3.5, 3.5})
      paint.Stroke({{x0 + nx * s, y0 + ny * s}, {x0 + nx * s + dx * len, y0 + ny * s + dy * len}}, Rgb(45, 45, 45), 1);
  }
  // The roads' fill is an area, not a line.
  // Labels: six letters of strokes each, 15 x 21 pixels a letter.
  for (int k = 0; k < count(30); ++k) {
    // Keeps about 100 x 30 pixels to the right of and below the label's corner.
    const double x0 = rnd.In(0, w - 100), y0 = rnd.In(0, h - 30);
    for (int c = 0; c < 6; ++c)
      for (int s = 0; s < 3; ++s) {
        // Letters sit 17 pixels apart. Endpoints fall on a 3-pixel grid, 0 to 12 across and 0 to
        // 21 down.
        const double ax = x0 + 17 * c + 3 * (rnd.Next() % 5), ay = y0 + 3 * (rnd.Next() % 8);
        const double bx = x0 + 17 * c + 3 * (rnd.Next() % 5), by = y0 + 3 * (rnd.Next() % 8);
        paint.Stroke({{ax, ay}, {bx + 0.5, by + 0.5}}, Rgb(30, 30, 30), 2);
      }
  }
  return m;
}

namespace {

// A 12-bit cell from the top four bits of blue (low), green and red (high). For example, 0xF08010
// gives 15 << 8 | 8 << 4 | 1 = 3969.
std::size_t Cell_Of(uint32_t p) { return (p >> 4 & 15) | (p >> 12 & 15) << 4 | (p >> 20 & 15) << 8; }

}  // namespace

std::array<uint32_t, 256> Scan_Table(const Scan_Map& m) {
  std::vector<uint64_t> n(4096, 0), sum(3 * 4096, 0);
  for (uint32_t p : m.Px) {
    const std::size_t c = Cell_Of(p);
    ++n[c];
    for (int k = 0; k < 3; ++k) sum[3 * c + k] += p >> (8 * k) & 255;
  }
  std::vector<std::size_t> cells(4096);
  for (std::size_t c = 0; c < 4096; ++c) cells[c] = c;
  // A stable sort keeps the lower cell first among equal counts, so the table is fixed for a given
  // map.
  std::stable_sort(cells.begin(), cells.end(), [&n](std::size_t a, std::size_t b) { return n[a] > n[b]; });
  std::array<uint32_t, 256> t{};
  for (std::size_t i = 0; i < 256; ++i) {
    const std::size_t c = cells[i];
    uint32_t colour = 0;
    for (int k = 0; k < 3; ++k)
      colour |= static_cast<uint32_t>(n[c] ? (sum[3 * c + k] + n[c] / 2) / n[c] : (c >> (4 * k) & 15) * 16 + 8) << (8 * k);
    t[i] = colour;
  }
  return t;
}

std::vector<uint8_t> Scan_Indexes(const Scan_Map& m, const std::array<uint32_t, 256>& table) {
  std::array<uint8_t, 4096> nearest{};
  // Finds the nearest entry once for each of the 4096 cell centres, by squared distance, with the
  // first entry winning a tie. Each pixel is then matched through its cell, never through its own
  // colour.
  for (std::size_t c = 0; c < 4096; ++c) {
    int best = 1 << 30;
    for (std::size_t i = 0; i < 256; ++i) {
      int d = 0;
      for (int k = 0; k < 3; ++k) {
        const int e = static_cast<int>(c >> (4 * k) & 15) * 16 + 8 - static_cast<int>(table[i] >> (8 * k) & 255);
        d += e * e;
      }
      if (d < best) best = d, nearest[c] = static_cast<uint8_t>(i);
    }
  }
  std::vector<uint8_t> out(m.Px.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = nearest[Cell_Of(m.Px[i])];
  return out;
}

void Scan_Map_Write(const std::string& path, const Scan_Map& m, unsigned bits) {
  // Rows are padded to a multiple of 4 bytes. A width of 1001 gives 3004 bytes at 24 bits and 1004
  // at 8 bits.
  const uint64_t stride = (static_cast<uint64_t>(m.W) * bits / 8 + 3) / 4 * 4;
  // 256 entries of 4 bytes each.
  const uint32_t table = bits == 8 ? 1024 : 0;
  const uint64_t off = 54 + table, size = off + stride * static_cast<uint64_t>(m.H);
  std::vector<uint8_t> head(off, 0);
  auto put = [&](std::size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) head[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  head[0] = 'B', head[1] = 'M';
  put(2, static_cast<uint32_t>(size), 4);
  put(10, static_cast<uint32_t>(off), 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(m.W), 4);
  // A positive height marks the rows as stored bottom-up. Compression and the colour count stay
  // zero.
  put(22, static_cast<uint32_t>(m.H), 4);
  put(26, 1, 2);
  put(28, bits, 2);
  put(34, static_cast<uint32_t>(stride * static_cast<uint64_t>(m.H)), 4);
  std::array<uint32_t, 256> t{};
  std::vector<uint8_t> idx;
  if (bits == 8) {
    t = Scan_Table(m);
    for (std::size_t i = 0; i < 256; ++i) put(54 + 4 * i, t[i], 4);  // blue, green, red, 0
    idx = Scan_Indexes(m, t);
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  // The row is reused, but only pixel bytes are overwritten, so its padding stays zero.
  std::vector<uint8_t> row(stride, 0);
  for (int32_t k = 0; k < m.H; ++k) {
    // Writes the last map row first, as a bottom-up file needs.
    const int32_t y = m.H - 1 - k;
    for (int32_t x = 0; x < m.W; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * m.W + x;
      if (bits == 8) {
        row[static_cast<std::size_t>(x)] = idx[at];
      } else {
        const uint32_t p = m.Px[at];
        // The low byte first, giving blue, green, red. Any bits other than 8 take this
        // three-bytes-a-pixel path.
        for (int b = 0; b < 3; ++b) row[3 * static_cast<std::size_t>(x) + b] = static_cast<uint8_t>(p >> (8 * b));
      }
    }
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
}

}  // namespace vx::test
