// Lines drawn straight into a pixel buffer: which pixels each pen covers, and clipping that
// leaves the visible pixels exactly where the whole line would have put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/line_raster.h"

namespace vx {
namespace {

struct Buffer {
  Buffer(int32_t w, int32_t h) : w(w), h(h), px(static_cast<std::size_t>(w) * h, 0) {}
  Raster_Target Target() { return {px.data(), w, w, h}; }
  void Clear() { std::fill(px.begin(), px.end(), 0u); }
  std::string Rows() const {
    std::string s;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) s += px[static_cast<std::size_t>(y) * w + x] ? '#' : '.';
      s += '\n';
    }
    return s;
  }
  int32_t w, h;
  std::vector<uint32_t> px;
};

TEST(LineRasterTest, PixelsOfEachPen) {
  struct Case {
    const char* name;
    int32_t x1, y1, x2, y2;
    int width;
    bool dotted;
    const char* want;  // 8 x 5 picture
  } cases[] = {
      {"horizontal, both ends drawn", 1, 2, 5, 2, 1, false, "........\n........\n.#####..\n........\n........\n"},
      {"vertical", 3, 0, 3, 3, 1, false, "...#....\n...#....\n...#....\n...#....\n........\n"},
      {"diagonal", 0, 0, 4, 4, 1, false, "#.......\n.#......\n..#.....\n...#....\n....#...\n"},
      {"shallow: the nearest row", 0, 1, 6, 3, 1, false,
       "........\n##......\n..###...\n.....##.\n........\n"},
      {"the same line drawn the other way", 6, 3, 0, 1, 1, false,
       "........\n##......\n..###...\n.....##.\n........\n"},
      {"two pixels wide: also left, above and above-left", 2, 2, 5, 2, 2, false,
       "........\n.#####..\n.#####..\n........\n........\n"},
      {"dotted from the first point", 0, 1, 7, 1, 1, true, "........\n#..#..#.\n........\n........\n........\n"},
      {"dotted from the other end", 7, 1, 0, 1, 1, true, "........\n.#..#..#\n........\n........\n........\n"},
      {"a wide line is solid whatever the style", 1, 4, 3, 4, 2, true, "........\n........\n........\n####....\n####....\n"},
      {"no length draws nothing", 3, 3, 3, 3, 1, false, "........\n........\n........\n........\n........\n"},
      {"wholly outside", -5, -1, 20, -1, 1, false, "........\n........\n........\n........\n........\n"},
      {"a wide line just outside reaches in by one pixel", 0, 5, 7, 5, 2, false,
       "........\n........\n........\n........\n########\n"},
  };
  for (const Case& c : cases) {
    Buffer b(8, 5);
    Raster_Line(b.Target(), c.x1, c.y1, c.x2, c.y2, 1, c.width, c.dotted);
    EXPECT_EQ(b.Rows(), c.want) << c.name;
  }
}

// Every pixel of the line from the formula, without clipping or stepping, into px (w x h).
void Reference_Into(std::vector<uint32_t>& px, int32_t w, int32_t h, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    bool dotted) {
  px.assign(static_cast<std::size_t>(w) * h, 0);
  if (x1 == x2 && y1 == y2) return;
  const bool x_major = std::llabs(int64_t{x2} - x1) >= std::llabs(int64_t{y2} - y1);
  int64_t a1 = x_major ? x1 : y1, b1 = x_major ? y1 : x1, a2 = x_major ? x2 : y2, b2 = x_major ? y2 : x2;
  const int64_t first = a1;
  if (a1 > a2) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  for (int64_t a = a1; a <= a2; ++a) {
    const int64_t num = 2 * (a - a1) * (b2 - b1) + (a2 - a1), den = 2 * (a2 - a1);
    int64_t q = num / den;
    if (num % den != 0 && num < 0) --q;
    const int64_t b = b1 + q;
    if (dotted && std::llabs(a - first) % 3 != 0) continue;
    const int64_t x = x_major ? a : b, y = x_major ? b : a;
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y * w + x)] = 1;
  }
}
std::vector<uint32_t> Reference(int32_t w, int32_t h, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool dotted) {
  std::vector<uint32_t> px;
  Reference_Into(px, w, h, x1, y1, x2, y2, dotted);
  return px;
}

