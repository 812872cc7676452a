// Below zoom 1 the object layers draw each chain through the vertices a screen pixel can tell
// apart: the picture must look the same as the whole chain's, segment by segment. From zoom
// 1 up it must be the same, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "map/layer_objects.h"
#include "map/object_index.h"
#include "map/view.h"
#include "tests/map/layer_fixture.h"
#include "tests/support/realistic_scene.h"

namespace vx {
namespace {

using test::Fake_Surface;
using test::Object_Make;
using Vertices = std::vector<std::pair<double, double>>;

// Whether the layers' pictures take lines given as their pixels, as the window's does.
bool Given_As_Pixels = false;
// Whether the objects drawn are near enough to each other for their lines to be kept below
// zoom 1/4 at every zoom (a few shapes reach a million map pixels away: not checked).
bool Kept_Below_Quarter = true;
// How many times the last picture took lines as pixels.
int Pixel_Puts = 0;

// A picture that takes pixels is drawn twice: lines are kept the second time they are drawn.
std::vector<int32_t> Picture_Of(int32_t w, int32_t h, const std::function<void(Picture&)>& draw) {
  if (Given_As_Pixels) {
    Fake_Surface first(w, h);
    first.pic.takes_pixels = true;
    draw(first.pic);
  }
  Fake_Surface s(w, h);
  s.pic.takes_pixels = Given_As_Pixels;
  draw(s.pic);
  Pixel_Puts = s.pic.pixel_puts;
  std::vector<int32_t> px;
  px.reserve(static_cast<std::size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) px.push_back(s.pic.Pixel(x, y));
  return px;
}

int32_t Back(int32_t w, int32_t h) { return Fake_Surface(w, h).pic.Pixel(0, 0); }

void Expect_Layers_Look_The_Same_Drawn(int32_t w, int32_t h, bool alone, double share, const std::string& what);
void Expect_Kept_Lines_Keep_Every_Colour(int32_t w, int32_t h, const std::string& what);

// Both object layers against the whole chains drawn segment by segment (one-point objects
// as their marks), on a picture that takes lines as their pixels and on one that does not.
// `alone`: one object, which no other colour can cover, so every differing pixel must have
// its own colour within one pixel in the other picture.
// `kept_share`: the share for lines drawn at their level's scale, which fall a pixel aside
// over more of their length.
void Expect_Layers_Look_The_Same(int32_t w, int32_t h, bool alone, double share, const std::string& what,
                                 double kept_share = -1) {
  for (const bool pixels : {false, true}) {
    Given_As_Pixels = pixels;
    Expect_Layers_Look_The_Same_Drawn(w, h, alone, pixels && kept_share >= 0 ? kept_share : share,
                                      what + (pixels ? ", lines kept per level" : ", lines drawn"));
  }
  Given_As_Pixels = false;
  // One object alone is held to more above: every pixel's colour within one pixel.
  if (!alone && Kept_Below_Quarter && St.Zoom <= 0.25) Expect_Kept_Lines_Keep_Every_Colour(w, h, what);
}

// How the lines of a colour drawn straight onto the view fare in the picture of the kept
// lines. A line: pixels of the colour joined side by side or corner to corner, at least
// Line_Pixels_Least of them. Its pixels kept: those with a pixel of the colour within one
// pixel in the kept picture (a pixel beyond the edge may hold it). A line is gone when fewer
// than a quarter of its pixels are kept: a line drawn later that passes within a pixel of
// an earlier one may cover more of it in the view than drawn straight (down to 3 of 8
// pixels kept, measured), but it leaves it there.
constexpr int64_t Line_Pixels_Least = 8;
struct Colour_Kept {
  int32_t colour = 0;
  int64_t drawn = 0, lost = 0, lines = 0, gone = 0;
  int32_t gone_x = -1, gone_y = -1;  // a pixel of the first line gone
  int64_t gone_size = 0, gone_lost = 0;
};

std::vector<Colour_Kept> Colours_Kept(const std::vector<int32_t>& direct, const std::vector<int32_t>& kept, int32_t w,
                                      int32_t h, int32_t back) {
  std::vector<Colour_Kept> out;
  auto lost = [&](int32_t x, int32_t y, int32_t c) {
    for (int32_t v = y - 1; v <= y + 1; ++v)
      for (int32_t u = x - 1; u <= x + 1; ++u)
        if (u < 0 || v < 0 || u >= w || v >= h || kept[static_cast<std::size_t>(v) * w + u] == c) return false;
    return true;
  };
  std::vector<uint8_t> seen(direct.size(), 0);
  std::vector<std::pair<int32_t, int32_t>> todo;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const std::size_t at0 = static_cast<std::size_t>(y) * w + x;
      const int32_t c = direct[at0];
      if (c == back || seen[at0]) continue;
      auto at = std::find_if(out.begin(), out.end(), [&](const Colour_Kept& k) { return k.colour == c; });
      if (at == out.end()) at = out.insert(out.end(), Colour_Kept{c});
      // The line this pixel belongs to.
      int64_t size = 0, line_lost = 0;
      seen[at0] = 1;
      todo.assign(1, {x, y});
      while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        ++size;
        line_lost += lost(px, py, c);
        for (int32_t v = py - 1; v <= py + 1; ++v)
          for (int32_t u = px - 1; u <= px + 1; ++u) {
            if (u < 0 || v < 0 || u >= w || v >= h) continue;
            const std::size_t n = static_cast<std::size_t>(v) * w + u;
            if (seen[n] || direct[n] != c) continue;
            seen[n] = 1;
            todo.push_back({u, v});
          }
      }
      at->drawn += size;
      at->lost += line_lost;
      if (size < Line_Pixels_Least) continue;
      ++at->lines;
      if (4 * (size - line_lost) >= size) continue;
      if (at->gone++ == 0) at->gone_x = x, at->gone_y = y, at->gone_size = size, at->gone_lost = line_lost;
    }
  return out;
}

