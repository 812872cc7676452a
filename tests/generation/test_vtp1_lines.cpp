// VTP1 lines: band geometry, tiling, preparation, texture coordinates and the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "core/calibration.h"
#include "core/grid.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/generation_port.h"
#include "generation/vtp1_line_geometry.h"
#include "generation/vtp1_lines.h"
#include "platform/files.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Pt;
using test::Ring;
constexpr double Line_Pi = 3.14159265358979;
constexpr double Lod13_H = 0.010986328125, Lod13_W = 0.0146484375;

// Metres per pixel of the test map, along y and x, and a tile's length in pixels.
double Mpp_Y() { return 111164.75 * Lod13_H / 100; }
double Mpp_X() { return 111319.444 * std::cos(45 * Line_Pi / 180) * Lod13_W / 100; }
double Tile_Px(int subdiv, int width) { return subdiv * width / ((Mpp_Y() + Mpp_X()) / 2); }

// The test map has about 11 metres per pixel: a band of 100 m is some 9 pixels wide.
T_Obj_Attr Band(int16_t texture = 4101, int16_t width = 100) {
  T_Obj_Attr a = New_Object_Attr();
  a.Surf_Shore = 2;
  a.Vtp1_Line = 1;
  a.Line_Texture = texture;
  a.Largeur = width;
  a.Fermer_Line = 0;
  a.Effil_Deb = 0;
  a.Effil_Fin = 0;
  a.Land_On_Right = 0;
  return a;
}

class Vtp1_Lines : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Reset_Project();
    test::Set_Test_Calibration();
    St.Bgl_Name = app_.File("Scènes/base.bgl");
    app_.Write("Scènes/.keep", "");
    app_.Write("Resource/OwnLines.txt",
               "[Texture.4100]\r\nType=1\r\nTextures=one.bmp\r\n[Texture.4101]\r\nType=2\r\nTextures=two.bmp|b.bmp\r\n"
               "[Texture.4102]\r\nType=3\r\nSize=5\r\nTextures=three.bmp\r\n[Texture.4103]\r\nType=x\r\n"
               "Textures=two.bmp\r\n");
    Vtp1_Set_Random([this] { return rng_(gen_); });
    Gs.Vtp1_Segment_Counter = 0;
  }
  void TearDown() override {
    Vtp1_Set_Random({});
    Vtp1_Release();
  }
  // Prepares and tiles the project's lines; the hierarchy is left in Vh. Returns the number
  // of messages shown.
  std::size_t Prepare() {
    const std::size_t before = ui_.boxes.size();
    Vtp1_Lines_Prepare();
    return ui_.boxes.size() - before;
  }
  struct Tile_Shape {
    int16_t v_length, variant_max, is_last;
  };
  std::vector<int16_t> V_Lengths() {
    std::vector<int16_t> v;
    for (std::size_t t = 1; t < Vh.Vtp1_Tiles.size(); ++t) v.push_back(Vh.Vtp1_Tiles[t].V_Length);
    return v;
  }

  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
  test::Recording_Gen_Port port_;
  Gen_Port_Scope scope_{port_};
  std::mt19937 gen_{12345};
  std::uniform_real_distribution<double> rng_{0.0, 1.0};
};

TEST_F(Vtp1_Lines, AnglePartsBringEveryDirectionOntoPlusY) {
  struct Case {
    double dx, dy, a1, a2;
  };
  const double t = std::atan(0.5);
  const std::vector<Case> cases = {{0, 0, 0, 0},          {0, 3, 0, 0},           {0, -1, Line_Pi / 2, Line_Pi / 2},
                                   {1, 0, Line_Pi / 2, 0},     {-2, 0, -Line_Pi / 2, 0},    {2, 1, Line_Pi / 2 - t, 0},
                                   {2, -1, t, Line_Pi / 2},    {-2, 1, t - Line_Pi / 2, 0}, {-2, -1, -t, -Line_Pi / 2}};
  for (const Case& c : cases) {
    double a1 = 9, a2 = 9;
    Vector_Angle_Parts(c.dx, c.dy, a1, a2);
    EXPECT_DOUBLE_EQ(a1, c.a1) << c.dx << "," << c.dy;
    EXPECT_DOUBLE_EQ(a2, c.a2) << c.dx << "," << c.dy;
    double x = 0, y = 0;
    Vector_Rotate_Twice(a1, a2, c.dx, c.dy, x, y);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, std::hypot(c.dx, c.dy), 1e-12);
    // And the way back.
    double bx = 0, by = 0;
    Vector_Rotate_Twice(-a2, -a1, x, y, bx, by);
    EXPECT_NEAR(bx, c.dx, 1e-12);
    EXPECT_NEAR(by, c.dy, 1e-12);
  }
}

TEST_F(Vtp1_Lines, BandOffsetsLieLeftAndRightOfTravel) {
  struct Case {
    const char* name;
    T_Work_Point a, b;
    int16_t at_end;
    double w;
    T_Work_Point left, right;
  };
  const double dy = 10 / Mpp_Y(), dx = 10 / (111319.444 * std::cos((45 - Lod13_H) * Line_Pi / 180) * Lod13_W / 100);
  const std::vector<Case> cases = {
      {"no width", {100, 100}, {300, 100}, 1, 0, {300, 100}, {300, 100}},
      {"eastward: left is north", {100, 100}, {300, 100}, 0, 20, {100, 100 - dy}, {100, 100 + dy}},
      {"westward", {300, 100}, {100, 100}, 1, 20, {100, 100 + dy}, {100, 100 - dy}},
      {"southward on the map: left is east", {100, 100}, {100, 300}, 0, 20, {100 + dx, 100}, {100 - dx, 100}},
      {"northward", {100, 300}, {100, 100}, 1, 20, {100 - dx, 100}, {100 + dx, 100}},
  };
  for (const Case& c : cases) {
    double lx, ly, rx, ry;
    Band_Offset_Points(c.w, c.a, c.b, c.at_end, lx, ly, rx, ry);
    // Within a centimetre: the metres per pixel across are taken at the segment's latitude.
    EXPECT_NEAR(lx, c.left.X, 1e-3) << c.name;
    EXPECT_NEAR(ly, c.left.Y, 1e-3) << c.name;
    EXPECT_NEAR(rx, c.right.X, 1e-3) << c.name;
    EXPECT_NEAR(ry, c.right.Y, 1e-3) << c.name;
  }
  // Sloped: both points 10 m from the vertex, on the perpendicular, left of the travel.
  double lx, ly, rx, ry;
  Band_Offset_Points(20, {100, 100}, {300, 200}, 0, lx, ly, rx, ry);
  auto metres = [](double px, double py) { return std::hypot(px * Mpp_X(), py * Mpp_Y()); };
  EXPECT_NEAR(metres(lx - 100, ly - 100), 10, 1e-3);
  EXPECT_NEAR(metres(rx - 100, ry - 100), 10, 1e-3);
  const double dot = (lx - 100) * Mpp_X() * 200 * Mpp_X() + (ly - 100) * Mpp_Y() * 100 * Mpp_Y();
  EXPECT_LT(std::fabs(dot) / (10 * std::hypot(200 * Mpp_X(), 100 * Mpp_Y())), 1e-3);  // perpendicular
  // Travelling east-south-east on the map, the left side lies north-north-east.
  EXPECT_GT(lx, 100);
  EXPECT_LT(ly, 100);
}

// A straight eastward two-point line whose band is `tiles` tiles long.
void Straight_Line(double tiles, int16_t texture, int subdiv, int width = 100) {
  test::Add_Object({{200, 500}, {200 + tiles * Tile_Px(subdiv, width), 500}}, Band(texture, static_cast<int16_t>(width)));
}

TEST_F(Vtp1_Lines, WholeAndPartialTilesByRemainder) {
  struct Case {
    const char* name;
    int16_t texture;
    double tiles;
    std::vector<int16_t> v_lengths;
  };
  const std::vector<Case> cases = {
      {"type 1, 2.5 tiles: two whole tiles", 4100, 2.5, {256, 256}},
      {"type 1, 0.3 tile: one whole tile", 4100, 0.3, {256}},
      {"type 2, 2.5 tiles: two whole and a half", 4101, 2.5, {256, 256, 128}},
      {"0.3: one quarter", 4101, 0.3, {64}},
      {"0.7: a half and two eighths", 4101, 0.7, {128, 32, 32}},
      {"0.15: one eighth", 4101, 0.15, {32}},
      {"0.05: no tile", 4101, 0.05, {}},
      {"type 3, 1.9: whole, half, quarter, one eighth", 4102, 1.9, {256, 128, 64, 32}},
  };
  for (const Case& c : cases) {
    test::Reset_Project();
    Straight_Line(c.tiles, c.texture, c.texture == 4102 ? 8 : 4);
    ASSERT_EQ(Prepare(), 0u) << c.name;
    std::vector<int16_t> got;
    for (std::size_t t = 1; t < Vh.Vtp1_Tiles.size(); ++t) got.push_back(Vh.Vtp1_Tiles[t].V_Length);
    EXPECT_EQ(got, c.v_lengths) << c.name;
    ASSERT_EQ(Vh.Vtp1_Segments.size(), 2u) << c.name;  // a segment record even without a tile
    const T_Vtp1_Segment& seg = Vh.Vtp1_Segments[1];
    if (got.empty()) continue;
    const T_Vtp1_Tile& last = Vh.Vtp1_Tiles.back();
    EXPECT_EQ(last.Is_Last, 1) << c.name;
    EXPECT_DOUBLE_EQ(last.Corner[4].Y, seg.End_Y) << c.name;
    EXPECT_EQ(Vh.Vtp1_Tiles[1].Is_First, 1) << c.name;
    for (std::size_t t = 1; t < Vh.Vtp1_Tiles.size(); ++t) {
      const T_Vtp1_Tile& tile = Vh.Vtp1_Tiles[t];
      if (tile.V_Length != 256) {
        EXPECT_EQ(tile.Variant, tile.Subdiv) << c.name;
      }
      if (t + 1 < Vh.Vtp1_Tiles.size()) {
        const double want = Tile_Px(tile.Subdiv, 100) * tile.V_Length / 256;
        EXPECT_NEAR(tile.Corner[4].Y - tile.Corner[2].Y, want, 1e-6) << c.name << " tile " << t;
      }
    }
  }
}