TEST(LineRasterTest, ClippedLinesKeepThePixelsOfTheWholeLine) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> coord(-3000, 3000);
  for (int run = 0; run < 3000; ++run) {
    int32_t x1 = coord(rng), y1 = coord(rng), x2 = coord(rng) / 3, y2 = coord(rng) / 3;
    if (run % 5 == 1) y1 = y2 = run % 43 - 1;  // along the axes as well
    if (run % 5 == 2) x1 = x2 = run % 61 - 1;
    if (run % 2 == 1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const bool dotted = run % 3 == 0;
    Buffer b(61, 43);
    Raster_Line(b.Target(), x1, y1, x2, y2, 1, 1, dotted);
    ASSERT_EQ(b.px, Reference(61, 43, x1, y1, x2, y2, dotted))
        << x1 << "," << y1 << " - " << x2 << "," << y2 << (dotted ? " dotted" : "");
  }
}

// Lines wholly inside the buffer, and lines whose ends lie outside while their visible part
// stays clear of the edges across them.
TEST(LineRasterTest, LinesInsideTheBufferKeepTheirPixels) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<int32_t> x_in(0, 300), y_in(0, 202), far(-2000, 2300);
  // The pictures are made once and cleared for each line: a fresh large allocation per
  // line costs more than the drawing checked.
  Buffer b(301, 203), wide(301, 203);
  std::vector<uint32_t> ref, thin, want;
  for (int run = 0; run < 3000; ++run) {
    int32_t x1 = x_in(rng), y1 = y_in(rng), x2 = x_in(rng), y2 = y_in(rng);
    if (run % 4 == 1) x1 = far(rng);
    if (run % 4 == 2) y2 = far(rng);
    const bool dotted = run % 5 == 0;
    b.Clear();
    Raster_Line(b.Target(), x1, y1, x2, y2, 1, 1, dotted);
    Reference_Into(ref, 301, 203, x1, y1, x2, y2, dotted);
    ASSERT_EQ(b.px, ref) << x1 << "," << y1 << " - " << x2 << "," << y2 << (dotted ? " dotted" : "");
    // The wide pen: each pixel of the thin line with its neighbours left, above and
    // above-left.
    wide.Clear();
    Raster_Line(wide.Target(), x1, y1, x2, y2, 1, 2, false);
    Reference_Into(thin, 302, 204, x1, y1, x2, y2, false);
    want.assign(wide.px.size(), 0);
    for (int32_t y = 0; y < 203; ++y)
      for (int32_t x = 0; x < 301; ++x) {
        auto at = [&](int32_t cx, int32_t cy) { return thin[static_cast<std::size_t>(cy) * 302 + cx] != 0; };
        if (at(x, y) || at(x + 1, y) || at(x, y + 1) || at(x + 1, y + 1)) want[static_cast<std::size_t>(y) * 301 + x] = 1;
      }
    ASSERT_EQ(wide.px, want) << x1 << "," << y1 << " - " << x2 << "," << y2 << " wide";
  }
}

// Every short line in every direction, also across the buffer's edges.
TEST(LineRasterTest, ShortLinesInEveryDirection) {
  for (int32_t x1 : {-1, 0, 3, 9}) {
    for (int32_t y1 : {-1, 0, 2, 6}) {
      for (int32_t dx = -5; dx <= 5; ++dx) {
        for (int32_t dy = -5; dy <= 5; ++dy) {
          for (bool dotted : {false, true}) {
            Buffer b(10, 7);
            Raster_Line(b.Target(), x1, y1, x1 + dx, y1 + dy, 1, 1, dotted);
            ASSERT_EQ(b.px, Reference(10, 7, x1, y1, x1 + dx, y1 + dy, dotted))
                << x1 << "," << y1 << " + " << dx << "," << dy << (dotted ? " dotted" : "");
          }
        }
      }
    }
  }
}

