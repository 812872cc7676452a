#include "generation/convex_split.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/numbers.h"
#include "core/state.h"
#include "generation/gen_state.h"
#include "generation/generation_port.h"
#include "generation/robust_geom.h"

namespace vx {

int32_t Convex_Split_Index_From = 64;
int32_t Convex_Split_Fallbacks = 0;
int32_t Convex_Split_Partition_From = 8192;

int16_t Point_Side_Of_Line(double x1, double y1, double x2, double y2, double px, double py) {
  if (x1 == x2) {
    if (px == x1) return 0;
    if (y2 >= y1) return px > x1 ? 1 : 2;
    return px > x1 ? 2 : 1;
  }
  if (y1 == y2) {
    if (py == y1) return 0;
    if (x2 >= x1) return py < y1 ? 1 : 2;
    return py < y1 ? 2 : 1;
  }
  if (px == x2) {
    if (py >= y2) return x1 <= px ? 2 : 1;
    return x1 <= px ? 1 : 2;
  }
  if (py == y2) {
    if (px >= x2) return y1 >= py ? 2 : 1;
    return y1 <= py ? 2 : 1;
  }
  // The perpendicular foot of the general case is rounded; the exact sign of the cross
  // product gives the side it stands for.
  int s = Orient_Sign(x1, y1, x2, y2, px, py);
  if (s == 0) return 0;
  return s < 0 ? 1 : 2;
}

void Poly_Is_Convex(int32_t first, int32_t last, int16_t& flag) {
  flag = 0;
  for (int32_t v = first; v <= last; ++v) {
    int32_t p = v == first ? last : v - 1;
    int32_t n = v == last ? first : v + 1;
    const T_Work_Point &a = Gs.Work_Points[p], &b = Gs.Work_Points[v], &c = Gs.Work_Points[n];
    if (Point_Side_Of_Line(a.X, a.Y, b.X, b.Y, c.X, c.Y) == 1) return;
  }
  flag = 1;
}

namespace {

// Appends pts[s .. s + l - 1] (1-based positions) and one more point, position 1 when
// s <> 1 and l <> 1, else position l + 1, as a piece of object k.
void Append_Piece(int32_t k, const std::vector<T_Work_Point>& pts, int32_t s, int32_t l) {
  if (pts.empty()) return;
  std::vector<T_Work_Point> piece;
  piece.reserve(static_cast<std::size_t>(l) + 1);
  for (int32_t p = s; p <= s + l - 1; ++p) piece.push_back(pts[static_cast<std::size_t>(p) - 1]);
  int32_t extra = (s != 1 && l != 1) ? 1 : l + 1;
  piece.push_back(pts[static_cast<std::size_t>(extra) - 1]);
  Work_B_Append_Points(k, piece.data(), static_cast<int32_t>(piece.size()));
}

// A convex ring of n points: whole when under the limit, else a fan of pieces that share
// its first vertex. A piece that still has the limit or more (the last one of a very long
// ring) is fanned again, until every piece is under the limit.
void Fan_Or_Copy(int32_t k, const std::vector<T_Work_Point>& pts, int32_t limit) {
  int32_t n = static_cast<int32_t>(pts.size());
  if (n < limit) {
    Append_Piece(k, pts, 1, n - 1);
    return;
  }
  int32_t q = limit / 2 - 5;
  int32_t c = Fix_Lng(static_cast<double>(n) / q);
  if (n - q * c != 0) ++c;
  int32_t s = Fix_Lng(static_cast<double>(n) / c);
  int32_t r = n - c * s;
  int32_t start = 1;
  std::vector<T_Work_Point> piece;
  for (int32_t p = 1; p <= c; ++p) {
    int32_t l;
    if (p == 1 && 0 < r && r < 3)
      l = 2;
    else if (p == c)
      l = n - start + 1;
    else
      l = s;
    int32_t size = l + 1;
    if (size >= limit && size < n) {
      piece.clear();
      for (int32_t t = start; t <= start + l - 1; ++t) piece.push_back(pts[static_cast<std::size_t>(t) - 1]);
      piece.push_back(pts[static_cast<std::size_t>((start != 1 && l != 1) ? 1 : l + 1) - 1]);
      Fan_Or_Copy(k, piece, limit);
    } else {
      Append_Piece(k, pts, start, l);
    }
    // The first piece ends with position l + 1; starting the next one there keeps the
    // two from overlapping in the triangle of position 1, l and l + 1.
    start = p == 1 ? start + l : start + l - 1;
  }
}

void Progress_Tick(int32_t& counter) {
  ++counter;
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Step(std::to_string(counter));
  port.Refresh();
}

// One concave ring being cut into ears. Vertices keep their load order as numbers 0..n-1:
// cutting only removes vertices, so the ring's cyclic order is always number order, and the
// ring's first vertex is `start` (the last ear's first vertex).
class Ear_Cutter {
 public:
  Ear_Cutter(int32_t k, const T_Work_Object& o) : k_(k) {
    n0_ = o.Point_Count;
    pt_.resize(static_cast<std::size_t>(n0_));
    for (int32_t v = 0; v < n0_; ++v) pt_[static_cast<std::size_t>(v)] = Gs.Work_Points[o.First_Point + v];
    nx_.resize(static_cast<std::size_t>(n0_));
    pv_.resize(static_cast<std::size_t>(n0_));
    for (int32_t v = 0; v < n0_; ++v) {
      nx_[static_cast<std::size_t>(v)] = v + 1 == n0_ ? 0 : v + 1;
      pv_[static_cast<std::size_t>(v)] = v == 0 ? n0_ - 1 : v - 1;
    }
    alive_.assign(static_cast<std::size_t>(n0_), 1);
    turn_.assign(static_cast<std::size_t>(n0_), 0);
    chain_mark_.assign(static_cast<std::size_t>(n0_), 0);
    seen_.assign(static_cast<std::size_t>(n0_), 0);
    restart_seen_.assign(static_cast<std::size_t>(n0_), 0);
    count_ = n0_;
    for (int32_t v = 0; v < n0_; ++v) Update_Turn(v);
    if (n0_ >= Convex_Split_Index_From) Grid_Build();
  }