TEST_F(Vtp1_Lines, VariantsStayWithinTheTextureColumns) {
  struct Case {
    int16_t texture;
    int16_t subdiv, max_variant;
  };
  for (Case c : {Case{4100, 4, 4}, {4101, 4, 3}, {4102, 8, 7}, {4103, 4, 4}, {1200, 4, 3}}) {
    test::Reset_Project();
    Straight_Line(40, c.texture, c.subdiv);
    ASSERT_EQ(Prepare(), 0u);
    std::set<int16_t> seen;
    for (std::size_t t = 1; t < Vh.Vtp1_Tiles.size(); ++t) {
      EXPECT_EQ(Vh.Vtp1_Tiles[t].Subdiv, c.subdiv);
      if (Vh.Vtp1_Tiles[t].V_Length == 256) seen.insert(Vh.Vtp1_Tiles[t].Variant);
    }
    EXPECT_EQ(*seen.begin(), 1) << c.texture;
    EXPECT_EQ(*seen.rbegin(), c.max_variant) << c.texture;
  }
}

TEST_F(Vtp1_Lines, ThinEndsFollowTheDrawnDirection) {
  struct Case {
    const char* name;
    int16_t deb, fin, land_on_right;
    bool thin_first, thin_last;  // in the tiled (possibly reversed) order
  };
  for (Case c : {Case{"thin start", 1, 0, 0, true, false}, {"thin end", 0, 1, 0, false, true},
                 {"reversed: the end's flag thins the start", 0, 1, 1, true, false},
                 {"reversed: the start's flag thins the end", 1, 0, 1, false, true}}) {
    test::Reset_Project();
    T_Obj_Attr a = Band(4101);
    a.Effil_Deb = c.deb;
    a.Effil_Fin = c.fin;
    a.Land_On_Right = c.land_on_right;
    int32_t o = test::Add_Object({{200, 500}, {900, 500}, {1500, 800}}, a);
    ASSERT_EQ(Prepare(), 0u);
    EXPECT_EQ(St.Objects[o].Work_C, c.land_on_right);
    const T_Vtp1_Segment& first = Vh.Vtp1_Segments[1];
    const T_Vtp1_Segment& last = Vh.Vtp1_Segments.back();
    EXPECT_EQ(first.Start_Right_X == 0 && first.Start_Right_Y == 0, c.thin_first) << c.name;
    EXPECT_EQ(std::fabs(last.End_Right_X) < 1e-9, c.thin_last) << c.name;
    EXPECT_NEAR(std::hypot(first.Origin_X - (c.land_on_right ? 1500 : 200), first.Origin_Y - (c.land_on_right ? 800 : 500)),
                0, 1e-9)
        << c.name;
  }
}

TEST_F(Vtp1_Lines, ClosedLineStartsAndEndsOnTheClosingMitre) {
  T_Obj_Attr a = Band(4101);
  a.Fermer_Line = 1;
  a.Effil_Deb = 1;  // no effect on a closed line
  test::Add_Object({{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}}, a);
  ASSERT_EQ(Prepare(), 0u);
  ASSERT_EQ(Vh.Vtp1_Segments.size(), 5u);  // four segments, the last back to the start
  auto to_map = [](const T_Vtp1_Segment& s, double x, double y) {
    double mx, my;
    Vector_Rotate_Twice(-s.Angle_2, -s.Angle_1, x, y, mx, my);
    return T_Work_Point{mx + s.Origin_X, my + s.Origin_Y};
  };
  const T_Vtp1_Segment &f = Vh.Vtp1_Segments[1], &l = Vh.Vtp1_Segments[4];
  const T_Work_Point fl = to_map(f, f.Start_Left_X, f.Start_Left_Y), ll = to_map(l, l.End_Left_X, l.End_Left_Y);
  const T_Work_Point fr = to_map(f, f.Start_Right_X, f.Start_Right_Y), lr = to_map(l, l.End_Right_X, l.End_Right_Y);
  EXPECT_NEAR(fl.X, ll.X, 1e-6);
  EXPECT_NEAR(fl.Y, ll.Y, 1e-6);
  EXPECT_NEAR(fr.X, lr.X, 1e-6);
  EXPECT_NEAR(fr.Y, lr.Y, 1e-6);
  // The mitre of a square's corner lies on its diagonal, the right (inner) side inside.
  EXPECT_NEAR((fr.X - 1000) * Mpp_X(), (fr.Y - 1000) * Mpp_Y(), 0.5);  // 50 m; cos(lat) varies
  EXPECT_GT(fr.X, 1000);
}

TEST_F(Vtp1_Lines, CoastlineMarkedClosedStaysOpen) {
  T_Obj_Attr a = Band(4101);
  a.Fermer_Line = 1;
  a.Surf_Shore = 3;
  test::Add_Object({{1000, 1000}, {2000, 1000}, {2000, 2000}}, a);
  ASSERT_EQ(Prepare(), 0u);
  EXPECT_EQ(Vh.Vtp1_Segments.size(), 3u);
}

// A line drawn back onto its start keeps its last side, open or not (a coastline is never
// closed); a closed one gets its closing side once.
TEST_F(Vtp1_Lines, LineDrawnBackToItsStart) {
  struct Case {
    const char* name;
    int16_t surf_shore, fermer;
    std::size_t segments;
  } cases[] = {
      {"open line", 2, 0, 3},
      {"coastline", 3, 1, 3},
      {"closed line", 2, 1, 3},
  };
  for (const Case& c : cases) {
    test::Reset_Project();
    Vtp1_Release();
    T_Obj_Attr a = Band(4101);
    a.Surf_Shore = c.surf_shore;
    a.Fermer_Line = c.fermer;
    test::Add_Object({{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 1000}}, a);
    ASSERT_EQ(Prepare(), 0u) << c.name;
    EXPECT_EQ(Vh.Vtp1_Segments.size(), c.segments + 1) << c.name;
  }
}

TEST_F(Vtp1_Lines, TileAcrossACellLineGivesTwoPolygonsUnderIt) {
  // One quarter tile (type 2, 0.3 tile) straddling the LOD13 line x = 300.
  test::Add_Object({{300 - 0.15 * Tile_Px(4, 100), 550}, {300 + 0.15 * Tile_Px(4, 100), 550}}, Band(4101));
  ASSERT_EQ(Prepare(), 0u);
  ASSERT_EQ(Vh.Vtp1_Tiles.size(), 2u);
  EXPECT_EQ(Vh.Vtp1_Tiles[1].First_Poly, 1);
  EXPECT_EQ(Vh.Vtp1_Tiles[1].Last_Poly, 2);
  for (int p = 1; p <= 2; ++p) {
    const T_Vtp1_Tile_Poly& tp = Vh.Vtp1_Tile_Polys[static_cast<std::size_t>(p)];
    EXPECT_EQ(tp.Tile, 1);
    double lo = 1e9, hi = -1e9;
    for (int32_t q = tp.First_Point; q <= tp.Last_Point; ++q) {
      lo = std::min(lo, Vh.Vtp1_Tile_Points[static_cast<std::size_t>(q)].X);
      hi = std::max(hi, Vh.Vtp1_Tile_Points[static_cast<std::size_t>(q)].X);
    }
    EXPECT_TRUE(hi <= 300 + 1e-9 || lo >= 300 - 1e-9) << lo << " " << hi;
  }
}

double Poly_Area(const std::vector<T_Work_Point>& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const T_Work_Point &u = p[i], &v = p[(i + 1) % p.size()];
    a += u.X * v.Y - v.X * u.Y;
  }
  return std::fabs(a) / 2;
}

