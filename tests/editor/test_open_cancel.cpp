// A project's open runs off the window's thread: the window answers meanwhile, the progress
// frame's Cancel ends the open with no project half open, and the close box cancels the open
// and closes the window.
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/project_file.h"
#include "core/records.h"
#include "core/utils.h"
#include "open/early_cut.h"
#include "imaging/map_import.h"
#include "platform/job_runner.h"
#include "platform/text_file.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_ui.h"
#include "platform/ui/ui.h"
#include "tests/editor/frm_fixture.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// Tile files and reduced copies in the program's temporary folder, this run's and others'.
int Tile_Files() {
  int n = 0;
  const std::string temp = St.App_Dir + "/Temp";
  if (!std::filesystem::exists(temp)) return 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(temp))
    n += e.path().filename().string().rfind("$$$_", 0) == 0;
  return n;
}

// Tile files in the kept sets of Temp/Tiles alone.
int Kept_Tile_Files() {
  int n = 0;
  const std::string kept = St.App_Dir + "/Temp/Tiles";
  if (!std::filesystem::exists(kept)) return 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(kept))
    n += e.path().filename().string().rfind("$$$_", 0) == 0;
  return n;
}

// The tile files of the run's Temp folder (not the kept sets'), by name, with their bytes.
std::map<std::string, std::string> Run_Tiles() {
  std::map<std::string, std::string> tiles;
  const std::string temp = St.App_Dir + "/Temp";
  if (!std::filesystem::exists(temp)) return tiles;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(temp); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == "Tiles") {
      it.disable_recursion_pending();
      continue;
    }
    const std::string name = it->path().filename().string();
    if (name.rfind("$$$_", 0) == 0) tiles[name] = test::Read_File(it->path().string());
  }
  return tiles;
}

// The modification time of each tile file of the run, by name, to the nanosecond.
std::map<std::string, int64_t> Run_Tile_Times() {
  std::map<std::string, int64_t> times;
  for (const auto& [name, bytes] : Run_Tiles())
    times[name] = std::filesystem::last_write_time(St.App_Dir + "/Temp/" + name).time_since_epoch().count();
  return times;
}

// Every tile file of `like` is in the run's Temp folder, as long as there.
bool Tiles_Written_Like(const std::map<std::string, std::string>& like) {
  for (const auto& [name, bytes] : like) {
    std::error_code ec;
    if (std::filesystem::file_size(St.App_Dir + "/Temp/" + name, ec) != bytes.size() || ec) return false;
  }
  return !like.empty();
}

// The project `demo` rewritten with its map named by its whole path: its header names a map
// the open can begin to cut while it reads the rest. The demo as it was (the map named
// relative to its folder) is opened the usual way. false when the demo has no such record.
// The path in the program's own encoding, Windows-1252, where `cp1252`.
bool Whole_Path_Map(const std::string& demo, bool cp1252 = false) {
  std::string text = test::Read_File(demo);
  const std::string from = "0020 \"Demo_Map.bmp\"";
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return false;
  std::string path = std::filesystem::path(demo).parent_path().string() + "/Demo_Map.bmp";
  if (cp1252) path = Utf8_To_Cp1252(path).value_or("");
  text.replace(at, from.size(), "0020 \"" + path + "\"");
  std::ofstream(demo, std::ios::binary | std::ios::trunc) << text;
  return true;
}

// A map last written an hour ago: its complete cut is kept for the next open.
void Settle(const std::string& project) {
  const auto map = std::filesystem::path(project).parent_path() / "Demo_Map.bmp";
  std::filesystem::last_write_time(map, std::filesystem::last_write_time(map) - std::chrono::hours(1));
}

class Open_Cancel_Test : public test::Frm_Test {
 protected:
  // Holds the open as its step `which` begins, until the test lets it go or the open is
  // stopped. Bounded, so that an open that blocks the window's thread, or that is never
  // stopped, fails the test instead of hanging it.
  void Hold(const std::string& which) {
    frm->Open_Gate = [this, which](const char* step, Job& job) {
      if (which != step) return;
      job.Set_Stopper([this] {
        std::lock_guard<std::mutex> lock(m_);
        stopped_ = true;
        cv_.notify_all();
      });
      std::unique_lock<std::mutex> lock(m_);
      held_ = true;
      cv_.wait_for(lock, 5s, [this] { return stopped_ || released_; });
      lock.unlock();
      job.Set_Stopper(nullptr);
    };
  }
  bool Held() {
    std::lock_guard<std::mutex> lock(m_);
    return held_;
  }
  bool Stopped() {
    std::lock_guard<std::mutex> lock(m_);
    return stopped_;
  }