  // Cuts ears until the rest is convex (or small), then appends the rest.
  void Run(int32_t limit, int32_t& counter) {
    for (;;) {
      Progress_Tick(counter);
      if (count_ < 4 || reflex_.empty()) {
        std::vector<T_Work_Point> rest = Ring_Points();
        if (count_ < 4)
          Append_Piece(k_, rest, 1, count_ - 1);
        else
          Fan_Or_Copy(k_, rest, limit);
        return;
      }
      int32_t a = 0, b = 0;
      if (!Find_Ear(a, b)) {
        ++Convex_Split_Fallbacks;
        Partition_Rest(limit);
        return;
      }
      Debug_Draw_Chain(a, b);
      Cut_Ear(a, b);
    }
  }

 private:
  const T_Work_Point& P(int32_t v) const { return pt_[static_cast<std::size_t>(v)]; }
  int32_t Next(int32_t v) const { return nx_[static_cast<std::size_t>(v)]; }
  int32_t Prev(int32_t v) const { return pv_[static_cast<std::size_t>(v)]; }

  // Whether r lies on the segment a b, strictly between its ends.
  static bool On_Open_Segment(const T_Work_Point& a, const T_Work_Point& b, const T_Work_Point& r) {
    if (r == a || r == b || Orient_Sign(a, b, r) != 0) return false;
    return std::min(a.X, b.X) <= r.X && r.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= r.Y &&
           r.Y <= std::max(a.Y, b.Y);
  }

  int16_t Side(int32_t a, int32_t b, int32_t c) const {
    return Point_Side_Of_Line(P(a).X, P(a).Y, P(b).X, P(b).Y, P(c).X, P(c).Y);
  }

  void Update_Turn(int32_t v) {
    int16_t t = Side(Prev(v), v, Next(v));
    turn_[static_cast<std::size_t>(v)] = static_cast<int8_t>(t);
    if (t == 1)
      reflex_.insert(v);
    else
      reflex_.erase(v);
  }
  bool Turns_Left(int32_t v) const { return turn_[static_cast<std::size_t>(v)] == 1; }

  std::vector<T_Work_Point> Ring_Points() const {
    std::vector<T_Work_Point> pts;
    pts.reserve(static_cast<std::size_t>(count_));
    int32_t v = start_;
    for (int32_t t = 0; t < count_; ++t, v = Next(v)) pts.push_back(P(v));
    return pts;
  }

