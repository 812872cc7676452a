// The connect command and the link window on the demo project, with a scripted peer: the
// window's states, the cross, the recorded track and its saving.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "core/project_file.h"
#include "core/state.h"
#include "map/layer_objects.h"
#include "map/object_edit.h"
#include "map/view.h"
#include "platform/qt/picture_box.h"
#include "editor/frm_fsuipc.h"
#include "tests/editor/frm_fixture.h"
#include "tests/support/drain_events.h"
#include "simlink/fsuipc_peer.h"
#include "simlink/ipc_linux.h"
#include "tests/simlink/loop_transport.h"
#include "tests/support/events_until.h"

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vx {
namespace {

// What the window may take to answer while a wait on the simulator runs: far under the send's
// own 2 s timeout (a wait held on the window's thread takes all of it), and generous enough
// for a machine busy with the other tests.
constexpr qint64 Answer_Ceiling_Ms = 1000;

using test::Events_Until;
using test::Loop_Transport;

struct Pos {
  double lat, lon;
};

class Link_Test : public test::Frm_Test {
 protected:
  void SetUp() override {
    demo = Demo_Copy();
    ASSERT_TRUE(Start("\"" + demo + "\""));
    ASSERT_EQ(St.Project_Is_Open, 1);
    Register_Frm_FSUIPC(*frm);
    frm->show();
    mid = {(St.Grid_North_Lat + St.Grid_South_Lat) / 2, (St.Grid_West_Lon + St.Grid_East_Lon) / 2};
    // Another position inside, a little south-east of the middle.
    mid2 = {mid.lat - (St.Grid_North_Lat - St.Grid_South_Lat) / 8,
            mid.lon + (St.Grid_East_Lon - St.Grid_West_Lon) / 8};
    outside = {St.Grid_North_Lat + 0.5, mid.lon};
  }
  void TearDown() override {
    if (Link_Window() != nullptr) delete Link_Window();
    Unregister_All_Dialogs();
  }
  void Track(std::vector<Pos> track) {
    Peer_Script s = link.Peer.Script();
    s.Track.clear();
    for (const Pos& p : track) s.Track.emplace_back(p.lat, p.lon);
    link.Peer.Set_Script(s);
  }
  Frm_FSUIPC& Connect() {
    frm->Cmd_FSUIPC_Click();
    EXPECT_NE(Link_Window(), nullptr);
    // The connect ends off the window's thread.
    EXPECT_TRUE(Events_Until([&] { return !Link_Window()->Connecting(); }));
    return *Link_Window();
  }
  // One poll, its answer handled; the test's polls are the only ones.
  static void Poll(Frm_FSUIPC& w) {
    w.Timer1->stop();
    w.Com_Read_FSUIPC();
    ASSERT_TRUE(Events_Until([&] { return !w.Poll_Waiting(); }));
  }
  static void Expect_Pixel(int32_t p, const Pos& pos) {
    const double x = (pos.lon - St.Map_West_Lon) * (St.Map_Width - 1) / (St.Map_East_Lon - St.Map_West_Lon);
    const double y = (pos.lat - St.Map_North_Lat) * (St.Map_Height - 1) / (St.Map_South_Lat - St.Map_North_Lat);
    EXPECT_NEAR(St.Points[p].X, x, 1e-6);
    EXPECT_NEAR(St.Points[p].Y, y, 1e-6);
  }

  Loop_Transport link;
  std::string demo;
  Pos mid{}, mid2{}, outside{};
};

TEST_F(Link_Test, NoSimulatorShowsTheReasonAndNoWindow) {
  link.Has_Module = false;
  St.Language = "US";
  ui.Answer(IDOK);
  frm->Cmd_FSUIPC_Click();
  ASSERT_TRUE(Events_Until([&] { return Link_Window() == nullptr; }));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt, "Can't connect: Cannot link to FSUIPC or WideClient");
  EXPECT_EQ(ui.boxes[0].Flags, MB_OK);
  EXPECT_EQ(ui.boxes[0].Title, "Vexmoria");
  EXPECT_EQ(Link_Window(), nullptr);
  EXPECT_EQ(St.Link_Open, 0);
  EXPECT_TRUE(frm->isVisible());
  EXPECT_EQ(link.Sleeps, std::vector<uint32_t>{500}) << "the pause before connecting";
}

TEST_F(Link_Test, OpeningStateAndSecondConnectIgnored) {
  Frm_FSUIPC& w = Connect();
  EXPECT_EQ(St.Link_Open, 1);
  EXPECT_EQ(w.windowTitle(), "FS connexion");
  EXPECT_FALSE(frm->isVisible());
  EXPECT_FALSE(frm->Key_Preview);
  EXPECT_FALSE(w.Chk_Show_Position->isChecked());
  EXPECT_FALSE(w.Cmd_start->isEnabled());
  EXPECT_FALSE(w.Cmd_Stop->isEnabled());
  EXPECT_EQ(w.FeuVert->Colour(), Lamp_Red);
  EXPECT_TRUE(w.Timer1->isActive());
  EXPECT_EQ(w.Timer1->interval(), 750);
  EXPECT_EQ(w.Chk_Show_Position->text(), "Show location");
  EXPECT_EQ(w.Cmd_start->text(), "New line");
  EXPECT_EQ(w.Cmd_Stop->text(), "End of line");
  EXPECT_EQ(w.Cmd_Quit->text(), "Quit");

  const int sends = link.Sends;
  frm->Cmd_FSUIPC_Click();
  EXPECT_EQ(Link_Window(), &w);
  EXPECT_EQ(link.Sends, sends) << "no second opening";
  EXPECT_TRUE(ui.boxes.empty());

  // The check box shows the main window and keeps its shortcuts off while ticked.
  w.Chk_Show_Position->click();
  EXPECT_TRUE(frm->isVisible());
  EXPECT_FALSE(frm->Key_Preview);
  w.Chk_Show_Position->click();
  EXPECT_FALSE(frm->isVisible());
  EXPECT_TRUE(frm->Key_Preview);
}

TEST_F(Link_Test, WaitingInsideRecordingAndBack) {
  Track({outside, mid, mid, mid2, mid2, outside, mid, mid2});
  const int32_t objects = St.Object_Count, points = St.Points_Used, id = St.Object_Id_Counter;
  Frm_FSUIPC& w = Connect();
  w.Chk_Show_Position->click();

  Poll(w);  // outside
  EXPECT_EQ(w.FeuVert->Colour(), Lamp_Red);
  EXPECT_FALSE(frm->Croix1->Visible());

  Poll(w);  // inside: lamp and New line only
  EXPECT_EQ(w.FeuVert->Colour(), Lamp_Green);
  EXPECT_EQ(St.Aircraft_In_View, 1);
  EXPECT_TRUE(w.Cmd_start->isEnabled());
  EXPECT_FALSE(w.Cmd_Stop->isEnabled());
  EXPECT_EQ(St.Points_Used, points);
  ASSERT_TRUE(frm->Croix1->Visible());
  double sx = 0, sy = 0;
  const double x = (mid.lon - St.Map_West_Lon) * (St.Map_Width - 1) / (St.Map_East_Lon - St.Map_West_Lon);
  const double y = (mid.lat - St.Map_North_Lat) * (St.Map_Height - 1) / (St.Map_South_Lat - St.Map_North_Lat);
  Img_To_Screen(x, y, sx, sy);
  EXPECT_NEAR(frm->Croix1->X1(), sx - 15, 1e-3);
  EXPECT_NEAR(frm->Croix1->X2(), sx + 15, 1e-3);
  EXPECT_NEAR(frm->Croix1->Y1(), sy, 1e-3);
  EXPECT_NEAR(frm->Croix2->Y1(), sy - 15, 1e-3);
  EXPECT_NEAR(frm->Croix2->Y2(), sy + 15, 1e-3);
  EXPECT_NEAR(frm->Croix2->X1(), sx, 1e-3);

  w.Cmd_start->click();
  EXPECT_EQ(St.Object_Count, objects + 1);
  EXPECT_EQ(St.Object_Id_Counter, id + 1);
  const T_Object& track = St.Objects[St.Object_Count];
  EXPECT_EQ(track.Object_Id, id + 1);
  EXPECT_EQ(track.Attr, Track_Attr());
  EXPECT_EQ(track.Attr.Largeur, 63);
  EXPECT_EQ(track.Attr.Surf_Shore, 2);
  EXPECT_EQ(track.Point_Count, 0);
  EXPECT_EQ(St.Sel_Object, St.Object_Count);
  EXPECT_EQ(St.Track_Recording, 1);
  EXPECT_FALSE(w.Cmd_start->isEnabled());
  EXPECT_TRUE(w.Cmd_Stop->isEnabled());

  Poll(w);  // mid: first vertex
  Poll(w);  // mid2
  Poll(w);  // mid2 again: standing still still records
  const int32_t s = St.Object_Count;
  ASSERT_EQ(St.Objects[s].Point_Count, 3);
  const int32_t p1 = St.Objects[s].First_Point;
  const int32_t p2 = St.Points[p1].Next, p3 = St.Points[p2].Next;
  EXPECT_EQ(St.Points[p1].Prev, 0);
  EXPECT_EQ(St.Points[p2].Prev, p1);
  EXPECT_EQ(St.Points[p3].Prev, p2);
  EXPECT_EQ(St.Points[p3].Next, 0);
  EXPECT_EQ(St.Objects[s].Last_Point, p3);
  Expect_Pixel(p1, mid);
  Expect_Pixel(p2, mid2);
  Expect_Pixel(p3, mid2);

  Poll(w);  // outside: back to waiting
  EXPECT_EQ(w.FeuVert->Colour(), Lamp_Red);
  EXPECT_EQ(St.Track_Recording, 0);
  EXPECT_FALSE(w.Cmd_start->isEnabled());
  EXPECT_FALSE(w.Cmd_Stop->isEnabled());
  EXPECT_FALSE(frm->Croix1->Visible());
  EXPECT_FALSE(frm->Croix2->Visible());

  Poll(w);  // inside again: New line, but no recording
  Poll(w);
  EXPECT_EQ(w.FeuVert->Colour(), Lamp_Green);
  EXPECT_TRUE(w.Cmd_start->isEnabled());
  EXPECT_EQ(St.Objects[s].Point_Count, 3);

  w.Cmd_Quit->click();
  EXPECT_EQ(Link_Window(), nullptr);
  EXPECT_EQ(St.Link_Open, 0);
  EXPECT_EQ(link.Mappings_Live, 0) << "the link is closed";
  EXPECT_TRUE(frm->isVisible());
  EXPECT_TRUE(frm->Key_Preview);
  EXPECT_EQ(St.Mode_Objects, 1);
  EXPECT_FALSE(frm->Cmd_Saisie_Routes->isEnabled());
  for (QToolButton* b : {frm->Cmd_Sel_Route, frm->Cmd_New_Route, frm->Cmd_Ins_Pt_Route, frm->Cmd_Sel_Pt_Route,
                         frm->Cmd_Extr_Pt_Route, frm->Cmd_Sup_Route_Ou_Pt, frm->Cmd_Tabul})
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_EQ(St.Object_Selected, 1);
  EXPECT_EQ(St.Sel_Object, s);
  EXPECT_FALSE(frm->Croix1->Visible());
}

TEST_F(Link_Test, CrossStaysWhileShowLocationIsOff) {
  Track({mid, mid2, outside});
  Frm_FSUIPC& w = Connect();
  frm->Croix1->Set_X1(3);
  Poll(w);
  Poll(w);
  EXPECT_EQ(frm->Croix1->X1(), 3);
  EXPECT_FALSE(frm->Croix1->Visible());
  EXPECT_EQ(w.FeuVert->Colour(), Lamp_Green);
  frm->Croix1->Set_Visible(true);
  Poll(w);
  EXPECT_FALSE(frm->Croix1->Visible()) << "leaving the map hides the cross in any case";
}

TEST_F(Link_Test, GridBoundsAreInside) {
  const double dlat = (St.Grid_North_Lat - St.Grid_South_Lat) * 1e-6;
  const double dlon = (St.Grid_East_Lon - St.Grid_West_Lon) * 1e-6;
  struct Case {
    const char* name;
    Pos pos;
    bool inside;
  } cases[] = {
      {"north bound", {St.Grid_North_Lat, mid.lon}, true},
      {"south bound", {St.Grid_South_Lat, mid.lon}, true},
      {"west bound", {mid.lat, St.Grid_West_Lon}, true},
      {"east bound", {mid.lat, St.Grid_East_Lon}, true},
      {"north of it", {St.Grid_North_Lat + dlat, mid.lon}, false},
      {"south of it", {St.Grid_South_Lat - dlat, mid.lon}, false},
      {"west of it", {mid.lat, St.Grid_West_Lon - dlon}, false},
      {"east of it", {mid.lat, St.Grid_East_Lon + dlon}, false},
  };
  Frm_FSUIPC& w = Connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Track({outside, c.pos});
    Poll(w);
    Poll(w);
    EXPECT_EQ(St.Aircraft_In_View, c.inside ? 1 : 0);
  }
}

