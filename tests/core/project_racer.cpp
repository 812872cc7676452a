// A second copy of the program working on one project, for the tests of racing saves: it
// opens the project and, `count` times, adds an object named "<tag> <seq>" and saves through
// the program's own save. A save asked about (message 275, another program saved the file
// meanwhile) is answered No; the project is then opened again, the object added again and
// saved again, as a user who keeps the other program's work would. One line per event:
//   <tag> <seq> ok        the save reported done without a question
//   <tag> <seq> asked     message 275 was shown (answered No)
//   <tag> <seq> failed    any other message, or a save that failed
//
//   project_racer <program folder> <project> <tag> <count> [named] [pause <folder>]
// `named` makes the saves take named temporary files, as on file systems without unnamed
// ones. `pause` holds the first save's flush of its data until <folder>/go exists, after
// saying so by making <folder>/flushing: another program can save meanwhile.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/project_file.h"
#include "core/records.h"
#include "core/state.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ui/ui.h"

namespace {

std::string pause_folder;
bool paused = false;

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// Every flush of the program goes through here: the first one waits, when asked to, until
// the test lets it go on.
extern "C" int fsync(int fd) {
  if (!pause_folder.empty() && !paused) {
    paused = true;
    const int made = ::open((pause_folder + "/flushing").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (made >= 0) ::close(made);
    while (!Exists(pause_folder + "/go")) ::usleep(500);
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

class Answering_Ui final : public vx::Ui_Port {
 public:
  int Message_Box(const std::string& prompt, int, const std::string&) override {
    if (prompt.rfind("(775)", 0) == 0) {  // 275, in English
      ++asked;
      return vx::IDNO;
    }
    other = prompt;
    return vx::IDOK;
  }
  bool File_Dialog(vx::File_Dialog_Request&) override { return false; }
  void Set_Screen_Pointer(int) override {}
  int asked = 0;
  std::string other;
};

bool Open(const std::string& project) {
  vx::Project_Read(project);
  vx::St.Project_File = project;
  vx::St.Project_Is_Open = 1;
  return vx::St.Project_Read_Failed == 0;
}

void Add_Object(const std::string& id) {
  const int32_t o = vx::Object_Add();
  vx::St.Objects[o].Attr = vx::New_Object_Attr();
  vx::St.Objects[o].Attr.Text = id;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string app = argv[1], project = argv[2], tag = argv[3];
  const int count = std::atoi(argv[4]);
  for (int k = 5; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "named") vx::Set_Unnamed_Temp_Files(false);
    else if (a == "pause" && k + 1 < argc) pause_folder = argv[++k];
    else return 2;
  }
  vx::St = vx::State{};
  vx::St.App_Dir = app;
  vx::St.Ini_File = app + "/Resource/Vexmoria.Ini";
  vx::St.Msg_File = app + "/Resource/FicErr.txt";
  vx::St.Language = "US";
  vx::Set_App_Dir(app);
  Answering_Ui ui;
  vx::Set_Ui(&ui);
  if (!Open(project)) {
    std::fprintf(stderr, "%s\n", ui.other.c_str());
    return 3;
  }
  for (int seq = 0; seq < count; ++seq) {
    const std::string id = tag + " " + std::to_string(seq);
    Add_Object(id);
    for (;;) {
      ui.asked = 0;
      ui.other.clear();
      const bool saved = vx::Project_Save(0, "");
      if (ui.asked > 0) std::printf("%s asked\n", id.c_str());
      if (!ui.other.empty() || saved == (ui.asked > 0)) {
        std::printf("%s failed\n", id.c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", id.c_str(), ui.other.c_str());
        return 1;
      }
      if (saved && ui.asked == 0) {
        std::printf("%s ok\n", id.c_str());
        break;
      }
      // Kept the other program's save: take it, and add ours to it.
      if (!Open(project)) return 3;
      Add_Object(id);
    }
    std::fflush(stdout);
  }
  vx::Set_Ui(nullptr);
  return 0;
}
