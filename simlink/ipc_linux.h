#pragma once
// The link's transport on Linux. The simulator's window is a Unix socket named after the
// window class in a private per-user folder; the named shared area is a POSIX shared-memory
// object readable and writable by its owner only. Both ends check that the other end runs
// under the same user.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "simlink/fsuipc.h"

namespace vx {

// One exchange on the socket: the message, its two parameters and the name of the shared
// area the atom stands for (the peer cannot read our atom table). The reply is one u32.
inline constexpr std::size_t Ipc_Atom_Name_Size = 24;
inline constexpr std::size_t Ipc_Frame_Size = 12 + Ipc_Atom_Name_Size;

// The folder holding the sockets: $XDG_RUNTIME_DIR/vexmoria-link, else
// /tmp/vexmoria-link-<uid>.
std::string Ipc_Default_Dir();
// Creates dir when missing and checks it is a real folder of ours that nobody else can
// enter; false (with errno set) otherwise.
bool Ipc_Private_Dir(const std::string& dir);
// The number a registered message name stands for (the same on both ends).
uint32_t Ipc_Message_Number(const std::string& name);
// The shared-memory object name of an area name.
std::string Ipc_Shm_Name(const std::string& area_name);
// The user on the other end of a connected Unix socket; false when it cannot be told.
bool Ipc_Peer_User(int fd, uint32_t& uid, int32_t& pid);

// Makes SIGTERM, SIGINT and SIGHUP remove the shared areas this process holds before the
// signal takes its former course (a signal that is ignored stays ignored). For the program's
// start; areas left by a process killed outright are removed by the next connect, which
// removes every area our folder marks whose process no longer runs.
void Ipc_Remove_Areas_On_Signals();

class Linux_Ipc_Transport final : public Ipc_Transport {
 public:
  explicit Linux_Ipc_Transport(std::string dir = Ipc_Default_Dir());
  ~Linux_Ipc_Transport() override;
  static Linux_Ipc_Transport& System();

  uint32_t Find_Window(const std::string& class_name) override;
  uint32_t Register_Message(const std::string& name) override;
  uint16_t Add_Atom(const std::string& name) override;
  void Delete_Atom(uint16_t atom) override;
  uint32_t Create_Mapping(const std::string& name, uint32_t size, bool& already_exists) override;
  uint8_t* Map_View(uint32_t mapping) override;
  void Unmap_View(uint8_t* view) override;
  void Close_Mapping(uint32_t mapping) override;
  bool Send_Message_Timeout(uint32_t window, uint32_t msg, int32_t wparam, int32_t lparam, uint32_t timeout_ms,
                            uint32_t& reply) override;
  uint32_t Last_Error() override { return last_error_; }
  void Sleep_Ms(uint32_t ms) override;
  uint32_t Process_Id() override;
  void Cancel_Waits(bool cancel) override;

 private:
  struct Mapping {
    int fd = -1;
    std::string shm_name;
    uint32_t size = 0;
    std::string marker;  // the file in dir_ that marks the area as ours; empty when none
  };
  static void Release(const Mapping& m);
  std::string dir_;
  std::map<uint32_t, std::string> windows_;  // handle -> socket path
  std::map<uint16_t, std::string> atoms_;
  std::map<uint32_t, Mapping> mappings_;
  std::map<uint8_t*, uint32_t> views_;  // view -> size
  uint32_t next_handle_ = 1;
  uint32_t last_error_ = 0;
  // Readable while waits are cancelled: every wait of an exchange watches it.
  int wake_fd_ = -1;
  std::atomic<bool> cancelled_{false};
};

}  // namespace vx
