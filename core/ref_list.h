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

// Lists the files of dir whose extension (from the first dot, case ignored) is "REF",
// sorted by file name, since the folder gives no order. A file with fewer than two lines,
// or one that is damaged (truncated, numbers that do not fit), is left out.
Ref_Listing Ref_List(const std::string& dir);

}  // namespace vx
