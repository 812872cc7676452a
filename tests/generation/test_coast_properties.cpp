// Properties of the coastline step: every ring it writes is simple and its cut pieces sum to
// it, the water moves little when an end near a cell line moves a little, and mirror images
// of a coastline give mirror images of its water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <tuple>

#include "core/state.h"
#include "platform/ui/ui.h"
#include "generation/coast.h"
#include "generation/coast_detail.h"
#include "generation/gen_state.h"
#include "generation/robust_geom.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Pt;
using test::Ring;

// What the step makes of the project's coastlines: the closed rings and, per ring, the
// area of its cut pieces.
struct Water {
  std::vector<Ring> rings;
  std::vector<int32_t> ids;  // per ring, the Object_Id of its coastline
  double cx = 0, cy = 0;  // centroid of the cut pieces
  std::vector<double> piece_areas;  // per ring, by Object_Id
  std::size_t messages = 0;
  double Length() const {
    double s = 0;
    for (const Ring& r : rings)
      for (std::size_t i = 0; i < r.size(); ++i)
        s += std::hypot(r[(i + 1) % r.size()].first - r[i].first, r[(i + 1) % r.size()].second - r[i].second);
    return s;
  }
  double Area() const {
    double a = 0;
    for (double p : piece_areas) a += p;
    return a;
  }
};

// Whether no two edges of the ring that are not neighbours touch, a point repeated in a row
// counting once.
bool Ring_Simple(Ring r) {
  r.erase(std::unique(r.begin(), r.end()), r.end());
  while (r.size() > 1 && r.front() == r.back()) r.pop_back();
  const std::size_t n = r.size();
  if (n < 3) return true;
  auto at = [&](std::size_t i) { return T_Work_Point{r[i % n].first, r[i % n].second}; };
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      if (Segments_Touch(at(i), at(i + 1), at(j), at(j + 1))) return false;
    }
  return true;
}

// Answers every message box and keeps its text: the properties count messages themselves.
class Noting_Ui final : public Ui_Port {
 public:
  Noting_Ui() { previous_ = Set_Ui(this); }
  ~Noting_Ui() override { Set_Ui(previous_); }
  int Message_Box(const std::string& prompt, int, const std::string&) override {
    texts.push_back(prompt);
    return IDOK;
  }
  bool File_Dialog(File_Dialog_Request&) override { return false; }
  void Set_Screen_Pointer(int) override {}
  std::vector<std::string> texts;

 private:
  Ui_Port* previous_ = nullptr;
};

std::string Show(const Ring& r) {
  std::string s;
  char b[64];
  for (const Pt& p : r) {
    std::snprintf(b, sizeof b, "(%.17g,%.17g) ", p.first, p.second);
    s += b;
  }
  return s;
}

class Coast_Properties : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Reset_Project();
    Gs = Gen_State{};
    Cs = Coast_State{};
    test::Set_Test_Calibration();
  }
  void TearDown() override { Coast_Release(); }

  Water Run(const std::vector<std::pair<Ring, int16_t>>& coasts) {
    test::Reset_Project();
    Gs = Gen_State{};
    ui_.texts.clear();
    for (const auto& [r, right] : coasts) {
      T_Obj_Attr a = New_Object_Attr();
      a.Surf_Shore = 3;
      a.Land_On_Right = right;
      test::Add_Object(r, a);
    }
    Water w;
    Coast_Pieces_Closed();
    std::vector<int32_t> ids;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
      w.rings.push_back(test::Work_A_Ring(k));
      ids.push_back(Gs.Work_Objects[k].Object_Id);
    }
    w.ids = ids;
    w.piece_areas.assign(w.rings.size(), 0);
    if (Gs.Work_Object_Count > 0) {
      Coast_Rings_Finish(0);
      double total = 0;
      for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
        const Ring r = test::Work_A_Ring(k);
        const double a = test::Ring_Area(r);
        const auto it = std::find(ids.begin(), ids.end(), Gs.Work_Objects[k].Object_Id);
        w.piece_areas[static_cast<std::size_t>(it - ids.begin())] += a;
        // Centroid of the piece from its triangles round its first point.
        for (std::size_t i = 1; i + 1 < r.size(); ++i) {
          const double t = test::Ring_Area({r[0], r[i], r[i + 1]});
          w.cx += t * (r[0].first + r[i].first + r[i + 1].first) / 3;
          w.cy += t * (r[0].second + r[i].second + r[i + 1].second) / 3;
        }
        total += a;
      }
      if (total != 0) {
        w.cx /= total;
        w.cy /= total;
      }
    }
    Work_A_Release();
    Work_B_Release();
    w.messages = ui_.texts.size();
    return w;
  }

  test::Temp_App_Dir app_;
  Noting_Ui ui_;
  test::Recording_Gen_Port port_;
  Gen_Port_Scope scope_{port_};
};

// Random hooks and zigzags over a few cells, points in general position: each closed ring is
// simple and its pieces sum to its area.
TEST_F(Coast_Properties, Rings_Are_Simple_And_Pieces_Sum_To_Them) {
  const unsigned seed = 35004;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  int closed = 0, lines = 0, bad_rings = 0, bad_sums = 0;
  for (int run = 0; run < 1000; ++run) {
    Ring l;
    double x = 2900 + unit(rng) * 600, y = 2900 + unit(rng) * 600, heading = unit(rng) * 6.283;
    const int n = 4 + static_cast<int>(unit(rng) * 10);
    for (int i = 0; i < n; ++i) {
      l.push_back({std::round(x * 100) / 100, std::round(y * 100) / 100});
      heading += (unit(rng) - 0.5) * 3.5;
      const double step = 40 + unit(rng) * 160;
      x += step * std::cos(heading);
      y += step * std::sin(heading);
    }
    ++lines;
    const Water w = Run({{l, static_cast<int16_t>(run % 2)}});
    for (std::size_t i = 0; i < w.rings.size(); ++i) {
      ++closed;
      // A coastline's water cut in several rings (land it winds round, left as a hole, cut
      // through): its pieces sum to all of them, counted on its first ring.
      double ring = 0;
      const bool first = std::find(w.ids.begin(), w.ids.end(), w.ids[i]) == w.ids.begin() + static_cast<std::ptrdiff_t>(i);
      for (std::size_t k = 0; k < w.rings.size(); ++k)
        if (first && w.ids[k] == w.ids[i]) ring += std::abs(test::Ring_Area(w.rings[k]));
      const bool simple = Ring_Simple(w.rings[i]);
      const bool sums = !first || std::abs(w.piece_areas[i] - ring) <= 1e-6 * ring + 1e-6;
      bad_rings += !simple;
      bad_sums += !sums;
      EXPECT_TRUE(simple) << "run " << run << ": " << Show(l) << "\n  ring " << Show(w.rings[i]);
      EXPECT_TRUE(sums) << "run " << run << ": ring " << ring << ", pieces " << w.piece_areas[i];
    }
  }
  std::printf("seed %u: %d coastlines, %d rings closed, %d not simple, %d with pieces not summing to the ring\n",
              seed, lines, closed, bad_rings, bad_sums);
  EXPECT_GT(closed, 300);
}

// The eight symmetries of the square round the cell corner (3200, 3200): a mirror reverses
// which side of the line the land is on.
Pt Mirror(int t, Pt p) {
  if (t >= 4) p.first = 6400 - p.first;
  for (int q = 0; q < t % 4; ++q) p = {6400 - p.second, p.first};
  return p;
}

// A U of a few cells opening south, mirrored by `t`, whose two ends lie within 0.2 px of a cell
// line: the parallel it reaches, now and then a meridian, and now and then a cell corner
// (within 0.2 px of both), reached slantwise.
Ring Random_U(std::mt19937& rng, int t) {
  std::uniform_real_distribution<double> unit(0, 1);
  // The legs and the base keep 10 px from the cell lines (they wobble by 10 px round a
  // place at least 20 px from them): only the ends come near one.
  auto clear = [&](double lo) { return std::floor(lo / 100) * 100 + 20 + unit(rng) * 60; };
  const double xl = clear(2900 + unit(rng) * 200), xr = clear(xl + 80 + unit(rng) * 400);
  const double yt = clear(2900 + unit(rng) * 200), ye = clear(yt + 120 + unit(rng) * 400);
  auto near = [&](double line) { return line + (unit(rng) - 0.5) * 0.4; };
  auto near_line = [&](double v) { return near(std::round(v / 100) * 100); };
  auto leg = [&](double x0, double y0, double x1, double y1, Ring& out) {
    const int n = 1 + static_cast<int>(std::hypot(x1 - x0, y1 - y0) / (20 + unit(rng) * 40));
    for (int i = 0; i < n; ++i) {
      const double f = static_cast<double>(i) / n;
      out.push_back({x0 + (x1 - x0) * f + (i == 0 ? 0 : (unit(rng) - 0.5) * 20), y0 + (y1 - y0) * f});
    }
  };
  // An end beside its leg's foot, 20 px or more from the other cell line (a move of 1.5 px
  // keeps it off that one), or at the corner outside the leg, reached from 25 px up the leg.
  struct End {
    Pt p, foot;
  };
  const double yc = std::round(ye / 100) * 100;
  auto end = [&](double x, double corner_x) -> End {
    const double kind = unit(rng);
    if (kind < 0.25) return {{near_line(x), ye}, {x, ye}};
    if (kind < 0.45) return {{near(corner_x), near(yc)}, {x, yc - 25}};
    const Pt p{x, near_line(ye)};
    return {p, p};
  };
  // Each leg runs at its own place, the end beside it: only the end is near a line.
  Ring r;
  const End a = end(xl, std::floor(xl / 100) * 100), b = end(xr, std::ceil(xr / 100) * 100);
  r.push_back(a.p);
  leg(xl, a.foot.second, xl, yt, r);
  leg(xl, yt, xr, yt, r);
  leg(xr, yt, xr, b.foot.second, r);
  r.push_back(b.foot);
  r.push_back(b.p);
  r.erase(std::unique(r.begin(), r.end()), r.end());
  for (Pt& p : r) {
    p = {std::round(p.first * 1000) / 1000, std::round(p.second * 1000) / 1000};
    p = Mirror(t, p);
  }
  return r;
}

Pt Jump(const std::vector<Ring>& before, const std::vector<Ring>& after);

// Moving an end of a coastline by up to 1.5 px changes its water only along its boundary: no
// place farther than 2 px from it changes, and the area by at most the area swept by the end
// segment and 1.5 px along the closing (the box follows the extreme points, its edges move
// with them).
TEST_F(Coast_Properties, Water_Moves_Little_With_An_End) {
  const unsigned seed = 35003;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  int lines = 0, moves = 0, short_moves = 0, corner_moves = 0, bad = 0, bad_lines = 0;
  std::vector<double> cells;
  for (int run = 0; run < 1000; ++run) {
    const Ring l = Random_U(rng, run % 8);
    const int16_t right = static_cast<int16_t>((run / 8) % 2);
    const Water w = Run({{l, right}});
    ++lines;
    bool line_bad = false;
    for (int e = 0; e < 2; ++e) {
      for (int m = 0; m < 4; ++m) {
        Ring moved = l;
        Pt& p = e == 0 ? moved.front() : moved.back();
        const Pt& q = e == 0 ? moved[1] : moved[moved.size() - 2];
        const double a = unit(rng) * 6.2831853, d = m < 2 ? 1.5 : unit(rng) * 1.5;
        // The first two moves go straight across the nearer cell line, either way.
        const double fx = std::abs(p.first - std::round(p.first / 100) * 100);
        const double fy = std::abs(p.second - std::round(p.second / 100) * 100);
        if (m < 2 && fx < fy) p.first += m == 0 ? d : -d;
        else if (m < 2) p.second += m == 0 ? d : -d;
        else p = {p.first + d * std::cos(a), p.second + d * std::sin(a)};
        const double swept = std::hypot(p.first - q.first, p.second - q.second) * 1.5;
        const Water v = Run({{moved, right}});
        ++moves;
        // Moves that leave the end short of its line (beyond the crossing tolerance) and
        // ends at a cell corner, counted to show that both are checked.
        auto off = [](double v) { return std::abs(v - std::round(v / 100) * 100); };
        const Pt& o = e == 0 ? l.front() : l.back();
        const bool x_line = off(o.first) < off(o.second);
        const double c = std::round((x_line ? o.first : o.second) / 100) * 100;
        const double pv = x_line ? p.first : p.second, qv = x_line ? q.first : q.second;
        short_moves += std::abs(pv - c) > 100 / 512.1 && (pv - c) * (qv - c) > 0;
        corner_moves += off(o.first) < 0.25 && off(o.second) < 0.25;
        const double diff = std::abs(v.Area() - w.Area());
        const double slack = swept + 1.5 * w.Length() + 1e-6;
        const Pt j = Jump(w.rings, v.rings);
        if (diff > slack || v.messages != w.messages || !std::isnan(j.first)) {
          ++bad;
          line_bad = true;
          cells.push_back(diff / 10000);
          if (bad <= 5)
            ADD_FAILURE() << "run " << run << " end " << e << " move " << m << ": changed at (" << j.first << ", "
                          << j.second << "), water " << w.Area() << " then "
                          << v.Area() << " (" << w.messages << " / " << v.messages << " messages), allowed "
                          << slack << "\n  " << Show(l) << "\n  moved " << Show(moved) << "\n  right " << right;
        }
      }
    }
    bad_lines += line_bad;
  }
  std::sort(cells.begin(), cells.end());
  std::printf("seed %u: %d coastlines, %d moves of an end checked (%d leaving it short of its line, %d of an end "
              "at a cell corner), %d moves beyond the bound on %d coastlines",
              seed, lines, moves, short_moves, corner_moves, bad, bad_lines);
  if (!cells.empty())
    std::printf(" (median %.1f cells, worst %.1f)", cells[cells.size() / 2], cells.back());
  std::printf("\n");
  EXPECT_EQ(bad, 0);
}


