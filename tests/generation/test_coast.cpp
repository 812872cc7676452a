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
  EXPECT_EQ(test::Work_A_Ring(3), (Ring{{0, 0}, {100, 0}, {100, 100}}));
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
      // A piece ending on its start touches it (the selection drops such a repeat first).
      {"back to its start", {{0, 0}, {100, 0}, {100, 100}, {0, 0}}, 3, 0, 0},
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

// Cells of 100 px: an end within 100 / 32 px short of a cell line is carried onto it, onto
// the corner when it is that near two lines; other ends stay where they are.
TEST_F(Coast, Ends_Just_Short_Of_A_Line_Carried_Onto_It) {
  struct Case {
    const char* name;
    Ring line, want;
  } cases[] = {
      {"1 px short of a parallel", {{350, 250}, {352, 299}}, {{350, 250}, {352, 300}}},
      {"3 px short of a parallel", {{350, 250}, {352, 297}}, {{350, 250}, {352, 300}}},
      {"1 px short of a meridian", {{350, 250}, {399, 252}}, {{350, 250}, {400, 252}}},
      {"first end short of a parallel", {{352, 299}, {350, 250}, {300, 220}}, {{352, 300}, {350, 250}, {300, 220}}},
      {"both ends of one segment", {{352, 202}, {352, 298}}, {{352, 200}, {352, 300}}},
      {"short of a corner", {{350, 250}, {398.5, 298.5}}, {{350, 250}, {400, 300}}},
      {"past a meridian, short of a parallel", {{350, 250}, {401, 299}}, {{350, 250}, {400, 300}}},
      {"on a meridian, short of a parallel", {{350, 250}, {400, 298}}, {{350, 250}, {400, 300}}},
      {"past a parallel near a corner", {{350, 250}, {398, 302}}, {{350, 250}, {400, 300}}},
      // Left alone: past the line (its crossing is the border vertex), beyond the reach,
      // within the crossing tolerance, far from any line.
      {"1 px past a parallel", {{350, 250}, {352, 301}}, {{350, 250}, {352, 301}}},
      {"4 px short of a parallel", {{350, 250}, {352, 296}}, {{350, 250}, {352, 296}}},
      {"on a parallel within the tolerance", {{350, 250}, {352, 299.9}}, {{350, 250}, {352, 299.9}}},
      {"on a corner within the tolerance", {{350, 250}, {400.1, 299.9}}, {{350, 250}, {400.1, 299.9}}},
      {"in the middle of a cell", {{350, 250}, {352, 260}}, {{350, 250}, {352, 260}}},
      {"point before within the tolerance", {{352, 299.9}, {352, 299}}, {{352, 299.9}, {352, 299}}},
      // Carried, the last segment would cross the piece's first one: left alone (the first
      // end, carried onto the parallel, passes clear of it).
      {"would cross the piece",
       {{330, 299.7}, {370, 299.7}, {370, 250}, {352, 250}, {352, 299}},
       {{330, 300}, {370, 299.7}, {370, 250}, {352, 250}, {352, 299}}},
  };
  for (const Case& c : cases) {
    Set_A({c.line});
    Coast_Ends_To_Cell_Lines();
    ASSERT_EQ(Gs.Work_Object_Count, 1) << c.name;
    Expect_Ring_Near(test::Work_A_Ring(1), c.want, 1e-9, c.name);
  }
}

