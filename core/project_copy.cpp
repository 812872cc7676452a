// The copies of large projects' points (see project_copy.h). A copy's file: a header page,
// the points array as the read left it (room included, a page-aligned region mapped as the
// array's storage), then the project's other lines as text, ending with its "End" line.
#include "core/project_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace vx {
namespace {

std::string copies_dir;
std::atomic<std::uint64_t> copy_from{std::uint64_t{16} << 20};
std::atomic<std::int64_t> settle_ns{std::int64_t{2'000'000'000}};
std::atomic<bool> copies_kept{true};

constexpr std::size_t Page = 4096;
constexpr char Magic[8] = {'V', 'X', 'P', 'C', 'O', 'P', 'Y', '1'};

struct Header {
  char magic[8];
  std::uint32_t point_size, header_size;
  std::uint64_t dev, ino;
  std::int64_t size, mtime_ns, ctime_ns;
  std::uint64_t hash, hashed_bytes;
  std::int32_t points_cap, points_last;
  std::uint64_t points_offset, points_bytes, lines_offset, lines_bytes;
  std::uint64_t points_check, lines_check;
  std::uint64_t header_check;  // of every byte above
};
static_assert(sizeof(Header) <= Page);

std::int64_t Ns(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

std::uint64_t Check_Of(const void* data, std::size_t bytes) {
  Content_Hash h;
  h.Add(std::string_view(static_cast<const char*>(data), bytes));
  return h.Value();
}

std::uint64_t Header_Check(const Header& h) { return Check_Of(&h, offsetof(Header, header_check)); }

std::size_t Page_Round(std::size_t n) { return (n + Page - 1) / Page * Page; }

// The copy of the file in state `st`: named by the file's device and inode, so that a file
// replaced (a save renames a new one over it) has another.
std::string Copy_Path(const std::string& dir, const struct stat& st) {
  char name[64];
  std::snprintf(name, sizeof name, "%llx-%llx.copy", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return dir + "/" + name;
}

bool Same_File_State(const Header& h, const struct stat& st) {
  return h.dev == static_cast<std::uint64_t>(st.st_dev) && h.ino == static_cast<std::uint64_t>(st.st_ino) &&
         h.size == static_cast<std::int64_t>(st.st_size) && h.mtime_ns == Ns(st.st_mtim) &&
         h.ctime_ns == Ns(st.st_ctim);
}

bool Same_Stat(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && Ns(a.st_mtim) == Ns(b.st_mtim) &&
         Ns(a.st_ctim) == Ns(b.st_ctim);
}

bool Write_All(int fd, const void* data, std::size_t bytes, std::uint64_t at) {
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t n = ::pwrite(fd, p, bytes, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, bytes -= static_cast<std::size_t>(n), at += static_cast<std::uint64_t>(n);
  }
  return true;
}

// The copies beyond the most recent `Project_Copies_Kept`, and what an ended run left half made.
void Prune(const std::string& dir, const std::string& keep) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::pair<std::int64_t, std::string>> copies;
  const std::string own_prefix = ".new-" + std::to_string(::getpid()) + "-";
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    const std::string path = dir + "/" + name;
    if (name.rfind(".new-", 0) == 0 && name.rfind(own_prefix, 0) != 0) {
      ::unlink(path.c_str());
      continue;
    }
    if (name.size() < 6 || name.compare(name.size() - 5, 5, ".copy") != 0 || path == keep) continue;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) copies.emplace_back(Ns(st.st_mtim), path);
  }
  ::closedir(d);
  std::sort(copies.begin(), copies.end(), std::greater<>());
  const std::size_t others = keep.empty() ? Project_Copies_Kept : Project_Copies_Kept - 1;
  for (std::size_t i = others; i < copies.size(); ++i) ::unlink(copies[i].second.c_str());
}

}  // namespace

void Set_Project_Copies_Dir(std::string dir) { copies_dir = std::move(dir); }
void Set_Project_Copies_Kept(bool kept) { copies_kept.store(kept); }
const std::string& Project_Copies_Dir() { return copies_dir; }
void Set_Project_Copy_Limits(std::uint64_t from, std::int64_t settle) {
  copy_from.store(from);
  settle_ns.store(settle);
}

void Project_Copy_Hit::Release() {
  if (points != nullptr) ::munmap(points, points_bytes);
  points = nullptr;
}

bool Project_Copy_Find(const struct stat& before, Project_Copy_Hit& hit) {
  if (copies_dir.empty() || static_cast<std::uint64_t>(before.st_size) < copy_from.load()) return false;
  hit.Release();
  hit.path = Copy_Path(copies_dir, before);
  const int fd = ::open(hit.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  Header h{};
  struct stat cs;
  bool ok = ::pread(fd, &h, sizeof h, 0) == static_cast<ssize_t>(sizeof h) && ::fstat(fd, &cs) == 0 &&
            S_ISREG(cs.st_mode) && std::memcmp(h.magic, Magic, sizeof Magic) == 0 &&
            h.point_size == sizeof(T_Point) && h.header_size == sizeof(Header) && h.header_check == Header_Check(h) &&
            Same_File_State(h, before) && h.points_offset == Page && h.points_last >= 0 &&
            h.points_cap >= h.points_last &&
            h.points_bytes == Page_Round((static_cast<std::size_t>(h.points_cap) + 1) * sizeof(T_Point)) &&
            h.lines_offset == h.points_offset + h.points_bytes &&
            h.lines_offset + h.lines_bytes == static_cast<std::uint64_t>(cs.st_size);
  if (ok) {
    void* base = ::mmap(nullptr, h.points_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, static_cast<off_t>(h.points_offset));
    ok = base != MAP_FAILED;
    if (ok) {
      hit.points = base;
      hit.points_bytes = h.points_bytes;
      hit.points_cap = h.points_cap;
      hit.points_last = h.points_last;
      hit.lines_offset = h.lines_offset;
      hit.file_size = static_cast<std::uint64_t>(h.size);
      hit.hash = h.hash;
      hit.hashed_bytes = h.hashed_bytes;
      hit.points_check = h.points_check;
      hit.lines_check = h.lines_check;
      hit.lines_bytes = h.lines_bytes;
    }
  }
  ::close(fd);
  return ok;
}

bool Project_Copy_Points_Intact(const void* points, std::int32_t last, std::uint64_t check) {
  return Check_Of(points, (static_cast<std::size_t>(last) + 1) * sizeof(T_Point)) == check;
}

Project_Copy_Writer::~Project_Copy_Writer() { Abandon(); }

void Project_Copy_Writer::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool Project_Copy_Writer::Begin(const std::string& path, const struct stat& before) {
  if (copies_dir.empty() || static_cast<std::uint64_t>(before.st_size) < copy_from.load()) return false;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // A file changed just now may change again within the same tick of its times.
  if (Ns(before.st_ctim) > Ns(now) - settle_ns.load() || Ns(before.st_mtim) > Ns(now) - settle_ns.load())
    return false;
  // Its parent (the program's Temp) may not be made yet at the very first start.
  const std::size_t slash = copies_dir.rfind('/');
  if (slash != std::string::npos && slash > 0) ::mkdir(copies_dir.substr(0, slash).c_str(), 0755);
  if (::mkdir(copies_dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  static std::atomic<unsigned> serial{0};
  path_ = path;
  before_ = before;
  begun_ns_ = Ns(now);
  temp_ = copies_dir + "/.new-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
  fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    temp_.clear();
    return false;
  }
  lines_.reserve(std::size_t{4} << 20);
  return true;
}

bool Project_Copy_Writer::Points_Region(std::int32_t cap, void*& base, std::size_t& bytes) {
  if (fd_ < 0 || region_ != nullptr || cap < 0) return false;
  bytes = Page_Round((static_cast<std::size_t>(cap) + 1) * sizeof(T_Point));
  // The whole region's blocks reserved now: a full disk refuses the copy here, never as a
  // fault while the array is written.
  if (::posix_fallocate(fd_, static_cast<off_t>(Page), static_cast<off_t>(bytes)) != 0) {
    Abandon();
    return false;
  }
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(Page));
  if (p == MAP_FAILED) {
    Abandon();
    return false;
  }
  region_ = base = p;
  region_bytes_ = bytes;
  cap_ = cap;
  return true;
}

void Project_Copy_Writer::Finish(const Arr1<T_Point>& points, std::int32_t last, const Content_Hash& hash,
                                 const Text_Encoding_Scan& enc) {
  if (region_ == nullptr || fd_ < 0) return Abandon();
  // The array moved out of the region (it grew past its room): the region is gone with it,
  // and other memory may have been given at its place since.
  if (!arr1_storage::Holds(region_) || static_cast<const void*>(points.Data()) != region_ || last > cap_) {
    region_ = nullptr;
    return Abandon();
  }
  const std::uint64_t check = Check_Of(region_, (static_cast<std::size_t>(last) + 1) * sizeof(T_Point));
  // From here on the array's pages are its own: a page it writes is copied first.
  void* same = ::mmap(region_, region_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd_,
                      static_cast<off_t>(Page));
  if (same != region_) {
    // Where the private mapping was refused, the array keeps its shared one: the copy is not
    // kept, so edits reaching the file harm nothing.
    if (::mmap(region_, region_bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd_, static_cast<off_t>(Page)) !=
        region_)
      std::abort();  // no storage left under the array: nothing sound can follow
    region_ = nullptr;
    return Abandon();
  }
  region_ = nullptr;
  struct stat after;
  Text_Encoding_Scan lines_enc;
  lines_enc.Add(lines_);
  // The reading of the copy stops at its "End" line, as the file's did.
  std::string_view last_line(lines_);
  if (last_line.size() >= 2) last_line.remove_suffix(2);
  if (const std::size_t nl = last_line.rfind('\n'); nl != std::string_view::npos) last_line.remove_prefix(nl + 1);
  const bool ends = last_line.substr(0, 3) == "End";
  if (!copies_kept.load() || ::stat(path_.c_str(), &after) != 0 || !Same_Stat(after, before_) ||
      !(lines_enc == enc) || !ends)
    return Abandon();
  Header h{};
  std::memcpy(h.magic, Magic, sizeof Magic);
  h.point_size = sizeof(T_Point);
  h.header_size = sizeof(Header);
  h.dev = static_cast<std::uint64_t>(before_.st_dev);
  h.ino = static_cast<std::uint64_t>(before_.st_ino);
  h.size = static_cast<std::int64_t>(before_.st_size);
  h.mtime_ns = Ns(before_.st_mtim);
  h.ctime_ns = Ns(before_.st_ctim);
  h.hash = hash.Value();
  h.hashed_bytes = hash.Bytes();
  h.points_cap = cap_;
  h.points_last = last;
  h.points_offset = Page;
  h.points_bytes = region_bytes_;
  h.lines_offset = Page + region_bytes_;
  h.lines_bytes = lines_.size();
  h.points_check = check;
  h.lines_check = Check_Of(lines_.data(), lines_.size());
  h.header_check = Header_Check(h);
  const std::string final_path = Copy_Path(copies_dir, before_);
  if (!Write_All(fd_, lines_.data(), lines_.size(), h.lines_offset) || !Write_All(fd_, &h, sizeof h, 0) ||
      ::rename(temp_.c_str(), final_path.c_str()) != 0)
    return Abandon();
  temp_.clear();
  Abandon();
  Prune(copies_dir, final_path);
}

}  // namespace vx