  // A second project beside the demo, on the same map.
  std::string Other_Project(const std::string& demo) {
    const std::string other = std::filesystem::path(demo).parent_path().string() + "/Autre.LWM";
    std::filesystem::copy_file(demo, other, std::filesystem::copy_options::overwrite_existing);
    return other;
  }

  // Runs `script` every few milliseconds while `open` runs; returns once `open` has.
  void During(const std::function<void()>& open, const std::function<void()>& script) {
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, script);
    timer.start();
    open();
    timer.stop();
  }

  // The window's close box pressed, as the window system sends it.
  void Press_Close_Box() { test::Close_Box_Through_Window(frm.get()); }

  // What a cancelled open leaves: no project, and nothing of the one it was opening.
  void Expect_No_Project(const std::string& opened) {
    EXPECT_EQ(St.Project_Is_Open, 0);
    EXPECT_EQ(St.Map_Displayed, 0);
    EXPECT_EQ(frm->windowTitle().toStdString(), Caption_No_Project);
    EXPECT_FALSE(frm->Fram_Creat_2500->isVisible());
    EXPECT_FALSE(frm->Cmd_Open_Cancel->isVisible());
    EXPECT_EQ(Tile_Files(), 0) << "tiles of the cancelled open are left in Temp/";
    EXPECT_EQ(frm->WPic.Count(), 0);
    EXPECT_EQ(frm->WPic.Bytes(), 0u) << "pictures of the cancelled open are held";
    EXPECT_NE(St.Recent_Projects[0], opened) << "a cancelled open is no recent project";
    EXPECT_FALSE(frm->Cmd_Save->isEnabled()) << "the window is in its no-project state";
  }

  void Release() {
    {
      std::lock_guard<std::mutex> lock(m_);
      released_ = true;
    }
    cv_.notify_all();
  }
  void Hold_Reset() {
    std::lock_guard<std::mutex> lock(m_);
    held_ = stopped_ = released_ = false;
  }

  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false, stopped_ = false, released_ = false;
};

// While the project is read, a timer runs and a click on the map is answered at once (dropped,
// with a notice on how to stop that asks for no answer); the frame's Cancel, in French, ends
// the read: nothing of the project is taken and the window is as the open command left it,
// with no project open.
TEST_F(Open_Cancel_Test, TheWindowAnswersWhileTheProjectIsReadAndCancelTakesNothing) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  const std::string other = Other_Project(demo);
  St.Language = "FR";
  frm->Apply_Language_Captions();
  frm->show();
  // The open command closes the open project first: its arrays are emptied then, and the
  // project read next has objects.
  ASSERT_GT(St.Object_Count, 1);
  Hold("read");
  St.Objects[1].Attr.Text = "changed by the test";  // so that the save question comes
  ui.Answer(IDNO);  // the open project is not saved
  ui.Answer_File(other);

  int phase = 0;
  QElapsedTimer click;
  qint64 answered = -1;
  QString cancel_caption, title, notice;
  bool frame_shown = false;
  During([&] { frm->Mnu_File_Open_Click(); },
         [&] {
           // This timer running at all while the open holds is the window answering.
           switch (phase) {
             case 0:
               if (!Held()) return;
               frame_shown = frm->Fram_Creat_2500->isVisible() && frm->Cmd_Open_Cancel->isVisible();
               cancel_caption = frm->Cmd_Open_Cancel->text();
               title = frm->LTex2500->text();
               click.start();
               test::Click_Through_Window(frm->Pic, QPoint(40, 40));
               phase = 1;
               return;
             case 1:
               if (Operation_Notice().isEmpty()) return;
               answered = click.elapsed();
               notice = Operation_Notice();
               test::Click_Through_Window(frm->Cmd_Open_Cancel);
               phase = 2;
               return;
             default:
               return;
           }
         });
  ASSERT_EQ(phase, 2) << "the window did not answer while the project was read";
  EXPECT_TRUE(Stopped()) << "Cancel did not stop the read";
  EXPECT_TRUE(frame_shown);
  EXPECT_EQ(cancel_caption, "Annuler");
  EXPECT_EQ(title, "Lecture du projet");
  EXPECT_GE(answered, 0);
  EXPECT_LT(answered, 500) << "the click was answered after " << answered << " ms";
  EXPECT_TRUE(notice.startsWith("(283) ")) << notice.toStdString();
  EXPECT_TRUE(notice.contains("Annuler")) << notice.toStdString();
  EXPECT_EQ(ui.boxes.size(), 1u) << "a box beside the save question";
  EXPECT_EQ(St.Project_Read_Failed, 1);
  EXPECT_EQ(St.Object_Count, 1) << "the cancelled project's objects are kept";
  EXPECT_EQ(St.Points_Used, 0) << "the cancelled project's points are kept";
  Expect_No_Project(other);
}

