#pragma once
// An empty folder of a benchmark's own under the system's temporary folder, with the given
// sub-folders, removed with everything in it when the benchmark ends.
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace vx::bench {

struct Temp_Folder {
  std::string path;
  Temp_Folder(const char* prefix, std::initializer_list<const char*> subfolders) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    char* made = mkdtemp(tmpl.data());
    path = made ? made : tmpl;
    for (const char* s : subfolders) std::filesystem::create_directories(path + "/" + s);
  }
  ~Temp_Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  Temp_Folder(const Temp_Folder&) = delete;
  Temp_Folder& operator=(const Temp_Folder&) = delete;
};

}  // namespace vx::bench
