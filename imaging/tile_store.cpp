#include "imaging/tile_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "core/settings.h"
#include "core/state.h"
#include "platform/files.h"

namespace vx {

namespace {

constexpr const char* Manifest_Name = "manifest";
// The first line of a manifest: a new way of cutting changes it, so that older sets are not taken.
constexpr const char* Manifest_Head = "Vexmoria kept tiles 2";

// The manifest of the open map's set, locked shared while the map is open: no other run
// removes a set in use.
int held_fd = -1;
// The held set's name when this run's own cut made it, empty when it was taken as it was.
std::string held_own;
// The run folder's link to the held set, through which the tile links point.
std::string held_link;

std::string Set_Name(const Tile_Set_Key& k) {
  const File_Identity& m = k.Map;
  return std::to_string(m.Device) + "_" + std::to_string(m.Inode) + "_" + std::to_string(m.Size) + "_" +
         std::to_string(m.Mtime_Sec) + "_" + std::to_string(m.Mtime_Nsec) + "_" + std::to_string(k.Tile_Size);
}

std::string Key_Line(const Tile_Set_Key& k) {
  const File_Identity& m = k.Map;
  return "map " + std::to_string(m.Device) + " " + std::to_string(m.Inode) + " " + std::to_string(m.Size) + " " +
         std::to_string(m.Mtime_Sec) + " " + std::to_string(m.Mtime_Nsec) + " tile_size " + std::to_string(k.Tile_Size);
}

struct Manifest_File {
  std::string Name;
  uint64_t Size = 0, Inode = 0;
  int64_t Mtime_Sec = 0, Mtime_Nsec = 0;
  // The change time: a file rewritten in place with its modification time put back still
  // shows there, and no user can set it back.
  int64_t Ctime_Sec = 0, Ctime_Nsec = 0;
};

struct Manifest {
  std::string Key;
  std::vector<Manifest_File> Files;
  uint64_t Total() const {
    uint64_t t = 0;
    for (const Manifest_File& f : Files) t += f.Size;
    return t;
  }
};

bool Read_All(int fd, std::string& text) {
  text.clear();
  char buf[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
    if (text.size() > (std::size_t{64} << 20)) return false;  // no manifest is that long
  }
}

template <class T>
bool Number(std::string_view s, T& v) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

// A whole manifest: its head, key line, "files n", n file lines and "end". Anything else
// (a cut short, a damaged line) is no manifest.
bool Manifest_Parse(const std::string& text, Manifest& m) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != Manifest_Head) return false;
  if (!std::getline(in, m.Key)) return false;
  std::size_t count = 0;
  if (!std::getline(in, line) || line.rfind("files ", 0) != 0 || !Number(std::string_view(line).substr(6), count))
    return false;
  m.Files.clear();
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::getline(in, line)) return false;
    // size inode mtime (seconds nanoseconds) ctime (seconds nanoseconds) name
    Manifest_File f;
    std::string_view rest = line;
    auto field = [&rest](auto& v) {
      const std::size_t sp = rest.find(' ');
      if (sp == std::string_view::npos || !Number(rest.substr(0, sp), v)) return false;
      rest.remove_prefix(sp + 1);
      return true;
    };
    if (!field(f.Size) || !field(f.Inode) || !field(f.Mtime_Sec) || !field(f.Mtime_Nsec) || !field(f.Ctime_Sec) ||
        !field(f.Ctime_Nsec) || rest.empty() ||
        rest.find('/') != std::string_view::npos || rest == "." || rest == "..")
      return false;
    f.Name = rest;
    m.Files.push_back(std::move(f));
  }
  return std::getline(in, line) && line == "end" && !std::getline(in, line);
}

bool Manifest_Read(int fd, Manifest& m) {
  std::string text;
  return Read_All(fd, text) && Manifest_Parse(text, m);
}

