#include "simlink/ipc_linux.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace vx {

namespace {

// The shared-memory objects of ours that are still there, with the files in our per-user
// folder that say so, as fixed strings a signal handler can use: removed on SIGTERM, SIGINT
// and SIGHUP, and at exit, so that a program ended without closing its link leaves nothing.
struct Live_Slot {
  volatile sig_atomic_t used = 0;
  char shm_path[96] = {};     // the object's file under /dev/shm
  char marker[PATH_MAX] = {};  // empty when the folder could not hold one
};
constexpr std::size_t Live_Slots = 8;
Live_Slot live_slots[Live_Slots];
std::mutex live_mutex;

void Live_Unlink_All() {
  for (Live_Slot& slot : live_slots) {
    if (!slot.used) continue;
    unlink(slot.shm_path);
    if (slot.marker[0] != '\0') unlink(slot.marker);
  }
}

void Live_Add(const std::string& shm, const std::string& marker) {
  static const bool at_exit = [] {
    std::atexit([] {
      std::lock_guard<std::mutex> lock(live_mutex);
      Live_Unlink_All();
      for (Live_Slot& slot : live_slots) slot.used = 0;
    });
    return true;
  }();
  (void)at_exit;
  const std::string path = "/dev/shm" + shm;
  if (path.size() >= sizeof live_slots[0].shm_path || marker.size() >= sizeof live_slots[0].marker) return;
  std::lock_guard<std::mutex> lock(live_mutex);
  for (Live_Slot& slot : live_slots) {
    if (slot.used) continue;
    std::memcpy(slot.shm_path, path.c_str(), path.size() + 1);
    std::memcpy(slot.marker, marker.c_str(), marker.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // whole before a handler may see it
    slot.used = 1;
    return;
  }
}

void Live_Remove(const std::string& shm) {
  const std::string path = "/dev/shm" + shm;
  std::lock_guard<std::mutex> lock(live_mutex);
  for (Live_Slot& slot : live_slots)
    if (slot.used && path == slot.shm_path) slot.used = 0;
}

constexpr int Cleanup_Signals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previous_actions[sizeof Cleanup_Signals / sizeof Cleanup_Signals[0]];

// Async-signal-safe: unlink, sigaction and raise only. The signal then takes its former
// course (the default ends the program as before).
void Cleanup_On_Signal(int sig) {
  const int saved_errno = errno;
  Live_Unlink_All();
  for (std::size_t i = 0; i < std::size(Cleanup_Signals); ++i) {
    if (Cleanup_Signals[i] != sig) continue;
    sigaction(sig, &previous_actions[i], nullptr);
    raise(sig);  // delivered once this handler returns
  }
  errno = saved_errno;
}

// The file in our per-user folder that marks an area as ours, holding the process id.
constexpr std::string_view Marker_Prefix = "area-";

std::string Marker_Path(const std::string& dir, const std::string& area_name) {
  return dir + "/" + std::string(Marker_Prefix) + area_name;
}

// Writes the marker of an area created by this process; false when it cannot.
bool Marker_Write(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string pid = std::to_string(getpid()) + "\n";
  const bool ok = write(fd, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
  close(fd);
  if (!ok) unlink(path.c_str());
  return ok;
}

// Removes the areas the folder marks as ours whose process no longer runs (killed, or
// ended by a signal it could not catch).
void Sweep_Dead_Areas(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    const std::string_view entry(e->d_name);
    if (!entry.starts_with(Marker_Prefix)) continue;
    const std::string area(entry.substr(Marker_Prefix.size()));
    const std::string marker = Marker_Path(dir, area);
    struct stat st{};
    if (lstat(marker.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
    long pid = 0;
    std::ifstream(marker) >> pid;
    // A process that runs, or one we cannot tell about, keeps its area.
    if (pid <= 0 || pid > INT_MAX || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string shm = Ipc_Shm_Name(area);
    int fd = shm_open(shm.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd >= 0) {
      if (fstat(fd, &st) == 0 && st.st_uid == geteuid()) shm_unlink(shm.c_str());
      close(fd);
    }
    unlink(marker.c_str());
  }
  closedir(d);
}

using Clock = std::chrono::steady_clock;

int Ms_Left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for fd to become ready for events; 0 ready, ETIMEDOUT, ECANCELED when `wake`
// (-1: none) became readable first, or another errno.
int Wait_Fd(int fd, short events, Clock::time_point deadline, int wake) {
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    int r = poll(p, wake >= 0 ? 2 : 1, Ms_Left(deadline));
    if (r > 0 && wake >= 0 && p[1].revents != 0) return ECANCELED;
    if (r > 0) return (p[0].revents & (POLLERR | POLLNVAL)) && !(p[0].revents & events) ? ECONNRESET : 0;
    if (r == 0) return ETIMEDOUT;
    if (errno != EINTR) return errno;
  }
}

// Sends or receives all len bytes on a non-blocking socket before the deadline; 0 or the
// error (ETIMEDOUT when time ran out, ECONNRESET when the peer hung up without answering,
// ECANCELED when `wake` became readable).
int Transfer(int fd, uint8_t* buf, std::size_t len, bool sending, Clock::time_point deadline, int wake) {
  std::size_t done = 0;
  while (done < len) {
    ssize_t n = sending ? send(fd, buf + done, len - done, MSG_NOSIGNAL) : recv(fd, buf + done, len - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (int e = Wait_Fd(fd, sending ? POLLOUT : POLLIN, deadline, wake)) return e;
    } else {
      return n == 0 ? (sending ? EPIPE : ECONNRESET) : errno;
    }
  }
  return 0;
}

}  // namespace

std::string Ipc_Default_Dir() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run != nullptr && run[0] == '/') {
    struct stat st{};
    if (lstat(run, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0)
      return std::string(run) + "/vexmoria-link";
  }
  return "/tmp/vexmoria-link-" + std::to_string(geteuid());
}

bool Ipc_Private_Dir(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st{};
  if (lstat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    errno = EACCES;
    return false;
  }
  return true;
}

uint32_t Ipc_Message_Number(const std::string& name) {
  // Registered messages lie in 0xC000..0xFFFF; the number only has to agree on both ends.
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return 0xC000 + (h & 0x3FFF);
}

std::string Ipc_Shm_Name(const std::string& area_name) { return "/" + area_name; }

bool Ipc_Peer_User(int fd, uint32_t& uid, int32_t& pid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  uid = cred.uid;
  pid = cred.pid;
  return true;
}

void Ipc_Remove_Areas_On_Signals() {
  for (std::size_t i = 0; i < std::size(Cleanup_Signals); ++i) {
    struct sigaction now{};
    if (sigaction(Cleanup_Signals[i], nullptr, &now) != 0) continue;
    // An ignored signal (SIGHUP under nohup) stays ignored; ours is installed once.
    if (now.sa_handler == SIG_IGN || now.sa_handler == Cleanup_On_Signal) continue;
    previous_actions[i] = now;
    struct sigaction act{};
    act.sa_handler = Cleanup_On_Signal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    sigaction(Cleanup_Signals[i], &act, nullptr);
  }
}

Linux_Ipc_Transport::Linux_Ipc_Transport(std::string dir)
    : dir_(std::move(dir)), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void Linux_Ipc_Transport::Release(const Mapping& m) {
  close(m.fd);
  Live_Remove(m.shm_name);
  shm_unlink(m.shm_name.c_str());
  if (!m.marker.empty()) unlink(m.marker.c_str());
}

Linux_Ipc_Transport::~Linux_Ipc_Transport() {
  for (auto& [view, size] : views_) munmap(view, size);
  for (auto& [h, m] : mappings_) Release(m);
  if (wake_fd_ >= 0) close(wake_fd_);
}

Linux_Ipc_Transport& Linux_Ipc_Transport::System() {
  static Linux_Ipc_Transport t;
  return t;
}

uint32_t Linux_Ipc_Transport::Find_Window(const std::string& class_name) {
  if (!Ipc_Private_Dir(dir_)) return 0;
  const std::string path = dir_ + "/" + class_name;
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) return 0;
  for (auto& [h, p] : windows_)
    if (p == path) return h;
  uint32_t h = next_handle_++;
  windows_[h] = path;
  return h;
}

uint32_t Linux_Ipc_Transport::Register_Message(const std::string& name) { return Ipc_Message_Number(name); }

uint16_t Linux_Ipc_Transport::Add_Atom(const std::string& name) {
  if (name.empty() || name.size() >= Ipc_Atom_Name_Size) return 0;
  for (auto& [a, n] : atoms_)
    if (n == name) return a;
  for (uint16_t a = 0xC000; a != 0; ++a)
    if (!atoms_.count(a)) {
      atoms_[a] = name;
      return a;
    }
  return 0;
}

void Linux_Ipc_Transport::Delete_Atom(uint16_t atom) { atoms_.erase(atom); }

uint32_t Linux_Ipc_Transport::Create_Mapping(const std::string& name, uint32_t size, bool& already_exists) {
  already_exists = false;
  const bool own_dir = Ipc_Private_Dir(dir_);
  if (own_dir) Sweep_Dead_Areas(dir_);
  const std::string shm = Ipc_Shm_Name(name);
  int fd = -1;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) break;
    // Left by an earlier process of ours with the same id: remove it and try once more.
    // One that belongs to someone else is not ours to touch.
    int old = shm_open(shm.c_str(), O_RDONLY | O_CLOEXEC, 0);
    struct stat st{};
    bool ours = old >= 0 && fstat(old, &st) == 0 && st.st_uid == geteuid();
    if (old >= 0) close(old);
    bool in_use = false;
    for (auto& [h, m] : mappings_) in_use = in_use || m.shm_name == shm;
    if (!ours || in_use || attempt == 1) {
      already_exists = true;
      break;
    }
    shm_unlink(shm.c_str());
  }
  if (fd < 0) {
    last_error_ = static_cast<uint32_t>(errno);
    return 0;
  }
  if (ftruncate(fd, size) != 0) {
    last_error_ = static_cast<uint32_t>(errno);
    close(fd);
    shm_unlink(shm.c_str());
    return 0;
  }
  // The folder says the area is ours, for a later connect should we die without removing it.
  std::string marker = own_dir ? Marker_Path(dir_, name) : std::string();
  if (!marker.empty() && !Marker_Write(marker)) marker.clear();
  Live_Add(shm, marker);
  uint32_t h = next_handle_++;
  mappings_[h] = Mapping{fd, shm, size, marker};
  return h;
}

