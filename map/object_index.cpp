#include "map/object_index.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/large_pages.h"
#include "core/state.h"
#include "map/layer_objects.h"

namespace vx {

namespace {

// Every making of a chain by any index has its own number: what was drawn from a chain of a
// closed project is never taken for one of the next.
std::atomic<int64_t> Makings{0};

bool Finite(const Map_Box& b) {
  return std::isfinite(b.Min_X) && std::isfinite(b.Max_X) && std::isfinite(b.Min_Y) && std::isfinite(b.Max_Y);
}

class Object_Index final : public Object_Geometry_Cache {
 public:
  void Object_Changed(int32_t obj) override {
    if (obj >= 0 && static_cast<std::size_t>(obj) < entries_.size()) entries_[static_cast<std::size_t>(obj)].Made = false;
  }
  void Object_Removed(int32_t obj) override {
    if (obj < 0 || static_cast<std::size_t>(obj) >= entries_.size()) return;
    Entry& e = entries_[static_cast<std::size_t>(obj)];
    Unlist(obj, e);
    Drop(e);
    entries_.erase(entries_.begin() + obj);
    for (Level_Copies& l : levels_)
      if (static_cast<std::size_t>(obj) < l.Of.size()) l.Of.erase(l.Of.begin() + obj);
    // The later objects moved down one place; their cells keep their order.
    auto renumber = [obj](std::vector<int32_t>& list) {
      for (int32_t& o : list) o -= o > obj ? 1 : 0;
    };
    if (grid_made_) {
      for (std::vector<int32_t>& cell : cells_) renumber(cell);
      renumber(everywhere_);
    }
  }

  const Object_Chain* Chain_Of(int32_t obj) {
    if (!Object_Valid(obj)) return nullptr;
    Entries_Fit();
    Entry& e = entries_[static_cast<std::size_t>(obj)];
    if (!Current(e, St.Objects[obj])) Make(obj, e);
    chain_.N = e.N;
    chain_.Box = e.Box;
    chain_.Runs = runs_.data() + e.Run;
    chain_.Has_NaN = e.Has_NaN;
    chain_.Made_No = e.Made_No;
    return &chain_;
  }

  void Make_All() {
    Entries_Fit();
    const int32_t last = Last_Object();
    if (!grid_made_) {
      // The room for every run at once: made piece by piece it would be copied as it grows.
      std::size_t want = runs_.size();
      for (int32_t o = 2; o <= last; ++o)
        if (!Current(entries_[static_cast<std::size_t>(o)], St.Objects[o]))
          want += Runs_Of(std::max(std::min(St.Objects[o].Point_Count, St.Points_Used), 0));
      if (want > runs_.capacity()) {
        runs_.reserve(want);
        Large_Pages_Advise(runs_.data() + runs_.size(), (runs_.capacity() - runs_.size()) * sizeof(Vertex_Run));
      }
    }
    for (int32_t o = 2; o <= last; ++o) {
      Entry& e = entries_[static_cast<std::size_t>(o)];
      if (!Current(e, St.Objects[o])) Make(o, e);
    }
    if (!grid_made_) Grid_Make();
  }

  bool Meeting(const Map_Box& box, std::vector<int32_t>& out, bool check) {
    out.clear();
    if (check || !grid_made_) Make_All();
    const int32_t last = Last_Object();
    // The cells the box meets; a box over most of the grid lists every object.
    const int32_t c0 = Cell_Col(box.Min_X), c1 = Cell_Col(box.Max_X);
    const int32_t r0 = Cell_Row(box.Min_Y), r1 = Cell_Row(box.Max_Y);
    const bool nan_box = !(box.Min_X <= box.Max_X) || !(box.Min_Y <= box.Max_Y);
    if (nan_box || int64_t{c1 - c0 + 1} * (r1 - r0 + 1) * 2 > int64_t{Grid_Side} * Grid_Side) {
      for (int32_t o = 2; o <= last; ++o)
        if (entries_[static_cast<std::size_t>(o)].N > 0) out.push_back(o);
      return true;
    }
    ++stamp_;
    if (seen_.size() < entries_.size()) seen_.resize(entries_.size(), 0);
    auto add = [&](int32_t o) {
      if (seen_[static_cast<std::size_t>(o)] == stamp_) return;
      seen_[static_cast<std::size_t>(o)] = stamp_;
      out.push_back(o);
    };
    for (int32_t o : everywhere_) add(o);
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c)
        for (int32_t o : cells_[static_cast<std::size_t>(r) * Grid_Side + static_cast<std::size_t>(c)]) add(o);
    std::sort(out.begin(), out.end());
    return false;
  }

