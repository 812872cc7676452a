#include "core/project_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "core/file_format.h"
#include "core/msg_numbers.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/ui/win_codes.h"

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

// What a path record names: a file the project reads, a file the generation writes, or a
// folder the generation writes into.
enum class Path_Role { Input, Output, Folder };

// Every path record of the open project with its role, in the order the file holds them.
template <typename Fn>
void For_Each_Path_Role(Fn&& fn) {
  fn(St.Raw_Dir, Path_Role::Folder);
  fn(St.Class_Bgl_Dir, Path_Role::Folder);
  fn(St.Map_Bitmap, Path_Role::Input);
  fn(St.Bgl_Name, Path_Role::Output);
  fn(St.Bgl_Name_Excl, Path_Role::Output);
  for (int32_t i = 1; i <= St.Object_Count; ++i)
    for (std::string& t : St.Objects[i].Attr.Textures) fn(t, Path_Role::Input);
  for (int32_t i = 1; i <= St.Lod_Area_Count; ++i)
    for (std::string& t : St.Lod_Areas[i].Textures) fn(t, Path_Role::Input);
  for (int32_t i = 1; i <= St.Image_Count; ++i) {
    T_Placed_Image& im = St.Images[i];
    fn(im.Texture_File, Path_Role::Input);
    for (std::string& t : im.Season_Textures) fn(t, Path_Role::Input);
  }
}

template <typename Fn>
void For_Each_Path(Fn&& fn) {
  For_Each_Path_Role([&fn](std::string& p, Path_Role) { fn(p); });
}

// Whether `path` lies below the folder `base`, with `rest` the names after it. Windows-form
// paths compare as Windows does: letter case and the kind of slash do not count.
bool Under(const std::string& base, const std::string& path, std::string& rest) {
  std::string b = base;
  const bool drive = Is_Windows_Drive_Path(b);
  while (b.size() > 1 && (b.back() == '/' || (drive && b.back() == '\\'))) b.pop_back();
  if (b.empty() || path.size() <= b.size() + 1) return false;
  auto slash = [drive](char c) { return c == '/' || (drive && c == '\\'); };
  for (std::size_t i = 0; i < b.size(); ++i) {
    const char x = b[i], y = path[i];
    const bool same = drive ? (slash(x) && slash(y)) || std::tolower(static_cast<unsigned char>(x)) ==
                                                            std::tolower(static_cast<unsigned char>(y))
                            : x == y;
    if (!same) return false;
  }
  std::size_t k = b.size();
  if (b != "/") {
    if (!slash(path[k])) return false;
    ++k;
  }
  rest = path.substr(k);
  if (drive) std::replace(rest.begin(), rest.end(), '\\', '/');
  return !rest.empty();
}

// Whether two absolute folder names are one name, a final "/" aside.
bool Same_Folder(std::string a, std::string b) {
  while (a.size() > 1 && a.back() == '/') a.pop_back();
  while (b.size() > 1 && b.back() == '/') b.pop_back();
  return !a.empty() && a == b;
}

// The folder of a path as written ("\\" separating in Windows form); "" when it has none.
std::string Written_Folder(const std::string& path) {
  const bool drive = Is_Windows_Drive_Path(path);
  std::string p = path;
  while (p.size() > 1 && (p.back() == '/' || (drive && p.back() == '\\'))) p.pop_back();
  const std::size_t cut = p.find_last_of(drive ? "\\/" : "/");
  if (cut == std::string::npos) return {};
  return cut == 0 ? std::string("/") : p.substr(0, cut);
}

// Whether `path` names what its role needs: a file the project reads, the folder an output
// goes to, a folder.
bool Names_Something(const std::string& path, Path_Role role) {
  if (path.empty() || Is_Windows_Drive_Path(path)) return false;
  switch (role) {
    case Path_Role::Input: return File_Exists(path);
    case Path_Role::Folder: return Folder_Exists(path);
    case Path_Role::Output: {
      const std::string folder = Written_Folder(path);
      return !folder.empty() && Folder_Exists(folder);
    }
  }
  return false;
}