TEST_F(Coast, Grid_Points_And_Trimming) {
  // Crosses x = 200 and x = 300, and y = 200 on its way: trimmed to its first and last
  // crossing; an end within the tolerance of a line becomes the border vertex itself.
  Set_A({{{150, 150}, {250, 250}, {350, 150}}, {{100.1, 150}, {100.1, 50}, {180, 50}}});
  Coast_Insert_Grid_Points();
  ASSERT_EQ(Gs.Work_Object_Count, 2);
  Expect_Ring_Near(test::Work_A_Ring(1), {{200, 200}, {250, 250}, {300, 200}}, 1e-9, "crossings");
  Expect_Ring_Near(test::Work_A_Ring(2), {{100.1, 150}, {100.1, 100}, {100.1, 50}}, 1e-9, "near line");

  // One crossing only: one point left, dropped without a message.
  Set_A({{{150, 150}, {250, 150}}});
  Coast_Insert_Grid_Points();
  EXPECT_EQ(Gs.Work_Object_Count, 0);
  EXPECT_TRUE(ui_.boxes.empty());

  // Inside one cell: message 132 naming it, and that piece left out alone.
  Set_A({{{110, 110}, {150, 150}, {180, 120}}, {{150, 150}, {250, 250}, {350, 150}}});
  ui_.Answer(1);
  Coast_Insert_Grid_Points();
  ASSERT_EQ(Gs.Work_Object_Count, 1);
  Expect_Ring_Near(test::Work_A_Ring(1), {{200, 200}, {250, 250}, {300, 200}}, 1e-9, "the other piece");
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt.substr(0, 6), "(132) ");
  EXPECT_NE(ui_.boxes[0].Prompt.find("\r\n#1 "), std::string::npos) << ui_.boxes[0].Prompt;
}

TEST_F(Coast, Closing_Walk_Cases) {
  const double tol = 0.5;  // snapping to 1/255 of a 100-pixel cell
  struct Case {
    const char* name;
    Ring piece;
    Ring polygon;
  } cases[] = {
      {"closes on its own parallel", {{100, 200}, {200, 160}, {300, 200}}, {{100, 200}, {200, 160}, {300, 200}}},
      // Ends on two meridians at one height inside a row lie on no one cell line: walked. Of
      // the exits, the one enclosing the least water is taken, whichever way the coast runs.
      {"ends at one height on two meridians", {{100, 250}, {200, 210}, {300, 250}},
       {{100, 250}, {200, 210}, {300, 250}, {300, 400}, {100, 400}}},
      {"bulging south: exit south, entry south", {{100, 250}, {200, 290}, {300, 250}},
       {{100, 250}, {200, 290}, {300, 250}, {300, 400}, {100, 400}}},
      {"bulging south, water to the north: exit north, entry north", {{300, 250}, {200, 290}, {100, 250}},
       {{300, 250}, {200, 290}, {100, 250}, {100, 100}, {300, 100}}},
      {"end on a cell corner leaves south, to the water", {{150, 200}, {200, 300}, {300, 300}},
       {{150, 200}, {200, 300}, {300, 300}, {300, 400}, {0, 400}, {0, 200}}},
      // East of its end lies its start: the only exit is west, then round NW and NE.
      {"a U with the water outside: exit west, NW, NE, entry east",
       {{250, 300}, {250, 220}, {150, 220}, {150, 300}},
       {{250, 300}, {250, 220}, {150, 220}, {150, 300}, {0, 300}, {0, 100}, {400, 100}, {400, 300}}},
  };
  for (const Case& c : cases) {
    Set_A({c.piece});
    Work_B_Reset(1, 20);
    Coast_Close_Pieces();
    ASSERT_EQ(Gs.Work_Object_Count, 1) << c.name;
    Expect_Ring_Near(test::Work_A_Ring(1), c.polygon, tol, c.name);
  }
  // Two pieces: the second closes on its line and gets no added point after a walked one.
  Set_A({cases[1].piece, cases[0].piece});
  Work_B_Reset(2, 20);
  Coast_Close_Pieces();
  ASSERT_EQ(Gs.Work_Object_Count, 2);
  EXPECT_EQ(test::Work_A_Ring(2).size(), 3u);
  EXPECT_TRUE(ui_.boxes.empty());
}