// Cancelled while the map is cut, an open that replaced a project leaves no project half open:
// the old one closed (as the open command closes it), the new one's data emptied, its tiles
// gone from Temp/ and their pictures released, as after a failed open.
TEST_F(Open_Cancel_Test, CancelDuringTheCutLeavesNoHalfOpenProjectAndNoTiles) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  ASSERT_EQ(St.Project_Is_Open, 1);
  ASSERT_GT(Tile_Files(), 0);
  const std::string other = Other_Project(demo);
  St.Language = "US";
  frm->Apply_Language_Captions();
  frm->show();
  Hold("cut");
  St.Objects[1].Attr.Text = "changed by the test";  // so that the save question comes
  ui.Answer(IDNO);  // the old project is not saved
  ui.Answer_File(other);
  bool read_in = false;
  QString caption;
  int phase = 0;
  During([&] { frm->Mnu_File_Open_Click(); },
         [&] {
           if (phase != 0 || !Held()) return;
           read_in = St.Object_Count > 1 && St.Project_Is_Open == 1;
           caption = frm->Cmd_Open_Cancel->text();
           test::Click_Through_Window(frm->Cmd_Open_Cancel);
           phase = 1;
         });
  ASSERT_EQ(phase, 1);
  EXPECT_TRUE(read_in) << "the project was read before its map was cut";
  EXPECT_EQ(caption, "Cancel");
  EXPECT_TRUE(Stopped());
  EXPECT_EQ(ui.boxes.size(), 1u) << "only the save question";
  Expect_No_Project(other);
  EXPECT_EQ(St.Recent_Projects[0], demo);
  EXPECT_LE(St.Object_Count, 1) << "the cancelled project's objects are kept";
  EXPECT_EQ(St.Image_Count, 0);
  EXPECT_EQ(St.Tile_Count, 0);
  // The window goes on: the same project opens in full afterwards.
  frm->Open_Gate = nullptr;
  frm->Project_Open(other);
  EXPECT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Map_Displayed, 1);
}

// The close box during an open cancels it and then closes the window as the program's own
// close does: no question (no project is open by then), no tiles left.
TEST_F(Open_Cancel_Test, TheCloseBoxDuringAnOpenCancelsItAndClosesTheWindow) {
  for (const std::string step : {"read", "cut", "tiles"}) {
    SCOPED_TRACE(step);
    {
      std::lock_guard<std::mutex> lock(m_);
      held_ = stopped_ = false;
    }
    const std::string demo = Demo_Copy();
    ASSERT_TRUE(Start());
    frm->show();
    ASSERT_TRUE(frm->isVisible());
    Hold(step);
    ui.Answer_File(demo);
    int phase = 0;
    During([&] { frm->Mnu_File_Open_Click(); },
           [&] {
             if (phase != 0 || !Held()) return;
             Press_Close_Box();
             phase = 1;
           });
    ASSERT_EQ(phase, 1);
    EXPECT_TRUE(Stopped()) << "the close box did not stop the open";
    EXPECT_FALSE(frm->isVisible()) << "the window stayed open";
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(St.Project_Is_Open, 0);
    EXPECT_EQ(Tile_Files(), 0);
    frm.reset();
  }
}

