/*
 * Plays the simulator's end of the link over a Unix socket. Peer_Server accepts connections on its
 * own thread, checks each sender's user, frame and area name, maps the sender's shared area and
 * passes it to Fsuipc_Peer::Handle, then sends back a four-byte reply. Handle walks the read and
 * write records in that area: reads are filled from a 64 KiB offset table, and writes are stored
 * in it and also in a second copy that Peek returns. A Peer_Script given to Set_Script seeds the
 * version words and sets positions, delays, and dropped, corrupted or withheld replies. The
 * script, both tables and the track index are guarded by one mutex, so tests can query the peer
 * while the server thread works.
 */
#include "simlink/fsuipc_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "simlink/fsuipc.h"
#include "simlink/ipc_linux.h"

namespace vx {

namespace {

// Records whose offset plus size passes this bound are still walked and counted, but their data is
// neither filled nor stored.
constexpr uint32_t Table_Size = 0x10000;

// Floor division keeps low in [0, 2^32) for negative values: v = -1 gives h = -1, so high = -1 and
// low = 4294967295.
void Split64(long double v, int32_t& high, uint32_t& low) {
  const long double two32 = 4294967296.0L;
  const long double h = std::floor(v / two32);
  high = static_cast<int32_t>(h);
  low = static_cast<uint32_t>(v - h * two32);
}

// The area name must be ours to answer: "FSASMLIB:IPC:<sender's id in hex>:1".
bool Area_Name_Ok(const std::string& name, int32_t sender_pid) {
  return sender_pid > 0 && name == Ipc_Area_Name(static_cast<uint32_t>(sender_pid));
}

}  // namespace

void Lat_To_FS64(double lat, int32_t& high, uint32_t& low) {
  // Latitude 0 gives 0/0; latitude 90 gives v = 10001750 * 2^32, so high = 10001750 and low = 0.
  Split64(static_cast<long double>(lat) * 10001750.0L / 90.0L * 4294967296.0L, high, low);
}

void Lon_To_FS64(double lon, int32_t& high, uint32_t& low) {
  // A full turn is 2^64; 180 east wraps to 180 west.
  long double turns = static_cast<long double>(lon) / 360.0L;
  // Brings turns into [-0.5, 0.5): 190 degrees is 0.5278 turns, floor(1.0278) = 1, leaving
  // -0.4722, the same as 170 west.
  turns -= std::floor(turns + 0.5L);
  Split64(turns * 18446744073709551616.0L, high, low);
}

// 0xEE marks every byte no client has written, so Peek can tell written bytes from untouched ones.
Fsuipc_Peer::Fsuipc_Peer() : table_(Table_Size, 0), written_(Table_Size, 0xEE) { Set_Script(Peer_Script{}); }

void Fsuipc_Peer::Set_Script(const Peer_Script& s) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_ = s;
  Ipc_Put32(&table_[Offset_Fsuipc_Version], static_cast<uint32_t>(s.Fsuipc_Version));
  Ipc_Put32(&table_[Offset_Fs_Version], static_cast<uint32_t>(s.Fs_Version));
  // Restarts the track, so the next latitude read gets the first position of the new script.
  track_index_ = -1;
}

Peer_Script Fsuipc_Peer::Script() {
  std::lock_guard<std::mutex> lock(mutex_);
  return script_;
}

int32_t Fsuipc_Peer::Track_Index() {
  std::lock_guard<std::mutex> lock(mutex_);
  return track_index_;
}

bool Fsuipc_Peer::Take_Drop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (script_.Drop_Replies <= 0) return false;
  --script_.Drop_Replies;
  return true;
}

uint32_t Fsuipc_Peer::Delay_Ms() {
  std::lock_guard<std::mutex> lock(mutex_);
  return script_.Delay_Ms;
}

std::vector<uint8_t> Fsuipc_Peer::Peek(uint32_t offset, uint32_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The 64-bit sum keeps an offset near 2^32 from wrapping past the check; any range outside the
  // table gives an empty vector.
  if (uint64_t{offset} + size > Table_Size) return {};
  return {written_.begin() + offset, written_.begin() + offset + size};
}

