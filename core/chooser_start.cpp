#include "core/chooser_start.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/state.h"
#include "platform/files.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The folder a file or folder chooser gave last this run.
std::string last_used;

// The folder of the project being worked on: the open one, the one the wizard names, the
// last one opened.
fs::path Project_Folder() {
  for (const std::string& p : {St.Project_File, St.Project_Params_Edit.Project_File, St.Recent_Projects[0]})
    if (!p.empty()) return fs::path(Absolute_Path(p)).parent_path();
  return {};
}

// The nearest existing folder at or above `p`; "" when none but the root.
std::string Existing_Folder(fs::path p) {
  std::error_code ec;
  for (; !p.empty() && p != p.root_path(); p = p.parent_path())
    if (fs::is_directory(p, ec)) return p.string();
  return {};
}

}  // namespace

std::string Chooser_Start(const std::string& field) {
  if (!field.empty()) {
    fs::path p(field);
    if (p.is_relative()) {
      const fs::path folder = Project_Folder();
      p = folder.empty() ? fs::path(Absolute_Path(field)) : folder / p;
    }
    std::error_code ec;
    if (!fs::is_directory(p, ec)) p = p.parent_path();
    const std::string f = Existing_Folder(p.lexically_normal());
    if (!f.empty()) return f;
  }
  if (!last_used.empty()) {
    const std::string f = Existing_Folder(last_used);
    if (!f.empty()) return f;
  }
  const fs::path project = Project_Folder();
  if (!project.empty()) {
    const std::string f = Existing_Folder(project);
    if (!f.empty()) return f;
  }
  if (const char* home = std::getenv("HOME"); home && *home && Folder_Exists(home)) return home;
  return App_Dir();
}

void Chooser_Used(const std::string& path) {
  if (path.empty()) {
    last_used.clear();
    return;
  }
  std::error_code ec;
  const fs::path p(Absolute_Path(path));
  last_used = fs::is_directory(p, ec) ? p.string() : p.parent_path().string();
}

std::string Chooser_Last_Folder() { return last_used; }

}  // namespace vx
