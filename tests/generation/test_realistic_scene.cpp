// The whole generation, as the user starts it, over a realistic region (a twentieth of a
// full one): no message, every output written, and every object found in its output.
// The stand-in tools copy each source into its output, so the outputs are read here.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <array>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "core/grid.h"
#include "core/project_file.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/class_rasters.h"
#include "generation/coast.h"
#include "generation/coast_detail.h"
#include "generation/gen_state.h"
#include "generation/robust_geom.h"
#include "generation/polygon_prep.h"
#include "generation/vtp1_line_geometry.h"
#include "generation/generation_command.h"
#include "platform/files.h"
#include "tests/generation/gen_test_util.h"
#include "tests/support/realistic_scene.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The plain build runs a twentieth of the whole region. The sanitizer build, several times
// slower, runs an eightieth (VX_SCENE_TEST_DIVISOR in tests/generation/CMakeLists.txt) and
// says so in its output.
#ifndef VX_SCENE_TEST_DIVISOR
#define VX_SCENE_TEST_DIVISOR 20
#endif
constexpr int Scene_Divisor = VX_SCENE_TEST_DIVISOR;
constexpr double Scene_Scale = 1.0 / Scene_Divisor;
constexpr double Scene_Pi = 3.14159265358979323846;

using Pts = test::Ring;

// Degrees (longitude, latitude) per pixel of the region's map.
constexpr double Deg_Per_Px = 2.0 / scene::Map_Side;

Pts Object_Points(int32_t o) {
  Pts pts;
  for (int32_t p = St.Objects[o].First_Point;; p = St.Points[p].Next) {
    pts.push_back({St.Points[p].X, St.Points[p].Y});
    if (p == St.Objects[o].Last_Point) break;
  }
  return pts;
}

double Length(const Pts& l, bool closed) {
  double s = 0;
  for (std::size_t i = 1; i < l.size(); ++i) s += std::hypot(l[i].first - l[i - 1].first, l[i].second - l[i - 1].second);
  if (closed && l.size() > 2) s += std::hypot(l.front().first - l.back().first, l.front().second - l.back().second);
  return s;
}

// Whether segments ab and cd have a point in common (orientation tests in doubles: the scene's
// coordinates are hundredths, far from the rounding edge).
bool Segments_Meet(const std::pair<double, double>& a, const std::pair<double, double>& b,
                   const std::pair<double, double>& c, const std::pair<double, double>& d) {
  auto orient = [](const auto& p, const auto& q, const auto& r) {
    const double v = (q.first - p.first) * (r.second - p.second) - (q.second - p.second) * (r.first - p.first);
    return (v > 0) - (v < 0);
  };
  auto on = [](const auto& p, const auto& q, const auto& r) {  // r on segment pq, known collinear
    return std::min(p.first, q.first) <= r.first && r.first <= std::max(p.first, q.first) &&
           std::min(p.second, q.second) <= r.second && r.second <= std::max(p.second, q.second);
  };
  const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  if (o1 != o2 && o3 != o4) return true;
  return (o1 == 0 && on(a, b, c)) || (o2 == 0 && on(a, b, d)) || (o3 == 0 && on(c, d, a)) || (o4 == 0 && on(c, d, b));
}

// Pairs of non-adjacent segments of the chain (closed: last to first too) that meet.
int Self_Crossings(const Pts& l, bool closed) {
  const std::size_t n = l.size(), segs = closed ? n : n - 1;
  int found = 0;
  for (std::size_t i = 0; i < segs; ++i)
    for (std::size_t j = i + 2; j < segs; ++j) {
      if (closed && i == 0 && j == n - 1) continue;
      if (Segments_Meet(l[i], l[(i + 1) % n], l[j], l[(j + 1) % n])) ++found;
    }
  return found;
}

int Rings_Crossings(const Pts& a, const Pts& b) {
  int found = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j)
      if (Segments_Meet(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()])) ++found;
  return found;
}

class RealisticScene : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"OwnLines.txt", "LC.txt", "WC.txt"})
      fs::copy_file(std::string(VX_SOURCE_DIR "/resources/Resource/") + f, app_.File(std::string("Resource/") + f),
                    fs::copy_options::overwrite_existing);
    for (const char* tool : {"bglc.exe", "scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"}) {
      test::Install_Standin(app_, tool);
      test::Standin_Mode(app_, "copy-input", tool);
    }
    fs::create_directories(app_.File("Out"));
    if (Scene_Divisor != 20) std::printf("The region here is 1/%d of a whole one, not 1/20.\n", Scene_Divisor);
    scene_ = scene::Scene_Make({Scene_Scale, 2029, app_.File("Out"), "Region"});
  }

  std::string Out(const std::string& name) const { return test::Read_File(app_.File("Out/" + name)); }

  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
  test::Recording_Gen_Port port_;
  scene::Scene scene_;
};

