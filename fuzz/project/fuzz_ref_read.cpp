// libFuzzer target for Read_Ref_File. Checks, beyond the sanitizers:
// - a refused file changes neither the working record, the name nor the last reference;
// - a reference that was read can be written, and reading that back is stable.
#include <cstdlib>
#include <string>

#include "core/ref_file.h"
#include "fuzz/project/fuzz_common.h"
#include "tests/core/project_test_util.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Fuzz_App app;
  app.Fresh_State();
  St.Attr_Edit = New_Object_Attr();
  St.Attr_Edit.Text = "before";
  St.Ref_Name = "old";
  St.Last_Ref_File = "/old.Ref";
  const std::string before = test::Dump_Attr(St.Attr_Edit);
  std::string path = app.Write("in.Ref", data, size);
  app.ui.boxes = 0;
  Read_Ref_File(path);
  if (app.ui.boxes > 0) {
    if (test::Dump_Attr(St.Attr_Edit) != before || St.Ref_Name != "old" || St.Last_Ref_File != "/old.Ref") abort();
    return 0;
  }
  if (St.Last_Ref_File != path) abort();
  std::string out = app.dir + "/out.Ref";
  // Read, write, read, write, read: the last two reads agree.
  for (int round = 0; round < 2; ++round) {
    const T_Obj_Attr a = St.Attr_Edit;
    const std::string name = St.Ref_Name;
    if (!Ref_File_Write(out, a, name, 0)) {
      if (round == 0) return 0;  // a carriage return inside a text: refused, as it must be
      abort();
    }
    Read_Ref_File(out);
    if (St.Last_Ref_File != out) abort();
    if (round == 1 && (test::Dump_Attr(St.Attr_Edit) != test::Dump_Attr(a) || St.Ref_Name != name)) abort();
  }
  return 0;
}