// Both object layers, drawn straight onto the view and from their kept lines: no line the
// first shows is gone from the second, in any colour, whatever colour lies over it.
void Expect_Kept_Lines_Keep_Every_Colour(int32_t w, int32_t h, const std::string& what) {
  const std::function<void(Picture&)> layers[] = {[](Picture&) { Objects_Draw_Edit(); },
                                                  [](Picture&) { Objects_Draw_Plain(); }};
  for (int k = 0; k < 2; ++k) {
    Given_As_Pixels = false;
    const std::vector<int32_t> direct = Picture_Of(w, h, layers[k]);
    Given_As_Pixels = true;
    const std::vector<int32_t> kept = Picture_Of(w, h, layers[k]);
    Given_As_Pixels = false;
    for (const Colour_Kept& c : Colours_Kept(direct, kept, w, h, Back(w, h))) {
      EXPECT_EQ(c.gone, 0) << (k == 0 ? "object layer, " : "plain layer, ") << what << " at zoom " << St.Zoom
                           << ": of " << c.lines << " lines of colour " << std::hex << c.colour << std::dec << ", "
                           << c.gone << " gone, the first at (" << c.gone_x << ", " << c.gone_y << ") with "
                           << c.gone_lost << " of its " << c.gone_size << " pixels lost";
      EXPECT_GT(c.lines, 0) << what << " at zoom " << St.Zoom;
    }
  }
}

void Expect_Layers_Look_The_Same_Drawn(int32_t w, int32_t h, bool alone, double share, const std::string& what) {
  const bool exact = St.Zoom >= 1;
  const std::string where = what + " at zoom " + std::to_string(St.Zoom);
  const std::vector<int32_t> edit = Picture_Of(w, h, [](Picture&) { Objects_Draw_Edit(); });
  // Below zoom 1/4 a picture that takes pixels gets the kept lines.
  if (Kept_Below_Quarter) {
    EXPECT_EQ(Pixel_Puts, Given_As_Pixels && St.Zoom <= 0.25 ? 1 : 0) << "object layer, " << where;
  }
  const std::vector<int32_t> edit_plain = Picture_Of(w, h, [](Picture& pic) {
    for (int32_t o = 2; o <= St.Object_Count; ++o) {
      if (St.Objects[o].Point_Count == 1)
        Vertex_Mark(St.Objects[o].First_Point, Object_Colour_Of(o));
      else if (St.Objects[o].Point_Count >= 2)
        test::Plain_Chain_Draw(pic, o, Object_Colour_Of(o), 1);
    }
  });
  const std::vector<int32_t> plain = Picture_Of(w, h, [](Picture&) { Objects_Draw_Plain(); });
  if (Kept_Below_Quarter) {
    EXPECT_EQ(Pixel_Puts, Given_As_Pixels && St.Zoom <= 0.25 ? 1 : 0) << "plain layer, " << where;
  }
  const std::vector<int32_t> plain_plain = Picture_Of(w, h, [](Picture& pic) {
    for (int32_t o = 2; o <= St.Object_Count; ++o)
      if (St.Objects[o].Point_Count >= 2) test::Plain_Chain_Draw(pic, o, Colour_Red, 2);
  });
  if (exact) {
    EXPECT_EQ(edit, edit_plain) << "object layer, " << where;
    EXPECT_EQ(plain, plain_plain) << "plain layer, " << where;
    return;
  }
  EXPECT_TRUE(test::Looks_The_Same(edit, edit_plain, w, h, Back(w, h), share, !alone)) << "object layer, " << where;
  EXPECT_TRUE(test::Looks_The_Same(plain, plain_plain, w, h, Back(w, h), share, !alone)) << "plain layer, " << where;
}

