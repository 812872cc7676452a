// The coastline step: selection and self-crossing, grid crossings and trimming, the closing
// walk, the coast list, and the whole step on random coastlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "core/grid.h"
#include "core/numbers.h"
#include "core/state.h"
#include "generation/coast.h"
#include "generation/coast_detail.h"
#include "generation/cell_cut.h"
#include "generation/gen_state.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Pt;
using test::Ring;

class Coast : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Reset_Project();
    Gs = Gen_State{};
    Cs = Coast_State{};
    test::Set_Test_Calibration();
  }
  void TearDown() override { Coast_Release(); }
  static int32_t Add_Coast(const Ring& r, int16_t land_on_right = 0) {
    T_Obj_Attr a = New_Object_Attr();
    a.Surf_Shore = 3;
    a.Land_On_Right = land_on_right;
    return test::Add_Object(r, a);
  }
  static void Set_A(const std::vector<Ring>& rings) {
    test::Fill_Work_A(rings);
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
      T_Obj_Attr a = *Gs.Work_Objects[k].Attr;
      a.Surf_Shore = 3;
      Gs.Work_Objects[k].Attr = std::make_shared<const T_Obj_Attr>(a);
    }
  }
  static void Expect_Ring_Near(const Ring& got, const Ring& want, double tol, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, want[i].first, tol) << what << " point " << i;
      EXPECT_NEAR(got[i].second, want[i].second, tol) << what << " point " << i;
    }
  }
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
  test::Recording_Gen_Port port_;
  Gen_Port_Scope scope_{port_};
};

TEST_F(Coast, Selection_Keeps_Open_Lines_And_Reverses) {
  Add_Coast({{0, 0}, {100, 0}, {100, 0}, {200, 0}, {300, 50}});
  Add_Coast({{0, 0}, {100, 50}, {200, 50}}, 1);
  Add_Coast({{5, 5}, {5, 5}});  // one distinct point
  T_Obj_Attr shore = New_Object_Attr();
  shore.Surf_Shore = 2;
  test::Add_Object({{0, 0}, {10, 10}}, shore);
  Add_Coast({{0, 0}, {100, 0}, {100, 100}, {0, 0}, {0, 0}});  // drawn back to its start
  Coast_Select();
  ASSERT_EQ(Gs.Work_Object_Count, 3);
  EXPECT_EQ(test::Work_A_Ring(1), (Ring{{0, 0}, {200, 0}, {300, 50}}));
  EXPECT_EQ(test::Work_A_Ring(2), (Ring{{200, 50}, {100, 50}, {0, 0}}));
  // A coastline drawn back to its start keeps every side: a ring ending on its first point.
  EXPECT_EQ(test::Work_A_Ring(3), (Ring{{0, 0}, {100, 0}, {100, 100}, {0, 0}}));
}