TEST_F(Vtp1_Lines, RandomLinesKeepTheBandAreaAndEveryPieceInOneCell) {
  std::mt19937 g(7);
  std::uniform_real_distribution<double> pos(1200, 5200), turn(-0.9, 0.9), len(300, 900);
  for (int trial = 0; trial < 40; ++trial) {
    test::Reset_Project();
    Ring pts{{pos(g), pos(g)}};
    double heading = turn(g) * 3;
    const int n = 2 + trial % 4;
    for (int k = 1; k < n; ++k) {
      heading += turn(g);
      const double l = len(g);
      Pt next{pts.back().first + l * std::cos(heading), pts.back().second + l * std::sin(heading)};
      if (next.first < 300 || next.first > 6100 || next.second < 300 || next.second > 6100) {
        heading += Line_Pi;  // stay on the map, inside the grid's cell lines
        next = {pts.back().first + l * std::cos(heading), pts.back().second + l * std::sin(heading)};
      }
      pts.push_back(next);
    }
    const int16_t texture = static_cast<int16_t>(4100 + trial % 4);
    test::Add_Object(pts, Band(texture, static_cast<int16_t>(30 + 7 * (trial % 25))));
    ASSERT_EQ(Prepare(), 0u) << trial;
    double quads = 0;
    for (std::size_t s = 1; s < Vh.Vtp1_Segments.size(); ++s) {
      const T_Vtp1_Segment& seg = Vh.Vtp1_Segments[s];
      if (seg.Last_Tile < seg.First_Tile) continue;
      quads += Poly_Area(Vtp1_Segment_Piece(seg));
    }
    double pieces = 0;
    for (std::size_t p = 1; p < Vh.Vtp1_Tile_Polys.size(); ++p) {
      const T_Vtp1_Tile_Poly& tp = Vh.Vtp1_Tile_Polys[p];
      std::vector<T_Work_Point> ring(Vh.Vtp1_Tile_Points.begin() + tp.First_Point,
                                     Vh.Vtp1_Tile_Points.begin() + tp.Last_Point + 1);
      pieces += Poly_Area(ring);
      double lo_x = 1e9, hi_x = -1e9, lo_y = 1e9, hi_y = -1e9;
      for (const T_Work_Point& q : ring) {
        lo_x = std::min(lo_x, q.X), hi_x = std::max(hi_x, q.X);
        lo_y = std::min(lo_y, q.Y), hi_y = std::max(hi_y, q.Y);
      }
      // The cut takes a vertex within 1/512 of a cell of a line as on it.
      const double cx = std::floor((lo_x + hi_x) / 200) * 100, cy = std::floor((lo_y + hi_y) / 200) * 100;
      EXPECT_TRUE(lo_x >= cx - 0.2 && hi_x <= cx + 100.2) << trial << " " << lo_x << " " << hi_x;
      EXPECT_TRUE(lo_y >= cy - 0.2 && hi_y <= cy + 100.2) << trial << " " << lo_y << " " << hi_y;
    }
    EXPECT_NEAR(pieces, quads, 1e-6 * quads + 1e-6) << trial;
  }
}

// A map of 20000 x 20000 pixels from (nw_lat, nw_lon) at pixel (0, 0) to (se_lat, se_lon)
// at (20000, 20000).
void Calibrate_Map(double nw_lat, double nw_lon, double se_lat, double se_lon) {
  St.Map_Width = St.Map_Height = 20000;
  St.Cal_NW_X = St.Cal_NW_Y = 0;
  St.Cal_SE_X = St.Cal_SE_Y = 20000;
  St.Cal_NW_Lat = nw_lat;
  St.Cal_NW_Lon = nw_lon;
  St.Cal_SE_Lat = se_lat;
  St.Cal_SE_Lon = se_lon;
  Calibration_Store(Calibration_Derive(St));
}

double Cross(const T_Work_Point& o, const T_Work_Point& a, const T_Work_Point& b) {
  return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
}

double Signed_Area(const std::vector<T_Work_Point>& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) a += Cross({0, 0}, p[i], p[(i + 1) % p.size()]);
  return a / 2;
}

// Checks the hierarchy as the tiling leaves it (points in the segment frames): every
// segment's band piece is a convex quadrilateral, and the polygons of its tiles lie inside
// it and add up to its area. Returns the number of faulty segments; `first` says what was
// wrong with the first one.
int Segments_Not_Covered(std::string& first) {
  int bad = 0;
  auto fault = [&](std::size_t s, const std::string& what) {
    if (bad++ == 0) first = "segment " + std::to_string(s) + ": " + what;
  };
  for (std::size_t s = 1; s < Vh.Vtp1_Segments.size(); ++s) {
    const T_Vtp1_Segment& g = Vh.Vtp1_Segments[s];
    const std::vector<T_Work_Point> quad = Vtp1_Segment_Piece(g);
    const std::size_t corners = quad.size();
    const double area = Signed_Area(quad);
    double scale = 0;
    for (const T_Work_Point& q : quad) scale = std::max({scale, std::fabs(q.X), std::fabs(q.Y)});
    bool convex = area > 0;
    for (std::size_t i = 0; i < corners; ++i)
      convex = convex && Cross(quad[i], quad[(i + 1) % corners], quad[(i + 2) % corners]) >= 0;
    if (!convex) {
      fault(s, "band piece not convex");
      continue;
    }
    if (g.Last_Tile < g.First_Tile) continue;
    double sum = 0;
    bool inside = true;
    for (int32_t t = g.First_Tile; t <= g.Last_Tile; ++t) {
      const T_Vtp1_Tile& tile = Vh.Vtp1_Tiles[static_cast<std::size_t>(t)];
      for (int32_t p = tile.First_Poly; p <= tile.Last_Poly; ++p) {
        const T_Vtp1_Tile_Poly& tp = Vh.Vtp1_Tile_Polys[static_cast<std::size_t>(p)];
        const std::vector<T_Work_Point> ring(Vh.Vtp1_Tile_Points.begin() + tp.First_Point,
                                             Vh.Vtp1_Tile_Points.begin() + tp.Last_Point + 1);
        const double a = Signed_Area(ring);
        if (a < -1e-12 * area) inside = false;  // turned inside out
        sum += a;
        for (const T_Work_Point& q : ring)
          for (std::size_t i = 0; i < corners; ++i) {
            const T_Work_Point &e0 = quad[i], &e1 = quad[(i + 1) % corners];
            if (Cross(e0, e1, q) < -1e-9 * scale * std::hypot(e1.X - e0.X, e1.Y - e0.Y)) inside = false;
          }
      }
    }
    if (!inside) fault(s, "a tile lies outside its band piece");
    if (std::fabs(sum - area) > 1e-9 * area)
      fault(s, "tiles cover " + std::to_string(sum) + " of " + std::to_string(area));
  }
  return bad;
}

// Nearly straight lines of a whole region, drawn on a 2 x 2 degree map, with the widths
// that once failed their cut and those that did not.
TEST_F(Vtp1_Lines, NearlyStraightLinesOfARegionTile) {
  const Ring lines[] = {{{6097.26, 10374.66}, {6100.80, 10399.20}, {6104.05, 10423.79}, {6107.30, 10448.38}},
                        {{11287.23, 10404.77}, {11293.67, 10434.01}, {11300.29, 10463.21}, {11306.91, 10492.41}}};
  for (const Ring& pts : lines)
    for (int16_t width : {5, 10, 13, 20, 32, 50}) {
      test::Reset_Project();
      Calibrate_Map(46, 6, 44, 8);
      Vtp1_Src = Vtp1_Source{};
      for (const Pt& p : pts) Vtp1_Src.Points.push_back({p.first, p.second});
      T_Work_Object line;
      line.Object_Id = 1;
      line.Attr = std::make_shared<const T_Obj_Attr>(Band(1024, width));
      line.First_Point = 1;
      line.Point_Count = line.Last_Point = static_cast<int32_t>(pts.size());
      Vtp1_Src.Lines.push_back(line);
      Vtp1_Lines_Tile();
      ASSERT_TRUE(ui_.boxes.empty()) << "width " << width << ": " << ui_.boxes[0].Prompt;
      ASSERT_EQ(Vh.Vtp1_Segments.size(), pts.size());
      std::string first;
      EXPECT_EQ(Segments_Not_Covered(first), 0) << "width " << width << ": " << first;
      // Each band piece reaches from its vertex to the next, within a band width.
      for (std::size_t s = 1; s < Vh.Vtp1_Segments.size(); ++s) {
        const T_Vtp1_Segment& g = Vh.Vtp1_Segments[s];
        const double len = std::hypot(pts[s].first - pts[s - 1].first, pts[s].second - pts[s - 1].second);
        EXPECT_LT(std::fabs(g.Start_Y), width / 7.0) << "width " << width << " segment " << s;
        EXPECT_LT(std::fabs(g.End_Y - len), width / 7.0) << "width " << width << " segment " << s;
      }
    }
}

// Two segments share their mitred corners where the turn allows it; where a mitre would
// reach past a short segment's other end or beyond the mitre limit, both end square on their
// own perpendiculars (and the bevel between them joins one of the pieces).
TEST_F(Vtp1_Lines, JoinsAreMitredUnlessTheMitreOutrunsTheSegment) {
  struct Case {
    const char* name;
    double turn_degrees, length;
    bool mitred;
  };
  const std::vector<Case> cases = {{"gentle turn", 10, 400, true},
                                   {"right angle", 90, 400, true},
                                   {"hairpin on long segments: beyond the limit", 170, 400, false},
                                   {"hairpin on short segments", 170, 30, false},
                                   {"turning back", 179.999, 400, false}};
  auto to_map = [](const T_Vtp1_Segment& s, double x, double y) {
    double mx, my;
    Vector_Rotate_Twice(-s.Angle_2, -s.Angle_1, x, y, mx, my);
    return T_Work_Point{mx + s.Origin_X, my + s.Origin_Y};
  };
  for (const Case& c : cases) {
    test::Reset_Project();
    const double t = c.turn_degrees * Line_Pi / 180;
    const Pt corner{2000 + c.length, 3000};
    test::Add_Object({{2000, 3000}, corner, {corner.first + c.length * std::cos(t), 3000 + c.length * std::sin(t)}},
                     Band(4101, 100));
    ASSERT_EQ(Prepare(), 0u) << c.name;
    ASSERT_EQ(Vh.Vtp1_Segments.size(), 3u) << c.name;
    const T_Vtp1_Segment &a = Vh.Vtp1_Segments[1], &b = Vh.Vtp1_Segments[2];
    const T_Work_Point al = to_map(a, a.End_Left_X, a.End_Left_Y), bl = to_map(b, b.Start_Left_X, b.Start_Left_Y);
    const T_Work_Point ar = to_map(a, a.End_Right_X, a.End_Right_Y), br = to_map(b, b.Start_Right_X, b.Start_Right_Y);
    const double apart = std::hypot(al.X - bl.X, al.Y - bl.Y) + std::hypot(ar.X - br.X, ar.Y - br.Y);
    if (c.mitred)
      EXPECT_LT(apart, 1e-6) << c.name;
    else
      EXPECT_GT(apart, 1) << c.name;
  }
}

