// Cell-relative coordinates: the polygon's cell, positions in it, repeated positions and
// the sort by cell.
#include <gtest/gtest.h>

#include "core/state.h"
#include "generation/cell_polys.h"
#include "generation/gen_state.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Ring;

struct Cell_Pos {
  int16_t x, y;
  bool operator==(const Cell_Pos&) const = default;
};

std::vector<Cell_Pos> Positions(int32_t c) {
  std::vector<Cell_Pos> out;
  const T_Cell_Poly& p = Gs.Cell_Polys[c];
  for (int32_t i = p.First_Point; i <= p.Last_Point; ++i) out.push_back({Gs.Cell_Points[i].Cell_X, Gs.Cell_Points[i].Cell_Y});
  return out;
}

class CellPolys : public ::testing::Test {
 protected:
  void SetUp() override {
    St = State{};
    Gs = Gen_State{};
    test::Set_Test_Calibration();
  }
  std::vector<int32_t> Ids() const {
    std::vector<int32_t> ids;
    for (int32_t c = 1; c <= Gs.Cell_Poly_Count; ++c) ids.push_back(Gs.Cell_Polys[c].Object_Id);
    return ids;
  }
};

// In the LOD13 cell Col13 1, Row13 1 of the LOD8 cell Col8 400, Row8 128 (pixels 100..200):
// 20 pixels are a fifth of the cell, 255 / 5 = 51 positions.
const Ring Square{{120, 140}, {160, 140}, {160, 180}, {120, 180}};

TEST_F(CellPolys, PositionsInTheLod13CellOfTheCentre) {
  test::Fill_Work_A({Square});
  Gs.Work_Objects[1].Work_A = 3;
  Gs.Work_Objects[1].Work_B = 9;
  Cell_Polys_Build(0);
  ASSERT_EQ(Gs.Cell_Poly_Count, 1);
  const T_Cell_Poly& p = Gs.Cell_Polys[1];
  EXPECT_EQ(p.Col8, 400);
  EXPECT_EQ(p.Row8, 128);
  EXPECT_EQ(p.Col13, 1);
  EXPECT_EQ(p.Row13, 1);
  EXPECT_EQ(p.Point_Count, 4);
  EXPECT_EQ(p.Work_A, 3);
  EXPECT_EQ(p.Work_B, 9);
  EXPECT_EQ(p.Tex_Index, 0);
  EXPECT_EQ(Positions(1), (std::vector<Cell_Pos>{{51, 102}, {153, 102}, {153, 204}, {51, 204}}));
  EXPECT_EQ(Gs.Cell_Points[2].X, 160);  // map pixels kept for the texture mapping
  EXPECT_EQ(Gs.Work_Object_Count, 0);   // set A released
}

TEST_F(CellPolys, Vtp2PositionsAreInTheLod8Cell) {
  test::Fill_Work_A({Square});
  Cell_Polys_Build(2);
  ASSERT_EQ(Gs.Cell_Poly_Count, 1);
  EXPECT_EQ(Gs.Cell_Polys[1].Col13, 0);
  EXPECT_EQ(Gs.Cell_Polys[1].Row13, 0);
  EXPECT_EQ(Positions(1), (std::vector<Cell_Pos>{{4386, 4437}, {4488, 4437}, {4488, 4539}, {4386, 4539}}));
}

struct Repeat_Case {
  const char* name;
  Ring ring;
  std::vector<Cell_Pos> kept;  // empty: dropped
};

class CellPolyRepeats : public CellPolys, public ::testing::WithParamInterface<Repeat_Case> {};

TEST_P(CellPolyRepeats, RepeatedPositionsGo) {
  test::Fill_Work_A({GetParam().ring});
  Cell_Polys_Build(0);
  if (GetParam().kept.empty()) {
    EXPECT_EQ(Gs.Cell_Poly_Count, 0);
  } else {
    ASSERT_EQ(Gs.Cell_Poly_Count, 1);
    EXPECT_EQ(Positions(1), GetParam().kept);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CellPolyRepeats,
    ::testing::Values(
        // 0.1 pixel is far less than one position step.
        Repeat_Case{"triangle_on_two_positions_dropped", {{120, 140}, {120.1, 140.1}, {160, 180}}, {}},
        Repeat_Case{"last_on_the_first_position", {{120, 140}, {160, 140}, {160, 180}, {120.1, 140.1}},
                    {{51, 102}, {153, 102}, {153, 204}}},
        Repeat_Case{"three_on_one_position", {{120, 140}, {160, 140}, {160.05, 140.05}, {160.1, 140.1}, {160, 180}},
                    {{51, 102}, {153, 102}, {153, 204}}},
        Repeat_Case{"two_point_piece_kept", {{120, 140}, {160, 180}}, {{51, 102}, {153, 204}}}),
    [](const ::testing::TestParamInfo<Repeat_Case>& info) { return std::string(info.param.name); });

TEST_F(CellPolys, TheLaterPointOfARepeatStays) {
  test::Fill_Work_A({{{120, 140}, {160, 140}, {160.05, 140.05}, {160, 180}}});
  Cell_Polys_Build(0);
  EXPECT_EQ(Gs.Cell_Points[2].X, 160.05);
}

Ring Offset(const Ring& r, double dx, double dy) {
  Ring out;
  for (const auto& p : r) out.push_back({p.first + dx, p.second + dy});
  return out;
}

TEST_F(CellPolys, SortedNorthToSouthThenWestToEastThenByGroup) {
  // Ring 1 in Row8 129 Col8 400, ring 2 in Row8 128 Col8 401: ring 2 first. Rings 3 and 4
  // share a LOD13 cell and a group: the higher rank first.
  test::Fill_Work_A({Offset(Square, 0, 3200), Offset(Square, 3200, 0), Square, Square});
  Gs.Work_Objects[3].Work_B = 5;
  Gs.Work_Objects[3].Work_A = 1;
  Gs.Work_Objects[4].Work_B = 5;
  Gs.Work_Objects[4].Work_A = 2;
  Cell_Polys_Build(0);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{4, 3, 2, 1}));
  EXPECT_EQ(Gs.Cell_Polys[3].Col8, 401);
}

TEST_F(CellPolys, EqualEntriesKeepTheExchangeSortOrder) {
  // Rings 2 and 3 are equal in every key; ring 1 comes last and ring 4 first. The pass
  // from ring 1 carries ring 2 onto ring 4's place, behind ring 3.
  test::Fill_Work_A({Offset(Square, 0, 3200), Square, Square, Offset(Square, 0, -100)});
  Cell_Polys_Build(0);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{4, 3, 2, 1}));
}

}  // namespace
}  // namespace vx
