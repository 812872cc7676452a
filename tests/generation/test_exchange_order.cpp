// The fast exchange-sort orders against the literal quadratic procedures.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "generation/exchange_order.h"

namespace vx {
namespace {

// for i < j: swap when item j comes strictly before item i (or, swap_equal, unless item i
// comes strictly before item j).
std::vector<int32_t> Literal_Exchange(const std::vector<int>& keys, bool swap_equal) {
  std::vector<int32_t> a(keys.size());
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<int32_t>(i);
  for (std::size_t i = 0; i + 1 < a.size(); ++i)
    for (std::size_t j = i + 1; j < a.size(); ++j) {
      bool swap = swap_equal ? !(keys[a[i]] < keys[a[j]]) : keys[a[j]] < keys[a[i]];
      if (swap) std::swap(a[i], a[j]);
    }
  return a;
}

TEST(ExchangeOrder, EqualItemsTakeTheOrderOfTheLiteralProcedure) {
  // 5, 3x, 3y, 1: the pass from 5 moves 3x onto the slot of 1, behind 3y.
  std::vector<int> keys{5, 3, 3, 1};
  auto order = Exchange_Sort_Order(4, [&](int32_t a, int32_t b) { return keys[a] < keys[b]; });
  EXPECT_EQ(order, (std::vector<int32_t>{3, 2, 1, 0}));
  EXPECT_EQ(order, Literal_Exchange(keys, false));
}

struct Random_Case {
  int size_max;
  int key_max;
  int runs;
};

class ExchangeOrderRandom : public ::testing::TestWithParam<Random_Case> {};

TEST_P(ExchangeOrderRandom, MatchesTheLiteralProcedure) {
  const Random_Case c = GetParam();
  std::mt19937 rng(1234u + static_cast<unsigned>(c.size_max * 31 + c.key_max));
  for (int run = 0; run < c.runs; ++run) {
    int n = std::uniform_int_distribution<int>(0, c.size_max)(rng);
    std::vector<int> keys(static_cast<std::size_t>(n));
    for (int& k : keys) k = std::uniform_int_distribution<int>(0, c.key_max)(rng);
    auto before = [&](int32_t a, int32_t b) { return keys[a] < keys[b]; };
    ASSERT_EQ(Exchange_Sort_Order(n, before), Literal_Exchange(keys, false)) << "run " << run;
    ASSERT_EQ(Exchange_Sort_Order_Swap_Equal(n, before), Literal_Exchange(keys, true)) << "run " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ExchangeOrderRandom,
                         ::testing::Values(Random_Case{6, 2, 2000},     // tiny, nearly all ties
                                           Random_Case{40, 4, 1000},    // many long tie runs
                                           Random_Case{120, 30, 300},   // mixed
                                           Random_Case{400, 400, 40})); // few ties

}  // namespace
}  // namespace vx
