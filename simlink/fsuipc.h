#pragma once
// Client of the simulator's inter-process data link: read and write requests for numbered
// simulator offsets are queued in a shared request area, handed over in one blocking
// exchange, and the answers copied back into the caller's variables. One link per process.
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

inline constexpr uint32_t Ipc_Map_Size = 32768;
// Requests and their end marker must fit in the first 0x7F00 bytes of the mapping.
inline constexpr uint32_t Ipc_Area_Size = 0x7F00;
inline constexpr uint32_t Ipc_Send_Timeout_Ms = 2000;
inline constexpr int Ipc_Send_Retries = 10;
inline constexpr int Ipc_Handshake_Attempts = 5;
inline constexpr uint32_t Ipc_Pause_Ms = 100;
inline constexpr int32_t Ipc_Min_Fsuipc_Version = 0x19980005;
inline constexpr uint32_t Ipc_Fs_Version_Tag = 0xFADE;
inline constexpr const char* Ipc_Message_Name = "FSASMLIB:IPC";
inline constexpr const char* Ipc_Window_Fsuipc = "UIPCMAIN";
inline constexpr const char* Ipc_Window_Fs = "FS98MAIN";

// Record types of the request area.
inline constexpr uint32_t Ipc_Rec_End = 0, Ipc_Rec_Read = 1, Ipc_Rec_Write = 2;
inline constexpr uint32_t Ipc_Read_Header = 16, Ipc_Write_Header = 12;

// Simulator offsets the link itself reads and writes.
inline constexpr uint32_t Offset_Fsuipc_Version = 0x3304, Offset_Fs_Version = 0x3308,
                          Offset_Client_Version = 0x330A;

// Result codes.
enum Ipc_Result : int32_t {
  Ipc_Ok = 0,
  Ipc_Err_Open = 1,
  Ipc_Err_No_Fs = 2,
  Ipc_Err_Register_Msg = 3,
  Ipc_Err_Atom = 4,
  Ipc_Err_Map = 5,
  Ipc_Err_View = 6,
  Ipc_Err_Version = 7,
  Ipc_Err_Wrong_Fs = 8,
  Ipc_Err_Not_Open = 9,
  Ipc_Err_No_Data = 10,
  Ipc_Err_Timeout = 11,
  Ipc_Err_Send_Msg = 12,
  Ipc_Err_Bad_Data = 13,
  Ipc_Err_Running = 14,
  Ipc_Err_Size = 15,
};
inline constexpr int32_t Ipc_Result_Count = 16;

// The English text of a result code ("" for a number outside the table).
const char* Ipc_Result_Text(int32_t code);
// The name of a simulator identifier ("" for an unknown one).
const char* Ipc_Sim_Name(int32_t id);
// "FSASMLIB:IPC:<process id in upper-case hex>:1".
std::string Ipc_Area_Name(uint32_t process_id);

// What the link needs of the system: the simulator's window, a registered message, an
// atom naming the shared area, the named shared area itself and a blocking exchange.
class Ipc_Transport {
 public:
  virtual ~Ipc_Transport() = default;
  virtual uint32_t Find_Window(const std::string& class_name) = 0;  // 0: none
  virtual uint32_t Register_Message(const std::string& name) = 0;   // 0: failure
  virtual uint16_t Add_Atom(const std::string& name) = 0;           // 0: failure
  virtual void Delete_Atom(uint16_t atom) = 0;
  // 0 on failure; already_exists tells a name that another area holds.
  virtual uint32_t Create_Mapping(const std::string& name, uint32_t size, bool& already_exists) = 0;
  virtual uint8_t* Map_View(uint32_t mapping) = 0;  // the whole mapping; nullptr on failure
  virtual void Unmap_View(uint8_t* view) = 0;
  virtual void Close_Mapping(uint32_t mapping) = 0;
  // Sends msg and waits at most timeout_ms for the reply value. On false, Last_Error()
  // is the system's error code, 0 when the time ran out.
  virtual bool Send_Message_Timeout(uint32_t window, uint32_t msg, int32_t wparam, int32_t lparam,
                                    uint32_t timeout_ms, uint32_t& reply) = 0;
  virtual uint32_t Last_Error() = 0;
  virtual void Sleep_Ms(uint32_t ms) = 0;
  virtual uint32_t Process_Id() = 0;
  // While `cancel` holds, every wait of an exchange ends at once: a send fails as on a
  // broken link and a pause is cut short. Another thread may call it: a window that closes
  // ends the wait of the exchange it started.
  virtual void Cancel_Waits(bool cancel) { (void)cancel; }
};

// The installed transport (the Linux one unless a test installed another). Returns the
// previous one; nullptr restores the system transport.
Ipc_Transport* Set_Ipc_Transport(Ipc_Transport* transport);
Ipc_Transport& Ipc_Sys();

// One request as the client queued it: the answer goes only to this destination, with
// this size, whatever the shared area says afterwards.
struct Ipc_Queued {
  uint32_t Type = 0;
  uint32_t Pos = 0;  // byte position of the record in the area
  uint32_t Offset = 0;
  uint32_t Size = 0;
  uint32_t Token = 0;  // the destination word written for a read
  void* Dest = nullptr;
};

// State of the link; all zero while no link is open.
struct Ipc_Link {
  uint32_t Ipc_Window = 0;
  uint32_t Ipc_Message = 0;
  int32_t Ipc_Atom = 0;  // 16-bit atom, sign-extended
  uint32_t Ipc_Mapping = 0;
  uint8_t* Ipc_View = nullptr;
  uint8_t* Ipc_Next = nullptr;
  int32_t Fsuipc_Version = 0;
  int32_t Fs_Version = 0;
  int16_t Ipc_Client_Version = 0;
  bool Window_Is_Fs = false;  // found under the simulator's class, not the module's
  std::vector<Ipc_Queued> Queued;
};
extern Ipc_Link Ipc;

void Ipc_Reset();
bool Ipc_Open(int32_t requested_sim, int32_t& result);
void Ipc_Close();
bool Ipc_Read(uint32_t offset, uint32_t size, void* dest, int32_t& result);
bool Ipc_Write(uint32_t offset, uint32_t size, const void* source, int32_t& result);
bool Ipc_Process(int32_t& result);

// Little-endian 32-bit words of the request area.
uint32_t Ipc_Get32(const uint8_t* p);
void Ipc_Put32(uint8_t* p, uint32_t v);

}  // namespace vx
