// Placed textures on the map: drawing, the frame, handle hits, the drag step and the check
// of the polygons bound to a texture.
#include <gtest/gtest.h>

#include "map/layer_images.h"
#include "platform/ui/win_codes.h"
#include "tests/map/layer_fixture.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

using test::Fake_Surface;

// Fixture for placed textures: an empty project with a 1000 x 1000 map and a 400 x 300 view at
// zoom 1. The fixture also provides a temporary app folder, scripted message boxes and a fake
// surface whose frame lines, pointer and blits the tests read.
class Layer_Images_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Project_Empty();
    St.Map_Width = 1000;
    St.Map_Height = 1000;
    test::View_Place(400, 300, 1.0, 0, 0);
  }
  // Adds an in-use texture record with map corners (x1, y1) and (x2, y2) and a bitmap of w x h
  // pixels.
  int32_t Image(double x1, double y1, double x2, double y2, int16_t w = 64, int16_t h = 64) {
    const int32_t i = Image_Add();
    T_Placed_Image& im = St.Images[i];
    im.In_Use = 1;
    im.X1 = x1;
    im.Y1 = y1;
    im.X2 = x2;
    im.Y2 = y2;
    im.Bmp_Width = w;
    im.Bmp_Height = h;
    return i;
  }
  test::Temp_App_Dir app;
  test::Scripted_Ui ui;
  Fake_Surface s{400, 300};
};

// Each edge has a band reaching 3 pixels to either side, both ends included. More than 3 inside is
// a move (II); more than 3 outside is a miss (zz, cross pointer). The code letters are H for top,
// B for bottom, G for left and D for right, with the row letter first at corners.
TEST_F(Layer_Images_Test, HandleHits) {
  // The rectangle (100, 100) - (200, 160) in picture coordinates.
  const struct {
    const char* name;
    double x, y;
    int16_t hit, pointer;
    const char* code;
  } cases[] = {
      {"inside", 150, 130, 1, Pointer_Move, "II"},
      {"3.01 inside the left edge", 103.01, 130, 1, Pointer_Move, "II"},
      {"exactly 3 inside the left edge", 103, 130, 1, Pointer_Size_WE, "GG"},
      {"exactly 3 outside the left edge", 97, 130, 1, Pointer_Size_WE, "GG"},
      {"3.01 outside the left edge", 96.99, 130, 0, Pointer_Cross, "zz"},
      {"right side", 203, 130, 1, Pointer_Size_WE, "DD"},
      {"3.01 outside the right edge", 203.01, 130, 0, Pointer_Cross, "zz"},
      {"top side", 150, 97, 1, Pointer_Size_NS, "HH"},
      {"3.01 above", 150, 96.99, 0, Pointer_Cross, "zz"},
      {"bottom side", 150, 163, 1, Pointer_Size_NS, "BB"},
      {"3.01 below", 150, 163.01, 0, Pointer_Cross, "zz"},
      {"top-left corner", 97, 97, 1, Pointer_Size_NWSE, "HG"},
      {"bottom-left corner", 100, 160, 1, Pointer_Size_NESW, "BG"},
      {"top-right corner", 200, 100, 1, Pointer_Size_NESW, "HD"},
      {"bottom-right corner", 203, 163, 1, Pointer_Size_NWSE, "BD"},
      {"far away", 0, 0, 0, Pointer_Cross, "zz"},
  };
  for (const auto& c : cases) {
    // Outputs start at values no case expects, so each case proves all three were written.
    int16_t hit = 9, pointer = 9;
    std::string code = "??";
    Image_Handle_Test(c.x, c.y, 100, 100, 200, 160, hit, pointer, code);
    EXPECT_EQ(hit, c.hit) << c.name;
    EXPECT_EQ(pointer, c.pointer) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }
}

TEST_F(Layer_Images_Test, OnANarrowTextureLeftAndTopWin) {
  const struct {
    double x, y;
    const char* code;
  } narrow[] = {{103, 150, "GG"}, {102, 150, "GG"}, {103, 100, "HG"}, {103, 200, "BG"}, {105, 150, "DD"}};
  // Five pixels wide: the side bands overlap from x 102 to 103.
  for (const auto& c : narrow) {
    int16_t hit = 0, pointer = 0;
    std::string code;
    Image_Handle_Test(c.x, c.y, 100, 100, 105, 200, hit, pointer, code);
    EXPECT_EQ(code, c.code) << c.x << "," << c.y;
  }
  int16_t hit = 0, pointer = 0;
  std::string code;
  Image_Handle_Test(150, 103, 100, 100, 200, 106, hit, pointer, code);
  EXPECT_EQ(code, "HH");
}