  // The number of vertices of the chain a..b.
  int32_t Chain_Count(int32_t a, int32_t b) const {
    int32_t c = 1;
    for (int32_t v = a; v != b; v = Next(v)) ++c;
    return c;
  }

  // Diagonal_Crosses: the segment a to b crosses (code 2) an edge of the ring outside the
  // chain a..b; edges at a or b are left out. `mark` tags the chain's inner vertices.
  bool Diagonal_Crosses(int32_t a, int32_t b, int32_t mark) {
    const T_Work_Point &pa = P(a), &pb = P(b);
    auto crosses = [&](int32_t p, int32_t q) {
      if (p == a || p == b || q == a || q == b) return false;
      if (mark != 0 && chain_mark_[static_cast<std::size_t>(p)] == mark) return false;
      // An edge that runs along the diagonal (parallel, so no crossing point) blocks it
      // too: the chain would overlap the rest of the ring.
      if (On_Open_Segment(pa, pb, P(p)) || On_Open_Segment(pa, pb, P(q))) return true;
      int16_t code = 0;
      double xi = 0, yi = 0;
      Segments_Intersect(pa.X, pa.Y, pb.X, pb.Y, P(p).X, P(p).Y, P(q).X, P(q).Y, code, xi, yi);
      return code == 2;
    };
    if (grid_on_) {
      int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
      Seg_Cells(pa, pb, c0, c1, r0, r1);
      if (static_cast<int64_t>(c1 - c0 + 1) * (r1 - r0 + 1) * 4 < count_) {
        ++query_;
        auto test = [&](int32_t p, int32_t q) {
          if (!alive_[static_cast<std::size_t>(p)] || Next(p) != q) return false;  // an edge cut away
          if (seen_[static_cast<std::size_t>(p)] == query_) return false;
          seen_[static_cast<std::size_t>(p)] = query_;
          return crosses(p, q);
        };
        for (int32_t r = r0; r <= r1; ++r)
          for (int32_t c = c0; c <= c1; ++c)
            for (const Grid_Edge& e : cells_[static_cast<std::size_t>(r * grid_w_ + c)])
              if (test(e.P, e.Q)) return true;
        // Edges cut away leave the list as it is walked.
        std::size_t keep = 0;
        bool hit = false;
        for (std::size_t t = 0; t < long_edges_.size(); ++t) {
          const Grid_Edge e = long_edges_[t];
          if (!alive_[static_cast<std::size_t>(e.P)] || Next(e.P) != e.Q) continue;
          long_edges_[keep++] = e;
          if (!hit && test(e.P, e.Q)) hit = true;
        }
        long_edges_.resize(keep);
        return hit;
      }
    }
    // The walk from b round to a over the edges outside the chain.
    for (int32_t p = b; p != a; p = Next(p))
      if (crosses(p, Next(p))) return true;
    return false;
  }

  // Chain_Contains_Vertex: whether vertex v lies inside the closed chain a..b by the
  // vertical-line test, and the chain's vertex count.
  void Chain_Contains_Vertex(int32_t a, int32_t b, int32_t v, bool& outside, int32_t& count) const {
    count = Chain_Count(a, b);
    const T_Work_Point& pv = P(v);
    bool below = false, above = false;
    for (int32_t u = a;; u = Next(u)) {
      int32_t w = u == b ? a : Next(u);
      int16_t code = 0;
      double xi = 0, yi = 0;
      Segments_Intersect(pv.X, -50000, pv.X, 50000, P(u).X, P(u).Y, P(w).X, P(w).Y, code, xi, yi);
      if (code == 2 || code == 3) {
        if (yi > pv.Y) below = true;
        if (yi < pv.Y) above = true;
      }
      if (u == b) break;
    }
    outside = !(below && above);
  }

