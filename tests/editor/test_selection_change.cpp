// A change of the selected object while an object tool is armed: Tab, and New line of the
// simulator link. Driven through the real handlers; afterwards the map must draw and pick
// what the same project saved and read back draws and picks, and the save must succeed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <map>
#include <random>
#include <sstream>

#include "core/msg_numbers.h"
#include "core/project_file.h"
#include "core/state.h"
#include "editor/frm_fsuipc.h"
#include "map/layer_objects.h"
#include "map/object_edit.h"
#include "map/view.h"
#include "platform/qt/picture_box.h"
#include "tests/editor/frm_fixture.h"
#include "tests/map/chain_check.h"
#include "tests/map/layer_fixture.h"
#include "tests/simlink/loop_transport.h"
#include "tests/support/events_until.h"

namespace vx {
namespace {

using Pts = std::vector<std::pair<double, double>>;

// What the map shows of the objects and what a pick finds, with nothing selected.
struct Seen {
  std::vector<test::Drawn_Line> Lines;  // every polyline with its pen, in drawing order
  std::vector<int32_t> Picks;           // Object_Id of the object nearest to each probe, 0 for none
};

bool Same_Line(const test::Drawn_Line& a, const test::Drawn_Line& b) {
  if (a.Colour != b.Colour || a.Width != b.Width || a.Style != b.Style || a.Mode != b.Mode) return false;
  if (a.Pts.size() != b.Pts.size()) return false;
  for (std::size_t k = 0; k < a.Pts.size(); ++k)
    if (a.Pts[k].x != b.Pts[k].x || a.Pts[k].y != b.Pts[k].y) return false;
  return true;
}

class Selection_Test : public test::Frm_Test {
 protected:
  void SetUp() override {
    const std::string demo = Demo_Copy();
    ASSERT_TRUE(Start("\"" + demo + "\""));
    ASSERT_EQ(St.Project_Is_Open, 1);
    test::Project_Empty();
    St.Object_Id_Counter = 0;
    // The objects alone: the map bitmap and the grid say nothing about them.
    St.Show_Map_Bmp = 0;
    St.Show_Grid = 0;
    test::View_Place(frm->Pic->Scale_Width(), frm->Pic->Scale_Height(), 1.0, 0, 0);
    Map_Surface* map_surface = &Surface();
    seen_surface = std::make_unique<test::Fake_Surface>(Seen_W, Seen_H);
    Set_Surface(map_surface);
    Register_Frm_FSUIPC(*frm);
    Register_Dialog("Frm_Route", [this] {
      if (!route_ok) return;
      T_Obj_Attr a;
      a.Surf_Shore = 2;
      St.Attr_Exchange = a;
      St.Route_Result = 0;
    });
    // The aircraft stays over the middle of the map.
    Peer_Script s = link.Peer.Script();
    s.Track = {{(St.Grid_North_Lat + St.Grid_South_Lat) / 2, (St.Grid_West_Lon + St.Grid_East_Lon) / 2}};
    link.Peer.Set_Script(s);
  }
  void TearDown() override {
    if (Link_Window() != nullptr) delete Link_Window();
    Unregister_All_Dialogs();
    // The kept picture hands the map back the surface it found.
    Map_Surface* map_surface = &Surface();
    seen_surface.reset();
    Set_Surface(map_surface);
  }

  // Each case of a table starts on an empty project in area mode with no link window.
  void SetUp_Again() {
    if (Link_Window() != nullptr) Link_Window()->close();
    frm->Cmd_TrtArea_Click();
    test::Project_Empty();
    St.Object_Id_Counter = 0;
  }
  // The answer a user gives when the delete button asks about a whole object.
  static void Answer_Delete_Question(test::Scripted_Ui& ui, int answer) {
    if (St.Mode_Objects != 1 || St.Object_Selected != 1 || !Object_Valid(St.Sel_Object)) return;
    if (St.Point_Selected == 0 || St.Objects[St.Sel_Object].Point_Count == 1) ui.Answer(answer);
  }

  void Select(int32_t obj) {
    frm->Cmd_Sel_Route->click();
    const T_Point& p = St.Points[St.Objects[obj].First_Point];
    Double_Click(p.X, p.Y);
    ASSERT_EQ(St.Sel_Object, obj);
  }
  // One poll of the link window, its answer handled.
  static void Poll(Frm_FSUIPC& w) {
    w.Timer1->stop();
    w.Com_Read_FSUIPC();
    ASSERT_TRUE(test::Events_Until([&] { return !w.Poll_Waiting(); }));
  }
  // The link window opened with the main window shown, the aircraft over the map.
  Frm_FSUIPC& Link_Ready() {
    frm->Cmd_FSUIPC->click();
    Frm_FSUIPC* w = Link_Window();
    EXPECT_NE(w, nullptr);
    // The connect ends off the window's thread.
    EXPECT_TRUE(test::Events_Until([&] { return !w->Connecting(); }));
    w->Chk_Show_Position->click();
    Poll(*w);
    EXPECT_TRUE(w->Cmd_start->isEnabled());
    return *w;
  }

