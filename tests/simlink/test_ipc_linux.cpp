// The link over the real Linux transport with the stand-in peer serving in a thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/coordinates.h"
#include "simlink/fsuipc.h"
#include "simlink/fsuipc_peer.h"
#include "simlink/ipc_linux.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Each test gets a temporary folder of its own, with the transport's socket folder "sock" inside
// it. The transport is installed for the test, and the previous one is restored in TearDown.
class Live_Link : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700.
    char tmpl[] = "/tmp/vx_link_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base_ = tmpl;
    dir_ = base_ + "/sock";
    transport_ = std::make_unique<Linux_Ipc_Transport>(dir_);
    previous_ = Set_Ipc_Transport(transport_.get());
  }
  // The link is closed first so its area is released while the transport still exists. Then the
  // server stops, the transport is swapped back and destroyed, and the folder is removed.
  void TearDown() override {
    Ipc_Close();
    Ipc_Reset();
    if (server_) server_->Stop();
    Set_Ipc_Transport(previous_);
    transport_.reset();
    fs::remove_all(base_);
  }
  // The server serves peer_ itself, so a test can change the script after Serve and the server
  // sees the change.
  void Serve(const char* window = Ipc_Window_Fsuipc) {
    server_ = std::make_unique<Peer_Server>(peer_, dir_, window);
    ASSERT_TRUE(server_->Start()) << std::strerror(errno);
  }
  // Opens read-only only to learn whether the area exists, then closes the descriptor.
  static bool Shm_Exists(const std::string& area) {
    int fd = shm_open(Ipc_Shm_Name(area).c_str(), O_RDONLY, 0);
    if (fd >= 0) close(fd);
    return fd >= 0;
  }

  std::string base_, dir_;
  Fsuipc_Peer peer_;
  std::unique_ptr<Peer_Server> server_;
  std::unique_ptr<Linux_Ipc_Transport> transport_;
  Ipc_Transport* previous_ = nullptr;
};

TEST_F(Live_Link, RoundTripReadsThePositionAndCloseRemovesTheArea) {
  Peer_Script s;
  s.Track = {{45.25, 5.5}, {45.26, 5.51}};
  peer_.Set_Script(s);
  Serve();
  int32_t result = -1;
  ASSERT_TRUE(Ipc_Open(0, result)) << Ipc_Result_Text(result);
  const std::string area = Ipc_Area_Name(static_cast<uint32_t>(getpid()));
  EXPECT_TRUE(Shm_Exists(area));
  struct stat st{};
  ASSERT_EQ(stat((std::string("/dev/shm") + Ipc_Shm_Name(area)).c_str(), &st), 0);
  // The area file in /dev/shm has permission bits 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "owner only";
  EXPECT_EQ(Ipc.Fs_Version, 6);

  // Four consecutive words from Offset_Lat_Low: latitude low and high, then longitude low and
  // high. Each word is read in its own exchange.
  for (const auto& [lat, lon] : s.Track) {
    uint32_t w[4] = {};
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(Ipc_Read(Offset_Lat_Low + 4 * static_cast<uint32_t>(i), 4, &w[i], result));
      ASSERT_TRUE(Ipc_Process(result)) << Ipc_Result_Text(result);
    }
    EXPECT_NEAR(FS64_To_Lat_Deg(static_cast<int32_t>(w[1]), w[0]), lat, 1e-9);
    EXPECT_NEAR(FS64_To_Lon_Deg(static_cast<int32_t>(w[3]), w[2]), lon, 1e-9);
  }
  Ipc_Close();
  // Ipc_Close unlinks the area as well as unmapping it.
  EXPECT_FALSE(Shm_Exists(area));
}

TEST_F(Live_Link, SimulatorWindowClassAndVersionCheck) {
  Peer_Script s;
  s.Fsuipc_Version = 0x19980004;
  peer_.Set_Script(s);
  // A too-old version served under the simulator's class gives Ipc_Err_Running, and the failed
  // open leaves no area behind.
  Serve(Ipc_Window_Fs);
  int32_t result = -1;
  EXPECT_FALSE(Ipc_Open(0, result));
  EXPECT_EQ(result, Ipc_Err_Running);
  EXPECT_FALSE(Shm_Exists(Ipc_Area_Name(static_cast<uint32_t>(getpid()))));
}

