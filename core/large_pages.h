#pragma once
// Large arrays filled at once (a project's points, the object index's runs), asked of the
// system in pages of 2 MB where it gives them (transparent huge pages on request): their
// first touch then takes one page fault per 2 MB instead of one per 4 KB. Filling a large
// project's arrays otherwise spent about as long in those faults as in the work itself.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace vx {

// `bytes` of storage from `data` on, not touched yet. A hint: nothing changes where the
// system refuses it, and storage under 8 MB is left as it is.
inline void Large_Pages_Advise(const void* data, std::size_t bytes) {
  constexpr std::size_t huge = std::size_t{2} << 20;
  if (data == nullptr || bytes < 4 * huge) return;
  const auto from = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (from + huge - 1) & ~(huge - 1), end = (from + bytes) & ~(huge - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace vx
