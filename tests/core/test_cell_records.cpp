/*
 * Tests the generic cell-record helpers on St's class-cell array. Open searches for the first
 * record whose key matches: if found, it copies that record and its index into the edit slot and
 * sets mode "M"; if not, it loads the blank template and sets mode "C". Store then reads that mode
 * to overwrite the record at the index or to append one, and Delete removes by index. The
 * click-key helpers must agree with the grid's own pixel conversions.
 */
#include <gtest/gtest.h>

#include "core/cell_records.h"
#include "core/grid.h"
#include "core/state.h"

namespace vx {
namespace {

// Every record lies in LOD8 cell 395/128 on sub-row 31, and only Col13 varies, so each index has
// its own key.
T_Class_Cell Cell(int16_t col13, uint8_t cls) { return {{395, 128, col13, 31}, cls}; }

class Cell_Records_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    St = State{};
    Project_Arrays_Reset();
  }
  // Records 1..n with Col13 = their index and Class = 10 x their index.
  static void Fill(int n) {
    for (int i = 1; i <= n; ++i) St.LC_Cells[LC_Cell_Add()] = Cell(static_cast<int16_t>(i), static_cast<uint8_t>(10 * i));
  }
  // Passes a key-equality predicate and a template with class 0, which Open loads when no record
  // matches. LC_Cell_Edit and LC_Cell_Index receive the match.
  static bool Open(int16_t col13) {
    const T_Cell_Key key{395, 128, col13, 31};
    return Cell_Record_Open(
        LC_Cell_Array(), [&key](const T_Class_Cell& r) { return r.Key == key; }, T_Class_Cell{key, 0},
        St.LC_Cell_Edit, St.LC_Cell_Index);
  }
};

TEST_F(Cell_Records_Test, KeyTexts) {
  EXPECT_EQ(Cell_Key_Text({395, 128, 4, 31}), "C: 395-128  A: 4-31");
  EXPECT_EQ(Lod8_Key_Text(395, 128), "C: 395-128");
}

TEST_F(Cell_Records_Test, OpenFindsTheFirstRecordOfTheCell) {
  Fill(3);
  St.LC_Cells[LC_Cell_Add()] = Cell(2, 99);  // a second record of cell 2 is never reached
  EXPECT_TRUE(Open(2));
  EXPECT_EQ(St.Cell_Edit_Mode, "M");
  EXPECT_EQ(St.LC_Cell_Index, 2);
  // The class is 10 times the index, so the class of record 2 is 20.
  EXPECT_EQ(St.LC_Cell_Edit.Class, 20);
  EXPECT_FALSE(Open(9));
  EXPECT_EQ(St.Cell_Edit_Mode, "C");
  EXPECT_EQ(St.LC_Cell_Edit, (T_Class_Cell{{395, 128, 9, 31}, 0}));
}

TEST_F(Cell_Records_Test, OkOverwritesInModificationAndAppendsInCreation) {
  Fill(3);
  ASSERT_TRUE(Open(3));
  St.LC_Cell_Edit.Class = 77;
  // The mode "M" set by Open makes Store overwrite slot 3, so the count stays at 3.
  Cell_Record_Store(LC_Cell_Array(), St.LC_Cell_Index, St.LC_Cell_Edit);
  EXPECT_EQ(St.LC_Cell_Count, 3);
  EXPECT_EQ(St.LC_Cells[3].Class, 77);
  ASSERT_FALSE(Open(8));
  Cell_Record_Store(LC_Cell_Array(), St.LC_Cell_Index, St.LC_Cell_Edit);
  EXPECT_EQ(St.LC_Cell_Count, 4);
  EXPECT_EQ(St.LC_Cells[4].Key.Col13, 8);
}

