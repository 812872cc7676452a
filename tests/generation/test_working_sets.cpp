// Working sets A and B: the copy back and the appenders with their growth.
#include <gtest/gtest.h>

#include "core/state.h"
#include "generation/gen_state.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Fill_Work_A;
using test::Ring;

Ring B_Ring(int32_t k) {
  Ring r;
  const T_Work_Object& o = Gs.Work_Objects_B[k];
  for (int32_t p = o.First_Point; p <= o.Last_Point; ++p) r.push_back({Gs.Work_Points_B[p].X, Gs.Work_Points_B[p].Y});
  return r;
}

class WorkingSets : public ::testing::Test {
 protected:
  void SetUp() override {
    St = State{};
    Gs = Gen_State{};
    // Object 1: five points 1..5 on x; object 2: three points.
    Fill_Work_A({{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, {{10, 1}, {11, 1}, {12, 1}}});
    Gs.Work_Objects[2].Work_A = 7;
    Gs.Work_Objects[2].Work_B = 9;
  }
};

TEST_F(WorkingSets, CopyBackOfAnEmptySetBLeavesSetAEmpty) {
  Work_B_Reset(0, 0);
  Work_B_To_A();
  EXPECT_EQ(Gs.Work_Object_Count, 0);
  EXPECT_EQ(Gs.Work_Object_Cap, 0);
  EXPECT_EQ(Gs.Work_Point_Count, 0);
  EXPECT_EQ(Gs.Work_Point_Cap, 0);
}

TEST_F(WorkingSets, CopyBackSizesSetAToTheCountsAndKeepsTheNumbering) {
  Work_B_Reset(10, 50);
  Work_B_Append_Piece(2, 1, 2);
  Work_B_Append_Piece(1, 2, 2);
  Work_B_To_A();
  EXPECT_EQ(Gs.Work_Object_Count, 2);
  EXPECT_EQ(Gs.Work_Object_Cap, 2);
  EXPECT_EQ(Gs.Work_Point_Count, 6);
  EXPECT_EQ(Gs.Work_Point_Cap, 6);
  EXPECT_EQ(test::Work_A_Ring(1), (Ring{{10, 1}, {11, 1}, {12, 1}}));
  EXPECT_EQ(test::Work_A_Ring(2), (Ring{{2, 0}, {3, 0}, {1, 0}}));
  EXPECT_EQ(Gs.Work_Objects[2].First_Point, 4);
  // Pieces inherit the source object's id, attributes and nesting numbers.
  EXPECT_EQ(Gs.Work_Objects[1].Object_Id, 2);
  EXPECT_EQ(Gs.Work_Objects[1].Work_A, 7);
  EXPECT_EQ(Gs.Work_Objects[1].Work_B, 9);
}

struct Piece_Case {
  int32_t s, l;
  Ring expected;
};

class AppendPiece : public WorkingSets, public ::testing::WithParamInterface<Piece_Case> {};

TEST_P(AppendPiece, TakesTheRunAndOneMorePoint) {
  Work_B_Reset(5, 30);
  Work_B_Append_Piece(1, GetParam().s, GetParam().l);
  EXPECT_EQ(B_Ring(1), GetParam().expected);
  EXPECT_EQ(Gs.Work_Objects_B[1].Point_Count, static_cast<int32_t>(GetParam().expected.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Positions, AppendPiece,
    ::testing::Values(Piece_Case{1, 4, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},  // (k, 1, n - 1): whole
                      Piece_Case{2, 3, {{2, 0}, {3, 0}, {4, 0}, {1, 0}}},          // later run closes on 1
                      Piece_Case{1, 2, {{1, 0}, {2, 0}, {3, 0}}},                  // first run: one more after
                      Piece_Case{3, 1, {{3, 0}, {2, 0}}}));                        // l = 1: position l + 1

TEST_F(WorkingSets, AppendRangeOfOnePointAndOfNone) {
  Work_B_Reset(5, 30);
  Work_B_Append_Range(1, 3, 3);
  Work_B_Append_Range(1, 4, 3);
  EXPECT_EQ(B_Ring(1), (Ring{{3, 0}}));
  EXPECT_EQ(Gs.Work_Objects_B[2].Point_Count, 0);
  EXPECT_EQ(Gs.Work_Objects_B[2].Last_Point, Gs.Work_Objects_B[2].First_Point - 1);
  Work_B_Append_Range_Point(2, 1, 2, 7.5, 8.5);
  EXPECT_EQ(B_Ring(3), (Ring{{1, 0}, {2, 0}, {7.5, 8.5}}));
}

TEST_F(WorkingSets, AFullSetBGrowsBeforeTheAppend) {
  Work_B_Reset(1, 6);
  Work_B_Append_Piece(2, 1, 2);  // 3 points: 0 + 2 + 1 < 6, no growth
  EXPECT_EQ(Gs.Work_Object_B_Cap, 1);
  EXPECT_EQ(Gs.Work_Point_B_Cap, 6);
  Work_B_Append_Piece(1, 1, 2);  // objects full (+10); 3 + 2 + 1 >= 6: points + 2 + 20
  EXPECT_EQ(Gs.Work_Object_B_Cap, 11);
  EXPECT_EQ(Gs.Work_Point_B_Cap, 28);
  EXPECT_EQ(B_Ring(2), (Ring{{1, 0}, {2, 0}, {3, 0}}));
  Work_B_Append_Range(1, 1, 5);  // 6 + 4 + 1 < 28: no growth
  EXPECT_EQ(Gs.Work_Point_B_Cap, 28);
  EXPECT_EQ(Gs.Work_Point_B_Count, 11);
}

TEST_F(WorkingSets, DebugOutlineOnlyWhenAsked) {
  test::Recording_Gen_Port port;
  Gen_Port_Scope scope(port);
  Work_B_Reset(5, 30);
  Work_B_Append_Range(2, 6, 8);
  Work_B_Debug_Draw(1);
  EXPECT_TRUE(port.pic.lines.empty());
  St.Show_Vtp1_Lines = 1;
  Work_B_Debug_Draw(1);
  // Three edges, the last back to the first point, in green, each refreshed; screen
  // positions from the window's conversion (half the map pixels here).
  ASSERT_EQ(port.pic.lines.size(), 3u);
  EXPECT_EQ(port.pic.lines[0].Colour, Colour_Green);
  EXPECT_EQ(port.pic.lines[2].X1, 6);
  EXPECT_EQ(port.pic.lines[2].X2, 5);
  EXPECT_EQ(port.pic_refreshes, 3);
}

}  // namespace
}  // namespace vx
