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

#include "core/settings.h"
#include "core/state.h"
#include "platform/files.h"

namespace vx {

namespace {

constexpr const char* Manifest_Name = "manifest";
// The first line of a manifest: a new way of cutting changes it, so that older sets are not taken.
constexpr const char* Manifest_Head = "Vexmoria kept tiles 1";

// The manifest of the open map's set, locked shared while the map is open: no other run
// removes a set in use.
int held_fd = -1;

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
    // size inode seconds nanoseconds name
    Manifest_File f;
    std::string_view rest = line;
    auto field = [&rest](auto& v) {
      const std::size_t sp = rest.find(' ');
      if (sp == std::string_view::npos || !Number(rest.substr(0, sp), v)) return false;
      rest.remove_prefix(sp + 1);
      return true;
    };
    if (!field(f.Size) || !field(f.Inode) || !field(f.Mtime_Sec) || !field(f.Mtime_Nsec) || rest.empty() ||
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

// The file as the manifest recorded it: the same regular file, size and time.
bool File_Matches(const std::string& dir, const Manifest_File& f) {
  struct stat st;
  return ::lstat((dir + "/" + f.Name).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<uint64_t>(st.st_size) == f.Size && static_cast<uint64_t>(st.st_ino) == f.Inode &&
         st.st_mtim.tv_sec == f.Mtime_Sec && st.st_mtim.tv_nsec == f.Mtime_Nsec;
}

void Hold(int fd) {
  if (held_fd >= 0) ::close(held_fd);  // closing drops the lock
  held_fd = fd;
}

void Remove_Tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// Takes a set out of sight (renamed to a private name) before removing it, so that no reader
// finds it half removed. Only when no run has it open: false otherwise.
bool Set_Remove(const std::string& root, const std::string& name) {
  const std::string dir = root + "/" + name;
  const int fd = ::open((dir + "/" + Manifest_Name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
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

// The process id in a private folder's name (".new-<pid>-<n>", ".old-<pid>-<n>"); 0 if none.
pid_t Private_Pid(const std::string& name) {
  if (name.rfind(".new-", 0) != 0 && name.rfind(".old-", 0) != 0) return 0;
  const std::size_t end = name.find('-', 5);
  int pid = 0;
  if (end == std::string::npos || !Number(std::string_view(name).substr(5, end - 5), pid)) return 0;
  return pid;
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
    if (name.front() == '.') {
      const pid_t pid = Private_Pid(name);
      if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) Remove_Tree(root + "/" + name);
      continue;
    }
    const std::string dir = root + "/" + name;
    const int fd = ::open((dir + "/" + Manifest_Name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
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
  const int fd = ::open(manifest.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // Shared: a run trimming the sets waits for no one and passes over this one.
  Manifest m;
  struct stat held, now;
  bool ok = ::flock(fd, LOCK_SH) == 0 && ::fstat(fd, &held) == 0 && ::stat(manifest.c_str(), &now) == 0 &&
            held.st_ino == now.st_ino && held.st_dev == now.st_dev && Manifest_Read(fd, m) &&
            m.Key == Key_Line(key) && Same_Files(files, m.Files);
  for (std::size_t i = 0; ok && i < m.Files.size(); ++i) ok = File_Matches(dir, m.Files[i]);
  std::vector<std::string> linked;
  for (std::size_t i = 0; ok && i < m.Files.size(); ++i) {
    const std::string to = run_dir + "/" + m.Files[i].Name;
    ::unlink(to.c_str());
    ok = ::link((dir + "/" + m.Files[i].Name).c_str(), to.c_str()) == 0;
    if (ok) linked.push_back(to);
  }
  if (!ok) {
    for (const std::string& l : linked) ::unlink(l.c_str());
    ::close(fd);
    return false;
  }
  // The set was used now: it is the last to go when the budget is short.
  ::futimens(fd, nullptr);
  Hold(fd);
  return true;
}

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
  bool ok = true;
  for (std::size_t i = 0; ok && i < files.size(); ++i) {
    const std::string to = priv + "/" + files[i].Name;
    struct stat st;
    ok = ::link((run_dir + "/" + files[i].Name).c_str(), to.c_str()) == 0 && ::lstat(to.c_str(), &st) == 0 &&
         static_cast<uint64_t>(st.st_size) == files[i].Size;
    if (ok)
      text += std::to_string(st.st_size) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) +
              " " + std::to_string(st.st_mtim.tv_nsec) + " " + files[i].Name + "\n";
  }
  text += "end\n";
  // The manifest last: a set without one is never taken.
  ok = ok && File_Write_All(priv + "/" + Manifest_Name, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  const std::string dir = root + "/" + name;
  if (ok && ::rename(priv.c_str(), dir.c_str()) != 0) {
    // A set of that name is there: another run kept the same cut, or a damaged one stayed.
    // One another run has open is left as it is; any other is replaced.
    ok = (errno == EEXIST || errno == ENOTEMPTY) && Set_Remove(root, name) && ::rename(priv.c_str(), dir.c_str()) == 0;
  }
  if (!ok) {
    Remove_Tree(priv);
    return;
  }
  const int fd = ::open((dir + "/" + Manifest_Name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0 && ::flock(fd, LOCK_SH) == 0)
    Hold(fd);
  else if (fd >= 0)
    ::close(fd);
  Trim(root, name, budget);
}

void Kept_Tiles_Release() { Hold(-1); }

}  // namespace vx
