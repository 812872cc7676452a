#pragma once
// The test build's check that no blocking wait (a lock another program holds, the re-read of
// a whole file) runs on the window's thread: the thread that installs it. A wait said there
// fails the running test, naming the wait.
#include <gtest/gtest.h>

#include <thread>

#include "platform/atomic_file.h"

namespace vx::test {

inline std::thread::id& Window_Thread_Id() {
  static std::thread::id id;
  return id;
}

inline void Fail_On_Window_Thread(const char* what) {
  if (std::this_thread::get_id() == Window_Thread_Id())
    ADD_FAILURE() << "a blocking wait runs on the window's thread: " << what;
}

// Installs the check for the calling thread, the window's.
inline void Install_Blocking_Wait_Check() {
  Window_Thread_Id() = std::this_thread::get_id();
  Set_Blocking_Wait_Check(&Fail_On_Window_Thread);
}

// The same, as a test environment, for a test program whose main is GoogleTest's own.
class Blocking_Wait_Environment final : public ::testing::Environment {
 public:
  void SetUp() override { Install_Blocking_Wait_Check(); }
  void TearDown() override { Set_Blocking_Wait_Check(nullptr); }
};

}  // namespace vx::test