// What the region holds: the counts of a twentieth, lines that meander as drawn, rings and
// coastlines that never cross themselves nor each other, everything inside the map.
TEST_F(RealisticScene, TheRegionIsDrawnAsAUserDrawsIt) {
  if (Scene_Divisor == 20) {
    EXPECT_EQ(scene_.wide_lines.size() + scene_.lit_lines.size() + scene_.vtp1_lines.size(), 1000u);
    EXPECT_EQ(scene_.lakes.size(), 100u);
    EXPECT_EQ(scene_.coastlines.size(), 3u);
    EXPECT_EQ(scene_.vtp1_polys.size() + scene_.vtp2_polys.size(), 25u);
  }
  EXPECT_FALSE(scene_.lit_lines.empty());
  EXPECT_FALSE(scene_.vtp1_lines.empty());
  EXPECT_FALSE(scene_.islands.empty());
  EXPECT_GT(St.Alt_Point_Count, 0);
  EXPECT_GT(St.LC_Cell_Count, 0);
  EXPECT_GT(St.WC_Cell_Count, 0);
  EXPECT_GT(St.Excl_Area_Count, 0);
  int64_t points = 0;
  int on_edge = 0;
  for (int32_t o = 2; o <= St.Object_Count; ++o) {
    for (const auto& [x, y] : Object_Points(o)) {
      // One coastline starts on the map's west edge, deliberately.
      if (o == scene_.map_edge_coast && x == 0) {
        ++on_edge;
        continue;
      }
      ASSERT_TRUE(x > 0 && x < scene::Map_Side && y > 0 && y < scene::Map_Side) << St.Objects[o].Attr.Text;
    }
    points += St.Objects[o].Point_Count;
  }
  EXPECT_EQ(on_edge, 1);
  EXPECT_EQ(points, scene_.points);
  EXPECT_EQ(points, St.Points_Used);

  std::vector<int32_t> lines = scene_.wide_lines;
  lines.insert(lines.end(), scene_.lit_lines.begin(), scene_.lit_lines.end());
  lines.insert(lines.end(), scene_.vtp1_lines.begin(), scene_.vtp1_lines.end());
  double widest_turn = 0;
  for (int32_t o : lines) {
    const Pts l = Object_Points(o);
    ASSERT_GE(l.size(), 50u);
    ASSERT_LE(l.size(), 500u);
    for (std::size_t i = 1; i < l.size(); ++i) {
      const double len = std::hypot(l[i].first - l[i - 1].first, l[i].second - l[i - 1].second);
      ASSERT_TRUE(len > 7.95 && len < 30.05) << St.Objects[o].Attr.Text << " segment " << i << ": " << len;
      if (i + 1 < l.size()) {
        const double a1 = std::atan2(l[i].second - l[i - 1].second, l[i].first - l[i - 1].first);
        const double a2 = std::atan2(l[i + 1].second - l[i].second, l[i + 1].first - l[i].first);
        widest_turn = std::max(widest_turn, std::abs(std::remainder(a2 - a1, 2 * Scene_Pi)));
      }
    }
    const int16_t w = St.Objects[o].Attr.Largeur;
    EXPECT_TRUE(w >= 4 && w <= 150) << St.Objects[o].Attr.Text;
  }
  EXPECT_LE(widest_turn * 180 / Scene_Pi, 14.2);
  EXPECT_GE(widest_turn * 180 / Scene_Pi, 12);  // they do turn

  // Rings: simple, and apart from one another (an island inside its lake).
  std::vector<int32_t> rings = scene_.lakes;
  for (const auto* kind : {&scene_.islands, &scene_.vtp1_polys, &scene_.vtp2_polys})
    rings.insert(rings.end(), kind->begin(), kind->end());
  std::vector<Pts> ring_pts;
  for (int32_t o : rings) ring_pts.push_back(Object_Points(o));
  std::vector<int32_t> positive(2, 0);
  for (std::size_t i = 0; i < rings.size(); ++i) {
    EXPECT_EQ(Self_Crossings(ring_pts[i], true), 0) << St.Objects[rings[i]].Attr.Text;
    ++positive[test::Ring_Area(ring_pts[i]) > 0];
    for (std::size_t j = i + 1; j < rings.size(); ++j) {
      auto box = [](const Pts& r) {
        std::array<double, 4> b{1e9, 1e9, -1e9, -1e9};
        for (const auto& [x, y] : r) b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        return b;
      };
      const auto a = box(ring_pts[i]), b = box(ring_pts[j]);
      if (a[0] > b[2] || b[0] > a[2] || a[1] > b[3] || b[1] > a[3]) continue;
      EXPECT_EQ(Rings_Crossings(ring_pts[i], ring_pts[j]), 0)
          << St.Objects[rings[i]].Attr.Text << " / " << St.Objects[rings[j]].Attr.Text;
    }
  }
  EXPECT_GT(positive[0], 0);  // drawn both ways round
  EXPECT_GT(positive[1], 0);
  for (int32_t o : scene_.coastlines) {
    const Pts c = Object_Points(o);
    EXPECT_EQ(c.size(), 5000u);
    EXPECT_EQ(Self_Crossings(c, false), 0) << St.Objects[o].Attr.Text;
  }
  // Coastlines against the grid: their ends on a cell line or within 0.2 px of one, and
  // one drawn back to its start.
  EXPECT_GE(scene_.edge_coastlines.size(), 7u);
  int on_line = 0, near_line = 0, closed = 0;
  for (int32_t o : scene_.edge_coastlines) {
    Pts c = Object_Points(o);
    if (c.front() == c.back()) {
      ++closed;
      c.pop_back();
      EXPECT_EQ(Self_Crossings(c, true), 0) << St.Objects[o].Attr.Text;
      continue;
    }
    EXPECT_EQ(Self_Crossings(c, false), 0) << St.Objects[o].Attr.Text;
    for (const auto& [x, y] : {c.front(), c.back()}) {
      double lat = 0, lon = 0;
      Pixel_To_LatLon(x, y, lat, lon);
      const double dy = std::abs(lat - (90 - std::round((90 - lat) / Lod13_Height) * Lod13_Height)) / Deg_Per_Px;
      const double dx = std::abs(lon - (std::round((lon + 180) / Lod13_Width) * Lod13_Width - 180)) / Deg_Per_Px;
      on_line += std::min(dx, dy) < 1e-6;
      near_line += std::min(dx, dy) >= 1e-6 && std::min(dx, dy) < 0.2;
    }
  }
  EXPECT_GE(on_line, 4);
  EXPECT_GE(near_line, 4);
  EXPECT_EQ(closed, 1);

  // Lines that turn back: hairpins of 150 to 179 degrees on segments of 10 to 60 pixels,
  // spurs that come back to the point they left or half-way, lines closed on their start
  // (by the closing tick, or by hand).
  double sharpest = 0, gentlest = 180;
  for (int32_t o : scene_.hairpin_lines) {
    const Pts l = Object_Points(o);
    EXPECT_EQ(Self_Crossings(l, false), 0) << St.Objects[o].Attr.Text;
    for (std::size_t i = 1; i < l.size(); ++i) {
      const double len = std::hypot(l[i].first - l[i - 1].first, l[i].second - l[i - 1].second);
      EXPECT_TRUE(len > 9.99 && len < 60.01) << St.Objects[o].Attr.Text << " segment " << i << ": " << len;
      if (i + 1 == l.size()) continue;
      const double a1 = std::atan2(l[i].second - l[i - 1].second, l[i].first - l[i - 1].first);
      const double a2 = std::atan2(l[i + 1].second - l[i].second, l[i + 1].first - l[i].first);
      const double turn = std::abs(std::remainder(a2 - a1, 2 * Scene_Pi)) * 180 / Scene_Pi;
      sharpest = std::max(sharpest, turn);
      gentlest = std::min(gentlest, turn);
    }
  }
  EXPECT_GE(scene_.hairpin_lines.size(), 6u);
  EXPECT_LE(sharpest, 179.05);
  EXPECT_GE(sharpest, 175);
  EXPECT_GE(gentlest, 150.95);
  EXPECT_LE(gentlest, 160);
  int spurs = 0, half_spurs = 0;
  for (int32_t o : scene_.spur_lines) {
    const Pts l = Object_Points(o);
    spurs += l.size() >= 4 && l[3] == l[1] && l[2] != l[1];
    // Back half-way: the last point midway between the turn and the point before it.
    half_spurs += l.size() == 4 && std::abs(2 * l[3].first - l[1].first - l[2].first) < 0.03 &&
                  std::abs(2 * l[3].second - l[1].second - l[2].second) < 0.03;
  }
  EXPECT_EQ(spurs, 4);
  EXPECT_EQ(half_spurs, 2);
  int closed_lines = 0, fermer = 0;
  for (int32_t o : scene_.closed_lines) {
    const Pts l = Object_Points(o);
    closed_lines += l.front() == l.back();
    fermer += St.Objects[o].Attr.Fermer_Line == 1;
  }
  EXPECT_EQ(closed_lines, 4);
  EXPECT_EQ(fermer, 2);

  // Rings that touch: each simple, and the touching ones meeting only where they touch.
  EXPECT_GE(scene_.touching_lakes.size(), 8u);
  EXPECT_EQ(scene_.touching_islands.size(), 2u);
  EXPECT_EQ(scene_.touching_vtp.size(), 2u);
  EXPECT_EQ(scene_.grid_polys.size(), 3u);
  EXPECT_EQ(scene_.grid_lines.size(), 2u);
  std::vector<int32_t> touching = scene_.touching_lakes;
  for (const auto* kind : {&scene_.touching_islands, &scene_.touching_vtp, &scene_.grid_polys})
    touching.insert(touching.end(), kind->begin(), kind->end());
  for (int32_t o : touching) EXPECT_EQ(Self_Crossings(Object_Points(o), true), 0) << St.Objects[o].Attr.Text;
}

// The same seed and scale give the same region.
TEST_F(RealisticScene, ASeedGivesOneRegion) {
  const std::vector<T_Object> first(&St.Objects[1], &St.Objects[1] + St.Object_Count);
  const std::vector<T_Point> first_points(&St.Points[1], &St.Points[1] + St.Points_Used);
  scene::Scene_Make({Scene_Scale, 2029, app_.File("Out"), "Region"});
  ASSERT_EQ(St.Object_Count, static_cast<int32_t>(first.size()));
  ASSERT_EQ(St.Points_Used, static_cast<int32_t>(first_points.size()));
  for (int32_t o = 1; o <= St.Object_Count; ++o) EXPECT_EQ(St.Objects[o].Attr, first[o - 1].Attr);
  for (int32_t p = 1; p <= St.Points_Used; ++p) {
    EXPECT_EQ(St.Points[p].X, first_points[p - 1].X);
    EXPECT_EQ(St.Points[p].Y, first_points[p - 1].Y);
  }
  scene::Scene_Make({Scene_Scale, 7, app_.File("Out"), "Region"});
  EXPECT_NE(St.Points[1].X, first_points[0].X);
}

