#pragma once
// 1-based growable record arrays. The count and the capacity live beside the array in the
// state block, as the rest of the program expects; this only holds the storage.
#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

namespace vx {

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
    data_.resize(want);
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

 private:
  std::vector<T> data_;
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
