// Writes seed files for the two fuzz targets: the sample project as its writer saves it, in
// each header version, and a reference file.
#include <cstdio>
#include <string>

#include "core/project_file.h"
#include "core/ref_file.h"
#include "fuzz/project/fuzz_common.h"
#include "tests/core/project_test_util.h"

using namespace vx;

namespace {

// Returns true only when every byte of the text was written and the file closed without error; a
// file that cannot be opened gives false.
bool Write_Seed(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace

// Takes the project seed folder, then the reference seed folder; exits with 2 on a wrong argument
// count, 1 when any seed cannot be made, 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string project_dir = argv[1], ref_dir = argv[2];
  Make_Dirs(project_dir);
  Make_Dirs(ref_dir);
  fuzz::Fuzz_App app;
  app.Fresh_State();
  test::Make_Sample_Project(project_dir + "/sample.LWM");
  std::string text, problem;
  if (!Project_File_Text("/p/sample.LWM", "", 0, text, problem)) return 1;
  for (const char* v : {"4.0", "3.0", "2.2", "2.1", "1.4", "1.0"}) {
    std::string t = text;
    // The three characters from offset 6 give way to v; each listed version is three characters
    // long, so the rest of the text keeps its place.
    t.replace(6, 3, v);
    if (!Write_Seed(project_dir + "/sample_v" + v + ".LWM", t)) return 1;
  }
  // After the reset the same call gives the text written as empty.LWM.
  Project_Arrays_Reset();
  if (!Project_File_Text("/p/empty.LWM", "", 0, text, problem)) return 1;
  if (!Write_Seed(project_dir + "/empty.LWM", text)) return 1;
  T_Obj_Attr a = New_Object_Attr();
  a.Text = "road";
  a.Textures[0] = "asphalt.bmp";
  if (!Ref_File_Write(ref_dir + "/road.Ref", a, "Road", 0)) return 1;
  return 0;
}