// Deltas are given for X1, Y1, X2, Y2 of the rectangle (0, 0) to (20, 20). A side may move until
// the width or height would reach 0; at 19 it still moves, at 20 the step is refused. A corner
// moves on a diagonal by the larger component: for BG with (2, -3), dy gives Y2 -3 and X1 +3.
TEST_F(Layer_Images_Test, DragStepTable) {
  using D = Drag_Deltas;
  const struct {
    const char* code;
    int32_t dx, dy;
    std::optional<D> want;
  } cases[] = {
      {"II", 5, -3, D{5, -3, 5, -3}},
      {"II", -500, 500, D{-500, 500, -500, 500}},
      {"GG", 19, 7, D{19, 0, 0, 0}},
      {"GG", 20, 0, std::nullopt},
      {"DD", -19, 7, D{0, 0, -19, 0}},
      {"DD", -20, 0, std::nullopt},
      {"HH", 4, 19, D{0, 19, 0, 0}},
      {"HH", 0, 20, std::nullopt},
      {"BB", 4, -19, D{0, 0, 0, -19}},
      {"BB", 0, -20, std::nullopt},
      {"zz", 2, 3, D{0, 0, 0, 3}},
      {"HG", 4, -4, D{4, 4, 0, 0}},
      {"HG", 1, 6, D{6, 6, 0, 0}},
      {"HG", 20, 1, std::nullopt},
      {"BD", -3, 2, D{0, 0, -3, -3}},
      {"BD", 1, -20, std::nullopt},
      {"HD", 4, -1, D{0, -4, 4, 0}},
      {"HD", 1, -5, D{0, -5, 5, 0}},
      {"HD", -20, 0, std::nullopt},
      {"BG", -4, 1, D{-4, 0, 0, 4}},
      {"BG", 2, -3, D{3, 0, 0, -3}},
      {"BG", 0, -20, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Drag_Step_Deltas(c.code, c.dx, c.dy, 0, 0, 20, 20), c.want) << c.code << " " << c.dx << "," << c.dy;
  }
}

// The left side is dragged on a rectangle from 100 to 150. A mouse at 160 would carry X1 past X2,
// so the step is refused and the reference stays at 100. The next offset is then still measured
// from 100.
TEST_F(Layer_Images_Test, RefusedStepsAddUpFromTheLastAppliedPosition) {
  St.Image_Selected = 1;
  St.Image_Handle = "GG";
  St.Drag_X1 = 100;
  St.Drag_Y1 = 100;
  St.Drag_X2 = 150;
  St.Drag_Y2 = 150;
  St.Drag_Ref_X = 100;
  St.Drag_Ref_Y = 120;
  St.Mouse_View_Y = 120;
  St.Mouse_View_X = 160;  // past the right side
  EXPECT_FALSE(Image_Drag_Step());
  EXPECT_EQ(St.Drag_X1, 100);
  EXPECT_EQ(St.Drag_Ref_X, 100) << "a refused step keeps the reference";
  EXPECT_FALSE(s.hima1.visible);
  St.Mouse_View_X = 142.5;  // 42.5 from the reference: 42, halves to even
  EXPECT_TRUE(Image_Drag_Step());
  EXPECT_EQ(St.Drag_X1, 142);
  // The reference becomes the exact mouse position, not the rounded applied one.
  EXPECT_EQ(St.Drag_Ref_X, 142.5);
  EXPECT_TRUE(s.hima1.visible && s.hima2.visible && s.vima1.visible && s.vima2.visible);
  EXPECT_EQ(s.vima1.x1, 142) << "the frame follows the working rectangle";
  EXPECT_EQ(s.vima2.x1, 150);
  EXPECT_FALSE(Image_Drag_Step()) << "no movement, no step";
  // Zoomed, the step is in whole map pixels.
  test::View_Place(400, 300, 2, 0, 0);
  St.Image_Handle = "II";
  St.Drag_Ref_X = 100;
  St.Drag_Ref_Y = 100;
  St.Mouse_View_X = 207;  // map 103.5
  St.Mouse_View_Y = 195;  // map 97.5
  EXPECT_TRUE(Image_Drag_Step());
  EXPECT_EQ(St.Drag_X1, 146);
  EXPECT_EQ(St.Drag_Y1, 98);
  EXPECT_EQ(St.Drag_X2, 154);
  EXPECT_EQ(St.Drag_Y2, 148);
}

