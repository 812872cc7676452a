#pragma once
// 1-based growable record arrays. The count and the capacity live beside the array in the
// state block, as the rest of the program expects; this only holds the storage.
#include <cassert>
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vx {

// Storage an array may take over instead of asking for fresh memory: a region of a file
// mapped privately (a project's points kept from an earlier read). Its pages come from the
// page cache, so taking it costs neither clearing nor parsing; writes copy a page first.
namespace arr1_storage {
// The region the next allocation of at most `bytes` takes, on this thread.
struct Offer {
  void* base = nullptr;
  std::size_t bytes = 0;
};
Offer& Next();
void* Allocate(std::size_t bytes);
void Release(void* p, std::size_t bytes);
// Whether the region at `base` is still an array's storage (not yet let go: memory given
// later at the same place is not it).
bool Holds(const void* base);
}  // namespace arr1_storage

template <typename T>
struct Arr1_Allocator {
  using value_type = T;
  Arr1_Allocator() = default;
  template <typename U>
  Arr1_Allocator(const Arr1_Allocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(arr1_storage::Allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { arr1_storage::Release(p, n * sizeof(T)); }
  // Elements copied byte by byte are made by Arr1 itself (a region taken over keeps what it
  // holds); any other is made as usual.
  template <typename U>
  void construct(U* p) {
    if constexpr (!std::is_trivially_copyable_v<U>) ::new (static_cast<void*>(p)) U();
  }
  template <typename U, typename A, typename... Args>
  void construct(U* p, A&& a, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a), std::forward<Args>(args)...);
  }
  friend bool operator==(const Arr1_Allocator&, const Arr1_Allocator&) { return true; }
};

template <typename T>
class Arr1 {
 public:
  // Discards every element and makes elements 1..cap, all default (zero) values.
  void Redim(int32_t cap) {
    data_.assign(static_cast<std::size_t>(cap < 0 ? 0 : cap) + 1, T{});
  }
  // Enlarges to elements 1..cap keeping the existing ones; never shrinks.
  void Redim_Preserve(int32_t cap) {
    std::size_t want = static_cast<std::size_t>(cap < 0 ? 0 : cap) + 1;
    if (want <= data_.size()) return;
    // Geometric reserve so that small growth steps keep appends linear overall.
    if (want > data_.capacity()) data_.reserve(std::max(want, data_.capacity() * 2));
    const std::size_t had = data_.size();
    data_.resize(want);
    if constexpr (std::is_trivially_copyable_v<T>) std::fill(data_.begin() + static_cast<std::ptrdiff_t>(had), data_.end(), T{});
  }
  // Room for elements 1..cap without changing what exists (a hint: growing past it works).
  void Reserve(int32_t cap) {
    if (cap > 0) data_.reserve(static_cast<std::size_t>(cap) + 1);
  }
  T& operator[](int32_t i) {
    assert(i >= 0 && static_cast<std::size_t>(i) < data_.size());
    return data_[static_cast<std::size_t>(i)];
  }
  const T& operator[](int32_t i) const {
    assert(i >= 0 && static_cast<std::size_t>(i) < data_.size());
    return data_[static_cast<std::size_t>(i)];
  }
  // Number of allocated elements (index 0 excluded).
  int32_t Allocated() const { return data_.empty() ? 0 : static_cast<int32_t>(data_.size() - 1); }
  // Discards every element and takes `base` (`bytes` of a region that mmap gave) as the
  // storage of elements 0..cap: elements 0..last then hold what the region holds. The
  // region is unmapped when the array lets it go (a growth past cap, Redim, its end).
  // For element types copied byte by byte only.
  void Adopt(void* base, std::size_t bytes, int32_t cap, int32_t last) {
    static_assert(std::is_trivially_copyable_v<T>);
    assert(last <= cap && (static_cast<std::size_t>(cap) + 1) * sizeof(T) <= bytes);
    std::vector<T, Arr1_Allocator<T>>().swap(data_);
    arr1_storage::Offer& offer = arr1_storage::Next();
    offer = {base, bytes};
    data_.reserve(static_cast<std::size_t>(cap) + 1);
    data_.resize(static_cast<std::size_t>(last) + 1);
    offer = {};
  }
  // The storage of the elements: where they live now.
  const T* Data() const { return data_.data(); }

 private:
  std::vector<T, Arr1_Allocator<T>> data_;
};

// Appends one element: grows by Step when Count = Cap, then returns the new element's index.
// The capacity may run ahead of the storage (a project read keeps the room its file
// announced without allocating it): the element is then allocated as it is added.
template <typename T>
int32_t Arr1_Add(Arr1<T>& arr, int32_t& count, int32_t& cap, int32_t step) {
  if (count >= cap) {
    cap += step;
    arr.Redim_Preserve(cap);
  }
  ++count;
  if (count > arr.Allocated()) arr.Redim_Preserve(count);
  return count;
}

// Removes element i; later elements move down one place.
template <typename T>
void Arr1_Remove(Arr1<T>& arr, int32_t& count, int32_t i) {
  if (i < 1 || i > count) return;
  for (int32_t k = i; k < count; ++k) arr[k] = std::move(arr[k + 1]);
  arr[count] = T{};
  --count;
}

}  // namespace vx
