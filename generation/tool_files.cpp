#include "generation/tool_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process.h"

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
  std::filesystem::remove(path, ec);
  return !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool Output_Folder_Exists(const std::string& path) {
  const std::size_t sep = path.find_last_of("/\\");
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
