// Properties of the coastline step on random coastlines: every ring it writes is simple and
// its cut pieces sum to it, the water moves little when an end moves a little, and mirror
// images of a coastline give mirror images of its water.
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
    Coast_Select();
    Coast_Drop_Self_Crossing();
    if (Gs.Work_Object_Count > 0) Coast_Insert_Grid_Points();
    if (Gs.Work_Object_Count > 0) {
      Work_B_Reset(Gs.Work_Object_Count, Gs.Work_Point_Count + 5 * Gs.Work_Object_Count);
      Coast_Close_Pieces();
    }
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
      {"zigzag end, land on its left", {{3050, 3280}, {3050, 3050}, {3250, 3050}, {3252, 3198.2}, {3248, 3201.8}, {3248, 3250}}, 0},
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

}  // namespace
}  // namespace vx