TEST_F(Live_Link, NoPeerIsNoWindow) {
  int32_t result = -1;
  EXPECT_FALSE(Ipc_Open(0, result));
  // With no server started, nothing answers for the module's class, so the open reports no
  // simulator.
  EXPECT_EQ(result, Ipc_Err_No_Fs);
}

TEST_F(Live_Link, FolderOthersCanEnterIsNotTrusted) {
  Serve();
  // A socket folder others can enter is ignored, so the server in it is not found and the result
  // is the same as no server. The mode is set back to 0700 afterwards.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  int32_t result = -1;
  EXPECT_FALSE(Ipc_Open(0, result));
  EXPECT_EQ(result, Ipc_Err_No_Fs);
  ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
}

TEST_F(Live_Link, StaleAreaOfOursIsReplaced) {
  Serve();
  const std::string shm = Ipc_Shm_Name(Ipc_Area_Name(static_cast<uint32_t>(getpid())));
  // Leaves an area under this process's own name before opening. The real transport replaces it
  // and the open succeeds, whereas Mapping_Exists in the loop transport gives Ipc_Err_Map.
  int fd = shm_open(shm.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  int32_t result = -1;
  EXPECT_TRUE(Ipc_Open(0, result)) << Ipc_Result_Text(result);
}

TEST_F(Live_Link, DroppedReplyIsSentAgain) {
  Serve();
  int32_t result = -1;
  ASSERT_TRUE(Ipc_Open(0, result));
  Peer_Script s = peer_.Script();
  // The peer drops one reply. The exchange still succeeds with the right value, so the batch was
  // sent again.
  s.Drop_Replies = 1;
  peer_.Set_Script(s);
  int32_t v = 0;
  ASSERT_TRUE(Ipc_Read(Offset_Fsuipc_Version, 4, &v, result));
  EXPECT_TRUE(Ipc_Process(result)) << Ipc_Result_Text(result);
  EXPECT_EQ(v, 0x29750000);
}

// A simulator that takes the message and never answers holds the exchange until its waits
// are cancelled from another thread: then it ends at once, sending and pausing no more, and
// the link serves again once the waits are allowed.
TEST_F(Live_Link, CancelledWaitsEndTheExchangeAtOnce) {
  Serve();
  int32_t result = -1;
  ASSERT_TRUE(Ipc_Open(0, result));
  Peer_Script s = peer_.Script();
  s.Silent = true;
  peer_.Set_Script(s);
  int32_t v = 0, exchange_result = -1;
  std::atomic<bool> done{false};
  bool sent = true;
  std::thread exchange([&] {
    sent = Ipc_Read(Offset_Fsuipc_Version, 4, &v, exchange_result) && Ipc_Process(exchange_result);
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server_->Held() < 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(server_->Held(), 1);
  EXPECT_FALSE(done) << "the exchange waits for its answer";
  const auto cancelled = std::chrono::steady_clock::now();
  transport_->Cancel_Waits(true);
  exchange.join();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - cancelled);
  // Measured from the cancel, so time spent waiting for the message to be held is not counted.
  EXPECT_LT(took.count(), 200) << "the exchange ended " << took.count() << " ms after the cancel";
  EXPECT_FALSE(sent);
  EXPECT_EQ(exchange_result, Ipc_Err_Send_Msg);
  // Held stays at 1: the cancelled exchange neither retried nor sent again.
  EXPECT_EQ(server_->Held(), 1) << "no send reached the simulator after the cancel";

  // With the waits allowed again and the peer answering, the same link serves a read.
  transport_->Cancel_Waits(false);
  s.Silent = false;
  peer_.Set_Script(s);
  ASSERT_TRUE(Ipc_Read(Offset_Fsuipc_Version, 4, &v, result));
  EXPECT_TRUE(Ipc_Process(result)) << Ipc_Result_Text(result);
  EXPECT_EQ(v, 0x29750000);
}

TEST_F(Live_Link, AreaLeftOpenIsRemovedAtExit) {
  const std::string area = "FSASMLIB:IPC:EXIT" + std::to_string(getpid()) + ":1";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child creates an area and marker with its own transport. It then calls std::exit, so
    // only exit-time handling can remove them.
    Linux_Ipc_Transport t(dir_);
    bool exists = false;
    const bool made = t.Create_Mapping(area, Ipc_Map_Size, exists) != 0 && Shm_Exists(area);
    std::exit(made ? 0 : 3);  // without closing the mapping
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // Checked after the child has exited, so the area is gone only because that exit handling ran.
  EXPECT_FALSE(Shm_Exists(area));
}

// A process ended by SIGTERM, SIGINT or SIGHUP removes its area and its marker first; the
// signal then does what it did before (ends the process, or runs the program's handler), and
// a signal the program ignores stays ignored.
TEST_F(Live_Link, AreaIsRemovedWhenASignalEndsTheProgram) {
  struct Case {
    int sig;
    enum { Default, Own_Handler, Ignored } before;
  };
  const Case cases[] = {{SIGTERM, Case::Default}, {SIGINT, Case::Default},     {SIGHUP, Case::Default},
                        {SIGTERM, Case::Own_Handler}, {SIGHUP, Case::Ignored}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.sig) + std::string(c.before == Case::Default ? "" : " with the program's own disposition"));
    // A distinct area name for each signal and disposition, so the cases cannot see each other's
    // leftovers.
    const std::string area = "FSASMLIB:IPC:SIG" + std::to_string(c.sig) + "-" + std::to_string(c.before) + ":1";
    // ready carries the child's reports to the parent, and go lets the parent release a held
    // signal.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      close(go[1]);
      // Each case starts from the default for all three signals, then sets the disposition it
      // names.
      for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
      // The handler exits with 7 so the parent can tell that the program's own handler ran.
      if (c.before == Case::Own_Handler) signal(c.sig, [](int) { _exit(7); });
      sigset_t held;
      sigemptyset(&held);
      sigaddset(&held, c.sig);
      if (c.before == Case::Ignored) {
        signal(c.sig, SIG_IGN);
        // Held back until the parent has sent it: a blocked signal waits even when ignored.
        sigprocmask(SIG_BLOCK, &held, nullptr);
      }
      // Installed after the program's disposition is set, which is the disposition the test
      // expects to be carried out afterwards.
      Ipc_Remove_Areas_On_Signals();
      Linux_Ipc_Transport t(dir_);
      bool exists = false;
      const char ok = t.Create_Mapping(area, Ipc_Map_Size, exists) != 0 ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(3);
      if (c.before == Case::Ignored) {
        char g = 0;
        if (read(go[0], &g, 1) != 1) _exit(5);
        // The waiting signal is dealt with before sigprocmask returns: whatever it does is
        // done when the child answers.
        sigprocmask(SIG_UNBLOCK, &held, nullptr);
        // Reads back the disposition now in force. 'u' means the signal is still ignored.
        struct sigaction now{};
        sigaction(c.sig, nullptr, &now);
        const char answer = now.sa_handler == SIG_IGN ? 'u' : 'h';
        if (write(ready[1], &answer, 1) != 1) _exit(4);
      }
      // Waits for the signal that ends the child.
      for (;;) pause();
    }
    close(ready[1]);
    close(go[0]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    EXPECT_TRUE(Shm_Exists(area));
    // The transport's marker for an area is the file "area-<name>" in the socket folder.
    EXPECT_TRUE(fs::exists(dir_ + "/area-" + area));
    ASSERT_EQ(kill(child, c.sig), 0);
    if (c.before == Case::Ignored) {
      ASSERT_EQ(write(go[1], "g", 1), 1);
      char answer = 0;
      EXPECT_EQ(read(ready[0], &answer, 1), 1) << "an ignored signal ended the program";
      EXPECT_EQ(answer, 'u') << "the ignored signal is no longer ignored";
      EXPECT_TRUE(Shm_Exists(area)) << "an ignored signal removed the area";
      EXPECT_TRUE(fs::exists(dir_ + "/area-" + area));
      // The ignored signal left the child running, so it is ended with SIGTERM, and SIGTERM is
      // what the wait expects.
      ASSERT_EQ(kill(child, SIGTERM), 0);
    }
    close(ready[0]);
    close(go[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.before == Case::Own_Handler) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 7);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.before == Case::Ignored ? SIGTERM : c.sig);
    }
    EXPECT_FALSE(Shm_Exists(area));
    EXPECT_FALSE(fs::exists(dir_ + "/area-" + area));
  }
}