// A poll that gets no answer (the simulator gone, a damaged or refused answer) says so:
// the lamp turns red, the recording ends with its vertices kept, and one box says it for the
// whole silence; the first poll answered again finds the aircraft, as at the start.
TEST_F(Link_Test, PollsWithoutAnswerTurnTheLampRedAndSaySoOnce) {
  Track({mid, mid2, mid2, mid2});
  Frm_FSUIPC& w = Connect();
  w.Chk_Show_Position->click();
  Poll(w);
  w.Cmd_start->click();
  Poll(w);
  const int32_t track = w.Track_Object();
  ASSERT_EQ(St.Objects[track].Point_Count, 1);
  const int32_t points = St.Points_Used;

  ui.Answer(IDOK);
  link.Fail_Sends = 11;  // every try of one exchange: the simulator went away
  Poll(w);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.rfind("(357) ", 0), 0u) << ui.boxes[0].Prompt;
  EXPECT_EQ(w.FeuVert->Colour(), Lamp_Red);
  EXPECT_EQ(St.Track_Recording, 0);
  EXPECT_FALSE(w.Cmd_start->isEnabled());
  EXPECT_FALSE(w.Cmd_Stop->isEnabled());
  EXPECT_FALSE(frm->Croix1->Visible());
  // Still silent, in other ways: nothing more is said, and nothing is appended.
  Peer_Script s = link.Peer.Script();
  s.Corrupt_Next = 1;
  link.Peer.Set_Script(s);
  Poll(w);
  link.Tamper = [](uint8_t* a) { Ipc_Put32(a, 7); };
  Poll(w);
  link.Tamper = nullptr;
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(St.Points_Used, points);
  EXPECT_EQ(w.Track_Object(), track);
  EXPECT_EQ(St.Objects[track].Point_Count, 1) << "the recorded vertex is kept";

  // Back: the aircraft is found again and New line offered; the recording does not resume.
  Poll(w);
  EXPECT_EQ(w.FeuVert->Colour(), Lamp_Green);
  EXPECT_TRUE(w.Cmd_start->isEnabled());
  EXPECT_EQ(St.Track_Recording, 0);
  EXPECT_TRUE(frm->Croix1->Visible());
  // A second silence is said again.
  ui.Answer(IDOK);
  link.Fail_Sends = 11;
  Poll(w);
  EXPECT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(w.FeuVert->Colour(), Lamp_Red);
}

