// Writes what every generator makes of the realistic region, so that two builds can be
// compared byte for byte (bench/compare_region_outputs.sh). The outside tools are the tests'
// stand-in, told to copy their source into their output, so each output file holds the
// source its generator wrote; the VTP1 variants come from a fixed random sequence.
// Usage: region_outputs OUT_DIR DIVISOR STANDIN SOURCE_DIR
//   OUT_DIR/<generator>/ gets the generator's output files and messages.txt, the text of
//   every message it showed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/state.h"
#include "generation/generation_command.h"
#include "generation/generation_port.h"
#include "generation/generators.h"
#include "generation/shorelines.h"
#include "generation/vtp1_line_geometry.h"
#include "platform/files.h"
#include "platform/ui/ui.h"
#include "tests/support/realistic_scene.h"

namespace fs = std::filesystem;
using namespace vx;

namespace {

class Noting_Ui final : public Ui_Port {
 public:
  int Message_Box(const std::string& prompt, int, const std::string&) override {
    texts += prompt + "\n";
    return IDOK;
  }
  bool File_Dialog(File_Dialog_Request&) override { return false; }
  void Set_Screen_Pointer(int) override {}
  std::string texts;
};

struct Generator {
  const char* name;
  void (*run)();
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: region_outputs OUT_DIR DIVISOR STANDIN SOURCE_DIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  const int divisor = std::atoi(argv[2]);
  const std::string standin = argv[3], source = argv[4];
  std::string tmpl = (fs::temp_directory_path() / "vx_region_out_XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  const std::string dir = tmpl;
  fs::create_directories(dir + "/Resource");
  fs::create_directories(dir + "/Temp");
  fs::create_directories(dir + "/Out");
  for (const char* f : {"OwnLines.txt", "LC.txt", "WC.txt", "FicErr.txt"})
    fs::copy_file(source + "/resources/Resource/" + f, dir + "/Resource/" + f);
  for (const char* t : {"bglc.exe", "scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"}) {
    fs::copy_file(standin, dir + "/" + t);
    std::ofstream(dir + "/" + t + ".mode") << "copy-input\n";
  }
  St = State{};
  St.App_Dir = dir;
  St.Msg_File = dir + "/Resource/FicErr.txt";
  St.Ini_File = dir + "/Resource/Vexmoria.Ini";
  St.Language = "FR";
  Set_App_Dir(dir);
  scene::Scene_Make({1.0 / divisor, 2029, dir + "/Out", "Region"});

  const std::vector<Generator> generators{
      {"Exclusions", Exclusions_Generate},     {"Remesh", Remesh_Generate},
      {"Lwm_Polygons", Lwm_Polygons_Generate}, {"Shorelines", Shorelines_Generate},
      {"Land_Classes", Land_Classes_Generate}, {"Water_Classes", Water_Classes_Generate},
      {"Vtp1_Polys", Vtp1_Polys_Generate},     {"Vtp2_Polys", Vtp2_Polys_Generate},
      {"Night_Lights", Night_Lights_Generate}, {"Vtp1_Lines", Vtp1_Lines_Generate}};
  // The port that shows nothing, as without a main window.
  Generation_Port& port = Gen_Port();
  for (const Generator& g : generators) {
    std::mt19937_64 rng(2029);
    Vtp1_Set_Random([&rng] { return std::uniform_real_distribution<double>(0, 1)(rng); });
    fs::remove_all(dir + "/Out");
    fs::create_directories(dir + "/Out");
    Noting_Ui ui;
    Ui_Port* previous = Set_Ui(&ui);
    Generation_Command_With(port, {{g.name, g.run}});
    Set_Ui(previous);
    const fs::path to = out / g.name;
    fs::create_directories(to);
    for (const auto& f : fs::recursive_directory_iterator(dir + "/Out"))
      if (f.is_regular_file()) {
        const fs::path rel = fs::relative(f.path(), dir + "/Out");
        fs::create_directories((to / rel).parent_path());
        fs::copy_file(f.path(), to / rel, fs::copy_options::overwrite_existing);
      }
    std::ofstream(to / "messages.txt") << ui.texts;
  }
  Vtp1_Set_Random(nullptr);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
