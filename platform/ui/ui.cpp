/*
 * Keeps the process-wide user-interface port, falling back to a console port that writes boxes to
 * stderr, and the main progress owner, falling back to one that drops every report. Both setters
 * return the owner they replace, or null where that was the fallback, so a caller can put it back.
 * Dialogs run by name from a registry, and a counter tells how many Long_Operation objects are
 * alive. Two helpers find a file-dialog filter's single extension and add it to a chosen path.
 */
#include "platform/ui/ui.h"

#include <cstdio>
#include <map>

namespace vx {
namespace {

bool Ends_With_No_Case(const std::string& s, const std::string& end) {
  if (s.size() < end.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < end.size(); ++i)
    if (lower(s[s.size() - end.size() + i]) != lower(end[i])) return false;
  return true;
}

// Without a window system a box goes to stderr and takes the most cautious answer.
class Console_Ui final : public Ui_Port {
 public:
  int Message_Box(const std::string& prompt, int flags, const std::string& title) override {
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), prompt.c_str());
    // Only the low four bits choose the button set; cancel, no or abort is answered where the set
    // offers it, else OK.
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

std::string Filter_Single_Extension(const std::string& filter) {
  // "Label|patterns|Label|patterns", patterns separated by ";".
  std::string found;
  std::size_t part = 0;
  // Parts alternate label and patterns, so only odd parts are read; pos runs one past the end so
  // the last part is visited even when empty, and an empty filter returns empty.
  for (std::size_t pos = 0; pos <= filter.size(); ++part) {
    std::size_t bar = filter.find('|', pos);
    if (bar == std::string::npos) bar = filter.size();
    if (part % 2 == 1) {
      for (std::size_t p = pos; p <= bar;) {
        std::size_t semi = filter.find(';', p);
        if (semi == std::string::npos || semi > bar) semi = bar;
        std::string pattern = filter.substr(p, semi - p);
        while (!pattern.empty() && pattern.front() == ' ') pattern.erase(0, 1);
        while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
        p = semi + 1;
        if (pattern.empty()) continue;
        // Each pattern must be "*." and at least one more character with no further wildcard:
        // "*.*" or "*.t?t" makes the whole answer empty.
        if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0 ||
            pattern.find_first_of("*?[", 2) != std::string::npos)
          return {};
        const std::string ext = pattern.substr(2);
        auto lower = [](std::string s) {
          for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
          return s;
        };
        // Every pattern must share the first one's extension, ignoring ASCII case, and the first
        // spelling is kept: "Text|*.txt;*.TXT" gives "txt", while adding "*.csv" gives empty.
        if (found.empty()) found = ext;
        else if (lower(found) != lower(ext)) return {};
      }
    }
    pos = bar + 1;
  }
  return found;
}

std::string Add_Default_Extension(const std::string& path, const std::string& extension) {
  if (extension.empty() || path.empty()) return path;
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A path ending in '/' names no file and is returned unchanged.
  if (name.empty()) return path;
  // Only the filter's own extension counts: "Route 7.5m" or "Alpes v1.2" has none.
  const std::string suffix = "." + extension;
  // The name must be longer than the suffix, so a name that is only ".txt" still counts as having
  // none and becomes ".txt.txt".
  if (name.size() > suffix.size() && Ends_With_No_Case(name, suffix)) return path;
  // A trailing dot is reused: "a." with "txt" gives "a.txt", and "Route 7.5m" gives "Route
  // 7.5m.txt".
  return path + (name.back() == '.' ? "" : ".") + extension;
}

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
// Each live object adds one, so nested operations keep Long_Operation_Running true until the
// outermost one is destroyed.
Long_Operation::Long_Operation() { ++busy_depth; }
Long_Operation::~Long_Operation() { --busy_depth; }

}  // namespace vx

#include "platform/ui/progress.h"

namespace vx {
namespace {
// Stop_Asked is not overridden, so without a main window a stop is never asked.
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
