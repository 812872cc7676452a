/*
 * Implements the link client over the transport that Ipc_Sys returns. Ipc_Open finds the
 * simulator's window, registers the message, names and maps the shared area, then handshakes: it
 * reads two version offsets and writes the client version until both versions are nonzero. Callers
 * then queue Ipc_Read and Ipc_Write records through Queue, which writes each record into the
 * mapped area and also keeps a private list of it. Ipc_Process ends the batch and sends it;
 * Walk_Reply checks the answer against that list before copying reads out. Every function shares
 * the global Ipc, and Ipc_Close releases what Ipc_Open acquired.
 */
#include "simlink/fsuipc.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "simlink/ipc_linux.h"

namespace vx {

// The single link state that every function below reads and changes.
Ipc_Link Ipc;

namespace {

// Indexed by the Ipc_Result code, so the order must follow the enum.
constexpr std::array<const char*, Ipc_Result_Count> Result_Texts = {
    "Okay",
    "Attempt to Open when already Open",
    "Cannot link to FSUIPC or WideClient",
    "Failed to Register common message with Windows",
    "Failed to create Atom for mapping filename",
    "Failed to create a file mapping object",
    "Failed to open a view to the file map",
    "Incorrect version of FSUIPC, or not FSUIPC",
    "Sim is not version requested",
    "Call cannot execute, link not Open",
    "Call cannot execute: no requests accumulated",
    "IPC timed out all retries",
    "IPC sendmessage failed all retries",
    "IPC request contains bad data",
    "Maybe running on WideClient, but FS not running on Server, or wrong FSUIPC",
    "Read or Write request cannot be added, memory for Process is full",
};

constexpr std::array<const char*, 9> Sim_Names = {"Any",    "FS98",   "FS2K",   "CFS2",        "CFS1",
                                                  "FLY",    "FS2002", "FSNEXT", "FSYETANOTHER"};

// nullptr makes Ipc_Sys fall back to the system transport.
Ipc_Transport* installed = nullptr;

// Bytes queued so far, measured from the start of the view.
uint32_t Used() { return static_cast<uint32_t>(Ipc.Ipc_Next - Ipc.Ipc_View); }

// Queues one record; header is the record's size before its data.
bool Queue(uint32_t type, uint32_t header, uint32_t offset, uint32_t size, void* dest, const void* source,
           int32_t& result) {
  if (Ipc.Ipc_View == nullptr) {
    result = Ipc_Err_Not_Open;
    return false;
  }
  // 64-bit sums: a size near 2^32 must not wrap past the limit.
  const uint64_t need = uint64_t{Used()} + 4 + header + size;
  // The extra 4 bytes keep room for the end marker that Ipc_Process writes. A 4-byte read into an
  // empty area needs 0+4+16+4 = 24 bytes.
  if (need > Ipc_Area_Size) {
    result = Ipc_Err_Size;
    return false;
  }
  Ipc_Queued q;
  q.Type = type;
  q.Pos = Used();
  q.Offset = offset;
  q.Size = size;
  uint8_t* p = Ipc.Ipc_Next;
  Ipc_Put32(p, type);
  Ipc_Put32(p + 4, offset);
  Ipc_Put32(p + 8, size);
  if (type == Ipc_Rec_Read) {
    // The area holds a 32-bit word where the destination goes; our destinations are 64-bit
    // and stay on our side, so the word is a number naming the read (0: nothing to copy).
    if (dest != nullptr && size != 0) {
      uint32_t reads = 0;
      // Every queued read is counted, even one without a destination, so tokens are positions
      // among reads. With reads A (dest), B (no dest) and C (dest), the tokens are 1, 0 and 3.
      for (const Ipc_Queued& e : Ipc.Queued) reads += e.Type == Ipc_Rec_Read ? 1 : 0;
      q.Token = reads + 1;
      q.Dest = dest;
    }
    Ipc_Put32(p + 12, q.Token);
    // A read's answer space starts zeroed.
    if (size != 0) std::memset(p + header, 0, size);
  } else if (size != 0) {
    std::memcpy(p + header, source, size);
  }
  Ipc.Ipc_Next = p + header + size;
  Ipc.Queued.push_back(q);
  result = Ipc_Ok;
  return true;
}

// Checks the answered area against what was queued and copies each read's answer to its
// own destination. Any record that is not what we queued fails the whole batch.
bool Walk_Reply(const std::vector<Ipc_Queued>& queued) {
  const uint8_t* a = Ipc.Ipc_View;
  uint64_t pos = 0;
  for (const Ipc_Queued& q : queued) {
    if (pos != q.Pos || pos + 4 > Ipc_Area_Size) return false;
    const uint32_t type = Ipc_Get32(a + pos) & 0xFFFF;
    const uint32_t header = q.Type == Ipc_Rec_Read ? Ipc_Read_Header : Ipc_Write_Header;
    // Only the low 16 bits of the answered type word are compared.
    if (type != q.Type || pos + header > Ipc_Area_Size) return false;
    if (Ipc_Get32(a + pos + 4) != q.Offset || Ipc_Get32(a + pos + 8) != q.Size) return false;
    if (type == Ipc_Rec_Read && Ipc_Get32(a + pos + 12) != q.Token) return false;
    if (pos + header + q.Size > Ipc_Area_Size) return false;
    pos += header + q.Size;
  }
  if (pos + 4 > Ipc_Area_Size || (Ipc_Get32(a + pos) & 0xFFFF) != Ipc_Rec_End) return false;
  // Copying starts only after the whole walk has passed, so no destination is touched when a batch
  // is refused.
  for (const Ipc_Queued& q : queued)
    if (q.Type == Ipc_Rec_Read && q.Dest != nullptr) std::memcpy(q.Dest, a + q.Pos + Ipc_Read_Header, q.Size);
  return true;
}

// Ends an opening that failed after the shared area was named.
bool Open_Fail(int32_t& result, int32_t code) {
  // Ipc_Close releases whatever was acquired up to the failing step.
  result = code;
  Ipc_Close();
  return false;
}

}  // namespace

const char* Ipc_Result_Text(int32_t code) {
  return code >= 0 && code < Ipc_Result_Count ? Result_Texts[static_cast<std::size_t>(code)] : "";
}

const char* Ipc_Sim_Name(int32_t id) {
  return id >= 0 && id < static_cast<int32_t>(Sim_Names.size()) ? Sim_Names[static_cast<std::size_t>(id)] : "";
}

std::string Ipc_Area_Name(uint32_t process_id) {
  char buf[32];
  // Process id 255 gives "<message name>:FF:1".
  std::snprintf(buf, sizeof buf, "%s:%X:1", Ipc_Message_Name, process_id);
  return buf;
}

uint32_t Ipc_Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Ipc_Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

Ipc_Transport* Set_Ipc_Transport(Ipc_Transport* transport) {
  Ipc_Transport* prev = installed;
  installed = transport;
  return prev;
}

Ipc_Transport& Ipc_Sys() { return installed != nullptr ? *installed : Linux_Ipc_Transport::System(); }

// Zeros the handles without releasing them, unlike Ipc_Close.
void Ipc_Reset() {
  Ipc.Ipc_Window = 0;
  Ipc.Ipc_Message = 0;
  Ipc.Ipc_Atom = 0;
  Ipc.Ipc_Mapping = 0;
  Ipc.Ipc_View = nullptr;
  Ipc.Ipc_Next = nullptr;
  Ipc.Queued.clear();
}

bool Ipc_Open(int32_t requested_sim, int32_t& result) {
  Ipc_Transport& sys = Ipc_Sys();
  // The versions are cleared before the already-open check, so they are zero even on Ipc_Err_Open.
  Ipc.Fsuipc_Version = 0;
  Ipc.Fs_Version = 0;
  if (Ipc.Ipc_View != nullptr) {
    result = Ipc_Err_Open;
    return false;
  }
  Ipc.Window_Is_Fs = false;
  Ipc.Ipc_Window = sys.Find_Window(Ipc_Window_Fsuipc);
  if (Ipc.Ipc_Window == 0) {
    Ipc.Ipc_Window = sys.Find_Window(Ipc_Window_Fs);
    Ipc.Window_Is_Fs = true;
  }
  if (Ipc.Ipc_Window == 0) {
    result = Ipc_Err_No_Fs;
    return false;
  }
  // Nothing has been acquired yet, so a failure here only clears the window instead of going
  // through Open_Fail.
  Ipc.Ipc_Message = sys.Register_Message(Ipc_Message_Name);
  if (Ipc.Ipc_Message == 0) {
    Ipc.Ipc_Window = 0;
    result = Ipc_Err_Register_Msg;
    return false;
  }
  const std::string name = Ipc_Area_Name(sys.Process_Id());
  const uint16_t atom = sys.Add_Atom(name);
  if (atom == 0) return Open_Fail(result, Ipc_Err_Atom);
  // An atom of 0xC001 is held as 0xFFFFC001, and the cast back at Delete_Atom recovers 0xC001.
  Ipc.Ipc_Atom = static_cast<int16_t>(atom);  // held sign-extended
  bool exists = false;
  Ipc.Ipc_Mapping = sys.Create_Mapping(name, Ipc_Map_Size, exists);
  // An area already held under this name is refused.
  if (Ipc.Ipc_Mapping == 0 || exists) return Open_Fail(result, Ipc_Err_Map);
  Ipc.Ipc_View = sys.Map_View(Ipc.Ipc_Mapping);
  if (Ipc.Ipc_View == nullptr) return Open_Fail(result, Ipc_Err_View);
  Ipc.Ipc_Next = Ipc.Ipc_View;
  Ipc.Queued.clear();

  int attempts = 0;
  do {
    // Open_Fail(result, result) keeps the code that the failed call set.
    if (!Ipc_Read(Offset_Fsuipc_Version, 4, &Ipc.Fsuipc_Version, result)) return Open_Fail(result, result);
    if (!Ipc_Read(Offset_Fs_Version, 4, &Ipc.Fs_Version, result)) return Open_Fail(result, result);
    // From the second attempt on, a write that could not be queued does not end the opening.
    if (!Ipc_Write(Offset_Client_Version, 2, &Ipc.Ipc_Client_Version, result) && attempts == 0)
      return Open_Fail(result, result);
    if (!Ipc_Process(result)) return Open_Fail(result, result);
    sys.Sleep_Ms(Ipc_Pause_Ms);
    ++attempts;
  } while (attempts < Ipc_Handshake_Attempts && (Ipc.Fsuipc_Version == 0 || Ipc.Fs_Version == 0));

  // The high half of the simulator version must carry the tag; only the low half is kept
  // afterwards as the simulator identifier.
  const uint32_t fs_tag = static_cast<uint32_t>(Ipc.Fs_Version) >> 16;
  if (Ipc.Fsuipc_Version < Ipc_Min_Fsuipc_Version || fs_tag != Ipc_Fs_Version_Tag)
    return Open_Fail(result, Ipc.Window_Is_Fs ? Ipc_Err_Running : Ipc_Err_Version);
  Ipc.Fs_Version = static_cast<int32_t>(static_cast<uint32_t>(Ipc.Fs_Version) & 0xFFFF);
  // A requested_sim of 0 accepts any simulator.
  if (requested_sim != 0 && requested_sim != Ipc.Fs_Version) return Open_Fail(result, Ipc_Err_Wrong_Fs);
  result = Ipc_Ok;
  return true;
}

void Ipc_Close() {
  Ipc_Transport& sys = Ipc_Sys();
  Ipc.Ipc_Window = 0;
  Ipc.Ipc_Message = 0;
  Ipc.Ipc_Next = nullptr;
  Ipc.Queued.clear();
  // Each release runs only for what was acquired, so Open_Fail can call this at any stage. The
  // version fields are left as they are.
  if (Ipc.Ipc_Atom != 0) {
    sys.Delete_Atom(static_cast<uint16_t>(Ipc.Ipc_Atom));
    Ipc.Ipc_Atom = 0;
  }
  if (Ipc.Ipc_View != nullptr) {
    sys.Unmap_View(Ipc.Ipc_View);
    Ipc.Ipc_View = nullptr;
  }
  if (Ipc.Ipc_Mapping != 0) {
    sys.Close_Mapping(Ipc.Ipc_Mapping);
    Ipc.Ipc_Mapping = 0;
  }
}

bool Ipc_Read(uint32_t offset, uint32_t size, void* dest, int32_t& result) {
  return Queue(Ipc_Rec_Read, Ipc_Read_Header, offset, size, dest, nullptr, result);
}

bool Ipc_Write(uint32_t offset, uint32_t size, const void* source, int32_t& result) {
  return Queue(Ipc_Rec_Write, Ipc_Write_Header, offset, size, nullptr, source, result);
}

bool Ipc_Process(int32_t& result) {
  if (Ipc.Ipc_View == nullptr) {
    result = Ipc_Err_Not_Open;
    return false;
  }
  if (Ipc.Ipc_Next == Ipc.Ipc_View) {
    result = Ipc_Err_No_Data;
    return false;
  }
  // Queue reserved these 4 bytes.
  Ipc_Put32(Ipc.Ipc_Next, Ipc_Rec_End);
  Ipc.Ipc_Next = Ipc.Ipc_View;
  std::vector<Ipc_Queued> queued;
  // The list is taken and the cursor reset before sending, so a failed batch is dropped and the
  // next batch starts from an empty area.
  queued.swap(Ipc.Queued);

  Ipc_Transport& sys = Ipc_Sys();
  uint32_t reply = 0;
  bool sent = false;
  // There are up to Ipc_Send_Retries + 1 sends, with a pause before each retry. The atom is passed
  // as wparam.
  for (int i = 0; i <= Ipc_Send_Retries && !sent; ++i) {
    if (i > 0) sys.Sleep_Ms(Ipc_Pause_Ms);
    sent = sys.Send_Message_Timeout(Ipc.Ipc_Window, Ipc.Ipc_Message, Ipc.Ipc_Atom, 0, Ipc_Send_Timeout_Ms, reply);
  }
  if (!sent) {
    // A Last_Error of 0 means the time ran out.
    result = sys.Last_Error() != 0 ? Ipc_Err_Send_Msg : Ipc_Err_Timeout;
    return false;
  }
  // Any reply value other than 1 counts as bad data, even when the area itself is well formed.
  if (reply != 1 || !Walk_Reply(queued)) {
    result = Ipc_Err_Bad_Data;
    return false;
  }
  result = Ipc_Ok;
  return true;
}

}  // namespace vx
