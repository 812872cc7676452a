#include "core/project_paths.h"

#include <filesystem>
#include <unordered_map>

#include "core/state.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace vx {
namespace {

// The relative paths of the project last read: its folder, and each path as resolved
// against it with the text it was written as.
struct Relative_Read {
  std::string Folder;
  std::unordered_map<std::string, std::string> Texts;
};
Relative_Read relative_read;

// `path` absolute with its "." and ".." steps taken: two names of one folder compare equal.
std::string Normal(const std::string& path) {
  return std::filesystem::path(Absolute_Path(path)).lexically_normal().string();
}

// The folder of a file named by `path`, absolute.
std::string Folder_Of(const std::string& path) {
  const std::string abs = Absolute_Path(path);
  const std::size_t slash = abs.rfind('/');
  return slash == 0 ? std::string("/") : abs.substr(0, slash);
}

bool Relative(const std::string& written) {
  return !written.empty() && written.front() != '/' && !Is_Windows_Drive_Path(written);
}

}  // namespace

std::string Project_Path_Here(const std::string& written) {
  if (!Is_Windows_Drive_Path(written)) return written;
  std::optional<std::string> here = Windows_Path_To_Linux_Folder(written);
  return here ? *here : written;
}

void Project_Paths_Resolve(const std::string& project_file) {
  const std::string folder = Folder_Of(project_file);
  Relative_Read read;
  read.Folder = Normal(folder);
  // Many objects share a texture: each text is looked up on disk once.
  std::unordered_map<std::string, std::string> found;
  auto resolve = [&](std::string& p) {
    if (!Relative(p)) {
      p = Project_Path_Here(p);
      return;
    }
    auto [at, added] = found.try_emplace(p);
    if (added) {
      at->second = Path_Below(folder, p);
      read.Texts.emplace(at->second, p);
    }
    p = at->second;
  };
  for (std::string* p : {&St.Raw_Dir, &St.Class_Bgl_Dir, &St.Map_Bitmap, &St.Bgl_Name, &St.Bgl_Name_Excl})
    resolve(*p);
  for (int32_t i = 1; i <= St.Object_Count; ++i)
    for (std::string& t : St.Objects[i].Attr.Textures) resolve(t);
  for (int32_t i = 1; i <= St.Lod_Area_Count; ++i)
    for (std::string& t : St.Lod_Areas[i].Textures) resolve(t);
  for (int32_t i = 1; i <= St.Image_Count; ++i) {
    T_Placed_Image& im = St.Images[i];
    resolve(im.Texture_File);
    for (std::string& t : im.Season_Textures) resolve(t);
  }
  relative_read = std::move(read);
}

Project_Path_Texts::Project_Path_Texts(const std::string& target)
    : folder_(Normal(Folder_Of(target))), same_folder_(folder_ == relative_read.Folder) {}

std::string Project_Path_Texts::operator()(const std::string& path) const {
  if (path.empty()) return path;
  const auto it = relative_read.Texts.find(path);
  if (it == relative_read.Texts.end()) return path;
  if (same_folder_) return it->second;
  const std::string normal = Normal(path);
  const std::string under = folder_ == "/" ? folder_ : folder_ + "/";
  if (normal.size() > under.size() && normal.starts_with(under)) return normal.substr(under.size());
  return normal;
}

}  // namespace vx
