#include "generation/holes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "core/geometry.h"
#include "generation/box_sweep.h"
#include "generation/exchange_order.h"
#include "generation/gen_state.h"

namespace vx {
namespace {

struct T_Nest_Ring {
  int32_t Object_Id = 0;
  uint8_t Grouped = 0;
  int32_t Work_Index = 0;
  int32_t First_Member = 0, Last_Member = 0;
};

struct T_Nest_Member {
  int32_t Ring = 0;
  int32_t Work_Point = 0;
  int32_t Point = 0;  // place of the vertex in Nest_Points, later in Nest_Sweep_Points
};

struct T_Nest_Point {
  double X = 0, Y = 0;
  int32_t Member = 0;
};

struct T_Nest_Group {
  int32_t Outer_Ring = 0;
  uint8_t Has_Holes = 0;
  int32_t First_Member = 0, Last_Member = 0;
};

struct T_Nest_Table_Entry {
  int32_t Ring = 0;
  int32_t Rank = 0;  // never above the ring count, so no 16-bit wrap to guard
  int32_t First_Member = 0, Last_Member = 0;
};

struct T_Nest_Tree_Node {
  int32_t Table_Index = 0;
  int32_t Point_Count = 0;
  int32_t Depth = 0;
  uint8_t Branching = 0;
  int32_t Parent = 0;
  int32_t Child_Count = 0;
  int32_t First_Child = 0, Next_Sibling = 0;
  uint8_t Done = 0;
};

// The step's tables; all 1-based (element 0 unused).
std::vector<T_Nest_Ring> Nest_Rings;
int32_t Nest_Ring_Count = 0;
std::vector<T_Nest_Member> Nest_Ring_Members;
std::vector<T_Nest_Point> Nest_Points;
int32_t Nest_Point_Count = 0;
std::vector<T_Nest_Group> Nest_Groups;
int32_t Nest_Group_Count = 0;
std::vector<int32_t> Nest_Group_Members;
int32_t Nest_Group_Member_Count = 0;

void Release_Tables() {
  std::vector<T_Nest_Group>().swap(Nest_Groups);
  std::vector<T_Nest_Ring>().swap(Nest_Rings);
  std::vector<T_Nest_Point>().swap(Nest_Points);
  std::vector<int32_t>().swap(Nest_Group_Members);
  Nest_Group_Count = Nest_Ring_Count = Nest_Point_Count = Nest_Group_Member_Count = 0;
}

// Ascending x, then ascending y; equal vertices end in reverse order, as the exchange sort
// that swaps on equality leaves them. Sorts the vertices of both entries.
void Scan_Sort_X(std::vector<T_Nest_Point>& pts, int32_t n) {
  std::vector<int32_t> order = Exchange_Sort_Order_Swap_Equal(n, [&](int32_t a, int32_t b) {
    const T_Nest_Point& p = pts[static_cast<std::size_t>(a) + 1];
    const T_Nest_Point& q = pts[static_cast<std::size_t>(b) + 1];
    return p.X < q.X || (p.X == q.X && p.Y < q.Y);
  });
  std::vector<T_Nest_Point> sorted(pts.size());
  for (int32_t t = 0; t < n; ++t) sorted[static_cast<std::size_t>(t) + 1] = pts[static_cast<std::size_t>(order[t]) + 1];
  for (int32_t t = 1; t <= n; ++t) pts[static_cast<std::size_t>(t)] = sorted[static_cast<std::size_t>(t)];
}

// Runs of records with exactly the same value (Y, or X) in their current order: the k-th
// record after the run's first gets the first's value + delta * k.
void Separate_Equal(std::vector<T_Nest_Point>& pts, int32_t n, double delta, bool on_y) {
  auto val = [&](int32_t i) -> double& { return on_y ? pts[static_cast<std::size_t>(i)].Y : pts[static_cast<std::size_t>(i)].X; };
  int32_t i = 1;
  while (i <= n) {
    double v0 = val(i);
    int32_t j = i + 1;
    while (j <= n && val(j) == v0) {
      val(j) = v0 + delta * (j - i);
      ++j;
    }
    i = j;
  }
}

// The first entry nudges by 0.00001, the sweep of the second by 0.0001; Y first, then X.
void Poly_Separate_Equal_Y(std::vector<T_Nest_Point>& pts, int32_t n) { Separate_Equal(pts, n, 0.00001, true); }
void Poly_Separate_Equal_X(std::vector<T_Nest_Point>& pts, int32_t n) { Separate_Equal(pts, n, 0.00001, false); }
void Scan_Separate_Equal_Y(std::vector<T_Nest_Point>& pts, int32_t n) { Separate_Equal(pts, n, 0.0001, true); }
void Scan_Separate_Equal_X(std::vector<T_Nest_Point>& pts, int32_t n) { Separate_Equal(pts, n, 0.0001, false); }

// The bucket of x among `count` buckets of width 1 / scale from min_x, clamped to them.
int32_t X_Bucket(double x, double min_x, double scale, int32_t count) {
  double b = std::floor((x - min_x) * scale);
  if (!(b >= 0)) return 0;
  if (b >= count - 1) return count - 1;
  return static_cast<int32_t>(b);
}

// A ring's vertices as the ray test sees them, with an index of its edges by x for rings
// tested often. Coordinates come from `pts` at each member's Point.
class Ring_Shape {
 public:
  void Build(const std::vector<T_Nest_Point>& pts, int32_t first_member, int32_t last_member) {
    xs_.clear();
    ys_.clear();
    extent_known_ = false;
    for (int32_t m = first_member; m <= last_member; ++m) {
      const T_Nest_Point& p = pts[static_cast<std::size_t>(Nest_Ring_Members[static_cast<std::size_t>(m)].Point)];
      xs_.push_back(p.X);
      ys_.push_back(p.Y);
    }
    int32_t n = static_cast<int32_t>(xs_.size());
    buckets_.clear();
    long_edges_.clear();
    if (n == 0) return;
    min_x_ = *std::min_element(xs_.begin(), xs_.end());
    max_x_ = *std::max_element(xs_.begin(), xs_.end());
    extent_known_ = std::all_of(xs_.begin(), xs_.end(), [](double x) { return std::isfinite(x); });
    indexed_ = n >= 32 && std::isfinite(min_x_) && std::isfinite(max_x_) && max_x_ > min_x_;
    if (!indexed_) return;
    bucket_count_ = n / 4;
    scale_ = bucket_count_ / (max_x_ - min_x_);
    buckets_.assign(static_cast<std::size_t>(bucket_count_), {});
    for (int32_t e = 0; e < n; ++e) {
      int32_t f = e + 1 == n ? 0 : e + 1;
      double lo = std::min(xs_[e], xs_[f]), hi = std::max(xs_[e], xs_[f]);
      if (std::isnan(lo) || std::isnan(hi)) {
        long_edges_.push_back(e);
        continue;
      }
      int32_t b0 = Bucket(lo), b1 = Bucket(hi);
      if (b1 - b0 > 16) {
        long_edges_.push_back(e);
        continue;
      }
      for (int32_t b = b0; b <= b1; ++b) buckets_[static_cast<std::size_t>(b)].push_back(e);
    }
  }

