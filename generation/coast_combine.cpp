// The coasts' water taken together: the land each shore marks stays land whatever water the
// other coasts' closings bring, and water with holes (an island's own: the box round it less
// the island) is cut into pieces without holes. Exact arithmetic: the parts meet along
// shared sides and at points of the drawn lines, where rounding would open slivers.
#include <CGAL/Boolean_set_operations_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/Polygon_set_2.h>
#include <CGAL/Polygon_with_holes_2.h>
#include <CGAL/convex_hull_2.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/grid.h"
#include "core/state.h"
#include "generation/box_sweep.h"
#include "generation/coast_detail.h"
#include "generation/robust_geom.h"

namespace vx {
namespace {

using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Polygon = CGAL::Polygon_2<K>;
using Polygon_Holes = CGAL::Polygon_with_holes_2<K>;
using Polygon_Set = CGAL::Polygon_set_2<K>;

// Notes whether a face of the overlay lies in both sets while making their difference.
template <class Arrangement>
struct Meeting_Difference : CGAL::Gps_difference_functor<Arrangement> {
  bool Met = false;
  void create_face(typename Arrangement::Face_const_handle f1, typename Arrangement::Face_const_handle f2,
                   typename Arrangement::Face_handle res) {
    if (f1->contained() && f2->contained()) Met = true;
    CGAL::Gps_difference_functor<Arrangement>::create_face(f1, f2, res);
  }
};

// A part's water: takes a cut away only where their insides meet, in one overlay instead of
// a do_intersect and a difference (the same arrangement as difference() makes). It starts as
// the part's outer set, read where it is: a copy costs as much as an overlay.
class Water_Set : public Polygon_Set {
 public:
  // The water as the outer set less the hole when there is one (what difference() makes).
  void Start(const Polygon_Set& outer, const Polygon* hole) {
    base_ = &outer;
    if (hole == nullptr) return;
    std::remove_pointer_t<decltype(this->m_arr)> second;
    this->_insert(*hole, second);
    Overlay(outer, second, false);
  }
  // The water now.
  const Polygon_Set& Now() const { return base_ != nullptr ? *base_ : *this; }
  bool Take_Away(const Polygon_Set& cut) {
    const Polygon_Set& now = Now();
    if (now.is_empty() || cut.is_empty()) return false;
    if (now.is_plane() || cut.is_plane()) {
      Own();
      if (!do_intersect(cut)) return false;
      difference(cut);
      return true;
    }
    return Overlay(now, cut.arrangement(), true);
  }

 private:
  // The shared outer set is never changed: the set takes a copy of it first.
  void Own() {
    if (base_ == nullptr) return;
    Polygon_Set::operator=(*base_);
    base_ = nullptr;
  }
  // The difference of `from` and `cut` becomes the set; when `only_met`, only if their
  // insides meet.
  template <class Cut>
  bool Overlay(const Polygon_Set& from, const Cut& cut, bool only_met) {
    using Arr = std::remove_pointer_t<decltype(this->m_arr)>;
    auto* res = new Arr(this->m_traits);
    Meeting_Difference<Arr> meet;
    CGAL::overlay(from.arrangement(), cut, *res, meet);
    if (only_met && !meet.Met) {
      delete res;
      return false;
    }
    delete this->m_arr;
    this->m_arr = res;
    base_ = nullptr;
    remove_redundant_edges();
    fix_curves_direction();
    return true;
  }
  const Polygon_Set* base_ = nullptr;
};

// A closed ring of the drawn points, without repeats in a row, counter-clockwise in (x, y).
Polygon To_Polygon(const std::vector<T_Work_Point>& pts) {
  Polygon p;
  for (const T_Work_Point& q : pts) {
    const K::Point_2 v(q.X, q.Y);
    if (p.is_empty() || (p.container().back() != v)) p.push_back(v);
  }
  while (p.size() > 1 && p.container().front() == p.container().back()) p.container().pop_back();
  if (p.size() >= 3 && p.is_simple() && p.orientation() == CGAL::CLOCKWISE) p.reverse_orientation();
  return p;
}

Polygon Box_Polygon(double x0, double y0, double x1, double y1) {
  Polygon p;
  p.push_back(K::Point_2(x0, y0));
  p.push_back(K::Point_2(x1, y0));
  p.push_back(K::Point_2(x1, y1));
  p.push_back(K::Point_2(x0, y1));
  return p;
}

// The set of each part's outer ring, made once when first asked for: a part's claim and its
// water both start from it, and inserting a long ring costs as much as an overlay.
class Outer_Sets {
 public:
  explicit Outer_Sets(const std::vector<Coast_Water_Part>& parts) : parts_(parts), sets_(parts.size()), made_(parts.size(), 0) {}
  // Null when the ring is not simple.
  const Polygon_Set* Of(std::size_t j) {
    if (made_[j] == 0) {
      made_[j] = 1;
      const Polygon outer = To_Polygon(parts_[j].Outer);
      if (outer.size() >= 3 && outer.is_simple()) sets_[j] = std::make_unique<Polygon_Set>(outer);
    }
    return sets_[j].get();
  }