  bool Chain_Simple(int32_t obj, int32_t level, double tolerance, Simple_Chain& out) {
    const Object_Chain* c = Chain_Of(obj);
    if (c == nullptr || c->N < 2 || c->Has_NaN) return false;
    if (!(c->Box.Max_X - c->Box.Min_X < Simple_Span_Most && c->Box.Max_Y - c->Box.Min_Y < Simple_Span_Most)) return false;
    const Entry& e = entries_[static_cast<std::size_t>(obj)];
    Level_Copies& l = Level(level);
    if (l.Pts.size() > 2 * l.Live + 65536) {
      // Copies of edited objects outweigh the live ones: all are made again as they are drawn.
      l.Pts.clear();
      l.Live = 0;
      ++l.Era;
    }
    if (l.Of.size() < entries_.size()) l.Of.resize(entries_.size());
    Simple& sc = l.Of[static_cast<std::size_t>(obj)];
    if (sc.Era != l.Era || sc.Made_No != e.Made_No) {
      if (sc.Era == l.Era) l.Live -= sc.N;
      Simplify(obj, e.N, tolerance, e.Box, l.Pts, sc);
      sc.Era = l.Era;
      sc.Made_No = e.Made_No;
      l.Live += sc.N;
    }
    out.Pts = l.Pts.data() + sc.At;
    out.N = static_cast<int32_t>(sc.N);
    out.Origin_X = e.Box.Min_X;
    out.Origin_Y = e.Box.Min_Y;
    return true;
  }

  Object_Index_Work Work() const { return work_; }

  std::size_t Bytes() const {
    std::size_t n = sizeof *this + entries_.capacity() * sizeof(Entry) + runs_.capacity() * sizeof(Vertex_Run) +
                    cells_.capacity() * sizeof(std::vector<int32_t>) + everywhere_.capacity() * sizeof(int32_t) +
                    seen_.capacity() * sizeof(uint32_t) + whole_.capacity() * sizeof(Map_Point) +
                    keep_.capacity() + spans_.capacity() * sizeof(spans_[0]);
    for (const Level_Copies& l : levels_) n += l.Of.capacity() * sizeof(Simple) + l.Pts.capacity() * sizeof(Near_Point);
    for (const std::vector<int32_t>& cell : cells_) n += cell.capacity() * sizeof(int32_t);
    return n;
  }

 private:
  struct Entry {
    // What the chain was made from.
    int32_t First = 0, Last = 0, Count = 0;
    uint32_t Run = 0;   // its first run in runs_
    uint32_t Room = 0;  // runs kept for it there
    int32_t N = 0;
    bool Made = false;
    bool Has_NaN = false;
    bool Listed = false;  // in the cells of Box, or in everywhere_
    Map_Box Box;
    int64_t Made_No = 0;  // which making of the index made it: a copy made from another is stale
  };
  // The simplified copy of one object's chain in its level's points.
  struct Simple {
    uint64_t Era = 0;
    int64_t Made_No = 0;
    std::size_t At = 0, N = 0;
  };
  // The copies made for one zoom level, kept while the user zooms in and out across levels.
  struct Level_Copies {
    int32_t Level = 0;
    uint64_t Era = 1;
    uint64_t Used = 0;  // when it was last drawn from
    std::vector<Simple> Of;
    std::vector<Near_Point> Pts;
    std::size_t Live = 0;
  };