  int32_t Vertex_Count() const { return static_cast<int32_t>(xs_.size()); }

  // Contains is false for every point outside [Min_X, Max_X] when Extent_Known (all the
  // ring's x are finite numbers).
  bool Extent_Known() const { return extent_known_; }
  double Min_X() const { return min_x_; }
  double Max_X() const { return max_x_; }

  // The downward ray test: inside when an odd number of edges cross strictly below P.
  bool Contains(double px, double py, double& nearest) const {
    nearest = 1E10;
    int32_t n = Vertex_Count();
    if (n < 3) return false;
    int32_t count = 0;
    auto edge = [&](int32_t e) {
      int32_t f = e + 1 == n ? 0 : e + 1;
      double ux = xs_[e], uy = ys_[e], vx = xs_[f], vy = ys_[f];
      if ((px < ux && px < vx) || (px > ux && px > vx)) return;
      double yc;
      if (uy == vy) {
        yc = uy;
      } else if (ux == vx) {
        return;  // vertical: no crossing point to take, and no division by zero
      } else {
        double s = (vy - uy) / (vx - ux);
        yc = px * s + (uy - ux * s);
      }
      if (yc > py) {
        ++count;
        if (yc < nearest) nearest = yc;
      }
    };
    if (!indexed_) {
      for (int32_t e = 0; e < n; ++e) edge(e);
    } else {
      // Edges whose x range holds px are all in px's bucket or among the long ones.
      if (px < min_x_ || px > max_x_) return false;
      for (int32_t e : buckets_[static_cast<std::size_t>(Bucket(px))]) edge(e);
      for (int32_t e : long_edges_) edge(e);
    }
    return count % 2 == 1 && nearest < 1E10;
  }