// A position beyond the pole shows nothing, and neither does a map whose corners share a
// longitude.
TEST_F(Link_Test, ImpossiblePositionsShowNothing) {
  Frm_FSUIPC& w = Connect();
  w.Chk_Show_Position->click();
  Track({{95, mid.lon}, {mid.lat, mid.lon}});
  Poll(w);
  EXPECT_EQ(St.Aircraft_In_View, 0);
  EXPECT_FALSE(frm->Croix1->Visible());
  const double east = St.Map_East_Lon;
  St.Map_East_Lon = St.Map_West_Lon;
  Poll(w);
  EXPECT_EQ(St.Aircraft_In_View, 0);
  St.Map_East_Lon = east;
}

// A latitude beyond the poles is no place on the map: the aircraft has left it, and the
// recording stops as it does at the map's edge.
TEST_F(Link_Test, BeyondThePolesIsOutsideTheMap) {
  const Pos beyond[] = {{90.5, mid.lon}, {-95, mid.lon}, {1000, mid.lon}, {-19000, mid.lon}};
  Frm_FSUIPC& w = Connect();
  w.Chk_Show_Position->click();
  for (const Pos& bad : beyond) {
    SCOPED_TRACE(bad.lat);
    Track({mid, mid, bad});
    Poll(w);
    ASSERT_EQ(w.FeuVert->Colour(), Lamp_Green);
    w.Cmd_start->click();
    Poll(w);
    ASSERT_EQ(St.Objects[St.Object_Count].Point_Count, 1);
    const int32_t points = St.Points_Used;
    Poll(w);
    EXPECT_EQ(St.Aircraft_In_View, 0);
    EXPECT_EQ(w.FeuVert->Colour(), Lamp_Red);
    EXPECT_EQ(St.Track_Recording, 0);
    EXPECT_FALSE(w.Cmd_start->isEnabled());
    EXPECT_FALSE(w.Cmd_Stop->isEnabled());
    EXPECT_FALSE(frm->Croix1->Visible());
    EXPECT_FALSE(frm->Croix2->Visible());
    EXPECT_EQ(St.Points_Used, points);
  }
}

