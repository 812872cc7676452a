#pragma once
// The order an exchange sort leaves its items in, without its quadratic running time.
//
// The sorts of the generation are exchange sorts: for i = 1..n-1 and j = i+1..n, items i
// and j swap when item j comes strictly before item i. Items of different keys end sorted;
// items of equal key end in an order that depends on everything between them, and that
// order reaches the generated sources. It follows from two facts about one pass i (the
// items with a key at most v move only among themselves, and the smallest-key slot of
// those below v is the one given up to position i):
//   - the slots of the items with a key below v lose their first slot in every pass, so
//     pass k gives up the k-th of their original slots, b(k);
//   - an item of key v moves only in a pass where it is the first item of key <= v, and
//     then it moves into the slot b(k).
// So the v-items keep their slots until the first b(k) behind the first of them, and from
// then on each pass moves the first v-item into b(k). The tests hold this against the
// literal procedure.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace vx {

namespace exchange_detail {

// Positions 1..n; counts the items inserted at or before a position, and finds the k-th.
class Position_Counter {
 public:
  explicit Position_Counter(int32_t n) : tree_(static_cast<std::size_t>(n) + 1, 0), n_(n) {
    while ((top_ << 1) <= n_) top_ <<= 1;
  }
  void Insert(int32_t pos) {
    for (int32_t i = pos; i <= n_; i += i & -i) ++tree_[static_cast<std::size_t>(i)];
    ++total_;
  }
  int32_t Count_Up_To(int32_t pos) const {
    int32_t s = 0;
    for (int32_t i = pos; i > 0; i -= i & -i) s += tree_[static_cast<std::size_t>(i)];
    return s;
  }
  // Position of the k-th inserted item in position order (1 <= k <= Total()).
  int32_t Kth(int32_t k) const {
    int32_t pos = 0;
    for (int32_t step = top_; step > 0; step >>= 1) {
      int32_t next = pos + step;
      if (next <= n_ && tree_[static_cast<std::size_t>(next)] < k) {
        pos = next;
        k -= tree_[static_cast<std::size_t>(next)];
      }
    }
    return pos + 1;
  }
  int32_t Total() const { return total_; }

 private:
  std::vector<int32_t> tree_;
  int32_t n_;
  int32_t top_ = 1;
  int32_t total_ = 0;
};

}  // namespace exchange_detail

// Returns the 0-based item numbers in the order the exchange sort leaves them.
// before(a, b) is a strict weak order on item numbers: true when item a comes before b.
template <typename Before>
std::vector<int32_t> Exchange_Sort_Order(int32_t n, Before before) {
  std::vector<int32_t> order(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int32_t i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  if (n < 2) return order;
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return before(a, b); });

  exchange_detail::Position_Counter smaller(n);
  std::vector<int32_t> group, moved_item, moved_slot, current;
  std::size_t g = 0;
  while (g < order.size()) {
    std::size_t e = g + 1;
    while (e < order.size() && !before(order[g], order[e])) ++e;
    if (e - g > 1) {
      // Equal keys: stable_sort left them in ascending original position (slot).
      group.assign(order.begin() + static_cast<std::ptrdiff_t>(g), order.begin() + static_cast<std::ptrdiff_t>(e));
      int32_t first_slot = group.front() + 1, last_slot = group.back() + 1;
      int32_t before_first = smaller.Count_Up_To(first_slot);
      int32_t total = smaller.Total();
      if (total > before_first) {
        int32_t before_last = smaller.Count_Up_To(last_slot);
        // Slots b(k) between the first and the last item: the first item moves into a slot
        // among the others. The moved items' slots grow with k.
        moved_item.clear();
        moved_slot.clear();
        std::size_t oi = 0, mi = 0;
        for (int32_t k = before_first + 1; k <= before_last; ++k) {
          int32_t slot = smaller.Kth(k);
          int32_t head;
          if (mi < moved_item.size() && (oi >= group.size() || moved_slot[mi] < group[oi] + 1)) {
            head = moved_item[mi++];
          } else {
            head = group[oi++];
          }
          moved_item.push_back(head);
          moved_slot.push_back(slot);
        }
        current.clear();
        while (oi < group.size() || mi < moved_item.size()) {
          if (mi >= moved_item.size() || (oi < group.size() && group[oi] + 1 < moved_slot[mi])) {
            current.push_back(group[oi++]);
          } else {
            current.push_back(moved_item[mi++]);
          }
        }
        // Slots b(k) behind the last item: each pass moves the first item to the end.
        std::size_t turns = static_cast<std::size_t>(total - before_last) % current.size();
        std::rotate(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(turns), current.end());
        std::copy(current.begin(), current.end(), order.begin() + static_cast<std::ptrdiff_t>(g));
      }
    }
    for (std::size_t t = g; t < e; ++t) smaller.Insert(order[t] + 1);
    g = e;
  }
  return order;
}

// The same procedure when items also swap on equal keys (swap unless item i comes strictly
// before item j): every pass moves the leading run of equal items one slot on together,
// and a key's items leave, once they are the smallest left, from the last one back. So
// equal items end in reverse input order.
template <typename Before>
std::vector<int32_t> Exchange_Sort_Order_Swap_Equal(int32_t n, Before before) {
  std::vector<int32_t> order(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int32_t i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = n - 1 - i;
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return before(a, b); });
  return order;
}

}  // namespace vx