  static constexpr int32_t Seen_W = 960, Seen_H = 720;

  // Every vertex and a coarse grid over the objects' area.
  static Pts Probes() {
    Pts v;
    for (int32_t o = 2; o <= St.Object_Count; ++o)
      Chain_Walk(o, [&](int32_t p) { v.emplace_back(St.Points[p].X, St.Points[p].Y); });
    for (double x = 20; x < 900; x += 80)
      for (double y = 20; y < 700; y += 80) v.emplace_back(x, y);
    return v;
  }
  // The object layer drawn as the map draws it, over the area the objects are made in, on a
  // picture kept from one check to the next; what was drawn is kept line by line.
  void Seen_Now(const Pts& probes, Seen& s) {
    St.Object_Selected = 0;
    St.Point_Selected = 0;
    St.Redraw_One_Pending = 0;
    test::View_Place(Seen_W, Seen_H, 1.0, 0, 0);
    Map_Surface* map_surface = Set_Surface(seen_surface.get());
    seen_surface->pic.Clear();
    Objects_Draw_Edit();
    Set_Surface(map_surface);
    s.Lines.swap(seen_surface->pic.lines);
    s.Picks.clear();
    for (const auto& [x, y] : probes) {
      double sx = 0, sy = 0;
      Img_To_Screen(x, y, sx, sy);
      const int32_t o = Nearest_Object(sx, sy);
      s.Picks.push_back(o == 0 ? 0 : St.Objects[o].Object_Id);
    }
  }

  // The live session against the project saved and read back: every chain sound, the save
  // accepted, the same picture and the same picks. The session goes on as it was, its
  // object index included. Without write_file the text the save would write is read back
  // from a scratch file: the same check without the wait for the disk.
  ::testing::AssertionResult Same_As_Saved(bool write_file = true) {
    for (int32_t o = 2; o <= St.Object_Count; ++o) {
      ::testing::AssertionResult sound = test::Chain_Sound(o);
      if (!sound) return ::testing::AssertionFailure() << "object " << o << ": " << sound.message();
    }
    const State live = St;
    const Pts probes = Probes();
    Seen_Now(probes, seen_now);
    // The session's own index is kept aside and given back: it must stay true from step to step.
    auto index = std::move(St.Object_Geometry.Cache);
    auto back_to_live = [&] {
      St = live;
      St.Object_Geometry.Cache = std::move(index);
    };
    std::string read_from = St.Project_File;
    if (write_file) {
      const std::size_t boxes = ui.boxes.size();
      const bool saved = Project_Save(0, "");
      if (!saved || ui.boxes.size() != boxes) {
        back_to_live();
        return ::testing::AssertionFailure() << "the save was refused"
                                             << (ui.boxes.size() > boxes ? ": " + ui.boxes.back().Prompt : "");
      }
    } else {
      std::string text, problem;
      if (!Project_File_Text(St.Project_File, "", 0, text, problem)) {
        back_to_live();
        return ::testing::AssertionFailure() << "the save would be refused: " << problem;
      }
      read_from = St.Project_File + ".check.LWM";
      std::ofstream(read_from, std::ios::binary) << text;
    }
    St = live;
    // Reading back is the test's own look at the file: the session still knows the file as
    // its save left it.
    const File_Stamp stamp = Project_File_Stamp();
    Project_Read(read_from);
    Project_File_Stamp() = stamp;
    const bool read_ok = St.Project_Read_Failed == 0;
    State read = St;
    St = live;
    if (!read_ok) {
      back_to_live();
      return ::testing::AssertionFailure() << "the saved project cannot be read";
    }
    St.Objects = read.Objects;
    St.Object_Count = read.Object_Count;
    St.Object_Cap = read.Object_Cap;
    St.Points = read.Points;
    St.Points_Used = read.Points_Used;
    St.Point_Cap = read.Point_Cap;
    Seen_Now(probes, seen_back);
    back_to_live();
    const std::vector<test::Drawn_Line>&a = seen_now.Lines, &b = seen_back.Lines;
    std::size_t same = 0;
    while (same < a.size() && same < b.size() && Same_Line(a[same], b[same])) ++same;
    if (same != a.size() || same != b.size())
      return ::testing::AssertionFailure() << "the map draws " << a.size() << " lines, the saved project " << b.size()
                                           << "; they part at line " << same + 1;
    for (std::size_t k = 0; k < probes.size(); ++k)
      if (seen_now.Picks[k] != seen_back.Picks[k])
        return ::testing::AssertionFailure() << "a pick at (" << probes[k].first << ", " << probes[k].second
                                             << ") finds object id " << seen_now.Picks[k] << ", after the save "
                                             << seen_back.Picks[k];
    return ::testing::AssertionSuccess();
  }

