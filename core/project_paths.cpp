#include "core/project_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "core/state.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The relative paths of the project last read: its real folder, and each path as resolved
// against it with the text it was written as.
struct Relative_Read {
  std::string Folder;
  std::unordered_map<std::string, std::string> Texts;
};
Relative_Read relative_read;

// The folder `path` names, absolute, with its links followed and its ".." steps taken on
// the real folders: "link/.." is the folder above the link's target, not the link's own.
// Missing folders at its end are kept as named.
std::string Real_Folder(const std::string& path) {
  const std::string abs = Absolute_Path(path);
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(abs, ec);
  return ec ? fs::path(abs).lexically_normal().string() : real.string();
}

// The file or folder `path` names, as Real_Folder makes its folders; its last name is kept,
// so that a link to a texture is still named by the link. A final "/" stays.
std::string Real_Path(const std::string& path) {
  std::string p = Absolute_Path(path);
  const bool folder = p.size() > 1 && p.back() == '/';
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const fs::path fp(p);
  const fs::path name = fp.filename();
  std::string real = name.empty() || name == "." || name == ".."
                         ? Real_Folder(p)
                         : (fs::path(Real_Folder(fp.parent_path().string())) / name).string();
  if (folder && real.back() != '/') real += '/';
  return real;
}

// `path` without "." and ".." steps: taken by name where that leads to the same place,
// else on the real folders (after a link, ".." leaves the link's target).
std::string Tidy(const std::string& path) {
  bool steps = false;
  for (const fs::path& part : fs::path(path)) steps = steps || part == "." || part == "..";
  if (!steps) return path;
  std::string by_name = fs::path(path).lexically_normal().string();
  const std::string real = Real_Path(path);
  return Real_Path(by_name) == real ? by_name : real;
}

// The file system holding `path`, or holding its nearest existing folder.
bool Device_Of(const std::string& path, std::uint64_t& dev) {
  for (fs::path p(path);; p = p.parent_path()) {
    struct stat st{};
    if (::stat(p.c_str(), &st) == 0) {
      dev = st.st_dev;
      return true;
    }
    if (p == p.parent_path() || p.empty()) return false;
  }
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
  read.Folder = Real_Folder(folder);
  // Many objects share a texture: each text is looked up on disk once.
  std::unordered_map<std::string, std::string> found;
  auto resolve = [&](std::string& p) {
    if (!Relative(p)) {
      p = Project_Path_Here(p);
      return;
    }
    auto [at, added] = found.try_emplace(p);
    if (added) {
      at->second = Tidy(Path_Below(folder, p));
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

std::string Project_Path_Typed(const std::string& typed) {
  if (!Relative(typed) || St.Project_File.empty()) return Project_Path_Here(typed);
  const std::string folder = Folder_Of(St.Project_File);
  const std::string full = Tidy(Path_Below(folder, typed));
  // Kept relative only for the folder the project was read from: the texts of another
  // folder would name other files.
  if (Real_Folder(folder) == relative_read.Folder) relative_read.Texts.emplace(full, typed);
  return full;
}

Project_Path_Texts::Project_Path_Texts(const std::string& target)
    : folder_(Real_Folder(Folder_Of(target))), same_folder_(folder_ == relative_read.Folder) {
  has_device_ = Device_Of(folder_, device_);
}

std::string Project_Path_Texts::operator()(const std::string& path) const {
  if (path.empty()) return path;
  const auto it = relative_read.Texts.find(path);
  if (it == relative_read.Texts.end()) return path;
  if (same_folder_) return it->second;
  auto [at, added] = made_.try_emplace(path);
  if (added) at->second = Text_Elsewhere(path);
  return at->second;
}

std::string Project_Path_Texts::Text_Elsewhere(const std::string& path) const {
  std::string real = Real_Path(path);
  // Another file system is another drive: nothing relative leads there once either moves.
  std::uint64_t dev = 0;
  if (!has_device_ || !Device_Of(real, dev) || dev != device_) return real;
  const bool folder = real.size() > 1 && real.back() == '/';
  if (folder) real.pop_back();
  std::string text = fs::path(real).lexically_relative(folder_).string();
  if (text.empty()) return real + (folder ? "/" : "");
  if (folder) text += '/';
  return text;
}

}  // namespace vx
