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
  int32_t Group = 0;  // boxes of one nonzero group are never paired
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

namespace box_detail {

inline bool Overlap(const Seg_Box& a, const Seg_Box& b) {
  if (a.Group != 0 && a.Group == b.Group) return false;
  return a.Min_X <= b.Max_X && b.Min_X <= a.Max_X && a.Min_Y <= b.Max_Y && b.Min_Y <= a.Max_Y;
}

// The sweep in x: every box against the boxes still open at its west edge.
template <typename Visit>
bool Sweep_Pairs(std::vector<Seg_Box>& boxes, Visit& visit) {
  std::sort(boxes.begin(), boxes.end(), [](const Seg_Box& a, const Seg_Box& b) { return a.Min_X < b.Min_X; });
  std::vector<const Seg_Box*> active;
  for (const Seg_Box& cur : boxes) {
    std::size_t keep = 0;
    for (std::size_t t = 0; t < active.size(); ++t) {
      const Seg_Box* a = active[t];
      if (a->Max_X < cur.Min_X) continue;
      active[keep++] = a;
      if (Overlap(*a, cur)) {
        if (visit(a->Id, cur.Id)) return true;
      }
    }
    active.resize(keep);
    active.push_back(&cur);
  }
  return false;
}

}  // namespace box_detail

// Calls visit(id_a, id_b) once for every pair of boxes that overlap (bounds inclusive) and
// are not of one nonzero group, in no particular order; stops when visit returns true.
// Reorders `boxes`.
//
// The boxes go into a uniform grid about twice as fine as the typical box; a pair that
// overlaps is visited in the one cell that holds the south-west corner of the overlap,
// which both boxes cover. Boxes much larger than a cell are compared with all others.
template <typename Visit>
void Overlapping_Box_Pairs(std::vector<Seg_Box>& boxes, Visit visit) {
  const std::size_t n = boxes.size();
  if (n < 2) return;
  double min_x = boxes[0].Min_X, max_x = boxes[0].Max_X, min_y = boxes[0].Min_Y, max_y = boxes[0].Max_Y;
  double sum_w = 0, sum_h = 0;
  for (const Seg_Box& b : boxes) {
    min_x = std::min(min_x, b.Min_X);
    max_x = std::max(max_x, b.Max_X);
    min_y = std::min(min_y, b.Min_Y);
    max_y = std::max(max_y, b.Max_Y);
    sum_w += b.Max_X - b.Min_X;
    sum_h += b.Max_Y - b.Min_Y;
  }
  const double w = max_x - min_x, h = max_y - min_y;
  double cell = 2 * std::max(sum_w, sum_h) / static_cast<double>(n);
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h) || !(cell > 0) || !std::isfinite(cell)) {
    box_detail::Sweep_Pairs(boxes, visit);
    return;
  }
  // About one cell per box: more cells only cost memory to clear and walk.
  const double max_cells = static_cast<double>(n);
  if ((w / cell + 1) * (h / cell + 1) > max_cells) cell = std::sqrt(w * h / max_cells) * 1.01 + 1e-300;
  const int64_t gx = std::min<int64_t>(static_cast<int64_t>(w / cell) + 1, 1 << 20);
  const int64_t gy = std::min<int64_t>(static_cast<int64_t>(h / cell) + 1, 1 << 20);
  if (gx * gy > static_cast<int64_t>(2 * n) + 16) {
    box_detail::Sweep_Pairs(boxes, visit);
    return;
  }
  const double sx = static_cast<double>(gx) / w, sy = static_cast<double>(gy) / h;
  // The cell of a coordinate, clamped to the grid; the cast truncates, which is the floor
  // for the values left.
  auto col = [&](double x) {
    double c = (x - min_x) * sx;
    return !(c >= 0) ? int64_t{0} : (c >= static_cast<double>(gx - 1) ? gx - 1 : static_cast<int64_t>(c));
  };
  auto row = [&](double y) {
    double r = (y - min_y) * sy;
    return !(r >= 0) ? int64_t{0} : (r >= static_cast<double>(gy - 1) ? gy - 1 : static_cast<int64_t>(r));
  };
  // A box covering more cells than this is compared with every other box instead.
  constexpr int64_t Big_Span = 4096;
  auto span = [&](const Seg_Box& b) { return (col(b.Max_X) - col(b.Min_X) + 1) * (row(b.Max_Y) - row(b.Min_Y) + 1); };
  int64_t covered = 0, big_count = 0;
  for (const Seg_Box& b : boxes) {
    int64_t sp = span(b);
    if (sp > Big_Span)
      ++big_count;
    else
      covered += sp;
  }
  // Long boxes among short ones: the grid would hold too many copies (or compare too many
  // big boxes); the sweep costs less then.
  if (covered > 32 * static_cast<int64_t>(n) || covered >= (int64_t{1} << 31) || n >= (std::size_t{1} << 31) ||
      big_count * static_cast<int64_t>(n) > 64 * static_cast<int64_t>(n) + 4096) {
    box_detail::Sweep_Pairs(boxes, visit);
    return;
  }
  // The cells list their boxes by number.
  std::vector<std::size_t> big;
  std::vector<uint32_t> start(static_cast<std::size_t>(gx * gy) + 1, 0);
  std::vector<uint8_t> is_big(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const Seg_Box& b = boxes[i];
    if (span(b) > Big_Span) {
      big.push_back(i);
      is_big[i] = 1;
      continue;
    }
    for (int64_t r = row(b.Min_Y); r <= row(b.Max_Y); ++r)
      for (int64_t c = col(b.Min_X); c <= col(b.Max_X); ++c) ++start[static_cast<std::size_t>(r * gx + c) + 1];
  }
  for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  std::vector<uint32_t> members(start.back());
  // start[c + 1] moves from the first place of cell c to its end while the cell fills.
  for (std::size_t c = start.size() - 1; c > 0; --c) start[c] = start[c - 1];
  for (std::size_t i = 0; i < n; ++i) {
    if (is_big[i]) continue;
    const Seg_Box& b = boxes[i];
    for (int64_t r = row(b.Min_Y); r <= row(b.Max_Y); ++r)
      for (int64_t c = col(b.Min_X); c <= col(b.Max_X); ++c)
        members[start[static_cast<std::size_t>(r * gx + c) + 1]++] = static_cast<uint32_t>(i);
  }
  for (int64_t cell_no = 0; cell_no < gx * gy; ++cell_no) {
    const std::size_t from = start[static_cast<std::size_t>(cell_no)];
    const std::size_t to = start[static_cast<std::size_t>(cell_no) + 1];
    for (std::size_t s = from; s < to; ++s) {
      const Seg_Box& a = boxes[members[s]];
      for (std::size_t t = s + 1; t < to; ++t) {
        const Seg_Box& b = boxes[members[t]];
        if (!box_detail::Overlap(a, b)) continue;
        if (row(std::max(a.Min_Y, b.Min_Y)) * gx + col(std::max(a.Min_X, b.Min_X)) != cell_no) continue;
        if (visit(a.Id, b.Id)) return;
      }
    }
  }
  for (std::size_t bi = 0; bi < big.size(); ++bi) {
    const Seg_Box& a = boxes[big[bi]];
    for (std::size_t j = 0; j < n; ++j) {
      if (j == big[bi] || (is_big[j] && j < big[bi])) continue;
      if (box_detail::Overlap(a, boxes[j]) && visit(a.Id, boxes[j].Id)) return;
    }
  }
}

}  // namespace vx
