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
      if (std::strlen(n) == 2 && n[1] == ':' && ((n[0] >= 'a' && n[0] <= 'z') || (n[0] >= 'A' && n[0] <= 'Z')))
        roots.emplace_back(static_cast<char>(n[0] >= 'a' ? n[0] - 'a' + 'A' : n[0]), devices + "/" + n);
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

bool Unspellable(std::string_view name) { return !Windows_Name_Spellable(name); }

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
  // The first of the temporary folders whose own path every tool can spell and reach.
  bool Make(std::string& why) {
    std::vector<std::string> parents;
    if (const char* t = std::getenv("TMPDIR"); t && *t) parents.push_back(t);
    parents.push_back("/tmp");
    parents.push_back(Wine_Prefix() + "/dosdevices/c:/windows/temp");
    for (const std::string& parent : parents) {
      std::error_code ec;
      if (!fs::is_directory(parent, ec) || Has_Quote(parent)) continue;
      const Names names = Path_Names(parent);
      const std::optional<Drive_Form> form = Form_Of(names);
      if (!form || Last_Refused(names, form->Root_Names, Unspellable)) continue;
      // An absolute folder: a tool may start in another folder than ours.
      auto folder = std::make_unique<Run_Folder>(Linux_Path(names, names.size()), "vexmoria-links-");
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
  const bool folder = !path.empty() && path.back() == '/';
  const Names names = Path_Names(path);
  const std::optional<Drive_Form> form = Form_Of(names);
  std::optional<std::size_t> bad = Last_Refused(names, form ? form->Root_Names : 0, Unspellable);
  Tool_Path r;
  if (form && !bad) {
    r.Path = form->Form;
  } else {
    // No drive reaches the path: a link to its folder, which one does reach.
    const std::size_t target = bad ? *bad + 1 : (names.empty() ? 0 : names.size() - 1);
    std::string why;
    const std::optional<std::string> linked = Through_Link(names, target, why);
    if (!linked) return Refusal(path, why);
    const Names linked_names = Path_Names(*linked);
    const std::optional<Drive_Form> linked_form = Form_Of(linked_names);
    if (!linked_form || Last_Refused(linked_names, linked_form->Root_Names, Unspellable))
      return Refusal(path, "the link " + *linked + " has no Windows form a tool can spell");
    r.Path = linked_form->Form;
  }
  if (folder && r.Path.back() != '\\') r.Path += '\\';
  return r;
}

Tool_Path Plain_Path_For_Tool(const std::string& path, bool under_wine) {
  const Names names = Path_Names(path);
  // How many names the link must take: up to the last one that cannot be given.
  std::size_t target = 0;
  if (std::optional<std::size_t> bad = Last_Refused(names, 0, Has_Quote)) target = *bad + 1;
  if (under_wine) {
    if (const std::optional<Drive_Form> form = Form_Of(names)) {
      if (std::optional<std::size_t> bad = Last_Refused(names, form->Root_Names, Unspellable))
        target = std::max(target, *bad + 1);
    } else {
      target = names.size();  // no drive reaches it: a link to the whole path
      if (names.empty()) return Refusal(path, "no drive of the prefix reaches the root folder");
    }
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

void Tool_Links_Remove() { Links().Remove(); }

}  // namespace vx