// The whole step on the project's coastlines: what is listed (in map pixels) and which
// messages are shown.
TEST_F(Coast, Whole_Step_Cases) {
  const Ring back_to_start{{140, 260}, {140, 160}, {180, 160}, {180, 260}, {140, 260}};
  const Ring touch_inside{{140, 260}, {140, 160}, {180, 160}, {180, 230}, {140, 200}, {120, 300}};
  auto moved = [](const Ring& r, double dx) {
    Ring out;
    for (const Pt& p : r) out.push_back({p.first + dx, p.second});
    return out;
  };
  const Ring cell_piece{{140, 200}, {140, 160}, {180, 160}, {180, 200}};
  struct Case {
    const char* name;
    std::vector<Ring> coasts;
    std::vector<Ring> listed;
    std::vector<std::string> messages;
  } cases[] = {
      // The repeated end goes before the self-crossing test: the walk closes the U on y = 200.
      {"drawn back to its start", {back_to_start}, {cell_piece}, {}},
      {"touches itself at an inner vertex", {touch_inside}, {}, {"Bmp pixel X:140 Y:200"}},
      // A coastline that crosses itself is dropped alone, with its own message.
      {"one bad among good ones",
       {moved(back_to_start, 1000), moved(touch_inside, 500), back_to_start, moved(touch_inside, 1500)},
       {cell_piece, moved(cell_piece, 1000)},  // listed by cell, west first
       {"Bmp pixel X:640 Y:200", "Bmp pixel X:1640 Y:200"}},
      // So is one lying inside one cell, named by its number.
      {"one inside a cell among good ones",
       {back_to_start, {{1110, 110}, {1150, 150}, {1180, 120}}, moved(back_to_start, 1000)},
       {cell_piece, moved(cell_piece, 1000)},
       {"\r\n#2 "}},
  };
  for (const Case& c : cases) {
    test::Reset_Project();
    ui_.boxes.clear();
    for (const Ring& r : c.coasts) Add_Coast(r);
    for (std::size_t i = 0; i < c.messages.size(); ++i) ui_.Answer(1);
    Coast_Build();
    ASSERT_EQ(ui_.boxes.size(), c.messages.size()) << c.name;
    for (std::size_t i = 0; i < c.messages.size(); ++i)
      EXPECT_NE(ui_.boxes[i].Prompt.find(c.messages[i]), std::string::npos) << c.name << ": " << ui_.boxes[i].Prompt;
    ASSERT_EQ(static_cast<std::size_t>(Cs.Coast_Poly_Count), c.listed.size()) << c.name;
    for (int32_t k = 1; k <= Cs.Coast_Poly_Count; ++k) {
      Ring got;
      for (int32_t i = Cs.Coast_Polys[k].First_Point; i <= Cs.Coast_Polys[k].Last_Point; ++i)
        got.push_back({Cs.Coast_Points[i].X, Cs.Coast_Points[i].Y});
      Expect_Ring_Near(got, c.listed[static_cast<std::size_t>(k) - 1], 0.5, c.name);
    }
    Coast_Release();
  }
}

// The coast ends going south-west across the meridian x = 200 next to its own run along
// y = 350, so only a northward exit is free; its last points, within 1/255 of a cell of
// that meridian, snap onto it. The piece is closed as if it ended at its last point before
// that stretch along the meridian.
TEST_F(Coast, An_End_Snapped_Along_Its_Exit_Line_Still_Closes) {
  Add_Coast({{120, 350}, {350, 350}, {350, 150}, {200.3, 148}, {199.7, 152}, {150, 152}});
  Coast_Select();
  ASSERT_EQ(Coast_Self_Intersect_Check(), 0);
  Coast_Insert_Grid_Points();
  Work_B_Reset(Gs.Work_Object_Count, Gs.Work_Point_Count + 5);
  Coast_Close_Pieces();
  EXPECT_TRUE(ui_.boxes.empty());
  ASSERT_EQ(Gs.Work_Object_Count, 1);
  Expect_Ring_Near(test::Work_A_Ring(1),
                   {{200, 350}, {300, 350}, {350, 350}, {350, 300}, {350, 200}, {350, 150}, {300, 149.33},
                    {200, 148}, {200, 0}, {500, 0}, {500, 500}, {200, 500}},
                   0.5, "closed");
}

