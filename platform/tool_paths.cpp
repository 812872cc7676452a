#include "platform/tool_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "platform/registry.h"
#include "platform/run_folder.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// The names of an absolute path, "." and ".." resolved as written; a relative path is
// taken from the current folder.
Names Path_Names(const std::string& path) {
  fs::path p(path);
  if (p.is_relative()) {
    std::error_code ec;
    p = fs::current_path(ec) / p;
  }
  Names names;
  for (const fs::path& part : p.lexically_normal())
    if (!part.empty() && part != "/") names.push_back(part.string());
  return names;
}

std::string Joined(const Names& names, std::size_t from, std::size_t to, char sep, bool lead) {
  std::string s;
  for (std::size_t i = from; i < to; ++i) {
    if (lead || i > from) s += sep;
    s += names[i];
  }
  return s;
}

std::string Linux_Path(const Names& names, std::size_t count) {
  return count == 0 ? std::string("/") : Joined(names, 0, count, '/', true);
}

struct Drive {
  char Letter;
  dev_t Dev;
  ino_t Ino;
};

// The prefix's drives in letter order (wine takes the first that matches); wine's defaults
// while the prefix has no dosdevices yet (it makes them at its first run).
std::vector<Drive> Prefix_Drives() {
  std::vector<std::pair<char, std::string>> roots;
  const std::string prefix = Wine_Prefix();
  const std::string devices = prefix + "/dosdevices";
  if (DIR* d = ::opendir(devices.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const char* n = e->d_name;
      // Wine looks for "a:" to "z:" only: a link named "I:" is no drive of the prefix.
      if (std::strlen(n) == 2 && n[1] == ':' && n[0] >= 'a' && n[0] <= 'z')
        roots.emplace_back(static_cast<char>(n[0] - 'a' + 'A'), devices + "/" + n);
    }
    ::closedir(d);
  } else {
    roots = {{'C', prefix + "/drive_c"}, {'Z', "/"}};
  }
  std::vector<Drive> drives;
  for (const auto& [letter, root] : roots) {
    struct stat st;
    if (::stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) drives.push_back({letter, st.st_dev, st.st_ino});
  }
  std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.Letter < b.Letter; });
  return drives;
}

// The Windows form of the path of `names`, and how many of its names the drive's folder takes.
struct Drive_Form {
  std::string Form;
  std::size_t Root_Names = 0;
};

std::optional<Drive_Form> Form_Of(const Names& names) {
  const std::vector<Drive> drives = Prefix_Drives();
  for (std::size_t k = names.size() + 1; k-- > 0;) {
    struct stat st;
    if (::stat(Linux_Path(names, k).c_str(), &st) != 0) continue;
    for (const Drive& d : drives) {
      if (d.Dev != st.st_dev || d.Ino != st.st_ino) continue;
      std::string form = std::string(1, d.Letter) + ":";
      form += k == names.size() ? std::string("\\") : Joined(names, k, names.size(), '\\', true);
      return Drive_Form{form, k};
    }
  }
  return std::nullopt;
}

// The last name at or after `from` that `bad` refuses.
template <class Pred>
std::optional<std::size_t> Last_Refused(const Names& names, std::size_t from, Pred bad) {
  std::optional<std::size_t> last;
  for (std::size_t i = from; i < names.size(); ++i)
    if (bad(names[i])) last = i;
  return last;
}

bool Has_Quote(std::string_view name) { return name.find('"') != std::string_view::npos; }

// The longest path a Windows program opens (MAX_PATH less its closing NUL). A folder it is
// given must leave room for the names it puts after it (its own files, an include file).
constexpr std::size_t Max_Tool_Path = 259;
constexpr std::size_t Name_Room = 32;

bool Too_Long(const std::string& form, bool folder) {
  return form.size() + (folder ? 1 + Name_Room : 0) > Max_Tool_Path;
}

bool Unspellable(std::string_view name) { return !Windows_Name_Spellable(name); }

// Where the run's folder of links may go, in order of preference.
std::vector<std::string> Link_Parents() {
  std::vector<std::string> parents;
  if (const char* t = std::getenv("TMPDIR"); t && *t) parents.push_back(t);
  parents.push_back("/tmp");
  parents.push_back(Wine_Prefix() + "/dosdevices/c:/windows/temp");
  return parents;
}