constexpr int32_t W = 200, H = 150;

// Shares of the drawn pixels that may differ. Every vertex of the whole chain is rounded to
// a pixel, and the lines between those pixels zigzag about the true line by up to half a
// pixel; through fewer vertices the zigzag falls elsewhere, so that a line of one pixel
// moves a pixel aside over much of its length while looking the same. Measured: up to 0.46
// for jittered lines alone, 0.07 for lines crossing sparsely, 0.38 for the region's dense
// lines at whole-map zooms.
constexpr double Shape_Share = 0.5, Dense_Share = 0.45;
// Lines kept per level below zoom 1/4 are drawn at twice the level's scale and each of their
// pixels taken to the view's pixel it falls in: a line moves a pixel aside where the two
// roundings disagree, as jittered lines do. Measured: up to 0.23 for lines crossing sparsely.
constexpr double Kept_Crossing_Share = 0.3;

// Shapes real lines take, each drawn alone in views of every zoom (1 and above included).
struct Shape {
  const char* name;
  Vertices v;
};

std::vector<Shape> Shapes() {
  std::vector<Shape> s;
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> u(0, 1);
  // Switchbacks: legs of 10 to 60 map pixels turning back by 150 to 179 degrees.
  {
    Vertices v{{400, 300}};
    double a = 0.3;
    for (int k = 0; k < 60; ++k) {
      a += M_PI - (1 + 29 * u(rng)) * M_PI / 180;
      const double len = 10 + 50 * u(rng);
      v.push_back({v.back().first + len * std::cos(a), v.back().second + len * std::sin(a)});
    }
    s.push_back({"switchbacks", v});
  }
  // A hairpin whose two legs run one to three map pixels apart, and a spur there and back.
  {
    Vertices v;
    for (int k = 0; k <= 40; ++k) v.push_back({300 + 10.0 * k, 500 + std::sin(k * 0.3)});
    for (int k = 40; k >= 0; --k) v.push_back({300 + 10.0 * k, 502 + k % 3 + std::sin(k * 0.3)});
    s.push_back({"hairpin", v});
    s.push_back({"spur", {{200, 200}, {520, 330}, {700, 280}, {520, 330}, {610, 610}, {520, 330}}});
  }
  // Vertices exactly on the pixel boundaries of zooms 1/2 to 1/64 (and on their centres).
  {
    Vertices v;
    for (int k = 0; k < 400; ++k) v.push_back({128.0 + 32 * (k % 20) + (k % 2) * 16, 64.0 + 4 * k + (k % 3) * 0.5});
    s.push_back({"pixel boundaries", v});
  }
  // A meander reaching a million map pixels beyond both sides of the view, with many vertices.
  {
    Vertices v;
    for (int k = -20000; k <= 20000; ++k) v.push_back({50.0 * k, 450 + 120 * std::sin(k * 0.02) + 3 * u(rng)});
    s.push_back({"very long line", v});
  }
  // A zigzag in view whose ends lie 150 million map pixels away each side: a copy kept in
  // 32-bit floats from its corner would move its vertices near the view by pixels.
  {
    Vertices v{{-1.5e8, 380}};
    for (int k = 0; k <= 60; ++k) v.push_back({100 + 15.0 * k, k % 2 == 0 ? 250.0 : 520.0 + 3 * u(rng)});
    v.push_back({1.5e8, 420});
    s.push_back({"zigzag with far ends", v});
  }
  // A dense ring, and a random walk that leaves the view and comes back.
  {
    Vertices ring;
    for (int k = 0; k <= 3000; ++k)
      ring.push_back({500 + 300 * std::cos(k * 2 * M_PI / 3000) + u(rng), 400 + 200 * std::sin(k * 2 * M_PI / 3000)});
    s.push_back({"dense ring", ring});
    Vertices walk{{500, 400}};
    for (int k = 0; k < 5000; ++k) walk.push_back({walk.back().first + 8 * (u(rng) - 0.5) + 0.4, walk.back().second + 8 * (u(rng) - 0.5)});
    s.push_back({"random walk", walk});
  }
  return s;
}