// Written as a project file, the region reads back whole (the editor's benchmarks open it).
TEST_F(RealisticScene, WrittenAsAProjectItReadsBackWhole) {
  const std::vector<T_Object> objects(&St.Objects[1], &St.Objects[1] + St.Object_Count);
  const std::vector<T_Point> points(&St.Points[1], &St.Points[1] + St.Points_Used);
  const std::vector<T_Alt_Point> alts(&St.Alt_Points[1], &St.Alt_Points[1] + St.Alt_Point_Count);
  const std::vector<T_Class_Cell> lc(&St.LC_Cells[1], &St.LC_Cells[1] + St.LC_Cell_Count);
  const T_Project_Params params = St;
  const std::string project = app_.File("Région.LWM"), map = app_.File("Région.bmp");
  std::string problem;
  ASSERT_TRUE(scene::Scene_Project_Write(project, map, 8, false, problem)) << problem;
  EXPECT_FALSE(File_Exists(map));
  Project_Arrays_Reset();
  Project_Read(project);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(St.Map_Bitmap, map);
  EXPECT_EQ(St.Map_Width, params.Map_Width);
  EXPECT_EQ(St.Cal_NW_Lat, 46);
  EXPECT_EQ(St.Cal_SE_Lon, 8);
  EXPECT_EQ(St.Cal_SE_X, scene::Map_Side);
  EXPECT_EQ(St.Bgl_Name, params.Bgl_Name);
  ASSERT_EQ(St.Object_Count, static_cast<int32_t>(objects.size()));
  for (int32_t o = 2; o <= St.Object_Count; ++o) {
    const T_Object& a = objects[static_cast<std::size_t>(o - 1)];
    ASSERT_EQ(St.Objects[o].Attr, a.Attr) << o;
    ASSERT_EQ(St.Objects[o].Point_Count, a.Point_Count);
    for (int32_t p = St.Objects[o].First_Point, q = a.First_Point, k = 0; k < a.Point_Count;
         ++k, p = St.Points[p].Next, q = points[static_cast<std::size_t>(q - 1)].Next) {
      ASSERT_EQ(St.Points[p].X, points[static_cast<std::size_t>(q - 1)].X) << o;
      ASSERT_EQ(St.Points[p].Y, points[static_cast<std::size_t>(q - 1)].Y) << o;
    }
  }
  ASSERT_EQ(St.Alt_Point_Count, static_cast<int32_t>(alts.size()));
  for (int32_t i = 1; i <= St.Alt_Point_Count; ++i) EXPECT_EQ(St.Alt_Points[i], alts[static_cast<std::size_t>(i - 1)]);
  ASSERT_EQ(St.LC_Cell_Count, static_cast<int32_t>(lc.size()));
  for (int32_t i = 1; i <= St.LC_Cell_Count; ++i) EXPECT_EQ(St.LC_Cells[i], lc[static_cast<std::size_t>(i - 1)]);
}

// The coast step on the region's coastlines, up to the cut pieces: per coastline (by its
// text) the area of its pieces, and the number of closed rings that meet themselves.
struct Region_Coast_Water {
  std::map<std::string, double> area, length;
  std::map<std::string, std::vector<Pts>> closed;
  int rings = 0, not_simple = 0, pieces_off = 0;
};

Region_Coast_Water Coast_Water_Of_Region() {
  Region_Coast_Water w;
  Gs = Gen_State{};
  Coast_Pieces_Closed();
  std::map<std::string, double> ring_area;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    Pts r = test::Work_A_Ring(k);
    const std::string& text = Gs.Work_Objects[k].Attr->Text;
    ring_area[text] += std::abs(test::Ring_Area(r));
    w.closed[text].push_back(r);
    for (std::size_t i = 0; i < r.size(); ++i)
      w.length[text] += std::hypot(r[(i + 1) % r.size()].first - r[i].first, r[(i + 1) % r.size()].second - r[i].second);
    ++w.rings;
    r.erase(std::unique(r.begin(), r.end()), r.end());
    while (r.size() > 1 && r.front() == r.back()) r.pop_back();
    std::vector<T_Work_Point> q;
    for (const auto& [x, y] : r) q.push_back({x, y});
    bool meets = false;
    for (std::size_t i = 0; i < q.size() && !meets; ++i)
      for (std::size_t j = i + 2; j < q.size() && !meets; ++j)
        if (!(i == 0 && j == q.size() - 1))
          meets = Segments_Touch(q[i], q[(i + 1) % q.size()], q[j], q[(j + 1) % q.size()]);
    w.not_simple += meets;
  }
  if (Gs.Work_Object_Count > 0) {
    Coast_Rings_Finish(0);
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k)
      w.area[Gs.Work_Objects[k].Attr->Text] += test::Ring_Area(test::Work_A_Ring(k));
  }
  for (const auto& [o, a] : ring_area) w.pieces_off += std::abs(w.area[o] - a) > 1e-6 * a + 1e-6;
  Work_A_Release();
  Work_B_Release();
  return w;
}

bool In_Rings(const std::vector<Pts>& rings, double x, double y) {
  int n = 0;
  for (const Pts& r : rings)
    for (std::size_t i = 0; i < r.size(); ++i) {
      const auto [ax, ay] = r[i];
      const auto [bx, by] = r[(i + 1) % r.size()];
      if ((ay <= y) != (by <= y) && ax + (bx - ax) * (y - ay) / (by - ay) > x) n += by > ay ? 1 : -1;
    }
  return n != 0;
}

// Water beside every coastline's drawn sides: sampled every 4 px, 1 px off each side (not within
// 1.5 px of another side, nor within a cell of an end), the water side of at least 99 % of the
// places is water and no land side is.
void Expect_Water_Beside_Shores(const std::vector<int32_t>& coasts, const Region_Coast_Water& w) {
  const double cell_h = std::abs((St.Grid_South_Y - St.Grid_North_Y) / (St.Grid_North_Lat - St.Grid_South_Lat) *
                                 0.010986328125);
  const double cell_w = std::abs((St.Grid_East_X - St.Grid_West_X) / (St.Grid_East_Lon - St.Grid_West_Lon) *
                                 0.0146484375);
  int all_places = 0, all_dry = 0, all_wet_land = 0;
  for (int32_t o : coasts) {
    const std::string& text = St.Objects[o].Attr.Text;
    Pts l;
    for (int32_t p = St.Objects[o].First_Point;; p = St.Points[p].Next) {
      l.push_back({St.Points[p].X, St.Points[p].Y});
      if (p == St.Objects[o].Last_Point) break;
    }
    const auto it = w.closed.find(text);
    ASSERT_NE(it, w.closed.end()) << text;
    auto near_end = [&](double x, double y) {
      for (const auto& [ex, ey] : {l.front(), l.back()})
        if (std::abs(x - ex) <= cell_w && std::abs(y - ey) <= cell_h) return true;
      return false;
    };
    auto seg_dist = [](double px, double py, const std::pair<double, double>& a, const std::pair<double, double>& b) {
      const double dx = b.first - a.first, dy = b.second - a.second, l2 = dx * dx + dy * dy;
      const double t = l2 > 0 ? std::clamp(((px - a.first) * dx + (py - a.second) * dy) / l2, 0.0, 1.0) : 0;
      return std::hypot(px - a.first - t * dx, py - a.second - t * dy);
    };
    int places = 0, dry = 0, wet_land = 0;
    for (std::size_t i = 0; i + 1 < l.size(); ++i) {
      const auto [ax, ay] = l[i];
      const auto [bx, by] = l[i + 1];
      const double len = std::hypot(bx - ax, by - ay);
      if (len < 6) continue;
      const double nx = -(by - ay) / len, ny = (bx - ax) / len;  // the right side
      for (double t = 3; t <= len - 3; t += 4) {
        const double px = ax + (bx - ax) * t / len, py = ay + (by - ay) * t / len;
        if (near_end(px, py)) continue;
        bool near_other = false;
        for (std::size_t j = 0; j + 1 < l.size() && !near_other; ++j)
          if (j != i)
            near_other = seg_dist(px + nx, py + ny, l[j], l[j + 1]) < 1.5 || seg_dist(px - nx, py - ny, l[j], l[j + 1]) < 1.5;
        if (near_other) continue;
        const double s = St.Objects[o].Attr.Land_On_Right == 1 ? -1 : 1;
        ++places;
        dry += !In_Rings(it->second, px + s * nx, py + s * ny);
        wet_land += In_Rings(it->second, px - s * nx, py - s * ny);
      }
    }
    if (dry > 0 || wet_land > 0)
      std::printf("  %s: %d of %d places with no water on the water side, %d with water on the land side\n",
                  text.c_str(), dry, places, wet_land);
    all_places += places;
    all_dry += dry;
    all_wet_land += wet_land;
    EXPECT_LE(dry, places / 100) << text << ": " << dry << " of " << places << " places with no water";
    EXPECT_EQ(wet_land, 0) << text << ": of " << places << " places";
  }
  std::printf("%d places beside %zu shores: %d with no water on the water side, %d with water on the land side\n",
              all_places, coasts.size(), all_dry, all_wet_land);
}

