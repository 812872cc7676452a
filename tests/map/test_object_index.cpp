// The objects' bounds and their index stay true through every kind of edit: after each one the
// layers draw what the plain segment-by-segment drawing gives, and the pick finds the object
// the plain search over every vertex finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/project_file.h"
#include "map/layer_objects.h"
#include "map/object_edit.h"
#include "map/object_index.h"
#include "map/view.h"
#include "tests/map/layer_fixture.h"
#include "tests/map/pick_reference.h"
#include "tests/support/peak_memory.h"

namespace vx {
namespace {

using test::Fake_Surface;
using test::Object_Make;

constexpr int32_t Pic_W = 160, Pic_H = 120;

// Every pixel of a picture drawn by `draw`.
std::vector<int32_t> Picture_Of(const std::function<void(Picture&)>& draw) {
  Fake_Surface s(Pic_W, Pic_H);
  draw(s.pic);
  std::vector<int32_t> px;
  for (int32_t y = 0; y < Pic_H; ++y)
    for (int32_t x = 0; x < Pic_W; ++x) px.push_back(s.pic.Pixel(x, y));
  return px;
}

// The object mode's layer without a selection, and the plain modes' layer, drawn the plain
// way.
void Plain_Edit_Layer(Picture& pic) {
  for (int32_t o = 2; o <= St.Object_Count; ++o) {
    if (St.Objects[o].Point_Count == 1)
      Vertex_Mark(St.Objects[o].First_Point, Object_Colour_Of(o));
    else
      test::Plain_Chain_Draw(pic, o, Object_Colour_Of(o), 1);
  }
}
void Plain_Plain_Layer(Picture& pic) {
  for (int32_t o = 2; o <= St.Object_Count; ++o)
    if (St.Objects[o].Point_Count >= 2) test::Plain_Chain_Draw(pic, o, Colour_Red, 2);
}

// From zoom 1 up the same pixels; below, the same to the eye (Looks_The_Same).
void Expect_Same_Picture(double zoom, const std::vector<int32_t>& drawn, const std::vector<int32_t>& plain,
                         const std::string& what) {
  if (zoom >= 1) {
    EXPECT_EQ(drawn, plain) << what << " at zoom " << zoom;
    return;
  }
  const int32_t back = Picture_Of([](Picture&) {})[0];
  EXPECT_TRUE(test::Looks_The_Same(drawn, plain, Pic_W, Pic_H, back, test::Eye_Share_Most)) << what << " at zoom " << zoom;
}

struct View {
  double zoom, left, top;
};
// Zoom 1 on a part of the scene, larger and smaller zooms, the whole scene, far out.
const View Views[] = {{1, 300, 250}, {2.3, 420, 380}, {0.5, 150, 120}, {0.13, -40, -60}, {0.02, -2000, -1500}};

// The layers and the pick, at every view, against the plain drawing and search.
void Expect_Plain_Results(const std::string& what) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> cx(-30, Pic_W + 30), cy(-30, Pic_H + 30);
  for (const View& v : Views) {
    test::View_Place(Pic_W, Pic_H, v.zoom, v.left, v.top);
    const std::vector<int32_t> edit = Picture_Of([](Picture&) { Objects_Draw_Edit(); });
    Expect_Same_Picture(v.zoom, edit, Picture_Of(Plain_Edit_Layer), what + ", object layer");
    const std::vector<int32_t> plain = Picture_Of([](Picture&) { Objects_Draw_Plain(); });
    Expect_Same_Picture(v.zoom, plain, Picture_Of(Plain_Plain_Layer), what + ", plain layer");
    for (int k = 0; k < 12; ++k) {
      const double x = cx(rng), y = cy(rng);
      EXPECT_EQ(Nearest_Object(x, y), test::Every_Segment_Nearest(x, y, [](int32_t) { return true; })) << what << ", pick at (" << x << ", " << y
                                                           << ") zoom " << v.zoom;
    }
  }
}

// Meandering lines and rings of several kinds, long enough for many runs of vertices, some
// reaching far beyond the view, one-point objects between them.
void Scene_Make(uint64_t seed, double shift = 0) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> start(0, 1000), step(-9, 9);
  std::uniform_int_distribution<int> kind(0, 3), length(2, 120);
  for (int o = 0; o < 40; ++o) {
    std::vector<std::pair<double, double>> v = {{start(rng) + shift, start(rng)}};
    const int n = length(rng);
    for (int k = 1; k < n; ++k) v.push_back({v.back().first + step(rng), v.back().second + step(rng)});
    T_Obj_Attr a = New_Object_Attr();
    a.Surf_Shore = static_cast<int16_t>(kind(rng));
    a.Attrib = static_cast<int16_t>(kind(rng) % 2);
    Object_Make(v, a);
    if (o % 11 == 5) Object_Make({{start(rng) + shift, start(rng)}}, a);
  }
  Object_Make({{-1e7, 300}, {320 + shift, 280}, {340, 3e6}}, New_Object_Attr());
}

