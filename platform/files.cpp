#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace vx {

namespace {

std::string App_Dir_Override;
bool App_Dir_Overridden = false;

char Ascii_Lower(char c)
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Ascii_Equal_No_Case(std::string_view a, std::string_view b)
{
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Ascii_Lower(a[i]) != Ascii_Lower(b[i])) return false;
  }
  return true;
}

std::string Path_Join(const std::string& dir, const std::string& name)
{
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string Strip_Trailing_Slashes(std::string dir)
{
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool Path_Exists(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Several names may differ only in case; take the smallest so the choice does not
// depend on the order of the directory listing.
std::optional<std::string> Find_Name_No_Case(const std::string& dir, const std::string& name)
{
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (Ascii_Equal_No_Case(entry, name) && (!best || entry < *best)) best = std::string(entry);
  }
  ::closedir(d);
  return best;
}

std::string Temp_Suffix()
{
  static std::atomic<unsigned long long> counter{0};
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  auto now = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  unsigned long long x =
      now ^ (static_cast<unsigned long long>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
  std::string s;
  for (int i = 0; i < 6; ++i) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    s += letters[x % (sizeof(letters) - 1)];
  }
  return s;
}

std::string Errno_Text(int err)
{
  return std::strerror(err);
}

} // namespace

std::optional<std::string> Find_Case_Insensitive(const std::string& base_dir, const std::string& relative)
{
  std::string current = Strip_Trailing_Slashes(base_dir);
  if (!Path_Exists(current.empty() ? "." : current)) return std::nullopt;

  std::size_t pos = 0;
  while (pos <= relative.size()) {
    std::size_t end = relative.find_first_of("\\/", pos);
    if (end == std::string::npos) end = relative.size();
    std::string part = relative.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;

    std::string exact = Path_Join(current, part);
    if (Path_Exists(exact)) {
      current = exact;
      continue;
    }
    std::optional<std::string> found = Find_Name_No_Case(current, part);
    if (!found) return std::nullopt;
    current = Path_Join(current, *found);
  }
  return current;
}

std::string App_Dir()
{
  if (App_Dir_Overridden) return App_Dir_Override;
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return ".";
    if (static_cast<std::size_t>(n) < buf.size()) {
      std::string exe(buf.data(), static_cast<std::size_t>(n));
      std::size_t slash = exe.rfind('/');
      if (slash == std::string::npos) return ".";
      if (slash == 0) return "/";
      return exe.substr(0, slash);
    }
    buf.resize(buf.size() * 2);
  }
}

void Set_App_Dir(const std::string& dir)
{
  App_Dir_Override = Strip_Trailing_Slashes(dir);
  App_Dir_Overridden = true;
}

bool Folder_Exists(const std::string& path)
{
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool File_Exists(const std::string& path)
{
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Make_Dirs(const std::string& path)
{
  if (path.empty()) return false;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    std::string prefix = path.substr(0, pos);
    if (!prefix.empty() && prefix.back() != '/') ::mkdir(prefix.c_str(), 0777);
  }
  return Folder_Exists(path);
}

bool Write_Scratch_File(const std::string& path, std::string_view data, std::string* error)
{
  // A new file rather than the old one cut short: truncating a file the system has not yet
  // written out makes it write the old data before the new (ext4 does so on close).
  if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM) {
    if (error) *error = "cannot replace " + path + ": " + Errno_Text(errno);
    return false;
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (error) *error = "cannot create " + path + ": " + Errno_Text(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      if (error) *error = "cannot write " + path + ": " + Errno_Text(err);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    if (error) *error = "cannot write " + path + ": " + Errno_Text(errno);
    return false;
  }
  return true;
}

bool Write_File_Atomic(const std::string& path, std::string_view data, std::string* error)
{
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };

  // The new file keeps the permissions of the one it replaces.
  struct stat old_st;
  bool had_old = ::stat(path.c_str(), &old_st) == 0 && S_ISREG(old_st.st_mode);

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + ".tmp" + Temp_Suffix();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail("cannot create a temporary file beside " + path + ": " + Errno_Text(errno));

  auto abandon = [&](const std::string& what, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return fail(what + ": " + Errno_Text(err));
  };

  if (had_old && ::fchmod(fd, old_st.st_mode & 07777) != 0) return abandon("cannot set the mode of " + temp, errno);

  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon("cannot write " + temp, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return abandon("cannot flush " + temp, errno);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon("cannot write " + temp, errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return abandon("cannot replace " + path, errno);

  // Make the rename itself durable; the data is already safe, so a failure here is not reported.
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

} // namespace vx