// The zooms and views of the checks: below 1 on each level of the simplified copies, 1, above.
struct Small_View {
  double zoom, left, top;
};
const Small_View Small_Views[] = {{0.9, 250, 200},   {0.5, 150, 120},  {0.37, 90, 60},    {0.13, -100, -60}, {0.13, 700, 650},
                      {0.05, -900, -700}, {0.05, 200, 150}, {0.021, -2000, -1500}, {1, 300, 280},  {2.3, 420, 380}};

TEST(Small_Zoom_Picture_Test, EachShapeAloneLooksTheSameAndIsTheSameFromZoomOne) {
  for (const Shape& shape : Shapes()) {
    for (int16_t kind : {0, 2}) {
      test::Map_Fresh(W, H, 1.0, 0, 0);
      T_Obj_Attr a = New_Object_Attr();
      a.Surf_Shore = kind;
      Object_Make(shape.v, a);
      Kept_Below_Quarter = std::string(shape.name) != "very long line" && std::string(shape.name) != "zigzag with far ends";
      for (const Small_View& v : Small_Views) {
        test::View_Place(W, H, v.zoom, v.left, v.top);
        Expect_Layers_Look_The_Same(W, H, true, Shape_Share, shape.name);
      }
    }
  }
  Kept_Below_Quarter = true;
}

// Objects of every colour crossing each other on a 1000 x 1000 map, some of one point.
void Crossing_Objects_Make(uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> start(0, 1000), step(-12, 12);
  std::uniform_int_distribution<int> kind(0, 3), length(2, 400);
  for (int o = 0; o < 120; ++o) {
    Vertices v{{start(rng), start(rng)}};
    const int n = length(rng);
    for (int k = 1; k < n; ++k) v.push_back({v.back().first + step(rng), v.back().second + step(rng)});
    T_Obj_Attr a = New_Object_Attr();
    a.Surf_Shore = static_cast<int16_t>(kind(rng));
    a.Attrib = static_cast<int16_t>(kind(rng) % 2);
    Object_Make(v, a);
    if (o % 13 == 4) Object_Make({{start(rng), start(rng)}}, a);
  }
}

// Many objects of two colours crossing each other: a line drawn later may cover another's
// pixel that moved aside; still the pictures differ in a small share of their pixels.
TEST(Small_Zoom_Picture_Test, CrossingObjectsLookTheSame) {
  test::Map_Fresh(W, H, 1.0, 0, 0);
  Crossing_Objects_Make(5);
  for (const Small_View& v : Small_Views) {
    test::View_Place(W, H, v.zoom, v.left, v.top);
    Expect_Layers_Look_The_Same(W, H, false, 0.1, "crossing objects", Kept_Crossing_Share);
  }
}

