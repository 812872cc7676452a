#pragma once
// A program folder with the resources and the stand-in compilers, for a benchmark's whole
// run; removed at exit. Its users define VX_COMPILER_STANDIN and VX_BENCH_SOURCE_DIR.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vx::bench {

struct Program_Folder {
  std::string dir;
  explicit Program_Folder(const char* prefix) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    dir = mkdtemp(tmpl.data()) ? tmpl : std::string();
    fs::create_directories(dir + "/Resource");
    fs::create_directories(dir + "/Temp");
    fs::create_directories(dir + "/Out");
    for (const char* f : {"OwnLines.txt", "LC.txt", "WC.txt", "FicErr.txt"})
      fs::copy_file(std::string(VX_BENCH_SOURCE_DIR "/resources/Resource/") + f, dir + "/Resource/" + f);
    for (const char* t : {"bglc.exe", "scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"})
      fs::copy_file(VX_COMPILER_STANDIN, dir + "/" + t);
  }
  ~Program_Folder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  Program_Folder(const Program_Folder&) = delete;
  Program_Folder& operator=(const Program_Folder&) = delete;
};

}  // namespace vx::bench