  // The search for the next ear chain a..b. Nothing changes the ring while it runs, so the
  // search is a function of the vertex it starts over from: it fails only when it comes
  // back to a vertex it already started over from, or when the apex search goes once
  // round without a clear diagonal, the cases where it would run for ever.
  bool Find_Ear(int32_t& a_out, int32_t& b_out) {
    ++search_;
    int32_t i = start_;
    for (;;) {
      if (restart_seen_[static_cast<std::size_t>(i)] == search_) return false;
      restart_seen_[static_cast<std::size_t>(i)] = search_;
      // The first reflex vertex from i on.
      auto it = reflex_.lower_bound(i);
      i = it != reflex_.end() ? *it : *reflex_.begin();
      // The first apex after it that turns right and whose diagonal is clear.
      int32_t steps = 0;
      do {
        i = Next(i);
        if (++steps > count_) return false;
      } while (Turns_Left(i) || Diagonal_Crosses(Prev(i), Next(i), 0));
      int32_t a = Prev(i);
      int32_t mark = ++chain_stamp_;
      chain_mark_[static_cast<std::size_t>(i)] = mark;
      i = Next(i);
      bool restart = false;
      for (;;) {
        int32_t n = Next(i);
        if (n == a) return false;  // the chain would close on itself
        if (Turns_Left(i)) break;
        chain_mark_[static_cast<std::size_t>(i)] = mark;
        if (Diagonal_Crosses(a, n, mark)) break;
        // The inner turns of a..n are known to be right turns; the two closing ones decide.
        if (Side(n, a, Next(a)) != 1 && Side(i, n, a) != 1) {
          i = n;
          continue;
        }
        bool outside = false;
        int32_t count = 0;
        Chain_Contains_Vertex(a, i, n, outside, count);
        if (outside || count > 3) break;
        restart = true;
        break;
      }
      if (!restart) {
        a_out = a;
        b_out = i;
        return true;
      }
    }
  }

  void Debug_Draw_Chain(int32_t a, int32_t b) const {
    if (St.Show_Vtp1_Lines == 0) return;
    for (int32_t u = a;; u = Next(u)) {
      int32_t w = u == b ? a : Next(u);
      Debug_Map_Line(P(u).X, P(u).Y, P(w).X, P(w).Y, Colour_Red);
      if (u == b) break;
    }
  }

  // Poly_Cut_Ear: the chain a..b becomes a piece; a to b becomes an edge of the ring, and
  // the ring now starts at a.
  void Cut_Ear(int32_t a, int32_t b) {
    std::vector<T_Work_Point> piece;
    for (int32_t v = a;; v = Next(v)) {
      piece.push_back(P(v));
      if (v == b) break;
    }
    Work_B_Append_Points(k_, piece.data(), static_cast<int32_t>(piece.size()));
    for (int32_t v = Next(a); v != b;) {
      int32_t next = Next(v);
      alive_[static_cast<std::size_t>(v)] = 0;
      reflex_.erase(v);
      --count_;
      v = next;
    }
    nx_[static_cast<std::size_t>(a)] = b;
    pv_[static_cast<std::size_t>(b)] = a;
    start_ = a;
    Update_Turn(a);
    Update_Turn(b);
    if (grid_on_) Grid_Insert(a, b);
  }

  // A ring the chain search cannot split: its convex partition, in pieces under the limit.
  void Partition_Rest(int32_t limit) {
    for (const std::vector<T_Work_Point>& piece : Convex_Partition(Ring_Points(), limit - 1))
      Work_B_Append_Points(k_, piece.data(), static_cast<int32_t>(piece.size()));
  }

  // A uniform grid of the ring's edges, so that a diagonal meets only the edges near it.
  // An edge is kept in every cell its box covers; long ones in a list of their own.
  struct Grid_Edge {
    int32_t P, Q;
  };

  void Grid_Build() {
    double min_x = P(0).X, max_x = min_x, min_y = P(0).Y, max_y = min_y;
    for (const T_Work_Point& p : pt_) {
      min_x = std::min(min_x, p.X);
      max_x = std::max(max_x, p.X);
      min_y = std::min(min_y, p.Y);
      max_y = std::max(max_y, p.Y);
    }
    double w = max_x - min_x, h = max_y - min_y;
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
    double cells = std::max(1.0, n0_ / 2.0);
    double side = std::sqrt(w * h / cells);
    grid_w_ = std::max(1, std::min(4096, static_cast<int32_t>(w / side) + 1));
    grid_h_ = std::max(1, std::min(4096, static_cast<int32_t>(h / side) + 1));
    min_x_ = min_x;
    min_y_ = min_y;
    scale_x_ = grid_w_ / w;
    scale_y_ = grid_h_ / h;
    cells_.assign(static_cast<std::size_t>(grid_w_) * static_cast<std::size_t>(grid_h_), {});
    grid_on_ = true;
    for (int32_t v = 0; v < n0_; ++v) Grid_Insert(v, Next(v));
  }

