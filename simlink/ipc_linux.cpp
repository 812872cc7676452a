#include "simlink/ipc_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace vx {

namespace {

// Names of our shared-memory objects that are still there: removed at exit too, so a
// program that ends without closing its link leaves nothing behind.
std::mutex live_mutex;
std::set<std::string>& Live_Names() {
  static std::set<std::string>* names = [] {
    auto* s = new std::set<std::string>;  // never destroyed: the exit handler still needs it
    std::atexit([] {
      std::lock_guard<std::mutex> lock(live_mutex);
      for (const std::string& n : Live_Names()) shm_unlink(n.c_str());
      Live_Names().clear();
    });
    return s;
  }();
  return *names;
}

void Live_Add(const std::string& n) {
  std::lock_guard<std::mutex> lock(live_mutex);
  Live_Names().insert(n);
}

void Live_Remove(const std::string& n) {
  std::lock_guard<std::mutex> lock(live_mutex);
  Live_Names().erase(n);
}

using Clock = std::chrono::steady_clock;

int Ms_Left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for fd to become ready for events; 0 ready, ETIMEDOUT or another errno.
int Wait_Fd(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, Ms_Left(deadline));
    if (r > 0) return (p.revents & (POLLERR | POLLNVAL)) && !(p.revents & events) ? ECONNRESET : 0;
    if (r == 0) return ETIMEDOUT;
    if (errno != EINTR) return errno;
  }
}

// Sends or receives all len bytes on a non-blocking socket before the deadline; 0 or the
// error (ETIMEDOUT when time ran out, ECONNRESET when the peer hung up without answering).
int Transfer(int fd, uint8_t* buf, std::size_t len, bool sending, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < len) {
    ssize_t n = sending ? send(fd, buf + done, len - done, MSG_NOSIGNAL) : recv(fd, buf + done, len - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (int e = Wait_Fd(fd, sending ? POLLOUT : POLLIN, deadline)) return e;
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

Linux_Ipc_Transport::Linux_Ipc_Transport(std::string dir) : dir_(std::move(dir)) {}

Linux_Ipc_Transport::~Linux_Ipc_Transport() {
  for (auto& [view, size] : views_) munmap(view, size);
  for (auto& [h, m] : mappings_) {
    close(m.fd);
    shm_unlink(m.shm_name.c_str());
    Live_Remove(m.shm_name);
  }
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
  Live_Add(shm);
  uint32_t h = next_handle_++;
  mappings_[h] = Mapping{fd, shm, size};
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
  close(it->second.fd);
  shm_unlink(it->second.shm_name.c_str());
  Live_Remove(it->second.shm_name);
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
    if (int e = Wait_Fd(fd, POLLOUT, deadline)) return fail(e, fd);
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
  if (int e = Transfer(fd, frame, sizeof frame, true, deadline)) return fail(e, fd);
  uint8_t answer[4];
  if (int e = Transfer(fd, answer, sizeof answer, false, deadline)) return fail(e, fd);
  close(fd);
  reply = Ipc_Get32(answer);
  last_error_ = 0;
  return true;
}

void Linux_Ipc_Transport::Sleep_Ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint32_t Linux_Ipc_Transport::Process_Id() { return static_cast<uint32_t>(getpid()); }

}  // namespace vx