// A root names every path: no folder of a project to follow.
bool Is_Root(const std::string& folder) {
  return folder.empty() || folder == "/" ||
         (Is_Windows_Drive_Path(folder) && folder.find_first_not_of("\\/", 2) == std::string::npos);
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

std::string Project_Path_Read(const std::string& project_file, const std::string& written) {
  if (!Relative(written)) return Project_Path_Here(written);
  return Tidy(Path_Below(Real_File_Folder(project_file), written));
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
  if (!relative_read.Held.Where(now) || now == relative_read.Folder) return false;
  const std::string old = relative_read.Folder;
  // Each text is taken again from where the folder is now, as the open took it.
  std::unordered_map<std::string, std::string> moved;
  std::unordered_map<std::string, std::string> texts;
  for (const auto& [old_path, text] : relative_read.Texts) {
    const std::string path = Tidy(Path_Below(now, text));
    moved.emplace(old_path, path);
    texts.emplace(path, text);
  }
  // A path chosen in full inside the folder moves with it as well.
  For_Each_Path([&](std::string& p) {
    const auto it = moved.find(p);
    std::string rest;
    if (it != moved.end()) p = it->second;
    else if (Under(old, p, rest)) p = now + "/" + rest;
  });
  relative_read.Folder = now;
  relative_read.Texts = std::move(texts);
  return true;
}

std::string Header_Saved_Path(const std::string& header_line) {
  // After the record code and the version token, the date and time, then the path.
  const std::size_t from = std::min(header_line.size(), std::size_t{5});
  const std::size_t linux_path = header_line.find(" /", from);
  std::size_t drive = std::string::npos;
  for (std::size_t i = header_line.find(':', from); i != std::string::npos; i = header_line.find(':', i + 1)) {
    if (i >= 2 && header_line[i - 2] == ' ' && std::isalpha(static_cast<unsigned char>(header_line[i - 1])) &&
        i + 1 < header_line.size() && (header_line[i + 1] == '\\' || header_line[i + 1] == '/')) {
      drive = i - 1;
      break;
    }
  }
  const std::size_t at = std::min(linux_path == std::string::npos ? linux_path : linux_path + 1, drive);
  return at == std::string::npos ? std::string() : header_line.substr(at);
}

int Project_Paths_From_Saved_Folder(const std::string& saved_as, const std::string& project_file) {
  if (saved_as.empty()) return 0;
  const std::string saved = Project_Path_Here(saved_as);
  const bool drive = Is_Windows_Drive_Path(saved);
  if (!drive && (saved.front() != '/' || Same_File(saved, project_file))) return 0;
  const std::string old = Written_Folder(saved);
  if (Is_Root(old)) return 0;
  const std::string now = Real_File_Folder(project_file);
  const std::string named_now = Folder_Of(project_file);
  if (!drive && (old == now || old == named_now || Real_Folder(old) == now)) return 0;
  int taken = 0;
  // Many objects share a texture: each one is looked up once.
  std::unordered_map<std::string, std::string> inputs;
  For_Each_Path_Role([&](std::string& p, Path_Role role) {
    std::string rest, own;
    // What already lies in the project's folder is its own.
    if (p.empty() || !Under(old, p, rest) || Under(now, p, own) || Under(named_now, p, own)) return;
    std::string here = Tidy(now + "/" + rest);
    // A file read from the old folder is still read there when the copy lacks it; nothing
    // is ever written there.
    if (role == Path_Role::Input) {
      auto [at, added] = inputs.try_emplace(p);
      if (added) at->second = !File_Exists(here) && File_Exists(p) ? p : here;
      here = at->second;
    }
    if (here == p) return;
    p = here;
    ++taken;
  });
  if (taken > 0) {
    const bool fr = St.Language != "US";
    File_Msg(msg::Project_Saved_Elsewhere, (fr ? "Ancien dossier : " : "Old folder: ") + old + "\r\n" +
                                               (fr ? "Dossier du projet : " : "Project folder: ") + now);
  }
  return taken;
}

int Project_Paths_Found_Beside(const std::string& was, const std::string& found) {
  std::string old_base = Written_Folder(was), new_base = Written_Folder(Absolute_Path(found));
  // The names the two places share at their ends are the project's own layout.
  for (;;) {
    const std::string a = Written_Folder(old_base), b = Written_Folder(new_base);
    if (a.empty() || b.empty() || Is_Root(old_base) || Is_Root(new_base)) break;
    std::string name_a, name_b;
    if (!Under(a, old_base, name_a) || !Under(b, new_base, name_b) || name_a != name_b) break;
    old_base = a;
    new_base = b;
  }
  if (Is_Root(old_base) || old_base == new_base) return 0;
  int taken = 0;
  // Many objects share a texture: each path is looked up once.
  std::unordered_map<std::string, std::string> decided;
  For_Each_Path_Role([&](std::string& p, Path_Role role) {
    std::string rest;
    if (!Under(old_base, p, rest)) return;
    auto [at, added] = decided.try_emplace(p, p);
    if (added && !Names_Something(p, role)) {
      const std::string there = Tidy(new_base + "/" + rest);
      if (Names_Something(there, role)) at->second = there;
    }
    if (at->second == p) return;
    p = at->second;
    ++taken;
  });
  return taken;
}

bool Project_File_Follow_Folder() {
  std::string now;
  const std::string old = Folder_Of(St.Project_File);
  if (St.Project_File.empty() || Folder_Exists(old) || !relative_read.Held.Where(now) || now == old) return true;
  const bool fr = St.Language != "US";
  File_Msg(msg::Project_Folder_Moved, (fr ? "Ancien dossier : " : "Old folder: ") + old + "\r\n" +
                                          (fr ? "Nouvelle place : " : "New place: ") + now);
  if (St.Msg_Answer != IDYES) return false;
  St.Project_File = now + St.Project_File.substr(St.Project_File.rfind('/'));
  return true;
}

Save_Target Save_Target_Of(const std::string& target, const File_Stamp& seen) {
  Save_Target t;
  t.Named = target;
  t.Path = Absolute_Path(target);
  const std::optional<std::string> file = Resolve_Final_Links(t.Path);
  t.File = file ? *file : t.Path;
  t.Named_Folder = Folder_Of(t.Path);
  t.File_Folder = Folder_Of(t.File);
  t.Real_Folder = Real_Folder(t.File_Folder);
  t.Seen = seen;
  return t;
}

Project_Path_Texts::Project_Path_Texts(const std::string& target) : Project_Path_Texts(Save_Target_Of(target)) {}

Project_Path_Texts::Project_Path_Texts(const Save_Target& target)
    : folder_(target.Real_Folder), named_folder_(target.Named_Folder), same_folder_(folder_ == relative_read.Folder) {
  has_device_ = Device_Of(folder_, device_);
}

std::string Project_Path_Texts::operator()(const std::string& path) const {
  if (path.empty()) return path;
  const auto it = relative_read.Texts.find(path);
  if (it == relative_read.Texts.end()) {
    if (path.front() != '/') return path;
    auto [at, added] = made_.try_emplace(path);
    if (added) at->second = Text_Inside(path);
    return at->second;
  }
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

std::string Project_Path_Texts::Text_Inside(const std::string& path) const {
  // By name first, so that a link inside the folder stays a name of the folder; then as the
  // folders really are.
  std::string rest;
  const std::string tidy = Tidy(path);
  if (Under(folder_, tidy, rest) || Under(named_folder_, tidy, rest)) return rest;
  const std::string real = Real_Path(path);
  if (Under(folder_, real, rest)) return rest;
  // The folder itself moves with its file as much as what is in it: a copy elsewhere must
  // not write into the original's folder.
  if (Same_Folder(tidy, folder_) || Same_Folder(tidy, named_folder_) || Same_Folder(real, folder_)) return ".";
  return path;
}

std::string Project_Path_Texts::Text_Elsewhere(const std::string& path, const std::string& read) const {
  // A folder copied whole and its first place removed: where the file and its folder are
  // gone, the text as it was read still names it from the copy, an output that is not made
  // yet included.
  std::error_code ec;
  const std::string beside = Path_Below(folder_, read);
  if (!fs::exists(path, ec) && fs::exists(beside, ec)) return read;
  // An output need not exist yet: its folder is what names it.
  const bool output = path == St.Bgl_Name || path == St.Bgl_Name_Excl;
  if (output && !Names_Something(path, Path_Role::Output) && Names_Something(beside, Path_Role::Output)) return read;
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