TEST_F(Link_Test, TrackIsPickedWhereItsLastPointWent) {
  Track({mid, mid, mid2});
  Frm_FSUIPC& w = Connect();
  Poll(w);
  w.Cmd_start->click();
  Poll(w);
  // The map is drawn between two polls, the track having one point.
  frm->Map_Redraw();
  Poll(w);
  const int32_t s = w.Track_Object();
  ASSERT_NE(s, 0);
  ASSERT_EQ(St.Objects[s].Point_Count, 2);
  // A double-click on the new point picks the track: no other object lies there.
  double sx = 0, sy = 0;
  Img_To_Screen(St.Points[St.Objects[s].Last_Point].X, St.Points[St.Objects[s].Last_Point].Y, sx, sy);
  for (int32_t o = 2; o < s; ++o)
    Chain_Walk(o, [&](int32_t p) {
      double px = 0, py = 0;
      Img_To_Screen(St.Points[p].X, St.Points[p].Y, px, py);
      ASSERT_FALSE(px == sx && py == sy) << "the demo has a vertex on the track's point";
    });
  EXPECT_EQ(Nearest_Object(sx, sy), s);
}

TEST_F(Link_Test, TrackSurvivesEditingAndEndsWhenDeleted) {
  Track({mid, mid, mid2, mid2, mid2, mid});
  Frm_FSUIPC& w = Connect();
  Poll(w);
  w.Cmd_start->click();
  Poll(w);
  const int32_t id = St.Objects[St.Object_Count].Object_Id;
  // The user deletes an earlier object and selects another one meanwhile.
  ASSERT_GE(St.Object_Count, 3);
  Object_Delete(2);
  St.Sel_Object = 2;
  St.Sel_Point = St.Objects[2].First_Point;
  const int32_t user_point = St.Sel_Point;
  Poll(w);
  const int32_t s = w.Track_Object();
  ASSERT_NE(s, 0);
  EXPECT_EQ(St.Objects[s].Object_Id, id);
  EXPECT_EQ(St.Objects[s].Point_Count, 2);
  EXPECT_EQ(St.Points[St.Objects[s].First_Point].Next, St.Objects[s].Last_Point);
  EXPECT_EQ(St.Sel_Point, user_point) << "the user's selection is left alone";
  Expect_Pixel(St.Objects[s].Last_Point, mid2);

  Object_Delete(s);
  Poll(w);
  EXPECT_EQ(St.Track_Recording, 0);
  EXPECT_TRUE(w.Cmd_start->isEnabled());
  EXPECT_FALSE(w.Cmd_Stop->isEnabled());
  // A further New line starts another track.
  w.Cmd_start->click();
  Poll(w);
  EXPECT_EQ(St.Objects[w.Track_Object()].Point_Count, 1);
}