// Between two steps, on the window's thread (the project taken in, its map not yet cut), the
// window answers through the job runner's wait as during the steps: a timer runs in the open
// only inside a job's wait, and Annuler pressed there ends the open with no project left.
TEST_F(Open_Cancel_Test, BetweenTwoStepsTheWindowAnswersThroughAJobsWaitAndCancelEndsTheOpen) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start());
  St.Language = "FR";
  frm->Apply_Language_Captions();
  frm->show();
  ui.Answer_File(demo);
  int ticks = 0, outside_a_wait = 0;
  bool pressed = false;
  QString percent;
  QTimer timer;
  timer.setInterval(0);  // runs at every round of whatever loop serves the window
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    const Job* waited = Job_Waited();
    if (waited == nullptr) {
      ++outside_a_wait;
      return;
    }
    if (pressed || waited->Title() != "events" || St.Object_Count <= 1) return;
    percent = frm->LPourCent->text();
    test::Click_Through_Window(frm->Cmd_Open_Cancel);
    pressed = true;
  });
  timer.start();
  frm->Mnu_File_Open_Click();
  timer.stop();
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(outside_a_wait, 0) << "the open ran the window's events outside the job runner's wait";
  ASSERT_TRUE(pressed) << "no wait between the read and the cut served the window";
  EXPECT_EQ(percent, "100%");
  EXPECT_TRUE(ui.boxes.empty());
  Expect_No_Project(demo);
}

// While the tiles of the first view are loaded, the window answers as during the rest of the
// open: a click on the map is dropped with a notice on how to stop, and Cancel or the close
// box end the open before another tile is read, with no project left half open.
TEST_F(Open_Cancel_Test, TheWindowAnswersWhileTheTilesLoadAndCancelOrCloseLeavesNoProject) {
  for (const bool close_box : {false, true}) {
    SCOPED_TRACE(close_box ? "close box" : "Cancel");
    {
      std::lock_guard<std::mutex> lock(m_);
      held_ = stopped_ = false;
    }
    const std::string demo = Demo_Copy();
    ASSERT_TRUE(Start());
    St.Language = "FR";
    frm->Apply_Language_Captions();
    frm->show();
    Hold("tiles");
    ui.Answer_File(demo);
    const int64_t reads_before = frm->WPic.Reads_Ever();
    const std::size_t boxes = ui.boxes.size();
    int phase = 0;
    QElapsedTimer click;
    qint64 answered = -1;
    QString title, notice;
    bool cut_done = false;
    During([&] { frm->Mnu_File_Open_Click(); },
           [&] {
             switch (phase) {
               case 0:
                 if (!Held()) return;
                 title = frm->LTex2500->text();
                 cut_done = Tile_Files() > 0 && St.Project_Is_Open == 1;
                 click.start();
                 test::Click_Through_Window(frm->Pic, QPoint(40, 40));
                 phase = 1;
                 return;
               case 1:
                 if (Operation_Notice().isEmpty()) return;
                 answered = click.elapsed();
                 notice = Operation_Notice();
                 if (close_box) {
                   Press_Close_Box();
                 } else {
                   test::Click_Through_Window(frm->Cmd_Open_Cancel);
                 }
                 phase = 2;
                 return;
               default:
                 return;
             }
           });
    ASSERT_EQ(phase, 2) << "the window did not answer while the tiles loaded";
    EXPECT_TRUE(cut_done) << "held before the map was cut";
    EXPECT_EQ(title, "Chargement de la carte");
    EXPECT_TRUE(Stopped()) << "the tiles' loading was not stopped";
    EXPECT_GE(answered, 0);
    EXPECT_LT(answered, 500) << "the click was answered after " << answered << " ms";
    EXPECT_TRUE(notice.startsWith("(283) ")) << notice.toStdString();
    EXPECT_EQ(ui.boxes.size(), boxes) << "a box halted the open";
    EXPECT_EQ(frm->WPic.Reads_Ever(), reads_before) << "tiles were read after the stop";
    EXPECT_EQ(frm->isVisible(), !close_box);
    Expect_No_Project(demo);
    frm.reset();
  }
}