  // The copies of a level, made empty when first asked for. Beyond the points of the chains
  // themselves in all, the levels drawn from longest ago are let go.
  Level_Copies& Level(int32_t level) {
    ++level_clock_;
    // The level of the object drawn before, most often.
    if (last_level_ < levels_.size() && levels_[last_level_].Level == level) {
      levels_[last_level_].Used = level_clock_;
      return levels_[last_level_];
    }
    for (Level_Copies& l : levels_)
      if (l.Level == level) {
        l.Used = level_clock_;
        last_level_ = static_cast<std::size_t>(&l - levels_.data());
        return l;
      }
    std::size_t held = 0;
    for (const Level_Copies& l : levels_) held += l.Pts.size();
    const std::size_t most = std::max<std::size_t>(std::size_t{1} << 20, static_cast<std::size_t>(St.Points_Used));
    while (!levels_.empty() && held > most) {
      auto oldest = std::min_element(levels_.begin(), levels_.end(),
                                     [](const Level_Copies& a, const Level_Copies& b) { return a.Used < b.Used; });
      held -= oldest->Pts.size();
      levels_.erase(oldest);
    }
    levels_.push_back({});
    levels_.back().Level = level;
    levels_.back().Used = level_clock_;
    last_level_ = levels_.size() - 1;
    return levels_.back();
  }

  // The chain's vertices that stay more than `tolerance` from the chain through the kept
  // ones (Douglas-Peucker, with the distance to the segment, so that the tip of a spur or a
  // hairpin stays), appended to `to`.
  void Simplify(int32_t obj, int32_t n, double tolerance, const Map_Box& box, std::vector<Near_Point>& to, Simple& out) {
    whole_.clear();
    Chain_Walk(obj, [&](int32_t p) {
      if (static_cast<int32_t>(whole_.size()) < n) whole_.push_back({St.Points[p].X, St.Points[p].Y});
    });
    const std::size_t count = whole_.size();
    keep_.assign(count, 0);
    keep_.front() = keep_.back() = 1;
    const double tol2 = tolerance * tolerance;
    spans_.clear();
    spans_.push_back({0, count - 1});
    while (!spans_.empty()) {
      const auto [a, b] = spans_.back();
      spans_.pop_back();
      if (b - a < 2) continue;
      const Map_Point pa = whole_[a], pb = whole_[b];
      const double dx = pb.X - pa.X, dy = pb.Y - pa.Y, len2 = dx * dx + dy * dy;
      double worst = -1;
      std::size_t at = a;
      for (std::size_t k = a + 1; k < b; ++k) {
        double ex = whole_[k].X - pa.X, ey = whole_[k].Y - pa.Y;
        if (len2 > 0) {
          const double t = std::clamp((ex * dx + ey * dy) / len2, 0.0, 1.0);
          ex -= t * dx;
          ey -= t * dy;
        }
        const double d2 = ex * ex + ey * ey;
        if (d2 > worst) {
          worst = d2;
          at = k;
        }
      }
      if (!(worst > tol2)) continue;
      keep_[at] = 1;
      spans_.push_back({a, at});
      spans_.push_back({at, b});
    }
    out.At = to.size();
    for (std::size_t k = 0; k < count; ++k)
      if (keep_[k])
        to.push_back({static_cast<float>(whole_[k].X - box.Min_X), static_cast<float>(whole_[k].Y - box.Min_Y)});
    out.N = to.size() - out.At;
  }
  static constexpr int32_t Grid_Side = 64;

  static int32_t Last_Object() { return std::min(St.Object_Count, St.Objects.Allocated()); }

  // The object array grew or shrank without a word (a new object, a fresh array).
  void Entries_Fit() {
    const std::size_t want = static_cast<std::size_t>(std::max(Last_Object(), 1)) + 1;
    if (entries_.size() == want) return;
    for (std::size_t k = want; k < entries_.size(); ++k) {
      Unlist(static_cast<int32_t>(k), entries_[k]);
      Drop(entries_[k]);
    }
    entries_.resize(want);
  }