TEST_F(Link_Test, OneVertexTrackIsKeptButNotSelected) {
  Track({mid, mid, mid});
  Frm_FSUIPC& w = Connect();
  Poll(w);
  w.Cmd_start->click();
  Poll(w);
  w.Cmd_Stop->click();
  EXPECT_TRUE(w.Cmd_start->isEnabled());
  Poll(w);
  const int32_t s = St.Object_Count;
  EXPECT_EQ(St.Objects[s].Point_Count, 1);
  St.Object_Selected = 0;
  w.close();
  EXPECT_EQ(St.Object_Count, s);
  EXPECT_EQ(St.Object_Selected, 0);
}

TEST_F(Link_Test, RecordedTrackSavesAndReloads) {
  Track({mid, mid, mid2, outside});
  Frm_FSUIPC& w = Connect();
  Poll(w);
  w.Cmd_start->click();
  Poll(w);
  Poll(w);
  w.close();
  const int32_t s = St.Object_Count;
  const T_Object saved = St.Objects[s];
  const T_Point a = St.Points[saved.First_Point], b = St.Points[saved.Last_Point];
  ASSERT_TRUE(Project_Save(0, ""));
  Project_Read(demo);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  ASSERT_EQ(St.Object_Count, s);
  const T_Object& back = St.Objects[s];
  EXPECT_EQ(back.Attr, saved.Attr);
  ASSERT_EQ(back.Point_Count, 2);
  EXPECT_NEAR(St.Points[back.First_Point].X, a.X, 1e-6);
  EXPECT_NEAR(St.Points[back.First_Point].Y, a.Y, 1e-6);
  EXPECT_NEAR(St.Points[back.Last_Point].X, b.X, 1e-6);
  EXPECT_NEAR(St.Points[back.Last_Point].Y, b.Y, 1e-6);
}



// The link over the real transport, with the stand-in simulator serving in a thread: it
// answers the connection and can then stop answering, or go away.
class Live_Link_Test : public test::Frm_Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vx_link_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base = tmpl;
    transport = std::make_unique<Linux_Ipc_Transport>(base + "/sock");
    previous = Set_Ipc_Transport(transport.get());
    server = std::make_unique<Peer_Server>(peer, base + "/sock", Ipc_Window_Fsuipc);
    ASSERT_TRUE(server->Start());
    ASSERT_TRUE(Start("\"" + Demo_Copy() + "\""));
    Register_Frm_FSUIPC(*frm);
    frm->show();
  }
  void TearDown() override {
    if (Link_Window() != nullptr) delete Link_Window();
    Unregister_All_Dialogs();
    server->Stop();
    Ipc_Close();
    Ipc_Reset();
    Set_Ipc_Transport(previous);
    transport.reset();
    std::filesystem::remove_all(base);
  }
  // Connected, the map shown beside the link window; the test starts the polls itself.
  Frm_FSUIPC& Connect() {
    frm->Cmd_FSUIPC_Click();
    EXPECT_NE(Link_Window(), nullptr);
    EXPECT_TRUE(Events_Until([&] { return !Link_Window()->Connecting(); }));
    Frm_FSUIPC& w = *Link_Window();
    w.Timer1->stop();
    w.Chk_Show_Position->click();
    return w;
  }
  void Silence(bool silent = true) {
    Peer_Script s = peer.Script();
    s.Silent = silent;
    peer.Set_Script(s);
  }
  // A double-click on a vertex of the map in the object selection tool; the object it picks.
  int32_t Pick_On_Map() {
    frm->Cmd_Saisie_Routes_Click();
    frm->Cmd_Sel_Route_Click();
    for (int32_t o = 2; o <= St.Object_Count; ++o) {
      if (St.Objects[o].Point_Count == 0) continue;
      const T_Point& p = St.Points[St.Objects[o].First_Point];
      double sx = 0, sy = 0;
      Img_To_Screen(p.X, p.Y, sx, sy);
      if (sx < 0 || sy < 0 || sx >= frm->Pic->Scale_Width() || sy >= frm->Pic->Scale_Height()) continue;
      const int32_t expected = Nearest_Object(sx, sy);
      St.Sel_Object = 0;
      frm->Pic_MouseMove(0, 0, sx, sy);
      frm->Pic_MouseDown(Button_Left, 0, sx, sy);
      frm->Pic_MouseUp(Button_Left, 0, sx, sy);
      frm->Pic_DblClick();
      frm->Pic_MouseUp(Button_Left, 0, sx, sy);
      return expected;
    }
    ADD_FAILURE() << "no vertex of the demo on the map picture";
    return -1;
  }

  std::string base;
  Fsuipc_Peer peer;
  std::unique_ptr<Peer_Server> server;
  std::unique_ptr<Linux_Ipc_Transport> transport;
  Ipc_Transport* previous = nullptr;
};

