// Properties of the coastline step: every ring it writes is simple and its cut pieces sum to
// it, the water moves little when an end near a cell line moves a little, and mirror images
// of a coastline give mirror images of its water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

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
  void Pump_Events() override {}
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
      const double ring = test::Ring_Area(w.rings[i]);
      const bool simple = Ring_Simple(w.rings[i]);
      const bool sums = std::abs(w.piece_areas[i] - std::abs(ring)) <= 1e-6 * std::abs(ring) + 1e-6;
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

// Moving an end of a coastline by up to 1.5 px moves its water by at most the area swept by
// its end segment.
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
        // Snapping each point to 1/255 of a cell moves the two end segments' area by at most
        // that unit times their length.
        const double slack = swept + 2 * swept / 1.5 * 100 / 255 + 1e-6;
        if (diff > slack || v.messages != w.messages) {
          ++bad;
          line_bad = true;
          cells.push_back(diff / 10000);
          if (bad <= 5)
            ADD_FAILURE() << "run " << run << " end " << e << " move " << m << ": water " << w.Area() << " then "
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

}  // namespace
}  // namespace vx
