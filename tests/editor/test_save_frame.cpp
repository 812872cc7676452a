// A save held by another program's save: its frame shows the wait, input outside the frame
// gets the save's notice and changes nothing, and Annuler (clicked, or Escape) ends the save
// with nothing written.
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "core/project_file.h"
#include "platform/atomic_file.h"
#include "platform/qt/qt_ui.h"
#include "tests/editor/frm_fixture.h"

namespace vx {
namespace {

// The project's writers' lock, held as another program's save holds it (a lock of its own
// open file), until released or destroyed.
class Held_Lock {
 public:
  explicit Held_Lock(const std::string& project) {
    fd_ = ::open(Save_Lock_Path(project).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    held_ = ::fcntl(fd_, F_OFD_SETLK, &whole) == 0;
  }
  ~Held_Lock() { Release(); }
  Held_Lock(const Held_Lock&) = delete;
  Held_Lock& operator=(const Held_Lock&) = delete;
  bool Held() const { return held_; }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool held_ = false;
};

std::set<std::string> Folder_Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class Save_Frame_Test : public test::Frm_Test {
 protected:
  // Runs `script` every few milliseconds while `save` runs; returns once `save` has.
  void During(const std::function<void()>& save, const std::function<void()>& script) {
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, script);
    timer.start();
    save();
    timer.stop();
  }
};

// The Save button pressed while another program holds the project's lock: the frame shows the
// waiting word with its Annuler, a click on the map is answered with notice 284 and changes
// nothing, and Annuler, clicked or pressed with Escape, ends the save: the project's file as it
// was, byte for byte, and no file of the save left beside it.
TEST_F(Save_Frame_Test, ASaveWaitingForAnotherProgramShowsItRefusesInputAndAnnulerEndsIt) {
  struct Way {
    const char* name;
    void (*press)(Frm&);
  };
  const Way ways[] = {
      {"Annuler clicked", [](Frm& f) { test::Click_Through_Window(f.Cmd_Open_Cancel); }},
      {"Escape", [](Frm& f) { test::Key_Through_Window(&f, Qt::Key_Escape); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string demo = Demo_Copy();
    const std::string folder = std::filesystem::path(demo).parent_path().string();
    ASSERT_TRUE(Start("\"" + demo + "\""));
    ASSERT_EQ(St.Project_Is_Open, 1);
    ASSERT_GT(St.Object_Count, 1);
    St.Language = "FR";
    frm->Apply_Language_Captions();
    frm->show();
    St.Objects[1].Attr.Text = "changé par le test";  // a save would write other bytes
    const int objects = St.Object_Count;
    const std::string before = test::Read_File(demo);
    Held_Lock lock(demo);
    ASSERT_TRUE(lock.Held());
    const std::set<std::string> names = Folder_Names(folder);

    int phase = 0;
    bool timed_out = false;
    QString title, caption, notice;
    std::string during;
    QElapsedTimer clock;
    clock.start();
    During([&] { test::Click_Through_Window(frm->Cmd_Save); },
           [&] {
             // A save that is never stopped is let go, so that the test fails instead of hanging.
             if (clock.elapsed() > 8000 && !timed_out) {
               timed_out = true;
               lock.Release();
               return;
             }
             switch (phase) {
               case 0:
                 if (!frm->Fram_Creat_2500->isVisible() || frm->LTex2500->text() != "Attente d'un autre programme")
                   return;
                 title = frm->LTex2500->text();
                 caption = frm->Cmd_Open_Cancel->isVisible() ? frm->Cmd_Open_Cancel->text() : QString();
                 test::Click_Through_Window(frm->Pic, QPoint(40, 40));
                 phase = 1;
                 return;
               case 1:
                 if (Operation_Notice().isEmpty()) return;
                 notice = Operation_Notice();
                 during = test::Read_File(demo);
                 way.press(*frm);
                 phase = 2;
                 return;
               default:
                 return;
             }
           });
    EXPECT_FALSE(timed_out) << "the save was not ended by " << way.name;
    ASSERT_EQ(phase, 2) << "the frame never showed the wait";
    EXPECT_EQ(title, "Attente d'un autre programme");
    EXPECT_EQ(caption, "Annuler");
    EXPECT_TRUE(notice.startsWith("(284) ")) << notice.toStdString();
    EXPECT_EQ(during, before) << "the file changed while the save waited";
    EXPECT_EQ(St.Object_Count, objects) << "the click on the map changed the project";
    EXPECT_EQ(St.Objects[1].Attr.Text, "changé par le test");
    EXPECT_TRUE(test::Read_File(demo) == before) << "the cancelled save wrote the project";
    EXPECT_EQ(Folder_Names(folder), names) << "the cancelled save left a file beside the project";
    EXPECT_FALSE(frm->Fram_Creat_2500->isVisible());
    EXPECT_FALSE(frm->Cmd_Open_Cancel->isVisible());
    EXPECT_TRUE(ui.boxes.empty()) << "a box after a cancelled save";
    lock.Release();
    frm.reset();
  }
}

}  // namespace
}  // namespace vx
