#include "platform/files.h"

#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>
#include <sys/random.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>
#include <vector>

#include <xxhash.h>
#if defined(__x86_64__)
// The library picks the widest vector unit of the machine (SSE2, AVX2, AVX-512) at the first
// call: three times the speed of the plain SSE2 code on a piece that is still in the cache.
#include <xxh_x86dispatch.h>
#endif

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

// The folder part of `path`: "." for a bare name, "/" for a name at the root.
std::string Dir_Of(const std::string& path)
{
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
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

std::string Errno_Text(int err)
{
  return std::strerror(err);
}

// Writes all of `data` to `fd`, retrying after signals; 0, or the errno of the failing write.
int Write_All(int fd, std::string_view data)
{
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Calls f on each component of `relative` ('\' or '/' separating, empty ones skipped) until
// it returns false; false then.
template <typename F>
bool Each_Component(const std::string& relative, F f)
{
  std::size_t pos = 0;
  while (pos < relative.size()) {
    std::size_t end = relative.find_first_of("\\/", pos);
    if (end == std::string::npos) end = relative.size();
    std::string part = relative.substr(pos, end - pos);
    pos = end + 1;
    if (!part.empty() && !f(part)) return false;
  }
  return true;
}

} // namespace

std::optional<std::string> Find_Case_Insensitive(const std::string& base_dir, const std::string& relative)
{
  std::string current = Strip_Trailing_Slashes(base_dir);
  if (!Path_Exists(current.empty() ? "." : current)) return std::nullopt;
  const bool all = Each_Component(relative, [&current](const std::string& part) {
    std::string exact = Path_Join(current, part);
    if (Path_Exists(exact)) {
      current = exact;
      return true;
    }
    std::optional<std::string> found = Find_Name_No_Case(current, part);
    if (found) current = Path_Join(current, *found);
    return found.has_value();
  });
  if (!all) return std::nullopt;
  return current;
}

std::string Path_Below(const std::string& base_dir, const std::string& relative)
{
  std::string result = base_dir;
  bool resolving = true;
  Each_Component(relative, [&](const std::string& part) {
    std::optional<std::string> found;
    if (resolving) found = Find_Case_Insensitive(result, part);
    resolving = found.has_value();
    result = found ? *found : Path_Join(result, part);
    return true;
  });
  const bool folder = !relative.empty() && (relative.back() == '\\' || relative.back() == '/');
  if (folder && (result.empty() || result.back() != '/')) result += "/";
  return result;
}

std::string Absolute_Path(const std::string& path)
{
  if (path.empty() || path.front() == '/') return path;
  std::vector<char> buf(PATH_MAX);
  while (!::getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return path;
    buf.resize(buf.size() * 2);
  }
  const std::string joined = Path_Join(buf.data(), path);
  // Without its "." and ".." steps when that names the same file (a ".." after a link does not).
  const std::string normal = std::filesystem::path(joined).lexically_normal().string();
  struct stat a, b;
  if (::stat(joined.c_str(), &a) == 0 && ::stat(normal.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
      a.st_ino == b.st_ino)
    return normal;
  return joined;
}

std::string App_Dir()
{
  if (App_Dir_Overridden) return App_Dir_Override;
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return ".";
    if (static_cast<std::size_t>(n) < buf.size()) return Dir_Of(std::string(buf.data(), static_cast<std::size_t>(n)));
    buf.resize(buf.size() * 2);
  }
}

void Set_App_Dir(const std::string& dir)
{
  App_Dir_Override = Strip_Trailing_Slashes(dir);
  App_Dir_Overridden = true;
}

bool Same_File(const std::string& a, const std::string& b)
{
  struct stat sa, sb;
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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

namespace {

constexpr std::string_view Save_Temp_Suffix = ".~vxtmp";
// The writers' lock file: no longer than a temporary file's suffix and tag.
constexpr std::string_view Save_Lock_Suffix = ".~vxlock";
// What each save adds to Save_Temp_Path to name its own temporary file.
constexpr std::size_t Save_Temp_Tag_Size = 8;

// FNV-1a: a stable tag for a name that had to be shortened.
std::string Name_Tag(std::string_view name)
{
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", h);
  return buf;
}

} // namespace

std::string Save_Temp_Path(const std::string& path)
{
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() + Save_Temp_Suffix.size() + Save_Temp_Tag_Size <= NAME_MAX)
    return dir + name + std::string(Save_Temp_Suffix);
  // Too long for one more suffix: keep a prefix (whole UTF-8 characters) and tell names
  // that share it apart by a tag of the full name.
  std::string tag = "~" + Name_Tag(name);
  std::size_t keep = NAME_MAX - Save_Temp_Suffix.size() - Save_Temp_Tag_Size - tag.size();
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return dir + name.substr(0, keep) + tag + std::string(Save_Temp_Suffix);
}

bool Is_Save_Lock_Name(std::string_view name)
{
  return name.size() > Save_Lock_Suffix.size() && name.ends_with(Save_Lock_Suffix);
}

bool Is_Save_Temp_File_Name(std::string_view name)
{
  const std::size_t tail = Save_Temp_Suffix.size() + Save_Temp_Tag_Size;
  if (name.size() <= tail) return false;
  const std::string_view end = name.substr(name.size() - tail);
  return end.starts_with(Save_Temp_Suffix) &&
         std::all_of(end.begin() + static_cast<std::ptrdiff_t>(Save_Temp_Suffix.size()), end.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string Save_Lock_Path(const std::string& path)
{
  const std::optional<std::string> target = Resolve_Final_Links(path);
  std::string stem = Save_Temp_Path(target ? *target : path);
  stem.resize(stem.size() - Save_Temp_Suffix.size());
  return stem + std::string(Save_Lock_Suffix);
}

std::optional<std::string> Resolve_Final_Links(const std::string& path)
{
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> buf(static_cast<std::size_t>(PATH_MAX) + 1);
    ssize_t n = ::readlink(current.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return std::nullopt;
    std::string target(buf.data(), static_cast<std::size_t>(n));
    current = target.front() == '/' ? target : Path_Join(Dir_Of(current), target);
  }
  return std::nullopt;
}

namespace {
thread_local Save_Failure last_save_failure;
} // namespace

Save_Failure Last_Save_Failure()
{
  return last_save_failure;
}

void Set_Last_Save_Failure(Save_Failure failure)
{
  last_save_failure = failure;
}

namespace {

File_Stamp Stamp_Of(const struct stat& st)
{
  File_Stamp s;
  s.Exists = true;
  s.Dev = static_cast<std::uint64_t>(st.st_dev);
  s.Ino = static_cast<std::uint64_t>(st.st_ino);
  s.Size = static_cast<std::int64_t>(st.st_size);
  s.Mtime_Ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

} // namespace

namespace {

XXH3_state_t* New_Hash_State()
{
  XXH3_state_t* s = XXH3_createState();
  if (!s) throw std::bad_alloc();
  return s;
}

} // namespace

Content_Hash::Content_Hash(const Content_Hash& o) : bytes_(o.bytes_)
{
  if (o.state_) {
    state_ = New_Hash_State();
    XXH3_copyState(state_, o.state_);
  }
}

Content_Hash::Content_Hash(Content_Hash&& o) noexcept
    : state_(std::exchange(o.state_, nullptr)), bytes_(std::exchange(o.bytes_, 0))
{
}

Content_Hash& Content_Hash::operator=(const Content_Hash& o)
{
  if (this == &o) return *this;
  if (!o.state_) {
    XXH3_freeState(std::exchange(state_, nullptr));
  } else {
    if (!state_) state_ = New_Hash_State();
    XXH3_copyState(state_, o.state_);
  }
  bytes_ = o.bytes_;
  return *this;
}

Content_Hash& Content_Hash::operator=(Content_Hash&& o) noexcept
{
  if (this == &o) return *this;
  XXH3_freeState(std::exchange(state_, std::exchange(o.state_, nullptr)));
  bytes_ = std::exchange(o.bytes_, 0);
  return *this;
}

Content_Hash::~Content_Hash() { XXH3_freeState(state_); }

void Content_Hash::Add(std::string_view bytes)
{
  if (bytes.empty()) return;
  if (!state_) {
    state_ = New_Hash_State();
    XXH3_64bits_reset(state_);
  }
  XXH3_64bits_update(state_, bytes.data(), bytes.size());
  bytes_ += bytes.size();
}

std::uint64_t Content_Hash::Value() const
{
  return state_ ? XXH3_64bits_digest(state_) : XXH3_64bits(nullptr, 0);
}

bool File_Unchanged(const std::string& path, const File_Stamp& seen, File_Stamp* now)
{
  const File_Stamp found = File_Stamp_Of(path);
  if (now) *now = found;
  if (!(found == seen)) return false;
  if (!seen.Exists || !seen.Has_Hash) return true;
  Blocking_Wait_Here("re-read of a whole file");
  const int fd = Open_User_File(path);
  if (fd < 0) return false;
  Content_Hash h;
  std::string buf(std::size_t{1} << 20, '\0');
  bool ok = true;
  while (h.Bytes() < seen.Hashed_Bytes) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), seen.Hashed_Bytes - h.Bytes()));
    const ssize_t n = ::read(fd, buf.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    h.Add(std::string_view(buf.data(), static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return ok && h.Value() == seen.Hash;
}

File_Stamp File_Stamp_Of(const std::string& path)
{
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
  return Stamp_Of(st);
}

File_Stamp File_Stamp_Of_Fd(int fd)
{
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return {};
  return Stamp_Of(st);
}

namespace {

// Eight hex digits no other save is likely to pick; the name is created exclusively anyway.
std::string Unique_Tag()
{
  std::uint32_t r = 0;
  if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    r = static_cast<std::uint32_t>(ts.tv_nsec) ^ (static_cast<std::uint32_t>(::getpid()) << 12);
  }
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", r);
  return buf;
}

bool Same_File(const struct stat& a, const struct stat& b)
{
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` is one of the names Unique_Tag gives a writer's temporary file after `prefix`
// (the name of Save_Temp_Path): eight lower-case hex digits, nothing else.
bool Is_Save_Temp_Name(std::string_view name, std::string_view prefix)
{
  if (name.size() != prefix.size() + Save_Temp_Tag_Size || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes what killed saves of `target` left: temporary files that no save holds locked.
// Every save locks its temporary file before the file has its name, so a live one is never
// taken for a leftover.
void Remove_Leftovers(const std::string& target)
{
  const std::string stem = Save_Temp_Path(target);
  const std::string dir = Dir_Of(stem);
  const std::string prefix = stem.substr(stem.rfind('/') == std::string::npos ? 0 : stem.rfind('/') + 1);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> found;
  while (const dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (Is_Save_Temp_Name(name, prefix)) found.emplace_back(name);
  }
  ::closedir(d);
  for (const std::string& name : found) {
    const std::string path = Path_Join(dir, name);
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    // A file with another name besides is some other file's too: it stays.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink == 1 &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 && Same_File(held, named))
      ::unlink(path.c_str());
    ::close(fd);
  }
}

} // namespace

std::string Save_Temp_Unique_Path(const std::string& path) { return Save_Temp_Path(path) + Unique_Tag(); }

void Remove_Save_Leftovers(const std::string& path) { Remove_Leftovers(path); }

namespace {
std::atomic<bool> unnamed_temp_files{true};
} // namespace

void Set_Unnamed_Temp_Files(bool on) { unnamed_temp_files = on; }

bool Atomic_File::Fail(int fault, int err, const std::string& what, std::string* error)
{
  Abandon();
  if (error) *error = what;
  last_save_failure = {static_cast<Save_Fault>(fault), err};
  return false;
}

void Atomic_File::Abandon()
{
  Unlock_Target();
  if (fd_ < 0) return;
  // Only a name this save gave its own file is removed, while the lock still holds it.
  if (!temp_.empty()) ::unlink(temp_.c_str());
  ::close(fd_);
  fd_ = -1;
  temp_.clear();
}

bool Atomic_File::Begin(const std::string& path, std::string* error, Durability durability)
{
  Abandon();
  last_save_failure = {};
  path_ = path;
  flush_ = durability == Durability::Flushed;
  auto fail = [&](Save_Fault f, int err, const std::string& what) {
    return Fail(static_cast<int>(f), err, what, error);
  };

  // Through a link the file it points to is replaced, never the link itself.
  std::optional<std::string> resolved = Resolve_Final_Links(path);
  if (!resolved) return fail(Save_Fault::Link_Unresolved, 0, "cannot follow the link " + path);
  target_ = *resolved;

  // The new file keeps the permissions of the one it replaces.
  struct stat old_st;
  bool had_old = false;
  if (::lstat(target_.c_str(), &old_st) == 0) {
    if (!S_ISREG(old_st.st_mode)) return fail(Save_Fault::Not_Regular, 0, "cannot replace " + path + ": not a regular file");
    had_old = true;
    // The rename would replace even a file the user may not write: refuse it as Windows
    // refuses to replace a read-only file. No write bit at all counts for root too.
    if ((old_st.st_mode & 0222) == 0 ||
        (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM)))
      return fail(Save_Fault::Read_Only, EACCES, "cannot replace " + path + ": the file is read-only");
  } else if (errno != ENOENT) {
    const int err = errno;
    return fail(Save_Fault::Replace, err, "cannot replace " + path + ": " + Errno_Text(err));
  } else if (target_ != path) {
    return fail(Save_Fault::Dangling_Link, 0, "cannot replace " + path + ": the link points to nothing");
  }

  hash_ = Content_Hash{};
  Remove_Leftovers(target_);
  // Each save has a file of its own, locked before anyone can see it: an unnamed one where
  // the file system makes them (it cannot outlive a killed save), named at the commit.
  temp_.clear();
  errno = EOPNOTSUPP;
  if (unnamed_temp_files) fd_ = ::open(Dir_Of(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_EX);
  } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    // Elsewhere a unique name, locked at once; a leftover sweep that took it in between
    // removed the name, which is made again.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      temp_ = Save_Temp_Path(target_) + Unique_Tag();
      fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd_ < 0) {
        if (errno == EEXIST) continue;
        break;
      }
      ::flock(fd_, LOCK_EX);
      struct stat held, named;
      if (::fstat(fd_, &held) != 0 || ::lstat(temp_.c_str(), &named) != 0 || !Same_File(held, named)) {
        ::close(fd_);
        fd_ = -1;
      }
    }
    if (fd_ < 0) temp_.clear();
  }
  if (fd_ < 0) {
    const int err = errno;
    return fail(Save_Fault::Create_Temp, err, "cannot create a temporary file beside " + path + ": " + Errno_Text(err));
  }
  if (had_old && ::fchmod(fd_, old_st.st_mode & 07777) != 0) {
    const int err = errno;
    return fail(Save_Fault::Write, err, "cannot set the mode of the file replacing " + path + ": " + Errno_Text(err));
  }
  return true;
}

bool Atomic_File::Write(std::string_view data, std::string* error)
{
  if (fd_ < 0) return Fail(static_cast<int>(Save_Fault::Write), EBADF, "cannot write " + path_, error);
  if (int err = Write_All(fd_, data); err != 0)
    return Fail(static_cast<int>(Save_Fault::Write), err, "cannot write the file replacing " + path_ + ": " + Errno_Text(err), error);
  hash_.Add(data);
  return true;
}

bool Atomic_File::Write_V(iovec* v, int count, std::string* error)
{
  if (fd_ < 0) return Fail(static_cast<int>(Save_Fault::Write), EBADF, "cannot write " + path_, error);
  for (;;) {
    while (count > 0 && v->iov_len == 0) {
      ++v;
      --count;
    }
    if (count == 0) return true;
    const ssize_t w = ::writev(fd_, v, std::min(count, IOV_MAX));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      const int err = w < 0 ? errno : EIO;
      return Fail(static_cast<int>(Save_Fault::Write), err,
                  "cannot write the file replacing " + path_ + ": " + Errno_Text(err), error);
    }
    // Step over what was written; a short write leaves a piece partly done.
    auto left = static_cast<std::size_t>(w);
    while (left > 0) {
      const std::size_t part = std::min(left, v->iov_len);
      hash_.Add(std::string_view(static_cast<const char*>(v->iov_base), part));
      v->iov_base = static_cast<char*>(v->iov_base) + part;
      v->iov_len -= part;
      left -= part;
      if (v->iov_len == 0) {
        ++v;
        --count;
      }
    }
  }
}

namespace {

void Wake_Handler(int) {}

// The signal that cuts a blocked lock wait short; its handler does nothing, and is set
// without SA_RESTART so that the wait returns EINTR.
int Wake_Signal()
{
  static const int sig = [] {
    const int s = SIGRTMIN + 5;
    struct sigaction sa{};
    sa.sa_handler = Wake_Handler;
    sigemptyset(&sa.sa_mask);
    ::sigaction(s, &sa, nullptr);
    return s;
  }();
  return sig;
}

// While it lives, the calling thread's blocking calls are interrupted every 50 ms.
class Wait_Ticks {
 public:
  Wait_Ticks()
  {
    sigevent ev{};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = Wake_Signal();
    ev._sigev_un._tid = static_cast<pid_t>(::gettid());  // sigev_notify_thread_id, which this glibc does not name
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, ev.sigev_signo);
    ::pthread_sigmask(SIG_UNBLOCK, &set, &old_mask_);
    if (::timer_create(CLOCK_MONOTONIC, &ev, &timer_) != 0) return;
    itimerspec every{};
    every.it_interval.tv_nsec = every.it_value.tv_nsec = 50'000'000;
    running_ = ::timer_settime(timer_, 0, &every, nullptr) == 0;
    if (!running_) ::timer_delete(timer_);
  }
  ~Wait_Ticks()
  {
    if (running_) ::timer_delete(timer_);
    ::pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  Wait_Ticks(const Wait_Ticks&) = delete;
  Wait_Ticks& operator=(const Wait_Ticks&) = delete;
  bool Running() const { return running_; }

 private:
  timer_t timer_{};
  sigset_t old_mask_{};
  bool running_ = false;
};

} // namespace

Atomic_File::Lock_Result Atomic_File::Lock_Target(const std::function<bool()>& stop,
                                                  const std::function<void()>& waiting)
{
  if (lock_fd_ >= 0) return Lock_Result::Held;
  lock_problem_.clear();
  const std::string lock = Save_Lock_Path(target_);
  auto refuse = [&](const std::string& cause) {
    lock_problem_ = lock + " : " + cause;
    return Lock_Result::Refused;
  };
  if (fd_ < 0) return refuse(Errno_Text(EBADF));
  Blocking_Wait_Here("save lock");
  // Whoever may replace the target may lock it: the lock file takes the mode the new file
  // gets (the old file's, else the one the umask gave), whatever the umask makes of it here.
  struct stat own{};
  const mode_t mode = ::fstat(fd_, &own) == 0 ? (own.st_mode & 0666) : 0644;
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::fchmod(fd, mode);
  } else if (errno == EEXIST) {
    // Never blocks, whatever stands in its place; only a plain file is taken.
    fd = ::open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) {
    const int err = errno;
    return refuse(err == ELOOP ? std::string("symbolic link") : Errno_Text(err));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse(S_ISDIR(st.st_mode) ? "directory" : "not a regular file");
  }
  // A lock of the open file (not of the process, nor of the thread) that network file
  // systems pass on to their server, so that programs on two machines exclude each other.
  struct flock whole{};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  bool whole_file = false;  // a system without locks of open files: the whole-file lock, local at least
  auto take = [&](bool wait) {
    if (!whole_file) {
      const int rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &whole);
      if (rc == 0 || errno != EINVAL) return rc;
      whole_file = true;
    }
    return ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
  };
  int rc;
  do rc = take(false);
  while (rc != 0 && errno == EINTR);
  if (rc != 0 && (errno == EAGAIN || errno == EACCES || errno == EWOULDBLOCK)) {
    if (waiting) waiting();
    // Blocked in the kernel (where other programs see the wait), woken often to look at `stop`.
    Wait_Ticks ticks;
    for (;;) {
      if (stop && stop()) {
        ::close(fd);
        return Lock_Result::Stopped;
      }
      rc = take(ticks.Running());
      if (rc == 0 || (errno != EINTR && errno != EAGAIN && errno != EACCES && errno != EWOULDBLOCK)) break;
      if (!ticks.Running()) ::usleep(20000);
    }
  }
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    return refuse(Errno_Text(err));
  }
  lock_fd_ = fd;
  return Lock_Result::Held;
}

namespace {
std::atomic<Blocking_Wait_Check> blocking_wait_check{nullptr};
} // namespace

Blocking_Wait_Check Set_Blocking_Wait_Check(Blocking_Wait_Check check) { return blocking_wait_check.exchange(check); }

void Blocking_Wait_Here(const char* what)
{
  if (Blocking_Wait_Check check = blocking_wait_check.load()) check(what);
}

void Atomic_File::Unlock_Target()
{
  if (lock_fd_ < 0) return;
  ::close(lock_fd_);
  lock_fd_ = -1;
}

bool Atomic_File::Name_Temp(std::string* error)
{
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = Save_Temp_Path(target_) + Unique_Tag();
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT && ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)) {
      temp_ = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  const int err = errno;
  return Fail(static_cast<int>(Save_Fault::Replace), err, "cannot replace " + path_ + ": " + Errno_Text(err), error);
}

bool Atomic_File::Commit(std::string* error, File_Stamp* stamp)
{
  if (fd_ < 0) return Fail(static_cast<int>(Save_Fault::Write), EBADF, "cannot write " + path_, error);
  if (flush_ && ::fsync(fd_) != 0) {
    const int err = errno;
    return Fail(static_cast<int>(Save_Fault::Write), err, "cannot flush the file replacing " + path_ + ": " + Errno_Text(err), error);
  }
  if (temp_.empty() && !Name_Temp(error)) return false;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    return Fail(static_cast<int>(Save_Fault::Replace), err, "cannot replace " + path_ + ": " + Errno_Text(err), error);
  }
  temp_.clear();
  // The stamp after the rename, which is the last change this save makes to the file.
  if (stamp) {
    *stamp = File_Stamp_Of_Fd(fd_);
    stamp->Set_Hash(hash_);
  }
  ::close(fd_);  // after the rename, so the lock covers the whole save
  fd_ = -1;
  Unlock_Target();
  if (!flush_) return true;

  // Make the rename itself durable; the data is already safe, so a failure here is not reported.
  int dfd = ::open(Dir_Of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

Update_Lock::Update_Lock(const std::string& path, Lock_Wait wait, const std::function<bool()>& stop)
{
  if (wait == Lock_Wait::Until_Stopped) Blocking_Wait_Here("settings lock");
  const std::optional<std::string> target = Resolve_Final_Links(path);
  fd_ = ::open(Dir_Of(target ? *target : path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  int rc;
  for (;;) {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    if (rc == 0) return;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) break;
    // Another program holds it, for the moment of its own read and write: looked at often,
    // so that a stop is seen at once.
    if (wait == Lock_Wait::None || (stop && stop())) {
      busy_ = true;
      break;
    }
    ::usleep(10000);
  }
  ::close(fd_);
  fd_ = -1;
}

Update_Lock::~Update_Lock()
{
  if (fd_ >= 0) ::close(fd_);
}

bool Write_File_Atomic(const std::string& path, std::string_view data, std::string* error)
{
  Atomic_File f;
  return f.Begin(path, error) && f.Write(data, error) && f.Commit(error);
}

bool Write_Scratch_File(const std::string& path, std::string_view data, std::string* error)
{
  Atomic_File f;
  return f.Begin(path, error, Atomic_File::Durability::Unflushed) && f.Write(data, error) && f.Commit(error);
}

bool Write_File_Atomic_Pieces(const std::string& path, const std::function<bool(const Piece_Writer&)>& produce,
                              std::string* error)
{
  Atomic_File f;
  if (!f.Begin(path, error)) return false;
  bool written = true;
  const Piece_Writer write = [&](std::string_view piece) { return written = written && f.Write(piece, error); };
  if (!produce(write)) {
    if (!written) return false;  // the failed write said why
    // The producer gave up (its own reason is kept): nothing of the new file stays.
    const Save_Failure why = Last_Save_Failure();
    f.Abandon();
    Set_Last_Save_Failure(why.Fault == Save_Fault::None ? Save_Failure{Save_Fault::Write, 0} : why);
    if (error && error->empty()) *error = "the content of " + path + " could not be made";
    return false;
  }
  return f.Commit(error);
}

int Open_User_File(const std::string& path)
{
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  // The file may have been swapped for a pipe since the check: opening non-blocking
  // cannot hang, and the second check sees what was really opened.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

namespace {

// Reads into data[from, to) until it is full or the file ends; the number of bytes now in
// data (from + what was read), or -1 with errno.
ssize_t Read_Range(int fd, std::string& data, std::size_t from, std::size_t to)
{
  std::size_t done = from;
  while (done < to) {
    ssize_t n = ::read(fd, data.data() + done, to - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

} // namespace

User_Read Read_User_File_Within(const std::string& path, std::string& data, const File_Bounds& bounds,
                                std::string* error)
{
  data.clear();
  int fd = Open_User_File(path);
  if (fd < 0) {
    if (error) *error = errno == EINVAL ? "not a regular file" : Errno_Text(errno);
    return User_Read::Unreadable;
  }
  auto finish = [&](User_Read result, const std::string& why) {
    ::close(fd);
    if (result != User_Read::Ok) {
      data.clear();
      data.shrink_to_fit();
      if (error) *error = why;
    }
    return result;
  };
  struct stat st;
  if (::fstat(fd, &st) != 0) return finish(User_Read::Unreadable, Errno_Text(errno));
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > bounds.Max_Size) return finish(User_Read::Too_Large, "larger than its format can hold");

  // The header first, so that a file of another kind costs no more than its first bytes.
  std::size_t done = 0;
  if (bounds.Head_Ok) {
    const auto head = static_cast<std::size_t>(std::min<std::uint64_t>(bounds.Head_Size, size));
    data.resize(head);
    ssize_t n = Read_Range(fd, data, 0, head);
    if (n < 0) return finish(User_Read::Unreadable, Errno_Text(errno));
    done = static_cast<std::size_t>(n);
    if (!bounds.Head_Ok(std::string_view(data.data(), done), done >= size))
      return finish(User_Read::Head_Refused, "not a file of this kind");
  }
  // One buffer for the whole file: growing it would move (and for a moment double) what was read.
  data.resize(static_cast<std::size_t>(size));
  for (;;) {
    ssize_t n = Read_Range(fd, data, done, data.size());
    if (n < 0) return finish(User_Read::Unreadable, Errno_Text(errno));
    done = static_cast<std::size_t>(n);
    if (done < data.size()) break;
    // At the size measured: a small read tells the end from a file that grew meanwhile.
    char more[4096];
    ssize_t m;
    do m = ::read(fd, more, sizeof more);
    while (m < 0 && errno == EINTR);
    if (m < 0) return finish(User_Read::Unreadable, Errno_Text(errno));
    if (m == 0) break;
    if (static_cast<std::uint64_t>(done) + static_cast<std::uint64_t>(m) > bounds.Max_Size)
      return finish(User_Read::Too_Large, "larger than its format can hold");
    data.resize(done);
    data.append(more, static_cast<std::size_t>(m));
    done = data.size();
    data.resize(static_cast<std::size_t>(
        std::min<std::uint64_t>(bounds.Max_Size, static_cast<std::uint64_t>(done) + 65536)));
  }
  data.resize(done);
  return finish(User_Read::Ok, {});
}

bool Read_User_File(const std::string& path, std::string& data, std::string* error)
{
  return Read_User_File_Within(path, data, File_Bounds{}, error) == User_Read::Ok;
}

} // namespace vx
