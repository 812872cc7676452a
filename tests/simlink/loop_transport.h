#pragma once
// A transport that hands each batch straight to an in-process peer: every result code can be
// produced without a real socket and without waiting (pauses are only recorded).
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "simlink/fsuipc.h"
#include "simlink/fsuipc_peer.h"

namespace vx::test {

class Loop_Transport final : public Ipc_Transport {
 public:
  Loop_Transport() { previous_ = Set_Ipc_Transport(this); }
  ~Loop_Transport() override {
    Ipc_Close();
    Ipc_Reset();
    Set_Ipc_Transport(previous_);
  }

  uint32_t Find_Window(const std::string& c) override {
    if (c == Ipc_Window_Fsuipc && Has_Module) return 11;
    if (c == Ipc_Window_Fs && Has_Fs) return 12;
    return 0;
  }
  uint32_t Register_Message(const std::string& name) override {
    Registered = name;
    return Register_Fails ? 0 : 0xC123;
  }
  uint16_t Add_Atom(const std::string& name) override {
    if (Atom_Fails) return 0;
    Atom_Name = name;
    ++Atoms_Live;
    return 0xC00D;
  }
  void Delete_Atom(uint16_t atom) override {
    if (atom == 0xC00D) --Atoms_Live;
  }
  uint32_t Create_Mapping(const std::string& name, uint32_t size, bool& exists) override {
    exists = Mapping_Exists;
    if (Mapping_Fails) return 0;
    Mapping_Name = name;
    Memory.assign(size, 0xEE);
    ++Mappings_Live;
    return 7;
  }
  uint8_t* Map_View(uint32_t) override {
    if (View_Fails) return nullptr;
    ++Views_Live;
    return Memory.data();
  }
  void Unmap_View(uint8_t*) override { --Views_Live; }
  void Close_Mapping(uint32_t) override { --Mappings_Live; }
  bool Send_Message_Timeout(uint32_t window, uint32_t msg, int32_t wparam, int32_t lparam, uint32_t timeout_ms,
                            uint32_t& reply) override {
    ++Sends;
    Sent.push_back({window, msg, static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam), timeout_ms});
    {
      // A held send runs out of time as the real one does.
      std::unique_lock<std::mutex> lock(hold_mutex_);
      const bool released =
          held_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return !hold_ || (cancelled_ && !Deaf); });
      if (!released || cancelled_) {
        error_ = released ? ECANCELED : 0;
        return false;
      }
    }
    if (Fail_Sends > 0) {
      --Fail_Sends;
      error_ = Send_Error;
      return false;
    }
    Batches.emplace_back(Memory.begin(), Memory.begin() + Ipc_Area_Size);
    reply = Peer.Handle(Memory.data(), Ipc_Area_Size);
    if (Tamper) Tamper(Memory.data());
    if (Peer.Take_Drop()) {
      error_ = 0;
      return false;
    }
    error_ = 0;
    return true;
  }
  uint32_t Last_Error() override { return error_; }
  void Sleep_Ms(uint32_t ms) override { Sleeps.push_back(ms); }
  uint32_t Process_Id() override { return Pid; }
  void Cancel_Waits(bool cancel) override {
    {
      std::lock_guard<std::mutex> lock(hold_mutex_);
      cancelled_ = cancel;
    }
    held_.notify_all();
  }
  // While on, a send waits (as for a simulator that does not answer) until it is turned off,
  // the waits are cancelled or its time-out has passed.
  void Hold(bool on) {
    {
      std::lock_guard<std::mutex> lock(hold_mutex_);
      hold_ = on;
    }
    held_.notify_all();
  }

  struct Send_Record {
    uint32_t Window, Msg, WParam, LParam, Timeout;
  };

  // While on, a held send does not see its waits cancelled (a send stuck in the system): only
  // the end of the hold or its time-out ends it.
  std::atomic<bool> Deaf = false;

  Fsuipc_Peer Peer;
  bool Has_Module = true, Has_Fs = false;
  bool Register_Fails = false, Atom_Fails = false, Mapping_Fails = false, Mapping_Exists = false,
       View_Fails = false;
  int Fail_Sends = 0;       // the next N sends fail
  uint32_t Send_Error = 0;  // with this system error (0: time-out)
  std::function<void(uint8_t*)> Tamper;  // changes the area after the peer answered
  uint32_t Pid = 0x1A2C;

  std::string Registered, Atom_Name, Mapping_Name;
  std::vector<uint8_t> Memory;
  std::vector<std::vector<uint8_t>> Batches;
  std::vector<Send_Record> Sent;
  std::vector<uint32_t> Sleeps;
  std::atomic<int> Sends = 0;  // counted before a held send waits
  int Atoms_Live = 0, Mappings_Live = 0, Views_Live = 0;

 private:
  uint32_t error_ = 0;
  std::mutex hold_mutex_;
  std::condition_variable held_;
  bool hold_ = false, cancelled_ = false;
  Ipc_Transport* previous_ = nullptr;
};

}  // namespace vx::test