// A piece that cannot be closed is left out alone, with a message naming its coastline; the
// pieces before and after it are closed.
TEST_F(Coast, A_Piece_That_Cannot_Be_Closed_Is_Left_Out_Alone) {
  const Ring bulging{{100, 250}, {200, 290}, {300, 250}};
  const Ring end_off_border{{100, 250}, {150, 280}, {250, 260}};  // its end is on no cell border
  Set_A({bulging, end_off_border, bulging});
  Work_B_Reset(3, 40);
  ui_.Answer(1);
  Coast_Close_Pieces();
  ASSERT_EQ(Gs.Work_Object_Count, 2);
  for (int32_t k = 1; k <= 2; ++k)
    Expect_Ring_Near(test::Work_A_Ring(k), {{100, 250}, {200, 290}, {300, 250}, {300, 400}, {100, 400}}, 0.5,
                     "closed");
  EXPECT_EQ(Gs.Work_Objects[1].Object_Id, 1);
  EXPECT_EQ(Gs.Work_Objects[2].Object_Id, 3);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt.substr(0, 6), "(132) ");
  EXPECT_NE(ui_.boxes[0].Prompt.find("\r\n#2 "), std::string::npos) << ui_.boxes[0].Prompt;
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
    Coast_Insert_Grid_Points();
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

// The grid points inserted as passes over the whole set, one LOD13 line after another, then
// the trimming to the first and last border vertex.
namespace plain {

constexpr double Row13 = 0.010986328125, Col13 = 0.0146484375;

void Insert_Pass(double c, double tol, bool lat) {
  Work_B_Reset(2 * Gs.Work_Object_Count, 3 * Gs.Work_Point_Cap);
  std::vector<T_Work_Point> pts;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    pts.clear();
    for (int32_t i = o.First_Point; i <= o.Last_Point; ++i) {
      pts.push_back(Gs.Work_Points[i]);
      if (i == o.Last_Point) break;
      int16_t code = 0;
      double xc = 0, yc = 0;
      const T_Work_Point &a = Gs.Work_Points[i], &b = Gs.Work_Points[i + 1];
      if (lat)
        Seg_Cross_Lat(a.X, a.Y, b.X, b.Y, c, tol, code, xc, yc);
      else
        Seg_Cross_Lon(a.X, a.Y, b.X, b.Y, c, tol, code, xc, yc);
      if (code == 2) pts.push_back({xc, yc});
    }
    Work_B_Append_Points(k, pts.data(), static_cast<int32_t>(pts.size()));
  }
  Work_B_To_A();
}

bool On_Border(int32_t i, int32_t s1, int32_t s2) {
  const T_Work_Point &a = Gs.Work_Points[s1], &b = Gs.Work_Points[s2], &p = Gs.Work_Points[i];
  int16_t col8 = 0, row8 = 0, col13 = 0, row13 = 0, u = 0, v = 0;
  Pixel_To_Cell_Pos_LOD13((a.X + b.X) / 2, (a.Y + b.Y) / 2, col8, row8, col13, row13, u, v);
  Point_To_Cell_Pos_LOD13(p.X, p.Y, col8, row8, col13, row13, u, v);
  return u == 0 || u == 255 || v == 0 || v == 255;
}

