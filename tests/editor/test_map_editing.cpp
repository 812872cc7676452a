// Editing on the map with mouse and keyboard, driven as a user would: presses, releases and
// the Windows double-click sequence in view coordinates, with the record dialogs scripted.
// The view is placed so that view and map coordinates coincide.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <map>

#include "core/coordinates.h"
#include "core/grid.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "map/readout.h"
#include "map/redraw.h"
#include "map/view.h"
#include "map/layer_objects.h"
#include "map/object_edit.h"
#include "platform/qt/picture_box.h"
#include "tests/map/chain_check.h"
#include "tests/editor/frm_fixture.h"
#include "tests/map/layer_fixture.h"

namespace vx {
namespace {

using Pts = std::vector<std::pair<double, double>>;

class Editing_Test : public test::Frm_Test {
 protected:
  void SetUp() override {
    const std::string demo = Demo_Copy();
    ASSERT_TRUE(Start("\"" + demo + "\""));
    ASSERT_EQ(St.Project_Is_Open, 1);
    test::Project_Empty();
    St.Object_Id_Counter = 0;
    Identity_View();
    Register_Dialog("Frm_Route", [this] {
      ++route_shown;
      route_new.push_back(St.New_Object);
      if (route_answers.empty()) return;
      const bool ok = route_answers.front();
      route_answers.erase(route_answers.begin());
      if (!ok) return;
      St.Attr_Exchange = route_attr;
      St.Route_Result = 0;
    });
  }
  void TearDown() override { Unregister_All_Dialogs(); }
  void Identity_View() { test::View_Place(frm->Pic->Scale_Width(), frm->Pic->Scale_Height(), 1.0, 0, 0); }

  // What the window system delivers: the event goes to the widget under the pointer, at a
  // position of the map picture.
  QPoint In_Window(double x, double y) const {
    return frm->Pic->mapTo(frm.get(), QPoint(static_cast<int>(x), static_cast<int>(y)));
  }
  void Window_Move(double x, double y) { QTest::mouseMove(frm->windowHandle(), In_Window(x, y)); }
  void Window_Press(double x, double y) {
    QTest::mousePress(frm->windowHandle(), Qt::LeftButton, {}, In_Window(x, y));
    QTest::mouseRelease(frm->windowHandle(), Qt::LeftButton, {}, In_Window(x, y));
  }
  // Keys reach the focused map picture of the active main window.
  void Window_Key(int key, Qt::KeyboardModifiers mods = {}) {
    QApplication::setActiveWindow(frm.get());
    frm->Pic->setFocus();
    QTest::keyClick(frm->Pic, static_cast<Qt::Key>(key), mods);
  }
  void Objects_Mode() {
    frm->Cmd_Saisie_Routes_Click();
    ASSERT_EQ(St.Mode_Objects, 1);
  }
  int32_t Select(int32_t obj) {
    frm->Cmd_Sel_Route_Click();
    const auto& p = St.Points[St.Objects[obj].First_Point];
    Double_Click(p.X, p.Y);
    EXPECT_EQ(St.Sel_Object, obj);
    return obj;
  }
  static T_Obj_Attr Line_Attr() {
    T_Obj_Attr a;
    a.Surf_Shore = 2;
    a.Fermer_Line = 0;
    a.Text = "Chemin";
    return a;
  }
  bool Redrawn_Since_Marked() { return frm->Pic->Image().pixel(1, 1) != qRgb(1, 2, 3); }
  void Mark_Picture() {
    QImage mark(1, 1, QImage::Format_RGB32);
    mark.setPixel(0, 0, qRgb(1, 2, 3));
    frm->Pic->Stretch_Blt({1, 1, 1, 1}, mark, {0, 0, 1, 1});
  }