// The lines kept for a level are those drawn afresh, whatever changed since they were drawn;
// a view that moves within the level takes them as they are.
TEST(Small_Zoom_Picture_Test, KeptLinesAreTheLinesDrawnAfreshAfterEveryChange) {
  test::Map_Fresh(W, H, 0.05, -200, -150);
  Crossing_Objects_Make(5);
  Object_Layers_Forget();
  Given_As_Pixels = true;
  // The object layer and the plain layer side by side.
  auto layers = [] {
    std::vector<int32_t> px = Picture_Of(W, H, [](Picture&) { Objects_Draw_Edit(); });
    const std::vector<int32_t> plain = Picture_Of(W, H, [](Picture&) { Objects_Draw_Plain(); });
    px.insert(px.end(), plain.begin(), plain.end());
    return px;
  };
  const int32_t back = Back(W, H);
  struct Step {
    const char* what;
    std::function<void()> change;
    bool drawn_again;  // the lines are drawn again for keeping
  };
  const Step steps[] = {
      {"the first drawing", [] {}, true},
      {"the same view again", [] {}, false},
      {"a scroll", [] { test::View_Place(W, H, 0.05, 100, 60); }, false},
      {"a zoom within the level", [] { test::View_Place(W, H, 0.055, 100, 60); }, false},
      {"another project numbered and coloured alike",
       [] {
         // The same objects in a new state block, one of them (within the others' bounds)
         // 30 map pixels further south.
         State next = St;
         Chain_Walk(8, [&](int32_t p) { next.Points[p].Y += 30; });
         St = std::move(next);
       },
       true},
      {"another level", [] { test::View_Place(W, H, 0.02, -1000, -800); }, true},
      {"a vertex moved",
       [] {
         St.Points[St.Objects[8].First_Point].X += 60;
         Object_Geometry_Changed(8);
       },
       true},
      {"an object selected",
       [] {
         St.Object_Selected = 1;
         St.Sel_Object = 9;
       },
       true},
      {"an object deleted", [] { Object_Delete(4); }, true},
  };
  for (const Step& step : steps) {
    step.change();
    const int64_t before = Object_Layer_Planes_Drawn();
    const std::vector<int32_t> kept = layers();
    EXPECT_EQ(Object_Layer_Planes_Drawn() > before, step.drawn_again) << step.what;
    Object_Layers_Forget();
    const std::vector<int32_t> fresh = layers();
    EXPECT_EQ(Object_Layer_Planes_Drawn() > before, true) << step.what;
    EXPECT_EQ(kept, fresh) << step.what;
    EXPECT_GT(std::count_if(fresh.begin(), fresh.end(), [&](int32_t p) { return p != back; }), 500) << step.what;
  }
  // A vertex dragged: each redraw has other lines, drawn straight onto the view, none kept.
  const int64_t before_drag = Object_Layer_Planes_Drawn();
  for (int k = 0; k < 5; ++k) {
    St.Points[St.Objects[10].First_Point].Y += 25;
    Object_Geometry_Changed(10);
    Fake_Surface s(W, H);
    s.pic.takes_pixels = true;
    Objects_Draw_Plain();
    EXPECT_EQ(s.pic.pixel_puts, 0) << "drag step " << k;
  }
  EXPECT_EQ(Object_Layer_Planes_Drawn(), before_drag);
  // Two levels in turn: each keeps its own lines.
  Object_Layers_Forget();
  std::vector<int32_t> first[2];
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 2; ++k) {
      test::View_Place(W, H, k == 0 ? 0.05 : 0.02, k == 0 ? 0 : -1000, k == 0 ? 0 : -800);
      const int64_t before = Object_Layer_Planes_Drawn();
      const std::vector<int32_t> px = layers();
      EXPECT_EQ(Object_Layer_Planes_Drawn() > before, round == 0) << "level " << k << ", round " << round;
      if (round == 0)
        first[k] = px;
      else
        EXPECT_EQ(px, first[k]) << "level " << k << ", round " << round;
    }
  }
  Given_As_Pixels = false;
}

// The kept lines of one view are taken again while the view stays: each layer shows its own
// lines in the view drawn, whichever layer and view were drawn before it.
TEST(Small_Zoom_Picture_Test, KeptLinesOfAViewAreEachLayersOwnInThatView) {
  test::Map_Fresh(W, H, 0.05, -200, -150);
  Crossing_Objects_Make(5);
  St.Object_Selected = 1;
  St.Sel_Object = 9;
  Given_As_Pixels = true;
  const std::function<void()> layers[] = {[] { Objects_Draw_Edit(); }, [] { Objects_Draw_Plain(); },
                                          [] { Objects_Draw_Textures(); }};
  // A scroll, then a zoom within the level.
  const Small_View views[] = {{0.05, -200, -150}, {0.05, 100, 60}, {0.055, 100, 60}};
  auto kept = [](const std::function<void()>& layer) {
    const std::vector<int32_t> px = Picture_Of(W, H, [&](Picture&) { layer(); });
    EXPECT_EQ(Pixel_Puts, 1);
    return px;
  };
  std::vector<int32_t> alone[3][3];
  for (int v = 0; v < 3; ++v) {
    test::View_Place(W, H, views[v].zoom, views[v].left, views[v].top);
    for (int k = 0; k < 3; ++k) {
      Object_Layers_Forget();
      alone[v][k] = kept(layers[k]);
    }
    EXPECT_NE(alone[v][0], alone[v][1]);
    EXPECT_NE(alone[v][1], alone[v][2]);
    if (v > 0) {
      EXPECT_NE(alone[v][0], alone[v - 1][0]);
    }
  }
  // Each view begins with the layer the view before ended with.
  Object_Layers_Forget();
  for (int round = 0; round < 2; ++round)
    for (int v = 0; v < 3; ++v) {
      test::View_Place(W, H, views[v].zoom, views[v].left, views[v].top);
      for (int j = 0; j < 3; ++j) {
        const int k = (2 * v + j) % 3;
        EXPECT_EQ(kept(layers[k]), alone[v][k]) << "layer " << k << ", view " << v << ", round " << round;
      }
    }
  Given_As_Pixels = false;
}

