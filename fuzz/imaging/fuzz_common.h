/*
 * No_Progress discards every progress call, so imports run with no window. App_Dir_For_Fuzz makes
 * its folder once per process and sets St.App_Dir on each call. Write_Bytes puts a fuzz input on
 * disk.
 */
#pragma once
// A private program folder for a fuzzer: St.App_Dir with its Temp/ folder on a RAM disk.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/state.h"
#include "platform/files.h"
#include "platform/ui/progress.h"

namespace vx::fuzz {

class No_Progress final : public Progress_Owner {
 public:
  void Set_Frame_Visible(bool) override {}
  void Set_Title(const std::string&) override {}
  void Set_Percent(const std::string&) override {}
  void Set_Count(const std::string&) override {}
  void Repaint() override {}
};

inline const std::string& App_Dir_For_Fuzz() {
  // Removed when the fuzzer ends.
  struct Folder {
    std::string d;
    Folder() {
      std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
      std::string tmpl = base + "/vx_fuzz_XXXXXX";
      char* made = mkdtemp(tmpl.data());
      // If mkdtemp fails, d keeps the template text.
      d = made ? made : tmpl;
      Make_Dirs(d + "/Temp");
    }
    ~Folder() { std::filesystem::remove_all(d); }
  };
  static const Folder folder;
  const std::string& dir = folder.d;
  St.App_Dir = dir;
  return dir;
}

inline bool Write_Bytes(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  // A failed close, which can report a failed flush, also returns false.
  return std::fclose(f) == 0 && ok;
}

}  // namespace vx::fuzz