  int route_shown = 0;
  std::vector<int16_t> route_new;
  std::vector<bool> route_answers;
  T_Obj_Attr route_attr = Line_Attr();
};

TEST_F(Editing_Test, EnabledSetsOfEveryMode) {
  struct Row {
    void (Frm::*handler)();
    int16_t* flag;
    std::vector<const char*> enabled_sub;  // sub-tool buttons enabled besides the base
    QToolButton* Frm::*own;
  } rows[] = {
      {&Frm::Cmd_Saisie_Routes_Click, &St.Mode_Objects,
       {"Cmd_Sel_Route", "Cmd_New_Route", "Cmd_Ins_Pt_Route", "Cmd_Sel_Pt_Route", "Cmd_Extr_Pt_Route",
        "Cmd_Sup_Route_Ou_Pt", "Cmd_Tabul"},
       &Frm::Cmd_Saisie_Routes},
      {&Frm::Cmd_TrtArea_Click, &St.Mode_Lod_Areas, {}, &Frm::Cmd_TrtArea},
      {&Frm::Cmd_TrtCell_Click, &St.Mode_Lod8_Cells, {}, &Frm::Cmd_TrtCell},
      {&Frm::Cmd_Excl_Areas_Click, &St.Mode_Excl, {}, &Frm::Cmd_Excl_Areas},
      {&Frm::Cmd_LandClass_Click, &St.Mode_LC, {"Cmd_AffTexture"}, &Frm::Cmd_LandClass},
      {&Frm::Cmd_WaterClass_Click, &St.Mode_WC, {"Cmd_AffTexture"}, &Frm::Cmd_WaterClass},
      {&Frm::Cmd_TrtIma_Click, &St.Mode_Images, {"Cmd_New_Ima", "Cmd_Sel_Ima", "Cmd_Sup_Route_Ou_Pt"}, &Frm::Cmd_TrtIma},
      {&Frm::Cmd_TrtMesh_Click, &St.Mode_Alt_Points, {}, &Frm::Cmd_TrtMesh},
  };
  const std::map<std::string, QToolButton*> subs = {
      {"Cmd_AffTexture", frm->Cmd_AffTexture},     {"Cmd_New_Ima", frm->Cmd_New_Ima},
      {"Cmd_Sel_Ima", frm->Cmd_Sel_Ima},           {"Cmd_Sel_Crb_Ima", frm->Cmd_Sel_Crb_Ima},
      {"Cmd_Sel_Route", frm->Cmd_Sel_Route},       {"Cmd_New_Route", frm->Cmd_New_Route},
      {"Cmd_Ins_Pt_Route", frm->Cmd_Ins_Pt_Route}, {"Cmd_Sel_Pt_Route", frm->Cmd_Sel_Pt_Route},
      {"Cmd_Extr_Pt_Route", frm->Cmd_Extr_Pt_Route}, {"Cmd_Sup_Route_Ou_Pt", frm->Cmd_Sup_Route_Ou_Pt},
      {"Cmd_Tabul", frm->Cmd_Tabul}};
  St.Mesh_Confirmed = 1;
  for (const Row& r : rows) {
    Mark_Picture();
    (frm.get()->*r.handler)();
    EXPECT_EQ(*r.flag, 1);
    EXPECT_EQ(St.Mode_Objects + St.Mode_Lod_Areas + St.Mode_Lod8_Cells + St.Mode_Excl + St.Mode_LC + St.Mode_WC +
                  St.Mode_Images + St.Mode_Alt_Points,
              1);
    for (QToolButton* b : {frm->Cmd_Saisie_Routes, frm->Cmd_TrtArea, frm->Cmd_TrtCell, frm->Cmd_Excl_Areas,
                           frm->Cmd_LandClass, frm->Cmd_WaterClass, frm->Cmd_TrtIma, frm->Cmd_TrtMesh, frm->Cmd_FSUIPC})
      EXPECT_EQ(b->isEnabled(), b != frm.get()->*r.own) << b->objectName().toStdString();
    for (const auto& [name, b] : subs) {
      const bool want = std::find_if(r.enabled_sub.begin(), r.enabled_sub.end(),
                                     [&](const char* n) { return name == n; }) != r.enabled_sub.end();
      EXPECT_EQ(b->isEnabled(), want) << name << " after " << (frm.get()->*r.own)->objectName().toStdString();
    }
    EXPECT_EQ(frm->LPtGrid->isVisibleTo(frm.get()), r.flag == &St.Mode_Alt_Points);
    EXPECT_TRUE(Redrawn_Since_Marked());
    EXPECT_EQ(frm->Pic->cursor().shape(), Qt::CrossCursor);
  }
}

TEST_F(Editing_Test, APolygonOutsideItsTextureHoldsTheModeButTextureModeStillOpens) {
  Objects_Mode();
  const int32_t im = Image_Add();
  St.Images[im].In_Use = 1;
  St.Images[im].X2 = 100;
  St.Images[im].Y2 = 100;
  T_Obj_Attr a;
  a.Linked_Image = St.Images[im].Image_Id;
  test::Object_Make({{50, 50}, {150, 50}, {50, 90}}, a);
  ui.Answer(IDOK);
  frm->Cmd_TrtCell_Click();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].Prompt.find("(130)"), std::string::npos);
  EXPECT_EQ(St.Mode_Lod8_Cells, 0);
  EXPECT_EQ(St.Mode_Objects, 1);
  frm->Cmd_TrtIma_Click();
  EXPECT_EQ(St.Mode_Images, 1);
  // Alt+R is refused as the button is, and fires no pick in the mode that stays.
  ui.Answer(IDOK);
  St.Image_Pick_Pending = 1;
  frm->Form_KeyDown('R', Shift_Alt);
  EXPECT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(St.Mode_Images, 1);
  EXPECT_EQ(St.Tool_Select_Object, 0);
  EXPECT_EQ(St.Image_Pick_Pending, 1);
}

TEST_F(Editing_Test, ReMeshButtonAsksForItsParametersUntilConfirmed) {
  int shown = 0;
  bool confirm = false;
  Register_Dialog("Frm_Mesh", [&] {
    ++shown;
    if (confirm) St.Mesh_Confirmed = 1;
  });
  St.Mesh_Confirmed = 0;
  frm->Cmd_TrtMesh_Click();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(St.Mode_Alt_Points, 0);
  EXPECT_EQ(St.Mode_Lod_Areas, 1);
  confirm = true;
  frm->Cmd_TrtMesh_Click();
  frm->Cmd_TrtArea_Click();
  frm->Cmd_TrtMesh_Click();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(St.Mode_Alt_Points, 1);
}

TEST_F(Editing_Test, CreateALineExtendItAndCancelANewObject) {
  Objects_Mode();
  // Cancelled: nothing is created and the tool is disarmed.
  route_answers = {false};
  frm->Cmd_New_Route_Click();
  Press(100, 100);
  EXPECT_EQ(St.Object_Count, 1);
  EXPECT_EQ(St.Points_Used, 0);
  EXPECT_EQ(St.Object_Id_Counter, 0);
  EXPECT_EQ(St.New_Object, 0);
  Press(120, 100);
  EXPECT_EQ(route_shown, 1);

  route_answers = {true};
  frm->Cmd_New_Route_Click();
  Press(100, 100);
  ASSERT_EQ(St.Object_Count, 2);
  EXPECT_EQ(route_new, (std::vector<int16_t>{1, 1}));
  EXPECT_EQ(St.Objects[2].Object_Id, 1);
  EXPECT_EQ(St.Objects[2].Attr.Text, "Chemin");
  Press(200, 100);
  Press(200, 180, Button_Middle);  // not left: the attribute dialog, which is cancelled
  Press(250, 150);
  EXPECT_EQ(route_shown, 3);
  EXPECT_TRUE(test::Chain_Sound(2));
  EXPECT_EQ(test::Chain_Points(2), (Pts{{100, 100}, {200, 100}, {250, 150}}));
  EXPECT_TRUE(frm->Cercle->Visible());
  // Escape ends the extension: its last point stays selected, ready to be grabbed.
  frm->Pic_KeyDown(27, 0);
  EXPECT_EQ(St.Tool_Extend, 0);
  EXPECT_EQ(St.Tool_Select_Point, 1);
  EXPECT_EQ(St.Move_Ready, 1);

  // Extending from the first point puts the new points before it.
  frm->Cmd_Extr_Pt_Route_Click();
  Press(500, 500);  // a press while the end is not picked does nothing
  EXPECT_EQ(St.Objects[2].Point_Count, 3);
  Double_Click(90, 95);
  EXPECT_EQ(St.Sel_Point, St.Objects[2].First_Point);
  Press(50, 50);
  Press(20, 60);
  EXPECT_TRUE(test::Chain_Sound(2));
  EXPECT_EQ(test::Chain_Points(2), (Pts{{20, 60}, {50, 50}, {100, 100}, {200, 100}, {250, 150}}));
  // And from the last point after it.
  frm->Cmd_Extr_Pt_Route_Click();
  Double_Click(240, 160);
  Press(300, 150);
  EXPECT_TRUE(test::Chain_Sound(2));
  EXPECT_EQ(test::Chain_Points(2).back(), (std::pair<double, double>{300, 150}));
  EXPECT_EQ(St.Objects[2].Point_Count, 6);
  // A selection that is not an end (a damaged state) is never extended.
  St.Sel_Point = St.Points[St.Objects[2].First_Point].Next;
  Press(400, 400);
  EXPECT_EQ(St.Objects[2].Point_Count, 6);
  EXPECT_TRUE(test::Chain_Sound(2));
}