  int32_t Cell_Of(double v, double min, double scale, int32_t n) const {
    double c = std::floor((v - min) * scale);
    if (!(c >= 0)) return 0;
    if (c >= n - 1) return n - 1;
    return static_cast<int32_t>(c);
  }

  void Seg_Cells(const T_Work_Point& a, const T_Work_Point& b, int32_t& c0, int32_t& c1, int32_t& r0,
                 int32_t& r1) const {
    c0 = Cell_Of(std::min(a.X, b.X), min_x_, scale_x_, grid_w_);
    c1 = Cell_Of(std::max(a.X, b.X), min_x_, scale_x_, grid_w_);
    r0 = Cell_Of(std::min(a.Y, b.Y), min_y_, scale_y_, grid_h_);
    r1 = Cell_Of(std::max(a.Y, b.Y), min_y_, scale_y_, grid_h_);
  }

  void Grid_Insert(int32_t p, int32_t q) {
    int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    Seg_Cells(P(p), P(q), c0, c1, r0, r1);
    if (static_cast<int64_t>(c1 - c0 + 1) * (r1 - r0 + 1) > 16) {
      long_edges_.push_back({p, q});
      return;
    }
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c) cells_[static_cast<std::size_t>(r * grid_w_ + c)].push_back({p, q});
  }

  int32_t k_;
  int32_t n0_ = 0;
  int32_t count_ = 0;
  int32_t start_ = 0;
  std::vector<T_Work_Point> pt_;
  std::vector<int32_t> nx_, pv_;
  std::vector<uint8_t> alive_;
  std::vector<int8_t> turn_;
  std::set<int32_t> reflex_;
  std::vector<int32_t> chain_mark_;
  int32_t chain_stamp_ = 0;
  std::vector<int32_t> restart_seen_;
  int32_t search_ = 0;

  bool grid_on_ = false;
  int32_t grid_w_ = 0, grid_h_ = 0;
  double min_x_ = 0, min_y_ = 0, scale_x_ = 0, scale_y_ = 0;
  std::vector<std::vector<Grid_Edge>> cells_;
  std::vector<Grid_Edge> long_edges_;
  std::vector<int32_t> seen_;
  int32_t query_ = 0;
};

}  // namespace

namespace {

bool All_Pieces_Convex(int32_t limit) {
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    if (o.Point_Count >= limit) return false;
    if (o.Point_Count < 4) continue;
    int16_t convex = 0;
    Poly_Is_Convex(o.First_Point, o.Last_Point, convex);
    if (convex == 0) return false;
  }
  return true;
}

}  // namespace

void Poly_Convex_Split(int32_t limit) {
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Name("Concave/convexe");
  port.Refresh();
  int32_t counter = 0;
  Convex_Split_Fallbacks = 0;
  std::vector<T_Work_Point> pts;
  for (int pass = 1; pass <= 2 || (pass <= 8 && !All_Pieces_Convex(limit)); ++pass) {
    Work_B_Reset(Gs.Work_Object_Count + 10, Round_Sym(Gs.Work_Point_Cap * 1.2));
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
      const T_Work_Object& o = Gs.Work_Objects[k];
      int16_t convex = 0;
      if (o.Point_Count >= 4) Poly_Is_Convex(o.First_Point, o.Last_Point, convex);
      if (o.Point_Count < 4 || convex == 1) {
        Progress_Tick(counter);
        pts.clear();
        for (int32_t p = o.First_Point; p <= o.Last_Point; ++p) pts.push_back(Gs.Work_Points[p]);
        if (o.Point_Count < 4)
          Append_Piece(k, pts, 1, o.Point_Count - 1);
        else
          Fan_Or_Copy(k, pts, limit);
        continue;
      }
      if (o.Point_Count >= Convex_Split_Partition_From) {
        // The chain search costs up to the square of the ring's size.
        Progress_Tick(counter);
        ++Convex_Split_Fallbacks;
        pts.clear();
        for (int32_t p = o.First_Point; p <= o.Last_Point; ++p) pts.push_back(Gs.Work_Points[p]);
        for (const std::vector<T_Work_Point>& piece : Convex_Partition(pts, limit - 1))
          Work_B_Append_Points(k, piece.data(), static_cast<int32_t>(piece.size()));
        continue;
      }
      Ear_Cutter cutter(k, o);
      cutter.Run(limit, counter);
    }
    Work_B_To_A();
  }
  Work_B_Release();
}

}  // namespace vx