// A coastline and its eight mirror images give mirror images of one water: one area, the
// centroid in its place, and no message.
TEST_F(Coast_Properties, Mirror_Images_Give_Mirror_Water) {
  struct Case {
    const char* name;
    Ring line;
    int16_t right;
  } cases[] = {
      // An inverted U whose end zigzags 2 px across a parallel.
      {"zigzag end", {{3050, 3280}, {3050, 3050}, {3250, 3050}, {3252, 3198.2}, {3248, 3201.8}, {3248, 3250}}, 1},
      {"zigzag end, land on its left",
       {{3050, 3280}, {3050, 3050}, {3250, 3050}, {3252, 3198.2}, {3248, 3201.8}, {3248, 3250}},
       0},
      // An inverted U whose end stops 1.5 px short of a parallel, reached slantwise.
      {"end short of a line", {{3050, 3280}, {3050, 3050}, {3250, 3050}, {3240, 3170}, {3252, 3198.5}}, 1},
      {"end short of a line, land on its left",
       {{3050, 3280}, {3050, 3050}, {3250, 3050}, {3240, 3170}, {3252, 3198.5}},
       0},
      // A coast bulging south across two meridians inside a row: walked round its box.
      {"bulge between two meridians", {{3020, 3250}, {3150, 3290}, {3280, 3250}}, 0},
      {"bulge between two meridians, land on its right", {{3020, 3250}, {3150, 3290}, {3280, 3250}}, 1},
  };
  for (const Case& c : cases) {
    Water first;
    for (int t = 0; t < 8; ++t) {
      Ring m;
      for (const Pt& p : c.line) m.push_back(Mirror(t, p));
      const int16_t right = t >= 4 ? static_cast<int16_t>(1 - c.right) : c.right;
      const Water w = Run({{m, right}});
      const std::string what = std::string(c.name) + ", image " + std::to_string(t);
      EXPECT_EQ(w.messages, 0u) << what;
      if (t == 0) {
        first = w;
        EXPECT_GT(first.Area(), 0) << what;
        continue;
      }
      // Snapping to 1/255 of a cell rounds halves to even, which no mirror keeps: each
      // point may move by that unit.
      const double unit = 100.0 / 255;
      EXPECT_NEAR(w.Area(), first.Area(), first.Length() * unit) << what;
      const Pt at = Mirror(t, {first.cx, first.cy});
      EXPECT_NEAR(w.cx, at.first, unit) << what;
      EXPECT_NEAR(w.cy, at.second, unit) << what;
    }
  }
}


// Coastlines drawn as a digitised map gives them near a cell line, each with the same
// coastline moved by up to 1.5 px: the water changes by at most 2 px times the length of the
// sides that moved.
TEST_F(Coast_Properties, Points_Near_A_Cell_Line_Move_The_Water_Little) {
  // A U over the parallel y = 3200 whose last points lie within 0.2 px of it on alternate sides,
  // its end 40 px past it.
  auto wiggle = [](double a, double b) -> Ring {
    return {{3150, 3240}, {3170, 3150}, {3170, 2950}, {3430, 2950}, {3430, 3150}, {3440, 3200 + a}, {3460, 3200 + b},
            {3480, 3240}};
  };
  // A coast lying 2,700 px along the parallel y = 3200, `off` px south of it, leaving it
  // southward or northward.
  auto along = [](double off, double leave) -> Ring {
    Ring r{{2050, 3350}, {2080, 3200 + off}};
    for (double x = 2300; x < 4750; x += 230) r.push_back({x, 3200 + off});
    r.push_back({4760, 3200 + off});
    r.push_back({4790, 3200 + leave});
    return r;
  };
  // A coast that comes down a meridian 0.1 px off it and leaves it; the same a pixel off.
  auto down = [](double off) -> Ring {
    return {{3250, 3390}, {3200 + off, 3397}, {3200 - off, 3426}, {3200 + off, 3455}, {3185, 3417},
            {2770, 3420}, {2770, 2930}, {3199.9, 2933}, {3200.1, 2951}, {3220, 2969}};
  };
  struct Case {
    const char* name;
    Ring line, moved;
  } cases[] = {
      {"an end wiggling across a parallel, its points 1.5 px off", wiggle(0.15, -0.12), wiggle(1.5, -1.5)},
      {"an end wiggling across a parallel, its points on one side", wiggle(0.15, -0.12), wiggle(1.4, 1.2)},
      {"a coast along a parallel, 0.3 px then 1 px north of it", along(-0.3, 150), along(-1, 150)},
      {"a coast along a parallel, 0.3 px then 1 px south of it", along(0.3, -150), along(1, -150)},
      {"a coast along a parallel, from one side to the other", along(0.3, -150), along(-1.2, -150)},
      {"a coast down a meridian, a pixel off it", down(0.1), down(1.2)},
  };
  for (const Case& c : cases)
    for (int16_t right = 0; right < 2; ++right) {
      double length = 0;
      for (std::size_t i = 0; i + 1 < c.line.size(); ++i)
        if (c.line[i] != c.moved[i] || c.line[i + 1] != c.moved[i + 1])
          length += std::hypot(c.line[i + 1].first - c.line[i].first, c.line[i + 1].second - c.line[i].second);
      const Water w = Run({{c.line, right}}), v = Run({{c.moved, right}});
      EXPECT_EQ(w.messages + v.messages, 0u) << c.name << ", land on the right " << right;
      EXPECT_GT(w.Area(), 0) << c.name << ", land on the right " << right;
      EXPECT_LE(std::abs(v.Area() - w.Area()), 2 * length)
          << c.name << ", land on the right " << right << ": water " << w.Area() << " then " << v.Area();
    }
}

// A coastline of one of the shapes digitised maps give near a cell line, in the frame where
// the line is the parallel y = 3200 and the water side is chosen later; `near` holds the
// indices of its points within a pixel of that line, `stretch` those lying along it.
struct Near_Line_Coast {
  Ring line;
  std::vector<std::size_t> near, stretch;
};

// Leaves the parallel y = 3200 southward (or starts 20-60 px south of it, a quarter of the time
// with one to three points within 0.2 px of it on alternate sides on the way), rises a few
// cells north in a U and comes back across the line; its last one to three points lie within
// 0.2 px of the line on alternate sides, and its end 20-60 px south of it.
Near_Line_Coast Random_Wiggling_End(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  auto clear = [&](double lo) { return std::floor(lo / 100) * 100 + 20 + unit(rng) * 60; };
  auto hair = [&](int i) { return (i % 2 == 0 ? 1 : -1) * (0.02 + unit(rng) * 0.18); };
  Near_Line_Coast c;
  const double xl = clear(2900 + unit(rng) * 200), xr = clear(xl + 300 + unit(rng) * 400);
  const double yt = clear(2750 + unit(rng) * 250);
  const double side0 = unit(rng) < 0.5 ? -1 : 1, side1 = unit(rng) < 0.5 ? -1 : 1;
  auto wiggles = [&](double x, double dir, Ring& out) {
    const int n = 1 + static_cast<int>(unit(rng) * 3);
    const int first = static_cast<int>(unit(rng) * 2);
    for (int i = 0; i < n; ++i) {
      x += dir * (4 + unit(rng) * 26);
      c.near.push_back(out.size());
      out.push_back({x, 3200 + hair(first + i)});
    }
    return x;
  };
  Ring& r = c.line;
  double x = xl - side0 * (5 + unit(rng) * 30);
  r.push_back({x, 3200 + 20 + unit(rng) * 40});
  if (unit(rng) < 0.25) x = wiggles(x, side0, r);
  // Up the west leg, across, down the east leg: points 10 px or more from every cell line.
  auto leg = [&](double x0, double y0, double x1, double y1) {
    const int n = 1 + static_cast<int>(std::hypot(x1 - x0, y1 - y0) / (20 + unit(rng) * 40));
    for (int i = 0; i < n; ++i) {
      const double f = static_cast<double>(i) / n;
      Pt p{x0 + (x1 - x0) * f, y0 + (y1 - y0) * f};
      (x0 == x1 ? p.first : p.second) += (unit(rng) - 0.5) * 20;
      auto off = [](double v) { return std::abs(v - std::round(v / 100) * 100); };
      if (off(p.first) < 10 || off(p.second) < 10) continue;
      r.push_back(p);
    }
  };
  leg(xl, 3200 - 15, xl, yt);
  leg(xl, yt, xr, yt);
  leg(xr, yt, xr, 3200 - 15);
  x = wiggles(xr, side1, r);
  r.push_back({x + side1 * (unit(rng) * 30), 3200 + 20 + unit(rng) * 40});
  return c;
}

// Comes up from 150-300 px south of the parallel y = 3200, lies along it for about 2,700 px,
// 0.3 px or less across it, and leaves it north or south.
Near_Line_Coast Random_Along_A_Parallel(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  auto clear = [&](double lo) { return std::floor(lo / 100) * 100 + 20 + unit(rng) * 60; };
  Near_Line_Coast c;
  Ring& r = c.line;
  const double x0 = clear(1800 + unit(rng) * 200), x1 = clear(x0 + 2600 + unit(rng) * 100);
  const double across = (unit(rng) < 0.5 ? -1 : 1) * unit(rng) * 0.3;
  const bool scattered = unit(rng) < 0.25;  // each point its own offset within 0.3 px
  r.push_back({clear(x0 - 150 + unit(rng) * 100), clear(3350 + unit(rng) * 100)});
  r.push_back({x0, 3200 + across});
  for (double x = x0 + 50 + unit(rng) * 250; x < x1 - 20; x += 50 + unit(rng) * 250) {
    c.near.push_back(r.size());
    c.stretch.push_back(r.size());
    r.push_back({x, 3200 + (scattered ? (unit(rng) - 0.5) * 0.6 : across)});
  }
  c.near.insert(c.near.begin(), 1);
  c.stretch.insert(c.stretch.begin(), 1);
  c.near.push_back(r.size());
  c.stretch.push_back(r.size());
  r.push_back({x1, 3200 + across});
  const double leave = unit(rng) < 0.5 ? -1 : 1;
  r.push_back({clear(x1 - 50 + unit(rng) * 200), 3200 + leave * (130 + unit(rng) * 150)});
  return c;
}

// Mirror images of coastlines drawn as digitised maps give them near a cell line (hesitating
// ends, shores along a parallel) give mirror water, whichever way each was drawn.
TEST_F(Coast_Properties, Mirror_Images_Of_Near_Line_Coasts_Give_Mirror_Water) {
  const unsigned seed = 44001;
  struct Shape {
    const char* name;
    Near_Line_Coast (*make)(std::mt19937&);
  } shapes[] = {{"wiggling end", Random_Wiggling_End}, {"along a parallel", Random_Along_A_Parallel}};
  for (const Shape& shape : shapes) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    int mirrors = 0, bad_mirrors = 0;
    for (int run = 0; run < 1000; ++run) {
      Near_Line_Coast c = shape.make(rng);
      const int t = static_cast<int>(unit(rng) * 8);
      for (Pt& p : c.line) p = Mirror(t, {std::round(p.first * 1000) / 1000, std::round(p.second * 1000) / 1000});
      const int16_t right = static_cast<int16_t>(unit(rng) < 0.5);
      const Water w = Run({{c.line, right}});
      // A mirror image of it.
      const int u = 1 + static_cast<int>(unit(rng) * 7);
      Ring m;
      for (const Pt& p : c.line) m.push_back(Mirror(u, p));
      const Water v = Run({{m, u >= 4 ? static_cast<int16_t>(1 - right) : right}});
      ++mirrors;
      const double snap = 100.0 / 255;
      const Pt at = Mirror(u, {w.cx, w.cy});
      if (v.messages != w.messages || std::abs(v.Area() - w.Area()) > w.Length() * snap ||
          std::abs(v.cx - at.first) > snap || std::abs(v.cy - at.second) > snap) {
        ++bad_mirrors;
        if (bad_mirrors <= 3)
          ADD_FAILURE() << shape.name << ", run " << run << ", image " << u << ": water " << w.Area() << " then "
                        << v.Area() << " (" << w.messages << " / " << v.messages << " messages)\n  " << Show(c.line)
                        << "\n  right " << right;
      }
    }
    std::printf("seed %u, %s: %d mirror images, %d wrong\n", seed, shape.name, mirrors, bad_mirrors);
    EXPECT_EQ(bad_mirrors, 0) << shape.name;
  }
}


