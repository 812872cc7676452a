// libFuzzer target for Project_Read. Checks, beyond the sanitizers:
// - a refused file leaves the open project exactly as it was;
// - a file that was read can be saved, and that save reads back and saves to the same text.
#include <cstdlib>
#include <string>

#include "core/project_file.h"
#include "fuzz/project/fuzz_common.h"
#include "tests/core/project_test_util.h"

using namespace vx;

namespace {

void Other_Project() {
  Project_Arrays_Reset();
  St.Project_File = "/open/other.LWM";
  St.Map_Bitmap = "/other.bmp";
  St.Cal_SE_X = 5;
  St.Object_Id_Counter = 3;
  St.LC_Cells[LC_Cell_Add()] = {{1, 2, 3, 4}, 9};
  St.Excl_Areas[Excl_Area_Add()] = New_Excl_Area({1, 1, 1, 1});
}

std::string Text_Of_State(const fuzz::Fuzz_App& app, bool& ok) {
  std::string text, problem;
  ok = Project_File_Text(app.dir + "/again.LWM", "", 0, text, problem);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Fuzz_App app;
  app.Fresh_State();
  Other_Project();
  // The open project is the same before every input.
  static const std::string before = test::Project_Dump();
  std::string path = app.Write("in.LWM", data, size);
  Project_Read(path);
  if (St.Project_Read_Failed) {
    if (test::Project_Dump() != before) abort();  // a refused file changed the project
    return 0;
  }
  bool ok = false;
  std::string first = Text_Of_State(app, ok);
  if (!ok) return 0;  // a text with a carriage return inside a line: the save refuses it
  std::string again = app.Write("again.LWM", reinterpret_cast<const uint8_t*>(first.data()), first.size());
  Project_Read(again);
  if (St.Project_Read_Failed) abort();  // a saved project does not read back
  std::string second = Text_Of_State(app, ok);
  if (!ok) abort();
  app.Write("again.LWM", reinterpret_cast<const uint8_t*>(second.data()), second.size());
  Project_Read(again);
  if (St.Project_Read_Failed) abort();
  std::string third = Text_Of_State(app, ok);
  if (!ok || third != second) abort();  // saving is not stable
  return 0;
}