// A tick while a poll waits starts no second exchange; the waiting poll's answer, once it
// comes, is handled as usual. Closing the window while a send waits ends it at once.
TEST_F(Link_Test, OnePollAtATime) {
  Track({mid, mid});
  Frm_FSUIPC& w = Connect();
  w.Timer1->stop();
  const int sends = link.Sends;
  link.Hold(true);
  w.Com_Read_FSUIPC();
  ASSERT_TRUE(Events_Until([&] { return link.Sends == sends + 1; }));
  for (int tick = 0; tick < 3; ++tick) {
    w.Timer1_Timer();
    test::Drain_Events();
  }
  EXPECT_TRUE(w.Poll_Waiting());
  EXPECT_EQ(link.Sends, sends + 1) << "no exchange while one waits";
  EXPECT_EQ(w.FeuVert->Colour(), Lamp_Red);
  link.Hold(false);
  ASSERT_TRUE(Events_Until([&] { return !w.Poll_Waiting(); }));
  EXPECT_EQ(link.Sends, sends + 4) << "the poll's four exchanges";
  EXPECT_EQ(w.FeuVert->Colour(), Lamp_Green);

  link.Hold(true);
  w.Com_Read_FSUIPC();
  ASSERT_TRUE(Events_Until([&] { return link.Sends == sends + 5; }));
  QElapsedTimer clock;
  clock.start();
  w.close();
  // The window goes once its job has ended, which the close's stop makes at once.
  ASSERT_TRUE(Events_Until([&] { return Link_Window() == nullptr; }));
  EXPECT_LT(clock.elapsed(), Answer_Ceiling_Ms) << "closing ends the wait";
  EXPECT_EQ(link.Mappings_Live, 0) << "the link is closed";
  EXPECT_EQ(St.Link_Open, 0);
}

// Closing the link window while a job's wait cannot be cut short (a send stuck in the system)
// never holds the window's thread: Quit returns at once with the window still there, out of
// use, and answering (a timer runs) while the job ends; the window goes once it has, the link
// closed and the map window back. The same for the connect.
TEST_F(Link_Test, ClosingWhileAJobCannotStopAtOnceNeverHoldsTheWindow) {
  for (const bool connecting : {false, true}) {
    SCOPED_TRACE(connecting ? "while it connects" : "while a poll waits");
    Track({mid, mid});
    int sends = link.Sends;
    link.Deaf = true;
    link.Hold(true);
    Frm_FSUIPC* w = nullptr;
    if (connecting) {
      frm->Cmd_FSUIPC_Click();
      w = Link_Window();
      ASSERT_NE(w, nullptr);
    } else {
      link.Hold(false);
      w = &Connect();
      w->Timer1->stop();
      link.Hold(true);
      sends = link.Sends;  // the poll's own send, not the connect's
      w->Com_Read_FSUIPC();
    }
    ASSERT_TRUE(Events_Until([&] { return link.Sends > sends; })) << "the job's send never began";
    QPointer<QWidget> window(w);
    test::Click_Through_Window(w->Cmd_Quit);
    // The send still waits: a close that waited for it would find the window gone by now.
    ASSERT_FALSE(window.isNull()) << "the window went before its job ended: the close waited for it";
    EXPECT_TRUE(w->Closing());
    EXPECT_FALSE(w->isEnabled()) << "a closing window takes no more input";
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    ASSERT_TRUE(Events_Until([&] { return ticks >= 3; }));
    EXPECT_FALSE(window.isNull()) << "the window went before its job ended";
    link.Deaf = false;
    link.Hold(false);
    ASSERT_TRUE(Events_Until([&] { return window.isNull(); })) << "the window stayed once its job ended";
    EXPECT_EQ(Link_Window(), nullptr);
    EXPECT_EQ(link.Mappings_Live, 0) << "the link is closed";
    EXPECT_EQ(St.Link_Open, 0);
    EXPECT_TRUE(frm->isVisible());
    EXPECT_TRUE(ui.boxes.empty()) << "no connect failure is said for a close";
  }
}

// While a poll waits for a simulator that stopped answering, or for one that went away,
// the map takes a click at once.
TEST_F(Live_Link_Test, TheMapActsWhileAPollWaits) {
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "simulator gone" : "simulator silent");
    Silence(false);
    Frm_FSUIPC& w = Connect();
    if (gone)
      server->Stop();
    else
      Silence();
    QElapsedTimer clock;
    clock.start();
    w.Com_Read_FSUIPC();
    // The silent simulator holds the poll's message.
    if (!gone) {
      ASSERT_TRUE(Events_Until([&] { return server->Held() >= 1; }));
    }
    const int32_t picked = Pick_On_Map();
    const qint64 acted = clock.elapsed();
    EXPECT_EQ(St.Sel_Object, picked);
    EXPECT_EQ(St.Object_Selected, 1);
    EXPECT_LT(acted, Answer_Ceiling_Ms) << "the click acted " << acted << " ms after the poll began";
    EXPECT_TRUE(w.Poll_Waiting());
    if (!gone) {
      EXPECT_EQ(server->Held(), 1) << "the poll still waits for its first answer";
    }
    w.close();
    ASSERT_TRUE(Events_Until([&] { return Link_Window() == nullptr; }));
  }
}