// The coastlines close into simple rings whose cut pieces sum to them with water beside their
// shores, and an end of a coastline within 0.2 px of a cell line, moved 1.5 px across that line
// or back from it, moves the water by at most the area its end segment sweeps and 1.5 px along
// the closing (the box follows the extreme points, its edges move with them).
void Expect_Coast_Water_Sound(const scene::Scene& scene_, const test::Scripted_Ui& ui_) {
  const Region_Coast_Water w = Coast_Water_Of_Region();
  for (const auto& b : ui_.boxes) ADD_FAILURE() << b.Prompt;
  EXPECT_EQ(w.not_simple, 0);
  EXPECT_EQ(w.pieces_off, 0);
  std::vector<int32_t> coasts = scene_.coastlines;
  coasts.insert(coasts.end(), scene_.edge_coastlines.begin(), scene_.edge_coastlines.end());
  // One polygon a coast, but the island's water (the box round it less the island), which is
  // cut in two through the island, and, in the plain build's region, the water of a hook that
  // the land behind another hook cuts in two.
  EXPECT_GE(w.rings, static_cast<int>(coasts.size()) + 1);
  EXPECT_LE(w.rings, static_cast<int>(coasts.size()) + (Scene_Divisor == 20 ? 2 : 1));
  Expect_Water_Beside_Shores(coasts, w);
  int moved = 0;
  for (int32_t o : coasts) {
    const std::string& text = St.Objects[o].Attr.Text;
    EXPECT_GT(w.area.count(text) ? w.area.at(text) : 0.0, 0) << text;
    for (bool last : {false, true}) {
      int32_t end = St.Objects[o].First_Point, before = St.Points[end].Next;
      if (last) {
        for (int32_t p = St.Objects[o].First_Point; p != St.Objects[o].Last_Point; p = St.Points[p].Next) before = p;
        end = St.Objects[o].Last_Point;
      }
      T_Point& p = St.Points[end];
      const T_Point q = St.Points[before];
      if (p.X == q.X && p.Y == q.Y) continue;
      // The nearest meridian and parallel through the end, in pixels.
      double lat = 0, lon = 0, mx = 0, my = 0, px = 0, py = 0;
      Pixel_To_LatLon(p.X, p.Y, lat, lon);
      LatLon_To_Pixel(lat, std::round((lon + 180) / Lod13_Width) * Lod13_Width - 180, mx, my);
      LatLon_To_Pixel(90 - std::round((90 - lat) / Lod13_Height) * Lod13_Height, lon, px, py);
      const double dx = p.X - mx, dy = p.Y - py;
      if (std::min(std::abs(dx), std::abs(dy)) >= 0.2) continue;
      const bool across_x = std::abs(dx) < std::abs(dy);
      const double line = across_x ? mx : py;
      const double side = (across_x ? q.X : q.Y) < line ? 1 : -1;
      // 1.5 px across the line, away from the point before, and 1.5 px short of it.
      for (const double by : {1.5, -1.5}) {
        const T_Point keep = p;
        (across_x ? p.X : p.Y) = line + side * by;
        const double swept = std::hypot(p.X - q.X, p.Y - q.Y) * 1.5;
        // The other coastlines left out meanwhile: each coastline's water is its own.
        for (int32_t c : coasts)
          if (c != o) St.Objects[c].Attr.Surf_Shore = 0;
        const Region_Coast_Water v = Coast_Water_Of_Region();
        for (int32_t c : coasts) St.Objects[c].Attr.Surf_Shore = 3;
        p = keep;
        ++moved;
        const double a = w.area.count(text) ? w.area.at(text) : 0, b = v.area.count(text) ? v.area.at(text) : 0;
        const double along = w.length.count(text) ? w.length.at(text) : 0;
        EXPECT_NEAR(b, a, swept + 1.5 * along + 1e-6)
            << text << (last ? " last" : " first") << " point moved " << by << " px past the line";
      }
    }
  }
  std::printf("%d coastlines, %d rings closed, %d moves of an end within 0.2 px of a cell line to 1.5 px either "
              "side of it\n",
              static_cast<int>(coasts.size()), w.rings, moved);
  EXPECT_GE(moved, 16);
}

TEST_F(RealisticScene, CoastWaterIsSimpleAndMovesLittleWithAnEnd) { Expect_Coast_Water_Sound(scene_, ui_); }

// The same near 65 N, where an LOD13 cell is half as wide on the map as it is high.
TEST_F(RealisticScene, CoastWaterIsSimpleAndMovesLittleWithAnEndNear65North) {
  scene::Scene_Options far_north{Scene_Scale, 2029, app_.File("Out"), "Region"};
  far_north.north = 66;
  scene_ = scene::Scene_Make(far_north);
  Expect_Coast_Water_Sound(scene_, ui_);
}

// The water of all the coasts together, for many point tests: the sides of its rings by rows
// of 8 px, a place being water where the rings wind round it.
class All_Water {
 public:
  explicit All_Water(const Region_Coast_Water& w) {
    for (const auto& [text, rings] : w.closed)
      for (const Pts& r : rings)
        for (std::size_t i = 0; i < r.size(); ++i) {
          const auto a = r[i], b = r[(i + 1) % r.size()];
          if (a.second == b.second) continue;
          sides_.push_back({a, b});
          y0_ = std::min({y0_, a.second, b.second});
          y1_ = std::max({y1_, a.second, b.second});
        }
    rows_.resize(sides_.empty() ? 0 : static_cast<std::size_t>((y1_ - y0_) / Row) + 1);
    for (std::size_t k = 0; k < sides_.size(); ++k) {
      const auto& [a, b] = sides_[k];
      for (std::size_t r = Row_Of(std::min(a.second, b.second)); r <= Row_Of(std::max(a.second, b.second)); ++r)
        rows_[r].push_back(k);
    }
  }
  bool Wet(double x, double y) const {
    if (rows_.empty() || y < y0_ || y > y1_) return false;
    int n = 0;
    for (std::size_t k : rows_[Row_Of(y)]) {
      const auto& [a, b] = sides_[k];
      if ((a.second <= y) != (b.second <= y) && a.first + (b.first - a.first) * (y - a.second) / (b.second - a.second) > x)
        n += b.second > a.second ? 1 : -1;
    }
    return n != 0;
  }

 private:
  static constexpr double Row = 8;
  std::size_t Row_Of(double y) const { return std::min(rows_.size() - 1, static_cast<std::size_t>((y - y0_) / Row)); }
  std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> sides_;
  std::vector<std::vector<std::size_t>> rows_;
  double y0_ = 1e300, y1_ = -1e300;
};