class Object_Index_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Map_Fresh(Pic_W, Pic_H, 1.0, 0, 0);
    Scene_Make(11);
    // The first drawing makes the index; the edits below must keep it true.
    Expect_Plain_Results("before any edit");
  }
  // Object o's k-th vertex in chain order.
  static int32_t Vertex(int32_t o, int32_t k) {
    int32_t p = St.Objects[o].First_Point;
    for (int32_t i = 0; i < k; ++i) p = St.Points[p].Next;
    return p;
  }
  // The longest object, and the view position of one of its vertices.
  static int32_t Longest() {
    int32_t best = 2;
    for (int32_t o = 2; o <= St.Object_Count; ++o)
      if (St.Objects[o].Point_Count > St.Objects[best].Point_Count) best = o;
    return best;
  }
};

TEST_F(Object_Index_Test, PointMovedAcrossTheMap) {
  // As the editor moves a grabbed point: its position, then the word that it moved.
  const int32_t o = Longest();
  for (int32_t k : {0, 17, St.Objects[o].Point_Count - 1}) {
    const int32_t p = Vertex(o, k);
    St.Points[p].X = 330 + k;
    St.Points[p].Y = 260;
    Object_Geometry_Changed(o);
    Expect_Plain_Results("point " + std::to_string(k) + " moved");
  }
}

// Below zoom 1 each chain is drawn from a copy kept for the zoom: an edit seen at the same zoom
// draws the edited chain, not the copy made before it.
TEST_F(Object_Index_Test, EditSeenAgainAtTheSameSmallZoom) {
  const int32_t o = Longest();
  for (double zoom : {0.5, 0.13}) {
    test::View_Place(Pic_W, Pic_H, zoom, 0, 0);
    for (int32_t k : {0, 9, St.Objects[o].Point_Count - 1}) {
      Picture_Of([](Picture&) { Objects_Draw_Edit(); });
      const int32_t p = Vertex(o, k);
      St.Points[p].X += 200;
      St.Points[p].Y -= 150;
      Object_Geometry_Changed(o);
      Expect_Same_Picture(zoom, Picture_Of([](Picture&) { Objects_Draw_Edit(); }), Picture_Of(Plain_Edit_Layer),
                          "point " + std::to_string(k) + " moved, object layer");
      Expect_Same_Picture(zoom, Picture_Of([](Picture&) { Objects_Draw_Plain(); }), Picture_Of(Plain_Plain_Layer),
                          "point " + std::to_string(k) + " moved, plain layer");
    }
  }
}

TEST_F(Object_Index_Test, PointsInsertedAppendedAndTakenOut) {
  const int32_t o = Longest();
  Point_Insert(o, Vertex(o, 3), Vertex(o, 4), false, 340, 270);
  Expect_Plain_Results("point inserted");
  Point_Insert(o, St.Objects[o].First_Point, 0, true, 310, 300);
  Expect_Plain_Results("point inserted before the first");
  Point_Append_At_End(o, St.Objects[o].Last_Point, 380, 290);
  Expect_Plain_Results("point appended after the last");
  Point_Append_At_End(o, St.Objects[o].First_Point, -5e5, 280);
  Expect_Plain_Results("point appended before the first, far away");
  Point_Unlink(o, Vertex(o, 5));
  Expect_Plain_Results("inner point taken out");
  Point_Unlink(o, St.Objects[o].First_Point);
  Point_Unlink(o, St.Objects[o].Last_Point);
  Expect_Plain_Results("end points taken out");
}

TEST_F(Object_Index_Test, ObjectNudgedExtendedAddedAndDeleted) {
  ASSERT_TRUE(Object_Nudge(Longest(), 120, -35));
  Expect_Plain_Results("object nudged");
  const int32_t one = Object_Make({{350, 270}});
  Expect_Plain_Results("one-point object added");
  Point_Append_At_End(one, St.Objects[one].Last_Point, 360, 300);
  Point_Append_At_End(one, St.Objects[one].Last_Point, 300, 310);
  Expect_Plain_Results("one-point object extended");
  Object_Delete(5);
  Expect_Plain_Results("an object in the middle deleted");
  Object_Delete(St.Object_Count);
  Expect_Plain_Results("the last object deleted");
  Object_Make({{300, 250}, {460, 370}}, T_Obj_Attr{});
  Expect_Plain_Results("an object added after deletions");
}