// Expects mutex_ to be held by the caller (Handle). With a three-position track, successive reads
// load positions 0, 1, 2, 2, and so on. An empty track leaves the table's position words as they
// are.
void Fsuipc_Peer::Load_Position() {
  if (script_.Track.empty()) return;
  if (track_index_ + 1 < static_cast<int32_t>(script_.Track.size())) ++track_index_;
  const auto& [lat, lon] = script_.Track[static_cast<std::size_t>(track_index_)];
  int32_t hi = 0;
  uint32_t lo = 0;
  Lat_To_FS64(lat, hi, lo);
  Ipc_Put32(&table_[Offset_Lat_Low], lo);
  Ipc_Put32(&table_[Offset_Lat_High], static_cast<uint32_t>(hi));
  Lon_To_FS64(lon, hi, lo);
  Ipc_Put32(&table_[Offset_Lon_Low], lo);
  Ipc_Put32(&table_[Offset_Lon_High], static_cast<uint32_t>(hi));
}

uint32_t Fsuipc_Peer::Handle(uint8_t* area, std::size_t area_size) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted before any checks, so rejected batches are counted too.
  ++messages_;
  uint64_t pos = 0;
  uint8_t* first = nullptr;
  for (;;) {
    // A batch that runs off the area without an end record is rejected.
    if (pos + 4 > area_size) return 0;
    const uint32_t type = Ipc_Get32(area + pos) & 0xFFFF;
    if (type == Ipc_Rec_End) break;
    const uint64_t header = type == Ipc_Rec_Read ? Ipc_Read_Header : Ipc_Write_Header;
    // Any type other than read, write or end rejects the whole batch, including records already
    // copied.
    if ((type != Ipc_Rec_Read && type != Ipc_Rec_Write) || pos + header > area_size) return 0;
    const uint32_t offset = Ipc_Get32(area + pos + 4);
    const uint32_t size = Ipc_Get32(area + pos + 8);
    if (pos + header + size > area_size) return 0;
    uint8_t* data = area + pos + header;
    const bool in_table = uint64_t{offset} + size <= Table_Size;
    if (type == Ipc_Rec_Read) {
      // The position advances on every read of the latitude low word, even when the record's size
      // is zero.
      if (offset == Offset_Lat_Low) Load_Position();
      if (in_table && size != 0) std::memcpy(data, &table_[offset], size);
    } else if (in_table && size != 0) {
      // The version words are the simulator's: a client's version written over their
      // upper half is kept apart.
      std::memcpy(&written_[offset], data, size);
      for (uint32_t i = 0; i < size; ++i)
        if (offset + i < Offset_Fsuipc_Version || offset + i >= Offset_Fs_Version + 4) table_[offset + i] = data[i];
    }
    // Remembers the first record that was walked, for Corrupt_Next.
    if (first == nullptr) first = area + pos;
    pos += header + size;
  }
  if (script_.Corrupt_Next > 0 && first != nullptr) {
    --script_.Corrupt_Next;
    // Adds one to the first record's size field after the data has already been copied, so the
    // client sees a size it did not send.
    Ipc_Put32(first + 8, Ipc_Get32(first + 8) + 1);
  }
  // A batch that is well formed but empty still consumes a message count and gets Reply_Value.
  return script_.Reply_Value;
}

Peer_Server::Peer_Server(Fsuipc_Peer& peer, std::string dir, std::string class_name)
    : peer_(peer), dir_(std::move(dir)), path_(dir_ + "/" + class_name) {}

Peer_Server::~Peer_Server() { Stop(); }

bool Peer_Server::Start() {
  // Fails with the errno from Ipc_Private_Dir when the folder cannot be made or is not private.
  if (!Ipc_Private_Dir(dir_)) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path needs room for the terminating NUL as well.
  if (path_.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
  // A socket left by an earlier run of ours stands in the way; anything else is not ours.
  struct stat st{};
  if (lstat(path_.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
      errno = EEXIST;
      return false;
    }
    // Clears a stale socket of ours; bind would otherwise fail because the path is already in use.
    unlink(path_.c_str());
  }
  listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return false;
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_fd_, 16) != 0 ||
      pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    // Stop makes its own calls, which may overwrite errno, so the bind, listen or pipe error is
    // saved and restored.
    int e = errno;
    Stop();
    errno = e;
    return false;
  }
  // The thread starts only once every descriptor is ready, because Run polls both of them.
  thread_ = std::thread([this] { Run(); });
  return true;
}