TEST_F(Editing_Test, APressOutsideTheGridLandsOnItsEdge) {
  Objects_Mode();
  route_answers = {true};
  frm->Cmd_New_Route_Click();
  Press(St.Grid_West_X - 30, 200);
  ASSERT_EQ(St.Object_Count, 2);
  EXPECT_DOUBLE_EQ(St.Points[St.Objects[2].First_Point].X, St.Grid_West_X);
  EXPECT_DOUBLE_EQ(St.Points[St.Objects[2].First_Point].Y, 200);
}

TEST_F(Editing_Test, InsertThenGrabAndDrop) {
  Objects_Mode();
  const int32_t o = test::Object_Make({{100, 100}, {300, 100}, {300, 300}}, Line_Attr());
  Select(o);
  frm->Cmd_Ins_Pt_Route_Click();
  EXPECT_EQ(St.Pick_Pending, 1);
  Double_Click(200, 110);
  EXPECT_EQ(St.Insert_At_Start, 0);
  EXPECT_TRUE(frm->Ln1->Visible());
  EXPECT_TRUE(frm->Ln2->Visible());
  Press(200, 80);
  EXPECT_TRUE(test::Chain_Sound(o));
  EXPECT_EQ(test::Chain_Points(o), (Pts{{100, 100}, {200, 80}, {300, 100}, {300, 300}}));
  EXPECT_FALSE(frm->Ln1->Visible());
  // The inserted point is grabbed by the next press and dropped by the one after.
  Press(200, 80);
  EXPECT_EQ(St.Move_Ready, 0);
  EXPECT_TRUE(frm->Ln1->Visible());
  EXPECT_TRUE(frm->Ln2->Visible());
  frm->Pic_MouseMove(0, 0, 210, 60);
  EXPECT_EQ(frm->Ln1->X2(), 210);
  Press(210, 60);
  EXPECT_EQ(test::Chain_Points(o)[1], (std::pair<double, double>{210, 60}));
  EXPECT_EQ(St.Move_Ready, 1);
  // An open line never inserts on the way back from its last point to its first.
  frm->Cmd_Ins_Pt_Route_Click();
  Double_Click(150, 250);
  EXPECT_EQ(St.Insert_At_Start, 0);
  Press(150, 250);
  EXPECT_TRUE(test::Chain_Sound(o));
  EXPECT_EQ(test::Chain_Points(o).front(), (std::pair<double, double>{100, 100}));
  // A polygon does.
  St.Objects[o].Attr.Surf_Shore = 0;
  frm->Cmd_Ins_Pt_Route_Click();
  Double_Click(150, 145);
  EXPECT_EQ(St.Insert_At_Start, 1);
  Press(150, 145);
  EXPECT_TRUE(test::Chain_Sound(o));
  EXPECT_EQ(test::Chain_Points(o).front(), (std::pair<double, double>{150, 145}));
}

TEST_F(Editing_Test, AMovedPointIsDrawnAndPickedWhereItWent) {
  Objects_Mode();
  const int32_t o = test::Object_Make({{100, 100}, {300, 100}, {300, 300}}, Line_Attr());
  const int32_t other = test::Object_Make({{600, 600}, {650, 650}}, Line_Attr());
  Select(o);
  frm->Cmd_Sel_Pt_Route_Click();
  Double_Click(300, 110);
  ASSERT_EQ(St.Sel_Point, St.Points[St.Objects[o].First_Point].Next);
  Press(300, 100);  // grab
  Press(700, 640);  // drop: the map is drawn again
  ASSERT_EQ(test::Chain_Points(o), (Pts{{100, 100}, {700, 640}, {300, 300}}));
  // The selected object is red along its new segments, and its old one is gone.
  const QImage& img = frm->Pic->Image();
  EXPECT_EQ(img.pixel(400, 370), qRgb(255, 0, 0));
  EXPECT_NE(img.pixel(200, 100), qRgb(255, 0, 0));
  // The point is nearer to a click beside it than the other object is.
  EXPECT_EQ(Nearest_Object(700, 643), o);
  EXPECT_EQ(Nearest_Object(640, 650), other);
}

TEST_F(Editing_Test, EscapeReleasesAGrabbedPointWhereItWas) {
  Objects_Mode();
  const int32_t o = test::Object_Make({{100, 100}, {300, 100}});
  Select(o);
  frm->Cmd_Sel_Pt_Route_Click();
  Double_Click(290, 110);
  EXPECT_EQ(St.Sel_Point, St.Objects[o].Last_Point);
  Press(400, 400);  // grab
  frm->Pic_MouseMove(0, 0, 350, 350);
  frm->Pic_KeyDown(27, 0);
  EXPECT_FALSE(frm->Ln1->Visible());
  EXPECT_EQ(test::Chain_Points(o), (Pts{{100, 100}, {300, 100}}));
  Press(350, 350);
  EXPECT_EQ(test::Chain_Points(o), (Pts{{100, 100}, {300, 100}}));
}