  test::Loop_Transport link;
  bool route_ok = true;
  // The picture the checks draw on, kept: a fresh one each time costs more than the check.
  std::unique_ptr<test::Fake_Surface> seen_surface;
  Seen seen_now, seen_back;
};

// The chains of every object, to tell what the presses changed.
std::vector<Pts> All_Chains() {
  std::vector<Pts> v;
  for (int32_t o = 2; o <= St.Object_Count; ++o) v.push_back(test::Chain_Points(o));
  return v;
}

enum class Tool { Point, Insert, Extend };
enum class Change { Tab, New_Line, Link_Closed };

const char* Name(Tool t) { return t == Tool::Point ? "point tool" : t == Tool::Insert ? "insert tool" : "extend tool"; }
const char* Name(Change c) {
  return c == Change::Tab ? "Tab" : c == Change::New_Line ? "New line" : "the link window closed on a track";
}

// Each tool armed on object A with its anchor picked, the selection moved to another object
// (the next one by Tab, a new track by New line, the recorded track when the link window
// closes), then the presses (and, for the extension, Escape and Delete) a user goes on with: nothing
// of A may change under a selection that is no longer A.
TEST_F(Selection_Test, ArmedToolsFollowTheSelectionAway) {
  for (Tool tool : {Tool::Point, Tool::Insert, Tool::Extend})
    for (Change change : {Change::Tab, Change::New_Line, Change::Link_Closed}) {
      SCOPED_TRACE(std::string(Name(tool)) + ", then " + Name(change));
      SetUp_Again();
      const int32_t a = test::Object_Make({{100, 100}, {300, 100}, {300, 300}, {500, 300}});
      const int32_t b = test::Object_Make({{600, 500}, {700, 500}, {700, 600}});
      Frm_FSUIPC* w = change == Change::Tab ? nullptr : &Link_Ready();
      if (change == Change::Link_Closed) {
        // A track of two vertices, recorded before the user goes back to editing.
        w->Cmd_start->click();
        Poll(*w);
        Poll(*w);
        ASSERT_EQ(St.Objects[w->Track_Object()].Point_Count, 2);
      }
      frm->Cmd_Saisie_Routes->click();
      ASSERT_EQ(St.Mode_Objects, 1);
      Select(a);
      // A's vertex picked with the point tool, the tool armed again: no point selected.
      frm->Cmd_Sel_Pt_Route->click();
      Double_Click(300, 100);
      ASSERT_EQ(St.Point_Selected, 1);
      switch (tool) {
        case Tool::Point:
          frm->Cmd_Sel_Pt_Route->click();
          if (change != Change::Tab) Double_Click(300, 100);  // picked again: ready to grab
          break;
        case Tool::Insert:
          frm->Cmd_Ins_Pt_Route->click();
          Double_Click(200, 105);
          ASSERT_EQ(St.Pick_Pending, 0);
          if (change == Change::Tab) {
            frm->Cmd_Sel_Pt_Route->click();
            frm->Cmd_Ins_Pt_Route->click();
          }
          break;
        case Tool::Extend:
          if (change == Change::Tab) frm->Cmd_Sel_Pt_Route->click();
          frm->Cmd_Extr_Pt_Route->click();
          if (change != Change::Tab) Double_Click(495, 300);
          break;
      }
      const std::vector<Pts> before = All_Chains();
      if (change == Change::Tab) {
        ASSERT_EQ(St.Point_Selected, 0);
        frm->Cmd_Tabul->click();
        EXPECT_EQ(St.Sel_Object, b);
        // No tool of A's stays armed on B.
        EXPECT_EQ(St.Tool_Select_Point, 0);
        EXPECT_EQ(St.Tool_Insert_Point, 0);
        EXPECT_EQ(St.Tool_Extend, 0);
        EXPECT_EQ(St.Move_Ready, 0);
        EXPECT_EQ(St.Pick_Pending, 0);
        EXPECT_EQ(St.Extending, 0);
      } else if (change == Change::New_Line) {
        w->Cmd_start->click();
        EXPECT_EQ(St.Sel_Object, St.Object_Count);
      } else {
        const int32_t track = w->Track_Object();
        w->Cmd_Quit->click();
        EXPECT_EQ(St.Sel_Object, track);
        EXPECT_EQ(St.Object_Selected, 1);
      }
      Press(320, 140);
      Press(340, 180);
      if (tool == Tool::Extend) {
        frm->Pic_KeyDown(27, 0);
        Answer_Delete_Question(ui, IDNO);
        frm->Cmd_Sup_Route_Ou_Pt->click();
      }
      EXPECT_EQ(test::Chain_Points(a), before[a - 2]) << "object A changed";
      if (change == Change::Tab) {
        EXPECT_EQ(test::Chain_Points(b), before[b - 2]) << "object B changed";
      }
      EXPECT_TRUE(Same_As_Saved());
    }
}

// A road's point, or the whole road, selected when New line starts a track: the delete
// button must neither break the road nor take the track.
TEST_F(Selection_Test, NewLineThenDeleteLeavesRoadAndTrack) {
  for (bool whole_road : {false, true}) {
    SCOPED_TRACE(whole_road ? "whole road selected" : "road point selected");
    SetUp_Again();
    const int32_t road = test::Object_Make({{100, 100}, {200, 120}, {300, 100}, {400, 120}, {500, 100}, {600, 120}});
    Frm_FSUIPC& w = Link_Ready();
    frm->Cmd_Saisie_Routes->click();
    Select(road);
    if (!whole_road) {
      frm->Cmd_Sel_Pt_Route->click();
      Double_Click(300, 100);
      ASSERT_EQ(St.Point_Selected, 1);
    }
    const Pts road_before = test::Chain_Points(road);
    w.Cmd_start->click();
    const int32_t track = w.Track_Object();
    ASSERT_NE(track, 0);
    Answer_Delete_Question(ui, IDYES);
    frm->Cmd_Sup_Route_Ou_Pt->click();
    EXPECT_EQ(test::Chain_Points(road), road_before);
    ASSERT_EQ(w.Track_Object(), track) << "the track was deleted";
    EXPECT_EQ(St.Objects[track].Point_Count, 0);
    EXPECT_EQ(St.Track_Recording, 1);
    Poll(w);
    EXPECT_EQ(St.Objects[w.Track_Object()].Point_Count, 1) << "the recording goes on";
    EXPECT_TRUE(Same_As_Saved());
  }
}

// A seeded run of what a user does in object mode with the link window open beside the
// map: presses, drags, double-clicks, the tool buttons and their Alt keys, Escape, Delete,
// Tab, arrow nudges, New line, End of line and polls. After every step the map draws and
// picks what the saved project draws and picks, and the save succeeds.
TEST_F(Selection_Test, RandomEditingKeepsMapAndSaveTrue) {
  const uint32_t seed = 20261215;
  const int steps = 5000;
  // New objects stop here (their dialog is cancelled): the checks stay quick.
  const int32_t Objects_At_Most = 30;
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto coin = [&](int percent) { return pick(100) < percent; };
  std::uniform_real_distribution<double> ux(40, 860), uy(40, 660), jitter(-12, 12);

  // A long flight over the map's middle, one position per poll.
  Peer_Script script = link.Peer.Script();
  script.Track.clear();
  const double lat0 = St.Grid_South_Lat, dlat = St.Grid_North_Lat - St.Grid_South_Lat;
  const double lon0 = St.Grid_West_Lon, dlon = St.Grid_East_Lon - St.Grid_West_Lon;
  std::uniform_real_distribution<double> unit(0.05, 0.95);
  for (int k = 0; k < steps; ++k) script.Track.emplace_back(lat0 + dlat * unit(rng), lon0 + dlon * unit(rng));
  link.Peer.Set_Script(script);

  test::Object_Make({{100, 100}, {300, 100}, {300, 300}, {500, 300}});
  T_Obj_Attr polygon;
  polygon.Surf_Shore = 0;
  test::Object_Make({{600, 400}, {800, 420}, {780, 600}, {620, 580}}, polygon);
  test::Object_Make({{150, 500}, {250, 520}});
  test::Object_Make({{400, 600}});
  Frm_FSUIPC& w = Link_Ready();
  frm->Cmd_Saisie_Routes->click();
  ASSERT_EQ(St.Mode_Objects, 1);

  // Somewhere near a vertex of some object, or anywhere.
  auto where = [&]() -> std::pair<double, double> {
    if (St.Points_Used > 0 && coin(70)) {
      const int32_t o = 2 + pick(std::max(St.Object_Count - 1, 1));
      if (Object_Valid(o) && St.Objects[o].Point_Count > 0) {
        std::vector<int32_t> v;
        Chain_Walk(o, [&](int32_t p) { v.push_back(p); });
        const T_Point& p = St.Points[v[static_cast<std::size_t>(pick(static_cast<int>(v.size())))]];
        return {std::clamp(p.X + jitter(rng), 5.0, 895.0), std::clamp(p.Y + jitter(rng), 5.0, 695.0)};
      }
    }
    return {ux(rng), uy(rng)};
  };
  const char* last = "start";
  std::map<std::string, int> done;
  for (int step = 1; step <= steps; ++step) {
    const auto [x, y] = where();
    const int action = pick(23);
    switch (action) {
      case 0: case 1: case 2: case 3:
        last = "press";
        Press(x, y);
        break;
      case 4:
        last = "right press";
        route_ok = coin(50);
        Press(x, y, coin(50) ? Button_Right : Button_Middle);
        break;
      case 5: {
        last = "drag";
        frm->Pic_MouseMove(0, 0, x, y);
        frm->Pic_MouseDown(Button_Left, 0, x, y);
        const double tx = x + jitter(rng) * 4, ty = y + jitter(rng) * 4;
        frm->Pic_MouseMove(Button_Left, 0, (x + tx) / 2, (y + ty) / 2);
        frm->Pic_MouseMove(Button_Left, 0, tx, ty);
        frm->Pic_MouseUp(Button_Left, 0, tx, ty);
        break;
      }
      case 6: case 7:
        last = "double-click";
        Double_Click(x, y);
        break;
      case 8:
        last = "move";
        frm->Pic_MouseMove(0, 0, x, y);
        break;
      case 9: {
        QToolButton* tools[] = {frm->Cmd_New_Route, frm->Cmd_Sel_Route, frm->Cmd_Sel_Pt_Route, frm->Cmd_Ins_Pt_Route,
                                frm->Cmd_Extr_Pt_Route};
        QToolButton* b = tools[pick(5)];
        last = "tool button";
        route_ok = coin(80) && St.Object_Count < Objects_At_Most;
        b->click();
        break;
      }
      case 10: {
        const int keys[] = {'S', 'O', 'I', 'A', 'N'};
        last = "Alt shortcut";
        route_ok = coin(80) && St.Object_Count < Objects_At_Most;
        frm->Pic_MouseMove(0, 0, x, y);
        frm->Form_KeyDown(keys[pick(5)], Shift_Alt);
        break;
      }
      case 11: case 12:
        last = "Escape";
        frm->Pic_KeyDown(27, 0);
        break;
      case 13:
        last = "Delete";
        Answer_Delete_Question(ui, coin(50) ? IDYES : IDNO);
        if (coin(50))
          frm->Pic_KeyDown(46, 0);
        else
          frm->Cmd_Sup_Route_Ou_Pt->click();
        break;
      case 14: case 15:
        last = "Tab";
        if (coin(50))
          frm->Cmd_Tabul->click();
        else
          frm->Form_KeyDown('T', Shift_Alt);
        break;
      case 16: {
        last = "arrow";
        const int shifts[] = {Shift_Shift, Shift_Ctrl, Shift_Alt};
        frm->Form_KeyDown(37 + pick(4), shifts[pick(3)]);
        break;
      }
      case 17:
        last = "New line";
        if (w.Cmd_start->isEnabled() && St.Object_Count < Objects_At_Most) w.Cmd_start->click();
        break;
      case 18:
        last = "End of line";
        if (w.Cmd_Stop->isEnabled()) w.Cmd_Stop->click();
        break;
      default:
        last = "poll";
        Poll(w);
        break;
    }
    ++done[last];
    // The file itself is written now and then and at the end; the text it would get every time.
    ASSERT_TRUE(Same_As_Saved(step % 500 == 0)) << "seed " << seed << ", step " << step << " (" << last << ")";
  }
  std::ostringstream counts;
  for (const auto& [name, n] : done) counts << " " << name << " " << n << ";";
  std::printf("seed %u, %d steps:%s %d objects, %d points at the end\n", seed, steps, counts.str().c_str(),
              St.Object_Count - 1, St.Points_Used);
}

}  // namespace
}  // namespace vx
