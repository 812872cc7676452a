// A target for the replay driver's own tests: it ends the process at the call that
// VX_REPLAY_FAIL_AT names (1-based), as VX_REPLAY_FAIL_HOW says, so that the tests can see
// the driver name that input.
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) {
  static long calls = 0;
  static const char* at = std::getenv("VX_REPLAY_FAIL_AT");
  static const char* how = std::getenv("VX_REPLAY_FAIL_HOW");
  if (at == nullptr || ++calls != std::strtol(at, nullptr, 10)) return 0;
  if (how != nullptr && std::strcmp(how, "segv") == 0) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
#if defined(__SANITIZE_ADDRESS__)
  if (how != nullptr && std::strcmp(how, "overflow") == 0) {
    volatile char* p = new char[4];
    p[4] = 1;
    delete[] p;
  }
#endif
  std::abort();
}
