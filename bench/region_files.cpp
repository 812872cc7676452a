// Writes the whole realistic region to disk for bench/region_open.sh: its project file
// (Region.LWM) over a 20000 x 20000 24-bit map (Region_Map.bmp), both in DIR. Written once:
// a folder that already holds both (with the stamp written last) is left as it is, so that
// every run of the script opens the very same files.
// Usage: region_files DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/calibration.h"
#include "core/state.h"
#include "platform/files.h"
#include "tests/support/realistic_scene.h"

namespace fs = std::filesystem;
using namespace vx;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: region_files DIR\n");
    return 2;
  }
  const std::string dir = fs::absolute(argv[1]).string();
  const std::string project = dir + "/Region.LWM", map = dir + "/Region_Map.bmp", stamp = dir + "/complete";
  const std::string made = "region 1.0 seed 2029, 24-bit map, corners inside the map\n";
  {
    std::ifstream in(stamp);
    const std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (have == made && fs::exists(project) && fs::exists(map)) return 0;
  }
  fs::create_directories(dir);
  fs::remove(stamp);
  std::error_code ec;
  const bool map_made = fs::file_size(map, ec) == 1200000054u;
  St = State{};
  St.App_Dir = dir;
  St.Language = "FR";
  Set_App_Dir(dir);
  scene::Scene_Make({1.0, 2029, dir + "/Out", "Region"});
  // The calibration corners on the map's last pixels, not one beyond: an open of a map whose
  // corners lie outside it stops at a message, which would end no measurement.
  St.Cal_SE_X = scene::Map_Side - 1;
  St.Cal_SE_Y = scene::Map_Side - 1;
  Calibration_Store(Calibration_Derive(St));
  fs::create_directories(dir + "/Out");
  std::string problem;
  if (!scene::Scene_Project_Write(project, map, 24, !map_made, problem)) {
    std::fprintf(stderr, "region_files: %s\n", problem.c_str());
    return 1;
  }
  std::ofstream(stamp) << made;
  return 0;
}
