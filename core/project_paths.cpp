#include "core/project_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "core/state.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// A folder held open, so that it can be found again after a rename.
class Folder_Handle {
 public:
  Folder_Handle() = default;
  explicit Folder_Handle(const std::string& folder)
      : fd_(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  Folder_Handle(Folder_Handle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Folder_Handle& operator=(Folder_Handle&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Folder_Handle() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Where the folder is now; false when that cannot be told (removed, no /proc).
  bool Where(std::string& now) const {
    if (fd_ < 0) return false;
    char buf[PATH_MAX + 1];
    const std::string link = "/proc/self/fd/" + std::to_string(fd_);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf) || buf[0] != '/') return false;
    now.assign(buf, static_cast<std::size_t>(n));
    // The name the kernel gives must lead back to this very folder.
    struct stat held{}, named{};
    return ::fstat(fd_, &held) == 0 && ::stat(now.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
  }

 private:
  int fd_ = -1;
};

// The relative paths of the project last read: its real folder, and each path as resolved
// against it with the text it was written as.
struct Relative_Read {
  std::string Folder;
  std::unordered_map<std::string, std::string> Texts;
  Folder_Handle Held;  // the folder itself, which a file manager may rename meanwhile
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

// The real folder of the file `path` names: a link to a file leads to the file's folder.
std::string Real_File_Folder(const std::string& path) {
  const std::string abs = Absolute_Path(path);
  const std::optional<std::string> file = Resolve_Final_Links(abs);
  return Real_Folder(Folder_Of(file ? *file : abs));
}

bool Relative(const std::string& written) {
  return !written.empty() && written.front() != '/' && !Is_Windows_Drive_Path(written);
}

// Every path record of the open project, in the order the file holds them.
template <typename Fn>
void For_Each_Path(Fn&& fn) {
  for (std::string* p : {&St.Raw_Dir, &St.Class_Bgl_Dir, &St.Map_Bitmap, &St.Bgl_Name, &St.Bgl_Name_Excl}) fn(*p);
  for (int32_t i = 1; i <= St.Object_Count; ++i)
    for (std::string& t : St.Objects[i].Attr.Textures) fn(t);
  for (int32_t i = 1; i <= St.Lod_Area_Count; ++i)
    for (std::string& t : St.Lod_Areas[i].Textures) fn(t);
  for (int32_t i = 1; i <= St.Image_Count; ++i) {
    T_Placed_Image& im = St.Images[i];
    fn(im.Texture_File);
    for (std::string& t : im.Season_Textures) fn(t);
  }
}

}  // namespace

std::string Project_Path_Here(const std::string& written) {
  if (!Is_Windows_Drive_Path(written)) return written;
  std::optional<std::string> here = Windows_Path_To_Linux_Folder(written);
  return here ? *here : written;
}

void Project_Paths_Resolve(const std::string& project_file) {
  // Opened through a link to the file, the project's folder is the file's own.
  const std::string folder = Real_File_Folder(project_file);
  Relative_Read read;
  read.Folder = folder;
  read.Held = Folder_Handle(folder);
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
  For_Each_Path(resolve);
  relative_read = std::move(read);
}

std::string Project_Path_Typed(const std::string& typed) {
  if (!Relative(typed) || St.Project_File.empty()) return Project_Path_Here(typed);
  // The project's folder is its real file's folder, also when it was opened through a link.
  const std::string folder = Real_File_Folder(St.Project_File);
  const std::string full = Tidy(Path_Below(folder, typed));
  // Kept relative only for the folder the project was read from: the texts of another
  // folder would name other files.
  if (folder == relative_read.Folder) relative_read.Texts.emplace(full, typed);
  return full;
}

bool Project_Paths_Follow() {
  std::string now;
  if (relative_read.Texts.empty() || !relative_read.Held.Where(now) || now == relative_read.Folder) return false;
  // Each text is taken again from where the folder is now, as the open took it.
  std::unordered_map<std::string, std::string> moved;
  std::unordered_map<std::string, std::string> texts;
  for (const auto& [old_path, text] : relative_read.Texts) {
    const std::string path = Tidy(Path_Below(now, text));
    moved.emplace(old_path, path);
    texts.emplace(path, text);
  }
  For_Each_Path([&](std::string& p) {
    const auto it = moved.find(p);
    if (it != moved.end()) p = it->second;
  });
  relative_read.Folder = now;
  relative_read.Texts = std::move(texts);
  return true;
}

Project_Path_Texts::Project_Path_Texts(const std::string& target)
    : folder_(Real_File_Folder(target)), same_folder_(folder_ == relative_read.Folder) {
  has_device_ = Device_Of(folder_, device_);
}

std::string Project_Path_Texts::operator()(const std::string& path) const {
  if (path.empty()) return path;
  const auto it = relative_read.Texts.find(path);
  if (it == relative_read.Texts.end()) return path;
  if (same_folder_) return it->second;
  auto [at, added] = made_.try_emplace(path);
  if (added) at->second = Text_Elsewhere(path, it->second);
  return at->second;
}

bool Project_Path_Texts::Read_From_Gone_Folder(const std::string& path) const {
  if (!relative_read.Texts.contains(path)) return false;
  struct stat st{};
  return ::stat(relative_read.Folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

std::string Project_Path_Texts::Text_Elsewhere(const std::string& path, const std::string& read) const {
  // A folder copied whole and its first place removed: where the file is gone, the text as it
  // was read still names it from the copy.
  std::error_code ec;
  if (!fs::exists(path, ec) && fs::exists(Path_Below(folder_, read), ec)) return read;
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
