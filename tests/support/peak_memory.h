#pragma once
// How much memory a piece of code made resident at its peak, through the kernel's
// high-water mark (reset by writing 5 to /proc/self/clear_refs).
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace vx::test {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); none when it cannot be read.
inline std::optional<long long> Status_Bytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) != 0) continue;
    std::istringstream rest(line.substr(field.size() + 1));
    long long kb = 0;
    if (rest >> kb) return kb * 1024;
  }
  return std::nullopt;
}

// Peak growth of the resident size while `run` runs; none when the system cannot tell.
template <typename F>
std::optional<long long> Peak_Growth(F run) {
  bool reset = false;
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    reset = clear.good();
  }
  const std::optional<long long> before = Status_Bytes("VmRSS");
  run();
  const std::optional<long long> peak = Status_Bytes("VmHWM");
  if (!reset || !before || !peak) return std::nullopt;
  return *peak - *before;
}

}  // namespace vx::test