void Peer_Server::Stop() {
  if (thread_.joinable()) {
    // Writing one byte to the stop pipe wakes Run's poll, which otherwise waits with no time
    // limit.
    char c = 1;
    (void)!write(stop_pipe_[1], &c, 1);
    thread_.join();
  }
  // held_ is touched only after the join, so it never races with Run.
  for (int fd : held_) close(fd);
  held_.clear();
  // Resetting each descriptor to -1 lets the destructor call Stop again harmlessly after an
  // earlier Stop or a failed Start.
  for (int* fd : {&listen_fd_, &stop_pipe_[0], &stop_pipe_[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  struct stat st{};
  if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path_.c_str());
}

void Peer_Server::Run() {
  for (;;) {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    // A poll error other than EINTR ends the thread silently, and no further connections are
    // accepted.
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents != 0) return;
    if (p[0].revents & POLLIN) {
      int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        // true closes the connection; false keeps it open until Stop, for Silent scripts.
        if (Serve(fd))
          close(fd);
        else
          held_.push_back(fd);
      }
    }
  }
}

bool Peer_Server::Serve(int fd) {
  uint32_t uid = 0;
  int32_t pid = 0;
  // A sender that cannot be identified, or that runs under another user, gets no reply.
  if (!Ipc_Peer_User(fd, uid, pid) || uid != geteuid()) {
    ++refused_;
    return true;
  }
  if (peer_.Script().Silent) {
    ++held_count_;
    return false;
  }
  // A sender that does not finish its message within the client's own time-out is dropped.
  timeval tv{2, 0};
  // With the timeout set, recv fails after 2 s with no data, and the loop below then closes the
  // connection without counting it as refused.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  uint8_t frame[Ipc_Frame_Size];
  std::size_t done = 0;
  while (done < sizeof frame) {
    ssize_t n = recv(fd, frame + done, sizeof frame - done, 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return true;
    }
    done += static_cast<std::size_t>(n);
  }
  // The frame holds the message number at byte 0 and the second parameter at byte 8, which must be
  // zero. The area name starts at byte 12, and strnlen stops at 24 bytes if it has no NUL.
  const char* raw = reinterpret_cast<const char*>(frame + 12);
  const std::string name(raw, strnlen(raw, Ipc_Atom_Name_Size));
  if (Ipc_Get32(frame) != Ipc_Message_Number(Ipc_Message_Name) || Ipc_Get32(frame + 8) != 0 ||
      !Area_Name_Ok(name, pid)) {
    ++refused_;
    return true;
  }
  uint32_t reply = 0;
  int shm = shm_open(Ipc_Shm_Name(name).c_str(), O_RDWR | O_CLOEXEC, 0);
  struct stat st{};
  if (shm >= 0 && fstat(shm, &st) == 0 && st.st_uid == geteuid() && S_ISREG(st.st_mode) &&
      st.st_size >= static_cast<off_t>(Ipc_Map_Size)) {
    void* p = mmap(nullptr, Ipc_Map_Size, PROT_READ | PROT_WRITE, MAP_SHARED, shm, 0);
    if (p != MAP_FAILED) {
      reply = peer_.Handle(static_cast<uint8_t*>(p), Ipc_Area_Size);
      munmap(p, Ipc_Map_Size);
    }
  } else {
    // A refused area is still answered, with reply 0. A failed mmap also answers 0 but is not
    // counted.
    ++refused_;
  }
  if (shm >= 0) close(shm);
  if (uint32_t ms = peer_.Delay_Ms()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  // A drop is taken after the delay and also after a refused area, so Drop_Replies counts every
  // answered message.
  if (peer_.Take_Drop()) return true;
  uint8_t answer[4];
  Ipc_Put32(answer, reply);
  (void)!send(fd, answer, sizeof answer, MSG_NOSIGNAL);
  return true;
}

}  // namespace vx