// Up to 255 runs of one colour the kept lines take a byte a pixel, beyond two: either way the
// picture is the one kept two bytes a pixel, with runs numbered past 127 (where a signed byte
// would turn) and past 255 (where a byte would wrap), the runs crossing each other densely.
TEST(Small_Zoom_Picture_Test, KeptLinesOfAByteAPixelAreThoseOfTwoBytes) {
  for (const int runs : {1, 2, 200, 255, 256, 300}) {
    test::Map_Fresh(W, H, 0.12, -100, -100);
    std::mt19937_64 rng(static_cast<uint64_t>(runs));
    std::uniform_real_distribution<double> start(0, 1000), step(-60, 60);
    // Blue and magenta in turn: each object a run of its own.
    for (int o = 0; o < runs; ++o) {
      Vertices v{{start(rng), start(rng)}};
      for (int k = 1; k < 12; ++k) v.push_back({v.back().first + step(rng), v.back().second + step(rng)});
      T_Obj_Attr a = New_Object_Attr();
      a.Surf_Shore = static_cast<int16_t>(o % 2 == 0 ? 1 : 2);
      Object_Make(v, a);
    }
    Given_As_Pixels = true;
    std::vector<int32_t> px[2];
    for (const bool wide : {false, true}) {
      Object_Layer_Planes_Wide(wide);
      Object_Layers_Forget();
      const int64_t before = Object_Layer_Planes_Drawn();
      px[wide] = Picture_Of(W, H, [](Picture&) { Objects_Draw_Edit(); });
      EXPECT_EQ(Pixel_Puts, 1) << runs << " runs, wide " << wide;
      EXPECT_EQ(Object_Layer_Planes_Drawn(), before + 1) << runs << " runs, wide " << wide;
    }
    Object_Layer_Planes_Wide(false);
    Given_As_Pixels = false;
    const int32_t back = Back(W, H);
    EXPECT_GT(std::count_if(px[1].begin(), px[1].end(), [&](int32_t p) { return p != back; }), 20 * std::min(runs, 50))
        << runs << " runs";
    EXPECT_EQ(px[0], px[1]) << runs << " runs";
  }
}

