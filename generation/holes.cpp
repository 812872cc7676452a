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
  int32_t Place = 0;  // for the sort: its place before it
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
  bool numbers = true;
  for (int32_t t = 1; t <= n && numbers; ++t)
    numbers = !std::isnan(pts[static_cast<std::size_t>(t)].X) && !std::isnan(pts[static_cast<std::size_t>(t)].Y);
  if (numbers) {
    // Without NaN the order is total once the place breaks ties: the records are sorted in
    // place, which reads memory in runs rather than through an order array.
    for (int32_t t = 1; t <= n; ++t) pts[static_cast<std::size_t>(t)].Place = t;
    std::sort(pts.begin() + 1, pts.begin() + 1 + n, [](const T_Nest_Point& a, const T_Nest_Point& b) {
      if (a.X != b.X) return a.X < b.X;
      if (a.Y != b.Y) return a.Y < b.Y;
      return a.Place > b.Place;
    });
    return;
  }
  std::vector<int32_t> order = Exchange_Sort_Order_Swap_Equal(n, [&](int32_t a, int32_t b) {
    const T_Nest_Point& p = pts[static_cast<std::size_t>(a) + 1];
    const T_Nest_Point& q = pts[static_cast<std::size_t>(b) + 1];
    return p.X < q.X || (p.X == q.X && p.Y < q.Y);
  });
  std::vector<T_Nest_Point> sorted(pts.size());
  for (int32_t t = 0; t < n; ++t) sorted[static_cast<std::size_t>(t) + 1] = pts[static_cast<std::size_t>(order[t]) + 1];
  for (int32_t t = 1; t <= n; ++t) pts[static_cast<std::size_t>(t)] = sorted[static_cast<std::size_t>(t)];
}