TEST_F(Editing_Test, RightPressEditsTheSelectedObjectsAttributes) {
  Objects_Mode();
  const int32_t o = test::Object_Make({{100, 100}, {300, 100}});
  Press(10, 10, Button_Right);  // nothing selected: no dialog
  EXPECT_EQ(route_shown, 0);
  Select(o);
  route_answers = {false, true};
  Press(10, 10, Button_Right);
  EXPECT_EQ(St.Objects[o].Attr.Text, "");
  Press(10, 10, Button_Right);
  EXPECT_EQ(St.Objects[o].Attr.Text, "Chemin");
  EXPECT_EQ(route_new, (std::vector<int16_t>{0, 0}));
}

TEST_F(Editing_Test, DeletingAnObjectNeedsYes) {
  struct Case {
    int answer;
    bool deleted;
  } cases[] = {{IDYES, true}, {IDNO, false}, {IDCANCEL, false}};
  Objects_Mode();
  for (const Case& c : cases) {
    test::Project_Empty();
    test::Object_Make({{10, 10}, {20, 20}});
    const int32_t o = test::Object_Make({{100, 100}, {300, 100}});
    test::Object_Make({{500, 500}, {600, 500}});
    St.Object_Selected = 1;
    St.Sel_Object = o;
    ui.Answer(c.answer);
    frm->Pic_KeyDown(46, 0);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_NE(ui.boxes.back().Prompt.find("(20)"), std::string::npos);
    EXPECT_EQ(St.Object_Count, c.deleted ? 3 : 4) << c.answer;
    EXPECT_EQ(St.Objects[3].Point_Count, 2);
    EXPECT_DOUBLE_EQ(St.Points[St.Objects[3].First_Point].X, c.deleted ? 500 : 100);
    EXPECT_EQ(St.Object_Selected, c.deleted ? 0 : 1);
  }
}

// A double-click right on a road's long straight segment selects the road, though another
// object's vertex lies nearer than any of the road's; between lines as near, the nearer vertex
// decides. The delete box then names the object it would delete. Through the main window.
TEST_F(Editing_Test, ADoubleClickOnALongSegmentSelectsItsObjectAndTheDeleteBoxNamesIt) {
  Objects_Mode();
  T_Obj_Attr road = Line_Attr(), river = Line_Attr();
  road.Text = "Route des Crêtes";
  river.Text = "Rivière";
  const int32_t r = test::Object_Make({{100, 300}, {700, 300}}, road);
  const int32_t v = test::Object_Make({{400, 340}, {460, 520}, {520, 700}}, river);
  St.Objects[r].Object_Id = 17;
  St.Objects[v].Object_Id = 18;
  struct Case {
    double x, y;
    int32_t want;
  } cases[] = {{400, 300, r},  // on the road, 300 px from its ends, 40 px from the river's vertex
               {402, 305, r},
               {400, 335, v},  // beside the river's vertex
               {250, 301, r}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    frm->Cmd_Sel_Route_Click();  // the pick tool serves one pick
    QTest::mouseDClick(frm->windowHandle(), Qt::LeftButton, {}, In_Window(c.x, c.y));
    EXPECT_EQ(St.Sel_Object, c.want);
  }
  frm->Cmd_Sel_Route_Click();
  QTest::mouseDClick(frm->windowHandle(), Qt::LeftButton, {}, In_Window(400, 300));
  ASSERT_EQ(St.Sel_Object, r);
  ui.Answer(IDNO);
  Window_Key(Qt::Key_Delete);
  ASSERT_FALSE(ui.boxes.empty());
  EXPECT_TRUE(ui.boxes.back().Prompt.ends_with("\r\n#17 Route des Crêtes")) << ui.boxes.back().Prompt;
  EXPECT_EQ(St.Objects[r].Point_Count, 2);
}

// Two lines as near to the pointer: the one with the nearer vertex is picked, whatever their order.
TEST_F(Editing_Test, BetweenLinesAsNearTheNearerVertexDecides) {
  Objects_Mode();
  for (bool far_first : {true, false}) {
    SCOPED_TRACE(far_first);
    test::Project_Empty();
    // Both pass 10 px from (300, 300); the second's end is 20 px from it, the first's 200 px.
    const Pts far{{100, 310}, {500, 310}}, near{{320, 290}, {280, 290}};
    const int32_t a = test::Object_Make(far_first ? far : near, Line_Attr());
    const int32_t b = test::Object_Make(far_first ? near : far, Line_Attr());
    EXPECT_EQ(Nearest_Object(300, 300), far_first ? b : a);
  }
}

TEST_F(Editing_Test, DeletingPoints) {
  Objects_Mode();
  const int32_t o = test::Object_Make({{100, 100}, {200, 100}, {300, 100}});
  const int32_t used = St.Points_Used;
  Select(o);
  frm->Cmd_Sel_Pt_Route_Click();
  Double_Click(200, 100);
  frm->Cmd_Sup_Route_Ou_Pt_Click();  // no question for a point of a longer object
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(test::Chain_Sound(o));
  EXPECT_EQ(test::Chain_Points(o), (Pts{{100, 100}, {300, 100}}));
  EXPECT_EQ(St.Points_Used, used);
  frm->Cmd_Sel_Pt_Route_Click();
  Double_Click(100, 100);
  frm->Cmd_Sup_Route_Ou_Pt_Click();
  EXPECT_EQ(test::Chain_Points(o), (Pts{{300, 100}}));
  EXPECT_TRUE(test::Chain_Sound(o));
  // The last point asks about the whole object.
  frm->Cmd_Sel_Pt_Route_Click();
  Double_Click(300, 100);
  ui.Answer(IDNO);
  frm->Cmd_Sup_Route_Ou_Pt_Click();
  EXPECT_EQ(St.Object_Count, 2);
  frm->Cmd_Sel_Pt_Route_Click();
  Double_Click(300, 100);
  ui.Answer(IDYES);
  frm->Cmd_Sup_Route_Ou_Pt_Click();
  EXPECT_EQ(St.Object_Count, 1);
  EXPECT_EQ(ui.boxes.size(), 2u);
}