// Closing the link window while a poll waits ends the wait at once and closes the link.
TEST_F(Live_Link_Test, ClosingEndsTheWait) {
  Frm_FSUIPC& w = Connect();
  Silence();
  w.Com_Read_FSUIPC();
  ASSERT_TRUE(Events_Until([&] { return server->Held() >= 1; }));
  QElapsedTimer clock;
  clock.start();
  w.Cmd_Quit->click();
  ASSERT_TRUE(Events_Until([&] { return Link_Window() == nullptr; }));
  const qint64 closed = clock.elapsed();
  EXPECT_LT(closed, Answer_Ceiling_Ms) << "closing took " << closed << " ms";
  EXPECT_EQ(St.Link_Open, 0);
  EXPECT_EQ(Ipc.Ipc_View, nullptr);
  EXPECT_TRUE(frm->isVisible());
  EXPECT_EQ(server->Held(), 1) << "no exchange after the close";
}

// The reason of a failed connect in the chosen language.
TEST_F(Link_Test, TheReasonIsInTheChosenLanguage) {
  struct Case {
    const char* language;
    int32_t result;
    const char* text;
  };
  const Case cases[] = {
      {"FR", Ipc_Err_Timeout, "Connexion impossible : IPC : délai dépassé à toutes les tentatives"},
      {"US", Ipc_Err_Timeout, "Can't connect: IPC timed out all retries"},
      {"FR", Ipc_Err_No_Fs, "Connexion impossible : Impossible de se lier à FSUIPC ou à WideClient"},
      {"FR", Ipc_Err_Send_Msg, "Connexion impossible : IPC : envoi du message échoué à toutes les tentatives"},
  };
  for (const Case& c : cases) {
    St.Language = c.language;
    EXPECT_EQ(Connect_Failed_Text(c.result), c.text);
  }
  for (int32_t r = 0; r < Ipc_Result_Count; ++r) {
    St.Language = "FR";
    EXPECT_GT(Connect_Failed_Text(r).size(), std::string("Connexion impossible : ").size()) << r;
  }
  // Through the command, with French chosen.
  link.Has_Module = false;
  St.Language = "FR";
  ui.Answer(IDOK);
  frm->Cmd_FSUIPC_Click();
  ASSERT_TRUE(Events_Until([&] { return Link_Window() == nullptr && !ui.boxes.empty(); }));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt, "Connexion impossible : Impossible de se lier à FSUIPC ou à WideClient");
}

// The connect to a simulator that does not answer waits off the window's thread: the command
// returns at once, the map takes a click meanwhile, and closing the link window ends the
// connect at once, with no box and no link left.
TEST_F(Live_Link_Test, ConnectingToASilentSimulatorNeverHoldsTheWindows) {
  Silence();
  QElapsedTimer clock;
  clock.start();
  frm->Cmd_FSUIPC_Click();
  const qint64 returned = clock.elapsed();
  EXPECT_LT(returned, Answer_Ceiling_Ms) << "the connect command held the window " << returned << " ms";
  Frm_FSUIPC* w = Link_Window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Connecting());
  ASSERT_TRUE(Events_Until([&] { return server->Held() >= 1; })) << "the handshake never reached the simulator";
  clock.restart();
  const int32_t picked = Pick_On_Map();
  const qint64 acted = clock.elapsed();
  EXPECT_EQ(St.Sel_Object, picked);
  EXPECT_LT(acted, Answer_Ceiling_Ms) << "the click acted " << acted << " ms after it was made";
  EXPECT_TRUE(w->Connecting());
  clock.restart();
  w->close();
  ASSERT_TRUE(Events_Until([&] { return Link_Window() == nullptr; }));
  const qint64 closed = clock.elapsed();
  EXPECT_LT(closed, Answer_Ceiling_Ms) << "closing took " << closed << " ms";
  EXPECT_EQ(St.Link_Open, 0);
  EXPECT_EQ(Ipc.Ipc_View, nullptr);
  EXPECT_TRUE(frm->isVisible());
  test::Drain_Events();
  EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].Prompt;
  EXPECT_EQ(server->Held(), 1) << "the connect went on after the close";
}

