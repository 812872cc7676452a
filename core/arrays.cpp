// The storage of the record arrays: fresh memory, or a mapped region an array took over.
#include "core/arrays.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace vx::arr1_storage {
namespace {

struct Region {
  void* base;
  std::size_t bytes;
};
std::mutex regions_mutex;
// Regions handed out by Allocate and not yet released. region_count follows its size, so Release
// takes the lock only while there are some.
std::vector<Region> regions;  // taken over and not yet freed
std::atomic<int> region_count{0};

}  // namespace

// One offer per thread: a region placed here goes to the next Allocate on the same thread that
// fits in it.
Offer& Next() {
  thread_local Offer offer;
  return offer;
}

void* Allocate(std::size_t bytes) {
  Offer& offer = Next();
  // The offer is recorded with its full size so that munmap unmaps all of it, and it is cleared so
  // it is handed out only once.
  if (offer.base != nullptr && bytes <= offer.bytes) {
    void* base = offer.base;
    {
      std::lock_guard<std::mutex> lock(regions_mutex);
      regions.push_back({base, offer.bytes});
    }
    region_count.fetch_add(1);
    offer.base = nullptr;
    return base;
  }
  return ::operator new(bytes);
}

// A recorded region is unmapped with its recorded size; any other pointer goes to operator delete
// with the size given.
void Release(void* p, std::size_t bytes) {
  if (p == nullptr) return;
  if (region_count.load() > 0) {
    std::unique_lock<std::mutex> lock(regions_mutex);
    const auto it = std::find_if(regions.begin(), regions.end(), [p](const Region& r) { return r.base == p; });
    if (it != regions.end()) {
      const Region r = *it;
      regions.erase(it);
      // The lock is dropped before munmap, once the region has left the list.
      lock.unlock();
      region_count.fetch_sub(1);
      ::munmap(r.base, r.bytes);
      return;
    }
  }
  ::operator delete(p, bytes);
}

bool Holds(const void* base) {
  std::lock_guard<std::mutex> lock(regions_mutex);
  return std::any_of(regions.begin(), regions.end(), [base](const Region& r) { return r.base == base; });
}

}  // namespace vx::arr1_storage
