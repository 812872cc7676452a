#pragma once
// A stand-in for the simulator's side of the link, for tests and for trying the link by
// hand: it checks each message, walks the request records with bounds checks, answers reads
// from a table of offsets and stores writes. What it answers can be scripted.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vx {

// The simulator's 64-bit position words for a latitude and longitude in degrees.
void Lat_To_FS64(double lat, int32_t& high, uint32_t& low);
void Lon_To_FS64(double lon, int32_t& high, uint32_t& low);

// Offsets of the aircraft position: latitude low/high, longitude low/high words.
inline constexpr uint32_t Offset_Lat_Low = 0x560, Offset_Lat_High = 0x564, Offset_Lon_Low = 0x568,
                          Offset_Lon_High = 0x56C;

struct Peer_Script {
  int32_t Fsuipc_Version = 0x29750000;
  int32_t Fs_Version = static_cast<int32_t>(0xFADE0006);
  // Aircraft positions (latitude, longitude): each read of the latitude's low word moves to
  // the next one; the last one stays.
  std::vector<std::pair<double, double>> Track;
  uint32_t Delay_Ms = 0;       // before each reply
  int32_t Drop_Replies = 0;    // the next N messages get no reply
  int32_t Corrupt_Next = 0;    // the next N replies have their first record's size changed
  uint32_t Reply_Value = 1;    // the value a well-formed batch is answered with
  // Takes each message and never answers it, holding its connection open until the server
  // stops: a simulator loading scenery or stopped in a debugger.
  bool Silent = false;
};

class Fsuipc_Peer {
 public:
  Fsuipc_Peer();
  void Set_Script(const Peer_Script& s);
  Peer_Script Script();
  // Handles one batch in area (area_size bytes usable); returns the reply value, 0 for a
  // batch that breaks the record rules.
  uint32_t Handle(uint8_t* area, std::size_t area_size);
  // Takes one dropped reply from the script; true when this message must go unanswered.
  bool Take_Drop();
  uint32_t Delay_Ms();
  // The bytes last written to offset by a client (0xEE where nothing was written).
  std::vector<uint8_t> Peek(uint32_t offset, uint32_t size);
  int32_t Messages() { return messages_.load(); }
  int32_t Track_Index();

 private:
  void Load_Position();
  std::mutex mutex_;
  Peer_Script script_;
  std::vector<uint8_t> table_;
  std::vector<uint8_t> written_;
  int32_t track_index_ = -1;
  std::atomic<int32_t> messages_{0};
};

// Serves a peer on the socket <dir>/<class_name> in a thread of its own.
class Peer_Server {
 public:
  Peer_Server(Fsuipc_Peer& peer, std::string dir, std::string class_name);
  ~Peer_Server();
  // false (with errno) when the folder or the socket cannot be set up.
  bool Start();
  void Stop();
  const std::string& Socket_Path() const { return path_; }
  // Messages refused because of their sender, their number or their area.
  int32_t Refused() const { return refused_.load(); }
  // Messages taken and left unanswered (Peer_Script::Silent).
  int32_t Held() const { return held_count_.load(); }

 private:
  void Run();
  // Answers the message on fd; false when the connection is to be held open unanswered.
  bool Serve(int fd);
  Fsuipc_Peer& peer_;
  std::string dir_, path_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<int32_t> refused_{0};
  std::vector<int> held_;
  std::atomic<int32_t> held_count_{0};
};

}  // namespace vx