 private:
  int32_t Bucket(double x) const { return X_Bucket(x, min_x_, scale_, bucket_count_); }

  std::vector<double> xs_, ys_;
  std::vector<std::vector<int32_t>> buckets_;
  std::vector<int32_t> long_edges_;
  double min_x_ = 0, max_x_ = 0, scale_ = 0;
  int32_t bucket_count_ = 0;
  bool indexed_ = false;
  bool extent_known_ = false;
};

// The tree's nodes by the x range of their rings, so that a point meets only the rings that
// can hold it. Candidates come back in node order, the order the search goes through them.
class Node_Index {
 public:
  void Reset(double min_x, double max_x, int32_t expected) {
    wide_.clear();
    buckets_.clear();
    on_ = std::isfinite(min_x) && std::isfinite(max_x) && max_x > min_x && expected > 0;
    if (!on_) return;
    min_x_ = min_x;
    count_ = std::max(1, expected);
    scale_ = count_ / (max_x - min_x);
    buckets_.assign(static_cast<std::size_t>(count_), {});
  }

  void Add(int32_t node, const Ring_Shape& s) {
    if (!on_ || !s.Extent_Known()) {
      wide_.push_back(node);
      return;
    }
    int32_t b0 = Bucket(s.Min_X()), b1 = Bucket(s.Max_X());
    if (b1 - b0 > 16) {
      wide_.push_back(node);
      return;
    }
    for (int32_t b = b0; b <= b1; ++b) buckets_[static_cast<std::size_t>(b)].push_back(node);
  }

  // Nodes that may hold a point at x, in rising node order; every node when x is not a number.
  void Candidates(double x, int32_t node_count, std::vector<int32_t>& out) const {
    out.clear();
    if (!on_ || std::isnan(x)) {
      for (int32_t n = 1; n <= node_count; ++n) out.push_back(n);
      return;
    }
    const std::vector<int32_t>& bucket = buckets_[static_cast<std::size_t>(Bucket(x))];
    out.reserve(bucket.size() + wide_.size());
    std::merge(bucket.begin(), bucket.end(), wide_.begin(), wide_.end(), std::back_inserter(out));
  }

 private:
  int32_t Bucket(double x) const { return X_Bucket(x, min_x_, scale_, count_); }

