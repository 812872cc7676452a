// Shared set-up of the file-reader fuzz targets: a temporary program folder with the
// message file, and a window seam that answers every box silently.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/counting_ui.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/ui/ui.h"

namespace vx::fuzz {

using Silent_Ui = bench::Counting_Ui;

struct Fuzz_App {
  std::string dir;
  Silent_Ui ui;
  Fuzz_App() {
    // Every input is written to a file and read back: in memory where the system has a
    // memory file system, since a disk's file system flushes a file rewritten in place.
    std::string tmpl = (access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/vx-fuzz-XXXXXX");
    if (!mkdtemp(tmpl.data())) abort();
    dir = tmpl;
    Make_Dirs(dir + "/Resource");
    Make_Dirs(dir + "/Temp");
    std::string msgs = dir + "/Resource/FicErr.txt";
    if (std::system(("cp '" VX_SOURCE_DIR "/resources/Resource/FicErr.txt' '" + msgs + "'").c_str()) != 0) abort();
    Set_Ui(&ui);
    Set_App_Dir(dir);
  }
  ~Fuzz_App() { std::filesystem::remove_all(dir); }
  // A fresh state block pointing at the temporary program folder.
  void Fresh_State() const {
    St = State{};
    St.App_Dir = dir;
    St.Ini_File = dir + "/Resource/Vexmoria.Ini";
    St.Msg_File = dir + "/Resource/FicErr.txt";
    St.Language = "FR";
  }
  std::string Write(const char* name, const uint8_t* data, size_t size) const {
    std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size && std::fwrite(data, 1, size, f) != size) abort();
    std::fclose(f);
    return path;
  }
};

}  // namespace vx::fuzz