// A cancel that lands once the map's cut is complete (the cut ended just before it) leaves
// none of this open's tiles, the copy its cut kept for the next open included; a copy an
// earlier open kept, which this open only took, stays, as it does after a plain close.
TEST_F(Open_Cancel_Test, ACancelAfterTheCutEndedLeavesNoKeptCopyOfItsOwn) {
  for (const bool kept_before : {false, true}) {
    SCOPED_TRACE(kept_before ? "set kept by an earlier open" : "set kept by this open's cut");
    {
      std::lock_guard<std::mutex> lock(m_);
      held_ = stopped_ = false;
    }
    std::filesystem::remove_all(St.App_Dir + "/Temp");
    const std::string demo = Demo_Copy();
    Settle(demo);
    if (kept_before) {
      ASSERT_TRUE(Start("\"" + demo + "\""));
      ASSERT_EQ(St.Project_Is_Open, 1);
      St.Objects[1].Attr.Text = "changed by the test";  // so that the save question comes
      ui.Answer(IDNO);  // the open project is not saved
    } else {
      ASSERT_TRUE(Start());
    }
    const int kept_at_start = Kept_Tile_Files();
    ASSERT_EQ(kept_at_start > 0, kept_before) << "the earlier open's cut was not kept";
    frm->show();
    Hold("tiles");
    ui.Answer_File(demo);
    int phase = 0;
    int kept_when_cancelled = 0;
    During([&] { frm->Mnu_File_Open_Click(); },
           [&] {
             if (phase != 0 || !Held()) return;
             kept_when_cancelled = Kept_Tile_Files();
             test::Click_Through_Window(frm->Cmd_Open_Cancel);
             phase = 1;
           });
    ASSERT_EQ(phase, 1);
    EXPECT_TRUE(Stopped());
    EXPECT_GT(kept_when_cancelled, 0) << "the complete cut was not kept before the cancel";
    EXPECT_EQ(St.Project_Is_Open, 0);
    EXPECT_EQ(Kept_Tile_Files(), kept_at_start);
    EXPECT_EQ(Tile_Files() - Kept_Tile_Files(), 0) << "the run's own tiles are left in Temp/";
    frm.reset();
  }
}

// Cancel answers a click, Space and Enter (it has the keyboard focus while the open runs)
// and Escape, each within 200 ms, given as the window system gives them.
TEST_F(Open_Cancel_Test, CancelAnswersAClickSpaceEnterAndEscapeAtOnce) {
  struct Way {
    const char* name;
    void (*press)(Frm&);
  };
  const Way ways[] = {
      {"click", [](Frm& f) { test::Click_Through_Window(f.Cmd_Open_Cancel); }},
      {"Space", [](Frm& f) { test::Key_Through_Window(&f, Qt::Key_Space); }},
      {"Enter", [](Frm& f) { test::Key_Through_Window(&f, Qt::Key_Return); }},
      {"Escape", [](Frm& f) { test::Key_Through_Window(&f, Qt::Key_Escape); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    {
      std::lock_guard<std::mutex> lock(m_);
      held_ = stopped_ = false;
    }
    const std::string demo = Demo_Copy();
    ASSERT_TRUE(Start());
    frm->show();
    Hold("read");
    ui.Answer_File(demo);
    int phase = 0;
    QElapsedTimer pressed;
    qint64 stopped_after = -1;
    During([&] { frm->Mnu_File_Open_Click(); },
           [&] {
             if (phase == 0) {
               if (!Held()) return;
               pressed.start();
               way.press(*frm);
               phase = 1;
             }
             if (phase == 1 && Stopped()) {
               stopped_after = pressed.elapsed();
               phase = 2;
             }
           });
    EXPECT_EQ(phase, 2) << "the open was not stopped";
    EXPECT_GE(stopped_after, 0);
    EXPECT_LT(stopped_after, 200) << "stopped after " << stopped_after << " ms";
    EXPECT_TRUE(ui.boxes.empty());
    Expect_No_Project(demo);
    frm.reset();
  }
}

// An open that is not cancelled, through its jobs, takes in exactly what a plain read of the
// file gives, and shows its map. A click and a key outside the frame meanwhile are dropped
// with a notice and delay nothing: no box waits for an answer before the next step.
TEST_F(Open_Cancel_Test, AnOpenThatIsNotCancelledGivesTheProjectOfAPlainRead) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start());
  frm->show();
  Hold("cut");
  ui.Answer_File(demo);
  int phase = 0;
  QString notice;
  During([&] { frm->Mnu_File_Open_Click(); },
         [&] {
           if (phase != 0 || !Held()) return;
           test::Click_Through_Window(frm->Pic, QPoint(40, 40));
           test::Key_Through_Window(frm.get(), Qt::Key_A);
           notice = Operation_Notice();
           {
             std::lock_guard<std::mutex> lock(m_);
             released_ = true;
           }
           cv_.notify_all();
           phase = 1;
         });
  ASSERT_EQ(phase, 1);
  EXPECT_TRUE(notice.startsWith("(")) << "the stray click got no notice";
  ASSERT_EQ(St.Project_Is_Open, 1);
  EXPECT_EQ(St.Map_Displayed, 1);
  EXPECT_EQ(St.Recent_Projects[0], demo);
  EXPECT_FALSE(frm->Fram_Creat_2500->isVisible());
  EXPECT_FALSE(frm->Cmd_Open_Cancel->isVisible());
  EXPECT_GT(frm->WPic.Count(), 0);
  EXPECT_GT(frm->WPic.Reads(), 0);
  std::string opened, problem;
  ASSERT_TRUE(Project_File_Text(demo, "", 0, opened, problem)) << problem;
  Project_Read(demo);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  std::string read;
  ASSERT_TRUE(Project_File_Text(demo, "", 0, read, problem)) << problem;
  EXPECT_EQ(opened, read);
  EXPECT_TRUE(ui.boxes.empty());
}