// A simulator that answers late: the window opens its link once the answer comes.
TEST_F(Live_Link_Test, ALateAnswerOpensTheLink) {
  Silence();
  frm->Cmd_FSUIPC_Click();
  Frm_FSUIPC* w = Link_Window();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Events_Until([&] { return server->Held() >= 1; }));
  EXPECT_EQ(St.Link_Open, 0);
  Silence(false);
  ASSERT_TRUE(Events_Until([&] { return !w->Connecting(); }));
  EXPECT_EQ(Link_Window(), w);
  EXPECT_EQ(St.Link_Open, 1);
  EXPECT_TRUE(w->Timer1->isActive());
  EXPECT_FALSE(frm->isVisible()) << "the opened link window leads";
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The link to the stand-in simulator as a program of its own (vexmoria-fsuipc-peer), over the
// real transport: the simulator can be killed as a user's would be, and started again.
class Peer_Process_Link_Test : public test::Frm_Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vx_peer_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base = tmpl;
    transport = std::make_unique<Linux_Ipc_Transport>(base);
    previous = Set_Ipc_Transport(transport.get());
    ASSERT_TRUE(Start("\"" + Demo_Copy() + "\""));
    Register_Frm_FSUIPC(*frm);
    frm->show();
    mid = {(St.Grid_North_Lat + St.Grid_South_Lat) / 2, (St.Grid_West_Lon + St.Grid_East_Lon) / 2};
    ASSERT_TRUE(Start_Peer());
  }
  void TearDown() override {
    if (Link_Window() != nullptr) delete Link_Window();
    Unregister_All_Dialogs();
    Kill_Peer();
    Ipc_Close();
    Ipc_Reset();
    Set_Ipc_Transport(previous);
    transport.reset();
    std::filesystem::remove_all(base);
  }
  // The simulator flies slowly south-east from the middle of the map; true once it listens.
  bool Start_Peer() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string lat = std::to_string(mid.lat), lon = std::to_string(mid.lon);
    const std::string lat2 = std::to_string(mid.lat - 0.01), lon2 = std::to_string(mid.lon + 0.01);
    std::vector<std::string> args{VX_FSUIPC_PEER, "--dir", base, "--line", lat, lon, lat2, lon2, "1000"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&peer, VX_FSUIPC_PEER, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
      ::close(out[0]);
      peer = 0;
      return false;
    }
    // It says so on its output once its socket is there.
    std::string said;
    char c = 0;
    while (said.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) said += c;
    ::close(out[0]);
    return said.rfind("listening on ", 0) == 0;
  }
  void Kill_Peer() {
    if (peer <= 0) return;
    ::kill(peer, SIGKILL);
    ::waitpid(peer, nullptr, 0);
    peer = 0;
  }
  Frm_FSUIPC& Connect() {
    frm->Cmd_FSUIPC_Click();
    EXPECT_NE(Link_Window(), nullptr);
    EXPECT_TRUE(Events_Until([&] { return !Link_Window()->Connecting(); }));
    Frm_FSUIPC& w = *Link_Window();
    w.Timer1->stop();
    w.Chk_Show_Position->click();
    return w;
  }
  static void Poll(Frm_FSUIPC& w) {
    w.Com_Read_FSUIPC();
    ASSERT_TRUE(Events_Until([&] { return !w.Poll_Waiting(); }));
  }

  std::string base;
  pid_t peer = 0;
  Pos mid{};
  std::unique_ptr<Linux_Ipc_Transport> transport;
  Ipc_Transport* previous = nullptr;
};

// The simulator killed mid-track: the lamp turns red, New line and End of line go off, the
// track keeps what was recorded, and the program says once that the simulator is not
// answering. Started again, it is found by itself.
TEST_F(Peer_Process_Link_Test, TheSimulatorKilledMidTrackIsSaidOnceAndFoundAgain) {
  Frm_FSUIPC& w = Connect();
  ASSERT_EQ(St.Link_Open, 1);
  Poll(w);
  ASSERT_EQ(w.FeuVert->Colour(), Lamp_Green);
  w.Cmd_start->click();
  Poll(w);
  Poll(w);
  const int32_t track = w.Track_Object();
  ASSERT_NE(track, 0);
  ASSERT_EQ(St.Objects[track].Point_Count, 2);

  Kill_Peer();
  ui.Answer(IDOK);
  Poll(w);
  Poll(w);
  ASSERT_EQ(ui.boxes.size(), 1u) << "said once";
  EXPECT_EQ(ui.boxes[0].Prompt.rfind("(357) Le simulateur ne répond plus", 0), 0u) << ui.boxes[0].Prompt;
  EXPECT_EQ(w.FeuVert->Colour(), Lamp_Red);
  EXPECT_FALSE(w.Cmd_start->isEnabled());
  EXPECT_FALSE(w.Cmd_Stop->isEnabled());
  EXPECT_EQ(St.Track_Recording, 0);
  EXPECT_EQ(w.Track_Object(), track);
  EXPECT_EQ(St.Objects[track].Point_Count, 2) << "what was recorded is kept";

  ASSERT_TRUE(Start_Peer());
  Poll(w);
  EXPECT_EQ(w.FeuVert->Colour(), Lamp_Green);
  EXPECT_TRUE(w.Cmd_start->isEnabled());
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(St.Objects[track].Point_Count, 2);
}

}  // namespace
}  // namespace vx