TEST(LineRasterTest, EndsAtTheLimitsOfThe32BitRange) {
  Buffer b(6, 6);
  Raster_Line(b.Target(), -2147483647, 3, 2147483647, 3, 1, 1, false);
  Raster_Line(b.Target(), -1000000000, -1000000000, 1000000000, 1000000000, 1, 1, false);
  EXPECT_EQ(b.Rows(), "#.....\n.#....\n..#...\n######\n....#.\n.....#\n");
}

// Many lines in one call draw what one Raster_Line per line draws: a polyline joins each
// point to the next, segments take the points in pairs. Every step of up to 5 pixels each
// way from points inside, on and outside the buffer's edges, for the three pens.
TEST(LineRasterTest, PolylinesAndSegmentsDrawWhatEachLineDraws) {
  struct Pen {
    const char* name;
    int width;
    bool dotted;
  } pens[] = {{"solid", 1, false}, {"dotted", 1, true}, {"two pixels wide", 2, false}, {"wide and dotted", 2, true}};
  for (const Pen& pen : pens) {
    for (int32_t x1 : {-2, -1, 0, 1, 4, 8, 9, 10}) {
      for (int32_t y1 : {-1, 0, 1, 3, 6, 7}) {
        std::vector<Point32> chain = {{x1, y1}};
        for (int32_t dx = -5; dx <= 5; ++dx) {
          for (int32_t dy = -5; dy <= 5; ++dy) {
            const Point32 two[2] = {{x1, y1}, {x1 + dx, y1 + dy}};
            Buffer one(10, 7), many(10, 7), pairs(10, 7);
            Raster_Line(one.Target(), x1, y1, x1 + dx, y1 + dy, 1, pen.width, pen.dotted);
            Raster_Polyline(many.Target(), two, 2, 1, pen.width, pen.dotted);
            Raster_Segments(pairs.Target(), two, 2, 1, pen.width, pen.dotted);
            ASSERT_EQ(many.px, one.px) << pen.name << " polyline " << x1 << "," << y1 << " + " << dx << "," << dy;
            ASSERT_EQ(pairs.px, one.px) << pen.name << " segment " << x1 << "," << y1 << " + " << dx << "," << dy;
            // A chain that walks every step from here, back and forth.
            chain.push_back({chain.back().x + dx, chain.back().y + dy});
            chain.push_back({chain.back().x - dx + (dy & 1), chain.back().y - dy});
          }
        }
        Buffer one(10, 7), many(10, 7);
        for (std::size_t i = 1; i < chain.size(); ++i)
          Raster_Line(one.Target(), chain[i - 1].x, chain[i - 1].y, chain[i].x, chain[i].y, 1, pen.width, pen.dotted);
        Raster_Polyline(many.Target(), chain.data(), static_cast<int>(chain.size()), 1, pen.width, pen.dotted);
        ASSERT_EQ(many.px, one.px) << pen.name << " chain from " << x1 << "," << y1;
      }
    }
  }
}