// All the region's coasts taken together: 1 px off every coastline's drawn sides, every 4 px
// (not within a cell of its ends, nor within 1.5 px of a side of any coastline but the one
// sampled), at least 99.9 % of the places on the water side are water, and no place on the land
// side is, counting every coast's water: no coast's sea lies over land another drew.
void Expect_No_Coast_Over_Anothers_Land(const scene::Scene& scene_, const test::Scripted_Ui& ui_) {
  const Region_Coast_Water w = Coast_Water_Of_Region();
  for (const auto& b : ui_.boxes) ADD_FAILURE() << b.Prompt;
  const All_Water water(w);
  std::vector<int32_t> coasts = scene_.coastlines;
  coasts.insert(coasts.end(), scene_.edge_coastlines.begin(), scene_.edge_coastlines.end());
  const double cell_h = std::abs((St.Grid_South_Y - St.Grid_North_Y) / (St.Grid_North_Lat - St.Grid_South_Lat) *
                                 0.010986328125);
  const double cell_w = std::abs((St.Grid_East_X - St.Grid_West_X) / (St.Grid_East_Lon - St.Grid_West_Lon) *
                                 0.0146484375);
  std::vector<Pts> lines;
  for (int32_t o : coasts) lines.push_back(Object_Points(o));
  auto seg_dist = [](double px, double py, const std::pair<double, double>& a, const std::pair<double, double>& b) {
    const double dx = b.first - a.first, dy = b.second - a.second, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((px - a.first) * dx + (py - a.second) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(px - a.first - t * dx, py - a.second - t * dy);
  };
  int all_places = 0, all_dry = 0, all_wet_land = 0;
  for (std::size_t c = 0; c < coasts.size(); ++c) {
    const Pts& l = lines[c];
    const T_Obj_Attr& attr = St.Objects[coasts[c]].Attr;
    const bool ring = l.size() > 3 && l.front() == l.back();
    int places = 0, dry = 0, wet_land = 0;
    for (std::size_t i = 0; i + 1 < l.size(); ++i) {
      const auto [ax, ay] = l[i];
      const auto [bx, by] = l[i + 1];
      const double len = std::hypot(bx - ax, by - ay);
      if (len < 6) continue;
      const double nx = -(by - ay) / len, ny = (bx - ax) / len;  // the right side
      const double s = attr.Land_On_Right == 1 ? -1 : 1;
      for (double t = 3; t <= len - 3; t += 4) {
        const double px = ax + (bx - ax) * t / len, py = ay + (by - ay) * t / len;
        bool skip = false;
        if (!ring)
          for (const auto& [ex, ey] : {l.front(), l.back()})
            skip = skip || (std::abs(px - ex) <= cell_w && std::abs(py - ey) <= cell_h);
        const double wx = px + s * nx, wy = py + s * ny, lx = px - s * nx, ly = py - s * ny;
        for (std::size_t d = 0; d < lines.size() && !skip; ++d)
          for (std::size_t j = 0; j + 1 < lines[d].size() && !skip; ++j)
            if (!(d == c && j == i))
              skip = seg_dist(wx, wy, lines[d][j], lines[d][j + 1]) < 1.5 || seg_dist(lx, ly, lines[d][j], lines[d][j + 1]) < 1.5;
        if (skip) continue;
        ++places;
        dry += !water.Wet(wx, wy);
        wet_land += water.Wet(lx, ly);

      }
    }
    if (dry > 0 || wet_land > 0)
      std::printf("  %s: %d of %d places with no water on the water side, %d with water on the land side\n",
                  attr.Text.c_str(), dry, places, wet_land);
    EXPECT_LE(dry, places / 1000) << attr.Text << ": " << dry << " of " << places << " places with no water";
    EXPECT_EQ(wet_land, 0) << attr.Text << ": of " << places << " places";
    all_places += places;
    all_dry += dry;
    all_wet_land += wet_land;
  }
  // A short coastline may lie wholly within a cell of its ends: the others are sampled.
  EXPECT_GT(all_places, 1000);
  std::printf("all coasts together: %d places beside %zu shores, %d with no water on the water side, %d with water on "
              "the land side\n",
              all_places, coasts.size(), all_dry, all_wet_land);
}

TEST_F(RealisticScene, NoCoastsWaterLiesOverLandAnotherDrew) { Expect_No_Coast_Over_Anothers_Land(scene_, ui_); }

// The object (its index in St.Objects) of each Object_Id.
std::map<int32_t, int32_t> Object_Index() {
  std::map<int32_t, int32_t> index;
  for (int32_t o = 2; o <= St.Object_Count; ++o) index[St.Objects[o].Object_Id] = o;
  return index;
}

// Distance in metres from v to segment ab (map pixels), on the local plane at v.
double Metres_To_Segment(const T_Work_Point& v, const std::pair<double, double>& a, const std::pair<double, double>& b) {
  double lat = 0, lon = 0;
  Pixel_To_LatLon(v.X, v.Y, lat, lon);
  const double mx = Deg_Per_Px * 111319.444 * std::cos(lat * Scene_Pi / 180), my = Deg_Per_Px * 111164.75;
  const double ax = (a.first - v.X) * mx, ay = (a.second - v.Y) * my, bx = (b.first - v.X) * mx, by = (b.second - v.Y) * my;
  const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(-(ax * dx + ay * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(ax + t * dx, ay + t * dy);
}

// Every VTP1 tile of the region, in map pixels as cut at the cell lines, lies within the
// mitre limit of its line's centreline (a hairpin's mitre would reach far beyond it: the
// join is bevelled), and every VTP1 line is tiled without a message, the spurs and the
// lines closed on their start too.
TEST_F(RealisticScene, VtpOneTilesStayWithinTheMitreLimitAndEveryLineIsTiled) {
  Gen_Port_Scope scope(port_);
  Gs = Gen_State{};
  uint32_t draw = 0;
  Vtp1_Set_Random([&draw] { return (draw++ % 97) / 97.0; });
  Vtp1_Lines_Prepare();
  for (const auto& b : ui_.boxes) ADD_FAILURE() << b.Prompt;
  const std::map<int32_t, int32_t> index = Object_Index();
  // Each line's segments by the cells of 16 pixels that the segment's reach covers: a
  // corner is compared with the segments of its cell only.
  struct Centre {
    Pts pts;
    std::unordered_map<int64_t, std::vector<std::size_t>> cells;
  };
  constexpr double Cell = 16;
  auto cell_of = [](int64_t cx, int64_t cy) { return cx * 100000 + cy; };
  std::map<int32_t, Centre> centre;  // by object
  std::map<int32_t, int> tiled;
  double farthest = 0;
  int64_t vertices = 0;
  int beyond = 0;
  Vtp1_For_Each_Tile_Poly([&](int32_t l, int32_t, int32_t, int32_t p) {
    const int32_t o = index.at(Vh.Vtp1_Lines[static_cast<std::size_t>(l)].Object_Id);
    ++tiled[o];
    const double half = St.Objects[o].Attr.Largeur / 2.0;
    auto it = centre.find(o);
    if (it == centre.end()) {
      Centre c;
      c.pts = Object_Points(o);
      if (Line_Is_Closed(St.Objects[o].Attr)) c.pts.push_back(c.pts.front());
      // The reach in pixels, with a pixel to spare (a pixel is at least 7 metres here).
      const double reach = Vtp1_Mitre_Limit * half / 7 + 1;
      for (std::size_t i = 1; i < c.pts.size(); ++i) {
        const auto& [ax, ay] = c.pts[i - 1];
        const auto& [bx, by] = c.pts[i];
        for (auto cx = static_cast<int64_t>(std::floor((std::min(ax, bx) - reach) / Cell));
             cx <= static_cast<int64_t>(std::floor((std::max(ax, bx) + reach) / Cell)); ++cx)
          for (auto cy = static_cast<int64_t>(std::floor((std::min(ay, by) - reach) / Cell));
               cy <= static_cast<int64_t>(std::floor((std::max(ay, by) + reach) / Cell)); ++cy)
            c.cells[cell_of(cx, cy)].push_back(i);
      }
      it = centre.emplace(o, std::move(c)).first;
    }
    const Centre& c = it->second;
    const T_Vtp1_Tile_Poly& tp = Vh.Vtp1_Tile_Polys[static_cast<std::size_t>(p)];
    for (int32_t q = tp.First_Point; q <= tp.Last_Point; ++q) {
      const T_Work_Point& v = Vh.Vtp1_Tile_Points[static_cast<std::size_t>(q)];
      double d = std::numeric_limits<double>::infinity();  // beyond every segment's reach
      auto near = c.cells.find(cell_of(static_cast<int64_t>(std::floor(v.X / Cell)), static_cast<int64_t>(std::floor(v.Y / Cell))));
      if (near != c.cells.end())
        for (std::size_t i : near->second) d = std::min(d, Metres_To_Segment(v, c.pts[i - 1], c.pts[i]));
      ++vertices;
      farthest = std::max(farthest, d / half);
      // The metre scale at the vertex, not at the join: a thousandth of slack.
      if (d > Vtp1_Mitre_Limit * half * 1.001 + 1e-6 && beyond++ < 5)
        ADD_FAILURE() << St.Objects[o].Attr.Text << ": a tile corner " << d / half << " half-widths from the line";
    }
  });
  std::vector<int32_t> lines = scene_.vtp1_lines;
  for (const auto* kind : {&scene_.hairpin_lines, &scene_.spur_lines, &scene_.closed_lines, &scene_.grid_lines})
    for (int32_t o : *kind)
      if (St.Objects[o].Attr.Vtp1_Line == 1) lines.push_back(o);
  for (int32_t o : lines) EXPECT_GT(tiled[o], 0) << St.Objects[o].Attr.Text << " has no tile";
  std::printf("%d VTP1 lines, %lld tile corners, the farthest %.3f half-widths from its line (limit %.0f)\n",
              static_cast<int>(lines.size()), static_cast<long long>(vertices), farthest, Vtp1_Mitre_Limit);
  EXPECT_EQ(beyond, 0);
  EXPECT_GT(farthest, 1.5);  // the hairpins' bevels and mitres do reach out
  Vtp1_Set_Random({});
  Vtp1_Release();
}

// The polygon generators' pieces, in map pixels before rounding: each simple (as the
// coast check tests them), and together as large as their ring, for every ring of the
// region, the touching ones and those on the cell lines too.
TEST_F(RealisticScene, EveryPolygonPieceIsSimpleAndEveryRingWhole) {
  Gen_Port_Scope scope(port_);
  const std::map<int32_t, int32_t> index = Object_Index();
  for (int16_t mode : {0, 1, 2}) {
    const int16_t kind = mode == 0 ? 0 : mode == 1 ? 2 : 1;
    Gs = Gen_State{};
    const std::size_t before = ui_.boxes.size();
    Poly_Prepare(mode);
    for (std::size_t m = before; m < ui_.boxes.size(); ++m) ADD_FAILURE() << "mode " << mode << ": " << ui_.boxes[m].Prompt;
    std::map<int32_t, double> area;
    int not_simple = 0, slivers = 0;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
      Pts r = test::Work_A_Ring(k);
      const int32_t o = index.at(Gs.Work_Objects[k].Object_Id);
      area[o] += std::abs(test::Ring_Area(r));
      r.erase(std::unique(r.begin(), r.end()), r.end());
      while (r.size() > 1 && r.front() == r.back()) r.pop_back();
      std::vector<T_Work_Point> q;
      for (const auto& [x, y] : r) q.push_back({x, y});
      // Fewer than three points: a sliver the cell step drops, never written.
      if (q.size() < 3) {
        ++slivers;
        continue;
      }
      bool meets = false;
      for (std::size_t i = 0; i < q.size() && !meets; ++i)
        for (std::size_t j = i + 2; j < q.size() && !meets; ++j)
          if (!(i == 0 && j == q.size() - 1))
            meets = Segments_Touch(q[i], q[(i + 1) % q.size()], q[j], q[(j + 1) % q.size()]);
      if (meets && not_simple++ < 5) {
        std::string at;
        for (const auto& [x, y] : r) at += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        ADD_FAILURE() << "mode " << mode << ": a piece of " << St.Objects[o].Attr.Text << " is not simple:" << at;
      }
    }
    int rings = 0;
    for (int32_t o = 2; o <= St.Object_Count; ++o) {
      const T_Obj_Attr& a = St.Objects[o].Attr;
      if (a.Surf_Shore > 1 || a.Lwm_Vtp2 != kind) continue;
      ++rings;
      const double want = std::abs(test::Ring_Area(Object_Points(o)));
      EXPECT_NEAR(area[o], want, want * 1e-6 + 1e-3) << "mode " << mode << ": " << a.Text;
    }
    std::printf("mode %d: %d rings, %d pieces (%d slivers of one or two points), %d not simple\n", mode, rings,
                Gs.Work_Object_Count, slivers, not_simple);
    EXPECT_EQ(not_simple, 0);
    Work_A_Release();
    Work_B_Release();
  }
}

// Rings that touch without a nesting code are left out and named, pair by pair with the
// place they meet; every other ring is still prepared: no lake is dropped unannounced, and
// none is dropped for another's fault.
TEST_F(RealisticScene, TouchingRingsWithoutANestingCodeAreNamedAndLeftOut) {
  Gen_Port_Scope scope(port_);
  std::set<int32_t> cleared;
  for (const auto* kind : {&scene_.touching_lakes, &scene_.touching_islands})
    for (int32_t o : *kind) {
      St.Objects[o].Attr.Imbrication.clear();
      cleared.insert(o);
    }
  Gs = Gen_State{};
  ui_.Answer(IDOK);
  Poly_Prepare(0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  const std::string& prompt = ui_.boxes[0].Prompt;
  EXPECT_TRUE(prompt.rfind("(123) ", 0) == 0 || prompt.rfind("(623) ", 0) == 0) << prompt;
  std::set<int32_t> kept;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) kept.insert(Gs.Work_Objects[k].Object_Id);
  int named = 0, rings = 0;
  for (int32_t o = 2; o <= St.Object_Count; ++o) {
    const T_Obj_Attr& a = St.Objects[o].Attr;
    if (a.Surf_Shore > 1 || a.Lwm_Vtp2 != 0 || St.Objects[o].Point_Count < 3) continue;
    ++rings;
    const std::string name = "#" + std::to_string(St.Objects[o].Object_Id) + " " + a.Text + " ";
    const bool in_box = prompt.find(name) != std::string::npos;
    named += in_box;
    EXPECT_NE(in_box, kept.count(St.Objects[o].Object_Id) == 1) << a.Text << ": named exactly when left out";
    if (in_box) {
      EXPECT_TRUE(cleared.count(o)) << a.Text << " has a nesting code";
    }
  }
  std::printf("%d LWM rings, %d touching rings without a nesting code named and left out\n", rings, named);
  EXPECT_GE(named, 4);
  EXPECT_GT(rings - named, 10);
  EXPECT_EQ(Gs.Has_Rings, 1);
  ui_.boxes.clear();
  Work_A_Release();
  Work_B_Release();
}

// The map bitmap: a plain bottom-up BMP of the size asked, 8 bits with a grey table or 24.
TEST(RealisticSceneMap, AMapOfTheSizeAsked) {
  test::Temp_App_Dir app;
  for (unsigned bits : {8u, 24u}) {
    const std::string path = app.File("map" + std::to_string(bits) + ".bmp");
    ASSERT_TRUE(scene::Scene_Map_Write(path, 301, bits));
    const std::string b = test::Read_File(path);
    const std::size_t stride = (301 * bits / 8 + 3) / 4 * 4, off = bits == 8 ? 1078 : 54;
    ASSERT_EQ(b.size(), off + stride * 301);
    auto u32 = [&](std::size_t at) {
      return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
                                   static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
    };
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(u32(2), b.size());
    EXPECT_EQ(u32(10), off);
    EXPECT_EQ(u32(18), 301u);
    EXPECT_EQ(u32(22), 301u);
    EXPECT_EQ(static_cast<uint8_t>(b[28]), bits);
  }
  EXPECT_FALSE(scene::Scene_Map_Write(app.File("no/such/folder/map.bmp"), 10, 8));
}

// A source's polygons (or lines) grouped by the object text written before them, in the
// units of their cell.
struct Source_Pieces {
  std::map<std::string, std::vector<Pts>> by_text;
};

// The numbers of the text from `at` on, separated by blanks or commas; stops at anything else.
std::vector<double> Numbers_After(std::string_view line, std::size_t at) {
  std::vector<double> v;
  const char* p = line.data() + std::min(at, line.size());
  const char* end = line.data() + line.size();
  for (;;) {
    while (p < end && (*p == ' ' || *p == ',')) ++p;
    double d = 0;
    const auto r = std::from_chars(p, end, d);
    if (r.ec != std::errc()) break;
    v.push_back(d);
    p = r.ptr;
  }
  return v;
}

// Calls f(line) for each line of the text, its end of line removed.
template <typename F>
void For_Lines(const std::string& text, F f) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line);
    at = end + 1;
  }
}