 private:
  const std::vector<Coast_Water_Part>& parts_;
  std::vector<std::unique_ptr<Polygon_Set>> sets_;
  std::vector<char> made_;
};

// The water of a part as a set: its outer ring less its hole.
bool Part_Set(const Coast_Water_Part& part, const Polygon_Set* outer, Water_Set& out) {
  if (outer == nullptr) return false;
  if (part.Hole.empty()) {
    out.Start(*outer, nullptr);
    return true;
  }
  const Polygon hole = To_Polygon(part.Hole);
  if (hole.size() < 3 || !hole.is_simple()) return false;
  out.Start(*outer, &hole);
  return true;
}

// A region with holes as simple polygons: cut through a hole along the meridian at the
// middle of its extent, again until no piece has a hole.
void Without_Holes(const Polygon_Holes& ph, std::vector<Polygon>& out) {
  if (ph.number_of_holes() == 0) {
    out.push_back(ph.outer_boundary());
    return;
  }
  const CGAL::Bbox_2 all = ph.outer_boundary().bbox();
  // The middle of the hole's extent in x.
  const K::FT cut = (ph.holes_begin()->left_vertex()->x() + ph.holes_begin()->right_vertex()->x()) / 2;
  const K::FT x0 = all.xmin() - 1, x1 = all.xmax() + 1, y0 = all.ymin() - 1, y1 = all.ymax() + 1;
  for (int side = 0; side < 2; ++side) {
    Polygon half;
    const K::FT a = side == 0 ? x0 : cut, b = side == 0 ? cut : x1;
    half.push_back(K::Point_2(a, y0));
    half.push_back(K::Point_2(b, y0));
    half.push_back(K::Point_2(b, y1));
    half.push_back(K::Point_2(a, y1));
    std::list<Polygon_Holes> parts;
    CGAL::intersection(ph, half, std::back_inserter(parts));
    for (const Polygon_Holes& p : parts) Without_Holes(p, out);
  }
}

std::vector<T_Work_Point> To_Points(const Polygon& p) {
  std::vector<T_Work_Point> pts;
  pts.reserve(p.size());
  for (const K::Point_2& v : p.container()) pts.push_back({CGAL::to_double(v.x()), CGAL::to_double(v.y())});
  return pts;
}

// What a shore keeps from the other coasts' water: the land on its land side within its box
// (an open shore's box less its water, what an island encloses, a lake's whole box: its bank
// and its own water), the box of that, and its edges for the test whether another shore
// enters it.
struct Claim {
  bool Ok = false;
  Polygon_Set Own;
  const Polygon_Set* Shared = nullptr;  // a lake's water: its part's outer set, not a copy
  const Polygon_Set& Region() const { return Shared != nullptr ? *Shared : Own; }
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  std::vector<std::pair<T_Work_Point, T_Work_Point>> Edges;
  bool Island = false;
  std::unique_ptr<Claim> Inside;  // a lake's own water
};

void Claim_Edges(const Polygon& p, Claim& c) {
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i) {
    const K::Point_2 &a = p.container()[i], &b = p.container()[(i + 1) % n];
    c.Edges.push_back({{CGAL::to_double(a.x()), CGAL::to_double(a.y())}, {CGAL::to_double(b.x()), CGAL::to_double(b.y())}});
  }
}

// The box and edges of a claim's region; false when it is empty.
bool Claim_Outline(Claim& c) {
  std::list<Polygon_Holes> regions;
  c.Region().polygons_with_holes(std::back_inserter(regions));
  bool first = true;
  for (const Polygon_Holes& r : regions) {
    const CGAL::Bbox_2 b = r.outer_boundary().bbox();
    c.X0 = first ? b.xmin() : std::min(c.X0, b.xmin());
    c.Y0 = first ? b.ymin() : std::min(c.Y0, b.ymin());
    c.X1 = first ? b.xmax() : std::max(c.X1, b.xmax());
    c.Y1 = first ? b.ymax() : std::max(c.Y1, b.ymax());
    first = false;
    Claim_Edges(r.outer_boundary(), c);
    for (auto h = r.holes_begin(); h != r.holes_end(); ++h) Claim_Edges(*h, c);
  }
  return !first;
}

// Made in place: a set copied or moved is a whole arrangement copied.
void Claim_Of(const Coast_Water_Part& part, Outer_Sets& outers, std::size_t j, Claim& c) {
  if (!part.Hole.empty()) {
    const Polygon land = To_Polygon(part.Hole);
    if (land.size() < 3 || !land.is_simple()) return;
    c.Own.insert(land);
    c.Island = true;
  } else {
    const Polygon_Set* water = outers.Of(j);
    if (water == nullptr) return;
    c.Own.insert(Box_Polygon(part.X0, part.Y0, part.X1, part.Y1));
    if (part.Ring) {
      c.Inside = std::make_unique<Claim>();
      c.Inside->Shared = water;
      c.Inside->Ok = Claim_Outline(*c.Inside);
    } else {
      c.Own.difference(*water);
    }
  }
  c.Ok = Claim_Outline(c);
}

// The drawn line of piece k of set A.
std::vector<T_Work_Point> Shore_Of(int32_t k) {
  const T_Work_Object& o = Gs.Work_Objects[k];
  std::vector<T_Work_Point> pts;
  for (int32_t p = o.First_Point; p <= o.Last_Point; ++p) pts.push_back(Gs.Work_Points[p]);
  return pts;
}

// Whether the shore has a point in the claim or on its edge: a side touching an edge, else
// its first point inside.
bool Shore_Enters(const std::vector<T_Work_Point>& shore, const Claim& c) {
  std::vector<Seg_Box> boxes;
  boxes.reserve(shore.size() + c.Edges.size());
  for (std::size_t i = 0; i + 1 < shore.size(); ++i) {
    Seg_Box b;
    if (!Seg_Box_Of(shore[i].X, shore[i].Y, shore[i + 1].X, shore[i + 1].Y, static_cast<int32_t>(i), b)) return true;
    if (b.Max_X < c.X0 || b.Min_X > c.X1 || b.Max_Y < c.Y0 || b.Min_Y > c.Y1) continue;
    b.Group = 1;
    boxes.push_back(b);
  }
  if (boxes.empty()) return false;
  const int32_t base = static_cast<int32_t>(shore.size());
  for (std::size_t e = 0; e < c.Edges.size(); ++e) {
    Seg_Box b;
    const auto& [p, q] = c.Edges[e];
    if (!Seg_Box_Of(p.X, p.Y, q.X, q.Y, base + static_cast<int32_t>(e), b)) return true;
    b.Group = 2;
    boxes.push_back(b);
  }
  bool touch = false;
  Overlapping_Box_Pairs(boxes, [&](int32_t a, int32_t b) {
    if (a > b) std::swap(a, b);
    const auto& [p, q] = c.Edges[static_cast<std::size_t>(b - base)];
    touch = Segments_Touch(shore[static_cast<std::size_t>(a)], shore[static_cast<std::size_t>(a) + 1], p, q);
    return touch;
  });
  return touch || c.Region().oriented_side(K::Point_2(shore[0].X, shore[0].Y)) != CGAL::ON_NEGATIVE_SIDE;
}

double Segment_Distance(const T_Work_Point& p, const T_Work_Point& a, const T_Work_Point& b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(p.X - a.X - t * dx, p.Y - a.Y - t * dy);
}

// The distance between sides p q and r t: none when they touch; else they come nearest at an
// end of one of them.
double Sides_Distance(const T_Work_Point& p, const T_Work_Point& q, const T_Work_Point& r, const T_Work_Point& t) {
  if (Segments_Touch(p, q, r, t)) return 0;
  return std::min({Segment_Distance(p, r, t), Segment_Distance(q, r, t), Segment_Distance(r, p, q), Segment_Distance(t, p, q)});
}

// For each side of `b` within the box (x0, y0)-(x1, y1) widened by `cap`, the sides of `a`
// whose boxes come within `cap` of it.
std::vector<std::vector<int32_t>> Sides_Near(const std::vector<T_Work_Point>& a, const std::vector<T_Work_Point>& b,
                                             double cap, double x0, double y0, double x1, double y1) {
  std::vector<std::vector<int32_t>> near(b.size());
  std::vector<Seg_Box> boxes;
  boxes.reserve(a.size() + b.size());
  const int32_t base = static_cast<int32_t>(a.size());
  for (int s = 0; s < 2; ++s) {
    const std::vector<T_Work_Point>& l = s == 0 ? a : b;
    for (std::size_t i = 0; i + 1 < l.size(); ++i) {
      Seg_Box x;
      if (!Seg_Box_Of(l[i].X, l[i].Y, l[i + 1].X, l[i + 1].Y, (s == 0 ? 0 : base) + static_cast<int32_t>(i), x)) continue;
      if (s == 1 && (x.Max_X < x0 - cap || x.Min_X > x1 + cap || x.Max_Y < y0 - cap || x.Min_Y > y1 + cap)) continue;
      // Half the distance on each: boxes that overlap come within the distance.
      x.Min_X -= cap / 2;
      x.Max_X += cap / 2;
      x.Min_Y -= cap / 2;
      x.Max_Y += cap / 2;
      x.Group = s + 1;
      boxes.push_back(x);
    }
  }
  Overlapping_Box_Pairs(boxes, [&](int32_t i, int32_t j) {
    if (i > j) std::swap(i, j);
    near[static_cast<std::size_t>(j - base)].push_back(i);
    return false;
  });
  return near;
}

// A closed box; an empty one meets nothing.
struct Extent {
  double X0 = HUGE_VAL, Y0 = HUGE_VAL, X1 = -HUGE_VAL, Y1 = -HUGE_VAL;
  void Add(const T_Work_Point& p) {
    X0 = std::min(X0, p.X);
    Y0 = std::min(Y0, p.Y);
    X1 = std::max(X1, p.X);
    Y1 = std::max(Y1, p.Y);
  }
  bool Meets(double x0, double y0, double x1, double y1) const { return x0 <= X1 && X0 <= x1 && y0 <= Y1 && Y0 <= y1; }
};

// The places nearer the shore `b` than the shore `a`, or as near, within `cap` / 2 of `b` and
// near the box (x0, y0)-(x1, y1): each side of `b` in pieces no longer than their distance to
// `a` (down to a tenth of a pixel where the shores meet), each piece widened by an octagon
// inside the circle of half that distance. A place within half the distance d of a piece
// lies at least d / 2 from `a`.
void Nearer_Band(const std::vector<T_Work_Point>& a, const std::vector<T_Work_Point>& b, double cap, double x0, double y0,
                 double x1, double y1, const Extent& keep, Polygon_Set& band) {
  const std::vector<std::vector<int32_t>> near = Sides_Near(a, b, cap, x0, y0, x1, y1);
  std::vector<Polygon> pieces;
  constexpr double Step = 0.78539816339744831;  // an eighth of a turn
  constexpr double Least_Piece = 0.1;
  struct Piece {
    T_Work_Point p, q;
  };
  std::vector<Piece> todo;
  for (std::size_t i = 0; i + 1 < b.size(); ++i) {
    const T_Work_Point &p0 = b[i], &q0 = b[i + 1];
    if (std::max(p0.X, q0.X) + cap < x0 || std::min(p0.X, q0.X) - cap > x1 || std::max(p0.Y, q0.Y) + cap < y0 ||
        std::min(p0.Y, q0.Y) - cap > y1)
      continue;
    // No octagon of the side reaches farther than half the cap from it.
    if (!keep.Meets(std::min(p0.X, q0.X) - cap / 2, std::min(p0.Y, q0.Y) - cap / 2, std::max(p0.X, q0.X) + cap / 2,
                    std::max(p0.Y, q0.Y) + cap / 2))
      continue;
    todo.assign(1, {p0, q0});
    while (!todo.empty()) {
      const Piece piece = todo.back();
      todo.pop_back();
      double d = cap;
      for (int32_t k : near[i]) d = std::min(d, Sides_Distance(piece.p, piece.q, a[static_cast<std::size_t>(k)], a[static_cast<std::size_t>(k) + 1]));
      const double len = std::hypot(piece.q.X - piece.p.X, piece.q.Y - piece.p.Y);
      if (len > d && len > Least_Piece) {
        const T_Work_Point m{(piece.p.X + piece.q.X) / 2, (piece.p.Y + piece.q.Y) / 2};
        todo.push_back({piece.p, m});
        todo.push_back({m, piece.q});
        continue;
      }
      // Strictly nearer: a little less than half the distance.
      const double r = d / 2 * (1 - 1e-9);
      if (!(r > 0)) continue;
      std::vector<K::Point_2> pts;
      Extent o;
      for (int k = 0; k < 8; ++k) {
        const double dx = r * std::cos(k * Step), dy = r * std::sin(k * Step);
        const T_Work_Point u{piece.p.X + dx, piece.p.Y + dy}, v{piece.q.X + dx, piece.q.Y + dy};
        o.Add(u);
        o.Add(v);
        pts.emplace_back(u.X, u.Y);
        pts.emplace_back(v.X, v.Y);
      }
      if (!keep.Meets(o.X0, o.Y0, o.X1, o.Y1)) continue;
      std::vector<K::Point_2> hull;
      CGAL::convex_hull_2(pts.begin(), pts.end(), std::back_inserter(hull));
      if (hull.size() >= 3) pieces.emplace_back(hull.begin(), hull.end());
    }
  }
  if (!pieces.empty()) band.join(pieces.begin(), pieces.end());
}

}  // namespace