TEST_F(Editing_Test, TabWalksObjectsAndPoints) {
  Objects_Mode();
  const int32_t a = test::Object_Make({{100, 100}, {200, 100}});
  Object_Add();  // no points
  const int32_t c = test::Object_Make({{900, 900}});
  frm->Cmd_Tabul_Click();
  EXPECT_EQ(St.Sel_Object, a);
  frm->Cmd_Tabul_Click();
  EXPECT_EQ(St.Sel_Object, c);
  frm->Cmd_Tabul_Click();
  EXPECT_EQ(St.Sel_Object, a);
  // Points: on, and round from the last to the first.
  Identity_View();
  frm->Cmd_Sel_Pt_Route_Click();
  Double_Click(200, 100);
  frm->Form_KeyDown('T', Shift_Alt);
  EXPECT_EQ(St.Sel_Point, St.Objects[a].First_Point);
  EXPECT_EQ(St.Move_Ready, 1);
  frm->Cmd_Tabul_Click();
  EXPECT_EQ(St.Sel_Point, St.Objects[a].Last_Point);
}

TEST_F(Editing_Test, AltShortcutsPickAtTheMouse) {
  const int32_t a = test::Object_Make({{100, 100}, {200, 100}});
  const int32_t b = test::Object_Make({{400, 400}, {500, 400}, {500, 500}});
  frm->Pic_MouseMove(0, 0, 480, 390);
  frm->Form_KeyDown('R', Shift_Alt);  // object mode, then the select tool picks
  EXPECT_EQ(St.Mode_Objects, 1);
  EXPECT_EQ(St.Sel_Object, b);
  frm->Pic_MouseMove(0, 0, 110, 110);
  frm->Form_KeyDown('S', Shift_Alt);
  EXPECT_EQ(St.Sel_Object, a);
  frm->Form_KeyDown('O', Shift_Alt);
  EXPECT_EQ(St.Sel_Point, St.Objects[a].First_Point);
  frm->Form_KeyDown('A', Shift_Alt);
  EXPECT_EQ(St.Tool_Extend, 1);
  EXPECT_EQ(St.Pick_Pending, 0);
  // Alt+N opens the dialog at once and starts the object at the mouse.
  route_answers = {true};
  frm->Pic_MouseMove(0, 0, 700, 300);
  frm->Form_KeyDown('N', Shift_Alt);
  ASSERT_EQ(St.Object_Count, 4);
  EXPECT_EQ(test::Chain_Points(4), (Pts{{700, 300}}));
  // Ctrl+Right nudges the selection by 5 screen pixels.
  St.Zoom = 2;
  frm->Form_KeyDown(39, Shift_Ctrl);
  EXPECT_EQ(test::Chain_Points(4), (Pts{{702.5, 300}}));
  frm->Form_KeyDown(39, Shift_Ctrl | Shift_Shift);
  EXPECT_EQ(test::Chain_Points(4), (Pts{{702.5, 300}}));
  // The button of the active mode is disabled: its shortcut does nothing.
  frm->Cmd_Excl_Areas_Click();
  Mark_Picture();
  frm->Form_KeyDown('E', Shift_Alt);
  EXPECT_FALSE(Redrawn_Since_Marked());
}

// Alt with the keypad's plus or minus zooms; the main keyboard's plus and minus are other keys.
TEST_F(Editing_Test, AltPlusAndMinusZoomFromTheKeypadOnly) {
  double out = 1, in = 1;
  ASSERT_TRUE(Zoom_Out_Step(out));
  ASSERT_TRUE(Zoom_In_Step(in));
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    double zoom;
  } cases[] = {
      {"main minus", Qt::Key_Minus, Qt::AltModifier, 1},
      {"main plus", Qt::Key_Plus, Qt::AltModifier, 1},
      {"keypad minus", Qt::Key_Minus, Qt::AltModifier | Qt::KeypadModifier, out},
      {"keypad plus", Qt::Key_Plus, Qt::AltModifier | Qt::KeypadModifier, in},
      {"keypad minus without Alt", Qt::Key_Minus, Qt::KeypadModifier, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    St.Zoom = 1;
    Window_Key(c.key, c.mods);
    EXPECT_DOUBLE_EQ(St.Zoom, c.zoom);
  }
}

TEST_F(Editing_Test, MouseMoveReadoutAndBandsWithoutRedraw) {
  // The grid's west edge inside the picture: view = map + 200.
  test::View_Place(frm->Pic->Scale_Width(), frm->Pic->Scale_Height(), 1.0, -200, -200);
  Objects_Mode();
  const int32_t o = test::Object_Make({{100, 100}, {200, 100}});
  St.Object_Selected = 1;
  St.Sel_Object = o;
  frm->Cmd_Extr_Pt_Route_Click();
  Double_Click(410, 300);
  ASSERT_EQ(St.Sel_Point, St.Objects[o].Last_Point);
  Mark_Picture();
  frm->Pic_MouseMove(0, 0, 460, 340);
  EXPECT_FALSE(Redrawn_Since_Marked());
  EXPECT_EQ(frm->Ln1->X2(), 460);
  EXPECT_EQ(frm->Ln1->Y2(), 340);
  EXPECT_EQ(frm->L_MouseBmp->text().toStdString(), "Mouse 260x140");
  EXPECT_FALSE(frm->LLatDec->text().isEmpty());
  EXPECT_TRUE(frm->L_CustomBmp->text().endsWith("xx.Bmp"));
  // West of the grid: blank labels, bands frozen, the position taken from the edge.
  frm->Pic_MouseMove(0, 0, St.Grid_West_X + 200 - 50, 340);
  EXPECT_EQ(St.Click_Map_X, Round_Sym(St.Grid_West_X));
  for (QLabel* l : {frm->L_MouseBmp, frm->LLat, frm->LLon, frm->LLatDec, frm->LLonDec, frm->L_NumCell_Area,
                    frm->L_CustomBmp})
    EXPECT_TRUE(l->text().isEmpty());
  EXPECT_EQ(frm->Ln1->X2(), 460);
}