constexpr const char* Link_Prefix = "vexmoria-links-";
// The Windows form of the links' parent is kept short, so that a link stands for a long path.
constexpr std::size_t Link_Parent_Room = 120;

// The run's links, in a folder with a plain name that every Windows tool can reach.
class Link_Folder {
 public:
  // A link of this run to `target` (an existing file or folder); empty, with `why`, when none
  // can be made.
  std::string Link_To(const std::string& target, std::string& why) {
    if (auto it = links_.find(target); it != links_.end()) return it->second;
    if (!folder_ && !Make(why)) return {};
    const std::string link = folder_->Path() + "/" + std::to_string(links_.size() + 1);
    if (::symlink(target.c_str(), link.c_str()) != 0) {
      why = "cannot make the link " + link + ": " + std::strerror(errno);
      return {};
    }
    links_.emplace(target, link);
    return link;
  }

  void Remove() {
    folder_.reset();
    links_.clear();
  }

 private:
  // The first of the temporary folders whose own path every tool can spell and reach, with
  // room for the links and what follows them.
  bool Make(std::string& why) {
    for (const std::string& parent : Link_Parents()) {
      std::error_code ec;
      if (!fs::is_directory(parent, ec) || Has_Quote(parent)) continue;
      const Names names = Path_Names(parent);
      const std::optional<Drive_Form> form = Form_Of(names);
      if (!form || Last_Refused(names, form->Root_Names, Unspellable) || form->Form.size() > Link_Parent_Room)
        continue;
      // An absolute folder: a tool may start in another folder than ours.
      auto folder = std::make_unique<Run_Folder>(Linux_Path(names, names.size()), Link_Prefix);
      if (folder->Path().empty()) continue;
      folder_ = std::move(folder);
      return true;
    }
    why = "no temporary folder with a plain name that the prefix's drives reach, for the links";
    return false;
  }

  std::unique_ptr<Run_Folder> folder_;
  std::map<std::string, std::string> links_;
};

Link_Folder& Links() {
  static Link_Folder links;
  return links;
}

// The path of `names` through a link to its first `target_names` names, the others after it.
std::optional<std::string> Through_Link(const Names& names, std::size_t target_names, std::string& why) {
  const std::string target = Linux_Path(names, target_names);
  struct stat st;
  if (::stat(target.c_str(), &st) != 0) {
    why = target + " does not exist";
    return std::nullopt;
  }
  std::string link = Links().Link_To(target, why);
  if (link.empty()) return std::nullopt;
  return link + Joined(names, target_names, names.size(), '/', true);
}

Tool_Path Refusal(const std::string& path, const std::string& why) {
  Tool_Path r;
  r.Refused = path;
  r.Why = "cannot give " + path + " to the tools: " + why;
  return r;
}

}  // namespace

std::optional<std::string> Windows_Form(const std::string& path) {
  std::optional<Drive_Form> f = Form_Of(Path_Names(path));
  if (!f) return std::nullopt;
  return f->Form;
}

bool Windows_Name_Spellable(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f || std::strchr("\"*:<>?|\\", c)) return false;
  }
  return true;
}

Tool_Path Windows_Path_For_Tool(const std::string& path) {
  std::error_code ec;
  const bool trailing = !path.empty() && path.back() == '/';
  const bool folder = trailing || fs::is_directory(path, ec);
  const Names names = Path_Names(path);
  const std::optional<Drive_Form> form = Form_Of(names);
  std::optional<std::size_t> bad = Last_Refused(names, form ? form->Root_Names : 0, Unspellable);
  Tool_Path r;
  if (form && !bad && !Too_Long(form->Form, folder)) {
    r.Path = form->Form;
  } else {
    // No drive reaches the path, or its form is too long: a link to the folder itself, or
    // to a file's folder, which stands in for it with a short name that a drive reaches.
    std::size_t target = bad ? *bad + 1 : 0;
    if (!form || Too_Long(form->Form, folder))
      target = std::max(target, names.empty() ? 0 : folder ? names.size() : names.size() - 1);
    std::string why;
    const std::optional<std::string> linked = Through_Link(names, target, why);
    if (!linked) return Refusal(path, why);
    const Names linked_names = Path_Names(*linked);
    const std::optional<Drive_Form> linked_form = Form_Of(linked_names);
    if (!linked_form || Last_Refused(linked_names, linked_form->Root_Names, Unspellable))
      return Refusal(path, "the link " + *linked + " has no Windows form a tool can spell");
    if (Too_Long(linked_form->Form, folder))
      return Refusal(path, "its Windows form is longer than a Windows program can take, even through a link");
    r.Path = linked_form->Form;
  }
  if (trailing && r.Path.back() != '\\') r.Path += '\\';
  return r;
}