// `poly`: the head of a polygon; `point`: the head of a point line, whose numbers at
// positions ix and iy are the point. Width lines of the wide lines are not points.
Source_Pieces Pieces_Of(const std::string& text, std::string_view poly, std::string_view point, std::size_t ix,
                        std::size_t iy) {
  Source_Pieces s;
  std::string_view prev;
  std::string current;
  Pts* piece = nullptr;
  For_Lines(text, [&](std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    const std::string_view t = first == std::string_view::npos ? std::string_view() : line.substr(first);
    if (!t.empty() && t[0] == ';') {
      const std::size_t c = t.find_first_not_of("; ");
      if (c != std::string_view::npos && (prev == ";" || prev == "; ")) current = t.substr(c);
    } else if (t.starts_with(poly)) {
      piece = &s.by_text[current].emplace_back();
    } else if (piece && t.starts_with(point) && t.size() > point.size() && t[point.size()] == ' ') {
      const std::vector<double> v = Numbers_After(t, point.size());
      if (v.size() > std::max(ix, iy)) piece->push_back({v[ix], v[iy]});
    } else if (t.starts_with("VTPDataArea") || t.starts_with("LWMDataArea")) {
      piece = nullptr;
    }
    prev = t;
  });
  return s;
}


// The area of each object's pieces, in square degrees, beside the area of its ring: the
// pieces tile the ring, their corners rounded to the cell's units.
void Expect_Areas_Kept(const Source_Pieces& s, const std::vector<int32_t>& objects, double unit_lon, double unit_lat,
                       const char* what) {
  ASSERT_FALSE(objects.empty()) << what;
  for (int32_t o : objects) {
    const std::string& text = St.Objects[o].Attr.Text;
    const Pts ring = Object_Points(o);
    const double want = std::abs(test::Ring_Area(ring)) * Deg_Per_Px * Deg_Per_Px;
    double got = 0;
    auto it = s.by_text.find(text);
    if (it != s.by_text.end())
      for (const Pts& p : it->second) got += std::abs(test::Ring_Area(p)) * unit_lon * unit_lat;
    // Each boundary vertex moves by at most half a unit on each axis.
    const double slack = Length(ring, true) * Deg_Per_Px * std::max(unit_lon, unit_lat);
    EXPECT_NEAR(got, want, slack) << what << " " << text << " (" << ring.size() << " points)";
  }
}