// Beyond 255 runs the kept lines may take a byte a pixel for the last 255 runs and keep the
// few pixels of the runs before apart: every view of a chain of zoom steps and scrolls, and
// after an edit, is the one kept two bytes a pixel. The first runs are short lines over the
// whole map, the last 255 longer ones drawn over them, so that some of the first runs show
// (also at the view's edges); "covered": the first runs lie under the last ones, nothing of
// them kept; "dense": too many of their pixels for keeping them apart; "selected": one of
// the last runs red, so that they do not take two colours in turn; 200 runs: a byte a pixel
// for all.
TEST(Small_Zoom_Picture_Test, KeptLinesOfRunsBeforeTheLast255AreThoseOfTwoBytes) {
  struct Case {
    int runs;
    const char* kind;  // "", "covered" or "dense"
  };
  const Case cases[] = {{200, ""}, {256, ""}, {300, ""}, {439, ""}, {700, ""}, {439, "covered"}, {300, "dense"},
                        {439, "selected"}, {200, "selected"}};
  for (const Case& c : cases)
    for (const double zoom : {0.05, 0.12}) {
      const std::string kind = c.kind, what = std::to_string(c.runs) + " runs " + kind + ", zoom " + std::to_string(zoom);
      test::Map_Fresh(W, H, zoom, -40, -30);
      std::mt19937_64 rng(static_cast<uint64_t>(c.runs) * 7 + kind.size());
      std::uniform_real_distribution<double> start(0, 2000), step(-50, 50), small(-8, 8), wide_step(-400, 400);
      const int early = c.runs - std::min(c.runs, 255);
      std::vector<Vertices> late(static_cast<std::size_t>(std::min(c.runs, 255)));
      for (Vertices& v : late) {
        v = {{start(rng), start(rng)}};
        for (int k = 1; k < 6; ++k) v.push_back({v.back().first + step(rng), v.back().second + step(rng)});
      }
      // Blue and magenta in turn: each object a run of its own.
      int32_t first_object = 0;
      auto make = [&](const Vertices& v, int o) {
        T_Obj_Attr a = New_Object_Attr();
        a.Surf_Shore = static_cast<int16_t>(o % 2 == 0 ? 1 : 2);
        const int32_t obj = Object_Make(v, a);
        if (o == 0) first_object = obj;
      };
      for (int o = 0; o < early; ++o) {
        Vertices v;
        if (kind == "covered") {
          v = late[static_cast<std::size_t>(o) % late.size()];
        } else {
          v = {{start(rng), start(rng)}};
          for (int k = 1; k < (kind == "dense" ? 40 : 3); ++k)
            v.push_back({v.back().first + (kind == "dense" ? wide_step(rng) : small(rng)),
                         v.back().second + (kind == "dense" ? wide_step(rng) : small(rng))});
        }
        make(v, o);
      }
      for (std::size_t k = 0; k < late.size(); ++k) make(late[k], early + static_cast<int>(k));
      if (kind == "selected") {
        St.Object_Selected = 1;
        St.Sel_Object = first_object + early + 100;
      }
      // Zoom steps as the toolbar and the wheel make them, scrolls, a scroll off the lines.
      struct View {
        double zoom, left, top;
      };
      const View views[] = {{zoom, -40, -30},
                            {zoom * 1.001, -40, -30},
                            {zoom * 1.25, 300, 200},
                            {zoom * 0.8, -40, -30},
                            {zoom * 0.9, -40 + 10 / zoom, -30},
                            {zoom * 0.9, -40 + 20 / zoom, -30 + 12 / zoom},
                            {zoom * 0.9, 5000, 5000},
                            {zoom, -40, -30}};
      Given_As_Pixels = true;
      std::vector<std::vector<int32_t>> px[2];
      int64_t shown = 0;
      for (const bool wide : {true, false}) {
        Object_Layer_Planes_Wide(wide);
        Object_Layers_Forget();
        const int64_t shown_before = Object_Layer_Early_Shown();
        for (const View& v : views) {
          test::View_Place(W, H, v.zoom, v.left, v.top);
          px[wide].push_back(Picture_Of(W, H, [](Picture&) { Objects_Draw_Edit(); }));
        }
        // An edit after the zooms: the first run's line moves, and the lines are kept anew.
        const int32_t p = St.Objects[first_object].First_Point;
        St.Points[p].X += 37;
        St.Points[p].Y -= 23;
        Object_Geometry_Changed(first_object);
        const int64_t planes = Object_Layer_Planes_Drawn();
        px[wide].push_back(Picture_Of(W, H, [](Picture&) { Objects_Draw_Edit(); }));
        EXPECT_EQ(Object_Layer_Planes_Drawn(), planes + 1) << what;
        St.Points[p].X -= 37;
        St.Points[p].Y += 23;
        Object_Geometry_Changed(first_object);
        shown = Object_Layer_Early_Shown() - shown_before;
      }
      Object_Layer_Planes_Wide(false);
      Given_As_Pixels = false;
      if (early > 0 && (kind.empty() || kind == "selected")) {
        EXPECT_GT(shown, 0) << what;
      } else {
        EXPECT_EQ(shown, 0) << what;
      }
      const int32_t back = Back(W, H);
      for (std::size_t k = 0; k < px[0].size(); ++k) {
        EXPECT_EQ(px[0][k], px[1][k]) << what << ", view " << k;
        if (k != 6) {
          EXPECT_GT(std::count_if(px[1][k].begin(), px[1][k].end(), [&](int32_t q) { return q != back; }), 500)
              << what << ", view " << k;
        }
      }
    }
}