// Every read-out holds the longest text it can show, in its own font and with either
// decimal separator; the status row keeps its order with 2 pixels between neighbours.
TEST_F(Editing_Test, ReadOutsHoldTheirLongestTexts) {
  struct Case {
    QLabel* label;
    std::string text;
  };
  std::vector<Case> cases;
  const char kept = Decimal_Separator();
  for (char sep : {',', '.'}) {
    Set_Decimal_Separator(sep);
    for (float alt : {1234.5f, -998.9999f, 29999.99f, -8888888.f, -0.0008888888f, -8.888888e-38f, -3.402823e38f})
      cases.push_back({frm->LPtGrid, "Altitude= " + Trim_Var(alt)});
    for (double deg : {-89.99999999, -88.8888888})
      cases.push_back({frm->LLatDec, Degrees_Cut_7(deg)});
    for (double deg : {-179.99999999, -178.8888888})
      cases.push_back({frm->LLonDec, Degrees_Cut_7(deg)});
  }
  Set_Decimal_Separator(kept);
  // Map pixels of a 5-digit map, and of the grid's margin west of and above it.
  for (int32_t v : {99999, -99999, 999999, -999999, -888888})
    cases.push_back({frm->L_MouseBmp, "Mouse " + std::to_string(v) + "x" + std::to_string(v)});
  for (double deg : {-89.9999999, -88.8888})
    cases.push_back({frm->LLat, Format_Lat_DMS(deg)});
  for (double deg : {-179.9999999, -178.8888})
    cases.push_back({frm->LLon, Format_Lon_DMS(deg)});
  cases.push_back({frm->L_NumCell_Area, "C: 767-511  A: 31-31  x,y 255-255"});
  cases.push_back({frm->L_NumCell_Area, "C: 688-488  A: 28-28  x,y 248-248"});
  std::string key;
  ASSERT_TRUE(Cell_Key_Digits(767, 511, 31, 31, key));
  cases.push_back({frm->L_CustomBmp, key + "xx.Bmp"});
  for (const Case& c : cases) {
    c.label->setText(QString::fromStdString(c.text));
    const QSize need = c.label->sizeHint();
    EXPECT_LE(need.width(), c.label->width()) << c.label->objectName().toStdString() << " " << c.text;
    EXPECT_LE(need.height(), c.label->height()) << c.label->objectName().toStdString() << " " << c.text;
  }

  QLabel* row[] = {frm->L_MouseBmp, frm->LLat,      frm->LLon,           frm->L_LLatDec, frm->LLatDec,
                   frm->L_LLonDec,  frm->LLonDec,   frm->L_NumCell_Area, frm->L_CustomBmp};
  EXPECT_EQ(row[0]->x(), 2);
  for (std::size_t i = 1; i < std::size(row); ++i)
    EXPECT_EQ(row[i]->x(), row[i - 1]->x() + row[i - 1]->width() + 2) << row[i]->objectName().toStdString();
  for (QLabel* l : row) EXPECT_EQ(l->y() + l->height(), frm->L_MouseBmp->parentWidget()->height());
}

TEST_F(Editing_Test, CellDialogsOpenInsideTheGridExceptExclusions) {
  std::vector<std::string> shown;
  for (const char* name : {"Frm_LOD", "Frm_LOD8", "Frm_Excl", "Frm_LC", "Frm_WC"})
    Register_Dialog(name, [&shown, name] { shown.push_back(name); });
  struct Case {
    void (Frm::*mode)();
    const char* dialog;
    bool opens_outside;
  } cases[] = {{&Frm::Cmd_TrtCell_Click, "Frm_LOD8", false}, {&Frm::Cmd_TrtArea_Click, "Frm_LOD", false},
               {&Frm::Cmd_Excl_Areas_Click, "Frm_Excl", true},  {&Frm::Cmd_LandClass_Click, "Frm_LC", false},
               {&Frm::Cmd_WaterClass_Click, "Frm_WC", false}};
  for (const Case& c : cases) {
    (frm.get()->*c.mode)();
    shown.clear();
    Double_Click(500, 500);
    EXPECT_EQ(shown, std::vector<std::string>{c.dialog});
    shown.clear();
    St.Click_Map_X = static_cast<int32_t>(St.Grid_West_X) - 1;
    frm->Pic_DblClick();
    EXPECT_EQ(shown.size(), c.opens_outside ? 1u : 0u) << c.dialog;
  }
}

class Texture_Test : public Editing_Test {
 protected:
  void SetUp() override {
    Editing_Test::SetUp();
    texture = app.File("demo/Texture_é.bmp");
    std::filesystem::copy_file(std::string(VX_DEMO_DIR) + "/Demo_Texture.bmp", texture);
    Register_Dialog("Frm_Ima", [this] {
      if (ima_file.empty()) return;
      if (St.Image_Dialog_Mode == 1) {
        const int32_t i = Image_Add();
        St.Images[i].In_Use = 1;
        St.Images[i].Texture_File = ima_file;
        St.Images[i].Bmp_Width = ima_size;
        St.Images[i].Bmp_Height = ima_size;
      } else {
        St.Images[St.Sel_Image].Texture_File = ima_file;
      }
      St.Ima_Result = 0;
    });
    frm->Cmd_TrtIma_Click();
  }
  void Create_At(double x, double y) {
    ima_file = texture;
    frm->Cmd_New_Ima_Click();
    frm->Pic_MouseMove(0, 0, x, y);
    frm->Pic_MouseDown(Button_Left, 0, x, y);
    frm->Pic_MouseUp(Button_Left, 0, x, y);
  }
  std::string texture, ima_file;
  int32_t ima_size = 64;
};

// One map pixel per texture pixel, centred on the press; the rectangle is inclusive.
TEST_F(Texture_Test, ANewTextureIsCentredOnThePress) {
  struct Case {
    int32_t size;
    double x1, x2, y1, y2;
  } cases[] = {{256, 872, 1127, 372, 627}, {255, 872.5, 1126.5, 372.5, 626.5}, {64, 968, 1031, 468, 531}};
  for (const Case& c : cases) {
    ima_size = c.size;
    ima_file = texture;
    frm->Cmd_New_Ima_Click();
    frm->Pic_MouseDown(Button_Left, 0, 1000, 500);
    ASSERT_EQ(St.Image_Dragging, 1);
    frm->Pic_MouseUp(Button_Left, 0, 1000, 500);
    const T_Placed_Image& im = St.Images[St.Image_Count];
    EXPECT_EQ(im.X1, c.x1) << c.size;
    EXPECT_EQ(im.X2, c.x2) << c.size;
    EXPECT_EQ(im.Y1, c.y1) << c.size;
    EXPECT_EQ(im.Y2, c.y2) << c.size;
  }
  EXPECT_EQ(St.Image_Count, 3);
  // Cancelled after the new-texture button: no creation is left armed.
  ima_file.clear();
  frm->Cmd_New_Ima_Click();
  frm->Pic_MouseDown(Button_Left, 0, 1000, 500);
  EXPECT_EQ(St.Image_Dialog_Mode, 0);
  EXPECT_EQ(St.Image_Count, 3);
}