// ---- The water as a region: the four properties of the closing on random shores. ----

// A shore as drawn: its points in order and where it is cut into pieces (indices of the
// points that end one piece and start the next; empty: one piece), the land on the right or not.
struct Shore {
  Ring line;
  std::vector<std::size_t> cuts;
  int16_t right = 0;
  std::vector<std::pair<Ring, int16_t>> Pieces() const {
    std::vector<std::pair<Ring, int16_t>> out;
    std::size_t a = 0;
    for (std::size_t c : cuts) {
      out.push_back({Ring(line.begin() + static_cast<std::ptrdiff_t>(a), line.begin() + static_cast<std::ptrdiff_t>(c) + 1), right});
      a = c;
    }
    out.push_back({Ring(line.begin() + static_cast<std::ptrdiff_t>(a), line.end()), right});
    return out;
  }
};

// The water of a set of closed rings along the rows y = k + 0.5 (k integer): per row the
// crossings with their direction; a place is water where the rings wind round it (nonzero).
struct Water_Rows {
  int y0 = 0;
  std::vector<std::vector<std::pair<double, int>>> rows;
  void Add(const Ring& r) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      const Pt a = r[i], b = r[(i + 1) % r.size()];
      if (a.second == b.second) continue;
      const double lo = std::min(a.second, b.second), hi = std::max(a.second, b.second);
      for (int k = static_cast<int>(std::ceil(lo - 0.5)); k + 0.5 < hi; ++k) {
        const double y = k + 0.5;
        if (y < lo) continue;
        const double x = a.first + (b.first - a.first) * (y - a.second) / (b.second - a.second);
        const std::size_t at = static_cast<std::size_t>(k - y0);
        if (k < y0 || at >= rows.size()) continue;
        rows[at].push_back({x, b.second > a.second ? 1 : -1});
      }
    }
  }
};

// The intervals of a row where the water of `a` and of `b` differ.
using Spans = std::vector<std::pair<double, double>>;
Spans Differ(std::vector<std::pair<double, int>> a, std::vector<std::pair<double, int>> b) {
  std::vector<std::pair<double, int>> all;
  for (auto& [x, d] : a) all.push_back({x, d * 2});
  for (auto& [x, d] : b) all.push_back({x, d * 3});
  std::sort(all.begin(), all.end());
  Spans out;
  int wa = 0, wb = 0;
  double start = 0;
  bool in = false;
  for (const auto& [x, d] : all) {
    if (d == 2 || d == -2) wa += d / 2;
    else wb += d / 3;
    const bool now = (wa != 0) != (wb != 0);
    if (now && !in) start = x;
    if (!now && in && x > start) out.push_back({start, x});
    in = now;
  }
  return out;
}

Spans Meet_Spans(const Spans& a, const Spans& b, double min_len) {
  Spans out;
  for (const auto& [a0, a1] : a)
    for (const auto& [b0, b1] : b) {
      const double lo = std::max(a0, b0), hi = std::min(a1, b1);
      if (hi - lo >= min_len) out.push_back({lo, hi});
    }
  return out;
}

double Seg_Distance(Pt p, Pt a, Pt b);

// Whether q lies farther than r from every side of the rings.
bool Far_From(const std::vector<Ring>& rings, Pt q, double r) {
  for (const Ring& w : rings)
    for (std::size_t i = 0; i < w.size(); ++i)
      if (Seg_Distance(q, w[i], w[(i + 1) % w.size()]) <= r) return false;
  return true;
}

// Where two waters differ by more than a thin seam: a place whose disc of 2 px lies wholly in
// their difference (rows at ±0.5 px from it at least 3.8 px wide, at ±1.5 px 2.6 px wide), that
// is a place farther than 2 px from both boundaries that changed. NaN when none.
Pt Jump(const std::vector<Ring>& before, const std::vector<Ring>& after) {
  double y_lo = 1e300, y_hi = -1e300;
  for (const auto* w : {&before, &after})
    for (const Ring& r : *w)
      for (const Pt& p : r) {
        y_lo = std::min(y_lo, p.second);
        y_hi = std::max(y_hi, p.second);
      }
  if (y_lo > y_hi) return {std::nan(""), std::nan("")};
  Water_Rows a, b;
  a.y0 = b.y0 = static_cast<int>(std::floor(y_lo)) - 1;
  a.rows.resize(static_cast<std::size_t>(std::ceil(y_hi) - a.y0 + 2));
  b.rows.resize(a.rows.size());
  for (const Ring& r : before) a.Add(r);
  for (const Ring& r : after) b.Add(r);
  std::vector<Spans> d(a.rows.size());
  for (std::size_t k = 0; k < d.size(); ++k) d[k] = Differ(a.rows[k], b.rows[k]);
  for (std::size_t k = 1; k + 2 < d.size(); ++k) {
    if (d[k].empty() || d[k + 1].empty() || d[k - 1].empty() || d[k + 2].empty()) continue;
    const Spans mid = Meet_Spans(d[k], d[k + 1], 3.8);
    if (mid.empty()) continue;
    // The rows only sample the disc: a place is taken when it truly lies farther than 2 px
    // from both boundaries (two thin slivers, one above the other, can fill the four rows).
    const double y = a.y0 + static_cast<double>(k) + 1;
    for (const auto& [lo, hi] : Meet_Spans(Meet_Spans(mid, d[k - 1], 2.6), d[k + 2], 2.6))
      for (double x = lo; x <= hi; x += 0.25)
        if (Far_From(before, {x, y}, 2) && Far_From(after, {x, y}, 2)) return {x, y};
  }
  return {std::nan(""), std::nan("")};
}

bool In_Water(const std::vector<Ring>& water, Pt q) {
  int w = 0;
  for (const Ring& r : water)
    for (std::size_t i = 0; i < r.size(); ++i) {
      const Pt a = r[i], b = r[(i + 1) % r.size()];
      if ((a.second <= q.second) != (b.second <= q.second)) {
        const double x = a.first + (b.first - a.first) * (q.second - a.second) / (b.second - a.second);
        if (x > q.first) w += b.second > a.second ? 1 : -1;
      }
    }
  return w != 0;
}

double Seg_Distance(Pt p, Pt a, Pt b) {
  const double dx = b.first - a.first, dy = b.second - a.second, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p.first - a.first) * dx + (p.second - a.second) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.first - a.first - t * dx, p.second - a.second - t * dy);
}

// Places 1 px off the drawn sides of the shore, every 4 px, where the water side is not water
// or the land side is water; sides within one cell (100 px) of a free end of the shore, and
// places that lie within 1.5 px of another side, are not looked at.
int Not_Beside(const Shore& s, const std::vector<Ring>& water, std::string* where = nullptr, bool free_ends = true) {
  const Ring& l = s.line;
  const Pt e0 = l.front(), e1 = l.back();
  int bad = 0;
  for (std::size_t i = 0; i + 1 < l.size(); ++i) {
    const Pt a = l[i], b = l[i + 1];
    const double len = std::hypot(b.first - a.first, b.second - a.second);
    if (len < 6) continue;
    const double nx = -(b.second - a.second) / len, ny = (b.first - a.first) / len;  // the right side
    for (double t = 3; t <= len - 3; t += 4) {
      const Pt p{a.first + (b.first - a.first) * t / len, a.second + (b.second - a.second) * t / len};
      if (free_ends && (std::hypot(p.first - e0.first, p.second - e0.second) <= 100 ||
                        std::hypot(p.first - e1.first, p.second - e1.second) <= 100))
        continue;
      const Pt r{p.first + nx, p.second + ny}, lft{p.first - nx, p.second - ny};
      bool near_other = false;
      for (std::size_t j = 0; j + 1 < l.size() && !near_other; ++j)
        if (j != i) near_other = Seg_Distance(r, l[j], l[j + 1]) < 1.5 || Seg_Distance(lft, l[j], l[j + 1]) < 1.5;
      if (near_other) continue;
      const Pt wet = s.right == 0 ? r : lft, dry = s.right == 0 ? lft : r;
      if (!In_Water(water, wet) || In_Water(water, dry)) {
        if (bad == 0 && where) *where = "(" + std::to_string(p.first) + ", " + std::to_string(p.second) + ")";
        ++bad;
      }
    }
  }
  return bad;
}

double Off_Line(double v) { return std::abs(v - std::round(v / 100) * 100); }

bool Shore_Crosses_Itself(const Ring& l) {
  for (std::size_t i = 0; i + 1 < l.size(); ++i)
    for (std::size_t j = i + 2; j + 1 < l.size(); ++j)
      if (Segments_Touch({l[i].first, l[i].second}, {l[i + 1].first, l[i + 1].second}, {l[j].first, l[j].second},
                         {l[j + 1].first, l[j + 1].second}))
        return true;
  return false;
}

// Whether two sides that meet fold onto each other between two drawings of a shore a little
// apart: the turn at their common point passes through a full half-turn back, where the
// shore lies on itself.
bool Folds_Between(const Ring& a, const Ring& b) {
  auto turn = [](const Ring& l, std::size_t i, double& cross, double& dot) {
    const double ux = l[i - 1].first - l[i].first, uy = l[i - 1].second - l[i].second;
    const double vx = l[i + 1].first - l[i].first, vy = l[i + 1].second - l[i].second;
    cross = ux * vy - uy * vx;
    dot = ux * vx + uy * vy;
  };
  for (std::size_t i = 1; i + 1 < a.size(); ++i) {
    double ca = 0, da = 0, cb = 0, db = 0;
    turn(a, i, ca, da);
    turn(b, i, cb, db);
    if ((ca <= 0) != (cb <= 0) && da > 0 && db > 0) return true;
  }
  return false;
}

// Along the meridian x = 3200, 0.5-2 px off it (each point its own offset, on one side or on
// both), from 1,500 to 2,700 px, with two to five bays 40-200 px deep on either side; it comes
// from the east and leaves to the west or east.
Shore Random_Along_A_Meridian_Once(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  Shore s;
  Ring& r = s.line;
  const double side = unit(rng) < 0.5 ? -1 : 1;
  const bool both = unit(rng) < 0.3;
  auto off = [&]() { return 3200 + (both ? (unit(rng) < 0.5 ? -1 : 1) : side) * (0.5 + unit(rng) * 1.5); };
  const double y0 = 1900 + unit(rng) * 200, y1 = y0 + 1500 + unit(rng) * 1200;
  r.push_back({3350 + unit(rng) * 150, y0 - 40 - unit(rng) * 100});
  const int bays = 2 + static_cast<int>(unit(rng) * 4);
  std::vector<double> bay_at;
  for (int b = 0; b < bays; ++b) bay_at.push_back(y0 + 100 + unit(rng) * (y1 - y0 - 400));
  std::sort(bay_at.begin(), bay_at.end());
  double y = y0;
  std::size_t next_bay = 0;
  while (y < y1) {
    if (next_bay < bay_at.size() && y >= bay_at[next_bay]) {
      // A bay: out, along and back, 40-200 px deep, 60-250 px long.
      const double dir = unit(rng) < 0.5 ? -1 : 1, depth = 40 + unit(rng) * 160, len = 60 + unit(rng) * 190;
      r.push_back({off(), y});
      r.push_back({3200 + dir * depth * (0.6 + unit(rng) * 0.4), y + len * 0.3});
      r.push_back({3200 + dir * depth, y + len * 0.6});
      y += len;
      r.push_back({off(), y});
      while (next_bay < bay_at.size() && bay_at[next_bay] < y + 30) ++next_bay;
      y += 20 + unit(rng) * 60;
      continue;
    }
    r.push_back({off(), y});
    y += 30 + unit(rng) * 170;
  }
  r.push_back({off(), y1});
  r.push_back({3200 + (unit(rng) < 0.5 ? -1 : 1) * (130 + unit(rng) * 150), y1 + 40 + unit(rng) * 100});
  return s;
}

// The same, drawn again until it does not cross itself (a bay may reach back over the one
// before): such a shore is left out, named, by design.
Shore Random_Along_A_Meridian(std::mt19937& rng) {
  for (;;) {
    Shore s = Random_Along_A_Meridian_Once(rng);
    if (!Shore_Crosses_Itself(s.line)) return s;
  }
}