TEST_F(Object_Index_Test, TrackGrowingPointByPoint) {
  // A recorded track: a new object, its first point, then one point per poll.
  const int32_t s = Object_Add();
  Expect_Plain_Results("empty track");
  const int32_t n = Point_Add();
  St.Objects[s].First_Point = St.Objects[s].Last_Point = n;
  St.Points[n].X = 305;
  St.Points[n].Y = 255;
  St.Objects[s].Point_Count = 1;
  Object_Geometry_Changed(s);
  for (int k = 1; k <= 40; ++k) {
    Point_Append_At_End(s, St.Objects[s].Last_Point, 305 + 3.5 * k, 255 + 2.0 * k);
    if (k % 13 == 1) Expect_Plain_Results("track of " + std::to_string(k + 1) + " points");
  }
  Expect_Plain_Results("track of 41 points");
}

// Edits nobody announced, of the kinds the index sees for itself (a chain's ends or its count
// changed): the next drawing and pick show them all the same.
TEST_F(Object_Index_Test, ChainEndsAndCountChangedWithoutAWord) {
  const int32_t o = Longest();
  // A point linked after the last one, in the view.
  const int32_t n = Point_Add();
  St.Points[n] = T_Point{St.Objects[o].Last_Point, 0, 335, 262};
  St.Points[St.Objects[o].Last_Point].Next = n;
  St.Objects[o].Last_Point = n;
  ++St.Objects[o].Point_Count;
  Expect_Plain_Results("a point linked after the last");
  // The first point unlinked.
  const int32_t second = St.Points[St.Objects[o].First_Point].Next;
  St.Points[second].Prev = 0;
  St.Objects[o].First_Point = second;
  --St.Objects[o].Point_Count;
  Expect_Plain_Results("the first point unlinked");
  // The count cut short: the walk ends earlier, the ends stay.
  St.Objects[o].Point_Count = 21;
  Expect_Plain_Results("the count cut short");
  // A new chain of as many points in place of the old one.
  int32_t prev = 0;
  for (int32_t k = 0; k < St.Objects[o].Point_Count; ++k) {
    const int32_t p = Point_Add();
    St.Points[p] = T_Point{prev, 0, 310.0 + 4 * k, 330.0 - 3 * (k % 5)};
    if (prev != 0)
      St.Points[prev].Next = p;
    else
      St.Objects[o].First_Point = p;
    prev = p;
  }
  St.Objects[o].Last_Point = prev;
  Expect_Plain_Results("a new chain in place of the old");
}

// An edit makes again only the object it changed and moves it between the grid's cells; the
// grid is laid out once.
TEST_F(Object_Index_Test, AnEditMakesOnlyItsObjectAgain) {
  const Object_Index_Work before = Object_Index_Work_Done();
  ASSERT_EQ(before.Grids_Laid, 1);
  // The object lying farthest from the first view gets a vertex in it.
  int32_t far = 2;
  double far_d = -1;
  for (int32_t o = 2; o <= St.Object_Count; ++o) {
    const T_Point& p = St.Points[St.Objects[o].First_Point];
    const double d = std::hypot(p.X - 380, p.Y - 310);
    if (St.Objects[o].Point_Count >= 3 && d < 1e5 && d > far_d) far_d = d, far = o;
  }
  const int32_t v = Vertex(far, 1);
  St.Points[v].X = 352;
  St.Points[v].Y = 301;
  Object_Geometry_Changed(far);
  Expect_Plain_Results("a far object's vertex moved into the view");
  Point_Insert(Longest(), Vertex(Longest(), 2), Vertex(Longest(), 3), false, 900, 40);
  Expect_Plain_Results("a point inserted far off");
  Object_Delete(4);
  Expect_Plain_Results("an object deleted");
  Object_Make({{320, 260}, {350, 265}, {345, 300}});
  Expect_Plain_Results("an object added");
  const Object_Index_Work after = Object_Index_Work_Done();
  EXPECT_EQ(after.Grids_Laid, 1) << "an edit laid out the whole grid again";
  EXPECT_EQ(after.Chains_Made - before.Chains_Made, 3) << "an edit made more than its object again";
}