// Land is what some shore marks as land: each shore's water loses what another shore keeps
// (the claim), whole where the shore itself does not enter that claim. Where it does (a lake
// or a bank inside the box the shore reaches), the nearer shore decides: only the part of the
// claim nearer the other shore goes, and a lake's own water when the shore runs outside it.
// Every place beside a shore stays on that shore's side.
void Coast_Combine(const std::vector<Coast_Water_Part>& parts, std::vector<int32_t>& failed) {
  const std::size_t n = parts.size();
  const double cell_h = std::abs((St.Grid_South_Y - St.Grid_North_Y) / (St.Grid_North_Lat - St.Grid_South_Lat) * Lod13_Height);
  const double cell_w = std::abs((St.Grid_East_X - St.Grid_West_X) / (St.Grid_East_Lon - St.Grid_West_Lon) * Lod13_Width);
  const double reach = std::isfinite(cell_h) && std::isfinite(cell_w) ? 2 * std::max(cell_h, cell_w) : 0;
  std::vector<Claim> claims(n);
  std::vector<char> claimed(n, 0);
  // Claims only where another part's box meets the part's: most shores meet none.
  std::vector<std::vector<std::size_t>> near(n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      if (i == j) continue;
      const Coast_Water_Part &a = parts[i], &b = parts[j];
      if (a.X0 <= b.X1 && b.X0 <= a.X1 && a.Y0 <= b.Y1 && b.Y0 <= a.Y1) near[i].push_back(j);
    }
  std::vector<std::vector<T_Work_Point>> shores(n);
  Outer_Sets outers(parts);
  for (std::size_t i = 0; i < n; ++i) {
    const Coast_Water_Part& part = parts[i];
    // The claims themselves, not copies: a copy costs a whole arrangement.
    std::vector<const Polygon_Set*> cuts;
    std::deque<Polygon_Set> bands;
    bool redraw = false;
    for (std::size_t j : near[i]) {
      if (claimed[j] == 0) {
        Claim_Of(parts[j], outers, j, claims[j]);
        claimed[j] = 1;
      }
      const Claim& c = claims[j];
      if (!c.Ok || c.X1 < part.X0 || c.X0 > part.X1 || c.Y1 < part.Y0 || c.Y0 > part.Y1) continue;
      if (shores[i].empty()) shores[i] = Shore_Of(part.K);
      if (!Shore_Enters(shores[i], c)) {
        cuts.push_back(&c.Region());
        // Water near an island goes through the set operations even where it misses it, as
        // it always has: the polygons written stay as they were.
        redraw = redraw || c.Island;
        continue;
      }
      if (shores[j].empty()) shores[j] = Shore_Of(parts[j].K);
      // Octagons that miss the claim, or the part's water, change nothing that is taken away.
      Extent keep{c.X0, c.Y0, c.X1, c.Y1};
      if (outers.Of(i) != nullptr) {
        Extent w;
        for (const T_Work_Point& q : part.Outer) w.Add(q);
        keep = {std::max(keep.X0, w.X0), std::max(keep.Y0, w.Y0), std::min(keep.X1, w.X1), std::min(keep.Y1, w.Y1)};
      }
      Polygon_Set& cut = bands.emplace_back();
      Nearer_Band(shores[i], shores[j], reach, part.X0, part.Y0, part.X1, part.Y1, keep, cut);
      if (!cut.is_empty()) cut.intersection(c.Region());
      // A lake's water is nearer its own shore than any shore outside it.
      if (c.Inside && c.Inside->Ok && !Shore_Enters(shores[i], *c.Inside)) cut.join(c.Inside->Region());
      if (cut.is_empty())
        bands.pop_back();
      else
        cuts.push_back(&cut);
    }
    // A shore that meets no claim, without a hole, keeps its polygon as it was closed.
    if (part.Hole.empty() && cuts.empty()) {
      Work_B_Append_Points(part.K, part.Outer.data(), static_cast<int32_t>(part.Outer.size()));
      continue;
    }
    Water_Set w;
    if (!Part_Set(part, outers.Of(i), w)) {
      failed.push_back(part.K);
      continue;
    }
    bool changed = !part.Hole.empty() || redraw;
    for (const Polygon_Set* cut : cuts)
      if (w.Take_Away(*cut)) changed = true;
    if (!changed) {
      Work_B_Append_Points(part.K, part.Outer.data(), static_cast<int32_t>(part.Outer.size()));
      continue;
    }
    std::list<Polygon_Holes> regions;
    w.Now().polygons_with_holes(std::back_inserter(regions));
    std::vector<Polygon> simple;
    for (const Polygon_Holes& r : regions) Without_Holes(r, simple);
    for (const Polygon& p : simple) {
      const std::vector<T_Work_Point> pts = To_Points(p);
      if (pts.size() >= 3) Work_B_Append_Points(part.K, pts.data(), static_cast<int32_t>(pts.size()));
    }
  }
}