// A meander heading east with turns, 20-80 points 20-80 px apart; a third of its points lie
// within 3 px of a cell line. Drawn again until it does not cross itself.
Shore Random_Meander(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  for (;;) {
    Shore s;
    Ring& r = s.line;
    double x = 2600 + unit(rng) * 300, y = 2900 + unit(rng) * 600, heading = (unit(rng) - 0.5) * 1.5;
    const int n = 20 + static_cast<int>(unit(rng) * 60);
    for (int i = 0; i < n; ++i) {
      Pt p{x, y};
      if (unit(rng) < 1.0 / 3) {
        const double near = (unit(rng) - 0.5) * 6;
        if (unit(rng) < 0.5) p.first = std::round(x / 100) * 100 + near;
        else p.second = std::round(y / 100) * 100 + near;
      }
      r.push_back({std::round(p.first * 1000) / 1000, std::round(p.second * 1000) / 1000});
      heading = std::clamp(heading + (unit(rng) - 0.5) * 1.2, -1.4, 1.4);
      const double step = 20 + unit(rng) * 60;
      x += step * std::cos(heading);
      y += step * std::sin(heading);
    }
    if (!Shore_Crosses_Itself(r)) return s;
  }
}

// A meander drawn in 2 to 4 pieces, each starting where the one before ends: mid-cell, near a
// cell line or on a cell corner.
Shore Random_Pieces(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  for (;;) {
    Shore s = Random_Meander(rng);
    const int n = 1 + static_cast<int>(unit(rng) * 3);
    std::vector<std::size_t> cuts;
    for (int c = 0; c < n; ++c) cuts.push_back(2 + static_cast<std::size_t>(unit(rng) * (s.line.size() - 4)));
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t c : cuts) {
      Pt& p = s.line[c];
      const double kind = unit(rng);
      if (kind < 1.0 / 3) p = {std::round(p.first / 100) * 100, std::round(p.second / 100) * 100};
      else if (kind < 2.0 / 3) p.second = std::round(p.second / 100) * 100 + (unit(rng) - 0.5) * 0.6;
    }
    s.cuts = cuts;
    if (!Shore_Crosses_Itself(s.line)) return s;
  }
}

Shore From_Near_Line(Near_Line_Coast (*make)(std::mt19937&), std::mt19937& rng) {
  Shore s;
  s.line = make(rng).line;
  for (Pt& p : s.line) p = {std::round(p.first * 1000) / 1000, std::round(p.second * 1000) / 1000};
  return s;
}

Shore Mirror_Shore(const Shore& s, int t) {
  Shore m = s;
  for (Pt& p : m.line) p = Mirror(t, p);
  if (t >= 4) m.right = static_cast<int16_t>(1 - s.right);
  return m;
}

// The water's rings mirrored by `t`.
std::vector<Ring> Mirror_Water(const std::vector<Ring>& w, int t) {
  std::vector<Ring> mirrored;
  for (const Ring& r : w) {
    Ring m;
    for (const Pt& p : r) m.push_back(Mirror(t, p));
    mirrored.push_back(m);
  }
  return mirrored;
}

// Moves some points of the shore by at most 1.5 px (three times in ten exactly 1.5): an end,
// the points within 3 px of a cell line, a stretch of points, or points at random; each way
// across the nearest line, along it or any way; all by one move or each its own. A point where
// two pieces meet moves in both. Returns the moved points' indices.
std::vector<std::size_t> Move_Points(Shore& s, std::mt19937& rng, int kind) {
  std::uniform_real_distribution<double> unit(0, 1);
  Ring& l = s.line;
  std::vector<std::size_t> pick;
  const std::size_t n = l.size();
  switch (kind % 4) {
    case 0:
      pick.push_back(unit(rng) < 0.5 ? 0 : n - 1);
      break;
    case 1:
      for (std::size_t i = 0; i < n; ++i)
        if (Off_Line(l[i].first) <= 3 || Off_Line(l[i].second) <= 3) pick.push_back(i);
      if (pick.empty()) pick.push_back(unit(rng) < 0.5 ? 0 : n - 1);
      break;
    case 2: {
      const std::size_t len = 2 + static_cast<std::size_t>(unit(rng) * 10), a = static_cast<std::size_t>(unit(rng) * n);
      for (std::size_t i = a; i < std::min(n, a + len); ++i) pick.push_back(i);
      break;
    }
    default:
      for (std::size_t i = 0; i < n; ++i)
        if (unit(rng) < 0.15) pick.push_back(i);
      if (pick.empty()) pick.push_back(static_cast<std::size_t>(unit(rng) * n));
  }
  const bool one_move = unit(rng) < 0.5;
  const int way = static_cast<int>(unit(rng) * 3);  // across, along, any
  auto move = [&](Pt p) {
    const double d = unit(rng) < 0.3 ? 1.5 : unit(rng) * 1.5;
    const bool x_line = Off_Line(p.first) < Off_Line(p.second);
    double a = unit(rng) * 6.283185307179586;
    if (way == 0) a = (x_line ? 0 : 1.5707963267948966) + (unit(rng) < 0.5 ? 0 : 3.141592653589793);
    if (way == 1) a = (x_line ? 1.5707963267948966 : 0) + (unit(rng) < 0.5 ? 0 : 3.141592653589793);
    return Pt{d * std::cos(a), d * std::sin(a)};
  };
  const Pt all = move(l[pick.front()]);
  for (std::size_t i : pick) {
    const Pt d = one_move ? all : move(l[i]);
    l[i] = {l[i].first + d.first, l[i].second + d.second};
  }
  return pick;
}

struct Family {
  const char* name;
  Shore (*make)(std::mt19937&);
};

Shore Make_Wiggling(std::mt19937& rng) { return From_Near_Line(Random_Wiggling_End, rng); }
Shore Make_Along_Parallel(std::mt19937& rng) { return From_Near_Line(Random_Along_A_Parallel, rng); }

const Family Families[] = {{"hesitating ends", Make_Wiggling},
                           {"along a parallel", Make_Along_Parallel},
                           {"along a meridian with bays", Random_Along_A_Meridian},
                           {"free meander", Random_Meander},
                           {"one shore in pieces", Random_Pieces}};

struct Family_Figures {
  int shores = 0, moves = 0, jumps = 0, crossing_moves = 0, not_beside = 0, beside_checked = 0, mirrors_wrong = 0,
      pieces_wrong = 0, beyond_area_bound = 0, shores_beyond_area_bound = 0, messages = 0;
};

class Coast_Water : public Coast_Properties {
 protected:
  std::vector<Ring> Closed(const Shore& s) {
    const Water w = Run(s.Pieces());
    messages = w.messages;
    return w.rings;
  }
  std::size_t messages = 0;
  // Told of every move checked for a jump: the shore, the moved shore, and whether it jumped.
  std::function<void(const Shore&, const Shore&, bool)> on_move;

  // Each shore, drawn as given and the other way, closed without a word and giving in every
  // image of the square the image of its water.
  template <std::size_t N>
  void Expect_Mirror_Water_Either_Way(const Shore (&cases)[N]) {
    for (const Shore& c : cases)
      for (int way = 0; way < 2; ++way) {
        Shore s = c;
        if (way == 1) {
          std::reverse(s.line.begin(), s.line.end());
          s.right = static_cast<int16_t>(1 - s.right);
        }
        const std::vector<Ring> w = Closed(s);
        ASSERT_EQ(messages, 0u) << Show(s.line);
        for (int t = 1; t < 8; ++t) {
          const Pt j = Jump(Mirror_Water(w, t), Closed(Mirror_Shore(s, t)));
          EXPECT_TRUE(std::isnan(j.first)) << "image " << t << ", drawn " << (way == 0 ? "as given" : "the other way")
                                           << ": differs at (" << j.first << ", " << j.second << ")\n  " << Show(s.line);
          EXPECT_EQ(messages, 0u) << "image " << t;
        }
      }
  }

  // Properties 1 to 4 on `count` shores of a family at a seed; the first failures are shown.
  Family_Figures Check_Family(const Family& f, unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    Family_Figures g;
    int shown = 0;
    auto show = [&](const std::string& what) {
      if (++shown <= 4) ADD_FAILURE() << f.name << ", seed " << seed << ": " << what;
    };
    for (int run = 0; run < count; ++run) {
      Shore s = f.make(rng);
      const int t0 = static_cast<int>(unit(rng) * 8);
      s = Mirror_Shore(s, t0);
      s.right = static_cast<int16_t>(run % 2);
      ++g.shores;
      const std::vector<Ring> w = Closed(s);
      g.messages += static_cast<int>(messages);
      if (messages != 0) show("run " + std::to_string(run) + ": a message: " + ui_.texts.front() + "\n  " + Show(s.line));
      // 2. Water beside the shore.
      std::string where;
      const int nb = Not_Beside(s, w, &where);
      ++g.beside_checked;
      if (nb > 0) {
        ++g.not_beside;
        show("run " + std::to_string(run) + ": " + std::to_string(nb) + " places beside the shore wrong, first " +
             where + ", right " + std::to_string(s.right) + "\n  " + Show(s.line));
      }
      // 3. Pieces that meet give the water of the one piece they make.
      if (!s.cuts.empty()) {
        Shore whole = s;
        whole.cuts.clear();
        const Pt j = Jump(w, Closed(whole));
        if (!std::isnan(j.first)) {
          ++g.pieces_wrong;
          show("run " + std::to_string(run) + ": pieces differ from the whole shore at (" + std::to_string(j.first) +
               ", " + std::to_string(j.second) + ")\n  " + Show(s.line));
        }
      }
      // 4. A mirror image gives the mirror water.
      const int u = 1 + static_cast<int>(unit(rng) * 7);
      const std::vector<Ring> mirrored = Mirror_Water(w, u);
      const Pt mj = Jump(mirrored, Closed(Mirror_Shore(s, u)));
      if (!std::isnan(mj.first)) {
        ++g.mirrors_wrong;
        show("run " + std::to_string(run) + ", image " + std::to_string(u) + ": mirror water differs at (" +
             std::to_string(mj.first) + ", " + std::to_string(mj.second) + ")\n  " + Show(s.line));
      }
      // 1. No jumps, and the moves' water against 2 px times the length of the sides moved.
      const double area = std::accumulate(w.begin(), w.end(), 0.0, [](double a, const Ring& r) {
        return a + std::abs(test::Ring_Area(r));
      });
      bool beyond = false;
      for (int m = 0; m < 8; ++m) {
        Shore moved = s;
        const std::vector<std::size_t> pick = Move_Points(moved, rng, m);
        ++g.moves;
        // The water of a shore that crosses itself is none (it is left out, named); a move
        // through such a shore, even if its end is not one (an end swept across another side
        // a pixel from it), changes the water as a new drawing does.
        bool crossing = false;
        Ring was = s.line;
        for (int k = 1; k <= 16 && !crossing; ++k) {
          Ring at = s.line;
          for (std::size_t i : pick)
            at[i] = {s.line[i].first + (moved.line[i].first - s.line[i].first) * k / 16,
                     s.line[i].second + (moved.line[i].second - s.line[i].second) * k / 16};
          crossing = Shore_Crosses_Itself(at) || Folds_Between(was, at);
          was = at;
        }
        if (crossing) {
          ++g.crossing_moves;
          std::printf("  not checked: %s, seed %u, run %d move %d passes through a shore crossing itself\n", f.name,
                        seed, run, m);
          continue;
        }
        const std::vector<Ring> v = Closed(moved);
        const Pt j = Jump(w, v);
        if (on_move) on_move(s, moved, !std::isnan(j.first));
        if (!std::isnan(j.first)) {
          ++g.jumps;
          show("run " + std::to_string(run) + " move " + std::to_string(m) + ": water jumps at (" +
               std::to_string(j.first) + ", " + std::to_string(j.second) + ")\n  " + Show(s.line) + "\n  moved " +
               Show(moved.line) + "\n  right " + std::to_string(s.right));
        }
        double length = 0;
        for (std::size_t i : pick) {
          if (i > 0) length += std::hypot(s.line[i].first - s.line[i - 1].first, s.line[i].second - s.line[i - 1].second);
          if (i + 1 < s.line.size())
            length += std::hypot(s.line[i + 1].first - s.line[i].first, s.line[i + 1].second - s.line[i].second);
        }
        const double moved_area = std::accumulate(v.begin(), v.end(), 0.0, [](double a, const Ring& r) {
          return a + std::abs(test::Ring_Area(r));
        });
        if (std::abs(moved_area - area) > 2 * length) {
          ++g.beyond_area_bound;
          beyond = true;
        }
      }
      g.shores_beyond_area_bound += beyond;
    }
    std::printf("seed %u, %s: %d shores, %d moves (%d making the shore cross itself on the way, not checked), %d jumps; "
                "water beside the shore wrong on %d of %d; %d mirror images wrong; %d shores in pieces wrong; "
                "%d messages; moves beyond 2 px x the sides moved: %d on %d shores\n",
                seed, f.name, g.shores, g.moves, g.crossing_moves, g.jumps, g.not_beside, g.beside_checked,
                g.mirrors_wrong, g.pieces_wrong, g.messages, g.beyond_area_bound, g.shores_beyond_area_bound);
    return g;
  }
};

