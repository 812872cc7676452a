/*
 * Provides test doubles for the application's environment. Scripted_Ui replaces the current UI
 * port while it lives; it records each message box and file dialog and answers it from queues the
 * test fills in advance. Temp_App_Dir resets the global state block and points it at a fresh
 * temporary folder, which it deletes on destruction.
 */
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/chooser_start.h"
#include "core/state.h"
#include "platform/files.h"

namespace vx::test {

// Set_Ui returns the port it replaces, so the destructor can restore it, and nested instances
// unwind in reverse order.
Scripted_Ui::Scripted_Ui() { previous_ = Set_Ui(this); }
Scripted_Ui::~Scripted_Ui() {
  Set_Ui(previous_);
  // Leftover answers mean the code never showed a box the test expected.
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " queued answer(s) never used";
}

int Scripted_Ui::Message_Box(const std::string& prompt, int flags, const std::string& title) {
  // The box is recorded before the queue is checked, so even unexpected boxes appear in `boxes`.
  // IDCANCEL lets the code under test carry on down its cancel path.
  boxes.push_back({prompt, flags, title});
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected message box: [" << title << "] " << prompt;
    return IDCANCEL;
  }
  int a = answers_.front();
  answers_.pop_front();
  return a;
}

bool Scripted_Ui::File_Dialog(File_Dialog_Request& req) {
  file_dialogs.push_back(req);
  if (files_.empty()) {
    ADD_FAILURE() << "unexpected file dialog: " << req.Title;
    return false;
  }
  std::string f = files_.front();
  files_.pop_front();
  // An empty queued name stands for the user cancelling; req.File_Name is left unchanged.
  if (f.empty()) return false;
  req.File_Name = f;
  return true;
}

Temp_App_Dir::Temp_App_Dir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vx_test_XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place. If it fails, the template path itself is used and is
  // created below.
  char* made = mkdtemp(tmpl.data());
  dir_ = made ? made : tmpl;
  std::filesystem::create_directories(dir_ + "/Resource");
  std::filesystem::create_directories(dir_ + "/Temp");
  std::filesystem::copy_file(VX_SOURCE_DIR "/resources/Resource/FicErr.txt", dir_ + "/Resource/FicErr.txt");
  // Resets St before filling it so that no setting carries over from an earlier test.
  St = State{};
  St.App_Dir = dir_;
  St.Ini_File = dir_ + "/Resource/Vexmoria.Ini";
  St.Msg_File = dir_ + "/Resource/FicErr.txt";
  St.Language = "FR";
  // Choosers open where this test leads them, not where an earlier test chose.
  Chooser_Used("");
  Set_App_Dir(dir_);
}

Temp_App_Dir::~Temp_App_Dir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ec);
  Unregister_All_Dialogs();
}

void Temp_App_Dir::Write(const std::string& rel, const std::string& data) const {
  // Creates parent folders first, so `rel` may name a file in new subfolders.
  std::filesystem::create_directories(std::filesystem::path(File(rel)).parent_path());
  std::ofstream(File(rel), std::ios::binary) << data;
}

std::string Read_File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  // A missing file yields an empty string.
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace vx::test
