// The object pick against a search over every segment of every object, on random projects:
// lines and rings of every kind, edges drawn by two objects, objects drawn twice, chains
// with a coordinate that is not a number, one-point and empty objects, objects far beyond
// the map; clicks on and between them and far from all, at the zoom that shows the whole map,
// at zoom 1 and closer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "map/layer_objects.h"
#include "map/object_edit.h"
#include "map/view.h"
#include "tests/map/layer_fixture.h"
#include "tests/map/pick_reference.h"

namespace vx {
namespace {
namespace pick_test {

using test::Every_Segment_Nearest;

using Pts = std::vector<std::pair<double, double>>;

constexpr int32_t Pic_W = 400, Pic_H = 300;

bool Link_Wanted(int32_t o) {
  const T_Obj_Attr& a = St.Objects[o].Attr;
  return a.Surf_Shore < 2 && a.Lwm_Vtp2 == 2 && a.Vtp1_Spec_Nor == 0;
}

struct Scene {
  std::vector<Pts> shapes;  // every object's map vertices, by index - 2
};

// A random project of `count` objects round the 1000 x 1000 map.
Scene Scene_Make(std::mt19937_64& rng, int count) {
  Scene s;
  std::uniform_real_distribution<double> place(-100, 1100), step(-40, 40), unit(0, 1);
  std::uniform_int_distribution<int> kind(0, 3), length(2, 30), pick(0, 1 << 30);
  auto attr = [&] {
    T_Obj_Attr a = New_Object_Attr();
    a.Surf_Shore = static_cast<int16_t>(kind(rng));
    a.Fermer_Line = static_cast<int16_t>(pick(rng) % 2);
    a.Lwm_Vtp2 = static_cast<int16_t>(pick(rng) % 2 == 0 ? 2 : 1);
    a.Vtp1_Spec_Nor = static_cast<int16_t>(pick(rng) % 3 == 0 ? 1 : 0);
    return a;
  };
  auto add = [&](const Pts& v, const T_Obj_Attr& a) {
    test::Object_Make(v, a);
    s.shapes.push_back(v);
  };
  for (int k = 0; k < count; ++k) {
    const double roll = unit(rng);
    const std::size_t made = s.shapes.size();
    if (roll < 0.05) {
      Object_Add();  // no points
      s.shapes.push_back({});
    } else if (roll < 0.13) {
      add({{place(rng), place(rng)}}, attr());
    } else if (roll < 0.25 && made > 0 && s.shapes[pick(rng) % made].size() >= 2) {
      // An edge of another object drawn again, either way round, with a vertex of its own.
      const Pts& other = s.shapes[pick(rng) % made];
      Pts v;
      if (other.size() >= 2) {
        const std::size_t i = static_cast<std::size_t>(pick(rng)) % (other.size() - 1);
        v = {other[i], other[i + 1]};
        if (pick(rng) % 2) std::swap(v[0], v[1]);
        v.push_back({place(rng), place(rng)});
        if (pick(rng) % 2) std::rotate(v.begin(), v.begin() + 2, v.end());
      } else {
        v = {{place(rng), place(rng)}, {place(rng), place(rng)}};
      }
      add(v, attr());
    } else if (roll < 0.32 && made > 0) {
      add(s.shapes[pick(rng) % made], attr());  // an object drawn twice
    } else if (roll < 0.40) {
      // A chain with a coordinate that is not a number: its bounds say nothing.
      Pts v = {{place(rng), place(rng)}};
      const int n = length(rng);
      for (int i = 1; i < n; ++i) v.push_back({v.back().first + step(rng), v.back().second + step(rng)});
      auto& bad = v[static_cast<std::size_t>(pick(rng)) % v.size()];
      (pick(rng) % 2 ? bad.first : bad.second) = std::numeric_limits<double>::quiet_NaN();
      add(v, attr());
    } else if (roll < 0.45) {
      // Reaching far beyond the map, where the grid keeps it in its edge cells.
      add({{-1e6 * unit(rng), place(rng)}, {place(rng), place(rng)}, {place(rng), 3e5 * unit(rng) + 1000}}, attr());
    } else {
      Pts v = {{place(rng), place(rng)}};
      const int n = length(rng);
      for (int i = 1; i < n; ++i) v.push_back({v.back().first + step(rng), v.back().second + step(rng)});
      add(v, attr());
    }
  }
  return s;
}

struct View {
  const char* what;
  double zoom, left, top;
};
void PrintTo(const View& v, std::ostream* os) { *os << v.what << " (zoom " << v.zoom << ")"; }

class Object_Pick_Test : public ::testing::TestWithParam<View> {};

// Clicks anywhere in and round the view, on vertices and on the middle of segments (where an
// edge drawn by two objects ties), and far from every object.
TEST_P(Object_Pick_Test, SameObjectAsTheSearchOverEverySegment) {
  const View view = GetParam();
  int picks = 0, found = 0, far_found = 0;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    test::Map_Fresh(Pic_W, Pic_H, 1, 0, 0);
    std::mt19937_64 rng(seed * 7919 + static_cast<uint64_t>(view.zoom * 1000));
    // Sparse projects too, where the nearest object lies far from most clicks.
    const int count = seed % 4 == 0 ? 3 : seed % 4 == 1 ? 12 : 70;
    const Scene scene = Scene_Make(rng, count);
    test::View_Place(Pic_W, Pic_H, view.zoom, view.left, view.top);
    std::uniform_real_distribution<double> cx(-100, Pic_W + 100), cy(-100, Pic_H + 100), far(-1e5, 1e5), unit(0, 1);
    std::uniform_int_distribution<std::size_t> any(0, scene.shapes.size() - 1);
    for (int k = 0; k < 60; ++k) {
      double x = cx(rng), y = cy(rng);
      bool far_click = false;
      if (k % 6 == 1 || k % 6 == 2) {
        // On a vertex, or on the middle of a segment.
        const Pts& v = scene.shapes[any(rng)];
        if (v.size() >= 2 && k % 6 == 2) {
          const std::size_t i = static_cast<std::size_t>(unit(rng) * static_cast<double>(v.size() - 1));
          Img_To_Screen((v[i].first + v[i + 1].first) / 2, (v[i].second + v[i + 1].second) / 2, x, y);
        } else if (!v.empty()) {
          Img_To_Screen(v[0].first, v[0].second, x, y);
        }
      } else if (k % 6 == 3) {
        x = far(rng);
        y = far(rng);
        far_click = true;
      }
      const int32_t want = Every_Segment_Nearest(x, y, [](int32_t) { return true; });
      ASSERT_EQ(Nearest_Object(x, y), want) << view.what << ", seed " << seed << ", click (" << x << ", " << y << ")";
      ASSERT_EQ(Nearest_Link_Candidate(x, y), Every_Segment_Nearest(x, y, Link_Wanted))
          << view.what << ", seed " << seed << ", click (" << x << ", " << y << ")";
      ++picks;
      found += want != 0;
      far_found += far_click && want != 0;
    }
  }
  // The projects gave the clicks something to find, far ones included.
  EXPECT_GT(found, picks * 9 / 10);
  EXPECT_GT(far_found, 0);
}

INSTANTIATE_TEST_SUITE_P(Views, Object_Pick_Test,
                         ::testing::Values(View{"whole map", 0.3, -100, -100}, View{"zoom 1", 1, 250, 300},
                                           View{"zoom 4", 4, 480, 520}, View{"far out", 0.002, -5000, -5000}),
                         [](const ::testing::TestParamInfo<View>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// A chain with a coordinate that is not a number, whose bounds say nothing, is found where its
// other vertices lie, before a line farther from the click.
TEST(Object_Pick_Nan_Test, ChainWithANanCoordinateIsFoundNearTheClick) {
  test::Map_Fresh(Pic_W, Pic_H, 1, 0, 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const int32_t far = test::Object_Make({{900, 900}, {950, 900}});
  const int32_t beside = test::Object_Make({{200, 100}, {230, 130}});
  const int32_t odd = test::Object_Make({{nan, 5000}, {100, 100}, {130, 100}});
  for (double zoom : {0.3, 1.0, 3.0}) {
    test::View_Place(Pic_W, Pic_H, zoom, 0, 0);
    double x = 0, y = 0;
    Img_To_Screen(115, 102, x, y);
    EXPECT_EQ(Nearest_Object(x, y), odd) << "zoom " << zoom;
    Img_To_Screen(190, 103, x, y);
    EXPECT_EQ(Nearest_Object(x, y), beside) << "zoom " << zoom;
    Img_To_Screen(920, 905, x, y);
    EXPECT_EQ(Nearest_Object(x, y), far) << "zoom " << zoom;
  }
}

// A chain whose ends and count changed without a word, reaching far from where it lay: the
// next pick, with no drawing before it, finds it where it lies now.
TEST(Object_Pick_Unannounced_Test, ChainChangedWithoutAWordIsPickedWhereItNowLies) {
  test::Map_Fresh(Pic_W, Pic_H, 1, 0, 0);
  const int32_t near = test::Object_Make({{100, 100}, {130, 100}});
  const int32_t moved = test::Object_Make({{600, 600}, {630, 600}});
  double x = 0, y = 0;
  Img_To_Screen(115, 135, x, y);
  ASSERT_EQ(Nearest_Object(x, y), near);
  // A point linked after the last one, beside the click.
  const int32_t n = Point_Add();
  St.Points[n] = T_Point{St.Objects[moved].Last_Point, 0, 115, 140};
  St.Points[St.Objects[moved].Last_Point].Next = n;
  St.Objects[moved].Last_Point = n;
  ++St.Objects[moved].Point_Count;
  EXPECT_EQ(Nearest_Object(x, y), moved);
  EXPECT_EQ(Nearest_Object(x, y), Every_Segment_Nearest(x, y, [](int32_t) { return true; }));
}

}  // namespace pick_test
}  // namespace
}  // namespace vx