// Metres per map pixel at p, along x and y.
void Local_Metres(const T_Work_Point& p, double& mx, double& my) {
  double lat = 0, lon = 0;
  Pixel_To_LatLon(p.X, p.Y, lat, lon);
  mx = 111319.444 * std::cos(lat * Line_Pi / 180) * std::fabs((St.Cal_SE_Lon - St.Cal_NW_Lon) / (St.Cal_SE_X - St.Cal_NW_X));
  my = 111164.75 * std::fabs((St.Cal_SE_Lat - St.Cal_NW_Lat) / (St.Cal_SE_Y - St.Cal_NW_Y));
}

T_Work_Point Frame_To_Map(const T_Vtp1_Segment& s, double x, double y) {
  double mx, my;
  Vector_Rotate_Twice(-s.Angle_2, -s.Angle_1, x, y, mx, my);
  return T_Work_Point{mx + s.Origin_X, my + s.Origin_Y};
}

// The outer corner of a join on long segments: a mitre on the bisector, 1/cos(turn/2)
// half-widths out, as long as that stays within the limit; beyond it a bevel, whose two
// corners lie one half-width out on each segment's own perpendicular. Expected corners are
// worked out in metres from the turn the map's scales give (half_widths is its distance,
// for the reader); a corner off by 3 % of a half-width fails.
TEST_F(Vtp1_Lines, JoinCornersLieWhereTheMitreLimitPutsThem) {
  struct Case {
    const char* name;
    double turn_degrees;  // on the map
    bool mitred;
    double half_widths;
  };
  const std::vector<Case> cases = {{"60 degrees", 60, true, 1.15},  {"right angle", 90, true, 1.41},
                                   {"140 degrees", 140, true, 2.8}, {"150 degrees", 150, true, 3.7},
                                   {"155 degrees", 155, false, 1},  {"170 degrees", 170, false, 1},
                                   {"179 degrees", 179, false, 1}};
  const double width = 100, h = width / 2, length = 400;
  for (const Case& c : cases) {
    for (int side : {1, -1}) {  // turning one way and the other
      test::Reset_Project();
      Vtp1_Release();
      const double t = side * c.turn_degrees * Line_Pi / 180;
      const T_Work_Point a{2000, 3000}, v{2000 + length, 3000},
          e{v.X + length * std::cos(t), v.Y + length * std::sin(t)};
      test::Add_Object({{a.X, a.Y}, {v.X, v.Y}, {e.X, e.Y}}, Band(4101, static_cast<int16_t>(width)));
      ASSERT_EQ(Prepare(), 0u) << c.name;
      ASSERT_EQ(Vh.Vtp1_Segments.size(), 3u) << c.name;
      double mx, my;
      Local_Metres(v, mx, my);
      // Directions and outer normals in metres; the outer side is the one the line turns from.
      auto unit = [](double x, double y) {
        const double n = std::hypot(x, y);
        return std::pair<double, double>{x / n, y / n};
      };
      const auto [uax, uay] = unit((v.X - a.X) * mx, (v.Y - a.Y) * my);
      const auto [ucx, ucy] = unit((e.X - v.X) * mx, (e.Y - v.Y) * my);
      double nax = -uay, nay = uax, ncx = -ucy, ncy = ucx;
      if (nax * ucx + nay * ucy > 0) nax = -nax, nay = -nay, ncx = -ncx, ncy = -ncy;
      const double cos_turn = uax * ucx + uay * ucy;
      const bool within = 1 / std::sqrt((1 + cos_turn) / 2) <= Vtp1_Mitre_Limit;
      ASSERT_EQ(within, c.mitred) << c.name << ": the row's turn is on the other side of the limit in metres";
      const double k = 1 + (nax * ncx + nay * ncy);
      const T_Work_Point mitre{h * (nax + ncx) / k, h * (nay + ncy) / k};  // metres from v
      const T_Work_Point want_a = c.mitred ? mitre : T_Work_Point{h * nax, h * nay};
      const T_Work_Point want_c = c.mitred ? mitre : T_Work_Point{h * ncx, h * ncy};
      // The corner of each side farther out along its own outer normal.
      auto outer = [&](const T_Vtp1_Segment& s, bool at_end, double nx, double ny) {
        const T_Work_Point l = at_end ? Frame_To_Map(s, s.End_Left_X, s.End_Left_Y)
                                      : Frame_To_Map(s, s.Start_Left_X, s.Start_Left_Y);
        const T_Work_Point r = at_end ? Frame_To_Map(s, s.End_Right_X, s.End_Right_Y)
                                      : Frame_To_Map(s, s.Start_Right_X, s.Start_Right_Y);
        const T_Work_Point lm{(l.X - v.X) * mx, (l.Y - v.Y) * my}, rm{(r.X - v.X) * mx, (r.Y - v.Y) * my};
        return lm.X * nx + lm.Y * ny > rm.X * nx + rm.Y * ny ? lm : rm;
      };
      const T_Work_Point got_a = outer(Vh.Vtp1_Segments[1], true, nax, nay);
      const T_Work_Point got_c = outer(Vh.Vtp1_Segments[2], false, ncx, ncy);
      EXPECT_NEAR(std::hypot(want_a.X, want_a.Y) / h, c.half_widths, 0.15) << c.name;
      EXPECT_LT(std::hypot(got_a.X - want_a.X, got_a.Y - want_a.Y), 0.03 * h)
          << c.name << " side " << side << ": incoming corner " << std::hypot(got_a.X, got_a.Y) / h
          << " half-widths out, want " << std::hypot(want_a.X, want_a.Y) / h;
      EXPECT_LT(std::hypot(got_c.X - want_c.X, got_c.Y - want_c.Y), 0.03 * h)
          << c.name << " side " << side << ": outgoing corner " << std::hypot(got_c.X, got_c.Y) / h
          << " half-widths out, want " << std::hypot(want_c.X, want_c.Y) / h;
      // A bevel closes the band: the incoming segment's outer corner is a corner of the
      // outgoing piece too.
      const T_Vtp1_Segment& out = Vh.Vtp1_Segments[2];
      EXPECT_EQ(out.Start_Bevel, c.mitred ? 0 : 1) << c.name;
      if (!c.mitred) {
        const T_Work_Point b = Frame_To_Map(out, out.Start_Bevel_X, out.Start_Bevel_Y);
        EXPECT_LT(std::hypot((b.X - v.X) * mx - got_a.X, (b.Y - v.Y) * my - got_a.Y), 1e-6 * h) << c.name;
      }
    }
  }
}

// The same line through the whole generator: its source is written and compiled.
TEST_F(Vtp1_Lines, NearlyStraightLineIsWritten) {
  test::Install_Standin(app_);
  Calibrate_Map(46, 6, 44, 8);
  test::Add_Object({{6097.26, 10374.66}, {6100.80, 10399.20}, {6104.05, 10423.79}, {6107.30, 10448.38}},
                   Band(1024, 32));
  Vtp1_Lines_Generate();
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_TRUE(File_Exists(App_Path("Vexmoria$_VTP1Line.ASM")));
  EXPECT_EQ(test::Standin_Runs(app_).size(), 1u);
}

// How far, in half-widths, the farthest tile vertex of line l of the hierarchy lies from its
// centreline P[0..n-1] (map pixels), in metres at each tile's segment origin.
double Farthest_Tile_Vertex(int32_t l, const std::vector<T_Work_Point>& P, double half_width) {
  double worst = 0;
  const T_Work_Object& line = Vh.Vtp1_Lines[static_cast<std::size_t>(l)];
  for (int32_t s = line.First_Point; s <= line.Last_Point; ++s) {
    const T_Vtp1_Segment& g = Vh.Vtp1_Segments[static_cast<std::size_t>(s)];
    double mx, my;
    Local_Metres({g.Origin_X, g.Origin_Y}, mx, my);
    for (int32_t t = g.First_Tile; t <= g.Last_Tile; ++t) {
      const T_Vtp1_Tile& tile = Vh.Vtp1_Tiles[static_cast<std::size_t>(t)];
      for (int32_t p = tile.First_Poly; p <= tile.Last_Poly; ++p) {
        const T_Vtp1_Tile_Poly& tp = Vh.Vtp1_Tile_Polys[static_cast<std::size_t>(p)];
        for (int32_t q = tp.First_Point; q <= tp.Last_Point; ++q) {
          const T_Work_Point& f = Vh.Vtp1_Tile_Points[static_cast<std::size_t>(q)];
          const T_Work_Point m = Frame_To_Map(g, f.X, f.Y);
          double nearest = 1e300;
          for (std::size_t i = 0; i + 1 < P.size(); ++i) {
            const double ax = P[i].X * mx, ay = P[i].Y * my, bx = P[i + 1].X * mx, by = P[i + 1].Y * my;
            const double px = m.X * mx, py = m.Y * my, dx = bx - ax, dy = by - ay;
            const double len2 = dx * dx + dy * dy;
            const double u = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0;
            nearest = std::min(nearest, std::hypot(px - ax - u * dx, py - ay - u * dy));
          }
          worst = std::max(worst, nearest / half_width);
        }
      }
    }
  }
  return worst;
}

