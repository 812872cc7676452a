#pragma once
// The presets offered by the object dialog's read command: the "*.Ref" files of the
// program's Resource folder with the names on their second line.
#include <string>
#include <vector>

namespace vx {

struct Ref_Listing {
  std::vector<std::string> Files;  // file names (no folder), same index as Names
  std::vector<std::string> Names;  // "???" for an empty name
};

// Whether a file name (no folder) is a preset's: its last extension is "Ref" in any case.
bool Ref_File_Name(const std::string& name);

// Lists the preset files of dir (Ref_File_Name), sorted by file name, since the folder
// gives no order. A file with fewer than two lines, or one that is damaged (truncated,
// numbers that do not fit), is left out.
Ref_Listing Ref_List(const std::string& dir);

// The file a preset saved as path would replace: path itself when it exists, else a file of
// its folder whose name differs only in case (the first by name), else "". Two presets
// whose names differ only in case would be listed as two.
std::string Ref_File_Same_Name(const std::string& path);

}  // namespace vx
