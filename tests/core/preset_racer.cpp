// Saves one preset over and over, as a second copy of the program would, for the test of
// racing preset writers. Each line of its output tells what one save reported.
//   preset_racer <path> <tag> <count>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/ref_file.h"
#include "tests/core/racing_preset_text.h"

int main(int argc, char** argv)
{
  if (argc != 4) return 2;
  const std::string path = argv[1], tag = argv[2];
  const int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) {
    const std::string id = tag + " " + std::to_string(i);
    vx::T_Obj_Attr attr;
    attr.Text = vx::test::Racing_Preset_Text(id);
    attr.Alti = static_cast<decltype(attr.Alti)>(i);
    const bool ok = vx::Ref_File_Write(path, attr, id, 0);
    std::printf("%s %s\n", id.c_str(), ok ? "ok" : "failed");
  }
  return 0;
}