uint8_t* Linux_Ipc_Transport::Map_View(uint32_t mapping) {
  auto it = mappings_.find(mapping);
  if (it == mappings_.end()) return nullptr;
  void* p = mmap(nullptr, it->second.size, PROT_READ | PROT_WRITE, MAP_SHARED, it->second.fd, 0);
  if (p == MAP_FAILED) {
    last_error_ = static_cast<uint32_t>(errno);
    return nullptr;
  }
  auto* view = static_cast<uint8_t*>(p);
  views_[view] = it->second.size;
  return view;
}

void Linux_Ipc_Transport::Unmap_View(uint8_t* view) {
  auto it = views_.find(view);
  if (it == views_.end()) return;
  munmap(view, it->second);
  views_.erase(it);
}

void Linux_Ipc_Transport::Close_Mapping(uint32_t mapping) {
  auto it = mappings_.find(mapping);
  if (it == mappings_.end()) return;
  Release(it->second);
  mappings_.erase(it);
}

bool Linux_Ipc_Transport::Send_Message_Timeout(uint32_t window, uint32_t msg, int32_t wparam, int32_t lparam,
                                               uint32_t timeout_ms, uint32_t& reply) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  auto fail = [&](int err, int fd) {
    last_error_ = static_cast<uint32_t>(err == ETIMEDOUT ? 0 : err);
    if (fd >= 0) close(fd);
    return false;
  };
  if (cancelled_) return fail(ECANCELED, -1);
  auto w = windows_.find(window);
  auto a = atoms_.find(static_cast<uint16_t>(wparam));
  if (w == windows_.end() || a == atoms_.end()) return fail(EINVAL, -1);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (w->second.size() >= sizeof addr.sun_path) return fail(ENAMETOOLONG, -1);
  std::memcpy(addr.sun_path, w->second.c_str(), w->second.size() + 1);

  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(errno, -1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return fail(errno, fd);
    if (int e = Wait_Fd(fd, POLLOUT, deadline, wake_fd_)) return fail(e, fd);
    int so = 0;
    socklen_t len = sizeof so;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &so, &len) != 0 || so != 0) return fail(so != 0 ? so : errno, fd);
  }
  uint32_t uid = 0;
  int32_t pid = 0;
  if (!Ipc_Peer_User(fd, uid, pid) || uid != geteuid()) return fail(EPERM, fd);

  uint8_t frame[Ipc_Frame_Size] = {};
  Ipc_Put32(frame, msg);
  Ipc_Put32(frame + 4, static_cast<uint32_t>(wparam));
  Ipc_Put32(frame + 8, static_cast<uint32_t>(lparam));
  std::memcpy(frame + 12, a->second.data(), a->second.size());
  if (int e = Transfer(fd, frame, sizeof frame, true, deadline, wake_fd_)) return fail(e, fd);
  uint8_t answer[4];
  if (int e = Transfer(fd, answer, sizeof answer, false, deadline, wake_fd_)) return fail(e, fd);
  close(fd);
  reply = Ipc_Get32(answer);
  last_error_ = 0;
  return true;
}

void Linux_Ipc_Transport::Sleep_Ms(uint32_t ms) {
  if (wake_fd_ < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    pollfd p{wake_fd_, POLLIN, 0};
    const int r = poll(&p, 1, Ms_Left(deadline));
    if (r >= 0 || errno != EINTR) return;  // the time is up, or the wait was cancelled
  }
}

void Linux_Ipc_Transport::Cancel_Waits(bool cancel) {
  cancelled_ = cancel;
  if (wake_fd_ < 0) return;
  uint64_t n = 1;
  if (cancel)
    (void)!write(wake_fd_, &n, sizeof n);
  else
    (void)!read(wake_fd_, &n, sizeof n);
}

uint32_t Linux_Ipc_Transport::Process_Id() { return static_cast<uint32_t>(getpid()); }

}  // namespace vx
