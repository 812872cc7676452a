/*
 * Tests the global state block St: how it looks after a project reset, how its arrays grow and
 * shrink, and the default values of new records. SetUp gives each test a fresh State and then
 * calls Project_Arrays_Reset, so every test starts from the same blank object. Later tests call
 * the add and delete functions directly and read back counts, capacities and moved records.
 * Heap_In_Use measures live heap bytes, so one test can show that a reset gives back the storage
 * of grown arrays.
 */
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>

#include "core/state.h"
#if defined(__SANITIZE_ADDRESS__) || defined(VX_TSAN)
// The sanitizer's own heap, which mallinfo2 does not see.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vx {
namespace {

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fresh State comes first because the reset keeps parameters such as Map_Bitmap and Zoom,
    // so they would otherwise carry over from an earlier test.
    St = State{};
    Project_Arrays_Reset();
  }
};

TEST_F(StateTest, ResetLeavesOnlyTheBlankObject) {
  EXPECT_EQ(St.Object_Count, 1);
  EXPECT_EQ(St.Object_Cap, 10);
  // Objects are indexed from 1, and slot 1 holds the blank object with id 0; user objects start at
  // index 2.
  EXPECT_EQ(St.Objects[1].Object_Id, 0);
  EXPECT_EQ(St.Objects[1].Point_Count, 0);
  EXPECT_EQ(St.Point_Cap, 5);
  EXPECT_EQ(St.Alt_Point_Cap, 50);
  EXPECT_EQ(St.LC_Cell_Cap, 1);
  EXPECT_EQ(St.Image_Cap, 2);
  EXPECT_EQ(St.Mesh_Lod, 2);
  int visited = 0;
  // This is the usual walk over user objects, which skips the blank at index 1. With Object_Count
  // 1 the body never runs.
  for (int32_t k = 2; k <= St.Object_Count; ++k) ++visited;
  EXPECT_EQ(visited, 0);
}

// Bytes the heap has handed out and not had back.
std::size_t Heap_In_Use() {
#if defined(__SANITIZE_ADDRESS__) || defined(VX_TSAN)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  // glibc counts large blocks served by mmap in hblkhd rather than uordblks, so the big Redims
  // below only show up when both are summed.
  return m.uordblks + m.hblkhd;
#endif
}