// The open cuts the project's map while it reads the project, the frame showing the read
// meanwhile as it always does, and the cut step takes those tiles as they are, written once,
// the same bytes as the usual open's cut.
TEST_F(Open_Cancel_Test, TheMapCutBesideTheReadIsTakenAsTheUsualCutWouldMakeIt) {
  const std::string plain = Demo_Copy();
  // A folder with accents, named in the project as the program writes it (Windows-1252).
  const std::string accented = app.File("Données été");
  std::filesystem::create_directories(accented);
  for (const char* f : {"Demo.LWM", "Demo_Map.bmp", "Demo_Texture.bmp"})
    std::filesystem::copy_file(std::filesystem::path(plain).parent_path() / f, accented + "/" + f);
  ASSERT_TRUE(Start());
  St.Language = "FR";
  frm->Apply_Language_Captions();
  frm->show();
  // The map named relative to the project's folder (as the program writes a map beside its
  // project), then by its whole path, then by a whole path with accents.
  const std::vector<std::pair<std::string, int>> projects = {{plain, 0}, {plain, 1}, {accented + "/Demo.LWM", 2}};
  for (const auto& [demo, named] : projects) {
    SCOPED_TRACE(demo + (named == 0 ? ", relative" : ", whole path"));
    // The usual open: the map cut once the project is in.
    Early_Cut::Allow(false);
    ui.Answer_File(demo);
    frm->Mnu_File_Open_Click();
    Early_Cut::Allow(true);
    ASSERT_EQ(St.Project_Is_Open, 1);
    const std::map<std::string, std::string> usual = Run_Tiles();
    ASSERT_EQ(usual.size(), 4u) << "two tiles and their reduced copies";
    St.Objects[1].Attr.Text = "changed by the test";  // so that the save question comes
    ui.Answer(IDNO);  // not saved
    frm->Mnu_File_Close_Click();
    // What the close kept of a map last written long enough ago goes too: the next open cuts.
    std::filesystem::remove_all(St.App_Dir + "/Temp/Tiles");
    ASSERT_EQ(Tile_Files(), 0);

    if (named > 0) {
      ASSERT_TRUE(Whole_Path_Map(demo, named == 2)) << "the demo project changed: its map record was not found";
    }
    Hold("read");
    ui.boxes.clear();
    ui.Answer_File(demo);
    int phase = 0;
    QString title, percent;
    std::map<std::string, int64_t> written;
    During([&] { frm->Mnu_File_Open_Click(); },
           [&] {
             // The read is held until the map's cut has written every tile.
             if (phase != 0 || !Held() || !Tiles_Written_Like(usual)) return;
             written = Run_Tile_Times();
             title = frm->LTex2500->text();
             percent = frm->LPourCent->text();
             Release();
             phase = 1;
           });
    ASSERT_EQ(phase, 1) << "the map was not cut while the project was read";
    EXPECT_EQ(title, "Lecture du projet") << "the frame did not show the read";
    EXPECT_EQ(percent, "0%");
    ASSERT_EQ(St.Project_Is_Open, 1);
    EXPECT_EQ(St.Map_Displayed, 1);
    EXPECT_EQ(St.Map_Bitmap, std::filesystem::path(demo).parent_path().string() + "/Demo_Map.bmp");
    EXPECT_EQ(Run_Tile_Times(), written) << "the tiles cut beside the read were cut again";
    EXPECT_TRUE(Run_Tiles() == usual) << "the tiles differ from the usual cut's";
    EXPECT_GT(frm->WPic.Reads(), 0);
    EXPECT_TRUE(ui.boxes.empty()) << "a message during the open";
    frm->Open_Gate = nullptr;
    Hold_Reset();
    St.Objects[1].Attr.Text = "changed by the test";  // so that the save question comes
    ui.Answer(IDNO);  // not saved
    frm->Mnu_File_Close_Click();
    std::filesystem::remove_all(St.App_Dir + "/Temp/Tiles");
  }
}

