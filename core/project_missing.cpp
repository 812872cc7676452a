#include "core/project_missing.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "core/file_format.h"
#include "core/msg_numbers.h"
#include "core/project_file.h"
#include "core/project_paths.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/ui/ui.h"
#include "platform/ui/win_codes.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The nearest folder of `path` that exists, going up from its own.
std::string Nearest_Folder(const std::string& path) {
  std::error_code ec;
  for (fs::path p = fs::path(Absolute_Path(path)).parent_path();; p = p.parent_path()) {
    if (fs::is_directory(p, ec)) return p.string();
    if (p == p.parent_path() || p.empty()) return std::string();
  }
}

// Puts `now` in place of `was` in every path record of the open project.
void Path_Replace(const std::string& was, const std::string& now) {
  auto put = [&](std::string& p) {
    if (p == was) p = now;
  };
  for (std::string* p : {&St.Raw_Dir, &St.Class_Bgl_Dir, &St.Map_Bitmap, &St.Bgl_Name, &St.Bgl_Name_Excl}) put(*p);
  for (int32_t i = 1; i <= St.Object_Count; ++i)
    for (std::string& t : St.Objects[i].Attr.Textures) put(t);
  for (int32_t i = 1; i <= St.Lod_Area_Count; ++i)
    for (std::string& t : St.Lod_Areas[i].Textures) put(t);
  for (int32_t i = 1; i <= St.Image_Count; ++i) {
    put(St.Images[i].Texture_File);
    for (std::string& t : St.Images[i].Season_Textures) put(t);
  }
}

bool Missing(const std::string& path) { return !path.empty() && !File_Exists(path); }

}  // namespace

std::string Missing_File_Look(const std::string& missing, const std::string& filter, const Missing_File_Check& check) {
  // A copy: the caller may pass a path record that the choice replaces.
  const std::string path = missing;
  File_Msg(msg::File_Missing_Look, path);
  if (St.Msg_Answer != IDYES) return std::string();
  // A path on a Windows drive the prefix lacks has no folder here to start from.
  const bool drive = Is_Windows_Drive_Path(path);
  const std::size_t cut = path.find_last_of(drive ? "\\/" : "/");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  std::string folder = drive ? std::string() : Nearest_Folder(path);
  std::string chosen;
  for (;;) {
    File_Dialog_Request req;
    req.Action = Dialog_Open;
    req.Title = (St.Language == "US" ? "Where is " : "Où est ") + name + " ?";
    req.Init_Dir = folder;
    req.File_Name = name;
    req.Filter = filter;
    if (!Ui().File_Dialog(req) || req.File_Name.empty()) return std::string();
    chosen = Absolute_Path(req.File_Name);
    const int refused = check ? check(chosen) : 0;
    if (refused == 0) break;
    // Said, then chosen again where this one was.
    File_Msg(static_cast<int16_t>(refused), chosen);
    const std::size_t at = chosen.rfind('/');
    folder = chosen.substr(0, at == 0 ? 1 : at);
  }
  Path_Replace(path, chosen);
  Project_Paths_Found_Beside(path, chosen);
  return chosen;
}

void Project_Missing_Files_Look(const Missing_File_Check& map_check) {
  if (Missing(St.Map_Bitmap)) Missing_File_Look(St.Map_Bitmap, "BMP (*.Bmp)|*.Bmp;*.bmp;*.BMP", map_check);
  std::set<std::string> asked;
  for (int32_t i = 1; i <= St.Image_Count; ++i) {
    const std::string texture = St.Images[i].Texture_File;
    if (St.Images[i].In_Use != 1 || !Missing(texture) || !asked.insert(texture).second) continue;
    const std::string found = Missing_File_Look(texture, "Textures (*)|*");
    if (found.empty()) return;
    for (int32_t k = 1; k <= St.Image_Count; ++k)
      if (St.Images[k].Texture_File == found) Image_Preview_Build(k);
  }
}

}  // namespace vx