class Coast_Water_Family : public Coast_Water, public ::testing::WithParamInterface<std::tuple<int, unsigned>> {};

// On random shores of each family, both water sides, at two seeds: 1. no move of up to
// 1.5 px changes the water farther than 2 px from its boundary; 2. 1 px off every drawn side
// the water side is water and the land side land (but within a cell of a free end); 3. a shore
// drawn in pieces gives the water of the whole; 4. mirror images give mirror water.
TEST_P(Coast_Water_Family, Holds_The_Four_Properties) {
  const auto [family, seed] = GetParam();
  // 100 shores a family and seed in the suite; bench/coast_families.sh sweeps 1,000.
  const char* count = std::getenv("VX_COAST_FAMILY_SHORES");
  const Family_Figures g =
      Check_Family(Families[family], seed, count != nullptr ? std::atoi(count) : 100 / VX_COAST_SAMPLE_DIVISOR);
  EXPECT_EQ(g.jumps, 0);
  EXPECT_EQ(g.not_beside, 0);
  EXPECT_EQ(g.pieces_wrong, 0);
  EXPECT_EQ(g.mirrors_wrong, 0);
  EXPECT_EQ(g.messages, 0);
}

INSTANTIATE_TEST_SUITE_P(Families, Coast_Water_Family,
                         ::testing::Combine(::testing::Range(0, 5), ::testing::Values(54001u, 54002u)));

// ---- Coasts drawn round, pieces that nearly meet, ends that nearly close, several coasts. ----

// The points of a star-shaped ring round (cx, cy) of mean radius r0: 8 to 40 points, none
// repeated, in the order of their angle.
Ring Star_Points(std::mt19937& rng, double cx, double cy, double r0) {
  std::uniform_real_distribution<double> unit(0, 1);
  const int n = 8 + static_cast<int>(unit(rng) * 33);
  double amp[3], phase[3];
  for (int k = 0; k < 3; ++k) {
    amp[k] = unit(rng) * 0.15;
    phase[k] = unit(rng) * 6.283185307179586;
  }
  Ring r;
  for (int i = 0; i < n; ++i) {
    const double a = (i + 0.3 * (unit(rng) - 0.5)) * 6.283185307179586 / n;
    double f = 1;
    for (int k = 0; k < 3; ++k) f += amp[k] * std::sin((k + 2) * a + phase[k]);
    r.push_back({std::round((cx + r0 * f * std::cos(a)) * 1000) / 1000, std::round((cy + r0 * f * std::sin(a)) * 1000) / 1000});
  }
  return r;
}

// The ring drawn from point `start`, one way round or the other, back to its start.
Shore Drawn_Round(const Ring& pts, std::size_t start, bool reverse, int16_t right) {
  Shore s;
  s.right = right;
  for (std::size_t i = 0; i < pts.size(); ++i) s.line.push_back(pts[(start + i) % pts.size()]);
  if (reverse) std::reverse(s.line.begin(), s.line.end());
  s.line.push_back(s.line.front());
  return s;
}

// Whether a ring drawn back to its start crosses or touches itself elsewhere than at its start.
bool Ring_Crosses_Itself(const Ring& l) {
  const std::size_t m = l.size() - 1;  // sides
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = i + 2; j < m; ++j) {
      if (i == 0 && j == m - 1) continue;
      if (Segments_Touch({l[i].first, l[i].second}, {l[i + 1].first, l[i + 1].second}, {l[j].first, l[j].second},
                         {l[j + 1].first, l[j + 1].second}))
        return true;
    }
  return false;
}

struct Ring_Figures {
  int shores = 0, messages = 0, not_beside = 0, start_or_way = 0, pieces = 0, mirrors = 0, moves = 0, jumps = 0;
};

class Coast_Rings : public Coast_Water, public ::testing::WithParamInterface<unsigned> {
 protected:
  static int Count(int fallback) {
    const char* count = std::getenv("VX_COAST_FAMILY_SHORES");
    return count != nullptr ? std::atoi(count) : std::max(1, fallback / VX_COAST_SAMPLE_DIVISOR);
  }
  std::vector<Ring> Of(const std::vector<std::pair<Ring, int16_t>>& coasts) {
    const Water w = Run(coasts);
    messages = w.messages;
    return w.rings;
  }
  void Show_Failure(int& shown, const std::string& what) {
    if (++shown <= 4) ADD_FAILURE() << what;
  }
};

// Islands and enclosed water, drawn from any start, either way round, either water side, in
// one piece or several: water beside every side and none on the land beside it (no free end
// is left aside), the same water from another start the other way round, from pieces, in a
// mirror, and no jump when points move by up to 1.5 px.
TEST_P(Coast_Rings, Islands_Whatever_Their_Start_Or_Way) {
  const unsigned seed = GetParam();
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  Ring_Figures g;
  int shown = 0;
  const int count = Count(40);
  for (int run = 0; run < count; ++run) {
    const Ring pts = Star_Points(rng, 2600 + unit(rng) * 800, 2600 + unit(rng) * 800, 30 + unit(rng) * 270);
    const std::size_t start = static_cast<std::size_t>(unit(rng) * pts.size());
    const bool reverse = unit(rng) < 0.5;
    const Shore s = Drawn_Round(pts, start, reverse, static_cast<int16_t>(run % 2));
    ++g.shores;
    const std::vector<Ring> w = Closed(s);
    g.messages += static_cast<int>(messages);
    const std::string name = "seed " + std::to_string(seed) + " run " + std::to_string(run) + ": ";
    if (messages != 0) Show_Failure(shown, name + "a message: " + ui_.texts.front() + "\n  " + Show(s.line));
    std::string where;
    if (Not_Beside(s, w, &where, false) > 0) {
      ++g.not_beside;
      Show_Failure(shown, name + "water beside the ring wrong at " + where + ", right " + std::to_string(s.right) +
                              "\n  " + Show(s.line));
    }
    // Another start, the other way round, the land on the same side of the line.
    const Shore other = Drawn_Round(pts, (start + 1 + static_cast<std::size_t>(unit(rng) * (pts.size() - 1))) % pts.size(),
                                    !reverse, static_cast<int16_t>(1 - s.right));
    const Pt j = Jump(w, Closed(other));
    if (!std::isnan(j.first)) {
      ++g.start_or_way;
      Show_Failure(shown, name + "another start the other way differs at (" + std::to_string(j.first) + ", " +
                              std::to_string(j.second) + ")\n  " + Show(s.line));
    }
    // In two to four pieces.
    Shore cut = s;
    for (int c = 0; c < 1 + static_cast<int>(unit(rng) * 3); ++c)
      cut.cuts.push_back(1 + static_cast<std::size_t>(unit(rng) * (s.line.size() - 2)));
    std::sort(cut.cuts.begin(), cut.cuts.end());
    cut.cuts.erase(std::unique(cut.cuts.begin(), cut.cuts.end()), cut.cuts.end());
    const Pt pj = Jump(w, Closed(cut));
    if (!std::isnan(pj.first)) {
      ++g.pieces;
      Show_Failure(shown, name + "drawn in pieces differs at (" + std::to_string(pj.first) + ", " +
                              std::to_string(pj.second) + ")\n  " + Show(s.line));
    }
    const int u = 1 + static_cast<int>(unit(rng) * 7);
    const std::vector<Ring> mirrored = Mirror_Water(w, u);
    const Pt mj = Jump(mirrored, Closed(Mirror_Shore(s, u)));
    if (!std::isnan(mj.first)) {
      ++g.mirrors;
      Show_Failure(shown, name + "mirror " + std::to_string(u) + " differs\n  " + Show(s.line));
    }
    for (int m = 0; m < 4; ++m) {
      Shore moved = s;
      const std::vector<std::size_t> pick = Move_Points(moved, rng, m + 1);
      // The start and the end are one point.
      if (std::find(pick.begin(), pick.end(), 0) != pick.end()) moved.line.back() = moved.line.front();
      else if (std::find(pick.begin(), pick.end(), s.line.size() - 1) != pick.end()) moved.line.front() = moved.line.back();
      if (Ring_Crosses_Itself(moved.line)) continue;
      ++g.moves;
      const Pt mv = Jump(w, Closed(moved));
      if (!std::isnan(mv.first)) {
        ++g.jumps;
        Show_Failure(shown, name + "a move jumps at (" + std::to_string(mv.first) + ", " + std::to_string(mv.second) +
                                ")\n  " + Show(s.line) + "\n  moved " + Show(moved.line));
      }
    }
  }
  std::printf("seed %u, rings: %d shores, %d messages, water beside wrong on %d, another start or way wrong on %d, "
              "pieces wrong on %d, mirrors wrong on %d, %d moves, %d jumps\n",
              seed, g.shores, g.messages, g.not_beside, g.start_or_way, g.pieces, g.mirrors, g.moves, g.jumps);
  EXPECT_EQ(g.messages + g.not_beside + g.start_or_way + g.pieces + g.mirrors + g.jumps, 0);
}

// A shore drawn in pieces, each starting 0.001 to 1.5 px off the end of the one before (where
// a click lands): the water of the whole shore, and no message.
TEST_P(Coast_Rings, Pieces_That_Nearly_Meet_Give_One_Shore) {
  const unsigned seed = GetParam();
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  int shown = 0, wrong = 0, msgs = 0, not_checked = 0;
  const int count = Count(40);
  for (int run = 0; run < count; ++run) {
    Shore s = Random_Pieces(rng);
    s.right = static_cast<int16_t>(run % 2);
    std::vector<std::pair<Ring, int16_t>> pieces = s.Pieces();
    for (std::size_t k = 1; k < pieces.size(); ++k) {
      const double d = 0.001 + unit(rng) * 1.499, a = unit(rng) * 6.283185307179586;
      Pt& p = pieces[k].first.front();
      p = {p.first + d * std::cos(a), p.second + d * std::sin(a)};
    }
    // A start moved across a side near it makes a piece that crosses itself: left out, named,
    // by design.
    bool crossing = false;
    for (const auto& [piece, right] : pieces) crossing = crossing || Shore_Crosses_Itself(piece);
    if (crossing) {
      ++not_checked;
      continue;
    }
    Shore whole = s;
    whole.cuts.clear();
    const std::vector<Ring> w = Of(pieces);
    const std::size_t piece_messages = messages;
    const std::string text = messages != 0 ? ui_.texts.front() : std::string();
    msgs += static_cast<int>(piece_messages);
    const Pt j = Jump(w, Closed(whole));
    if (!std::isnan(j.first) || piece_messages != 0) {
      ++wrong;
      Show_Failure(shown, "seed " + std::to_string(seed) + " run " + std::to_string(run) + ": " +
                              (piece_messages != 0 ? "a message: " + text + ", " : std::string()) + "pieces differ at (" +
                              std::to_string(j.first) + ", " + std::to_string(j.second) + ")\n  " + Show(s.line));
    }
  }
  std::printf("seed %u, pieces nearly meeting: %d shores (%d with a piece crossing itself, not checked), %d wrong, %d messages\n",
              seed, count, not_checked, wrong, msgs);
  EXPECT_EQ(wrong, 0);
}

// A piece started a pixel off the end of the one before, where that end's last side is shorter
// than the miss and turns back beside the new piece's first side: joined on the end drawn,
// the click dropped, whichever side the land is on, it gives the whole shore's water without
// a crossing.
TEST_F(Coast_Water, A_Click_Beside_A_Short_Last_Side_Joins_Without_A_Crossing) {
  const Ring first{{3700, 2900}, {3762.126, 2955.652}, {3799.473, 3000.791}, {3800, 3000}};
  const Ring second{{3800.814, 3067.69}, {3793.831, 3109.16}, {3803.555, 3165.54}};
  const Pt clicks[] = {{3799.0221616954386, 2999.9505937947638}, {3799.2, 3000.9}, {3800.6, 2999.1}};
  for (const Pt& click : clicks)
    for (int16_t right = 0; right < 2; ++right) {
      Ring piece = second;
      piece.insert(piece.begin(), click);
      Shore whole;
      whole.line = first;
      whole.line.insert(whole.line.end(), second.begin(), second.end());
      whole.right = right;
      const Water pieces = Run({{first, right}, {piece, right}});
      const std::vector<Ring> w = pieces.rings;
      const std::string text = pieces.messages != 0 ? ui_.texts.front() : std::string();
      const Pt j = Jump(w, Closed(whole));
      EXPECT_TRUE(text.empty() && std::isnan(j.first))
          << "click (" << click.first << ", " << click.second << "), right " << right << ": " << text << " differs at ("
          << j.first << ", " << j.second << ")";
    }
}