// Taken over, the cut shows its title, percentage and count where the open's cut shows them;
// before, it shows nothing.
TEST_F(Open_Cancel_Test, TheCutBegunEarlyShowsItsProgressOnceTakenOver) {
  const std::string demo = Demo_Copy();
  const std::string map = std::filesystem::path(demo).parent_path().string() + "/Demo_Map.bmp";
  Mapped_File file;
  ASSERT_TRUE(file.Open(map));
  Early_Cut cut(map, {2000, false}, file.Identity());
  test::Recording_Progress shown;
  int16_t err = 1;
  ASSERT_TRUE(cut.Take_Over(shown, err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(Tile_Files(), 4);
  EXPECT_EQ(std::count(shown.log.begin(), shown.log.end(), "show"), 0) << "the frame is the open's";
  Tiles_Cut_Delete();
  // What the usual cut shows last.
  test::Recording_Progress usual;
  Map_Bmp_Import(usual, map, {2000, false}, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(usual.title, "Création de 2 .bmp temporaires");
  EXPECT_EQ(shown.title, usual.title);
  EXPECT_EQ(shown.percent, usual.percent);
  EXPECT_EQ(shown.count, usual.count);
  Tiles_Cut_Delete();
}

// Where the cut begun beside the read is not the cut the open makes, or the open does not
// get to its cut, the early cut is dropped: each way leaves exactly what the usual open
// leaves (the same tiles, the same messages, the same project), and no tile file of its own.
TEST_F(Open_Cancel_Test, AnEarlyCutThatIsNotTheOpensLeavesWhatTheUsualOpenLeaves) {
  struct Case {
    const char* name;
    bool damaged;                  // the project's file is cut short after its header
    std::vector<int> answers;      // the boxes the open shows
    std::vector<std::string> files;  // the file dialogs after the project's
    std::function<void(const std::string& dir)> during_read;  // on the window's thread
    enum { Goes_On, Cancel, Close_Box } then;
  };
  const auto moved_to = [](const std::string& dir) { return dir + "/Carte déplacée.bmp"; };
  const std::vector<Case> cases = {
      {"map moved, found by the user", false, {IDYES}, {"moved"},
       [&](const std::string& dir) { std::filesystem::rename(dir + "/Demo_Map.bmp", moved_to(dir)); }, Case::Goes_On},
      {"map moved, another chosen by the user", false, {IDYES}, {"moved"},
       [&](const std::string& dir) {
         std::string bytes = test::Read_File(dir + "/Demo_Map.bmp");
         for (std::size_t i = 1078; i < bytes.size(); i += 5) bytes[i] = static_cast<char>(~bytes[i]);
         std::ofstream(moved_to(dir), std::ios::binary) << bytes;
         std::filesystem::remove(dir + "/Demo_Map.bmp");
       }, Case::Goes_On},
      {"tile size changed", false, {IDOK}, {},
       [](const std::string&) { St.Tile_Size = 1024; }, Case::Goes_On},
      {"map replaced", false, {}, {},
       [](const std::string& dir) {
         std::string bytes = test::Read_File(dir + "/Demo_Map.bmp");
         for (std::size_t i = 1078; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(~bytes[i]);
         std::ofstream(dir + "/new.bmp", std::ios::binary) << bytes;
         std::filesystem::rename(dir + "/new.bmp", dir + "/Demo_Map.bmp");
       }, Case::Goes_On},
      {"read fails", true, {IDOK}, {}, [](const std::string&) {}, Case::Goes_On},
      {"read cancelled", false, {}, {}, [](const std::string&) {}, Case::Cancel},
      {"close box during the read", false, {}, {}, [](const std::string&) {}, Case::Close_Box},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Result {
      std::map<std::string, std::string> tiles;
      int kept = 0;
      std::vector<std::string> boxes;
      int16_t open = 0;
      std::string map;
      int tiles_during_read = -1;
    };
    Result usual, early;
    for (const bool whole : {false, true}) {
      SCOPED_TRACE(whole ? "map named by its whole path" : "map named relative to the project");
      Hold_Reset();
      std::filesystem::remove_all(St.App_Dir + "/Temp");
      const std::string demo = Demo_Copy();
      const std::string dir = std::filesystem::path(demo).parent_path().string();
      std::filesystem::remove(moved_to(dir));
      const std::string& project = demo;
      if (whole) {
        ASSERT_TRUE(Whole_Path_Map(demo));
      }
      if (c.damaged) {
        const std::string text = test::Read_File(project);
        const std::size_t cut_at = text.find("\"Riviere\"");
        ASSERT_NE(cut_at, std::string::npos);
        std::ofstream(project, std::ios::binary | std::ios::trunc) << text.substr(0, cut_at);
      }
      ASSERT_TRUE(Start());
      frm->show();
      ui.boxes.clear();
      Hold("read");
      // The usual open cuts once the project is in.
      Early_Cut::Allow(whole);
      ui.Answer_File(project);
      for (int a : c.answers) ui.Answer(a);
      for (const std::string& f : c.files) ui.Answer_File(f == "moved" ? moved_to(dir) : f);
      Result& r = whole ? early : usual;
      int phase = 0;
      During([&] { frm->Mnu_File_Open_Click(); },
             [&] {
               // With its map named by its whole path, the read is held until the map's cut,
               // begun beside it, has written a tile.
               if (phase != 0 || !Held() || (whole && Tile_Files() == 0)) return;
               r.tiles_during_read = Tile_Files();
               c.during_read(dir);
               if (c.then == Case::Cancel) {
                 test::Click_Through_Window(frm->Cmd_Open_Cancel);
               } else if (c.then == Case::Close_Box) {
                 Press_Close_Box();
               } else {
                 Release();
               }
               phase = 1;
             });
      Early_Cut::Allow(true);
      ASSERT_EQ(phase, 1);
      r.tiles = Run_Tiles();
      r.kept = Kept_Tile_Files();
      for (const test::Shown_Box& b : ui.boxes) r.boxes.push_back(b.Prompt);
      r.open = St.Project_Is_Open;
      r.map = St.Map_Bitmap;
      // As the program's end: no tile of this run outlives it.
      frm->Map_Tiles_Delete();
      frm.reset();
    }
    EXPECT_EQ(usual.tiles_during_read, 0) << "the usual open cut the map during the read";
    EXPECT_GT(early.tiles_during_read, 0) << "the map was not cut beside the read";
    EXPECT_EQ(early.open, usual.open);
    EXPECT_EQ(early.map, usual.map);
    EXPECT_EQ(early.boxes, usual.boxes);
    EXPECT_EQ(early.kept, usual.kept);
    std::vector<std::string> early_names, usual_names;
    for (const auto& [name, bytes] : early.tiles) early_names.push_back(name);
    for (const auto& [name, bytes] : usual.tiles) usual_names.push_back(name);
    EXPECT_EQ(early_names, usual_names) << "the tile files left differ from the usual open's";
    EXPECT_TRUE(early.tiles == usual.tiles) << "the tiles left differ from the usual open's";
  }
}

}  // namespace
}  // namespace vx