Tool_Path Plain_Path_For_Tool(const std::string& path, bool under_wine, Tool_Role role) {
  const Names names = Path_Names(path);
  // How many names the link must take: up to the last one that cannot be given.
  std::size_t target = 0;
  if (std::optional<std::size_t> bad = Last_Refused(names, 0, Has_Quote)) target = *bad + 1;
  if (under_wine) {
    if (names.empty() && !Form_Of(names)) return Refusal(path, "no drive of the prefix reaches the root folder");
    // A program is linked by its folder, never by its file: what lies beside it stays
    // beside it. The folder (a program's, or the folder itself) must leave room for names.
    const std::size_t folder_names = role == Tool_Role::Program && !names.empty() ? names.size() - 1 : names.size();
    const Names folder(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(folder_names));
    const std::optional<Drive_Form> form = Form_Of(names);
    const std::optional<Drive_Form> folder_form = Form_Of(folder);
    if (form) {
      if (std::optional<std::size_t> bad = Last_Refused(names, form->Root_Names, Unspellable))
        target = std::max(target, *bad + 1);
    }
    if (!form || !folder_form || Too_Long(folder_form->Form, true)) target = std::max(target, folder_names);
  }
  Tool_Path r;
  if (target == 0) {
    r.Path = path;
    return r;
  }
  std::string why;
  const std::optional<std::string> linked = Through_Link(names, target, why);
  if (!linked) return Refusal(path, why);
  r.Path = *linked;
  return r;
}

Wine_Prefix_Fault Wine_Prefix_Check() {
  using F = Wine_Prefix_Fault;
  const char* env = std::getenv("WINEPREFIX");
  if (env && *env && env[0] != '/') return {F::Relative, {}};
  const std::string prefix = Wine_Prefix();
  if (prefix.empty()) return {F::No_Home, {}};
  struct stat st;
  if (::stat(prefix.c_str(), &st) != 0) {
    const std::string parent = fs::path(prefix).parent_path().string();
    std::error_code ec;
    if (!fs::is_directory(parent, ec)) return {F::Parent_Missing, parent};
    if (::access(parent.c_str(), W_OK | X_OK) != 0) return {F::Parent_Not_Writable, parent};
    return {};
  }
  if (!S_ISDIR(st.st_mode)) return {F::Not_A_Folder, {}};
  if (st.st_uid != ::geteuid()) return {F::Other_User, {}};
  if (Prefix_Drives().empty()) return {F::No_Drive, {}};
  return {};
}

std::string Wine_Prefix_Problem() {
  const Wine_Prefix_Fault f = Wine_Prefix_Check();
  switch (f.Why) {
    case Wine_Prefix_Fault::None: return {};
    case Wine_Prefix_Fault::Relative: return "WINEPREFIX is not an absolute path";
    case Wine_Prefix_Fault::No_Home: return "no WINEPREFIX and no HOME to find the prefix";
    case Wine_Prefix_Fault::Parent_Missing: return "the folder it is in, " + f.Folder + ", does not exist";
    case Wine_Prefix_Fault::Parent_Not_Writable: return "the folder it is in, " + f.Folder + ", cannot be written";
    case Wine_Prefix_Fault::Not_A_Folder: return "it is not a folder";
    case Wine_Prefix_Fault::Other_User: return "it belongs to another user";
    case Wine_Prefix_Fault::No_Drive: return "it has no drive";
  }
  return {};
}

bool Prefix_Has_Drive(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  for (const Drive& d : Prefix_Drives())
    if (d.Letter == letter) return true;
  return false;
}

void Tool_Links_Remove() { Links().Remove(); }

void Tool_Links_Sweep() {
  for (const std::string& parent : Link_Parents()) Run_Folders_Sweep(parent, Link_Prefix);
}

}  // namespace vx
