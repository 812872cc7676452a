#include "core/ref_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/ref_file.h"
#include "core/state.h"
#include "core/text_records.h"
#include "core/utils.h"

namespace vx {

Ref_Listing Ref_List(const std::string& dir) {
  Ref_Listing out;
  std::vector<std::string> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string name = it->path().filename().string();
    std::string base, ext;
    File_Ext_Split(name, base, ext);
    if (ext == "REF") files.push_back(std::move(name));
  }
  std::sort(files.begin(), files.end());
  const std::string folder = dir.ends_with('/') ? dir : dir + "/";
  for (const std::string& file : files) {
    const std::string path = folder + file;
    Text_File f;
    if (f.Open_Within(path, File_Bounds::At_Most(Ref_File_Max)) != User_Read::Ok) continue;
    // The header line and the name line must be there.
    if (!Line_Read_Next(f) || !Line_Read_Next(f)) continue;
    Line_Next_Quoted_Field();
    std::string name = St.Field_Buf;
    // A file the reader would refuse as damaged is not offered.
    T_Obj_Attr attr;
    std::string parsed_name;
    if (Ref_File_Parse(path, attr, parsed_name) == Ref_Fault::Damaged) continue;
    out.Files.push_back(file);
    out.Names.push_back(name.empty() ? "???" : name);
  }
  return out;
}

}  // namespace vx