// `failed` gets the Object_Id of each piece that meets no cell border, as the message names it.
void Insert_Grid_Points(std::vector<int32_t>& failed) {
  const double h = (St.Grid_South_Y - St.Grid_North_Y) / (St.Grid_North_Lat - St.Grid_South_Lat) * Row13;
  const double w = (St.Grid_East_X - St.Grid_West_X) / (St.Grid_East_Lon - St.Grid_West_Lon) * Col13;
  const int32_t r0 = std::max(0, Fix_Lng((90 - St.Grid_North_Lat) / Row13) - 2);
  const int32_t c0 = std::max(0, Fix_Lng((St.Grid_West_Lon + 180) / Col13) - 2);
  for (double y = St.Grid_North_Y - ((90 - r0 * Row13) - St.Grid_North_Lat) * h / Row13;; y += h) {
    Insert_Pass(y, h / 512.1, true);
    if (y >= St.Grid_South_Y) break;
  }
  for (double x = St.Grid_West_X - std::abs((c0 * Col13 - 180) - St.Grid_West_Lon) * w / Col13;; x += w) {
    Insert_Pass(x, w / 512.1, false);
    if (x >= St.Grid_East_X) break;
  }
  Work_B_Release();
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    T_Work_Object& o = Gs.Work_Objects[k];
    const int32_t f = o.First_Point, l = o.Last_Point;
    int32_t head = 0, tail = 0;
    for (int32_t i = f; i <= l - 1 && head == 0; ++i)
      if (On_Border(i, i, i + 1)) head = i;
    for (int32_t i = l; i >= f + 1 && tail == 0; --i)
      if (On_Border(i, i - 1, i)) tail = i;
    if (head == 0 || (tail == 0 && l - head + 1 >= 2)) failed.push_back(o.Object_Id);
    if (head == 0 || tail == 0 || tail - head + 1 < 2) {
      o.First_Point = o.Last_Point = o.Point_Count = 0;
      continue;
    }
    o.First_Point = head;
    o.Last_Point = tail;
    o.Point_Count = tail - head + 1;
  }
  Work_B_Reset(Gs.Work_Object_Count + 1, Gs.Work_Point_Cap + 10);
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    if (o.Point_Count != 0) Work_B_Append_Range(k, o.First_Point, o.Last_Point);
  }
  Work_B_To_A();
}

}  // namespace plain

// Random coastlines over a few cells, with vertices on cell lines and within their
// tolerance: the inserted points and the trimmed pieces are those of the line-by-line passes.
TEST_F(Coast, Grid_Points_Match_Passes_Over_The_Whole_Set) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Ring> lines;
  for (int k = 0; k < 40; ++k) {
    Ring l;
    double x = 150 + unit(rng) * 600, y = 150 + unit(rng) * 600;
    const int n = 2 + static_cast<int>(unit(rng) * 60);
    for (int i = 0; i < n; ++i) {
      const double r = unit(rng);
      if (r < 0.1)
        x = std::round(x / 100) * 100;  // on a meridian
      else if (r < 0.15)
        y = std::round(y / 100) * 100 + (unit(rng) - 0.5) * 0.5;  // near a parallel
      else {
        x = std::clamp(x + (unit(rng) - 0.5) * 160, 5.0, 995.0);
        y = std::clamp(y + (unit(rng) - 0.5) * 160, 5.0, 995.0);
      }
      x = std::round(x * 8) / 8;
      if (!l.empty() && l.back() == Pt{x, y}) continue;
      l.push_back({x, y});
    }
    if (l.size() >= 2) lines.push_back(l);
  }
  Set_A(lines);
  std::vector<int32_t> failed;
  plain::Insert_Grid_Points(failed);
  std::vector<Ring> want;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) want.push_back(test::Work_A_Ring(k));
  ASSERT_GT(want.size(), 20u);

  Gs = Gen_State{};
  Set_A(lines);
  for (std::size_t m = 0; m < failed.size(); ++m) ui_.Answer(1);
  Coast_Insert_Grid_Points();
  ASSERT_EQ(ui_.boxes.size(), failed.size());
  for (std::size_t m = 0; m < failed.size(); ++m)
    EXPECT_NE(ui_.boxes[m].Prompt.find("#" + std::to_string(failed[m]) + " "), std::string::npos) << ui_.boxes[m].Prompt;
  ASSERT_EQ(Gs.Work_Object_Count, static_cast<int32_t>(want.size()));
  std::size_t inserted = 0;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    EXPECT_EQ(test::Work_A_Ring(k), want[static_cast<std::size_t>(k) - 1]) << "piece " << k;
    inserted += want[static_cast<std::size_t>(k) - 1].size();
  }
  EXPECT_GT(inserted, 200u);
}

}  // namespace
}  // namespace vx