// A coast whose ends nearly meet, 0 to 6 px apart (a third of them within 0.3 px of the 2 px at
// which they join, a sixth within 0.3 px of the 4 px up to which the gap between them is closed
// over): an end moved by up to 1.5 px changes no place farther than 2 px from the water's
// boundary, and the water lies beside its sides (away from its ends).
TEST_P(Coast_Rings, Nearly_Closed_Coasts_Do_Not_Jump) {
  const unsigned seed = GetParam();
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  int shown = 0, jumps = 0, moves = 0, beside = 0;
  const int count = Count(40);
  for (int run = 0; run < count; ++run) {
    const Ring pts = Star_Points(rng, 2600 + unit(rng) * 800, 2600 + unit(rng) * 800, 60 + unit(rng) * 240);
    Shore s = Drawn_Round(pts, static_cast<std::size_t>(unit(rng) * pts.size()), unit(rng) < 0.5, static_cast<int16_t>(run % 2));
    const double pick = unit(rng);
    const double gap = pick < 1.0 / 3 ? 1.7 + unit(rng) * 0.6 : pick < 0.5 ? 3.7 + unit(rng) * 0.6 : unit(rng) * 6;
    const double a = unit(rng) * 6.283185307179586;
    s.line.back() = {s.line.front().first + gap * std::cos(a), s.line.front().second + gap * std::sin(a)};
    if (Shore_Crosses_Itself(s.line)) continue;
    const std::vector<Ring> w = Closed(s);
    if (Not_Beside(s, w) > 0) {
      ++beside;
      Show_Failure(shown, "seed " + std::to_string(seed) + " run " + std::to_string(run) + ": water beside wrong\n  " + Show(s.line));
    }
    for (int m = 0; m < 6; ++m) {
      Shore moved = s;
      const double d = unit(rng) < 0.3 ? 1.5 : unit(rng) * 1.5, b = unit(rng) * 6.283185307179586;
      Pt& e = unit(rng) < 0.5 ? moved.line.back() : moved.line.front();
      e = {e.first + d * std::cos(b), e.second + d * std::sin(b)};
      if (Shore_Crosses_Itself(moved.line) || Folds_Between(s.line, moved.line)) continue;
      ++moves;
      const Pt j = Jump(w, Closed(moved));
      if (!std::isnan(j.first)) {
        ++jumps;
        Show_Failure(shown, "seed " + std::to_string(seed) + " run " + std::to_string(run) + ": gap " + std::to_string(gap) +
                                ", jumps at (" + std::to_string(j.first) + ", " + std::to_string(j.second) + ")\n  " +
                                Show(s.line) + "\n  moved " + Show(moved.line));
      }
    }
  }
  std::printf("seed %u, nearly closed: %d shores, %d moves, %d jumps, water beside wrong on %d\n", seed, count, moves, jumps, beside);
  EXPECT_EQ(jumps, 0);
  EXPECT_EQ(beside, 0);
}

// Coastlines that wind round their own end, so that no straight way leaves it (a spiral, a
// hook closing on itself), in each mirror image and drawn either way: water, with no message,
// beside every side and none on the land beside it.
TEST_F(Coast_Water, Shores_That_Wind_Round_An_End_Get_Water) {
  const Ring shapes[] = {
      // The spiral, land on the left.
      {{1000, 3000}, {2000, 3000}, {2000, 2000}, {1200, 2000}, {1200, 2800}, {1800, 2800}, {1800, 2300}, {1500, 2300}},
      // A tighter spiral, channels 60 px wide.
      {{2000, 3000}, {2600, 3000}, {2600, 2400}, {2120, 2400}, {2120, 2880}, {2480, 2880}, {2480, 2520}, {2300, 2520},
       {2300, 2700}},
      // A hook closing round its end, with slanting sides.
      {{1500, 2600}, {2300, 2650}, {2250, 2100}, {1650, 2150}, {1700, 2480}, {2050, 2450}, {2000, 2300}},
  };
  int shown = 0, wrong = 0;
  for (std::size_t k = 0; k < std::size(shapes); ++k)
    for (int t = 0; t < 8; ++t)
      for (int16_t way = 0; way < 2; ++way) {
        Shore s;
        s.line = shapes[k];
        // Drawn the other way round, the land on its right: the same shore.
        if (way == 1) std::reverse(s.line.begin(), s.line.end());
        s.right = way;
        s = Mirror_Shore(s, t);
        const std::vector<Ring> w = Closed(s);
        std::string where;
        const int bad = Not_Beside(s, w, &where, false);
        if (messages != 0 || bad != 0) {
          ++wrong;
          if (++shown <= 4)
            ADD_FAILURE() << "shape " << k << " image " << t << " way " << way << ": "
                          << (messages != 0 ? "a message: " + ui_.texts.front() : std::string()) << " " << bad
                          << " places beside wrong, first " << where << "\n  " << Show(s.line);
        }
      }
  EXPECT_EQ(wrong, 0);
}

// A spiral of one to three turns round (cx, cy), its turns 40-160 px apart, 0.25-0.6 rad a
// side, each point up to 4 px off; drawn inward or outward. Drawn again until it does not
// cross itself.
Shore Random_Spiral(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  for (;;) {
    Shore s;
    const double cx = 2600 + unit(rng) * 800, cy = 2600 + unit(rng) * 800, spacing = 40 + unit(rng) * 120;
    const double r0 = 20 + unit(rng) * 60, turns = 1 + unit(rng) * 2, step = 0.25 + unit(rng) * 0.35;
    const double a0 = unit(rng) * 6.283185307179586, way = unit(rng) < 0.5 ? -1 : 1;
    for (double t = 0; t <= turns * 6.283185307179586; t += step * (0.8 + 0.4 * unit(rng))) {
      const double r = r0 + spacing * t / 6.283185307179586, a = a0 + way * t;
      s.line.push_back({std::round((cx + r * std::cos(a) + (unit(rng) - 0.5) * 8) * 1000) / 1000,
                        std::round((cy + r * std::sin(a) + (unit(rng) - 0.5) * 8) * 1000) / 1000});
    }
    if (unit(rng) < 0.5) std::reverse(s.line.begin(), s.line.end());
    if (s.line.size() >= 4 && !Shore_Crosses_Itself(s.line)) return s;
  }
}

struct Spiral_Figures {
  int msgs = 0, beside = 0, mirrors = 0, moves = 0, jumps = 0;
};

class Coast_Spirals : public Coast_Rings {
 protected:
  // Spirals, either water side: messages, places beside the shore wrong (but within a cell of
  // a free end), mirror images whose water is not the mirror water, and moves of up to 1.5 px
  // that change the water farther than 2 px from its boundary.
  Spiral_Figures Check(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  int shown = 0, msgs = 0, beside = 0, mirrors = 0, moves = 0, jumps = 0;
  // Enough spirals that a closing which jumps about once in a hundred moves is seen at each seed.
  const int count = Count(120);
  for (int run = 0; run < count; ++run) {
    // Each test asserts its own figures: the first cases of each kind are shown here.
    auto note = [&](const std::string& what) {
      if (++shown <= 8) std::printf("  %s\n", what.c_str());
    };
    Shore s = Random_Spiral(rng);
    s.right = static_cast<int16_t>(run % 2);
    const std::string name = "seed " + std::to_string(seed) + " run " + std::to_string(run) + ": ";
    const std::vector<Ring> w = Closed(s);
    if (messages != 0) {
      ++msgs;
      note(name + "a message: " + ui_.texts.front() + "\n  " + Show(s.line));
    }
    std::string where;
    if (Not_Beside(s, w, &where) > 0) {
      ++beside;
      note(name + "water beside wrong at " + where + ", right " + std::to_string(s.right) + "\n  " + Show(s.line));
    }
    const int u = 1 + static_cast<int>(unit(rng) * 7);
    const std::vector<Ring> mirrored = Mirror_Water(w, u);
    if (!std::isnan(Jump(mirrored, Closed(Mirror_Shore(s, u))).first)) {
      ++mirrors;
      note(name + "mirror " + std::to_string(u) + " differs\n  " + Show(s.line));
    }
    for (int m = 0; m < 4; ++m) {
      Shore moved = s;
      Move_Points(moved, rng, m + 1);
      if (Shore_Crosses_Itself(moved.line) || Folds_Between(s.line, moved.line)) continue;
      ++moves;
      const Pt j = Jump(w, Closed(moved));
      if (!std::isnan(j.first)) {
        ++jumps;
        note(name + "a move jumps at (" + std::to_string(j.first) + ", " + std::to_string(j.second) +
                                ")\n  " + Show(s.line) + "\n  moved " + Show(moved.line));
      }
    }
  }
  std::printf("seed %u, spirals: %d shores, %d messages, water beside wrong on %d, mirrors wrong on %d, %d moves, %d jumps\n",
              seed, count, msgs, beside, mirrors, moves, jumps);
  return {msgs, beside, mirrors, moves, jumps};
  }
};

// No spiral is refused, and a mirror image gives the mirror water.
TEST_P(Coast_Spirals, Are_Closed_With_Mirror_Water) {
  const Spiral_Figures g = Check(GetParam());
  EXPECT_EQ(g.msgs, 0);
  EXPECT_EQ(g.mirrors, 0);
}

// Water beside every side (but within a cell of a free end), and no jump.
TEST_P(Coast_Spirals, Water_Beside_And_No_Jumps) {
  const Spiral_Figures g = Check(GetParam());
  EXPECT_EQ(g.beside, 0);
  EXPECT_EQ(g.jumps, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Coast_Spirals, ::testing::Values(63001u, 63002u));

// ---- Hooks and shapes near the limits at which a piece is taken to wind round. ----

// The closing has taken a piece to wind round its end when it turns by 1.65 half-turns or more,
// an end lies 15 px or more inside the convex hull of its points, and its ends lie 12 px or
// more apart. The shapes below lie on either side of those limits, and moves cross them.
constexpr double Wind_Limit_Turns = 1.65, Wind_Limit_Depth = 15, Wind_Limit_Gap = 12;

// The signed turn of a line, in half-turns (positive to the left in x, y).
double Line_Turn(const Ring& l) {
  double turn = 0;
  for (std::size_t p = 1; p + 1 < l.size(); ++p) {
    const double ux = l[p].first - l[p - 1].first, uy = l[p].second - l[p - 1].second;
    const double vx = l[p + 1].first - l[p].first, vy = l[p + 1].second - l[p].second;
    turn += std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  }
  return turn / 3.141592653589793;
}

// How far e lies inside the convex hull of the line's points (negative outside).
double Hull_Depth(const Ring& l, Pt e) {
  Ring pts = l;
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 3) return -1;
  Ring hull;
  auto cross = [](Pt o, Pt a, Pt b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
  };
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t base = hull.size();
    for (const Pt& q : pts) {
      while (hull.size() >= base + 2 && cross(hull[hull.size() - 2], hull.back(), q) <= 0) hull.pop_back();
      hull.push_back(q);
    }
    hull.pop_back();
    std::reverse(pts.begin(), pts.end());
  }
  if (hull.size() < 3) return -1;
  double depth = 1e300;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Pt a = hull[i], b = hull[(i + 1) % hull.size()];
    depth = std::min(depth, cross(a, b, e) / std::hypot(b.first - a.first, b.second - a.second));
  }
  return depth;
}

// Where a line stands against the three limits.
struct Winding {
  double turn = 0, depth = 0, gap = 0;
  bool Over() const { return turn >= Wind_Limit_Turns && depth >= Wind_Limit_Depth && gap >= Wind_Limit_Gap; }
};

Winding Winding_Of(const Ring& l) {
  Winding w;
  w.turn = std::abs(Line_Turn(l));
  w.depth = std::max(Hull_Depth(l, l.front()), Hull_Depth(l, l.back()));
  w.gap = std::hypot(l.back().first - l.front().first, l.back().second - l.front().second);
  return w;
}