// Whether the pieces of line l leave a gap at a join: around every vertex where two of its
// segments meet (the closing vertex too), points at a distance short of the bevel and of a
// quarter of either segment must each lie in one of the line's pieces. P is the line as
// tiled. Returns the number of points outside; `where` names the first; `unchecked` counts
// the joins that turn back too far to tell.
int Join_Gaps(int32_t l, const std::vector<T_Work_Point>& P, double half_width, bool closed, std::string& where,
              int32_t& unchecked) {
  const T_Work_Object& line = Vh.Vtp1_Lines[static_cast<std::size_t>(l)];
  std::vector<std::vector<T_Work_Point>> pieces;
  for (int32_t s = line.First_Point; s <= line.Last_Point; ++s) {
    const T_Vtp1_Segment& g = Vh.Vtp1_Segments[static_cast<std::size_t>(s)];
    std::vector<T_Work_Point> piece;
    for (const T_Work_Point& q : Vtp1_Segment_Piece(g)) piece.push_back(Frame_To_Map(g, q.X, q.Y));
    pieces.push_back(std::move(piece));
  }
  auto inside = [&](const T_Work_Point& p) {
    for (const std::vector<T_Work_Point>& q : pieces) {
      double scale = 0, lo = 0, hi = 0;
      for (const T_Work_Point& c : q) scale = std::max({scale, std::fabs(c.X - p.X), std::fabs(c.Y - p.Y)});
      for (std::size_t i = 0; i < q.size(); ++i) {
        const double c = Cross(q[i], q[(i + 1) % q.size()], p);
        lo = std::min(lo, c), hi = std::max(hi, c);
      }
      if (lo >= -1e-9 * scale * scale || hi <= 1e-9 * scale * scale) return true;
    }
    return false;
  };
  const int32_t n = static_cast<int32_t>(P.size());
  int gaps = 0;
  for (int32_t b = closed ? 0 : 1; b + 1 < n; ++b) {
    // Segment a ends at v, where segment c starts.
    const T_Work_Point& v = P[static_cast<std::size_t>(b)];
    const T_Work_Point& before = P[static_cast<std::size_t>(b == 0 ? n - 2 : b - 1)];
    const T_Work_Point& after = P[static_cast<std::size_t>(b + 1)];
    double mx, my;
    Local_Metres(v, mx, my);
    const double la = std::hypot((v.X - before.X) * mx, (v.Y - before.Y) * my);
    const double lc = std::hypot((after.X - v.X) * mx, (after.Y - v.Y) * my);
    const double cos_turn = ((v.X - before.X) * mx * (after.X - v.X) * mx + (v.Y - before.Y) * my * (after.Y - v.Y) * my) /
                            (la * lc);
    // Turning back by more than some 176 degrees leaves a bevel thinner than the two
    // segments' offsets differ (each is taken in metres at its own middle): not checked.
    const double bevel = std::sqrt(std::max(0.0, (1 + cos_turn) / 2));
    if (bevel < 0.03) {
      ++unchecked;
      continue;
    }
    const double r = 0.5 * std::min({half_width * bevel, la / 4, lc / 4});
    for (int k = 0; k < 16; ++k) {
      const double phi = k * Line_Pi / 8;
      const T_Work_Point p{v.X + r * std::cos(phi) / mx, v.Y + r * std::sin(phi) / my};
      if (!inside(p) && gaps++ == 0)
        where = "vertex " + std::to_string(b + 1) + ", direction " + std::to_string(k * 22.5) + " degrees";
    }
  }
  return gaps;
}

// Random meandering lines in every direction: turns up to 179 degrees, short segments of 2
// to 60 pixels and long ones of 10 to 40 band widths, widths of 2 to 255 metres, open and closed, thin
// ends, either side for the land. Every line is cut, its tiles cover each segment's piece,
// no tile vertex lies farther from the line than the mitre limit, and the pieces leave no
// gap at the joins.
TEST_F(Vtp1_Lines, RandomMeandersCutWithoutFailureAndTilesCoverEachSegment) {
  struct Map {
    double nw_lat, nw_lon, se_lat, se_lon;
  };
  const unsigned seed = 20291;
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  auto pick = [&](double lo, double hi) { return lo + (hi - lo) * unit(g); };
  const double max_turns[] = {1, 14, 60, 179};
  int32_t id = 0, long_lines = 0, sharp_turns = 0, joins = 0, turned_back = 0;
  double farthest = 0;
  for (const Map& m : {Map{46, 6, 44, 8}, Map{66, 10, 64, 12}}) {
    Calibrate_Map(m.nw_lat, m.nw_lon, m.se_lat, m.se_lon);
    for (int batch = 0; batch < 20; ++batch) {
      Vtp1_Src = Vtp1_Source{};
      const int lines = 500;
      for (int k = 0; k < lines; ++k) {
        T_Obj_Attr a = Band(static_cast<int16_t>(4100 + g() % 4), static_cast<int16_t>(2 + g() % 254));
        const int n = 2 + static_cast<int>(g() % 6);
        a.Fermer_Line = n >= 3 && g() % 4 == 0 ? 1 : 0;
        a.Land_On_Right = static_cast<int16_t>(g() % 2);
        a.Effil_Deb = g() % 4 == 0 ? 1 : 0;
        a.Effil_Fin = g() % 4 == 0 ? 1 : 0;
        const double max_turn = max_turns[g() % 4] * Line_Pi / 180;
        const bool long_segments = g() % 2 == 0;
        long_lines += long_segments ? 1 : 0;
        std::vector<T_Work_Point> pts{{pick(8000, 12000), pick(8000, 12000)}};
        double heading = pick(0, 2 * Line_Pi);
        for (int v = 1; v < n; ++v) {
          if (v > 1) {
            const double turn = pick(-max_turn, max_turn);
            sharp_turns += std::fabs(turn) > 150 * Line_Pi / 180 ? 1 : 0;
            heading += turn;
          }
          // Long: 10 to 40 band widths (some 8 to 11 metres per pixel).
          const double l = long_segments ? pick(10, 40) * a.Largeur / 8.0 : pick(2, 60);
          pts.push_back({pts.back().X + l * std::cos(heading), pts.back().Y + l * std::sin(heading)});
        }
        if (a.Fermer_Line == 1) pts.push_back(pts.front());
        T_Work_Object line;
        line.Object_Id = ++id;
        line.Work_C = static_cast<uint8_t>(a.Land_On_Right);
        if (line.Work_C == 1) std::reverse(pts.begin(), pts.end());
        line.Attr = std::make_shared<const T_Obj_Attr>(a);
        line.First_Point = static_cast<int32_t>(Vtp1_Src.Points.size());
        line.Point_Count = static_cast<int32_t>(pts.size());
        Vtp1_Src.Points.insert(Vtp1_Src.Points.end(), pts.begin(), pts.end());
        line.Last_Point = static_cast<int32_t>(Vtp1_Src.Points.size()) - 1;
        Vtp1_Src.Lines.push_back(line);
      }
      const Vtp1_Source src = Vtp1_Src;
      Vtp1_Lines_Tile();
      ASSERT_TRUE(ui_.boxes.empty()) << m.nw_lat << " batch " << batch << ": " << ui_.boxes[0].Prompt;
      ASSERT_EQ(Vh.Line_Count(), lines);
      std::string first;
      ASSERT_EQ(Segments_Not_Covered(first), 0) << m.nw_lat << " batch " << batch << ": " << first;
      for (int32_t l = 1; l <= lines; ++l) {
        const T_Work_Object& sl = src.Lines[static_cast<std::size_t>(l)];
        const std::vector<T_Work_Point> P(src.Points.begin() + sl.First_Point, src.Points.begin() + sl.Last_Point + 1);
        const double reach = Farthest_Tile_Vertex(l, P, sl.Attr->Largeur / 2.0);
        farthest = std::max(farthest, reach);
        ASSERT_LE(reach, Vtp1_Mitre_Limit * 1.001)
            << m.nw_lat << " batch " << batch << " line " << sl.Object_Id << " width " << sl.Attr->Largeur;
        std::string where;
        joins += static_cast<int32_t>(P.size()) - (sl.Attr->Fermer_Line == 1 ? 1 : 2);
        ASSERT_EQ(Join_Gaps(l, P, sl.Attr->Largeur / 2.0, sl.Attr->Fermer_Line == 1, where, turned_back), 0)
            << m.nw_lat << " batch " << batch << " line " << sl.Object_Id << " width " << sl.Attr->Largeur
            << ": a gap at " << where;
      }
    }
  }
  EXPECT_EQ(id, 20000);
  std::printf("seed %u: %d lines (%d with long segments), %d joins without a gap (%d turning back too far to "
              "tell), %d turns sharper than 150 degrees; farthest tile vertex %.3f half-widths from its line\n",
              seed, id, long_lines, joins - turned_back, turned_back, sharp_turns, farthest);
}

