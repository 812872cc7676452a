#pragma once
// The invariants of an object's point chain, checked after every edit: First_Point has no
// Prev, Last_Point no Next, Next and Prev agree, and the walk from the first point meets
// Point_Count distinct points and ends on Last_Point.
#include <gtest/gtest.h>

#include <set>

#include "core/state.h"

namespace vx::test {

inline ::testing::AssertionResult Chain_Sound(int32_t obj) {
  const T_Object& o = St.Objects[obj];
  if (o.Point_Count == 0) return ::testing::AssertionSuccess();
  if (St.Points[o.First_Point].Prev != 0) return ::testing::AssertionFailure() << "first point has a Prev";
  if (St.Points[o.Last_Point].Next != 0) return ::testing::AssertionFailure() << "last point has a Next";
  std::set<int32_t> seen;
  int32_t p = o.First_Point, prev = 0;
  for (;;) {
    if (p < 1 || p > St.Points_Used) return ::testing::AssertionFailure() << "link to point " << p;
    if (!seen.insert(p).second) return ::testing::AssertionFailure() << "point " << p << " met twice";
    if (St.Points[p].Prev != prev) return ::testing::AssertionFailure() << "Prev of " << p << " is not " << prev;
    if (p == o.Last_Point) break;
    prev = p;
    p = St.Points[p].Next;
  }
  if (static_cast<int32_t>(seen.size()) != o.Point_Count)
    return ::testing::AssertionFailure() << seen.size() << " points in the chain, Point_Count " << o.Point_Count;
  return ::testing::AssertionSuccess();
}

// The vertices of obj in chain order.
inline std::vector<std::pair<double, double>> Chain_Points(int32_t obj) {
  std::vector<std::pair<double, double>> v;
  const T_Object& o = St.Objects[obj];
  int32_t p = o.First_Point;
  for (int32_t n = 0; n < o.Point_Count && p != 0; ++n) {
    v.emplace_back(St.Points[p].X, St.Points[p].Y);
    if (p == o.Last_Point) break;
    p = St.Points[p].Next;
  }
  return v;
}

}  // namespace vx::test