// Long chains with repeated points, lines along the axes and lines far outside, in a buffer
// whose rows are longer than its width.
TEST(LineRasterTest, LongChainsDrawWhatEachLineDraws) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> step(-4, 4), far(-100000, 100000), pick(0, 9);
  for (int run = 0; run < 300; ++run) {
    const int width = run % 3 == 2 ? 2 : 1;
    const bool dotted = run % 3 == 1;
    std::vector<Point32> pts = {{20, 15}};
    for (int k = 0; k < 400; ++k) {
      Point32 q = pts.back();
      switch (pick(rng)) {
        case 0: break;  // the same point again
        case 1: q.x += 9 * step(rng); break;
        case 2: q.y += 9 * step(rng); break;
        case 3: q = {far(rng), far(rng)}; break;
        case 4: q = {q.x + 40 * step(rng), q.y + 30 * step(rng)}; break;
        default: q = {q.x + step(rng), q.y + step(rng)}; break;
      }
      if (q.x < -60 || q.x > 100 || q.y < -60 || q.y > 90) q = {20 + step(rng), 15 + step(rng)};
      pts.push_back(q);
    }
    std::vector<uint32_t> one(48 * 31, 0), many(48 * 31, 0), pairs(48 * 31, 0), each_pair(48 * 31, 0);
    const Raster_Target t1{one.data(), 48, 41, 31}, t2{many.data(), 48, 41, 31}, t3{pairs.data(), 48, 41, 31},
        t4{each_pair.data(), 48, 41, 31};
    for (std::size_t i = 1; i < pts.size(); ++i)
      Raster_Line(t1, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, 1, width, dotted);
    Raster_Polyline(t2, pts.data(), static_cast<int>(pts.size()), 1, width, dotted);
    ASSERT_EQ(many, one) << "run " << run;
    for (std::size_t i = 0; i + 1 < pts.size(); i += 2)
      Raster_Line(t4, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, 1, width, dotted);
    Raster_Segments(t3, pts.data(), static_cast<int>(pts.size()), 1, width, dotted);
    ASSERT_EQ(pairs, each_pair) << "run " << run;
    // Nothing beyond the width in the rows' spare pixels.
    for (int32_t y = 0; y < 31; ++y)
      for (int32_t x = 41; x < 48; ++x) ASSERT_EQ(many[static_cast<std::size_t>(y * 48 + x)], 0u);
  }
}

// Chains whose steps reach across the lengths where a polyline changes how it draws a line
// inside the buffer (a table of short lines, blocks of pixels, the walk), in every direction,
// for both solid pens, in buffers of two row lengths drawn in turn: the pixels of one
// Raster_Line per line, and nothing beyond the width in the rows' spare pixels.
TEST(LineRasterTest, ChainsAcrossEveryLineLengthDrawWhatEachLineDraws) {
  constexpr int32_t w = 700, h = 600;
  const int32_t edges[] = {0, 1, 6, 7, 8, 9, 15, 16, 17, 63, 64, 65, 255, 256, 257, 258, 400};
  std::mt19937 rng(29);
  std::uniform_int_distribution<int> pick_edge(0, static_cast<int>(std::size(edges)) - 1), pick(0, 5);
  std::uniform_int_distribution<int32_t> any(0, 300), sign(0, 1), px(0, w - 1), py(0, h - 1);
  for (int run = 0; run < 120; ++run) {
    const int width = run % 2 == 0 ? 1 : 2;
    const int32_t stride = run % 4 < 2 ? w : w + 13;
    std::vector<Point32> pts = {{px(rng), py(rng)}};
    for (int k = 0; k < 300; ++k) {
      // A step of a length about a limit, or any length up to 300, each way.
      auto length = [&] {
        const int32_t d = pick(rng) < 4 ? edges[pick_edge(rng)] : any(rng);
        return sign(rng) != 0 ? -d : d;
      };
      Point32 q = {pts.back().x + length(), pts.back().y + length()};
      if (pick(rng) == 0) q.y = pts.back().y + (sign(rng) != 0 ? 1 : -1) * (std::abs(q.x - pts.back().x) + any(rng) % 3);
      // Mostly inside, now and then on or just beyond an edge.
      if (q.x < -2 || q.x > w + 1 || q.y < -2 || q.y > h + 1) q = {px(rng), py(rng)};
      pts.push_back(q);
    }
    std::vector<uint32_t> one(static_cast<std::size_t>(stride) * h, 0), many(one.size(), 0);
    const Raster_Target t1{one.data(), stride, w, h}, t2{many.data(), stride, w, h};
    for (std::size_t i = 1; i < pts.size(); ++i)
      Raster_Line(t1, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, 1, width, false);
    Raster_Polyline(t2, pts.data(), static_cast<int>(pts.size()), 1, width, false);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < stride; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * stride + x;
        ASSERT_EQ(many[at], one[at]) << "pixel " << x << "," << y << " of run " << run << " (width " << width
                                     << ", row of " << stride << ")";
      }
    }
    EXPECT_GT(std::count(many.begin(), many.end(), 1u), 1000) << "run " << run;
  }
}