// Samples along the drawn line (the closing side too when closed), 100 per side on its
// middle, that lie in no tile polygon of Vh (in map pixels, as the preparation leaves them).
int Samples_Not_Tiled(const Ring& drawn, bool closed, int& samples) {
  std::vector<std::vector<T_Work_Point>> polys;
  for (std::size_t p = 1; p < Vh.Vtp1_Tile_Polys.size(); ++p) {
    const T_Vtp1_Tile_Poly& tp = Vh.Vtp1_Tile_Polys[p];
    polys.emplace_back(Vh.Vtp1_Tile_Points.begin() + tp.First_Point, Vh.Vtp1_Tile_Points.begin() + tp.Last_Point + 1);
  }
  auto in_poly = [](const std::vector<T_Work_Point>& r, double x, double y) {
    // Inside or within 1e-6 px of the boundary.
    bool in = false;
    for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
      const T_Work_Point &a = r[i], &b = r[j];
      const double len = std::hypot(b.X - a.X, b.Y - a.Y);
      if (len > 0) {
        const double t = std::clamp(((x - a.X) * (b.X - a.X) + (y - a.Y) * (b.Y - a.Y)) / (len * len), 0.0, 1.0);
        if (std::hypot(a.X + t * (b.X - a.X) - x, a.Y + t * (b.Y - a.Y) - y) < 1e-6) return true;
      }
      if ((a.Y > y) != (b.Y > y) && x < (b.X - a.X) * (y - a.Y) / (b.Y - a.Y) + a.X) in = !in;
    }
    return in;
  };
  int lost = 0;
  const std::size_t sides = closed ? drawn.size() : drawn.size() - 1;
  for (std::size_t i = 0; i < sides; ++i) {
    const Pt &a = drawn[i], &b = drawn[(i + 1) % drawn.size()];
    if (a == b) continue;
    for (int k = 0; k < 100; ++k) {
      const double t = (k + 0.5) / 100, x = a.first + t * (b.first - a.first), y = a.second + t * (b.second - a.second);
      ++samples;
      bool hit = false;
      for (const auto& poly : polys)
        if (in_poly(poly, x, y)) {
          hit = true;
          break;
        }
      lost += !hit;
    }
  }
  return lost;
}

// Lines that go back over themselves: a spur out and back (whole or half-way), a spur at the
// start, an open line drawn back onto its first point (a loop closed by hand, a figure 8),
// a closed line through its start again. Every stretch drawn is tiled, at every width and
// for every kind of texture, and no segment is of length 0.
TEST_F(Vtp1_Lines, LineBackOntoAnEarlierPointIsTiled) {
  struct Case {
    const char* name;
    Ring pts;
    int16_t fermer;
    std::size_t segments;
  };
  const std::vector<Case> cases = {
      {"spur drawn out and back", {{1000, 1000}, {2000, 1000}, {2000, 2000}, {2000, 1000}}, 0, 3},
      {"spur out and half-way back", {{1000, 1000}, {2000, 1000}, {2000, 1600}, {2000, 1300}}, 0, 3},
      {"spur at the start", {{2000, 1000}, {2000, 2000}, {2000, 1000}, {3000, 1500}}, 0, 3},
      {"loop closed by hand", {{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}, {1000, 1000}}, 0, 4},
      {"figure 8 closed by hand",
       {{1000, 1000}, {1800, 1800}, {1800, 1000}, {1000, 1800}, {1000, 1000}},
       0,
       4},
      {"closed line through its start again",
       {{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 1000}, {1000, 1500}},
       1,
       5},
  };
  int samples = 0, lost = 0;
  for (const Case& c : cases)
    for (int16_t texture : {4100, 4101, 4102})
      for (int16_t width : {2, 5, 13, 100, 255}) {
        test::Reset_Project();
        Vtp1_Release();
        T_Obj_Attr a = Band(texture, width);
        a.Fermer_Line = c.fermer;
        test::Add_Object(c.pts, a);
        const std::string what = std::string(c.name) + ", texture " + std::to_string(texture) + ", width " +
                                 std::to_string(width);
        ASSERT_EQ(Prepare(), 0u) << what << ": " << ui_.boxes.back().Prompt;
        ASSERT_EQ(Vh.Line_Count(), 1) << what;
        EXPECT_EQ(Vh.Vtp1_Segments.size() - 1, c.segments) << what;
        EXPECT_GT(Vh.Vtp1_Tiles.size(), 1u) << what;
        for (std::size_t s = 1; s < Vh.Vtp1_Segments.size(); ++s) {
          const T_Vtp1_Segment& g = Vh.Vtp1_Segments[s];
          const T_Vtp1_Segment* next = s + 1 < Vh.Vtp1_Segments.size() ? &Vh.Vtp1_Segments[s + 1] : nullptr;
          if (next != nullptr) {
            EXPECT_FALSE(next->Origin_X == g.Origin_X && next->Origin_Y == g.Origin_Y) << what << " segment " << s;
          }
          EXPECT_GT(g.End_Y, g.Start_Y) << what << " segment " << s;
        }
        const int here = Samples_Not_Tiled(c.pts, c.fermer == 1, samples);
        EXPECT_EQ(here, 0) << what;
        lost += here;
      }
  std::printf("%d samples along lines that go back over themselves, %d in no tile\n", samples, lost);
}

// A line the geometry cannot cut (here a point a billion pixels away, which a bitmap could
// still hold, so the generation does not leave the object out before) is left out alone; the box
// names it, then says at which vertex (its place in the drawn line and its map pixel) and
// why, in the user's language. The lines before and after it are written.
TEST_F(Vtp1_Lines, LineThatCannotBeCutIsLeftOutAlone) {
  struct Case {
    const char* language;
    const char* head;
    const char* why;
  };
  for (const Case& c : {Case{"FR", "(300) ", "un point"}, Case{"US", "(800) ", "a point"}}) {
    test::Reset_Project();
    Vtp1_Release();
    St.Language = c.language;
    test::Install_Standin(app_);
    T_Obj_Attr a = Band(4101), bad = Band(4101), b = Band(4101);
    a.Text = "Route A";
    bad.Text = "Chemin creux";
    b.Text = "Route B";
    test::Add_Object({{210, 250}, {210 + 2.6 * Tile_Px(4, 100), 250}}, a);
    const int32_t o = test::Add_Object({{200, 440}, {210, 450}, {1e9, 450}, {900, 520}}, bad);
    test::Add_Object({{210, 650}, {210 + 1.2 * Tile_Px(4, 100), 650}}, b);
    ui_.Answer(IDOK);
    const std::size_t before = ui_.boxes.size();
    Vtp1_Lines_Generate();
    ASSERT_EQ(ui_.boxes.size(), before + 1) << c.language;
    const std::string& prompt = ui_.boxes.back().Prompt;
    EXPECT_EQ(prompt.rfind(c.head, 0), 0u) << prompt;
    const std::string name = "#" + std::to_string(St.Objects[o].Object_Id) + " Chemin creux\r\n";
    const std::size_t at_name = prompt.find(name);
    ASSERT_NE(at_name, std::string::npos) << prompt;
    // The segment from the second drawn vertex is the one that cannot be laid.
    const std::size_t at_vertex = prompt.find("2 (X 210, Y 450)", at_name);
    EXPECT_NE(at_vertex, std::string::npos) << prompt;
    EXPECT_NE(prompt.find(c.why, at_vertex), std::string::npos) << prompt;
    const std::string source = test::Read_File(App_Path("Vexmoria$_VTP1Line.ASM"));
    EXPECT_NE(source.find(";Route A\r\n"), std::string::npos);
    EXPECT_NE(source.find(";Route B\r\n"), std::string::npos);
    EXPECT_EQ(source.find("Chemin"), std::string::npos);
  }
}

TEST_F(Vtp1_Lines, FailedCutsSayWhy) {
  struct Case {
    const char* name;
    Ring quad;
    double c;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"not met", {{0, 0}, {0, 10}, {5, 10}, {5, 0}}, 20, "Error VTP1_lines_Extract_SubSeg_1"},
      {"met in one vertex", {{0, 0}, {-5, 10}, {5, 10}}, 0, "Error VTP1_lines_Extract_SubSeg_2"},
  };
  for (const Case& c : cases) {
    test::Fill_Work_A({c.quad});
    const char* failed = Vtp1_Quad_Cut(c.c);
    ASSERT_NE(failed, nullptr) << c.name;
    EXPECT_STREQ(failed, c.message) << c.name;
  }
  EXPECT_TRUE(ui_.boxes.empty());  // the tiling shows it, naming the line
  // A good cut: the part below the line is set B's object 1, the rest set A's.
  test::Fill_Work_A({{{0, 0}, {0, 10}, {5, 10}, {5, 0}}});
  ASSERT_EQ(Vtp1_Quad_Cut(4), nullptr);
  double max_b = -1, min_a = 1e9;
  for (int32_t q = Gs.Work_Objects_B[1].First_Point; q <= Gs.Work_Objects_B[1].Last_Point; ++q)
    max_b = std::max(max_b, Gs.Work_Points_B[q].Y);
  for (int32_t q = Gs.Work_Objects[1].First_Point; q <= Gs.Work_Objects[1].Last_Point; ++q)
    min_a = std::min(min_a, Gs.Work_Points[q].Y);
  EXPECT_DOUBLE_EQ(max_b, 4);
  EXPECT_DOUBLE_EQ(min_a, 4);
}

