#include "generation/tool_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "platform/registry.h"

namespace vx {

std::optional<std::string> Read_File_Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

bool Delete_If_Exists(const std::string& path) {
  std::error_code ec;
  // A folder of that name is the user's: never removed, and so not gone.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) return false;
  std::filesystem::remove(path, ec);
  return !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool Output_Folder_Exists(const std::string& path) {
  // A path with a drive letter (a project made on Windows) is a Windows path throughout.
  const std::size_t sep = Is_Windows_Drive_Path(path) ? path.find_last_of("/\\") : path.rfind('/');
  if (sep == std::string::npos) return true;
  std::error_code ec;
  return std::filesystem::is_directory(sep == 0 ? std::string("/") : path.substr(0, sep), ec);
}

std::string Quoted_Command(const std::string& program, std::initializer_list<std::string> args) {
  std::string cmd = Command_Line_Program(program);
  for (const std::string& a : args) cmd += " " + Command_Line_Quote(a);
  return cmd;
}

}  // namespace vx
