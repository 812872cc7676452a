/*
 * Lists the preset files of a folder and finds the file that a save would replace, matching names
 * without regard to case. Ref_List keeps the names that pass Ref_File_Name and sorts them. For
 * each file it reads the name from the second line with the shared line parser, then runs
 * Ref_File_Parse as a second full read so damaged files are dropped. Ref_File_Same_Name compares
 * upper-cased names.
 */
#include "core/ref_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/numbers.h"
#include "core/ref_file.h"
#include "core/state.h"
#include "core/text_records.h"
#include "core/utils.h"

namespace vx {

// A preset name may hold dots ("Route 7.5m.Ref"): only the last extension counts.
bool Ref_File_Name(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // dot > 0 refuses a bare ".Ref"; "a.ref" passes.
  return dot != std::string::npos && dot > 0 && Upper(name.substr(dot + 1)) == "REF";
}

std::string Ref_File_Same_Name(const std::string& path) {
  std::error_code ec;
  // An error from exists counts as the file not existing.
  if (std::filesystem::exists(path, ec)) return path;
  const std::filesystem::path p(path);
  const std::string wanted = Upper(p.filename().string());
  const std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
  std::vector<std::string> same;
  // A listing error ends the scan, and the names collected so far are still used.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (Upper(name) == wanted) same.push_back(std::move(name));
  }
  if (same.empty()) return {};
  // Sorting picks the first name in byte order when several differ only in case: "A.REF" comes
  // before "a.Ref".
  std::sort(same.begin(), same.end());
  return (dir / same.front()).string();
}

Ref_Listing Ref_List(const std::string& dir) {
  Ref_Listing out;
  std::vector<std::string> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // An error while testing the entry counts as not a regular file.
    if (!it->is_regular_file(ec)) continue;
    std::string name = it->path().filename().string();
    if (Ref_File_Name(name)) files.push_back(std::move(name));
  }
  std::sort(files.begin(), files.end());
  const std::string folder = dir.ends_with('/') ? dir : dir + "/";
  for (const std::string& file : files) {
    const std::string path = folder + file;
    Text_File f;
    // Only the size limit applies here; the header and version are checked by Ref_File_Parse
    // below.
    if (f.Open_Within(path, File_Bounds::At_Most(Ref_File_Max)) != User_Read::Ok) continue;
    // The header line and the name line must be there.
    if (!Line_Read_Next(f) || !Line_Read_Next(f)) continue;
    Line_Next_Quoted_Field();
    std::string name = St.Field_Buf;
    // A file the reader would refuse as damaged is not offered.
    T_Obj_Attr attr;
    std::string parsed_name;
    // Only Damaged excludes a file. A file refused for its version is still listed, and its fault
    // shows when it is read.
    if (Ref_File_Parse(path, attr, parsed_name) == Ref_Fault::Damaged) continue;
    out.Files.push_back(file);
    out.Names.push_back(name.empty() ? "???" : name);
  }
  return out;
}

}  // namespace vx
