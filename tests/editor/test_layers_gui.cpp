// The layers as the main window draws them: Map_Redraw in each mode paints into the map
// picture's back buffer, and the overlay controls lie over it.
#include <QLabel>

#include "core/numbers.h"
#include "map/layer_alt_points.h"
#include "map/layer_objects.h"
#include "platform/qt/picture_box.h"
#include "tests/editor/frm_fixture.h"
#include "tests/map/layer_fixture.h"

namespace vx {
namespace {

class Layers_Gui_Test : public test::Frm_Test {
 protected:
  // Each test starts from an empty project in a 601 by 401 picture, with the grid shown in
  // 0xC0C0C0, the map bitmap hidden and the grid calibrated so that cell (3, 3) spans 40 to 60 on
  // both axes.
  void SetUp() override {
    ASSERT_TRUE(Start());
    frm->Pic->setGeometry(0, 30, 601, 401);
    test::Project_Empty();
    St.Show_Grid = 1;
    St.Show_Map_Bmp = 0;
    St.Grid_Colour = 0xC0C0C0;
    test::Grid_Calibrate(40, 40, 20);
    test::View_Place(601, 401, 1, 0, 0);
  }
  QRgb Px(int x, int y) const { return frm->Pic->Image().pixel(x, y); }
  // Passes a colour constant through Win_Color so it compares equal to a QRgb read from the
  // buffer.
  static QRgb Q(int32_t bgr) { return Win_Color(bgr).rgb(); }
};

// Solid red at x 201 and 202 on row 0, but only every other pixel at row 20, tells the grid's
// outer line from an inner dotted one; objects here are two pixels wide.
TEST_F(Layers_Gui_Test, AreaModeDrawsTheGridHatchingAndPlainObjects) {
  St.Mode_Lod_Areas = 1;
  const int32_t i = Lod_Area_Add();
  St.Lod_Areas[i].Key = test::Test_Cell_Key(3, 3);  // x 40 .. 60, y 40 .. 60
  test::Object_Make({{100, 200}, {300, 200}});
  frm->Map_Redraw();
  EXPECT_EQ(Px(201, 0), Q(Colour_Red)) << "the grid's north edge is an LOD8 line: solid red";
  EXPECT_EQ(Px(202, 0), Q(Colour_Red));
  EXPECT_EQ(Px(201, 20), Q(0xC0C0C0)) << "the next row line: dotted in the grid colour";
  EXPECT_EQ(Px(202, 20), qRgb(255, 255, 255));
  EXPECT_EQ(Px(47, 40), Q(Colour_Yellow)) << "the hatched cell";
  EXPECT_EQ(Px(47, 43), Q(Colour_Yellow));
  EXPECT_EQ(Px(48, 43), qRgb(255, 255, 255));
  EXPECT_EQ(Px(200, 200), Q(Colour_Red)) << "objects red";
  EXPECT_EQ(Px(200, 199), Q(Colour_Red)) << "two pixels wide";
}

// In object mode only the selected object is red and one pixel wide; the other is blue.
TEST_F(Layers_Gui_Test, ObjectModeDrawsTheSelectedObjectInRed) {
  St.Mode_Objects = 1;
  test::Object_Make({{100, 210}, {300, 210}});
  const int32_t sel = test::Object_Make({{100, 250}, {300, 250}});
  St.Object_Selected = 1;
  St.Sel_Object = sel;
  frm->Map_Redraw();
  EXPECT_EQ(Px(200, 210), Q(Colour_Blue));
  EXPECT_EQ(Px(200, 250), Q(Colour_Red));
  EXPECT_EQ(Px(201, 250), Q(Colour_Red));
  EXPECT_EQ(Px(201, 249), qRgb(255, 255, 255)) << "one pixel wide";
}

// With zoom 1.5 and the scroll centred, the expected marker positions are the selected object's
// last point (300, 250) times 1.5, that is (450, 375).
TEST_F(Layers_Gui_Test, RedrawPlacesOnlyTheMarkersOfObjectMode) {
  // An extension running from the last point of the selected object.
  St.Mode_Objects = 1;
  const int32_t sel = test::Object_Make({{100, 250}, {300, 250}});
  St.Object_Selected = 1;
  St.Sel_Object = sel;
  St.Sel_Point = 2;
  St.Tool_Extend = 1;
  St.Mouse_View_X = 350;
  St.Mouse_View_Y = 270;
  frm->Croix1->Set_X1(5);
  frm->Croix1->Set_Visible(true);
  Ln1_Show(2, 10, 10);
  Sel_Circle_Show(2);
  St.Zoom = 1.5;
  St.Scroll_X = St.Map_Width / 2.0 - St.View_Centre_X / 1.5;
  St.Scroll_Y = St.Map_Height / 2.0 - St.View_Centre_Y / 1.5;
  frm->Map_Redraw();
  EXPECT_TRUE(frm->Ln1->Visible());
  // The extension line starts at the scaled last point, while its far end stays at the mouse, x
  // 350.
  EXPECT_DOUBLE_EQ(frm->Ln1->X1(), 450);
  EXPECT_DOUBLE_EQ(frm->Ln1->Y1(), 375);
  EXPECT_DOUBLE_EQ(frm->Ln1->X2(), 350);
  EXPECT_TRUE(frm->Cercle->Visible());
  // 445 is 450 minus 5, which centres the selection circle on that point.
  EXPECT_DOUBLE_EQ(frm->Cercle->Left(), 445);
  EXPECT_FALSE(frm->Ln2->Visible());
  EXPECT_TRUE(frm->Croix1->Visible()) << "the aircraft cross is left alone";
  EXPECT_EQ(frm->Croix1->X1(), 5);
  EXPECT_EQ(Px(450, 375), Q(Colour_Red)) << "the overlay is not in the buffer, the object is";
  // In another mode the markers keep their place.
  St.Mode_Objects = 0;
  St.Mode_Lod_Areas = 1;
  St.Zoom = 1;
  // A redraw outside object mode at zoom 1 leaves the markers at their zoom 1.5 places.
  frm->Map_Redraw();
  EXPECT_DOUBLE_EQ(frm->Ln1->X1(), 450);
  EXPECT_TRUE(frm->Cercle->Visible());
}

TEST_F(Layers_Gui_Test, TextureModeStretchesThePicturesAndFramesTheSelectedOne) {
  St.Mode_Images = 1;
  QImage green(8, 8, QImage::Format_RGB32);
  green.fill(qRgb(0, 160, 0));
  frm->WPicIma.assign(2, QImage());
  frm->WPicIma[1] = green;
  // The first image is marked unused, so the drawn image is not the first entry and the unused one
  // must be skipped.
  const int32_t deleted = Image_Add();
  St.Images[deleted].In_Use = 0;
  const int32_t i = Image_Add();
  St.Images[i] = {1, 5, "t.bmp", 8, 8, 100, 100, 199, 149, {}};
  St.Image_Selected = 1;
  St.Sel_Image = i;
  frm->Map_Redraw();
  // The 8 by 8 picture is stretched over 100..199 by 100..149; white at (200, 150) shows both
  // bounds are inclusive.
  EXPECT_EQ(Px(100, 100), qRgb(0, 160, 0));
  EXPECT_EQ(Px(199, 149), qRgb(0, 160, 0));
  EXPECT_EQ(Px(200, 150), qRgb(255, 255, 255));
  for (Overlay_Line* l : {frm->LnHIma1, frm->LnHIma2, frm->LnVIma1, frm->LnVIma2}) EXPECT_TRUE(l->Visible());
  // The frame lines sit on the image's edges: the top line at y 100, the right line at x 199.
  EXPECT_EQ(frm->LnHIma1->Y1(), 100);
  EXPECT_EQ(frm->LnVIma2->X1(), 199);
  // Shown over the picture, red and 3 pixels wide; never in the buffer.
  const QImage shown = frm->Pic->grab().toImage();
  for (int dy = -1; dy <= 1; ++dy) EXPECT_EQ(shown.pixel(150, 100 + dy), qRgb(255, 0, 0)) << dy;
  EXPECT_EQ(Px(150, 99), qRgb(255, 255, 255));
}

TEST_F(Layers_Gui_Test, AltitudeModeDrawsCrossesAndTheLabelFollowsTheMouse) {
  St.Mode_Alt_Points = 1;
  St.Mesh_Lod = 4;
  const int32_t p = Alt_Point_Add();
  St.Alt_Points[p] = {1, 250, 250, 42.5f};
  frm->Map_Redraw();
  // Cross arms reach 3 pixels from the point at (250, 250), both across and up.
  EXPECT_EQ(Px(253, 250), Q(Colour_Red));
  EXPECT_EQ(Px(250, 247), Q(Colour_Red));
  EXPECT_EQ(Px(20, 21), qRgb(0, 0, 0)) << "the sub-grid, solid on the cell line";
  St.Mouse_View_X = 251;
  St.Mouse_View_Y = 249;
  Alt_Label_Update();
  EXPECT_TRUE(frm->LPtGrid->isVisibleTo(frm->Pic));
  EXPECT_EQ(frm->LPtGrid->text().toStdString(), "Altitude= 42.5");
  // The label sits 5 pixels right of and below the mouse at (251, 249).
  EXPECT_EQ(frm->LPtGrid->pos(), QPoint(256, 254));
  EXPECT_EQ(frm->LPtGrid->palette().color(QPalette::Window), Win_Color(Colour_Label_On_Point));
  // Updating the label also records which altitude point is under the mouse.
  EXPECT_EQ(St.Alt_Point_Index, p);
}

TEST_F(Layers_Gui_Test, ClassModeShowsTheTexturePreview) {
  // A water class with its texture in the simulator folder.
  St.Fs_Dir = app.File("FS") + "/";
  QImage tex(256, 256, QImage::Format_RGB888);
  tex.fill(qRgb(0, 0, 200));
  std::filesystem::create_directories(app.File("FS/Scenedb/world/Texture"));
  ASSERT_TRUE(tex.save(QString::fromStdString(app.File("FS/Scenedb/world/Texture/003b2wa1.bmp")), "BMP"));
  St.Mode_WC = 1;
  St.Show_Textures = 1;
  St.WC_Cells[WC_Cell_Add()] = {test::Test_Cell_Key(3, 3), 3};
  St.WC_Cells[WC_Cell_Add()] = {test::Test_Cell_Key(5, 3), 4};  // no texture: hatched
  frm->Map_Redraw();
  EXPECT_EQ(Px(45, 45), qRgb(0, 0, 200));
  // The texture covers (60, 60), one pixel past the cell's 40..60 span.
  EXPECT_EQ(Px(60, 60), qRgb(0, 0, 200)) << "over the first pixel of the next cells";
  // The class-4 cell has no texture file, so it gets grey hatching instead.
  EXPECT_EQ(Px(87, 40), Q(Colour_Grey));
  // After the redraw the preview picture is released and left null.
  EXPECT_TRUE(frm->WPicLCWC.isNull()) << "the preview picture is released";
}

}  // namespace
}  // namespace vx