// Zoom 2 shows map x 0 to 200 and y 0 to 150. Record 1 is deleted, so record 2 is blitted as
// element 1. Its 63 map pixels become 127 screen pixels, one more than 63 * 2. Textures ending
// left of or above the view, or starting past its right side, are skipped.
TEST_F(Layer_Images_Test, TexturesAreStretchedIntoTheView) {
  test::View_Place(400, 300, 2, 0, 0);
  const int32_t deleted = Image(10, 20, 73, 83);
  St.Images[deleted].In_Use = 0;
  Image(10, 20, 73, 83, 64, 32);     // element 1
  Image(-100, 10, -0.3, 40);         // left of the view
  Image(200.5, 10, 300, 40);         // begins right of the view
  Image(10, -100, 40, -1);           // above the view
  Image(150, 140, 160, 150, 16, 16);  // reaches the picture's right and bottom edges
  Images_Draw();
  ASSERT_EQ(s.ima_blits.size(), 2u);
  EXPECT_EQ(s.ima_blits[0].Element, 1) << "element i - 1, whatever was deleted before";
  EXPECT_EQ(s.ima_blits[0].Dest, (Rect32{20, 40, 127, 127}));
  EXPECT_EQ(s.ima_blits[0].Src, (Rect32{0, 0, 64, 32}));
  EXPECT_EQ(s.ima_blits[1].Element, 5);
  EXPECT_EQ(s.ima_blits[1].Dest, (Rect32{300, 280, 21, 21}));
  s.ima_blits.clear();
  // With the count at 0 nothing is drawn, although the records are still there.
  St.Image_Count = 0;
  Images_Draw();
  EXPECT_TRUE(s.ima_blits.empty());
}

TEST_F(Layer_Images_Test, FrameOnTheSelectedTexture) {
  Image(10, 20, 73, 83);
  // The corners 100.4 and 50.6 are rounded, so the frame lies at x 100 and y 51.
  const int32_t sel = Image(100.4, 50.6, 200, 90);
  Image_Frame_Show();
  EXPECT_FALSE(s.hima1.visible) << "nothing selected";
  St.Image_Selected = 1;
  St.Sel_Image = sel;
  Image_Frame_Show();
  const struct {
    const char* name;
    const test::Fake_Line& l;
    double x1, y1, x2, y2;
  } lines[] = {{"top", s.hima1, 100, 51, 200, 51},
               {"bottom", s.hima2, 100, 90, 200, 90},
               {"left", s.vima1, 100, 51, 100, 90},
               {"right", s.vima2, 200, 51, 200, 90}};
  for (const auto& l : lines) {
    EXPECT_TRUE(l.l.visible) << l.name;
    EXPECT_EQ(l.l.x1, l.x1) << l.name;
    EXPECT_EQ(l.l.y1, l.y1) << l.name;
    EXPECT_EQ(l.l.x2, l.x2) << l.name;
    EXPECT_EQ(l.l.y2, l.y2) << l.name;
  }
  Image_Frame_Hide();
  EXPECT_FALSE(s.hima1.visible || s.hima2.visible || s.vima1.visible || s.vima2.visible);
}

// The clear resets the selection, pick, drag, link and dialog state, but keeps the last handle
// code and the working rectangle.
TEST_F(Layer_Images_Test, StateClearLeavesTheHandleAndTheWorkingRectangle) {
  St.Image_Pick_Pending = St.Image_Selected = St.Image_Dragging = St.Image_Hit = St.Link_Pick = 1;
  St.Link_Object_Selected = 1;
  St.Sel_Image = 3;
  St.Image_Dialog_Mode = 2;
  St.Image_Pointer = 8;
  St.Link_Object = 4;
  St.Image_Handle = "BD";
  St.Drag_X2 = 77;
  Image_State_Clear();
  EXPECT_EQ(St.Image_Pick_Pending + St.Image_Selected + St.Image_Dragging + St.Image_Hit + St.Link_Pick +
                St.Link_Object_Selected + St.Image_Dialog_Mode + St.Image_Pointer,
            0);
  EXPECT_EQ(St.Sel_Image, 0);
  EXPECT_EQ(St.Link_Object, 0);
  EXPECT_EQ(St.Image_Handle, "BD");
  EXPECT_EQ(St.Drag_X2, 77);
}