// A scroll takes the kept lines of the view before, shifted, and merges only the band it
// brings in: each view of a chain of scrolls (both ways, by one pixel to past the picture's
// edge, by a part of a pixel) is the view merged afresh, from kept lines one and two bytes a
// pixel. A scroll by an odd number of pixels may move a plane row or column lying on a half
// pixel (rounded to even) to another view row; the view is then merged whole.
TEST(Small_Zoom_Picture_Test, ScrolledKeptLinesAreThoseMergedAfresh) {
  struct Scroll {
    double dx, dy;  // picture pixels
  };
  const Scroll scrolls[] = {{1, 0},      {0, 1},        {-1, -1},      {10, 10},     {-10, -10}, {2, -4},
                            {36, -22},   {-36, 22},     {-6, 60},      {6, -60},     {W - 2, 0}, {-(W - 2), 0},
                            {0, -(H - 2)}, {0, H - 2},  {W + 6, 4},    {-(W + 6), -4}, {-W / 2, H / 2},
                            {W / 2, -H / 2}, {2.5, -0.5}, {-2.5, 0.5}, {-3, 2}};
  for (const bool wide : {false, true})
    for (const double zoom : {0.05, 0.12}) {
      test::Map_Fresh(W, H, zoom, -40, -30);
      Crossing_Objects_Make(7);
      St.Object_Selected = 1;
      St.Sel_Object = 9;
      Given_As_Pixels = true;
      Object_Layer_Planes_Wide(wide);
      const std::string what = std::string(wide ? "two" : "one") + " byte(s), zoom " + std::to_string(zoom);
      std::vector<std::pair<double, double>> views{{-40, -30}};
      for (const Scroll& s : scrolls) views.push_back({views.back().first + s.dx / zoom, views.back().second + s.dy / zoom});
      auto draw = [&](std::size_t k) {
        test::View_Place(W, H, zoom, views[k].first, views[k].second);
        const std::vector<int32_t> px = Picture_Of(W, H, [](Picture&) { Objects_Draw_Edit(); });
        EXPECT_EQ(Pixel_Puts, 1) << what << ", view " << k;
        return px;
      };
      std::vector<std::vector<int32_t>> fresh;
      for (std::size_t k = 0; k < views.size(); ++k) {
        Object_Layers_Forget();
        fresh.push_back(draw(k));
      }
      Object_Layers_Forget();
      const int64_t planes = Object_Layer_Planes_Drawn();
      int64_t shifted = Object_Layer_Views_Shifted();
      for (std::size_t k = 0; k < views.size(); ++k) {
        EXPECT_EQ(draw(k), fresh[k]) << what << ", view " << k;
        if (k == 0) continue;
        const Scroll& s = scrolls[k - 1];
        // Even whole pixels within the picture are shifted; past its edge all is merged.
        const bool even = std::fmod(s.dx, 2) == 0 && std::fmod(s.dy, 2) == 0;
        const bool within = std::abs(s.dx) < W && std::abs(s.dy) < H;
        if (even || !within) {
          EXPECT_EQ(Object_Layer_Views_Shifted(), shifted + (within ? 1 : 0)) << what << ", view " << k;
        }
        shifted = Object_Layer_Views_Shifted();
      }
      // One plane for the whole chain of views.
      EXPECT_EQ(Object_Layer_Planes_Drawn(), planes + 1) << what;
      const int32_t back = Back(W, H);
      for (const std::size_t k : {std::size_t{0}, std::size_t{4}, std::size_t{7}})
        EXPECT_GT(std::count_if(fresh[k].begin(), fresh[k].end(), [&](int32_t p) { return p != back; }), 300)
            << what << ", view " << k;
      Object_Layer_Planes_Wide(false);
      Given_As_Pixels = false;
    }
}

// A part of the realistic region (roads, rivers, lakes with islands, coastlines, the awkward
// objects of a real region) in a larger picture, from the whole map to zoom 1.
TEST(Small_Zoom_Picture_Test, RealisticRegionLooksTheSame) {
  St = State{};
  scene::Scene_Options options;
  options.scale = 0.01;
  scene::Scene_Make(options);
  constexpr int32_t w = 400, h = 300;
  const double whole = static_cast<double>(h) / scene::Map_Side;
  const Small_View views[] = {{whole, 0, 0},         {whole * 1.37, 3000, 2000}, {0.06, 6000, 5000},
                        {0.2, 9000, 9000},     {0.6, 400, 300},            {0.6, 19700, 19800},
                        {1, 10000, 10000}};
  for (const Small_View& v : views) {
    test::View_Place(w, h, v.zoom, v.left, v.top);
    // At 0.2 the whole region's plane would be larger than is kept: its lines are drawn.
    Kept_Below_Quarter = v.zoom < 0.1;
    Expect_Layers_Look_The_Same(w, h, false, Dense_Share, "realistic region");
  }
  Kept_Below_Quarter = true;
}

// Every level whose lines are kept, over the crossing objects and over a denser part of the
// realistic region (where a blue shore meets dense magenta lines): no line that the view
// drawn straight shows is gone from the kept lines, in any colour.
TEST(Small_Zoom_Picture_Test, KeptLinesKeepEveryLineOfEveryColourAtEveryLevel) {
  test::Map_Fresh(W, H, 1.0, 0, 0);
  Crossing_Objects_Make(5);
  // Levels 1/2 to 1/64.
  for (const double zoom : {0.2, 0.09, 0.05, 0.03, 0.02, 0.0105}) {
    test::View_Place(W, H, zoom, 500 - W / 2.0 / zoom, 500 - H / 2.0 / zoom);
    Expect_Kept_Lines_Keep_Every_Colour(W, H, "crossing objects");
  }
  St = State{};
  scene::Scene_Options options;
  options.scale = 0.1;
  scene::Scene_Make(options);
  // The whole map at levels 1/8 to 1/64 (from 1/4 up the region's plane would be larger
  // than is kept).
  for (const double zoom : {0.053, 0.03, 0.02, 0.0105}) {
    const int32_t side = static_cast<int32_t>(scene::Map_Side * zoom) + 4;
    test::View_Place(side, side, zoom, 0, 0);
    Expect_Kept_Lines_Keep_Every_Colour(side, side, "realistic region");
  }
}

}  // namespace
}  // namespace vx