TEST_F(RealisticScene, EveryGeneratorWritesEveryObject) {
  Generation_Command(port_);
  for (const auto& b : ui_.boxes) ADD_FAILURE() << b.Prompt;

  // Exclusions: one data area per exclusion cell.
  {
    std::multiset<std::pair<int, int>> want, got;
    for (int32_t i = 1; i <= St.Excl_Area_Count; ++i)
      want.insert({St.Excl_Areas[i].Key.Col13, St.Excl_Areas[i].Key.Row13});
    For_Lines(Out("Region_Excl.bgl"), [&](std::string_view line) {
      const std::size_t at = line.find("VTPDataArea ");
      if (at == std::string_view::npos) return;
      const std::vector<double> v = Numbers_After(line, at + 12);
      EXPECT_EQ(v.size(), 4u) << line;
      if (v.size() == 4) got.insert({static_cast<int>(v[2]), static_cast<int>(v[3])});
    });
    EXPECT_EQ(got, want);
  }

  // Re-mesh: one point polygon per altitude point, at its altitude.
  {
    std::multiset<int> want, got;
    for (int32_t i = 1; i <= St.Alt_Point_Count; ++i) want.insert(static_cast<int>(St.Alt_Points[i].Alt));
    For_Lines(Out("Region_2.bgl"), [&](std::string_view line) {
      const std::size_t at = line.find("LWMPoly2 ");
      if (at == std::string_view::npos) return;
      const std::vector<double> v = Numbers_After(line, at + 9);
      EXPECT_EQ(v.size(), 5u) << line;
      if (v.size() == 5) got.insert(static_cast<int>(v[3]));
    });
    EXPECT_EQ(got, want);
  }

  // LWM polygons: every lake and island whole; every coastline's water.
  constexpr double Unit13_Lon = Lod13_Width / 255, Unit13_Lat = Lod13_Height / 255;
  const Source_Pieces lwm = Pieces_Of(Out("Region_3.bgl"), "LWMPoly2", "LWMPoint", 0, 1);
  Expect_Areas_Kept(lwm, scene_.lakes, Unit13_Lon, Unit13_Lat, "lake");
  Expect_Areas_Kept(lwm, scene_.islands, Unit13_Lon, Unit13_Lat, "island");
  for (int32_t o : scene_.coastlines) EXPECT_TRUE(lwm.by_text.count(St.Objects[o].Attr.Text)) << St.Objects[o].Attr.Text;
  for (int32_t o : scene_.edge_coastlines)
    EXPECT_TRUE(lwm.by_text.count(St.Objects[o].Attr.Text)) << St.Objects[o].Attr.Text;

  // VTP polygons whole.
  const Source_Pieces vtp1 = Pieces_Of(Out("Region_7.bgl"), "VTPPolyMethod1", "VTPPointXYUV", 0, 1);
  Expect_Areas_Kept(vtp1, scene_.vtp1_polys, Unit13_Lon, Unit13_Lat, "VTP1 polygon");
  constexpr double Unit8_Lon = Lod8_Width / 8160, Unit8_Lat = Lod8_Height / 8160;
  const Source_Pieces vtp2 = Pieces_Of(Out("Region_5.bgl"), "VTPPolyMethod2", "VTPPointXY2", 0, 1);
  Expect_Areas_Kept(vtp2, scene_.vtp2_polys, Unit8_Lon, Unit8_Lat, "VTP2 polygon");

  // Rings that touch and rings on the cell lines, whole.
  {
    std::array<std::vector<int32_t>, 3> by_kind;  // LWM, VTP2, VTP1
    for (const auto* kind : {&scene_.touching_lakes, &scene_.touching_islands, &scene_.touching_vtp, &scene_.grid_polys})
      for (int32_t o : *kind) by_kind[static_cast<std::size_t>(St.Objects[o].Attr.Lwm_Vtp2)].push_back(o);
    Expect_Areas_Kept(lwm, by_kind[0], Unit13_Lon, Unit13_Lat, "touching lake or island");
    Expect_Areas_Kept(vtp2, by_kind[1], Unit8_Lon, Unit8_Lat, "touching VTP2 polygon");
    Expect_Areas_Kept(vtp1, by_kind[2], Unit13_Lon, Unit13_Lat, "touching VTP1 polygon");
  }

  // Wide lines: every line, lit line, coastline and lake shore, at its whole length.
  {
    const Source_Pieces wide = Pieces_Of(Out("Region_9.bgl"), "VTPPolyMethod2", "VTPWidePoint", 0, 2);
    std::vector<int32_t> lined = scene_.wide_lines;
    for (const auto* kind : {&scene_.lit_lines, &scene_.coastlines, &scene_.lakes})
      lined.insert(lined.end(), kind->begin(), kind->end());
    // The object drawn and its wide line written, both in degrees, at the same length.
    auto expect_whole = [&](int32_t o, bool closed) {
      const T_Obj_Attr& a = St.Objects[o].Attr;
      Pts l = Object_Points(o);
      for (auto& [x, y] : l) x *= Deg_Per_Px, y *= Deg_Per_Px;
      const double want = Length(l, closed);
      double got = 0;
      auto it = wide.by_text.find(a.Text);
      if (it != wide.by_text.end())
        for (Pts p : it->second) {
          for (auto& [x, y] : p) x *= Unit8_Lon, y *= Unit8_Lat;
          got += Length(p, false);
        }
      EXPECT_NEAR(got, want, want * 0.02) << a.Text;
    };
    int checked = 0;
    for (int32_t o : lined) {
      const T_Obj_Attr& a = St.Objects[o].Attr;
      if (a.Surf_Shore == 0) continue;
      ++checked;
      expect_whole(o, a.Surf_Shore == 1);
    }
    EXPECT_GT(checked, static_cast<int>(scene_.wide_lines.size()));
    // Hairpins, spurs, ring roads and roads on the cell lines at their whole length (a spur
    // both ways).
    int awkward = 0;
    for (const auto* kind : {&scene_.hairpin_lines, &scene_.spur_lines, &scene_.closed_lines, &scene_.grid_lines})
      for (int32_t o : *kind) {
        const T_Obj_Attr& a = St.Objects[o].Attr;
        if (a.Vtp1_Line == 1) continue;
        ++awkward;
        expect_whole(o, Line_Is_Closed(a));
      }
    EXPECT_GE(awkward, 5);
  }

  // VTP1 lines: each line's tiles cover its length times its width (the mitres add on one
  // side of a turn what they take off on the other; the corners are rounded to cell units).
  {
    const Source_Pieces tiles = Pieces_Of(Out("Region_8.bgl"), "VTPPolyMethod1", "VTPPointXYUV", 0, 1);
    for (int32_t o : scene_.vtp1_lines) {
      const T_Obj_Attr& a = St.Objects[o].Attr;
      // In metres, on the local plane of the line's first point.
      const Pts l = Object_Points(o);
      double lat0, lon0;
      Pixel_To_LatLon(l[0].first, l[0].second, lat0, lon0);
      const double mx = Deg_Per_Px * 111319.444 * std::cos(lat0 * Scene_Pi / 180), my = Deg_Per_Px * 111164.75;
      Pts m = l;
      for (auto& [x, y] : m) x *= mx, y *= my;
      const double want = Length(m, false) * a.Largeur;
      // A thin start or end takes up to its segment's width off.
      double thinned = 0;
      if (a.Effil_Deb) thinned += std::hypot(m[1].first - m[0].first, m[1].second - m[0].second) * a.Largeur;
      const std::size_t n = m.size();
      if (a.Effil_Fin) thinned += std::hypot(m[n - 1].first - m[n - 2].first, m[n - 1].second - m[n - 2].second) * a.Largeur;
      double got = 0;
      auto it = tiles.by_text.find(a.Text);
      if (it != tiles.by_text.end())
        for (const Pts& p : it->second) got += std::abs(test::Ring_Area(p)) * Unit13_Lon / Deg_Per_Px * mx * Unit13_Lat / Deg_Per_Px * my;
      EXPECT_GE(got, want - thinned - want * 0.05) << a.Text;
      EXPECT_LE(got, want * 1.05) << a.Text;
    }
    // Hairpins, spurs, closed lines and lines on the cell lines: tiled (their tiles overlap
    // in the turns, so their area is not the length times the width).
    for (const auto* kind : {&scene_.hairpin_lines, &scene_.spur_lines, &scene_.closed_lines, &scene_.grid_lines})
      for (int32_t o : *kind) {
        if (St.Objects[o].Attr.Vtp1_Line == 1) {
          EXPECT_TRUE(tiles.by_text.count(St.Objects[o].Attr.Text)) << St.Objects[o].Attr.Text;
        }
      }
  }

  // Night lights: every vertex of every lit line has a light beside it, at most a third of
  // the line's width away (the outer row) plus the metre the script rounds to.
  {
    struct Light {
      double lat, lon;
    };
    std::unordered_map<int64_t, std::vector<Light>> grid;  // by cells of 0.001 degree
    auto cell = [](double lat, double lon) {
      return static_cast<int64_t>(std::floor(lat * 1000)) * 1000000 + static_cast<int64_t>(std::floor(lon * 1000));
    };
    int scripts = 0;
    for (int n = 1; n < 1000; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "Region_9%03d.bgl", n);
      if (!File_Exists(app_.File(std::string("Out/") + name))) break;
      ++scripts;
      double rlat = 0, rlon = 0, c = 1;
      For_Lines(Out(name), [&](std::string_view line) {
        if (line.starts_with("RefPoint( ")) {
          const std::vector<double> v = Numbers_After(line, line.find(":TagReturn") + 10);
          ASSERT_GE(v.size(), 3u) << line;
          rlat = v[1];
          rlon = v[2];
          c = std::cos(rlat * Scene_Pi / 180);
        } else if (line.starts_with("RRStart( 2 2 ") || line.starts_with("RoadCont( ")) {
          const std::vector<double> v = Numbers_After(line, line.find('(') + 1);
          ASSERT_GE(v.size(), 3u) << line;
          const double x = v[v.size() - 3], z = v[v.size() - 1];
          const Light l{rlat + z / 111164.75, rlon + x / (111319.444 * c)};
          grid[cell(l.lat, l.lon)].push_back(l);
        }
      });
    }
    EXPECT_GT(scripts, 0);
    for (int32_t o : scene_.lit_lines) {
      const T_Obj_Attr& a = St.Objects[o].Attr;
      const double reach = a.Largeur * 0.66 / 2 * 1.05 + 1.5;  // metres
      int missing = 0;
      for (const auto& [x, y] : Object_Points(o)) {
        double lat, lon;
        Pixel_To_LatLon(x, y, lat, lon);
        const double c = std::cos(lat * Scene_Pi / 180);
        bool near = false;
        for (int di = -1; di <= 1 && !near; ++di)
          for (int dj = -1; dj <= 1 && !near; ++dj) {
            auto it = grid.find(cell(lat + di * 0.001, lon + dj * 0.001));
            if (it == grid.end()) continue;
            for (const Light& l : it->second)
              if (std::hypot((l.lat - lat) * 111164.75, (l.lon - lon) * 111319.444 * c) <= reach) {
                near = true;
                break;
              }
          }
        missing += !near;
      }
      EXPECT_EQ(missing, 0) << a.Text;
    }
  }

  // Class cells: each cell's class at its place in its area's raster.
  for (const Class_Twin* twin : {&Land_Twin, &Water_Twin}) {
    const bool land = twin == &Land_Twin;
    const int32_t count = land ? St.LC_Cell_Count : St.WC_Cell_Count;
    std::map<std::string, std::string> rasters;
    for (int32_t i = 1; i <= count; ++i) {
      const T_Class_Cell& c = land ? St.LC_Cells[i] : St.WC_Cells[i];
      int16_t col5, row5, col, row;
      LOD13_Centre_To_LOD5(c.Key.Col8, c.Key.Row8, c.Key.Col13, c.Key.Row13, col5, row5, col, row);
      const std::string name = Class_Area_Name(*twin, col5, row5) + ".bgl";
      if (!rasters.count(name)) rasters[name] = Out(name);
      const std::string& r = rasters[name];
      ASSERT_EQ(r.size(), 257u * 257u) << name;
      EXPECT_EQ(static_cast<uint8_t>(r[static_cast<std::size_t>(row) * 257 + static_cast<std::size_t>(col)]), c.Class)
          << name << " " << col << " " << row;
    }
  }
}

}  // namespace
}  // namespace vx
