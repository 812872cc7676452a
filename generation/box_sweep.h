#pragma once
// Pairs of segments whose bounding boxes overlap, found by a sweep in x. The geometric
// tests of the generation report a meeting only when the meeting point lies within the x
// and y ranges of both segments, so segments whose boxes are apart never meet: skipping
// them changes no result, only the running time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vx {

struct Seg_Box {
  double Min_X = 0, Max_X = 0, Min_Y = 0, Max_Y = 0;
  int32_t Id = 0;
};

// The box of the ranges the geometry routines test (std::min / std::max of the two ends,
// as they compute them). false when a bound is NaN: such a range holds no point.
inline bool Seg_Box_Of(double x1, double y1, double x2, double y2, int32_t id, Seg_Box& box) {
  box.Min_X = std::min(x1, x2);
  box.Max_X = std::max(x1, x2);
  box.Min_Y = std::min(y1, y2);
  box.Max_Y = std::max(y1, y2);
  box.Id = id;
  return !(std::isnan(box.Min_X) || std::isnan(box.Max_X) || std::isnan(box.Min_Y) || std::isnan(box.Max_Y));
}

// Calls visit(id_a, id_b) once for every pair of boxes that overlap (bounds inclusive),
// in no particular order; stops when visit returns true. Reorders `boxes`.
template <typename Visit>
void Overlapping_Box_Pairs(std::vector<Seg_Box>& boxes, Visit visit) {
  std::sort(boxes.begin(), boxes.end(), [](const Seg_Box& a, const Seg_Box& b) { return a.Min_X < b.Min_X; });
  std::vector<const Seg_Box*> active;
  for (const Seg_Box& cur : boxes) {
    std::size_t keep = 0;
    for (std::size_t t = 0; t < active.size(); ++t) {
      const Seg_Box* a = active[t];
      if (a->Max_X < cur.Min_X) continue;
      active[keep++] = a;
      if (a->Min_Y <= cur.Max_Y && cur.Min_Y <= a->Max_Y) {
        if (visit(a->Id, cur.Id)) return;
      }
    }
    active.resize(keep);
    active.push_back(&cur);
  }
}

}  // namespace vx