  static bool Current(const Entry& e, const T_Object& o) {
    return e.Made && e.First == o.First_Point && e.Last == o.Last_Point && e.Count == o.Point_Count;
  }

  void Drop(Entry& e) {
    dead_runs_ += e.Room;
    e.Room = 0;
    e.Made = false;
  }

  static std::size_t Runs_Of(int32_t n) { return (static_cast<std::size_t>(n) + Chain_Block - 1) / Chain_Block; }

  void Make(int32_t obj, Entry& e) {
    Unlist(obj, e);
    const T_Object& o = St.Objects[obj];
    // The walk visits at most Point_Count vertices, and only a chain that loops (damaged)
    // visits more than the array holds: the room is known before it.
    const int32_t most = std::max(std::min(o.Point_Count, St.Points_Used), 0);
    const std::size_t room = Runs_Of(most);
    if (room > e.Room) {
      Drop(e);
      // Rooms given up by changed objects are taken back once they outweigh the live ones.
      if (dead_runs_ > 256 && dead_runs_ * 2 > runs_.size()) Compact();
      e.Run = static_cast<uint32_t>(runs_.size());
      e.Room = static_cast<uint32_t>(room);
      runs_.resize(runs_.size() + room);
    }
    e.First = o.First_Point;
    e.Last = o.Last_Point;
    e.Count = o.Point_Count;
    e.Has_NaN = false;
    Vertex_Run* const first = runs_.data() + e.Run;
    Vertex_Run* run = first;
    int32_t n = 0;
    Chain_Walk(obj, [&](int32_t p) {
      if (n == most) return;
      const double x = St.Points[p].X, y = St.Points[p].Y;
      // A read's chains lie in file order: the vertices ahead are asked for while these are
      // looked at, rather than one after the other as each link is followed.
      __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(&St.Points[p]) + 32 * sizeof(T_Point)));
      if (n % Chain_Block == 0) {
        run = first + n / Chain_Block;
        run->Box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
        run->First = p;
        run->Straight = true;
      } else {
        run->Straight = run->Straight && p == run->Last + 1;
      }
      run->Last = p;
      if (x != x || y != y) e.Has_NaN = true;
      Map_Box& b = run->Box;
      b.Min_X = std::min(b.Min_X, x);
      b.Max_X = std::max(b.Max_X, x);
      b.Min_Y = std::min(b.Min_Y, y);
      b.Max_Y = std::max(b.Max_Y, y);
      ++n;
    });
    e.N = n;
    Map_Box all{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const Vertex_Run* r = first; r < first + Runs_Of(n); ++r) {
      all.Min_X = std::min(all.Min_X, r->Box.Min_X);
      all.Max_X = std::max(all.Max_X, r->Box.Max_X);
      all.Min_Y = std::min(all.Min_Y, r->Box.Min_Y);
      all.Max_Y = std::max(all.Max_Y, r->Box.Max_Y);
    }
    e.Box = all;
    e.Made = true;
    ++work_.Chains_Made;
    e.Made_No = ++Makings;
    List(obj, e);
  }

  void Compact() {
    std::vector<Vertex_Run> runs;
    runs.reserve(runs_.size() - dead_runs_);
    for (Entry& e : entries_) {
      if (e.Room == 0) continue;
      const uint32_t start = static_cast<uint32_t>(runs.size());
      runs.insert(runs.end(), runs_.begin() + e.Run, runs_.begin() + static_cast<std::ptrdiff_t>(e.Run + e.Room));
      e.Run = start;
    }
    runs_ = std::move(runs);
    dead_runs_ = 0;
  }

  int32_t Cell_Of(double v, double lo, double size) const {
    const double c = std::floor((v - lo) / size);
    if (!(c > 0)) return 0;
    if (c >= Grid_Side - 1) return Grid_Side - 1;
    return static_cast<int32_t>(c);
  }
  int32_t Cell_Col(double x) const { return Cell_Of(x, extent_.Min_X, cell_w_); }
  int32_t Cell_Row(double y) const { return Cell_Of(y, extent_.Min_Y, cell_h_); }

  // Each cell the object's box meets, in the grid as it was laid out; what lies beyond the
  // grid falls in its edge cells, and so does any box that reaches there.
  template <typename Visit>
  void Each_Cell(const Map_Box& b, Visit visit) {
    const int32_t c0 = Cell_Col(b.Min_X), c1 = Cell_Col(b.Max_X);
    const int32_t r0 = Cell_Row(b.Min_Y), r1 = Cell_Row(b.Max_Y);
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c) visit(cells_[static_cast<std::size_t>(r) * Grid_Side + static_cast<std::size_t>(c)]);
  }

  void List(int32_t obj, Entry& e) {
    if (!grid_made_ || e.N == 0) return;
    e.Listed = true;
    if (e.Has_NaN || !Finite(e.Box)) {
      everywhere_.push_back(obj);
      return;
    }
    Each_Cell(e.Box, [obj](std::vector<int32_t>& cell) { cell.push_back(obj); });
  }

  void Unlist(int32_t obj, Entry& e) {
    if (!e.Listed) return;
    e.Listed = false;
    auto take_out = [obj](std::vector<int32_t>& list) {
      const auto at = std::find(list.begin(), list.end(), obj);
      if (at == list.end()) return;
      *at = list.back();
      list.pop_back();
    };
    if (!grid_made_) return;
    if (e.Has_NaN || !Finite(e.Box))
      take_out(everywhere_);
    else
      Each_Cell(e.Box, take_out);
  }

  // The grid over the objects' bounds and the map: an object is listed in every cell its box
  // meets. Edits move their object from cell to cell; the grid keeps this layout.
  void Grid_Make() {
    const int32_t last = Last_Object();
    Map_Box ext{INFINITY, INFINITY, -INFINITY, -INFINITY};
    if (St.Map_Width > 0 && St.Map_Height > 0) ext = {0, 0, static_cast<double>(St.Map_Width), static_cast<double>(St.Map_Height)};
    for (int32_t o = 2; o <= last; ++o) {
      const Entry& e = entries_[static_cast<std::size_t>(o)];
      if (e.N == 0 || e.Has_NaN || !Finite(e.Box)) continue;
      ext.Min_X = std::min(ext.Min_X, e.Box.Min_X);
      ext.Max_X = std::max(ext.Max_X, e.Box.Max_X);
      ext.Min_Y = std::min(ext.Min_Y, e.Box.Min_Y);
      ext.Max_Y = std::max(ext.Max_Y, e.Box.Max_Y);
    }
    // A few objects reaching far beyond the map would stretch the cells over nothing: the
    // grid covers at most the map and as much again around it.
    const double w = St.Map_Width > 0 ? St.Map_Width : 1e6, h = St.Map_Height > 0 ? St.Map_Height : 1e6;
    ext = {std::max(ext.Min_X, -w), std::max(ext.Min_Y, -h), std::min(ext.Max_X, 2 * w), std::min(ext.Max_Y, 2 * h)};
    if (!(ext.Min_X < 2 * w)) ext.Min_X = 0;
    if (!(ext.Min_Y < 2 * h)) ext.Min_Y = 0;
    if (!(ext.Min_X < ext.Max_X)) ext.Max_X = ext.Min_X + 1;
    if (!(ext.Min_Y < ext.Max_Y)) ext.Max_Y = ext.Min_Y + 1;
    extent_ = ext;
    cell_w_ = std::max((ext.Max_X - ext.Min_X) / Grid_Side, 1e-9);
    cell_h_ = std::max((ext.Max_Y - ext.Min_Y) / Grid_Side, 1e-9);
    cells_.assign(static_cast<std::size_t>(Grid_Side) * Grid_Side, {});
    everywhere_.clear();
    grid_made_ = true;
    ++work_.Grids_Laid;
    // Each cell's list made at its size.
    std::vector<uint32_t> sizes(cells_.size(), 0);
    for (int32_t o = 2; o <= last; ++o) {
      const Entry& e = entries_[static_cast<std::size_t>(o)];
      if (e.N > 0 && !e.Has_NaN && Finite(e.Box)) {
        const int32_t c0 = Cell_Col(e.Box.Min_X), c1 = Cell_Col(e.Box.Max_X);
        const int32_t r0 = Cell_Row(e.Box.Min_Y), r1 = Cell_Row(e.Box.Max_Y);
        for (int32_t r = r0; r <= r1; ++r)
          for (int32_t c = c0; c <= c1; ++c) ++sizes[static_cast<std::size_t>(r) * Grid_Side + static_cast<std::size_t>(c)];
      }
    }
    for (std::size_t k = 0; k < cells_.size(); ++k) cells_[k].reserve(sizes[k]);
    for (int32_t o = 2; o <= last; ++o) List(o, entries_[static_cast<std::size_t>(o)]);
  }

  std::vector<Entry> entries_;
  std::vector<Vertex_Run> runs_;
  std::size_t dead_runs_ = 0;
  Object_Chain chain_;

  bool grid_made_ = false;
  Map_Box extent_;
  double cell_w_ = 1, cell_h_ = 1;
  std::vector<std::vector<int32_t>> cells_;
  std::vector<int32_t> everywhere_;
  std::vector<uint32_t> seen_;
  uint32_t stamp_ = 0;

  // The simplified copies of the zoom levels drawn.
  std::vector<Level_Copies> levels_;
  uint64_t level_clock_ = 0;
  std::size_t last_level_ = 0;
  std::vector<Map_Point> whole_;
  std::vector<uint8_t> keep_;
  std::vector<std::pair<std::size_t, std::size_t>> spans_;
  Object_Index_Work work_;
};

