#pragma once
// The order an exchange sort leaves its items in, without its quadratic running time.
//
// The sorts of the generation are exchange sorts: for i = 1..n-1 and j = i+1..n, items i
// and j swap when item j comes strictly before item i. Items of different keys end sorted;
// items of equal key end in an order that depends on everything between them, and that
// order reaches the generated sources. It follows from two facts about pass i (the items
// of keys up to v move only among themselves, and of the slots held by keys below v the
// first is the one given up to position i):
//   - the slots of the items with a key below v lose their first slot in every pass, so
//     pass k gives up the k-th of their original slots, b(k);
//   - an item of key v moves only in a pass where it is the first item of key <= v, and
//     then it moves into the slot b(k).
// So from the first b(k) behind the first v-item on, pass k moves the v-item in the
// smallest slot still held into b(k). The slots given up are then, in order, the merge M
// of the v-items' slots and those b(k); the item in slot b(k) is the one that was in M[k],
// and the v-items end in the last slots of M. The tests hold this against the literal
// procedure.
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
  std::vector<int32_t> group, pos, current;
  std::size_t g = 0;
  while (g < order.size()) {
    std::size_t e = g + 1;
    while (e < order.size() && !before(order[g], order[e])) ++e;
    if (e - g > 1) {
      // Equal keys: stable_sort left them in ascending original position (slot).
      group.assign(order.begin() + static_cast<std::ptrdiff_t>(g), order.begin() + static_cast<std::ptrdiff_t>(e));
      const int32_t q = static_cast<int32_t>(group.size());
      const int32_t first_slot = group.front() + 1;
      const int32_t before_first = smaller.Count_Up_To(first_slot);
      const int32_t k_total = smaller.Total() - before_first;  // the slots b(k)
      if (k_total > 0) {
        // pos[j]: the place in M of the j-th v-item's slot (j = 1..q); pos[1] = 1.
        pos.assign(static_cast<std::size_t>(q) + 1, 0);
        for (int32_t j = 1; j <= q; ++j)
          pos[static_cast<std::size_t>(j)] = j + smaller.Count_Up_To(group[static_cast<std::size_t>(j) - 1] + 1) - before_first;
        // The item that ends in M[idx]: while M[idx] is b(k) with k = idx - j (j v-items
        // before it), it came from M[k]; jump over a run of such steps at once.
        auto item_at = [&](int32_t idx) {
          for (;;) {
            auto it = std::upper_bound(pos.begin() + 1, pos.end(), idx);
            int32_t j = static_cast<int32_t>(it - pos.begin()) - 1;
            int32_t pj = pos[static_cast<std::size_t>(j)];
            if (pj == idx) return group[static_cast<std::size_t>(j) - 1];
            int32_t steps = (idx - pj + j - 1) / j;
            idx -= steps * j;
          }
        };
        current.clear();
        for (int32_t idx = k_total + 1; idx <= k_total + q; ++idx) current.push_back(item_at(idx));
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