TEST_F(Texture_Test, CreateDragBindAndDelete) {
  Create_At(300, 200);
  ASSERT_EQ(St.Image_Count, 1);
  const T_Placed_Image& im = St.Images[1];
  EXPECT_EQ(im.X1, 268);
  EXPECT_EQ(im.X2, 331);
  EXPECT_EQ(im.Y1, 168);
  EXPECT_EQ(im.Y2, 231);
  EXPECT_EQ(St.Image_Dragging, 0);
  EXPECT_FALSE(frm->WPicIma.at(0).isNull());
  EXPECT_TRUE(frm->Cmd_Sel_Crb_Ima->isEnabled());
  // Drag the whole rectangle by its middle.
  frm->Pic_MouseMove(0, 0, 300, 200);
  EXPECT_EQ(St.Image_Handle, "II");
  frm->Pic_MouseDown(Button_Left, 0, 300, 200);
  frm->Pic_MouseMove(0, 0, 310, 197);
  EXPECT_EQ(im.X1, 268);  // only the release stores the rectangle
  frm->Pic_MouseUp(Button_Left, 0, 310, 197);
  EXPECT_EQ(im.X1, 278);
  EXPECT_EQ(im.Y1, 165);

  // Bind a VTP1 polygon: pick it, then a right press asks.
  T_Obj_Attr a;
  a.Lwm_Vtp2 = 2;
  a.Vtp1_Spec_Nor = 0;
  const int32_t o = test::Object_Make({{290, 180}, {320, 180}, {300, 220}}, a);
  frm->Cmd_Sel_Crb_Ima_Click();
  Double_Click(300, 200);
  EXPECT_EQ(St.Link_Object, o);
  ui.Answer(IDNO);
  Press(300, 200, Button_Right);
  EXPECT_EQ(St.Objects[o].Attr.Linked_Image, 0);
  ui.Answer(IDYES);
  Press(300, 200, Button_Right);
  EXPECT_EQ(St.Objects[o].Attr.Linked_Image, im.Image_Id);
  EXPECT_NE(ui.boxes.back().Prompt.find("attacher"), std::string::npos);
  // Deleting the texture unbinds its polygons.
  frm->Pic_KeyDown(46, 0);
  EXPECT_EQ(St.Images[1].In_Use, 0);
  EXPECT_EQ(St.Image_Count, 1);
  EXPECT_EQ(St.Objects[o].Attr.Linked_Image, 0);
  EXPECT_EQ(St.Objects[o].Attr.Lwm_Vtp2, 0);
  EXPECT_EQ(St.Objects[o].Attr.Vtp1_Spec_Nor, 1);
  EXPECT_TRUE(frm->WPicIma.at(0).isNull());
}

// A command in the middle of a drag ends it where the texture was: the button is up once a
// box or a menu has taken the mouse, and the next click elsewhere must not move it there.
TEST_F(Texture_Test, ACommandEndsARunningDrag) {
  struct Command {
    const char* name;
    std::function<void()> run;
  };
  const Command commands[] = {
      {"Quit, then Annuler", [this] { ui.Answer(IDCANCEL); frm->Mnu_File_Quit->trigger(); }},
      {"close box, then Annuler", [this] { ui.Answer(IDCANCEL); frm->close(); }},
      {"grid button", [this] { frm->Cmd_Grid->click(); }},
      {"Alt and keypad plus", [this] { frm->Form_KeyDown(107, Shift_Alt); }},
  };
  for (bool just_created : {false, true})
    for (const Command& c : commands) {
      SCOPED_TRACE(std::string(c.name) + (just_created ? ", new texture on the pointer" : ", drag by the middle"));
      Identity_View();
      Create_At(300, 200);
      if (just_created) {
        // Created without its release: it hangs on the pointer.
        ima_file = texture;
        frm->Cmd_New_Ima_Click();
        frm->Pic_MouseMove(0, 0, 500, 400);
        frm->Pic_MouseDown(Button_Left, 0, 500, 400);
      } else {
        frm->Pic_MouseMove(0, 0, 300, 200);
        ASSERT_EQ(St.Image_Handle, "II");
        frm->Pic_MouseDown(Button_Left, 0, 300, 200);
      }
      ASSERT_EQ(St.Image_Dragging, 1);
      const T_Placed_Image before = St.Images[St.Sel_Image];
      frm->Pic_MouseMove(Button_Left, 0, St.Mouse_View_X + 20, St.Mouse_View_Y + 10);
      c.run();
      ASSERT_EQ(St.Project_Is_Open, 1);
      EXPECT_EQ(St.Image_Dragging, 0);
      // The next click, far away.
      frm->Pic_MouseMove(0, 0, 800, 600);
      frm->Pic_MouseDown(Button_Left, 0, 800, 600);
      frm->Pic_MouseUp(Button_Left, 0, 800, 600);
      const T_Placed_Image& im = St.Images[St.Sel_Image];
      EXPECT_EQ(im.X1, before.X1);
      EXPECT_EQ(im.Y1, before.Y1);
      EXPECT_EQ(im.X2, before.X2);
      EXPECT_EQ(im.Y2, before.Y2);
      EXPECT_EQ(St.Image_Selected, 1);
      EXPECT_EQ(St.Image_Dragging, 0);
    }
}

TEST_F(Texture_Test, ATextureThatCannotBeReadIsRefused) {
  std::filesystem::resize_file(texture, 10);
  ui.Answer(IDOK);
  Create_At(300, 200);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].Prompt.find("(124)"), std::string::npos);
  EXPECT_EQ(St.Image_Count, 1);
  EXPECT_EQ(St.Images[1].In_Use, 0);
  EXPECT_EQ(St.Image_Selected, 0);
  EXPECT_FALSE(frm->Cmd_Sel_Crb_Ima->isEnabled());
  // A release after it changes nothing.
  frm->Pic_MouseUp(Button_Left, 0, 10, 10);
  EXPECT_EQ(St.Images[1].X1, 0);
}

