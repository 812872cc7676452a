#include "core/project_paths.h"

#include "core/state.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace vx {

std::string Project_Path_Here(const std::string& written) {
  if (!Is_Windows_Drive_Path(written)) return written;
  std::optional<std::string> here = Windows_Path_To_Linux_Folder(written);
  return here ? *here : written;
}

void Project_Paths_Resolve(const std::string& project_file) {
  for (std::string* p : {&St.Raw_Dir, &St.Class_Bgl_Dir, &St.Map_Bitmap, &St.Bgl_Name, &St.Bgl_Name_Excl})
    *p = Project_Path_Here(*p);
  for (int32_t i = 1; i <= St.Object_Count; ++i)
    for (std::string& t : St.Objects[i].Attr.Textures) t = Project_Path_Here(t);
  for (int32_t i = 1; i <= St.Lod_Area_Count; ++i)
    for (std::string& t : St.Lod_Areas[i].Textures) t = Project_Path_Here(t);
  for (int32_t i = 1; i <= St.Image_Count; ++i) {
    T_Placed_Image& im = St.Images[i];
    im.Texture_File = Project_Path_Here(im.Texture_File);
    for (std::string& t : im.Season_Textures) t = Project_Path_Here(t);
  }

  // A relative map path is the project's own: it lies beside the project file. One on a
  // drive the prefix lacks stays as written, for the message to name it so.
  std::string& map = St.Map_Bitmap;
  if (map.empty() || map.front() == '/' || Is_Windows_Drive_Path(map)) return;
  const std::size_t slash = project_file.rfind('/');
  if (slash == std::string::npos) return;
  const std::string folder = project_file.substr(0, slash + 1);
  // Written on Windows it may have "\" between its folders, and another case.
  std::optional<std::string> found = Find_Case_Insensitive(folder, map);
  map = found ? *found : folder + map;
}

}  // namespace vx