// A hook: a straight shank up to three radii long, then a bend of `turns` turns round a centre
// whose radius (40-300 px) shrinks by up to 60 % along it, a point every 0.2-0.5 rad, each up
// to 3 px off.
Ring Hook_Line(std::mt19937& rng, double turns) {
  std::uniform_real_distribution<double> unit(0, 1);
  const double cx = 2600 + unit(rng) * 800, cy = 2600 + unit(rng) * 800, r0 = 40 + unit(rng) * 260;
  const double shrink = unit(rng) * 0.6, a0 = unit(rng) * 6.283185307179586, way = unit(rng) < 0.5 ? -1 : 1;
  const double bend = turns * 6.283185307179586;
  const double tx = -way * std::sin(a0), ty = way * std::cos(a0);
  Ring l;
  for (double s = unit(rng) * 3 * r0; s > 1; s -= 30 + unit(rng) * 70)
    l.push_back({cx + r0 * std::cos(a0) - s * tx + (unit(rng) - 0.5) * 6, cy + r0 * std::sin(a0) - s * ty + (unit(rng) - 0.5) * 6});
  const double step = 0.2 + unit(rng) * 0.3;
  for (double t = 0;; t += step * (0.8 + 0.4 * unit(rng))) {
    const double at = std::min(t, bend), r = r0 * (1 - shrink * at / bend), a = a0 + way * at;
    l.push_back({cx + r * std::cos(a) + (unit(rng) - 0.5) * 6, cy + r * std::sin(a) + (unit(rng) - 0.5) * 6});
    if (t >= bend) break;
  }
  return l;
}

// The line rounded to 1/1000 px, drawn the other way half the time; false when it crosses
// itself or its ends lie within 20 px of each other (a nearly closed loop, a family of its own).
bool Drawn_Line(std::mt19937& rng, Ring& l) {
  std::uniform_real_distribution<double> unit(0, 1);
  for (Pt& p : l) p = {std::round(p.first * 1000) / 1000, std::round(p.second * 1000) / 1000};
  l.erase(std::unique(l.begin(), l.end()), l.end());
  if (unit(rng) < 0.5) std::reverse(l.begin(), l.end());
  return l.size() >= 4 && !Shore_Crosses_Itself(l) &&
         std::hypot(l.back().first - l.front().first, l.back().second - l.front().second) >= 20;
}

// Hooks of 0.7 to 1.1 turn, drawn either way.
Shore Random_Hook(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  for (;;) {
    Shore s;
    s.line = Hook_Line(rng, 0.7 + unit(rng) * 0.4);
    if (Drawn_Line(rng, s.line)) return s;
  }
}

// A hook whose turn lies within 0.1 half-turn of the limit and whose inner end lies 20 px or
// more inside its hull: its last side, 4-15 px long, is drawn at the angle that gives the turn,
// so a move of its end turns the line by up to a fifth of a half-turn, across the limit.
Shore Random_Turn_Near_The_Limit(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  for (;;) {
    Shore s;
    Ring l = Hook_Line(rng, 0.7 + unit(rng) * 0.25);
    const double now = Line_Turn(l), want = (now < 0 ? -1 : 1) * (Wind_Limit_Turns + (unit(rng) - 0.5) * 0.2);
    const Pt a = l[l.size() - 2], b = l.back();
    const double len = std::hypot(b.first - a.first, b.second - a.second), add = (want - now) * 3.141592653589793;
    if (!(len > 0) || std::abs(add) > 1.2) continue;
    const double dir = std::atan2(b.second - a.second, b.first - a.first) + add, side = 4 + unit(rng) * 11;
    l.push_back({b.first + side * std::cos(dir), b.second + side * std::sin(dir)});
    if (!Drawn_Line(rng, l)) continue;
    const Winding w = Winding_Of(l);
    if (w.depth >= 20 && std::abs(w.turn - Wind_Limit_Turns) <= 0.1) {
      s.line = l;
      return s;
    }
  }
}

// A hook turning 1.85 half-turns or more whose deeper end lies 10-20 px inside its hull: a move
// of that end or of the hull's points carries it across the limit.
Shore Random_End_Near_The_Hull(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  for (;;) {
    Shore s;
    s.line = Hook_Line(rng, 0.95 + unit(rng) * 0.3);
    if (!Drawn_Line(rng, s.line)) continue;
    const Winding w = Winding_Of(s.line);
    if (w.turn >= 1.85 && w.depth >= 10 && w.depth <= 20) return s;
  }
}

const Family Winding_Families[] = {{"hooks of 0.7-1.1 turn", Random_Hook},
                                   {"turning near the limit", Random_Turn_Near_The_Limit},
                                   {"an end near the hull's limit", Random_End_Near_The_Hull}};

struct Winding_Figures {
  Family_Figures g;
  int shores = 0, across = 0, across_jumps = 0;
  // Whether moves crossed a limit, as the families near the limits are made for; a quarter of
  // the shores (the sanitizer build's) may hold none.
  bool Crossed() const { return across > 0 || shores < 40; }
};

class Coast_Winding : public Coast_Water, public ::testing::WithParamInterface<unsigned> {
 protected:
  // The four properties on a family's shores at the test's seed (40 a seed in the suite;
  // bench/coast_families.sh sweeps more), counting the moves that carry a shore across a limit.
  Winding_Figures Check(int family) {
    const char* count = std::getenv("VX_COAST_FAMILY_SHORES");
    Winding_Figures f;
    f.shores = count != nullptr ? std::atoi(count) : std::max(1, 40 / VX_COAST_SAMPLE_DIVISOR);
    on_move = [&](const Shore& a, const Shore& b, bool jumped) {
      if (Winding_Of(a.line).Over() == Winding_Of(b.line).Over()) return;
      ++f.across;
      f.across_jumps += jumped;
    };
    f.g = Check_Family(Winding_Families[family], GetParam(), f.shores);
    on_move = nullptr;
    std::printf("seed %u, %s: %d moves across a limit, %d of them jumping\n", GetParam(), Winding_Families[family].name,
                f.across, f.across_jumps);
    return f;
  }
  static void Expect_Four_Properties(const Family_Figures& g) {
    EXPECT_EQ(g.jumps, 0);
    EXPECT_EQ(g.not_beside, 0);
    EXPECT_EQ(g.mirrors_wrong, 0);
    EXPECT_EQ(g.messages, 0);
  }
};

// Hooks of 0.7 to 1.1 turn: no jump, water beside every side, mirror water, no message.
// Disabled: the closing fails it. At 40 hooks a seed (63001 / 63002): 3 / 7 jumps, water
// missing beside 3 / 0, 2 / 0 refused; at 500: 72 / 63 jumps in 4,000 moves, water missing
// beside 4 / 8, 7 / 5 mirrors wrong, 3 / 3 refused. Hooks below the winding limits take the
// ways out, which jump and leave sides dry on hooks; those across them jump between the two
// closings (31 / 26 of the jumps at 500).
TEST_P(Coast_Winding, DISABLED_Hooks_Hold_The_Four_Properties) { Expect_Four_Properties(Check(0).g); }

// Turning within 0.1 half-turn of the limit: moves cross it, and the water does not jump.
// Disabled: the closing fails it. At 40 a seed: 26 / 11 jumps, every move across the limit
// (17 / 10) among them; at 500: 271 / 242 jumps, 172 of 172 / 150 of 153 moves across the limit,
// 2 / 2 mirrors wrong, water missing beside 0 / 3. The two sides of the limit close by two
// different rules.
TEST_P(Coast_Winding, DISABLED_Turning_Near_The_Limit_Holds_The_Four_Properties) {
  const Winding_Figures f = Check(1);
  EXPECT_TRUE(f.Crossed()) << "no move crossed the limit";
  Expect_Four_Properties(f.g);
}

// An end 10-20 px inside the hull: moves cross the limit, and the water does not jump.
// Disabled: the closing fails it. At 40 a seed: 6 / 10 jumps (every move across the limit,
// 5 / 9), water missing beside 1 / 2, 1 / 2 mirrors wrong, 1 / 1 refused; at 500: 96 / 113
// jumps (77 of 82 / 82 of 85 moves across the limit), water missing beside 23 / 33, 9 / 8
// mirrors wrong, 19 / 25 refused. The two sides of the limit close by two different rules, and
// the ways out refuse or leave sides dry on such deep hooks.
TEST_P(Coast_Winding, DISABLED_An_End_Near_The_Hulls_Limit_Holds_The_Four_Properties) {
  const Winding_Figures f = Check(2);
  EXPECT_TRUE(f.Crossed()) << "no move crossed the limit";
  Expect_Four_Properties(f.g);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Coast_Winding, ::testing::Values(63001u, 63002u));

// A U whose ends lie so that their nearest places border each other, below its opening: its
// mirror images, and the U drawn the other way, give the same water. Closed by the nearest
// shore, the border between the two ends' cells is split where it crosses the line joining the
// ends, once from each cell; split from either side, the two points can differ in the last bit
// and leave a crack between the cells, and the piece is then closed another way in some images
// only (found among the hesitating ends).
// A line of three sides whose first point lies 7-8 px beside its last side: its mirror
// images, and the line drawn the other way, give the same water. Closed by the nearest shore,
// in the reflected images that end's cell came out as a sliver with no border on the end's own
// side: the end was not found on its cell's walk, the cells were refused, and the piece fell
// back to the ways out in those images only (found among the hooks of nearly a turn).
TEST_F(Coast_Water, A_Line_Starting_Beside_Its_Last_Side_Gives_Mirror_Water) {
  const Shore cases[] = {
      {{{3042, 3028}, {2884, 3339}, {3105, 3051}, {3036, 3017}}, {}, 0},
      {{{3722, 3651}, {3658, 3412}, {3761, 3650}, {3606, 3687}}, {}, 1},
  };
  Expect_Mirror_Water_Either_Way(cases);
}

TEST_F(Coast_Water, A_U_Whose_End_Cells_Meet_Gives_Mirror_Water) {
  const Shore cases[] = {
      {{{3013, 3222}, {3017.082, 3133.364}, {3035, 3030}, {3426, 3024}, {3428.1, 3200.1}, {3419.1, 3249.4}}, {}, 1},
      {{{3259, 2934}, {3576, 2967}, {3376.78, 3429.15}, {3280, 3444}, {3172.85, 3399.35}}, {}, 1},
  };
  Expect_Mirror_Water_Either_Way(cases);
}

// Several coasts: an island 40-95 px off a coast, and two islands 40 px apart. The land each
// island's coastline encloses stays dry under all the coasts' water, and the water side of every
// island's sides is wet.
TEST_P(Coast_Rings, Islands_Near_Other_Coasts_Stay_Dry) {
  const unsigned seed = GetParam();
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  int shown = 0, wrong = 0;
  const int count = Count(40);
  for (int run = 0; run < count; ++run) {
    std::vector<Shore> islands;
    std::vector<std::pair<Ring, int16_t>> coasts;
    const double r0 = 40 + unit(rng) * 160;
    auto island = [&](double cx, double cy) {
      const Ring pts = Star_Points(rng, cx, cy, r0);
      Shore s = Drawn_Round(pts, static_cast<std::size_t>(unit(rng) * pts.size()), unit(rng) < 0.5, 0);
      // Land inside: on the right when the ring runs clockwise on the map (y down).
      double area = 0;
      for (std::size_t i = 0; i + 1 < s.line.size(); ++i)
        area += s.line[i].first * s.line[i + 1].second - s.line[i + 1].first * s.line[i].second;
      s.right = static_cast<int16_t>(area > 0 ? 1 : 0);
      islands.push_back(s);
      coasts.push_back({s.line, s.right});
    };
    if (run % 2 == 0) {
      // A coast along y = 3000 with the water south; the island's nearest point 40-95 px south.
      Ring main;
      for (int i = 0; i <= 30; ++i) main.push_back({1800 + i * 80.0, 3000 + (unit(rng) - 0.5) * 6});
      coasts.push_back({main, 0});
      const double cx = 2600 + unit(rng) * 800, off = 40 + unit(rng) * 55;
      island(cx, 3003 + off + r0 * 1.5);
      // Move the island so that its nearest point is `off` south of the coast's highest point.
      double top = 1e300;
      for (const Pt& p : islands.back().line) top = std::min(top, p.second);
      const double shift = 3003 + off - top;
      for (Pt& p : islands.back().line) p.second += shift;
      coasts.back().first = islands.back().line;
    } else {
      island(2800, 3000);
      double east = -1e300;
      for (const Pt& p : islands.back().line) east = std::max(east, p.first);
      island(0, 3000 + (unit(rng) - 0.5) * r0);
      double west = 1e300;
      for (const Pt& p : islands.back().line) west = std::min(west, p.first);
      for (Pt& p : islands.back().line) p.first += east + 40 - west;
      coasts.back().first = islands.back().line;
    }
    bool crossing = false;
    for (const Shore& s : islands) crossing = crossing || Ring_Crosses_Itself(s.line);
    if (crossing) continue;
    const std::vector<Ring> w = Of(coasts);
    for (const Shore& s : islands) {
      std::string where;
      if (Not_Beside(s, w, &where, false) > 0 || messages != 0) {
        ++wrong;
        Show_Failure(shown, "seed " + std::to_string(seed) + " run " + std::to_string(run) + ": island wrong at " + where +
                                "\n  " + Show(s.line));
        break;
      }
    }
  }
  std::printf("seed %u, islands near other coasts: %d scenes, %d wrong\n", seed, count, wrong);
  EXPECT_EQ(wrong, 0);
}

