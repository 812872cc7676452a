#pragma once
// A scripted stand-in for the windowing system: records every box and answers from a queue.
// A box that no answer was queued for fails the test.
#include <deque>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace vx::test {

struct Shown_Box {
  std::string Prompt;
  int Flags = 0;
  std::string Title;
};

class Scripted_Ui final : public Ui_Port {
 public:
  Scripted_Ui();
  ~Scripted_Ui() override;

  void Answer(int code) { answers_.push_back(code); }
  void Answer_File(std::string path) { files_.push_back(std::move(path)); }  // "" = cancel

  int Message_Box(const std::string& prompt, int flags, const std::string& title) override;
  bool File_Dialog(File_Dialog_Request& req) override;
  void Set_Screen_Pointer(int shape) override { pointer = shape; }

  std::vector<Shown_Box> boxes;
  std::vector<File_Dialog_Request> file_dialogs;
  int pointer = Pointer_Default;

 private:
  std::deque<int> answers_;
  std::deque<std::string> files_;
  Ui_Port* previous_ = nullptr;
};

// A fresh state block, a temporary program folder with Resource/ and Temp/, and the
// project's own message file copied in.
class Temp_App_Dir {
 public:
  Temp_App_Dir();
  ~Temp_App_Dir();
  const std::string& Path() const { return dir_; }
  std::string File(const std::string& rel) const { return dir_ + "/" + rel; }
  void Write(const std::string& rel, const std::string& data) const;

 private:
  std::string dir_;
};

std::string Read_File(const std::string& path);

}  // namespace vx::test

#include "platform/ui/progress.h"

namespace vx::test {

// Records what a long operation shows on its progress controls, one line per change.
class Recording_Progress final : public Progress_Owner {
 public:
  void Set_Frame_Visible(bool v) override { log.push_back(v ? "show" : "hide"); visible = v; }
  void Set_Title(const std::string& t) override { log.push_back("title:" + t); title = t; }
  void Set_Percent(const std::string& t) override { log.push_back("percent:" + t); percent = t; }
  void Set_Count(const std::string& t) override { log.push_back("count:" + t); count = t; }
  void Repaint() override { log.push_back("repaint"); }
  std::vector<std::string> log;
  bool visible = false;
  std::string title, percent, count;
};

// Keeps every prompt shown and answers OK, for runs that may or may not show one.
class Box_Keeper final : public Ui_Port {
 public:
  Box_Keeper() : previous_(Set_Ui(this)) {}
  ~Box_Keeper() override { Set_Ui(previous_); }
  int Message_Box(const std::string& prompt, int, const std::string&) override {
    prompts.push_back(prompt);
    return IDOK;
  }
  bool File_Dialog(File_Dialog_Request&) override { return false; }
  void Set_Screen_Pointer(int) override {}
  std::vector<std::string> prompts;

 private:
  Ui_Port* previous_;
};

}  // namespace vx::test