// Long lines with both ends inside a large buffer, of every slope near the steepest and the
// flattest and of lengths about where the walk changes its arithmetic, for both solid pens:
// each pixel of the formula and no other (the wide pen: with its neighbours left, above and
// above-left).
TEST(LineRasterTest, LongLinesInsideKeepTheirPixels) {
  constexpr int32_t side = 4200;
  std::vector<uint32_t> px(static_cast<std::size_t>(side) * side, 0);
  const Raster_Target t{px.data(), side, side, side};
  std::mt19937 rng(23);
  std::uniform_int_distribution<int32_t> len(1, 4150);
  std::vector<std::pair<int32_t, int32_t>> lengths;  // major, minor
  for (int32_t major : {1, 2, 3, 4095, 4096, 4097, 4150})
    for (int32_t minor : {0, 1, 2, major / 2, major / 3, major - 1, major}) lengths.push_back({major, minor});
  for (int k = 0; k < 120; ++k) {
    const int32_t major = len(rng);
    lengths.push_back({major, std::uniform_int_distribution<int32_t>(0, major)(rng)});
  }
  int64_t checked = 0;
  for (std::size_t k = 0; k < lengths.size() * 8; ++k) {
    const auto [major, minor] = lengths[k / 8];
    // Eight directions of the same line; an end somewhere it fits.
    const int dir = static_cast<int>(k % 8);
    const int32_t da = (dir & 1) ? -major : major, db = (dir & 2) ? -minor : minor;
    const int32_t dx = (dir & 4) ? db : da, dy = (dir & 4) ? da : db;
    auto fit = [&](int32_t d) { return std::uniform_int_distribution<int32_t>(std::max(1, 1 - d), std::min(side - 2, side - 2 - d))(rng); };
    const int32_t x1 = fit(dx), y1 = fit(dy), x2 = x1 + dx, y2 = y1 + dy;
    for (const int width : {1, 2}) {
      const std::vector<Point32> two = {{x1, y1}, {x2, y2}};
      Raster_Polyline(t, two.data(), 2, 1, width, false);
      // The formula's pixels, each set and then cleared; the buffer must then be empty.
      const bool x_major = std::abs(dx) >= std::abs(dy);
      int64_t a1 = x_major ? x1 : y1, b1 = x_major ? y1 : x1, a2 = x_major ? x2 : y2, b2 = x_major ? y2 : x2;
      if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
      }
      std::vector<std::size_t> want;
      for (int64_t a = a1; a <= a2 && a2 > a1; ++a) {
        const int64_t num = 2 * (a - a1) * (b2 - b1) + (a2 - a1), den = 2 * (a2 - a1);
        int64_t q = num / den;
        if (num % den != 0 && num < 0) --q;
        const int64_t x = x_major ? a : b1 + q, y = x_major ? b1 + q : a;
        for (int64_t wy = 0; wy < width; ++wy)
          for (int64_t wx = 0; wx < width; ++wx) want.push_back(static_cast<std::size_t>((y - wy) * side + (x - wx)));
      }
      const auto missing = std::find_if(want.begin(), want.end(), [&](std::size_t at) { return px[at] != 1u; });
      ASSERT_TRUE(missing == want.end()) << "missing pixel " << *missing % side << "," << *missing / side << " of " << x1
                                         << "," << y1 << " - " << x2 << "," << y2 << " width " << width;
      for (const std::size_t at : want) px[at] = 0;
      checked += static_cast<int64_t>(want.size());
    }
  }
  EXPECT_EQ(std::count(px.begin(), px.end(), 1u), 0) << "pixels beside the lines";
  EXPECT_GT(checked, 1000000);
}

}  // namespace
}  // namespace vx