// True when the x of the records 1..n rise strictly and every coordinate is a finite number:
// then no vertex shares its x with another, which the ring boxes below rely on.
bool Distinct_Finite_X(const std::vector<T_Nest_Point>& pts, int32_t n) {
  for (int32_t t = 1; t <= n; ++t) {
    const T_Nest_Point& p = pts[static_cast<std::size_t>(t)];
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
    if (t > 1 && !(pts[static_cast<std::size_t>(t) - 1].X < p.X)) return false;
  }
  return true;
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

// The bucket of x among `count` buckets of width 1 / scale from min_x, clamped to them. The
// cast truncates, which is the floor for the values left.
int32_t X_Bucket(double x, double min_x, double scale, int32_t count) {
  double b = (x - min_x) * scale;
  if (!(b >= 0)) return 0;
  if (b >= count - 1) return count - 1;
  return static_cast<int32_t>(b);
}

// A ring's vertices as the ray test sees them, with an index of its edges by x for rings
// tested often. The vertices are read where they lie; they must outlive the shape.
class Ring_Shape {
 public:
  void Build(const double* xs, const double* ys, int32_t n) {
    xs_ = xs;
    ys_ = ys;
    n_ = n;
    extent_known_ = false;
    finite_ = false;
    indexed_ = indexable_ = false;
    if (n == 0) return;
    min_x_ = *std::min_element(xs, xs + n);
    max_x_ = *std::max_element(xs, xs + n);
    extent_known_ = std::all_of(xs, xs + n, [](double x) { return std::isfinite(x); });
    Reach_Y();
    calls_ = 0;
    indexable_ = n >= 32 && std::isfinite(min_x_) && std::isfinite(max_x_) && max_x_ > min_x_;
    // With every x a number, the index changes which edges are looked at, not the answer:
    // it waits until the ring is tested a few times. Otherwise the index decides the answer
    // (a ring with x that are not numbers), so it is always made.
    if (indexable_ && !extent_known_) Index_Edges();
  }

  int32_t Vertex_Count() const { return n_; }

  // Contains is false for every point outside [Min_X, Max_X] when Extent_Known (all the
  // ring's x are finite numbers).
  bool Extent_Known() const { return extent_known_; }
  double Min_X() const { return min_x_; }
  double Max_X() const { return max_x_; }

  // When Finite (every coordinate a finite number), Contains is false for a point outside
  // [Min_X, Max_X] x [Low_Y, High_Y] whose x is none of the ring's vertex x: above High_Y no
  // edge crosses above the point, below Low_Y every edge met does, and those are even in
  // number. The bounds take in the rounding of the crossing height.
  bool Finite() const { return finite_; }
  double Low_Y() const { return low_y_; }
  double High_Y() const { return high_y_; }
  bool May_Hold(double x, double y) const {
    return !finite_ || (x >= min_x_ && x <= max_x_ && y >= low_y_ && y <= high_y_);
  }

  // The downward ray test: inside when an odd number of edges cross strictly below P.
  bool Contains(double px, double py, double& nearest) const {
    nearest = 1E10;
    int32_t n = n_;
    if (n < 3) return false;
    if (indexable_ && !indexed_ && ++calls_ > 2) Index_Edges();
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
      const int32_t b = Bucket(px);
      for (int32_t i = first_edge_[static_cast<std::size_t>(b)]; i < first_edge_[static_cast<std::size_t>(b) + 1]; ++i)
        edge(edges_[static_cast<std::size_t>(i)]);
      for (int32_t e : long_edges_) edge(e);
    }
    return count % 2 == 1 && nearest < 1E10;
  }

 private:
  int32_t Bucket(double x) const { return X_Bucket(x, min_x_, scale_, bucket_count_); }

  void Index_Edges() const {
    const int32_t n = n_;
    indexed_ = true;
    bucket_count_ = n / 4;
    scale_ = bucket_count_ / (max_x_ - min_x_);
    // Each edge in every bucket its x range meets, in edge order; counted first, then placed.
    first_edge_.assign(static_cast<std::size_t>(bucket_count_) + 1, 0);
    edges_.clear();
    long_edges_.clear();
    for (int pass = 0; pass < 2; ++pass) {
      for (int32_t e = 0; e < n; ++e) {
        int32_t f = e + 1 == n ? 0 : e + 1;
        double lo = std::min(xs_[e], xs_[f]), hi = std::max(xs_[e], xs_[f]);
        int32_t b0 = 0, b1 = -1;
        if (!std::isnan(lo) && !std::isnan(hi)) {
          b0 = Bucket(lo);
          b1 = Bucket(hi);
        }
        if (b1 < b0 || b1 - b0 > 16) {
          if (pass == 1) long_edges_.push_back(e);
          continue;
        }
        for (int32_t b = b0; b <= b1; ++b) {
          if (pass == 0)
            ++first_edge_[static_cast<std::size_t>(b) + 1];
          else
            edges_[static_cast<std::size_t>(first_edge_[static_cast<std::size_t>(b) + 1]++)] = e;
        }
      }
      if (pass == 0) {
        for (std::size_t b = 1; b < first_edge_.size(); ++b) first_edge_[b] += first_edge_[b - 1];
        edges_.resize(static_cast<std::size_t>(first_edge_.back()));
        // While the buckets fill, first_edge_[b + 1] runs from the start of bucket b to its end.
        for (std::size_t b = first_edge_.size() - 1; b > 0; --b) first_edge_[b] = first_edge_[b - 1];
      }
    }
  }

  // The crossing height of an edge comes out of px * s + (uy - ux * s), within a few units
  // of rounding of its terms from the edge's y range; the bound taken is ten times that.
  void Reach_Y() {
    finite_ = extent_known_ && std::all_of(ys_, ys_ + n_, [](double y) { return std::isfinite(y); });
    if (!finite_) return;
    double lo = ys_[0], hi = ys_[0], err = 0;
    for (int32_t e = 0; e < n_; ++e) {
      int32_t f = e + 1 == n_ ? 0 : e + 1;
      double ux = xs_[e], uy = ys_[e], vx = xs_[f], vy = ys_[f];
      lo = std::min(lo, uy);
      hi = std::max(hi, uy);
      if (uy == vy || ux == vx) continue;
      double s = std::fabs((vy - uy) / (vx - ux)), m = std::max(std::fabs(ux), std::fabs(vx));
      err = std::max(err, (m * s + std::fabs(uy) + std::fabs(vy)) * 1e-14 + m * 1e-290);
    }
    double pad = err + (std::fabs(lo) + std::fabs(hi)) * 1e-15 + 1e-300;
    low_y_ = lo - pad;
    high_y_ = hi + pad;
  }

  const double* xs_ = nullptr;
  const double* ys_ = nullptr;
  int32_t n_ = 0;
  double min_x_ = 0, max_x_ = 0, low_y_ = 0, high_y_ = 0;
  // The edge index, made on demand.
  mutable std::vector<int32_t> first_edge_, edges_, long_edges_;
  mutable double scale_ = 0;
  mutable int32_t bucket_count_ = 0;
  mutable int32_t calls_ = 0;
  mutable bool indexed_ = false;
  bool indexable_ = false;
  bool extent_known_ = false;
  bool finite_ = false;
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

// Ids in a uniform grid by the cells their boxes cover, read cell by cell. A box over more
// than Wide_Span cells is kept apart and met by every look-up.
class Box_Grid {
 public:
  struct Box {
    double Min_X, Max_X, Min_Y, Max_Y;
    int32_t Id;
  };

  // `cell` is the wished cell side (the usual size of the boxes); the grid keeps to about two
  // cells per box. Every bound must be a finite number.
  void Build(const std::vector<Box>& boxes, double cell) {
    first_.clear();
    ids_.clear();
    wide_.clear();
    gx_ = gy_ = 1;
    min_x_ = min_y_ = 0;
    scale_ = 0;
    if (boxes.empty()) return;
    double max_x = boxes[0].Max_X, max_y = boxes[0].Max_Y;
    min_x_ = boxes[0].Min_X;
    min_y_ = boxes[0].Min_Y;
    for (const Box& b : boxes) {
      min_x_ = std::min(min_x_, b.Min_X);
      min_y_ = std::min(min_y_, b.Min_Y);
      max_x = std::max(max_x, b.Max_X);
      max_y = std::max(max_y, b.Max_Y);
    }
    const double w = max_x - min_x_, h = max_y - min_y_, side = std::max(w, h);
    if (side > 0 && std::isfinite(side)) {
      if (!(cell > 0) || !std::isfinite(cell) || cell > side) cell = side;
      const double max_cells = 2.0 * static_cast<double>(boxes.size()) + 16;
      while ((std::floor(w / cell) + 1) * (std::floor(h / cell) + 1) > max_cells) cell *= 1.25;
      gx_ = static_cast<int64_t>(w / cell) + 1;
      gy_ = static_cast<int64_t>(h / cell) + 1;
      scale_ = 1 / cell;
    }
    first_.assign(static_cast<std::size_t>(gx_ * gy_) + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
      for (const Box& b : boxes) {
        const int64_t c0 = Col(b.Min_X), c1 = Col(b.Max_X), r0 = Row(b.Min_Y), r1 = Row(b.Max_Y);
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > Wide_Span) {
          if (pass == 1) wide_.push_back(b.Id);
          continue;
        }
        for (int64_t r = r0; r <= r1; ++r)
          for (int64_t c = c0; c <= c1; ++c) {
            std::size_t cell_no = static_cast<std::size_t>(r * gx_ + c);
            if (pass == 0)
              ++first_[cell_no + 1];
            else
              ids_[first_[cell_no + 1]++] = b.Id;
          }
      }
      if (pass == 0) {
        for (std::size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
        ids_.resize(first_.back());
        // While the cells fill, first_[c + 1] runs from the start of cell c to its end.
        for (std::size_t c = first_.size() - 1; c > 0; --c) first_[c] = first_[c - 1];
      }
    }
  }

  // Every id whose box may hold (x, y): those of its cell and the wide ones. Some ids may
  // come twice or not hold the point; the caller tests each.
  template <typename Visit>
  void Each_At(double x, double y, Visit visit) const {
    if (first_.empty()) return;
    const std::size_t cell_no = static_cast<std::size_t>(Row(y) * gx_ + Col(x));
    for (std::size_t i = first_[cell_no]; i < first_[cell_no + 1]; ++i) visit(ids_[i]);
    for (int32_t id : wide_) visit(id);
  }

  // Every id whose box may meet [x0, x1] x [y0, y1], each once.
  template <typename Visit>
  void Each_In(double x0, double x1, double y0, double y1, Visit visit) const {
    if (first_.empty()) return;
    const int64_t c1 = Col(x1), r1 = Row(y1);
    for (int64_t r = Row(y0); r <= r1; ++r)
      for (int64_t c = Col(x0); c <= c1; ++c) {
        const std::size_t cell_no = static_cast<std::size_t>(r * gx_ + c);
        for (std::size_t i = first_[cell_no]; i < first_[cell_no + 1]; ++i) visit(ids_[i]);
      }
    for (int32_t id : wide_) visit(id);
  }

 private:
  static constexpr int64_t Wide_Span = 64;

  int64_t Col(double x) const { return Clamp((x - min_x_) * scale_, gx_); }
  int64_t Row(double y) const { return Clamp((y - min_y_) * scale_, gy_); }
  // The cast truncates, which is the floor for the values left.
  static int64_t Clamp(double v, int64_t count) {
    if (!(v >= 0)) return 0;
    if (v >= static_cast<double>(count - 1)) return count - 1;
    return static_cast<int64_t>(v);
  }

  int64_t gx_ = 1, gy_ = 1;
  double min_x_ = 0, min_y_ = 0, scale_ = 0;
  std::vector<std::size_t> first_;
  std::vector<int32_t> ids_;
  std::vector<int32_t> wide_;
};

// The middle of the larger sides of the rings' boxes: the usual ring size.
double Usual_Size(std::vector<double> sizes) {
  if (sizes.empty()) return 0;
  auto mid = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
  std::nth_element(sizes.begin(), mid, sizes.end());
  return *mid;
}

// Any edge of one ring crossing or touching an edge of a later ring (codes 2 and 3).
bool Rings_Cross_Check() {
  // Each edge by the member number of its first end (Id) and its ring (Group).
  std::vector<Seg_Box> boxes;
  boxes.reserve(static_cast<std::size_t>(Nest_Point_Count));
  auto at = [&](int32_t member) -> const T_Work_Point& {
    return Gs.Work_Points[Nest_Ring_Members[static_cast<std::size_t>(member)].Work_Point];
  };
  auto next_of = [&](int32_t ring, int32_t m) {
    const T_Nest_Ring& r = Nest_Rings[static_cast<std::size_t>(ring)];
    return m == r.Last_Member ? r.First_Member : m + 1;
  };
  for (int32_t r = 1; r <= Nest_Ring_Count; ++r) {
    const T_Nest_Ring& ring = Nest_Rings[static_cast<std::size_t>(r)];
    if (ring.First_Member == ring.Last_Member) continue;
    for (int32_t m = ring.First_Member; m <= ring.Last_Member; ++m) {
      const T_Work_Point& a = at(m);
      const T_Work_Point& b = at(next_of(r, m));
      Seg_Box box;
      box.Group = r;  // a ring's own edges are not compared here
      if (Seg_Box_Of(a.X, a.Y, b.X, b.Y, m, box)) boxes.push_back(box);
    }
  }
  bool crossing = false;
  Overlapping_Box_Pairs(boxes, [&](int32_t i, int32_t j) {
    int32_t r1 = Nest_Ring_Members[static_cast<std::size_t>(i)].Ring, r2 = Nest_Ring_Members[static_cast<std::size_t>(j)].Ring;
    if (r1 == r2) return false;
    if (r1 > r2) {  // the earlier ring's edge first
      std::swap(i, j);
      std::swap(r1, r2);
    }
    const T_Work_Point &a1 = at(i), &b1 = at(next_of(r1, i)), &a2 = at(j), &b2 = at(next_of(r2, j));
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

std::vector<Ring_Meeting> Rings_Meeting_Find() {
  // Each edge by the index of its first point (Id) and its ring (Group).
  std::vector<int32_t> ring_of(static_cast<std::size_t>(Gs.Work_Point_Count) + 1, 0);
  std::vector<Seg_Box> boxes;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    if (!o.Attr->Imbrication.empty() || o.Last_Point <= o.First_Point) continue;
    for (int32_t p = o.First_Point; p <= o.Last_Point; ++p) {
      ring_of[static_cast<std::size_t>(p)] = k;
      const T_Work_Point& a = Gs.Work_Points[p];
      const T_Work_Point& b = Gs.Work_Points[p == o.Last_Point ? o.First_Point : p + 1];
      Seg_Box box;
      box.Group = k;
      if (Seg_Box_Of(a.X, a.Y, b.X, b.Y, p, box)) boxes.push_back(box);
    }
  }
  std::vector<Ring_Meeting> found;
  Overlapping_Box_Pairs(boxes, [&](int32_t i, int32_t j) {
    int32_t r1 = ring_of[static_cast<std::size_t>(i)], r2 = ring_of[static_cast<std::size_t>(j)];
    if (r1 == r2) return false;
    if (r1 > r2) {
      std::swap(i, j);
      std::swap(r1, r2);
    }
    const T_Work_Object &o1 = Gs.Work_Objects[r1], &o2 = Gs.Work_Objects[r2];
    const T_Work_Point &a1 = Gs.Work_Points[i], &b1 = Gs.Work_Points[i == o1.Last_Point ? o1.First_Point : i + 1];
    const T_Work_Point &a2 = Gs.Work_Points[j], &b2 = Gs.Work_Points[j == o2.Last_Point ? o2.First_Point : j + 1];
    int16_t code = 0;
    double xi = 0, yi = 0;
    Segments_Intersect(a1.X, a1.Y, b1.X, b1.Y, a2.X, a2.Y, b2.X, b2.Y, code, xi, yi);
    if (code == 2 || code == 3) found.push_back({r1, r2, xi, yi});
    return false;
  });
  // One place per pair: the one first in (y, x), so the message does not hang on the sweep.
  std::sort(found.begin(), found.end(), [](const Ring_Meeting& a, const Ring_Meeting& b) {
    if (a.Ring_A != b.Ring_A) return a.Ring_A < b.Ring_A;
    if (a.Ring_B != b.Ring_B) return a.Ring_B < b.Ring_B;
    if (a.Y != b.Y) return a.Y < b.Y;
    return a.X < b.X;
  });
  found.erase(std::unique(found.begin(), found.end(),
                          [](const Ring_Meeting& a, const Ring_Meeting& b) {
                            return a.Ring_A == b.Ring_A && a.Ring_B == b.Ring_B;
                          }),
              found.end());
  return found;
}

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

  if (Nest_Ring_Count > 1 && Poly_Check_And_Separate()) {
    err_code = 4;
    Release_Tables();
    return;
  }

  // Every ring's vertices in member order, where the sorted and separated records put them.
  std::vector<double> member_x(static_cast<std::size_t>(total) + 1), member_y(static_cast<std::size_t>(total) + 1);
  std::vector<int32_t> sorted_member(static_cast<std::size_t>(total) + 1);
  for (int32_t t = 1; t <= Nest_Point_Count; ++t) {
    const T_Nest_Point& p = Nest_Points[static_cast<std::size_t>(t)];
    sorted_member[static_cast<std::size_t>(t)] = p.Member;
    member_x[static_cast<std::size_t>(p.Member)] = p.X;
    member_y[static_cast<std::size_t>(p.Member)] = p.Y;
  }
  // With every x distinct and finite, an outer ring meets only the rings whose first vertex
  // lies in its box; otherwise only those whose first x lies in its x range.
  const bool boxed = Distinct_Finite_X(Nest_Points, Nest_Point_Count);
  const int32_t point_count = Nest_Point_Count;
  std::vector<T_Nest_Point>().swap(Nest_Points);
  Nest_Point_Count = 0;

  // Grouping by containment of each ring's first vertex.
  Nest_Groups.assign(1, T_Nest_Group{});
  Nest_Group_Count = 0;
  Nest_Group_Members.assign(static_cast<std::size_t>(Nest_Ring_Count) + 1, 0);
  Nest_Group_Member_Count = 0;
  std::vector<uint8_t> is_outer(static_cast<std::size_t>(Nest_Ring_Count) + 1, 0);
  std::vector<uint8_t> is_member(static_cast<std::size_t>(Nest_Ring_Count) + 1, 0);
  auto ring_of_point = [&](int32_t t) {
    return Nest_Ring_Members[static_cast<std::size_t>(sorted_member[static_cast<std::size_t>(t)])].Ring;
  };
  int32_t outer = ring_of_point(1);
  Nest_Rings[static_cast<std::size_t>(outer)].Grouped = 1;
  int32_t cursor = 2;
  Ring_Shape shape;
  auto first_of = [&](int32_t c) {
    return static_cast<std::size_t>(Nest_Rings[static_cast<std::size_t>(c)].First_Member);
  };
  Box_Grid first_points;
  std::vector<std::pair<double, int32_t>> by_x;
  std::vector<int32_t> unplaced_x, candidates;
  if (boxed) {
    std::vector<Box_Grid::Box> boxes;
    std::vector<double> sizes;
    for (int32_t c = 1; c <= Nest_Ring_Count; ++c) {
      const T_Nest_Ring& ring = Nest_Rings[static_cast<std::size_t>(c)];
      const std::size_t f = first_of(c), l = static_cast<std::size_t>(ring.Last_Member) + 1;
      boxes.push_back({member_x[f], member_x[f], member_y[f], member_y[f], c});
      auto [x0, x1] = std::minmax_element(member_x.begin() + static_cast<std::ptrdiff_t>(f), member_x.begin() + static_cast<std::ptrdiff_t>(l));
      auto [y0, y1] = std::minmax_element(member_y.begin() + static_cast<std::ptrdiff_t>(f), member_y.begin() + static_cast<std::ptrdiff_t>(l));
      sizes.push_back(std::max(*x1 - *x0, *y1 - *y0));
    }
    first_points.Build(boxes, Usual_Size(std::move(sizes)));
  } else {
    // The rings by the x of their first vertex; a ring whose x is not a number is met by
    // every outer ring.
    for (int32_t c = 1; c <= Nest_Ring_Count; ++c) {
      double x = member_x[first_of(c)];
      if (std::isnan(x))
        unplaced_x.push_back(c);
      else
        by_x.push_back({x, c});
    }
    std::sort(by_x.begin(), by_x.end());
  }
  for (;;) {
    ++Nest_Group_Count;
    T_Nest_Group group;
    group.Outer_Ring = outer;
    is_outer[static_cast<std::size_t>(outer)] = 1;
    const T_Nest_Ring& outer_ring = Nest_Rings[static_cast<std::size_t>(outer)];
    if (Gs.Work_Objects[outer_ring.Work_Index].Point_Count >= 3) {
      const std::size_t f = static_cast<std::size_t>(outer_ring.First_Member);
      shape.Build(&member_x[f], &member_y[f], outer_ring.Last_Member - outer_ring.First_Member + 1);
      candidates.clear();
      if (boxed) {
        first_points.Each_In(shape.Min_X(), shape.Max_X(), shape.Low_Y(), shape.High_Y(),
                             [&](int32_t c) { candidates.push_back(c); });
        std::sort(candidates.begin(), candidates.end());
      } else if (shape.Extent_Known()) {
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
        const double px = member_x[first_of(c)], py = member_y[first_of(c)];
        double nearest = 0;
        if ((boxed && !shape.May_Hold(px, py)) || !shape.Contains(px, py, nearest)) continue;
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
    while (cursor <= point_count) {
      int32_t r = ring_of_point(cursor);
      if (!is_outer[static_cast<std::size_t>(r)] && !is_member[static_cast<std::size_t>(r)]) break;
      ++cursor;
    }
    if (cursor > point_count) break;
    outer = ring_of_point(cursor);
  }
}

namespace {

// Nest_Tree_Build: the nesting tree of one group, rings met west to east; each hangs
// below the innermost ring already in the tree around it. sweep_x and sweep_y hold the
// separated sweep points by member; `boxed` when all their x are distinct and finite.
void Nest_Tree_Build(const std::vector<T_Nest_Table_Entry>& Nest_Ring_Table, int32_t Nest_Ring_Table_Count,
                     const std::vector<T_Nest_Point>& Nest_Sweep_Points, int32_t Nest_Sweep_Count,
                     const std::vector<int32_t>& entry_of_point, const std::vector<double>& sweep_x,
                     const std::vector<double>& sweep_y, bool boxed, std::vector<T_Nest_Tree_Node>& Nest_Tree_Nodes,
                     std::vector<Ring_Shape>& shapes) {
  Nest_Tree_Nodes.assign(2, T_Nest_Tree_Node{});
  Nest_Tree_Nodes[1].Table_Index = 1;
  Nest_Tree_Nodes[1].Point_Count = Nest_Ring_Table[1].Last_Member - Nest_Ring_Table[1].First_Member + 1;
  Nest_Tree_Nodes[1].Depth = 1;
  std::vector<int32_t> node_of_entry(static_cast<std::size_t>(Nest_Ring_Table_Count) + 1, 0);
  std::vector<int32_t> last_child(2, 0);
  node_of_entry[1] = 1;
  shapes.resize(static_cast<std::size_t>(Nest_Ring_Table_Count) + 1);
  for (int32_t t = 1; t <= Nest_Ring_Table_Count; ++t) {
    const T_Nest_Table_Entry& e = Nest_Ring_Table[static_cast<std::size_t>(t)];
    const std::size_t f = static_cast<std::size_t>(e.First_Member);
    shapes[static_cast<std::size_t>(t)].Build(&sweep_x[f], &sweep_y[f], e.Last_Member - e.First_Member + 1);
  }

  // Where the candidates come from: a grid of the rings' boxes, else the tree's nodes by x.
  Box_Grid grid;
  Node_Index index;
  if (boxed) {
    std::vector<Box_Grid::Box> boxes;
    std::vector<double> sizes;
    for (int32_t t = 1; t <= Nest_Ring_Table_Count; ++t) {
      const Ring_Shape& s = shapes[static_cast<std::size_t>(t)];
      if (s.Vertex_Count() < 3) continue;
      boxes.push_back({s.Min_X(), s.Max_X(), s.Low_Y(), s.High_Y(), t});
      sizes.push_back(std::max(s.Max_X() - s.Min_X(), s.High_Y() - s.Low_Y()));
    }
    grid.Build(boxes, Usual_Size(std::move(sizes)));
  } else {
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
      double b = (max_x - min_x) / Usual_Size(std::move(widths));
      buckets = b >= 4.0 * Nest_Ring_Table_Count ? 4 * Nest_Ring_Table_Count : std::max(1, static_cast<int32_t>(b));
    }
    index.Reset(min_x, max_x, buckets);
    index.Add(1, shapes[1]);
  }
  std::vector<int32_t> candidates;
  // Sweep_Ring_Locate: the sweep points in sorted order; the first one met of a ring not
  // yet in the tree is its most western vertex.
  for (int32_t k = 2; k <= Nest_Sweep_Count; ++k) {
    int32_t t = entry_of_point[static_cast<std::size_t>(k)];
    if (t == 0 || node_of_entry[static_cast<std::size_t>(t)] != 0) continue;
    const T_Nest_Point& p = Nest_Sweep_Points[static_cast<std::size_t>(k)];
    // Sweep_Container_Find: the innermost ring already in the tree around the point; of
    // rings equally near, the one longest in the tree.
    double best = 1E10;
    int32_t container = 0, best_node = INT32_MAX;
    auto consider = [&](int32_t entry) {
      const int32_t n = node_of_entry[static_cast<std::size_t>(entry)];
      if (n == 0) return;
      const Ring_Shape& s = shapes[static_cast<std::size_t>(entry)];
      if (s.Vertex_Count() < 3 || !s.May_Hold(p.X, p.Y)) return;
      double nearest = 0;
      if (s.Contains(p.X, p.Y, nearest) && (nearest < best || (nearest == best && n < best_node))) {
        best = nearest;
        best_node = n;
        container = entry;
      }
    };
    if (boxed) {
      grid.Each_At(p.X, p.Y, consider);
    } else {
      index.Candidates(p.X, static_cast<int32_t>(Nest_Tree_Nodes.size()) - 1, candidates);
      for (int32_t n : candidates) consider(Nest_Tree_Nodes[static_cast<std::size_t>(n)].Table_Index);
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
    if (!boxed) index.Add(n, shapes[static_cast<std::size_t>(t)]);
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
  std::vector<double> sweep_x(Nest_Ring_Members.size()), sweep_y(Nest_Ring_Members.size());
  std::vector<int32_t> branching;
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
    for (int32_t t = 1; t <= Nest_Sweep_Count; ++t) {
      const T_Nest_Point& p = Nest_Sweep_Points[static_cast<std::size_t>(t)];
      sweep_x[static_cast<std::size_t>(p.Member)] = p.X;
      sweep_y[static_cast<std::size_t>(p.Member)] = p.Y;
    }

    Nest_Tree_Build(Nest_Ring_Table, Nest_Ring_Table_Count, Nest_Sweep_Points, Nest_Sweep_Count, entry_of_point,
                    sweep_x, sweep_y, Distinct_Finite_X(Nest_Sweep_Points, Nest_Sweep_Count), Nest_Tree_Nodes, shapes);

    // Nest_Ranks_Assign: deeper branching nodes first, chains from their bottom up, a
    // branching node after all its children.
    int32_t counter = 0;
    Nest_Tree_Nodes[1].Branching = 1;
    int32_t node_count = static_cast<int32_t>(Nest_Tree_Nodes.size()) - 1;
    auto rank_of = [&](int32_t n) -> int32_t& { return Nest_Ring_Table[static_cast<std::size_t>(Nest_Tree_Nodes[static_cast<std::size_t>(n)].Table_Index)].Rank; };
    // The branching nodes, deepest first, in node order within a depth: processing one never
    // marks another of its depth done, so this is the order of repeated searches for the
    // first one not done at the greatest depth left.
    branching.clear();
    for (int32_t n = 1; n <= node_count; ++n)
      if (Nest_Tree_Nodes[static_cast<std::size_t>(n)].Branching) branching.push_back(n);
    std::stable_sort(branching.begin(), branching.end(), [&](int32_t a, int32_t b) {
      return Nest_Tree_Nodes[static_cast<std::size_t>(a)].Depth > Nest_Tree_Nodes[static_cast<std::size_t>(b)].Depth;
    });
    for (int32_t b : branching) {
      if (Nest_Tree_Nodes[static_cast<std::size_t>(b)].Done) continue;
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