// A polygon is bound to a texture by its Image_Id. Vertices on the texture's edges count as
// inside. A texture record precedes the bound one, so the bound texture is not record 1. A deleted
// texture is still checked, and an object with Surf_Shore 2 (a line) is never checked.
TEST_F(Layer_Images_Test, BoundPolygonsMustLieInTheirTexture) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> vertices;
    int16_t surf_shore;
    bool texture_deleted;
    bool outside;
  } cases[] = {
      {"vertices on the edges pass", {{100, 50}, {200, 50}, {200, 90}, {100, 90}}, 0, false, false},
      {"a vertex just outside", {{100, 50}, {200.01, 50}, {150, 90}}, 0, false, true},
      {"a vertex outside a deleted texture", {{100, 50}, {99, 60}}, 1, true, true},
      {"a line is never checked", {{0, 0}, {500, 500}}, 2, false, false},
  };
  for (const Case& c : cases) {
    test::Project_Empty();
    St.Image_Count = 0;
    Image(0, 0, 10, 10);
    const int32_t tex = Image(100, 50, 200, 90);
    St.Images[tex].In_Use = c.texture_deleted ? 0 : 1;
    T_Obj_Attr a;
    a.Surf_Shore = c.surf_shore;
    a.Linked_Image = St.Images[tex].Image_Id;
    test::Object_Make(c.vertices, a);
    St.Image_Selected = 1;
    St.Sel_Image = tex;
    s.hima1.visible = true;
    s.pointer = -1;
    ui.boxes.clear();
    // The scripted UI answers the single expected message box with OK.
    if (c.outside) ui.Answer(IDOK);
    Linked_Objects_Check();
    EXPECT_EQ(St.Objects_Outside_Image, c.outside ? 1 : 0) << c.name;
    if (c.outside) {
      ASSERT_EQ(ui.boxes.size(), 1u) << c.name;
      EXPECT_NE(ui.boxes[0].Prompt.find("hors de cette texture"), std::string::npos) << c.name;
      EXPECT_EQ(St.Msg_Answer, IDOK);
      // On failure the selection, the frame and the pointer stay as they were. On success the
      // selection is cleared, the frame hidden and the pointer set to the cross.
      EXPECT_EQ(St.Image_Selected, 1) << c.name << ": the texture state stays";
      EXPECT_TRUE(s.hima1.visible) << c.name << ": the frame stays";
      EXPECT_EQ(s.pointer, -1) << c.name;
    } else {
      EXPECT_TRUE(ui.boxes.empty()) << c.name;
      EXPECT_EQ(St.Image_Selected, 0) << c.name;
      EXPECT_FALSE(s.hima1.visible) << c.name;
      EXPECT_EQ(s.pointer, Pointer_Cross) << c.name;
    }
  }
}

// With no textures or objects the check passes at once and still clears the selection.
TEST_F(Layer_Images_Test, CheckPassesAtOnceWithoutTexturesOrObjects) {
  St.Image_Selected = 1;
  Linked_Objects_Check();
  EXPECT_EQ(St.Objects_Outside_Image, 0);
  EXPECT_EQ(St.Image_Selected, 0);
  // A bound polygon whose chain loops: the check still ends.
  const int32_t tex = Image(0, 0, 10, 10);
  T_Obj_Attr a;
  a.Linked_Image = St.Images[tex].Image_Id;
  const int32_t o = test::Object_Make({{1, 1}, {2, 2}, {3, 3}}, a);
  // Point 3 is linked back to point 1 and the object's last point is set to 0, so a walk along the
  // chain never reaches its end; the check must stop anyway.
  St.Points[3].Next = 1;
  St.Objects[o].Last_Point = 0;
  Linked_Objects_Check();
  EXPECT_EQ(St.Objects_Outside_Image, 0);
}

}  // namespace
}  // namespace vx