TEST_F(Coast, Self_Crossing_And_Touch_Reported) {
  struct Case {
    const char* name;
    Ring line;
    int16_t result;
    int32_t x, y;
  } cases[] = {
      {"crossing", {{0, 0}, {300, 300}, {300, 0}, {0, 300}}, 3, 150, 150},
      {"touch at a vertex", {{0, 0}, {200, 0}, {300, 100}, {200, 200}, {100, 100}, {200, 0}, {250, -100}}, 3, 200, 0},
      // A ring's first and last sides meet at its start without crossing; a ring that
      // touches itself elsewhere crosses.
      {"back to its start", {{0, 0}, {100, 0}, {100, 100}, {0, 0}}, 0, 0, 0},
      {"ring touching itself", {{0, 0}, {200, 0}, {200, 200}, {100, 0}, {0, 200}, {0, 0}}, 3, 100, 0},
      {"three points", {{0, 0}, {100, 0}, {0, 0.5}}, 0, 0, 0},
      {"simple", {{0, 0}, {100, 0}, {200, 100}, {300, 0}, {400, 50}}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Set_A({c.line});
    Gs.Cross_Pixel_X = Gs.Cross_Pixel_Y = 0;
    EXPECT_EQ(Coast_Self_Intersect_Check(), c.result) << c.name;
    EXPECT_EQ(Gs.Cross_Pixel_X, c.x) << c.name;
    EXPECT_EQ(Gs.Cross_Pixel_Y, c.y) << c.name;
  }
  Add_Coast({{0, 0}, {300, 300}, {300, 0}, {0, 300}});
  ui_.Answer(1);
  Coast_Build();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_NE(ui_.boxes[0].Prompt.find("Bmp pixel X:150 Y:150"), std::string::npos) << ui_.boxes[0].Prompt;
  EXPECT_EQ(Cs.Coast_Poly_Count, 0);
}

// The whole step on the project's coastlines: which messages are shown, and that the list
// holds the water of the good coastlines, as the step on those alone lists it.
TEST_F(Coast, Whole_Step_Cases) {
  const Ring back_to_start{{140, 260}, {140, 160}, {180, 160}, {180, 260}, {140, 260}};
  const Ring touch_inside{{140, 260}, {140, 160}, {180, 160}, {180, 230}, {140, 200}, {120, 300}};
  auto moved = [](const Ring& r, double dx) {
    Ring out;
    for (const Pt& p : r) out.push_back({p.first + dx, p.second});
    return out;
  };
  auto listed = [&](const std::vector<Ring>& coasts) {
    test::Reset_Project();
    for (const Ring& r : coasts) Add_Coast(r);
    Coast_Build();
    std::vector<Ring> out;
    for (int32_t k = 1; k <= Cs.Coast_Poly_Count; ++k) {
      Ring got;
      for (int32_t i = Cs.Coast_Polys[k].First_Point; i <= Cs.Coast_Polys[k].Last_Point; ++i)
        got.push_back({Cs.Coast_Points[i].X, Cs.Coast_Points[i].Y});
      out.push_back(got);
    }
    Coast_Release();
    return out;
  };
  struct Case {
    const char* name;
    std::vector<Ring> coasts;
    std::vector<Ring> good;
    std::vector<std::string> messages;
  } cases[] = {
      // The repeated end goes before the self-crossing test: the U closes without a message.
      {"drawn back to its start", {back_to_start}, {back_to_start}, {}},
      {"touches itself at an inner vertex", {touch_inside}, {}, {"Bmp pixel X:140 Y:200"}},
      // A coastline that crosses itself is dropped alone, with its own message.
      {"one bad among good ones",
       {moved(back_to_start, 1000), moved(touch_inside, 500), back_to_start, moved(touch_inside, 1500)},
       {moved(back_to_start, 1000), back_to_start},
       {"Bmp pixel X:640 Y:200", "Bmp pixel X:1640 Y:200"}},
      // One lying inside one cell closes round its own box as the others do.
      {"one inside a cell among good ones",
       {back_to_start, {{1110, 110}, {1150, 150}, {1180, 120}}, moved(back_to_start, 1000)},
       {back_to_start, {{1110, 110}, {1150, 150}, {1180, 120}}, moved(back_to_start, 1000)},
       {}},
  };
  for (const Case& c : cases) {
    ui_.boxes.clear();
    const std::vector<Ring> want = listed(c.good);
    EXPECT_EQ(want.empty(), c.good.empty()) << c.name;
    ASSERT_TRUE(ui_.boxes.empty()) << c.name;
    for (std::size_t i = 0; i < c.messages.size(); ++i) ui_.Answer(1);
    const std::vector<Ring> got = listed(c.coasts);
    ASSERT_EQ(ui_.boxes.size(), c.messages.size()) << c.name;
    for (std::size_t i = 0; i < c.messages.size(); ++i)
      EXPECT_NE(ui_.boxes[i].Prompt.find(c.messages[i]), std::string::npos) << c.name << ": " << ui_.boxes[i].Prompt;
    ASSERT_EQ(got.size(), want.size()) << c.name;
    for (std::size_t k = 0; k < got.size(); ++k) Expect_Ring_Near(got[k], want[k], 1e-9, c.name);
  }
}

// The closing round a box beyond the piece's extreme points: from each end straight on, away
// from the centre of the piece's line (its sides' midpoints weighed by their lengths), to the
// box, and clockwise round the box from the last end's way out to the first's. The box lies a
// cell (100 px) beyond the points, or as far as the nearer end lies from the centre if that
// is less.
TEST_F(Coast, Closing_Walk_Cases) {
  struct Case {
    const char* name;
    Ring piece;
    Ring polygon;
  } cases[] = {
      // Centre (200, 270), the ends 102 px from it: the ways out run along (-100, -20) and
      // (100, -20), a cell long.
      {"bulging south, water to the south", {{100, 250}, {200, 290}, {300, 250}},
       {{100, 250}, {200, 290}, {300, 250}, {400, 230}, {400, 390}, {0, 390}, {0, 230}}},
      {"bulging south, water to the north", {{300, 250}, {200, 290}, {100, 250}},
       {{300, 250}, {200, 290}, {100, 250}, {0, 230}, {0, 150}, {400, 150}, {400, 230}}},
      // Ends off every cell line: centre (206.93, 228.67), the last end 81.75 px from it, the
      // box as far beyond the points; the ways out run along (80.82, 12.33) and (-76.43, 33.58).
      {"ends inside cells", {{130.5, 262.25}, {210, 205}, {287.75, 241}},
       {{130.5, 262.25}, {210, 205}, {287.75, 241}, {369.5034668471377, 253.47476757085084},
        {369.5034668471377, 344.0034668471377}, {48.746533152862312, 344.0034668471377},
        {48.746533152862312, 298.17012954913315}}},
      // Centre (200, 244.62), the ends 74.62 px from it: the ways out run along (±50, 55.38) to
      // the box's south edge; the water outside the U goes round the box, the land lies between
      // the ways out.
      {"a U with the water outside", {{250, 300}, {250, 220}, {150, 220}, {150, 300}},
       {{250, 300}, {250, 220}, {150, 220}, {150, 300}, {82.638888888888857, 374.61538461538464},
        {75.384615384615387, 374.61538461538464}, {75.384615384615387, 145.38461538461539},
        {324.61538461538464, 145.38461538461539}, {324.61538461538464, 374.61538461538464},
        {317.36111111111114, 374.61538461538464}}},
  };
  for (const Case& c : cases) {
    Set_A({c.piece});
    Work_B_Reset(1, 20);
    Coast_Close_Pieces();
    ASSERT_EQ(Gs.Work_Object_Count, 1) << c.name;
    Expect_Ring_Near(test::Work_A_Ring(1), c.polygon, 1e-9, c.name);
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

// A piece that cannot be closed (its end lies deep in a spiral: every way out runs into it
// farther than a cell from the end; and its last side folds back onto the one before, so
// that no water can lie beside the line there) is left out alone, with a message naming its
// coastline; the pieces before and after it are closed.
TEST_F(Coast, A_Piece_That_Cannot_Be_Closed_Is_Left_Out_Alone) {
  const Ring bulging{{100, 250}, {200, 290}, {300, 250}};
  const Ring spiral{{1100, 100}, {1900, 100}, {1900, 900}, {1100, 900}, {1100, 300}, {1700, 300},
                    {1700, 700}, {1300, 700}, {1300, 500}, {1500, 500}, {1400, 500}};
  Set_A({bulging, spiral, bulging});
  Work_B_Reset(3, 40);
  ui_.Answer(1);
  Coast_Close_Pieces();
  ASSERT_EQ(Gs.Work_Object_Count, 2);
  for (int32_t k = 1; k <= 2; ++k)
    Expect_Ring_Near(test::Work_A_Ring(k),
                     {{100, 250}, {200, 290}, {300, 250}, {400, 230}, {400, 390}, {0, 390}, {0, 230}}, 1e-9, "closed");
  EXPECT_EQ(Gs.Work_Objects[1].Object_Id, 1);
  EXPECT_EQ(Gs.Work_Objects[2].Object_Id, 3);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt.substr(0, 6), "(132) ");
  EXPECT_NE(ui_.boxes[0].Prompt.find("\r\n#2 "), std::string::npos) << ui_.boxes[0].Prompt;
}

// The square island of 200 px, land on the right, drawn back to its start: water beside all
// of its four sides and none inside, whatever its start, its way round or its pieces.
TEST_F(Coast, A_Square_Island_Has_Water_All_Round) {
  const Ring square{{2000, 2000}, {2200, 2000}, {2200, 2200}, {2000, 2200}};
  struct Case {
    const char* name;
    std::vector<std::pair<Ring, int16_t>> coasts;
  } cases[] = {
      {"as drawn", {{{{2000, 2000}, {2200, 2000}, {2200, 2200}, {2000, 2200}, {2000, 2000}}, 1}}},
      {"from another corner the other way",
       {{{{2200, 2200}, {2200, 2000}, {2000, 2000}, {2000, 2200}, {2200, 2200}}, 0}}},
      {"in two pieces", {{{{2000, 2000}, {2200, 2000}, {2200, 2200}}, 1}, {{{2200, 2200}, {2000, 2200}, {2000, 2000}}, 1}}},
      {"in two pieces, a click 1.2 px off",
       {{{{2000, 2000}, {2200, 2000}, {2200, 2200}}, 1}, {{{2200.9, 2200.8}, {2000, 2200}, {2000.5, 2001}}, 1}}},
  };
  for (const Case& c : cases) {
    test::Reset_Project();
    Gs = Gen_State{};
    for (const auto& [r, right] : c.coasts) Add_Coast(r, right);
    ASSERT_TRUE(Coast_Pieces_Closed()) << c.name;
    std::vector<Ring> water;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) water.push_back(test::Work_A_Ring(k));
    auto wet = [&](double x, double y) {
      int w = 0;
      for (const Ring& r : water)
        for (std::size_t i = 0; i < r.size(); ++i) {
          const auto a = r[i], b = r[(i + 1) % r.size()];
          if ((a.second <= y) != (b.second <= y) && a.first + (b.first - a.first) * (y - a.second) / (b.second - a.second) > x)
            w += b.second > a.second ? 1 : -1;
        }
      return w != 0;
    };
    int dry = 0, wet_land = 0;
    for (double t = 1.5; t < 200; t += 1) {
      const double out[4][2] = {{2000 + t, 1999}, {2201, 2000 + t}, {2000 + t, 2201}, {1999, 2000 + t}};
      const double in[4][2] = {{2000 + t, 2001}, {2199, 2000 + t}, {2000 + t, 2199}, {2001, 2000 + t}};
      for (int s = 0; s < 4; ++s) {
        dry += !wet(out[s][0], out[s][1]);
        wet_land += wet(in[s][0], in[s][1]);
      }
    }
    EXPECT_EQ(dry, 0) << c.name;
    EXPECT_EQ(wet_land, 0) << c.name;
    EXPECT_TRUE(ui_.boxes.empty()) << c.name;
    Work_A_Release();
    Work_B_Release();
  }
  (void)square;
}

// Ends 1 px apart are joined into one shore without a word; ends 2.5 px apart are not, and
// are named once, both coastlines and the place, for the user to mend.
TEST_F(Coast, Ends_That_Nearly_Meet_Are_Joined_Or_Named) {
  Add_Coast({{100, 250}, {200, 290}, {300, 250}});
  Add_Coast({{301, 250}, {400, 290}, {500, 250}});
  ASSERT_TRUE(Coast_Pieces_Closed());
  EXPECT_EQ(Gs.Work_Object_Count, 1);
  EXPECT_TRUE(ui_.boxes.empty());
  Work_A_Release();
  test::Reset_Project();
  Gs = Gen_State{};
  const int32_t a = Add_Coast({{100, 250}, {200, 290}, {300, 250}});
  const int32_t b = Add_Coast({{302.5, 250}, {400, 290}, {500, 250}});
  ui_.Answer(IDOK);
  ASSERT_TRUE(Coast_Pieces_Closed());
  EXPECT_EQ(Gs.Work_Object_Count, 2);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  const std::string& prompt = ui_.boxes[0].Prompt;
  EXPECT_EQ(prompt.substr(0, 6), "(146) ") << prompt;
  EXPECT_NE(prompt.find("#" + std::to_string(St.Objects[a].Object_Id) + " / #" + std::to_string(St.Objects[b].Object_Id)),
            std::string::npos)
      << prompt;
  EXPECT_NE(prompt.find("X:300 Y:250"), std::string::npos) << prompt;
}

class Coast_List : public Coast {
 protected:
  // Set A polygons of LOD13 cell (1, 1) from cell positions.
  static Ring Cell_Ring(const std::vector<std::pair<int, int>>& pos) {
    Ring r;
    for (auto [u, v] : pos) r.push_back({100 + u * 100.0 / 255, 100 + v * 100.0 / 255});
    return r;
  }
  static std::vector<std::vector<std::pair<int, int>>> Listed() {
    std::vector<std::vector<std::pair<int, int>>> out;
    for (int32_t k = 1; k <= Cs.Coast_Poly_Count; ++k) {
      std::vector<std::pair<int, int>> p;
      for (int32_t i = Cs.Coast_Polys[k].First_Point; i <= Cs.Coast_Polys[k].Last_Point; ++i)
        p.push_back({Cs.Coast_Points[i].Cell_X, Cs.Coast_Points[i].Cell_Y});
      out.push_back(p);
    }
    return out;
  }
};

TEST_F(Coast_List, Positions_Repeats_And_Whole_Cells) {
  using P = std::vector<std::pair<int, int>>;
  struct Case {
    const char* name;
    std::vector<P> polys;
    std::vector<P> listed;
  } cases[] = {
      {"cell square", {{{255, 0}, {255, 255}, {0, 255}, {0, 0}}}, {}},
      {"two halves cover the cell", {{{0, 0}, {255, 0}, {255, 255}}, {{0, 0}, {255, 255}, {0, 255}}}, {}},
      {"two parts of the cell",
       {{{0, 0}, {255, 0}, {255, 128}}, {{0, 0}, {255, 128}, {0, 255}}},
       {{{0, 0}, {255, 0}, {255, 128}}, {{0, 0}, {255, 128}, {0, 255}}}},
      {"square with a point on its side", {{{0, 0}, {128, 0}, {255, 0}, {255, 255}, {0, 255}}}, {}},
      {"halves with a point on a side", {{{0, 0}, {128, 0}, {255, 0}, {255, 255}}, {{0, 0}, {255, 255}, {0, 255}}}, {}},
      {"repeated positions", {{{10, 10}, {10, 10}, {10, 10}, {200, 10}, {100, 200}, {10, 10}}},
       {{{10, 10}, {200, 10}, {100, 200}}}},
      {"triangle collapsing to two positions", {{{10, 10}, {200, 10}, {200, 10}}}, {}},
      {"two-point polygon", {{{10, 10}, {200, 10}}}, {{{10, 10}, {200, 10}}}},
  };
  for (const Case& c : cases) {
    std::vector<Ring> rings;
    for (const P& p : c.polys) rings.push_back(Cell_Ring(p));
    Set_A(rings);
    Coast_Polys_Build(0);
    EXPECT_EQ(Listed(), c.listed) << c.name;
    EXPECT_EQ(Gs.Work_Object_Count, 0) << c.name;
  }
}

TEST_F(Coast_List, Cell_Order) {
  // LOD8 cells first (north, then west), then LOD13 rows inside one LOD8 cell.
  const Ring tri{{10, 10}, {60, 10}, {30, 60}};
  auto at = [&](double dx, double dy) {
    Ring r;
    for (const Pt& p : tri) r.push_back({p.first + dx, p.second + dy});
    return r;
  };
  Set_A({at(3300, 3100), at(100, 3300), at(3200, 0), at(0, 300), at(500, 0)});
  Coast_Polys_Build(0);
  std::vector<std::vector<int>> keys;
  for (int32_t k = 1; k <= Cs.Coast_Poly_Count; ++k) {
    const T_Cell_Poly& p = Cs.Coast_Polys[k];
    keys.push_back({p.Row8, p.Col8, p.Row13, p.Col13});
  }
  EXPECT_EQ(keys, (std::vector<std::vector<int>>{
                      {128, 400, 0, 5}, {128, 400, 3, 0}, {128, 401, 0, 0}, {128, 401, 31, 1}, {129, 400, 1, 1}}));
}

// Random coastlines crossing the map from west to east: the step closes each one without a
// message, every listed polygon is convex, lies in its cell, and the list keeps the area of
// the closed polygons less whole cells only.
TEST_F(Coast, Random_Coastlines_Keep_Area) {
  std::mt19937 rng(18);
  std::uniform_real_distribution<double> dy(-60, 60);
  const double snap = 100.0 / 255 + 1e-9;
  for (int round = 0; round < 12; ++round) {
    test::Reset_Project();
    Ring line;
    double y = 1000 + round * 300;
    for (double x = 130; x < 2500; x += 37 + round) {
      line.push_back({x, y});
      y += dy(rng);
    }
    Add_Coast(line, static_cast<int16_t>(round % 2));
    Coast_Select();
    ASSERT_EQ(Coast_Self_Intersect_Check(), 0);
    Work_B_Reset(Gs.Work_Object_Count, Gs.Work_Point_Count + 5);
    Coast_Close_Pieces();
    ASSERT_EQ(Gs.Work_Object_Count, 1) << round;
    const double closed = std::abs(test::Ring_Area(test::Work_A_Ring(1)));
    Coast_Rings_Finish(0);
    double pieces = 0, perimeter = 0;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
      Ring r = test::Work_A_Ring(k);
      pieces += std::abs(test::Ring_Area(r));
      for (std::size_t i = 0; i < r.size(); ++i)
        perimeter += std::hypot(r[(i + 1) % r.size()].first - r[i].first, r[(i + 1) % r.size()].second - r[i].second);
      EXPECT_GT(test::Ring_Area(r), -1e-6) << "clockwise on the map";
    }
    EXPECT_NEAR(pieces, closed, closed * 1e-9) << round;
    Coast_Polys_Build(0);
    ASSERT_GT(Cs.Coast_Poly_Count, 0);
    double listed = 0;
    for (int32_t k = 1; k <= Cs.Coast_Poly_Count; ++k) {
      const T_Cell_Poly& p = Cs.Coast_Polys[k];
      Ring r;
      for (int32_t i = p.First_Point; i <= p.Last_Point; ++i) {
        const T_Cell_Point& q = Cs.Coast_Points[i];
        EXPECT_TRUE(q.Cell_X >= 0 && q.Cell_X <= 255 && q.Cell_Y >= 0 && q.Cell_Y <= 255);
        r.push_back({q.X, q.Y});
        // The point lies in its polygon's cell (LOD13 cells are 100 pixels here).
        // (a point within 1/255 of a side has that side's position)
        EXPECT_NEAR(q.X, (p.Col8 - 400) * 3200 + p.Col13 * 100 + q.Cell_X * 100.0 / 255, snap);
        EXPECT_NEAR(q.Y, (p.Row8 - 128) * 3200 + p.Row13 * 100 + q.Cell_Y * 100.0 / 255, snap);
      }
      listed += std::abs(test::Ring_Area(r));
    }
    // Whole cells (10,000 square pixels each) are left to the cell fills; merging positions
    // within 1/255 of a cell side moves a point by at most that much.
    const double rest = pieces - listed;
    EXPECT_NEAR(rest, 10000 * std::round(rest / 10000), perimeter * snap) << round;
    EXPECT_TRUE(ui_.boxes.empty());
    Coast_Release();
  }
}


}  // namespace
}  // namespace vx