TEST_F(Object_Index_Test, ArraysReplacedWithTheSameChains) {
  // The same chains, every point elsewhere: nothing but the positions tells them apart.
  Project_Arrays_Reset();
  St.Object_Count = 1;
  Scene_Make(11, 57);
  Expect_Plain_Results("arrays reset and filled again");
  St = State{};
  Project_Arrays_Reset();
  St.Object_Count = 1;
  St.Map_Width = St.Map_Height = 1000;
  Scene_Make(11, -23);
  Expect_Plain_Results("fresh state block");
}

TEST_F(Object_Index_Test, ProjectReadWithTheSameChains) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vx_object_index_test";
  std::filesystem::create_directories(dir);
  St.App_Dir = dir.string();
  St.Project_Is_Open = 1;
  St.Project_File = (dir / "a.LWM").string();
  test::Grid_Calibrate(10, 10, 100);
  // The same project saved with every point moved.
  for (int32_t p = 1; p <= St.Points_Used; ++p) St.Points[p].X += 41;
  std::string text, problem;
  ASSERT_TRUE(Project_File_Text(St.Project_File, "", 0, text, problem)) << problem;
  {
    std::ofstream f(St.Project_File, std::ios::binary);
    f << text;
  }
  for (int32_t p = 1; p <= St.Points_Used; ++p) St.Points[p].X -= 41;
  Expect_Plain_Results("before the read");
  Project_Read(St.Project_File);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  Expect_Plain_Results("project read");
  std::filesystem::remove_all(dir);
}

// Every chain in many views: the picture handed over with fewer points is the plain one,
// also for chains holding coordinates that are not numbers or lie far beyond the view.
TEST(Object_Index_Picture_Test, ChainsWithFewerPointsDrawThePlainPicture) {
  test::Map_Fresh(Pic_W, Pic_H, 1.0, 0, 0);
  Scene_Make(29);
  Object_Make({{300, 260}, {NAN, 270}, {340, 290}, {350, NAN}, {360, 300}});
  Object_Make({{-1e12, 270}, {1e12, 272}, {330, -1e30}, {331, 1e30}});
  // Many vertices on each pixel, and runs that turn back at the view's edges.
  std::vector<std::pair<double, double>> dense;
  for (int k = 0; k < 4000; ++k) dense.push_back({300 + 150 * std::sin(k * 0.01), 250 + 0.03 * k});
  Object_Make(dense);
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> zoom_exp(-7, 3.5), at(-100, 1100);
  for (int k = 0; k < 40; ++k) {
    const View v{std::exp(zoom_exp(rng)), at(rng), at(rng)};
    test::View_Place(Pic_W, Pic_H, v.zoom, v.left, v.top);
    const std::string at = " at " + std::to_string(v.left) + ", " + std::to_string(v.top);
    Expect_Same_Picture(v.zoom, Picture_Of([](Picture&) { Objects_Draw_Edit(); }), Picture_Of(Plain_Edit_Layer),
                        "object layer" + at);
    Expect_Same_Picture(v.zoom, Picture_Of([](Picture&) { Objects_Draw_Plain(); }), Picture_Of(Plain_Plain_Layer),
                        "plain layer" + at);
  }
}

// Runs of vertices just beyond one edge of the picture, then just beyond another: the segment
// between them crosses the picture, for every pair of edges and both ways round.
TEST(Object_Index_Picture_Test, RunsBeyondDifferentEdgesKeepTheSegmentBetweenThem) {
  test::Map_Fresh(Pic_W, Pic_H, 1.0, 0, 0);
  const std::pair<double, double> beyond[] = {{-15, 60}, {70, -15}, {Pic_W + 15.0, 50}, {80, Pic_H + 15.0}};
  std::vector<std::pair<double, double>> v;
  for (int lap = 0; lap < 2; ++lap)
    for (int e = 0; e < 4; ++e) {
      const auto [x, y] = beyond[lap == 0 ? e : (e * 3) % 4];
      for (int k = 0; k < Chain_Block; ++k) v.push_back({x + (k % 3), y + (k % 5)});
    }
  for (int e = 0; e < 4; ++e)
    for (int f = 0; f < 4; ++f)
      if (e != f)
        for (int k = 0; k < 2 * Chain_Block; ++k)
          v.push_back(k < Chain_Block ? beyond[e] : beyond[f]);
  Object_Make(v);
  test::View_Place(Pic_W, Pic_H, 1, 0, 0);
  EXPECT_EQ(Picture_Of([](Picture&) { Objects_Draw_Edit(); }), Picture_Of(Plain_Edit_Layer));
  EXPECT_EQ(Picture_Of([](Picture&) { Objects_Draw_Plain(); }), Picture_Of(Plain_Plain_Layer));
}