// Connecting removes the areas our folder marks as ours whose process is gone (killed
// outright); an area of a running process, or one the folder does not mark, stays.
TEST_F(Live_Link, ConnectRemovesTheAreasOfDeadProcesses) {
  // SIGKILL ends the child before any cleanup can run, so its area and marker are left behind.
  const std::string dead = "FSASMLIB:IPC:DEAD" + std::to_string(getpid()) + ":1";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Linux_Ipc_Transport t(dir_);
    bool exists = false;
    if (t.Create_Mapping(dead, Ipc_Map_Size, exists) == 0) _exit(3);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(Shm_Exists(dead));
  ASSERT_TRUE(fs::exists(dir_ + "/area-" + dead));

  // Marked as ours by this running process, and not marked at all.
  const std::string live = "FSASMLIB:IPC:LIVE" + std::to_string(getpid()) + ":1";
  const std::string unmarked = "FSASMLIB:IPC:OTHER" + std::to_string(getpid()) + ":1";
  for (const std::string& a : {live, unmarked}) {
    int fd = shm_open(Ipc_Shm_Name(a).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  // The marker records this running process's pid, so the area it marks belongs to a live process.
  std::ofstream(dir_ + "/area-" + live) << getpid() << "\n";

  const std::string mine = "FSASMLIB:IPC:NEW" + std::to_string(getpid()) + ":1";
  {
    // Creating a mapping sweeps the folder's markers. Only the area whose recorded process is dead
    // is removed.
    Linux_Ipc_Transport t(dir_);
    bool exists = false;
    ASSERT_NE(t.Create_Mapping(mine, Ipc_Map_Size, exists), 0u);
    EXPECT_FALSE(Shm_Exists(dead));
    EXPECT_FALSE(fs::exists(dir_ + "/area-" + dead));
    EXPECT_TRUE(Shm_Exists(live));
    EXPECT_TRUE(Shm_Exists(unmarked));
    EXPECT_TRUE(fs::exists(dir_ + "/area-" + mine));
  }
  // Destroying the transport removes its own area and marker.
  EXPECT_FALSE(Shm_Exists(mine));
  EXPECT_FALSE(fs::exists(dir_ + "/area-" + mine));
  // These two areas are not swept, so the test removes them itself.
  for (const std::string& a : {live, unmarked}) shm_unlink(Ipc_Shm_Name(a).c_str());
}

// The peer answers only a sender whose own area the message names.
TEST_F(Live_Link, PeerRefusesAnAreaOfAnotherProcess) {
  // Sends one raw frame over the server's socket: the message number at byte 0 and, at byte 12,
  // the area name of pid + 1. That is a process other than the sender.
  Serve();
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, server_->Socket_Path().c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  uint8_t frame[Ipc_Frame_Size] = {};
  Ipc_Put32(frame, Ipc_Message_Number(Ipc_Message_Name));
  const std::string other = Ipc_Area_Name(static_cast<uint32_t>(getpid()) + 1);
  std::memcpy(frame + 12, other.data(), other.size());
  ASSERT_EQ(send(fd, frame, sizeof frame, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof frame));
  uint8_t answer[4];
  // A recv result of 0 means the server closed the connection without answering. Refused counts
  // the frame, and the peer never saw the message.
  EXPECT_EQ(recv(fd, answer, sizeof answer, 0), 0) << "hung up without an answer";
  close(fd);
  EXPECT_EQ(server_->Refused(), 1);
  EXPECT_EQ(peer_.Messages(), 0);
}

}  // namespace
}  // namespace vx