// One segment at the origin with no rotation and one tile 0..100 along y, band from x -10
// (right) to 10 (left); the point's U and V.
std::pair<int, int> Uv(int16_t subdiv, int16_t variant, int16_t v_length, int16_t sub_variant, double x, double y) {
  Vh = Vtp1_Hierarchy{};
  Vh.Vtp1_Segments.push_back(T_Vtp1_Segment{});
  T_Vtp1_Tile t;
  t.Subdiv = subdiv;
  t.Variant = variant;
  t.V_Length = v_length;
  t.Sub_Variant = sub_variant;
  t.Corner[1] = {10, 0};
  t.Corner[2] = {-10, 0};
  t.Corner[3] = {10, 100};
  t.Corner[4] = {-10, 100};
  Vh.Vtp1_Tiles.push_back(t);
  Gs.Cell_Points.Redim(1);
  T_Cell_Point cp;
  cp.X = x;
  cp.Y = y;
  Gs.Cell_Points.Put(1, cp);
  Vtp1_Line_Point_Uv(1, 1, 1);
  return {Gs.Cell_Points[1].U, Gs.Cell_Points[1].V};
}

TEST_F(Vtp1_Lines, TextureCoordinatesOfTheTileGrid) {
  struct Case {
    const char* name;
    int16_t subdiv, variant, v_length, sub_variant;
    double x, y;
    int u, v;
  };
  const std::vector<Case> cases = {
      {"right edge of column 2", 4, 2, 256, 1, -10, 50, 64, 128},
      {"left edge lowered to the column's last", 4, 2, 256, 1, 10, 50, 127, 128},
      {"whole tile: start 255, end 0", 4, 1, 256, 1, 0, 0, 32, 255},
      {"whole tile end", 4, 1, 256, 1, 0, 100, 32, 0},
      {"half tile start", 4, 4, 128, 1, 0, 0, 224, 128},
      {"quarter tile end", 4, 4, 64, 1, 0, 100, 224, 128},
      {"quarter tile start", 4, 4, 64, 1, 0, 0, 224, 192},
      {"eighth 2 end", 4, 4, 32, 2, 0, 100, 224, 224},
      {"eighth 2 start lowered to 255", 4, 4, 32, 2, 0, 0, 224, 255},
      {"eighth 1 start", 8, 8, 32, 1, 0, 0, 240, 224},
      {"type 3 column 7", 8, 7, 256, 1, -10, 100, 192, 0},
  };
  for (const Case& c : cases) {
    auto [u, v] = Uv(c.subdiv, c.variant, c.v_length, c.sub_variant, c.x, c.y);
    EXPECT_EQ(u, c.u) << c.name;
    EXPECT_EQ(v, c.v) << c.name;
  }
}

TEST_F(Vtp1_Lines, LongPolygonGetsAnExtensionLine) {
  Gs.Cell_Polys.Redim(1);
  Gs.Cell_Points.Redim(70);
  for (int i = 1; i <= 70; ++i) {
    T_Cell_Point p;
    p.Cell_X = static_cast<int16_t>(i);
    Gs.Cell_Points.Put(i, p);
  }
  T_Cell_Poly poly;
  poly.First_Point = 1;
  poly.Last_Point = 70;
  Gs.Cell_Polys.Put(1, poly);
  std::string out;
  Vtp1_Line_Poly_Lines(1, out);
  EXPECT_EQ(out.substr(0, out.find("               VTPPointXYUV")),
            "             VTPPolyMethod1 63, 0, 1\r\n             VTPPolyMethod1Ex 7\r\n");
  EXPECT_NE(out.find("               VTPPointXYUV 70, 0, 0, 0\r\n"), std::string::npos);
}

std::vector<std::string> Source_Lines(const std::string& path) {
  std::vector<std::string> out;
  std::string text = test::Read_File(path);
  std::size_t s = 0;
  for (std::size_t e; (e = text.find("\r\n", s)) != std::string::npos; s = e + 2) out.push_back(text.substr(s, e - s));
  return out;
}

TEST_F(Vtp1_Lines, GeneratesTheSourceAndCompilesIt) {
  test::Install_Standin(app_);
  T_Obj_Attr a = Band(4101);
  a.Layer = 8;
  a.Layer_Vtp2 = 7;
  a.Text = "Route départementale";
  test::Add_Object({{210, 250}, {210 + 2.6 * Tile_Px(4, 100), 250}}, a);
  T_Obj_Attr b = Band(1200);
  b.Layer = 8;
  test::Add_Object({{210, 260}, {210 + 1.2 * Tile_Px(4, 100), 260}}, b);
  Vtp1_Lines_Generate();
  EXPECT_TRUE(ui_.boxes.empty());
  const std::string source = App_Path("Vexmoria$_VTP1Line.ASM");
  EXPECT_EQ(test::Standin_Runs(app_), (std::vector<std::vector<std::string>>{{source, test::Written_Beside(Vtp1_Lines_Bgl_Path())}}));
  EXPECT_TRUE(File_Exists(app_.File("Scènes/base_8.bgl")));
  std::vector<std::string> l = Source_Lines(source);
  ASSERT_GT(l.size(), 10u);
  EXPECT_EQ(l[1].substr(0, 49), ";  Vexmoria Lines VTP1/Fan/Strips : Generated on ");
  int layers8 = 0, methods = 0, points = 0;
  bool text_seen = false;
  for (const std::string& s : l) {
    if (s == "        VTPLayer 8, 0") ++layers8;
    if (s.rfind("        VTPLayer ", 0) == 0) {
      EXPECT_EQ(s, "        VTPLayer 8, 0");
    }
    if (s == ";Route d\xE9partementale") text_seen = true;  // Windows-1252 on disk
    if (s.rfind("             VTPPolyMethod1 ", 0) == 0) ++methods;
    if (s.rfind("               VTPPointXYUV ", 0) == 0) {
      ++points;
      int x, y, u, v;
      ASSERT_EQ(std::sscanf(s.c_str(), " VTPPointXYUV %d, %d, %d, %d", &x, &y, &u, &v), 4) << s;
      EXPECT_TRUE(x >= 0 && x <= 255 && y >= 0 && y <= 255 && u >= 0 && u <= 255 && v >= 0 && v <= 255) << s;
    }
  }
  EXPECT_GE(layers8, 1);
  EXPECT_TRUE(text_seen);
  EXPECT_GE(methods, 5);
  EXPECT_GE(points, 3 * methods);
  // Flight Simulator 2002: the catalogue entry of 4101 and the number 1200 as its own name.
  const std::string all = test::Read_File(source);
  EXPECT_NE(all.find("        VTPTextureName \"two.bmp;b.bmp\"\r\n        VTPTextureType 2, 0, 0, 4\r\n"),
            std::string::npos);
  EXPECT_NE(all.find("        VTPTextureName \"1200\"\r\n        VTPTextureType 0, 0, 0, 0\r\n"), std::string::npos);
  EXPECT_EQ(port_.log.front(), "name:" + Vtp1_Lines_Bgl_Path());
}

TEST_F(Vtp1_Lines, CombatSimulatorSharesEntriesOfEqualFirstNames) {
  test::Install_Standin(app_);
  St.Sim_Target = 1;
  test::Add_Object({{210, 250}, {210 + 1.2 * Tile_Px(4, 100), 250}}, Band(4101));
  test::Add_Object({{210, 450}, {210 + 1.2 * Tile_Px(4, 100), 450}}, Band(4103));
  Vtp1_Lines_Generate();
  const std::string all = test::Read_File(App_Path("Vexmoria$_VTP1Line.ASM"));
  std::size_t names = 0;
  for (std::size_t p = 0; (p = all.find("VTPTextureName", p)) != std::string::npos; ++p) ++names;
  EXPECT_EQ(names, 1u);
  EXPECT_NE(all.find("        VTPTextureName \"two.bmp\"\r\n"), std::string::npos);
  EXPECT_EQ(all.find("VTPTextureType"), std::string::npos);
}

// A source names at most 127 textures. The lines are counted as they are tiled: the
// refusal comes as soon as the 128th texture is certain, before the lines after it are
// tiled (the last line here, which cannot be cut, is never reached); 127 are written.
TEST_F(Vtp1_Lines, MoreThan127TexturesAreRefusedAsSoonAsCertain) {
  struct Case {
    int textures;
    bool refused;
  };
  for (const Case& c : {Case{127, false}, Case{128, true}}) {
    test::Reset_Project();
    Vtp1_Release();
    test::Install_Standin(app_);
    for (int k = 0; k < c.textures; ++k) {
      const double y = 250 + 40 * (k % 140), x = 210 + 800 * (k / 140);
      test::Add_Object({{x, y}, {x + 0.6 * Tile_Px(4, 100), y}}, Band(static_cast<int16_t>(1200 + k)));
    }
    T_Obj_Attr bad = Band(1200);
    bad.Text = "Chemin creux";
    test::Add_Object({{3000, 450}, {1e9, 450}, {3900, 520}}, bad);
    ui_.Answer(IDOK);
    // Only the second run draws texture columns: a refused source draws none.
    int draws = 0;
    Vtp1_Set_Random([&] {
      ++draws;
      return rng_(gen_);
    });
    const std::size_t before = ui_.boxes.size(), runs = test::Standin_Runs(app_).size();
    Vtp1_Lines_Generate();
    std::vector<std::string> shown;
    for (std::size_t b = before; b < ui_.boxes.size(); ++b) shown.push_back(ui_.boxes[b].Prompt.substr(0, 20));
    if (c.refused) {
      EXPECT_EQ(shown, std::vector<std::string>{std::string("More than 127 generated textures in VTP1 Lines_polys, please create an other project").substr(0, 20)})
          << c.textures;
      EXPECT_EQ(test::Standin_Runs(app_).size(), runs);
      EXPECT_EQ(draws, 0) << "the generator tiled a refused source";
    } else {
      EXPECT_GT(draws, 0);
      ASSERT_EQ(shown.size(), 1u) << c.textures;  // the line that cannot be cut
      EXPECT_EQ(shown[0].substr(0, 6), "(300) ");
      EXPECT_EQ(test::Standin_Runs(app_).size(), runs + 1);
    }
  }
}