// Opens a manifest without ever blocking (a named pipe in its place would wait for a writer):
// anything but a regular file is no manifest (-1).
int Manifest_Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The file as the manifest recorded it: the same regular file, size and times.
bool File_Matches(const std::string& dir, const Manifest_File& f) {
  struct stat st;
  return ::lstat((dir + "/" + f.Name).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<uint64_t>(st.st_size) == f.Size && static_cast<uint64_t>(st.st_ino) == f.Inode &&
         st.st_mtim.tv_sec == f.Mtime_Sec && st.st_mtim.tv_nsec == f.Mtime_Nsec && st.st_ctim.tv_sec == f.Ctime_Sec &&
         st.st_ctim.tv_nsec == f.Ctime_Nsec;
}

void Hold(int fd, std::string own = {}, std::string link = {}) {
  if (held_fd >= 0) ::close(held_fd);  // closing drops the lock
  if (!held_link.empty()) ::unlink(held_link.c_str());
  held_fd = fd;
  held_own = std::move(own);
  held_link = std::move(link);
}

// A link in the run folder to the set's folder, under a name of its own for each set taken or
// kept, so that the tile links can be short relative ones: a target of less than 60 bytes is
// held in the link's inode, while a longer one takes a block of the disk, and removing the
// hundreds of such links at the close took tens of milliseconds (more when the disk's journal
// was busy). `link` is its path and `prefix` what the tile links' targets start with; both
// empty where it cannot be made, and the tile links then name the set's files in full.
void Set_Link_Make(const std::string& set_dir, const std::string& run_dir, std::string& link, std::string& prefix) {
  static int made = 0;
  const std::string name = ".set-" + std::to_string(++made);
  link = run_dir + "/" + name;
  ::unlink(link.c_str());
  if (::symlink(set_dir.c_str(), link.c_str()) == 0) {
    prefix = name + "/";
  } else {
    link.clear();
    prefix = set_dir + "/";
  }
}

void Remove_Tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// Takes a set out of sight (renamed to a private name) before removing it, so that no reader
// finds it half removed. Only when no run has it open: false otherwise.
bool Set_Remove(const std::string& root, const std::string& name) {
  const std::string dir = root + "/" + name;
  const int fd = Manifest_Open(dir + "/" + Manifest_Name);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  static int removed = 0;
  const std::string away = root + "/.old-" + std::to_string(::getpid()) + "-" + std::to_string(++removed);
  const bool moved = ::rename(dir.c_str(), away.c_str()) == 0;
  if (fd >= 0) ::close(fd);
  if (moved) Remove_Tree(away);
  return moved;
}

// Whether `name` has the form of a set's folder (Set_Name): six numbers joined by "_", the
// fourth (a time in seconds) perhaps negative.
bool Is_Set_Name(std::string_view name) {
  for (int field = 0; field < 6; ++field) {
    const std::size_t end = field < 5 ? name.find('_') : name.size();
    if (end == std::string_view::npos) return false;
    std::string_view number = name.substr(0, end);
    if (field == 3 && number.starts_with('-')) number.remove_prefix(1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) return false;
    name.remove_prefix(field < 5 ? end + 1 : end);
  }
  return true;
}

// The process id in a private folder's name (".new-<pid>-<n>", ".old-<pid>-<n>", numbers
// only); 0 for any other name.
pid_t Private_Pid(const std::string& name) {
  if (name.rfind(".new-", 0) != 0 && name.rfind(".old-", 0) != 0) return 0;
  const std::size_t end = name.find('-', 5);
  int pid = 0, n = 0;
  if (end == std::string::npos || !Number(std::string_view(name).substr(5, end - 5), pid) ||
      !Number(std::string_view(name).substr(end + 1), n))
    return 0;
  return pid;
}

// A folder itself, not a link to one.
bool Is_Own_Folder(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct Kept_Set {
  std::string Name;
  uint64_t Size = 0;
  int64_t Used_Sec = 0, Used_Nsec = 0;
};

// Removes what killed runs left half made or half removed, then the sets used longest ago
// until the others fit the budget. `keep` is the set just made or taken.
void Trim(const std::string& root, const std::string& keep, uint64_t budget) {
  std::vector<Kept_Set> sets;
  DIR* d = ::opendir(root.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  uint64_t total = 0;
  for (const std::string& name : names) {
    // Only the sets and the program's private folders: the folder may be the user's (a link
    // to a bigger disk) and hold anything else.
    const std::string dir = root + "/" + name;
    const pid_t pid = Private_Pid(name);
    if (pid > 0) {
      if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH && Is_Own_Folder(dir)) Remove_Tree(dir);
      continue;
    }
    if (!Is_Set_Name(name) || !Is_Own_Folder(dir)) continue;
    const int fd = Manifest_Open(dir + "/" + Manifest_Name);
    Manifest m;
    struct stat st;
    const bool sound = fd >= 0 && Manifest_Read(fd, m) && ::fstat(fd, &st) == 0;
    if (fd >= 0) ::close(fd);
    if (!sound) {
      // Sets appear with their manifest: one without is damaged.
      if (name != keep) Set_Remove(root, name);
      continue;
    }
    total += m.Total();
    sets.push_back({name, m.Total(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec});
  }
  std::sort(sets.begin(), sets.end(), [](const Kept_Set& a, const Kept_Set& b) {
    if (a.Used_Sec != b.Used_Sec) return a.Used_Sec < b.Used_Sec;
    if (a.Used_Nsec != b.Used_Nsec) return a.Used_Nsec < b.Used_Nsec;
    return a.Name < b.Name;
  });
  for (const Kept_Set& s : sets) {
    if (total <= budget) break;
    if (s.Name == keep) continue;
    if (Set_Remove(root, s.Name)) total -= s.Size;
  }
}

bool Same_Files(std::vector<Tile_Set_File> a, const std::vector<Manifest_File>& m) {
  std::vector<Tile_Set_File> b;
  for (const Manifest_File& f : m) b.push_back({f.Name, f.Size});
  auto by_name = [](const Tile_Set_File& x, const Tile_Set_File& y) { return x.Name < y.Name; };
  std::sort(a.begin(), a.end(), by_name);
  std::sort(b.begin(), b.end(), by_name);
  return a == b;
}

}  // namespace

std::string Kept_Tiles_Dir() { return St.App_Dir + "/Temp/Tiles"; }

uint64_t Kept_Tiles_Budget() {
  uint64_t mib = 4096;
  const std::string v = Setting_Read("TuilesGardeesMo", "4096");
  if (!Number(std::string_view(v), mib)) mib = 4096;
  return std::min<uint64_t>(mib, uint64_t{1} << 40) << 20;
}

bool Kept_Tiles_Take(const Tile_Set_Key& key, const std::vector<Tile_Set_File>& files, const std::string& run_dir) {
  const std::string dir = Kept_Tiles_Dir() + "/" + Set_Name(key);
  const std::string manifest = dir + "/" + Manifest_Name;
  const int fd = Manifest_Open(manifest);
  if (fd < 0) return false;
  // Shared: a run trimming the sets waits for no one and passes over this one.
  Manifest m;
  struct stat held, now;
  bool ok = ::flock(fd, LOCK_SH) == 0 && ::fstat(fd, &held) == 0 && ::lstat(manifest.c_str(), &now) == 0 &&
            held.st_ino == now.st_ino && held.st_dev == now.st_dev && Manifest_Read(fd, m) &&
            m.Key == Key_Line(key) && Same_Files(files, m.Files);
  for (std::size_t i = 0; ok && i < m.Files.size(); ++i) ok = File_Matches(dir, m.Files[i]);
  // Symbolic links: a hard link would change the kept files' change time, which their check holds.
  std::string link, prefix;
  if (ok) Set_Link_Make(dir, run_dir, link, prefix);
  std::vector<std::string> linked;
  for (std::size_t i = 0; ok && i < m.Files.size(); ++i) {
    const std::string to = run_dir + "/" + m.Files[i].Name;
    ::unlink(to.c_str());
    ok = ::symlink((prefix + m.Files[i].Name).c_str(), to.c_str()) == 0;
    if (ok) linked.push_back(to);
  }
  if (!ok) {
    for (const std::string& l : linked) ::unlink(l.c_str());
    if (!link.empty()) ::unlink(link.c_str());
    ::close(fd);
    return false;
  }
  // The set was used now: it is the last to go when the budget is short.
  ::futimens(fd, nullptr);
  Hold(fd, {}, link);
  return true;
}

namespace {

// Copies a file whole into a new file `to` (another disk); false with nothing left on failure.
bool Copy_File(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec) && !ec) return true;
  ::unlink(to.c_str());
  return false;
}

}  // namespace