// A closed project's arrays give their storage back, however large they grew.
TEST_F(StateTest, ResetGivesTheStorageOfALargeProjectBack) {
  const std::size_t before = Heap_In_Use();
  St.Points.Redim(2'000'000);
  St.Objects.Redim(50'000);
  St.LC_Cells.Redim(1'000'000);
  St.WC_Cells.Redim(1'000'000);
  St.Alt_Points.Redim(200'000);
  const std::size_t held = Heap_In_Use();
  // ASSERT stops the test if the arrays did not take more than 60 MiB (62,914,560 bytes);
  // otherwise the check after the reset would prove nothing.
  ASSERT_GT(held, before + (std::size_t{60} << 20));
  Project_Arrays_Reset();
  // One MiB of slack absorbs allocator noise. The message reports how many MiB the arrays had
  // held.
  EXPECT_LT(Heap_In_Use(), before + (std::size_t{1} << 20)) << "of " << ((held - before) >> 20) << " MiB held";
  EXPECT_EQ(St.Point_Cap, 5);
  EXPECT_EQ(St.Points_Used, 0);
}

TEST_F(StateTest, ResetKeepsParametersAndCalibration) {
  St.Map_Bitmap = "/maps/a.bmp";
  St.Grid_North_Lat = 45;
  St.Zoom = 2;
  Object_Add();
  Project_Arrays_Reset();
  EXPECT_EQ(St.Map_Bitmap, "/maps/a.bmp");
  EXPECT_EQ(St.Grid_North_Lat, 45);
  EXPECT_EQ(St.Zoom, 2);
  EXPECT_EQ(St.Object_Count, 1);
  // The reset also rewinds the id counter, so the next object added gets id 1 again.
  EXPECT_EQ(St.Object_Id_Counter, 0);
}

TEST_F(StateTest, GrowthSteps) {
  // Nine adds after the blank bring the count to 10, exactly the starting cap, so nothing has
  // grown yet.
  for (int i = 0; i < 9; ++i) Object_Add();
  EXPECT_EQ(St.Object_Count, 10);
  EXPECT_EQ(St.Object_Cap, 10);
  // The eleventh add exceeds cap 10, and the cap grows by 5 to 15. Ids run one behind indexes, so
  // index 11 gets id 10.
  int32_t eleventh = Object_Add();
  EXPECT_EQ(eleventh, 11);
  EXPECT_EQ(St.Object_Cap, 15);
  EXPECT_EQ(St.Objects[eleventh].Object_Id, 10);
  EXPECT_EQ(St.Objects[2].Object_Id, 1) << "earlier elements kept";

  for (int i = 0; i < 5; ++i) Point_Add();
  EXPECT_EQ(St.Point_Cap, 5);
  // The sixth point exceeds cap 5, and the cap jumps to 25. Points grow in a different step from
  // objects.
  Point_Add();
  EXPECT_EQ(St.Point_Cap, 25);
  EXPECT_EQ(St.Points_Used, 6);

  LC_Cell_Add();
  LC_Cell_Add();
  EXPECT_EQ(St.LC_Cell_Cap, 2);
  Lod8_Cell_Add();
  EXPECT_EQ(St.Lod8_Cell_Cap, 10);
}

TEST_F(StateTest, DeletingObjectsMovesLaterOnesDown) {
  for (int i = 0; i < 3; ++i) Object_Add();  // ids 1, 2, 3 at 2, 3, 4
  // Deleting index 3 removes id 2, and id 3 moves down from index 4 to index 3.
  Object_Delete(3);
  EXPECT_EQ(St.Object_Count, 3);
  EXPECT_EQ(St.Objects[2].Object_Id, 1);
  EXPECT_EQ(St.Objects[3].Object_Id, 3);
  // Deleting the last index just shortens the array; nothing moves.
  Object_Delete(St.Object_Count);
  EXPECT_EQ(St.Object_Count, 2);
  EXPECT_EQ(St.Objects[2].Object_Id, 1);
}

TEST_F(StateTest, DeletingAnImageUnbindsItsObjectsAndKeepsTheSlot) {
  int32_t a = Image_Add();
  St.Images[a].In_Use = 1;
  int32_t b = Image_Add();
  St.Images[b].In_Use = 1;
  EXPECT_EQ(St.Images[a].Image_Id, 1);
  EXPECT_EQ(St.Images[b].Image_Id, 2);
  int32_t bound = Object_Add();
  St.Objects[bound].Attr.Linked_Image = 2;
  St.Objects[bound].Attr.Lwm_Vtp2 = 2;
  St.Objects[bound].Attr.Vtp1_Spec_Nor = 0;
  int32_t other = Object_Add();
  St.Objects[other].Attr.Linked_Image = 1;
  St.Objects[other].Attr.Lwm_Vtp2 = 2;

  // Only objects linked to image id 2 are unbound. Their Lwm_Vtp2 is cleared and Vtp1_Spec_Nor is
  // set to 1; the object linked to id 1 keeps its link.
  Image_Delete(b);
  EXPECT_EQ(St.Image_Count, 2);
  EXPECT_EQ(St.Images[b].In_Use, 0);
  EXPECT_EQ(St.Objects[bound].Attr.Linked_Image, 0);
  EXPECT_EQ(St.Objects[bound].Attr.Lwm_Vtp2, 0);
  EXPECT_EQ(St.Objects[bound].Attr.Vtp1_Spec_Nor, 1);
  EXPECT_EQ(St.Objects[other].Attr.Linked_Image, 1);

  // A new image takes an id above every slot, the deleted one included.
  int32_t c = Image_Add();
  EXPECT_EQ(St.Images[c].Image_Id, 3);
  // The third image exceeds cap 2, and the cap grows to 5.
  EXPECT_EQ(St.Image_Cap, 5);
}

TEST_F(StateTest, CellRecordsDeleteByMovingDown) {
  for (int16_t i = 0; i < 3; ++i) {
    int32_t k = Lod_Area_Add();
    St.Lod_Areas[k] = New_Lod_Area(T_Cell_Key{i, 0, 0, 0});
  }
  // Col8 values 0, 1 and 2 record the order of the areas. After deleting index 1, the areas with
  // Col8 1 and 2 sit at indexes 1 and 2.
  Lod_Area_Delete(1);
  EXPECT_EQ(St.Lod_Area_Count, 2);
  EXPECT_EQ(St.Lod_Areas[1].Key.Col8, 1);
  EXPECT_EQ(St.Lod_Areas[2].Key.Col8, 2);
  Alt_Point_Add();
  St.Alt_Points[1].In_Use = 1;
  Alt_Point_Delete(1);
  EXPECT_EQ(St.Alt_Point_Count, 1);
  EXPECT_EQ(St.Alt_Points[1].In_Use, 0);
}

TEST(Records, NewRecordValues) {
  T_Obj_Attr a = New_Object_Attr();
  EXPECT_EQ(a.Alti, -9999);
  EXPECT_EQ(a.Largeur, 64);
  EXPECT_EQ(a.Line_Texture, 1024);
  EXPECT_EQ(a.Fermer_Line, 1);
  EXPECT_EQ(a.Layer, 8);
  EXPECT_EQ(a.Land_Class, 135);
  EXPECT_EQ(a.Layer_Vtp2, 7);
  EXPECT_EQ(a.Drive_Right, 1);
  EXPECT_EQ(a.Layer_Scasm, 16);
  EXPECT_EQ(a.Vtp1_Spec_Nor, 1);
  EXPECT_EQ(a.Flip_Vtp1_Texture, 1);
  T_Excl_Area e = New_Excl_Area(T_Cell_Key{1, 2, 3, 4});
  int excluded = 0;
  // The loop sums indexes 0 to 100, so Excl_Layer has at least 101 entries.
  for (int k = 0; k <= 100; ++k) excluded += e.Excl_Layer[static_cast<std::size_t>(k)];
  EXPECT_EQ(excluded, 5);
  for (int k : {4, 8, 16, 31, 32}) EXPECT_EQ(e.Excl_Layer[static_cast<std::size_t>(k)], 1);
  T_Lod_Area l = New_Lod_Area(T_Cell_Key{});
  EXPECT_EQ(l.Fill_1x1, 1);
  EXPECT_EQ(l.Invert_Mask_Value, 2);
  EXPECT_EQ(l.Land_Class_Opt, 1);
  EXPECT_EQ(l.Land_Class, 253);
  EXPECT_EQ(l.Layer, 7);
  EXPECT_EQ(New_Lod8_Cell(3, 4).Alti, -9999);
}

}  // namespace
}  // namespace vx