// A line reaching past 180° E is cut there and named once (644), although the generator
// goes over its lines twice; what lies past the edge is not written.
TEST_F(Vtp1_Lines, LinePastTheEdgeOfTheWorldIsNamedOnce) {
  for (const char* language : {"FR", "US"}) {
    test::Reset_Project();
    Vtp1_Release();
    St.Language = language;
    test::Install_Standin(app_);
    Calibrate_Map(46, 179, 44, 181);
    double x180 = 0, y45 = 0;
    LatLon_To_Pixel(45, 180, x180, y45);
    T_Obj_Attr a = Band(4101), b = Band(4101);
    a.Text = "Route du bout du monde";
    b.Text = "Route sage";
    const int32_t o = test::Add_Object({{x180 - 900, y45}, {x180 + 700, y45 + 300}}, a);
    test::Add_Object({{x180 - 900, y45 + 600}, {x180 - 100, y45 + 600}}, b);
    ui_.Answer(IDOK);
    const std::size_t before = ui_.boxes.size();
    Vtp1_Lines_Generate();
    const std::string name = "#" + std::to_string(St.Objects[o].Object_Id) + " Route du bout du monde";
    int named = 0;
    for (std::size_t k = before; k < ui_.boxes.size(); ++k) {
      const std::string& p = ui_.boxes[k].Prompt;
      EXPECT_TRUE(p.rfind("(144) ", 0) == 0 || p.rfind("(644) ", 0) == 0) << p;
      named += p.find(name) != std::string::npos;
    }
    EXPECT_EQ(ui_.boxes.size() - before, 1u) << language;
    EXPECT_EQ(named, 1) << language;
    const std::string source = test::Read_File(App_Path("Vexmoria$_VTP1Line.ASM"));
    EXPECT_NE(source.find(";Route du bout du monde\r\n"), std::string::npos);
    EXPECT_NE(source.find(";Route sage\r\n"), std::string::npos);
  }
}

// Of two lines reaching past 180° E, one lies there wholly: it is said to be left out
// (385), the other, whose tiles past the edge come first, to be cut (144); each once.
TEST_F(Vtp1_Lines, LineWhollyPastTheEdgeIsSaidToBeLeftOut) {
  for (const char* language : {"FR", "US"}) {
    test::Reset_Project();
    Vtp1_Release();
    St.Language = language;
    test::Install_Standin(app_);
    Calibrate_Map(46, 179, 44, 181);
    double x180 = 0, y45 = 0;
    LatLon_To_Pixel(45, 180, x180, y45);
    T_Obj_Attr a = Band(4101), b = Band(4101);
    a.Text = "Route de l'autre monde";
    b.Text = "Route du retour";
    const int32_t gone = test::Add_Object({{x180 + 100, y45}, {x180 + 900, y45 + 300}}, a);
    const int32_t back = test::Add_Object({{x180 + 900, y45 + 600}, {x180 - 900, y45 + 600}}, b);
    ui_.Answer(IDOK);
    ui_.Answer(IDOK);
    ui_.boxes.clear();
    Vtp1_Lines_Generate();
    std::map<std::string, std::string> said;  // name -> number said
    for (const auto& box : ui_.boxes)
      for (const auto& [o, name] : {std::pair{gone, a.Text}, std::pair{back, b.Text}})
        if (box.Prompt.find("#" + std::to_string(St.Objects[o].Object_Id) + " " + name) != std::string::npos)
          said[name] += box.Prompt.substr(0, 6);
    const bool fr = std::string(language) == "FR";
    EXPECT_EQ(said[a.Text], fr ? "(385) " : "(885) ") << language;
    EXPECT_EQ(said[b.Text], fr ? "(144) " : "(644) ") << language;
    const std::string source = test::Read_File(App_Path("Vexmoria$_VTP1Line.ASM"));
    EXPECT_EQ(source.find(";Route de l'autre monde\r\n"), std::string::npos);
    EXPECT_NE(source.find(";Route du retour\r\n"), std::string::npos);
  }
}

// The generator counts the lines before it keeps their polygons: the columns are still drawn
// once per whole and eighth tile, and the segments numbered once, as the preparation does.
TEST_F(Vtp1_Lines, GeneratorDrawsEachColumnOnceAndNumbersEachSegmentOnce) {
  test::Install_Standin(app_);
  test::Add_Object({{210, 250}, {210 + 2.7 * Tile_Px(4, 100), 250}}, Band(4101));
  test::Add_Object({{210, 450}, {210 + 1.6 * Tile_Px(4, 100), 470}, {300, 700}}, Band(4102));
  test::Add_Object({{900, 250}, {900 + 3.4 * Tile_Px(4, 100), 260}}, Band(4100));
  int draws = 0;
  Vtp1_Set_Random([&] {
    ++draws;
    return rng_(gen_);
  });
  ASSERT_EQ(Prepare(), 0u);
  int drawn_tiles = 0;
  for (std::size_t t = 1; t < Vh.Vtp1_Tiles.size(); ++t)
    if (Vh.Vtp1_Tiles[t].V_Length == 256 || Vh.Vtp1_Tiles[t].V_Length == 32) ++drawn_tiles;
  ASSERT_GE(drawn_tiles, 8);
  ASSERT_EQ(draws, drawn_tiles);
  const int32_t segments = Gs.Vtp1_Segment_Counter;
  ASSERT_EQ(segments, static_cast<int32_t>(Vh.Vtp1_Segments.size()) - 1);

  Vtp1_Release();
  draws = 0;
  Gs.Vtp1_Segment_Counter = 0;
  Vtp1_Lines_Generate();
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(test::Standin_Runs(app_).size(), 1u);
  EXPECT_EQ(draws, drawn_tiles);
  EXPECT_EQ(Gs.Vtp1_Segment_Counter, segments);
}

TEST_F(Vtp1_Lines, ZeroWidthLineIsLeftOutWithAMessage) {
  test::Install_Standin(app_);
  int32_t o = test::Add_Object({{210, 250}, {900, 250}}, Band(4101, 0));
  ui_.Answer(IDOK);
  Vtp1_Lines_Generate();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt.substr(0, 5), "(200)");
  EXPECT_NE(ui_.boxes[0].Prompt.find(std::to_string(St.Objects[o].Object_Id)), std::string::npos);
  EXPECT_TRUE(test::Standin_Runs(app_).empty());
}

TEST_F(Vtp1_Lines, NothingToDrawNothingWritten) {
  test::Install_Standin(app_);
  T_Obj_Attr a = Band(4101);
  a.Vtp1_Line = 0;
  test::Add_Object({{210, 250}, {900, 250}}, a);
  Vtp1_Lines_Generate();
  EXPECT_TRUE(test::Standin_Runs(app_).empty());
  EXPECT_FALSE(File_Exists(App_Path("Vexmoria$_VTP1Line.ASM")));
}

TEST_F(Vtp1_Lines, DebugDrawingOnlyWhenAsked) {
  test::Add_Object({{210, 250}, {900, 250}}, Band(4101));
  Prepare();
  EXPECT_TRUE(port_.pic.lines.empty());
  St.Show_Vtp1_Lines = 1;
  Vtp1_Release();
  Prepare();
  // The split and the cut draw their pieces in green; the tiles' edges follow in red.
  std::size_t red = 0, edges = 0;
  for (const auto& line : port_.pic.lines) red += line.Colour == Colour_Red ? 1 : 0;
  for (std::size_t p = 1; p < Vh.Vtp1_Tile_Polys.size(); ++p)
    edges += static_cast<std::size_t>(Vh.Vtp1_Tile_Polys[p].Last_Point - Vh.Vtp1_Tile_Polys[p].First_Point + 1);
  EXPECT_GT(edges, 0u);
  EXPECT_EQ(red, edges);
}

// The generator goes over the lines twice (counting, then keeping): each shape is drawn
// once, as the preparation draws it.
TEST_F(Vtp1_Lines, GeneratorDrawsEachShapeOnce) {
  test::Install_Standin(app_);
  test::Add_Object({{210, 250}, {210 + 2.3 * Tile_Px(4, 100), 300}, {300, 700}}, Band(4101));
  St.Show_Vtp1_Lines = 1;
  Prepare();
  const std::vector<test::Recording_Picture::Line> prepared = port_.pic.lines;
  std::size_t red = 0, green = 0;
  for (const auto& l : prepared) (l.Colour == Colour_Red ? red : green) += 1;
  ASSERT_GT(red, 8u);
  ASSERT_GT(green, 8u);

  Vtp1_Release();
  port_.pic.lines.clear();
  Vtp1_Lines_Generate();
  EXPECT_EQ(test::Standin_Runs(app_).size(), 1u);
  ASSERT_EQ(port_.pic.lines.size(), prepared.size());
  for (std::size_t k = 0; k < prepared.size(); ++k) {
    const auto &a = port_.pic.lines[k], &b = prepared[k];
    EXPECT_TRUE(a.Colour == b.Colour && a.X1 == b.X1 && a.Y1 == b.Y1 && a.X2 == b.X2 && a.Y2 == b.Y2) << k;
  }
  EXPECT_EQ(St.Show_Vtp1_Lines, 1);
}

}  // namespace
}  // namespace vx