Object_Index& Index() {
  auto& cache = St.Object_Geometry.Cache;
  if (!cache) cache = std::make_unique<Object_Index>();
  return static_cast<Object_Index&>(*cache);
}

}  // namespace

const Object_Chain* Object_Chain_Of(int32_t obj) { return Index().Chain_Of(obj); }

bool Objects_Meeting(const Map_Box& box, std::vector<int32_t>& out) { return Index().Meeting(box, out, true); }

bool Objects_Meeting_Again(const Map_Box& box, std::vector<int32_t>& out) { return Index().Meeting(box, out, false); }

void Object_Index_Make() { Index().Make_All(); }

double Simple_Tolerance(double zoom) {
  // Half a map pixel per power of two below zoom 1: between a quarter and half a screen
  // pixel. With a whole pixel, a hook of a coastline two pixels deep could be left out.
  double t = 0.5;
  while (zoom * 4 * t <= 1) t *= 2;
  return t;
}

bool Object_Chain_Simple(int32_t obj, double zoom, Simple_Chain& out) {
  if (!(zoom > 0 && zoom < 1)) return false;
  // A layer draws every object at one zoom: its level is found once.
  thread_local double last_zoom = 0, last_t = 0;
  thread_local int32_t last_level = 0;
  if (zoom != last_zoom) {
    last_t = Simple_Tolerance(zoom);
    last_level = static_cast<int32_t>(std::lround(std::log2(last_t)));
    last_zoom = zoom;
  }
  return Index().Chain_Simple(obj, last_level, last_t, out);
}

std::size_t Object_Index_Bytes() {
  const auto* index = dynamic_cast<const Object_Index*>(St.Object_Geometry.Cache.get());
  return index ? index->Bytes() : 0;
}

Object_Index_Work Object_Index_Work_Done() {
  const auto* index = dynamic_cast<const Object_Index*>(St.Object_Geometry.Cache.get());
  return index ? index->Work() : Object_Index_Work{};
}

}  // namespace vx