// Each case starts with count equal to capacity, except "room left". Appending into a full array
// raises the capacity by that array's step, for example 10 to 15 for LOD areas. With count 4 of 10
// the capacity is left alone.
TEST_F(Cell_Records_Test, AppendGrowsByTheArraysStepOnlyWhenFull) {
  struct Case {
    const char* name;
    int32_t step, start_cap, count, cap_after;
  };
  // After a reset every array holds a few free slots; an append into a full one grows it
  // by the array's own step.
  const Case cases[] = {{"LOD areas", Step_Lod_Areas, 10, 10, 15},
                        {"LOD8 cells", Step_Lod8_Cells, 10, 10, 12},
                        {"exclusion areas", Step_Excl_Areas, 5, 5, 10},
                        {"class cells", Step_Class_Cells, 3, 3, 4},
                        {"room left", Step_Lod_Areas, 10, 4, 10}};
  for (const Case& c : cases) {
    Arr1<T_Lod_Area> arr;
    arr.Redim(c.start_cap);
    int32_t count = c.count, cap = c.start_cap;
    // Mode "C" makes Store append, so the index argument 0 is not used.
    St.Cell_Edit_Mode = "C";
    T_Lod_Area rec;
    rec.Texte = "neuf";
    // The view refers to the local count and cap, which is why the store's updates show up in
    // them.
    Cell_Record_Store(Cell_Array<T_Lod_Area>{arr, count, cap, c.step}, 0, rec);
    EXPECT_EQ(count, c.count + 1) << c.name;
    EXPECT_EQ(cap, c.cap_after) << c.name;
    EXPECT_EQ(arr[count].Texte, "neuf") << c.name;
  }
}

TEST_F(Cell_Records_Test, DeleteShiftsTheLaterRecordsDown) {
  Fill(5);
  const int32_t cap = St.LC_Cell_Cap;
  ASSERT_TRUE(Open(3));
  // Deleting record 3 of 5 moves classes 40 and 50 down into slots 3 and 4. The capacity does not
  // shrink.
  Cell_Record_Delete(LC_Cell_Array(), St.LC_Cell_Index);
  ASSERT_EQ(St.LC_Cell_Count, 4);
  EXPECT_EQ(St.LC_Cells[3].Class, 40);
  EXPECT_EQ(St.LC_Cells[4].Class, 50);
  EXPECT_EQ(St.LC_Cell_Cap, cap);
  Project_Arrays_Reset();
  Fill(1);
  ASSERT_TRUE(Open(1));
  // Deleting the only record leaves an empty array.
  Cell_Record_Delete(LC_Cell_Array(), St.LC_Cell_Index);
  EXPECT_EQ(St.LC_Cell_Count, 0);
}

TEST_F(Cell_Records_Test, ClickKeysFollowTheGrid) {
  // A calibration of 1000 pixels per degree on both axes, so that the click at 137,412 falls
  // inside the grid.
  St.Map_Width = St.Map_Height = 1000;
  St.Cal_NW_X = St.Cal_NW_Y = 0;
  St.Cal_SE_X = St.Cal_SE_Y = 1000;
  St.Cal_NW_Lat = 46;
  St.Cal_SE_Lat = 45;
  St.Cal_NW_Lon = 5;
  St.Cal_SE_Lon = 6;
  St.Click_Map_X = 137;
  St.Click_Map_Y = 412;
  T_Cell_Key cell, node;
  int16_t u = 0, v = 0;
  Pixel_To_Cell_Pos_LOD8(137, 412, cell.Col8, cell.Row8, cell.Col13, cell.Row13, u, v);
  Pixel_To_LOD8_LOD13_Nearest(137, 412, node.Col8, node.Row8, node.Col13, node.Row13);
  // Click_Cell_Key gives the cell that contains the click. Click_Node_Key gives the nearest
  // LOD8/LOD13 grid node.
  EXPECT_EQ(Click_Cell_Key(), cell);
  EXPECT_EQ(Click_Node_Key(), node);
}

}  // namespace
}  // namespace vx
