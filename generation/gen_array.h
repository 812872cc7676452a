#pragma once
// 1-based arrays of the generation's working sets. The logical capacity follows the growth
// rules of each step (kept in the state beside the count); the storage is filled by
// appending, so a reset costs no initialisation of elements that are never written.
#include <cassert>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace vx {

template <typename T>
class Gen_Arr {
 public:
  // Discards the content; room for elements 1..cap.
  void Redim(int32_t cap) {
    data_.clear();
    data_.reserve(static_cast<std::size_t>(cap < 0 ? 0 : cap) + 1);
    data_.emplace_back();
    cap_ = cap < 0 ? 0 : cap;
  }
  // Grows the room to 1..cap, keeping the content.
  void Redim_Preserve(int32_t cap) {
    if (data_.empty()) data_.emplace_back();
    if (cap > cap_) {
      cap_ = cap;
      std::size_t want = static_cast<std::size_t>(cap) + 1;
      if (want > data_.capacity()) data_.reserve(std::max(want, data_.capacity() * 2));
    }
  }
  // Sets the room to exactly 1..cap (the storage is kept; it never loses written elements).
  void Set_Room(int32_t cap) {
    if (data_.empty()) data_.emplace_back();
    cap_ = cap < Used() ? Used() : cap;
    std::size_t want = static_cast<std::size_t>(cap_) + 1;
    if (want > data_.capacity()) data_.reserve(want);
  }
  void Release() {
    std::vector<T>().swap(data_);
    cap_ = 0;
  }
  // Writes element i: an existing one, or the next one (i = Used() + 1) within the room.
  void Put(int32_t i, const T& v) {
    assert(i >= 1 && i <= cap_);
    if (static_cast<std::size_t>(i) < data_.size()) {
      data_[static_cast<std::size_t>(i)] = v;
    } else {
      assert(static_cast<std::size_t>(i) == data_.size());
      data_.push_back(v);
    }
  }
  T& operator[](int32_t i) {
    assert(i >= 1 && static_cast<std::size_t>(i) < data_.size());
    return data_[static_cast<std::size_t>(i)];
  }
  const T& operator[](int32_t i) const {
    assert(i >= 1 && static_cast<std::size_t>(i) < data_.size());
    return data_[static_cast<std::size_t>(i)];
  }
  // Elements written so far.
  int32_t Used() const { return data_.empty() ? 0 : static_cast<int32_t>(data_.size() - 1); }
  int32_t Room() const { return cap_; }
  // Keeps elements 1..n.
  void Truncate(int32_t n) {
    if (n >= 0 && static_cast<std::size_t>(n) + 1 < data_.size()) data_.resize(static_cast<std::size_t>(n) + 1);
  }
  // Hands the content over to `to` and leaves this array empty.
  void Move_To(Gen_Arr& to) {
    to.data_.swap(data_);
    to.cap_ = cap_;
    data_.clear();
    cap_ = 0;
  }

 private:
  std::vector<T> data_;
  int32_t cap_ = 0;
};

}  // namespace vx