void Kept_Tiles_Keep(const Tile_Set_Key& key, const std::vector<Tile_Set_File>& files, const std::string& run_dir) {
  const uint64_t budget = Kept_Tiles_Budget();
  uint64_t total = 0;
  for (const Tile_Set_File& f : files) total += f.Size;
  const std::string root = Kept_Tiles_Dir();
  if (total > budget || !Make_Dirs(root)) return;
  static int made = 0;
  const std::string name = Set_Name(key);
  const std::string priv = root + "/.new-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
  if (::mkdir(priv.c_str(), 0755) != 0) return;
  std::string text = std::string(Manifest_Head) + "\n" + Key_Line(key) + "\nfiles " + std::to_string(files.size()) + "\n";
  // The run's files move into the set (copied when the set lies on another disk) and the run
  // reads them through symbolic links: nothing changes the kept files once recorded.
  std::vector<std::size_t> moved;
  bool ok = true;
  for (std::size_t i = 0; ok && i < files.size(); ++i) {
    const std::string from = run_dir + "/" + files[i].Name, to = priv + "/" + files[i].Name;
    struct stat st;
    if (::rename(from.c_str(), to.c_str()) == 0)
      moved.push_back(i);
    else
      ok = errno == EXDEV && Copy_File(from, to);
    ok = ok && ::lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == files[i].Size;
    if (ok)
      text += std::to_string(st.st_size) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) +
              " " + std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_sec) + " " +
              std::to_string(st.st_ctim.tv_nsec) + " " + files[i].Name + "\n";
  }
  text += "end\n";
  // The manifest last: a set without one is never taken. It is locked before the set can be
  // seen, so that no other run removes it before this one has its links.
  ok = ok && File_Write_All(priv + "/" + Manifest_Name, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  const int fd = ok ? Manifest_Open(priv + "/" + Manifest_Name) : -1;
  ok = ok && fd >= 0 && ::flock(fd, LOCK_SH) == 0;
  const std::string dir = root + "/" + name;
  if (ok && ::rename(priv.c_str(), dir.c_str()) != 0) {
    // A set of that name is there: another run kept the same cut, or a damaged one stayed.
    // One another run has open is left as it is; any other is replaced.
    ok = (errno == EEXIST || errno == ENOTEMPTY) && Set_Remove(root, name) && ::rename(priv.c_str(), dir.c_str()) == 0;
  }
  if (!ok) {
    // The run keeps its files.
    for (std::size_t i : moved) ::rename((priv + "/" + files[i].Name).c_str(), (run_dir + "/" + files[i].Name).c_str());
    if (fd >= 0) ::close(fd);
    Remove_Tree(priv);
    return;
  }
  std::string link, prefix;
  Set_Link_Make(dir, run_dir, link, prefix);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string at = run_dir + "/" + files[i].Name, kept = dir + "/" + files[i].Name;
    ::unlink(at.c_str());  // a copied file's original
    // Should no link be possible, a hard one: the set then fails its check next time and is cut again.
    if (::symlink((prefix + files[i].Name).c_str(), at.c_str()) != 0 && ::link(kept.c_str(), at.c_str()) != 0)
      Copy_File(kept, at);
  }
  Hold(fd, name, link);
  Trim(root, name, budget);
}

void Kept_Tiles_Release() { Hold(-1); }

void Kept_Tiles_Release_Dropping_Own() {
  const std::string own = held_own;
  Hold(-1);
  // Another run that took the set meanwhile keeps it.
  if (!own.empty()) Set_Remove(Kept_Tiles_Dir(), own);
}

}  // namespace vx