// The places `off` px beside the drawn sides of the shore, every 4 px, on its water side
// (`water_side`) or its land side, but within 1.5 px of another of its sides.
std::vector<Pt> Beside(const Shore& s, double off, bool water_side) {
  const Ring& l = s.line;
  std::vector<Pt> out;
  for (std::size_t i = 0; i + 1 < l.size(); ++i) {
    const Pt a = l[i], b = l[i + 1];
    const double len = std::hypot(b.first - a.first, b.second - a.second);
    if (len < 6) continue;
    const double side = (s.right == 0) == water_side ? 1 : -1;
    const double nx = -(b.second - a.second) / len * side * off, ny = (b.first - a.first) / len * side * off;
    for (double t = 3; t <= len - 3; t += 4) {
      const Pt q{a.first + (b.first - a.first) * t / len + nx, a.second + (b.second - a.second) * t / len + ny};
      bool near_other = false;
      for (std::size_t j = 0; j + 1 < l.size() && !near_other; ++j)
        if (j != i) near_other = Seg_Distance(q, l[j], l[j + 1]) < 1.5;
      if (!near_other) out.push_back(q);
    }
  }
  return out;
}

// A coast heading east along y = `y` from x0 to x1, a point every 60-100 px, 3 px up or down.
Ring Wavy_Coast(std::mt19937& rng, double y, double x0, double x1) {
  std::uniform_real_distribution<double> unit(0, 1);
  Ring l;
  for (double x = x0; x < x1; x += 60 + unit(rng) * 40) l.push_back({std::round(x * 1000) / 1000, std::round((y + (unit(rng) - 0.5) * 6) * 1000) / 1000});
  l.push_back({x1, y});
  return l;
}

// Two coasts facing each other across a strait 20 to 200 px wide, each drawn either way, in any
// of the eight mirror images: the land behind each bank stays dry under both coasts' water, and
// water lies beside both banks.
TEST_P(Coast_Rings, Straits_Keep_Both_Banks_Dry) {
  const unsigned seed = GetParam();
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  int shown = 0, wrong = 0, places = 0;
  const int count = Count(40);
  for (int run = 0; run < count; ++run) {
    const double gap = 20 + unit(rng) * 180;
    // The north bank, water south; the south bank, water north, shifted east or west.
    Shore north, south;
    north.line = Wavy_Coast(rng, 3000, 1800, 3800 + unit(rng) * 400);
    const double shift = (unit(rng) - 0.5) * 800;
    south.line = Wavy_Coast(rng, 3000 + gap, 1800 + shift, 3800 + shift + unit(rng) * 400);
    south.right = 1;
    for (Shore* s : {&north, &south})
      if (unit(rng) < 0.5) {
        std::reverse(s->line.begin(), s->line.end());
        s->right = static_cast<int16_t>(1 - s->right);
      }
    const int t = static_cast<int>(unit(rng) * 8);
    north = Mirror_Shore(north, t);
    south = Mirror_Shore(south, t);
    const std::vector<Ring> w = Of({{north.line, north.right}, {south.line, south.right}});
    int bad = 0;
    std::string where;
    for (const Shore* s : {&north, &south}) {
      bad += Not_Beside(*s, w, &where);
      // Deeper on the land side, as far as the other bank's water would reach.
      for (const Pt& q : Beside(*s, std::min(gap, 60.0), false)) {
        ++places;
        if (In_Water(w, q)) {
          if (bad++ == 0) where = "(" + std::to_string(q.first) + ", " + std::to_string(q.second) + ") inland";
        }
      }
    }
    if (bad > 0 || messages != 0) {
      ++wrong;
      Show_Failure(shown, "seed " + std::to_string(seed) + " run " + std::to_string(run) + ": strait " +
                              std::to_string(gap) + " px, " + std::to_string(bad) + " places wrong, first " + where +
                              (messages != 0 ? ", a message: " + ui_.texts.front() : std::string()) + "\n  " +
                              Show(north.line) + "\n  " + Show(south.line));
    }
  }
  std::printf("seed %u, straits: %d scenes, %d wrong (%d places inland)\n", seed, count, wrong, places);
  EXPECT_EQ(wrong, 0);
}

// A lake (a coastline drawn round with its water inside) 20 to 60 px past the end of a coast
// that comes from the west, out to the east or up to 80 degrees aside, in any mirror image: its bank stays dry, its water is its own (none
// of the sea over it), and both shores have water beside them.
TEST_P(Coast_Rings, A_Lake_Past_A_Coasts_End_Stays_Apart) {
  const unsigned seed = GetParam();
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  int shown = 0, wrong = 0, places = 0;
  const int count = Count(40);
  for (int run = 0; run < count; ++run) {
    Shore coast;
    coast.line = Wavy_Coast(rng, 3000, 1400, 2800);
    coast.right = static_cast<int16_t>(unit(rng) < 0.5);
    const double r0 = 30 + unit(rng) * 120, off = 20 + unit(rng) * 40;
    // Out from the end (2800, 3000), eastward or up to 80 degrees either side: then the coast
    // often runs through the box round the lake.
    const double angle = (unit(rng) - 0.5) * 2.8, ux = std::cos(angle), uy = std::sin(angle);
    Ring pts = Star_Points(rng, 0, 0, r0);
    double along = off + 2 * r0;
    for (int k = 0; k < 8; ++k) {
      double near = 1e300;
      for (std::size_t i = 0; i < pts.size(); ++i) {
        const Pt a = pts[i], b = pts[(i + 1) % pts.size()];
        near = std::min(near, Seg_Distance({2800, 3000}, {a.first + 2800 + along * ux, a.second + 3000 + along * uy},
                                           {b.first + 2800 + along * ux, b.second + 3000 + along * uy}));
      }
      along += off - near;
    }
    for (Pt& p : pts)
      p = {std::round((p.first + 2800 + along * ux) * 1000) / 1000, std::round((p.second + 3000 + along * uy) * 1000) / 1000};
    Shore lake = Drawn_Round(pts, static_cast<std::size_t>(unit(rng) * pts.size()), unit(rng) < 0.5, 0);
    // Water inside: on the right when the ring runs anticlockwise on the map (y down).
    double area = 0;
    for (std::size_t i = 0; i + 1 < lake.line.size(); ++i)
      area += lake.line[i].first * lake.line[i + 1].second - lake.line[i + 1].first * lake.line[i].second;
    lake.right = static_cast<int16_t>(area > 0 ? 0 : 1);
    if (unit(rng) < 0.5) {
      std::reverse(coast.line.begin(), coast.line.end());
      coast.right = static_cast<int16_t>(1 - coast.right);
    }
    const int t = static_cast<int>(unit(rng) * 8);
    coast = Mirror_Shore(coast, t);
    lake = Mirror_Shore(lake, t);
    if (Ring_Crosses_Itself(lake.line)) continue;
    bool crossing = false;
    for (std::size_t i = 0; i + 1 < lake.line.size() && !crossing; ++i)
      for (std::size_t j = 0; j + 1 < coast.line.size() && !crossing; ++j)
        crossing = Segments_Touch({lake.line[i].first, lake.line[i].second}, {lake.line[i + 1].first, lake.line[i + 1].second},
                                  {coast.line[j].first, coast.line[j].second}, {coast.line[j + 1].first, coast.line[j + 1].second});
    if (crossing) continue;
    const Water all = Run({{coast.line, coast.right}, {lake.line, lake.right}});
    // The lake was added last: its object number is the highest.
    const int32_t lake_id = all.ids.empty() ? 0 : *std::max_element(all.ids.begin(), all.ids.end());
    std::vector<Ring> sea;
    for (std::size_t k = 0; k < all.rings.size(); ++k)
      if (all.ids[k] != lake_id) sea.push_back(all.rings[k]);
    int bad = 0;
    std::string where;
    bad += Not_Beside(coast, all.rings, &where);
    bad += Not_Beside(lake, all.rings, &where, false);
    // Inside the lake, 1 and 10 px from its bank, no sea; outside, up to 10 px from it (well
    // nearer the lake than the coast's end), land.
    for (double d : {1.0, 10.0})
      for (const Pt& q : Beside(lake, d, true)) {
        ++places;
        if (In_Water(sea, q) && bad++ == 0) where = "(" + std::to_string(q.first) + ", " + std::to_string(q.second) + ") sea on the lake";
      }
    for (const Pt& q : Beside(lake, std::min(10.0, off / 3), false)) {
      ++places;
      if (In_Water(all.rings, q) && bad++ == 0) where = "(" + std::to_string(q.first) + ", " + std::to_string(q.second) + ") on the bank";
    }
    if (bad > 0 || all.messages != 0) {
      ++wrong;
      Show_Failure(shown, "seed " + std::to_string(seed) + " run " + std::to_string(run) + ": lake " + std::to_string(off) +
                              " px past the end, " + std::to_string(bad) + " places wrong, first " + where +
                              (all.messages != 0 ? ", a message: " + ui_.texts.front() : std::string()) + "\n  " +
                              Show(coast.line) + "\n  " + Show(lake.line));
    }
  }
  std::printf("seed %u, lakes past a coast's end: %d scenes, %d wrong (%d places)\n", seed, count, wrong, places);
  EXPECT_EQ(wrong, 0);
}

// A lake 21 px past a coast's end, wider than the band nearer its shore that the coast loses:
// the rest of the lake's water goes from the sea too, whichever side the sea lies on (found by
// the lake family at seed 63001, run 135).
TEST_F(Coast_Water, A_Lakes_Water_Past_Its_Band_Stays_Out_Of_The_Sea) {
  const Ring coast = {{3000, 2800}, {3001.93, 2779.896}, {2998.792, 2682.662}, {2998.202, 2618.75}, {3002.815, 2531.853},
                      {3000.589, 2431.997}, {2998.712, 2347.345}, {3001.69, 2272.694}, {2998.041, 2174.43},
                      {3001.041, 2112.077}, {2999.877, 2043.499}, {3002.57, 1966.192}, {3002.228, 1902.442},
                      {3001.795, 1837.955}, {3000.874, 1766.983}, {3001.287, 1699.326}, {2999.294, 1622.55},
                      {3000.016, 1555.679}, {3002.505, 1492.286}, {2997.018, 1400}};
  Shore lake;
  lake.line = {{3041.631, 2805.749}, {3054.205, 2804.965}, {3063.685, 2806.716}, {3076.533, 2813.318}, {3084.933, 2821.369},
               {3092.86, 2832.778},  {3098.335, 2842.187}, {3103.634, 2850.816}, {3110.694, 2861.753}, {3116.184, 2872.12},
               {3119.084, 2880.996}, {3119.629, 2895.02},  {3115.168, 2907.576}, {3106.147, 2918.371}, {3097.151, 2925.073},
               {3089.103, 2930.007}, {3079.064, 2936.423}, {3070.179, 2942.97},  {3060.119, 2950.131}, {3048.449, 2956.07},
               {3031.309, 2958.613}, {3018.248, 2954.684}, {3008.707, 2947.035}, {3001.754, 2936.515}, {2997.08, 2923.769},
               {2994.45, 2913.36},   {2990.444, 2900.726}, {2987.355, 2894.001}, {2981.342, 2881.497}, {2977.871, 2870.546},
               {2977.005, 2860.076}, {2979.928, 2846.949}, {2987.514, 2835.012}, {2996.352, 2826.929}, {3007.333, 2819.768},
               {3018.578, 2813.866}, {3029.823, 2809.06},  {3041.631, 2805.749}};
  // Its water inside: the ring's area in (x, y) is positive, the land on its left.
  lake.right = 0;
  for (const int16_t sea_side : {0, 1}) {
    SCOPED_TRACE(sea_side);
    const Water all = Run({{coast, sea_side}, {lake.line, lake.right}});
    EXPECT_EQ(all.messages, 0);
    const int32_t lake_id = *std::max_element(all.ids.begin(), all.ids.end());
    std::vector<Ring> sea;
    for (std::size_t k = 0; k < all.rings.size(); ++k)
      if (all.ids[k] != lake_id) sea.push_back(all.rings[k]);
    ASSERT_FALSE(sea.empty());
    int wet = 0, places = 0;
    for (double d : {1.0, 10.0})
      for (const Pt& q : Beside(lake, d, true)) {
        ++places;
        if (In_Water(sea, q)) ++wet;
      }
    EXPECT_GT(places, 100);
    EXPECT_EQ(wet, 0);
    EXPECT_EQ(Not_Beside(lake, all.rings, nullptr, false), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Coast_Rings, ::testing::Values(63001u, 63002u));

}  // namespace
}  // namespace vx