TEST(Object_Index_Query_Test, ObjectsMeetingABoxAreListedInOrder) {
  test::Map_Fresh(Pic_W, Pic_H, 1.0, 0, 0);
  St.Map_Width = St.Map_Height = 3000;
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < 30; ++c) Object_Make({{c * 100.0 + 10, r * 100.0 + 10}, {c * 100.0 + 60, r * 100.0 + 40}});
  Object_Make({{5, 5}});
  Object_Make({});
  const int32_t far = Object_Make({{-1e9, 1500}, {1e9, 1510}});
  std::vector<int32_t> got;
  Objects_Meeting({1150, 1150, 1240, 1235}, got);
  // The objects whose bounds meet the box are there, in ascending order; what the grid adds
  // around them is no more than its cells hold.
  auto has = [&](int32_t o) { return std::find(got.begin(), got.end(), o) != got.end(); };
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
  EXPECT_TRUE(std::adjacent_find(got.begin(), got.end()) == got.end());
  EXPECT_TRUE(has(2 + 11 * 30 + 11));
  EXPECT_TRUE(has(2 + 12 * 30 + 12));
  EXPECT_FALSE(has(2 + 0 * 30 + 0));
  EXPECT_FALSE(has(2 + 29 * 30 + 29));
  EXPECT_TRUE(has(far) || got.size() < 60u);
  EXPECT_LT(got.size(), 60u);
  // The far line crosses the box's rows.
  Objects_Meeting({1150, 1450, 1240, 1520}, got);
  EXPECT_TRUE(has(far));
  // An object without points is never listed.
  Objects_Meeting({-1e12, -1e12, 1e12, 1e12}, got);
  EXPECT_FALSE(has(St.Object_Count - 1));
  EXPECT_TRUE(has(St.Object_Count - 2));

  // An object moved across the map leaves the cells it left and is found where it went; a
  // deletion moves the later objects down one number.
  const int32_t moved = 2 + 11 * 30 + 11;
  Objects_Meeting({1120, 1120, 1150, 1135}, got);
  ASSERT_TRUE(has(moved));
  for (int32_t p = St.Objects[moved].First_Point; p != 0; p = St.Points[p].Next) St.Points[p].X += 1500;
  Object_Geometry_Changed(moved);
  Objects_Meeting({1120, 1120, 1150, 1135}, got);
  EXPECT_FALSE(has(moved)) << "still listed where it was";
  Objects_Meeting({2620, 1120, 2650, 1135}, got);
  EXPECT_TRUE(has(moved));
  const int32_t next = 2 + 12 * 30 + 12;
  Object_Delete(2 + 5 * 30 + 5);
  Objects_Meeting({1220, 1220, 1250, 1235}, got);
  EXPECT_TRUE(has(next - 1)) << "not found under its new number";
  Objects_Meeting({2620, 1120, 2650, 1135}, got);
  EXPECT_TRUE(has(moved - 1));
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
}

// The index of long chains holds at most 8 bytes a point, and making it needs little more on
// the way (measured in a child process).
TEST(Object_Index_Memory_Test, AtMostEightBytesAPointHeldAndOnTheWay) {
  test::Map_Fresh(Pic_W, Pic_H, 1.0, 0, 0);
  St.Map_Width = St.Map_Height = 40000;
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> start(0, 40000), step(-12, 12);
  constexpr int Objects = 400, Each = 1000;
  for (int o = 0; o < Objects; ++o) {
    std::vector<std::pair<double, double>> v = {{start(rng), start(rng)}};
    for (int k = 1; k < Each; ++k) v.push_back({v.back().first + step(rng), v.back().second + step(rng)});
    Object_Make(v);
  }
  const double points = St.Points_Used;
  std::vector<int32_t> all;
  const long long peak = test::Peak_Growth([&] { Objects_Meeting({-1e300, -1e300, 1e300, 1e300}, all); });
  Objects_Meeting({-1e300, -1e300, 1e300, 1e300}, all);
  const double held = static_cast<double>(Object_Index_Bytes());
  std::printf("object index: %.0f points, %.2f bytes a point held, %.2f at the peak\n", points, held / points,
              static_cast<double>(peak) / points);
  EXPECT_EQ(all.size(), static_cast<std::size_t>(Objects));
  EXPECT_GT(held, 0);
  EXPECT_LE(held, 8 * points);
  // On the way: what it holds, with room for a sanitizer's shadow of it (an index made by
  // copying every vertex and growing took over 30 bytes a point).
  EXPECT_LE(static_cast<double>(peak), 12 * points);
}

}  // namespace
}  // namespace vx