TEST_F(Texture_Test, AFailedModificationKeepsTheOldTexture) {
  Create_At(300, 200);
  const QImage before = frm->WPicIma.at(0);
  ima_file = app.File("missing.bmp");
  ui.Answer(IDOK);
  Press(300, 200, Button_Right);
  EXPECT_NE(ui.boxes.back().Prompt.find("(124)"), std::string::npos);
  EXPECT_EQ(St.Images[1].Texture_File, texture);
  EXPECT_EQ(frm->WPicIma.at(0), before);
  EXPECT_EQ(St.Images[1].X1, 268);
}

// The altitude read-out follows 5 pixels right of and below the pointer, so a quick move
// lands on it: the map must still see the move, for the read-out, the press and Delete.
TEST_F(Editing_Test, AltitudeLabelLetsTheMouseThrough) {
  St.Mesh_Confirmed = 1;
  frm->Cmd_TrtMesh_Click();
  ASSERT_EQ(St.Mode_Alt_Points, 1);
  Register_Dialog("Frm_PtGrid", [] {
    T_Alt_Point& p = St.Alt_Points[St.Alt_Point_Index];
    if (p.In_Use == 0) {
      Screen_To_Img(St.Mouse_View_X, St.Mouse_View_Y, p.X, p.Y);
      p.In_Use = 1;
    }
    p.Alt = 1234.5f;
    St.PtGrid_Result = 0;
  });
  // Each move lands on the label the move before placed.
  for (const auto& [x, y] : Pts{{340, 200}, {345, 205}, {350, 210}}) {
    Window_Move(x, y);
    EXPECT_EQ(St.Mouse_View_X, x);
    EXPECT_EQ(St.Mouse_View_Y, y);
    EXPECT_EQ(frm->LPtGrid->pos(), QPoint(static_cast<int>(x) + 5, static_cast<int>(y) + 5));
  }
  Window_Press(350, 210);
  ASSERT_EQ(St.Alt_Point_Count, 1);
  EXPECT_EQ(St.Alt_Points[1].X, 350);
  EXPECT_EQ(St.Alt_Points[1].Y, 210);

  // Away from the point, then back onto it across the label: the read-out finds it.
  Window_Move(300, 200);
  EXPECT_EQ(St.Alt_Point_Index, 0);
  Window_Move(345, 205);
  Window_Move(350, 210);
  EXPECT_EQ(St.Alt_Point_Index, 1);
  EXPECT_TRUE(frm->LPtGrid->text().startsWith("Altitude= 1234"));
  Window_Key(Qt::Key_Delete);
  EXPECT_EQ(St.Alt_Points[1].In_Use, 0);
}

TEST_F(Editing_Test, AltitudePoints) {
  St.Mesh_Confirmed = 1;
  frm->Cmd_TrtMesh_Click();
  bool ok = false;
  int shown = 0;
  Register_Dialog("Frm_PtGrid", [&] {
    ++shown;
    EXPECT_EQ(St.Alt_Tooltip_On, 1);
    if (!ok) return;
    T_Alt_Point& p = St.Alt_Points[St.Alt_Point_Index];
    if (p.In_Use == 0) {
      Screen_To_Img(St.Mouse_View_X, St.Mouse_View_Y, p.X, p.Y);
      p.In_Use = 1;
    }
    p.Alt = 321;
    St.PtGrid_Result = 0;
  });
  Press(400, 300);  // cancelled: a deleted slot stays
  EXPECT_EQ(St.Alt_Point_Count, 1);
  EXPECT_EQ(St.Alt_Points[1].In_Use, 0);
  ok = true;
  frm->Pic_MouseDown(Button_Right, 0, 400, 300);  // before any move: the same slot
  EXPECT_EQ(St.Alt_Point_Count, 1);
  EXPECT_EQ(St.Alt_Points[1].In_Use, 1);
  EXPECT_EQ(St.Alt_Tooltip_On, 0);
  frm->Pic_MouseMove(0, 0, 401, 300);
  EXPECT_EQ(St.Alt_Point_Index, 1);
  frm->Pic_KeyDown(27, 0);
  EXPECT_EQ(St.Alt_Points[1].In_Use, 1);
  frm->Pic_KeyDown(46, 0);
  EXPECT_EQ(St.Alt_Points[1].In_Use, 0);
  EXPECT_EQ(shown, 2);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The redraw keeps the tiles it laid for the next redraw of the same view: a changed tile
// picture or view must be laid anew.
TEST_F(Editing_Test, RedrawLaysChangedTilesAgain) {
  frm->Map_Redraw();
  const QRgb map_pixel = frm->Pic->Image().pixel(50, 50);
  const int32_t level = Tile_Level_Of_Zoom(St.Zoom);
  const Tile_Pictures::Picture old = frm->WPic.Get(0, level);
  QImage green(old.Img.size(), QImage::Format_RGB32);
  green.fill(qRgb(0, 255, 0));
  frm->WPic.Put(0, old.Level, green);
  frm->Map_Redraw();
  EXPECT_EQ(frm->Pic->Image().pixel(50, 50), qRgb(0, 255, 0));
  frm->WPic.Put(0, old.Level, old.Img);
  frm->Map_Redraw();
  EXPECT_EQ(frm->Pic->Image().pixel(50, 50), map_pixel);
  // Drawing over the laid tiles does not reach the kept copy.
  Mark_Picture();
  frm->Map_Redraw();
  EXPECT_TRUE(Redrawn_Since_Marked());
  // Another view.
  test::View_Place(frm->Pic->Scale_Width(), frm->Pic->Scale_Height(), 1.0, 40, 0);
  frm->Map_Redraw();
  EXPECT_EQ(frm->Pic->Image().pixel(10, 50), map_pixel);
  EXPECT_EQ(frm->Pic->Image().pixel(10, 50), old.Img.pixel(50, 50));
}

}  // namespace
}  // namespace vx