bool Coast_Water_Union(const std::vector<std::vector<T_Work_Point>>& polys, double x0, double y0, double x1, double y1,
                       std::vector<T_Work_Point>& outer, std::vector<T_Work_Point>& hole) {
  std::vector<Polygon> pieces;
  for (const std::vector<T_Work_Point>& q : polys) {
    Polygon p = To_Polygon(q);
    // A cell rounded out of shape is left out; its neighbours still meet on their own points.
    if (p.size() < 3 || !p.is_simple() || p.area() == 0) continue;
    pieces.push_back(std::move(p));
  }
  if (pieces.empty()) return false;
  Polygon_Set set;
  set.join(pieces.begin(), pieces.end());
  set.intersection(Box_Polygon(x0, y0, x1, y1));
  std::list<Polygon_Holes> regions;
  set.polygons_with_holes(std::back_inserter(regions));
  // Slivers left between cells by rounding do not count; what is left must be one region.
  const Polygon_Holes* main = nullptr;
  for (const Polygon_Holes& ph : regions) {
    if (CGAL::to_double(ph.outer_boundary().area()) < 1e-3) continue;
    if (main != nullptr) return false;
    main = &ph;
  }
  if (main == nullptr) return false;
  hole.clear();
  for (auto h = main->holes_begin(); h != main->holes_end(); ++h) {
    if (std::abs(CGAL::to_double(h->area())) < 1e-3) continue;
    if (!hole.empty()) return false;
    hole = To_Points(*h);
  }
  outer = To_Points(main->outer_boundary());
  // Rounded to doubles, points a hair apart become one; the rings must stay simple and the
  // hole within the outer ring.
  for (std::vector<T_Work_Point>* r : {&outer, &hole}) {
    std::vector<T_Work_Point> kept;
    for (const T_Work_Point& q : *r)
      if (kept.empty() || std::hypot(q.X - kept.back().X, q.Y - kept.back().Y) > 1e-6) kept.push_back(q);
    while (kept.size() > 1 && std::hypot(kept.front().X - kept.back().X, kept.front().Y - kept.back().Y) <= 1e-6)
      kept.pop_back();
    *r = std::move(kept);
  }
  const Polygon o = To_Polygon(outer);
  if (o.size() < 3 || !o.is_simple()) return false;
  if (!hole.empty()) {
    const Polygon h = To_Polygon(hole);
    if (h.size() < 3 || !h.is_simple()) return false;
    for (const K::Point_2& q : h.container())
      if (o.bounded_side(q) != CGAL::ON_BOUNDED_SIDE) return false;
    for (auto a = o.edges_begin(); a != o.edges_end(); ++a)
      for (auto b = h.edges_begin(); b != h.edges_end(); ++b)
        if (CGAL::do_intersect(*a, *b)) return false;
  }
  return true;
}

}  // namespace vx
