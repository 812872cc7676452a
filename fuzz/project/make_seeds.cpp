// Writes seed files for the two fuzz targets: the sample project as its writer saves it, in
// each header version, and a reference file.
#include <cstdio>
#include <string>

#include "core/project_file.h"
#include "core/ref_file.h"
#include "fuzz/project/fuzz_common.h"
#include "tests/core/project_test_util.h"

using namespace vx;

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
    t.replace(6, 3, v);
    app.Write("seed", reinterpret_cast<const uint8_t*>(t.data()), t.size());
    std::rename((app.dir + "/seed").c_str(), (project_dir + "/sample_v" + v + ".LWM").c_str());
  }
  Project_Arrays_Reset();
  if (!Project_File_Text("/p/empty.LWM", "", 0, text, problem)) return 1;
  app.Write("seed", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::rename((app.dir + "/seed").c_str(), (project_dir + "/empty.LWM").c_str());
  T_Obj_Attr a = New_Object_Attr();
  a.Text = "road";
  a.Textures[0] = "asphalt.bmp";
  if (!Ref_File_Write(ref_dir + "/road.Ref", a, "Road", 0)) return 1;
  return 0;
}
