#include "platform/ui/ui.h"

#include <cstdio>
#include <map>

namespace vx {
namespace {

// Without a window system a box goes to stderr and takes the most cautious answer.
class Console_Ui final : public Ui_Port {
 public:
  int Message_Box(const std::string& prompt, int flags, const std::string& title) override {
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), prompt.c_str());
    switch (flags & 15) {
      case MB_OKCANCEL:
      case MB_YESNOCANCEL:
      case MB_RETRYCANCEL:
        return IDCANCEL;
      case MB_YESNO:
        return IDNO;
      case MB_ABORTRETRYIGNORE:
        return IDABORT;
      default:
        return IDOK;
    }
  }
  bool File_Dialog(File_Dialog_Request&) override { return false; }
  void Pump_Events() override {}
  void Set_Screen_Pointer(int) override {}
};

Console_Ui console_ui;
Ui_Port* current = &console_ui;
int busy_depth = 0;

std::map<std::string, Dialog_Runner>& Dialogs() {
  static std::map<std::string, Dialog_Runner> dialogs;
  return dialogs;
}

}  // namespace

Ui_Port& Ui() { return *current; }

Ui_Port* Set_Ui(Ui_Port* port) {
  Ui_Port* prev = current == &console_ui ? nullptr : current;
  current = port ? port : &console_ui;
  return prev;
}

void Register_Dialog(const std::string& name, Dialog_Runner run) { Dialogs()[name] = std::move(run); }
void Unregister_All_Dialogs() { Dialogs().clear(); }

bool Show_Dialog(const std::string& name) {
  auto it = Dialogs().find(name);
  if (it == Dialogs().end() || !it->second) return false;
  // Copy: a dialog may re-register itself while it runs.
  Dialog_Runner run = it->second;
  run();
  return true;
}

bool Long_Operation_Running() { return busy_depth > 0; }
Long_Operation::Long_Operation() { ++busy_depth; }
Long_Operation::~Long_Operation() { --busy_depth; }

}  // namespace vx

#include "platform/ui/progress.h"

namespace vx {
namespace {
class Null_Progress final : public Progress_Owner {
 public:
  void Set_Frame_Visible(bool) override {}
  void Set_Title(const std::string&) override {}
  void Set_Percent(const std::string&) override {}
  void Set_Count(const std::string&) override {}
  void Repaint() override {}
};
Null_Progress null_progress;
Progress_Owner* main_progress = &null_progress;
}  // namespace

Progress_Owner& Main_Progress() { return *main_progress; }
Progress_Owner* Set_Main_Progress(Progress_Owner* owner) {
  Progress_Owner* prev = main_progress == &null_progress ? nullptr : main_progress;
  main_progress = owner ? owner : &null_progress;
  return prev;
}

}  // namespace vx