  bool on_ = false;
  double min_x_ = 0, scale_ = 0;
  int32_t count_ = 0;
  std::vector<std::vector<int32_t>> buckets_;
  std::vector<int32_t> wide_;
};

// Any edge of one ring crossing or touching an edge of a later ring (codes 2 and 3).
bool Rings_Cross_Check() {
  std::vector<Seg_Box> boxes;
  boxes.reserve(static_cast<std::size_t>(Nest_Point_Count));
  struct Edge {
    int32_t Ring, A, B;  // member numbers of its two ends
  };
  std::vector<Edge> edges;
  for (int32_t r = 1; r <= Nest_Ring_Count; ++r) {
    const T_Nest_Ring& ring = Nest_Rings[static_cast<std::size_t>(r)];
    if (ring.First_Member == ring.Last_Member) continue;
    for (int32_t m = ring.First_Member; m <= ring.Last_Member; ++m) {
      int32_t next = m == ring.Last_Member ? ring.First_Member : m + 1;
      edges.push_back({r, m, next});
    }
  }
  auto at = [&](int32_t member) -> const T_Work_Point& {
    return Gs.Work_Points[Nest_Ring_Members[static_cast<std::size_t>(member)].Work_Point];
  };
  for (std::size_t e = 0; e < edges.size(); ++e) {
    const T_Work_Point& a = at(edges[e].A);
    const T_Work_Point& b = at(edges[e].B);
    Seg_Box box;
    if (Seg_Box_Of(a.X, a.Y, b.X, b.Y, static_cast<int32_t>(e), box)) boxes.push_back(box);
  }
  bool crossing = false;
  Overlapping_Box_Pairs(boxes, [&](int32_t i, int32_t j) {
    const Edge* e1 = &edges[static_cast<std::size_t>(i)];
    const Edge* e2 = &edges[static_cast<std::size_t>(j)];
    if (e1->Ring == e2->Ring) return false;
    if (e1->Ring > e2->Ring) std::swap(e1, e2);  // the earlier ring's edge first
    const T_Work_Point &a1 = at(e1->A), &b1 = at(e1->B), &a2 = at(e2->A), &b2 = at(e2->B);
    int16_t code = 0;
    double xi = 0, yi = 0;
    Segments_Intersect(a1.X, a1.Y, b1.X, b1.Y, a2.X, a2.Y, b2.X, b2.Y, code, xi, yi);
    crossing = code == 2 || code == 3;
    return crossing;
  });
  return crossing;
}

}  // namespace

namespace {

// true when two rings cross or touch; otherwise the sorted vertices are made distinct.
bool Poly_Check_And_Separate() {
  if (Rings_Cross_Check()) return true;
  Poly_Separate_Equal_Y(Nest_Points, Nest_Point_Count);
  Poly_Separate_Equal_X(Nest_Points, Nest_Point_Count);
  return false;
}

}  // namespace

void Poly_Hole_Groups_Build(int16_t& has_rings, int16_t& err_code) {
  has_rings = 0;
  err_code = 0;
  Nest_Rings.assign(1, T_Nest_Ring{});
  Nest_Ring_Count = 0;
  int32_t total = 0;
  for (int32_t i = 1; i <= Gs.Work_Object_Count; ++i) {
    const T_Work_Object& o = Gs.Work_Objects[i];
    if (!o.Attr->Imbrication.empty()) continue;
    T_Nest_Ring ring;
    ring.Object_Id = o.Object_Id;
    ring.Work_Index = i;
    Nest_Rings.push_back(ring);
    ++Nest_Ring_Count;
    has_rings = 1;
    total += o.Point_Count;
  }
  if (Nest_Ring_Count == 0) {
    Release_Tables();
    return;
  }

  Nest_Ring_Members.assign(static_cast<std::size_t>(total) + 1, T_Nest_Member{});
  Nest_Points.assign(static_cast<std::size_t>(total) + 2, T_Nest_Point{});
  int32_t k = 0;
  for (int32_t r = 1; r <= Nest_Ring_Count; ++r) {
    T_Nest_Ring& ring = Nest_Rings[static_cast<std::size_t>(r)];
    const T_Work_Object& o = Gs.Work_Objects[ring.Work_Index];
    for (int32_t p = o.First_Point; p <= o.Last_Point; ++p) {
      ++k;
      if (p == o.First_Point) ring.First_Member = k;
      ring.Last_Member = k;
      Nest_Ring_Members[static_cast<std::size_t>(k)] = {r, p, k};
      Nest_Points[static_cast<std::size_t>(k)] = {Gs.Work_Points[p].X, Gs.Work_Points[p].Y, k};
    }
  }
  Nest_Point_Count = k;

  Scan_Sort_X(Nest_Points, Nest_Point_Count);
  for (int32_t t = 1; t <= Nest_Point_Count; ++t)
    Nest_Ring_Members[static_cast<std::size_t>(Nest_Points[static_cast<std::size_t>(t)].Member)].Point = t;

  if (Nest_Ring_Count > 1 && Poly_Check_And_Separate()) {
    err_code = 4;
    Release_Tables();
    return;
  }

  // Grouping by containment of each ring's first vertex.
  Nest_Groups.assign(1, T_Nest_Group{});
  Nest_Group_Count = 0;
  Nest_Group_Members.assign(static_cast<std::size_t>(Nest_Ring_Count) + 1, 0);
  Nest_Group_Member_Count = 0;
  std::vector<uint8_t> is_outer(static_cast<std::size_t>(Nest_Ring_Count) + 1, 0);
  std::vector<uint8_t> is_member(static_cast<std::size_t>(Nest_Ring_Count) + 1, 0);
  auto ring_of_point = [&](int32_t t) {
    return Nest_Ring_Members[static_cast<std::size_t>(Nest_Points[static_cast<std::size_t>(t)].Member)].Ring;
  };
  int32_t outer = ring_of_point(1);
  Nest_Rings[static_cast<std::size_t>(outer)].Grouped = 1;
  int32_t cursor = 2;
  Ring_Shape shape;
  // The rings by the x of their first vertex, so that an outer ring meets only those in
  // its x range; a ring whose x is not a number is met by every outer ring.
  auto first_point = [&](int32_t c) -> const T_Nest_Point& {
    return Nest_Points[static_cast<std::size_t>(
        Nest_Ring_Members[static_cast<std::size_t>(Nest_Rings[static_cast<std::size_t>(c)].First_Member)].Point)];
  };
  std::vector<std::pair<double, int32_t>> by_x;
  std::vector<int32_t> unplaced_x, candidates;
  for (int32_t c = 1; c <= Nest_Ring_Count; ++c) {
    double x = first_point(c).X;
    if (std::isnan(x))
      unplaced_x.push_back(c);
    else
      by_x.push_back({x, c});
  }
  std::sort(by_x.begin(), by_x.end());
  for (;;) {
    ++Nest_Group_Count;
    T_Nest_Group group;
    group.Outer_Ring = outer;
    is_outer[static_cast<std::size_t>(outer)] = 1;
    const T_Nest_Ring& outer_ring = Nest_Rings[static_cast<std::size_t>(outer)];
    if (Gs.Work_Objects[outer_ring.Work_Index].Point_Count >= 3) {
      shape.Build(Nest_Points, outer_ring.First_Member, outer_ring.Last_Member);
      candidates.clear();
      if (shape.Extent_Known()) {
        auto lo = std::lower_bound(by_x.begin(), by_x.end(), std::make_pair(shape.Min_X(), INT32_MIN));
        auto hi = std::upper_bound(by_x.begin(), by_x.end(), std::make_pair(shape.Max_X(), INT32_MAX));
        for (auto it = lo; it < hi; ++it) candidates.push_back(it->second);
        candidates.insert(candidates.end(), unplaced_x.begin(), unplaced_x.end());
        std::sort(candidates.begin(), candidates.end());
      } else {
        for (int32_t c = 1; c <= Nest_Ring_Count; ++c) candidates.push_back(c);
      }
      for (int32_t c : candidates) {
        T_Nest_Ring& ring = Nest_Rings[static_cast<std::size_t>(c)];
        if (c == outer || ring.Grouped) continue;
        // Poly_Contains_Poly: the current position of the ring's first vertex.
        const T_Nest_Point& p = first_point(c);
        double nearest = 0;
        if (!shape.Contains(p.X, p.Y, nearest)) continue;
        ring.Grouped = 1;
        Nest_Group_Members[static_cast<std::size_t>(++Nest_Group_Member_Count)] = c;
        is_member[static_cast<std::size_t>(c)] = 1;
        if (group.Has_Holes == 0) group.First_Member = Nest_Group_Member_Count;
        group.Last_Member = Nest_Group_Member_Count;
        group.Has_Holes = 1;
      }
    }
    Nest_Groups.push_back(group);
    // The next outer ring: the first vertex on, in sorted order, of a ring not yet placed.
    // Rings only ever become placed, so the search goes on from where it stopped.
    while (cursor <= Nest_Point_Count) {
      int32_t r = ring_of_point(cursor);
      if (!is_outer[static_cast<std::size_t>(r)] && !is_member[static_cast<std::size_t>(r)]) break;
      ++cursor;
    }
    if (cursor > Nest_Point_Count) break;
    outer = ring_of_point(cursor);
  }
  std::vector<T_Nest_Point>().swap(Nest_Points);
  Nest_Point_Count = 0;
}

namespace {

// Nest_Tree_Build: the nesting tree of one group, rings met west to east; each hangs
// below the innermost ring already in the tree around it.
void Nest_Tree_Build(const std::vector<T_Nest_Table_Entry>& Nest_Ring_Table, int32_t Nest_Ring_Table_Count,
                     const std::vector<T_Nest_Point>& Nest_Sweep_Points, int32_t Nest_Sweep_Count,
                     const std::vector<int32_t>& entry_of_point, std::vector<T_Nest_Tree_Node>& Nest_Tree_Nodes,
                     std::vector<Ring_Shape>& shapes) {
  Nest_Tree_Nodes.assign(2, T_Nest_Tree_Node{});
  Nest_Tree_Nodes[1].Table_Index = 1;
  Nest_Tree_Nodes[1].Point_Count = Nest_Ring_Table[1].Last_Member - Nest_Ring_Table[1].First_Member + 1;
  Nest_Tree_Nodes[1].Depth = 1;
  std::vector<int32_t> node_of_entry(static_cast<std::size_t>(Nest_Ring_Table_Count) + 1, 0);
  std::vector<int32_t> last_child(2, 0);
  node_of_entry[1] = 1;
  shapes.assign(static_cast<std::size_t>(Nest_Ring_Table_Count) + 1, Ring_Shape{});
  shapes[1].Build(Nest_Sweep_Points, Nest_Ring_Table[1].First_Member, Nest_Ring_Table[1].Last_Member);
  // The buckets are about as wide as the rings usually are (the median width).
  constexpr double Inf = std::numeric_limits<double>::infinity();
  double min_x = Inf, max_x = -Inf;
  std::vector<double> ring_lo(static_cast<std::size_t>(Nest_Ring_Table_Count) + 1, Inf),
      ring_hi(static_cast<std::size_t>(Nest_Ring_Table_Count) + 1, -Inf);
  for (int32_t k = 1; k <= Nest_Sweep_Count; ++k) {
    double x = Nest_Sweep_Points[static_cast<std::size_t>(k)].X;
    int32_t t = entry_of_point[static_cast<std::size_t>(k)];
    if (!std::isfinite(x)) continue;
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    ring_lo[static_cast<std::size_t>(t)] = std::min(ring_lo[static_cast<std::size_t>(t)], x);
    ring_hi[static_cast<std::size_t>(t)] = std::max(ring_hi[static_cast<std::size_t>(t)], x);
  }
  std::vector<double> widths;
  for (int32_t t = 1; t <= Nest_Ring_Table_Count; ++t)
    if (ring_hi[static_cast<std::size_t>(t)] > ring_lo[static_cast<std::size_t>(t)])
      widths.push_back(ring_hi[static_cast<std::size_t>(t)] - ring_lo[static_cast<std::size_t>(t)]);
  int32_t buckets = 1;
  if (!widths.empty() && max_x > min_x) {
    auto mid = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
    std::nth_element(widths.begin(), mid, widths.end());
    double b = (max_x - min_x) / *mid;
    buckets = b >= 4.0 * Nest_Ring_Table_Count ? 4 * Nest_Ring_Table_Count : std::max(1, static_cast<int32_t>(b));
  }
  Node_Index index;
  index.Reset(min_x, max_x, buckets);
  index.Add(1, shapes[1]);
  std::vector<int32_t> candidates;
  // Sweep_Ring_Locate: the sweep points in sorted order; the first one met of a ring not
  // yet in the tree is its most western vertex.
  for (int32_t k = 2; k <= Nest_Sweep_Count; ++k) {
    int32_t t = entry_of_point[static_cast<std::size_t>(k)];
    if (t == 0 || node_of_entry[static_cast<std::size_t>(t)] != 0) continue;
    const T_Nest_Point& p = Nest_Sweep_Points[static_cast<std::size_t>(k)];
    // Sweep_Container_Find: the innermost ring already in the tree around the point.
    double best = 1E10;
    int32_t container = 0;
    index.Candidates(p.X, static_cast<int32_t>(Nest_Tree_Nodes.size()) - 1, candidates);
    for (int32_t n : candidates) {
      const Ring_Shape& s = shapes[static_cast<std::size_t>(Nest_Tree_Nodes[static_cast<std::size_t>(n)].Table_Index)];
      if (s.Vertex_Count() < 3) continue;
      double nearest = 0;
      if (s.Contains(p.X, p.Y, nearest) && nearest < best) {
        best = nearest;
        container = Nest_Tree_Nodes[static_cast<std::size_t>(n)].Table_Index;
      }
    }
    int32_t n = static_cast<int32_t>(Nest_Tree_Nodes.size());
    T_Nest_Tree_Node node;
    node.Table_Index = t;
    node.Point_Count = Nest_Ring_Table[static_cast<std::size_t>(t)].Last_Member - Nest_Ring_Table[static_cast<std::size_t>(t)].First_Member + 1;
    int32_t parent = container == 0 ? 1 : node_of_entry[static_cast<std::size_t>(container)];
    if (parent == 0) parent = 1;
    Nest_Tree_Nodes.push_back(node);
    last_child.push_back(0);
    node_of_entry[static_cast<std::size_t>(t)] = n;
    shapes[static_cast<std::size_t>(t)].Build(Nest_Sweep_Points, Nest_Ring_Table[static_cast<std::size_t>(t)].First_Member,
                                              Nest_Ring_Table[static_cast<std::size_t>(t)].Last_Member);
    index.Add(n, shapes[static_cast<std::size_t>(t)]);
    T_Nest_Tree_Node& pn = Nest_Tree_Nodes[static_cast<std::size_t>(parent)];
    ++pn.Child_Count;
    if (pn.Child_Count > 1) {
      pn.Branching = 1;
      Nest_Tree_Nodes[static_cast<std::size_t>(last_child[static_cast<std::size_t>(parent)])].Next_Sibling = n;
    } else {
      pn.First_Child = n;
    }
    last_child[static_cast<std::size_t>(parent)] = n;
    Nest_Tree_Nodes[static_cast<std::size_t>(n)].Parent = parent;
    Nest_Tree_Nodes[static_cast<std::size_t>(n)].Depth = pn.Depth + 1;
  }
}

}  // namespace

void Poly_Holes_Rank() {
  std::vector<T_Nest_Table_Entry> Nest_Ring_Table;
  std::vector<T_Nest_Point> Nest_Sweep_Points;
  std::vector<T_Nest_Tree_Node> Nest_Tree_Nodes;
  std::vector<Ring_Shape> shapes;
  for (int32_t g = 1; g <= Nest_Group_Count; ++g) {
    const T_Nest_Group& group = Nest_Groups[static_cast<std::size_t>(g)];
    Nest_Ring_Table.assign(1, T_Nest_Table_Entry{});
    auto add_entry = [&](int32_t ring) {
      const T_Nest_Ring& r = Nest_Rings[static_cast<std::size_t>(ring)];
      Nest_Ring_Table.push_back({ring, 0, r.First_Member, r.Last_Member});
    };
    add_entry(group.Outer_Ring);
    if (group.Has_Holes == 1)
      for (int32_t m = group.First_Member; m <= group.Last_Member; ++m) add_entry(Nest_Group_Members[static_cast<std::size_t>(m)]);
    int32_t Nest_Ring_Table_Count = static_cast<int32_t>(Nest_Ring_Table.size()) - 1;

    // Sweep points, fresh from set A, sorted and separated on their own.
    Nest_Sweep_Points.assign(1, T_Nest_Point{});
    for (int32_t t = 1; t <= Nest_Ring_Table_Count; ++t) {
      for (int32_t m = Nest_Ring_Table[static_cast<std::size_t>(t)].First_Member; m <= Nest_Ring_Table[static_cast<std::size_t>(t)].Last_Member; ++m) {
        const T_Work_Point& wp = Gs.Work_Points[Nest_Ring_Members[static_cast<std::size_t>(m)].Work_Point];
        Nest_Sweep_Points.push_back({wp.X, wp.Y, m});
      }
    }
    int32_t Nest_Sweep_Count = static_cast<int32_t>(Nest_Sweep_Points.size()) - 1;
    Nest_Sweep_Points.push_back(T_Nest_Point{});
    Scan_Sort_X(Nest_Sweep_Points, Nest_Sweep_Count);
    for (int32_t t = 1; t <= Nest_Sweep_Count; ++t)
      Nest_Ring_Members[static_cast<std::size_t>(Nest_Sweep_Points[static_cast<std::size_t>(t)].Member)].Point = t;
    Scan_Separate_Equal_Y(Nest_Sweep_Points, Nest_Sweep_Count);
    Scan_Separate_Equal_X(Nest_Sweep_Points, Nest_Sweep_Count);

    // Which table entry each sweep point belongs to.
    std::vector<int32_t> entry_of_point(static_cast<std::size_t>(Nest_Sweep_Count) + 1, 0);
    for (int32_t t = 1; t <= Nest_Ring_Table_Count; ++t)
      for (int32_t m = Nest_Ring_Table[static_cast<std::size_t>(t)].First_Member; m <= Nest_Ring_Table[static_cast<std::size_t>(t)].Last_Member; ++m)
        entry_of_point[static_cast<std::size_t>(Nest_Ring_Members[static_cast<std::size_t>(m)].Point)] = t;

    Nest_Tree_Build(Nest_Ring_Table, Nest_Ring_Table_Count, Nest_Sweep_Points, Nest_Sweep_Count, entry_of_point,
                    Nest_Tree_Nodes, shapes);

    // Nest_Ranks_Assign: deeper branching nodes first, chains from their bottom up, a
    // branching node after all its children.
    int32_t counter = 0;
    Nest_Tree_Nodes[1].Branching = 1;
    int32_t node_count = static_cast<int32_t>(Nest_Tree_Nodes.size()) - 1;
    auto rank_of = [&](int32_t n) -> int32_t& { return Nest_Ring_Table[static_cast<std::size_t>(Nest_Tree_Nodes[static_cast<std::size_t>(n)].Table_Index)].Rank; };
    for (;;) {
      int32_t depth = -1;
      for (int32_t n = 1; n <= node_count; ++n) {
        const T_Nest_Tree_Node& nd = Nest_Tree_Nodes[static_cast<std::size_t>(n)];
        if (nd.Branching && !nd.Done && nd.Depth > depth) depth = nd.Depth;
      }
      if (depth < 0) break;
      for (;;) {
        int32_t b = 0;
        for (int32_t n = 1; n <= node_count && b == 0; ++n) {
          const T_Nest_Tree_Node& nd = Nest_Tree_Nodes[static_cast<std::size_t>(n)];
          if (nd.Branching && !nd.Done && nd.Depth == depth) b = n;
        }
        if (b == 0) break;
        for (int32_t c = Nest_Tree_Nodes[static_cast<std::size_t>(b)].First_Child; c != 0; c = Nest_Tree_Nodes[static_cast<std::size_t>(c)].Next_Sibling) {
          T_Nest_Tree_Node& cn = Nest_Tree_Nodes[static_cast<std::size_t>(c)];
          if (cn.Done || cn.Point_Count < 3) continue;
          int32_t n = c;
          while (!Nest_Tree_Nodes[static_cast<std::size_t>(n)].Branching && Nest_Tree_Nodes[static_cast<std::size_t>(n)].First_Child != 0)
            n = Nest_Tree_Nodes[static_cast<std::size_t>(n)].First_Child;
          if (Nest_Tree_Nodes[static_cast<std::size_t>(n)].Branching) {
            if (n == c) continue;
            n = Nest_Tree_Nodes[static_cast<std::size_t>(n)].Parent;
          }
          for (;;) {
            T_Nest_Tree_Node& nn = Nest_Tree_Nodes[static_cast<std::size_t>(n)];
            if (nn.Point_Count < 3) {
              nn.Done = 1;
              n = nn.Parent;
              if (n == 0) break;
              Nest_Tree_Nodes[static_cast<std::size_t>(n)].Done = 1;
            } else {
              nn.Done = 1;
            }
            rank_of(n) = ++counter;
            int32_t parent = Nest_Tree_Nodes[static_cast<std::size_t>(n)].Parent;
            if (parent == 0 || Nest_Tree_Nodes[static_cast<std::size_t>(parent)].Branching) break;
            n = parent;
          }
        }
        T_Nest_Tree_Node& bn = Nest_Tree_Nodes[static_cast<std::size_t>(b)];
        bn.Done = 1;
        for (int32_t c = bn.First_Child; c != 0; c = Nest_Tree_Nodes[static_cast<std::size_t>(c)].Next_Sibling)
          Nest_Tree_Nodes[static_cast<std::size_t>(c)].Done = 1;
        rank_of(b) = ++counter;
      }
    }

    const int32_t group_id = Nest_Rings[static_cast<std::size_t>(group.Outer_Ring)].Object_Id;
    for (int32_t t = 1; t <= Nest_Ring_Table_Count; ++t) {
      T_Work_Object& o = Gs.Work_Objects[Nest_Rings[static_cast<std::size_t>(Nest_Ring_Table[static_cast<std::size_t>(t)].Ring)].Work_Index];
      o.Work_A = Nest_Ring_Table[static_cast<std::size_t>(t)].Rank;
      o.Work_B = group_id;
    }
  }
  Release_Tables();
}

}  // namespace vx
