#include "map/object_index.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/state.h"
#include "map/layer_objects.h"

namespace vx {

namespace {

class Object_Index final : public Object_Geometry_Cache {
 public:
  void Object_Changed(int32_t obj) override {
    if (obj >= 0 && static_cast<std::size_t>(obj) < entries_.size()) entries_[static_cast<std::size_t>(obj)].Made = false;
    grid_made_ = false;
  }
  void Object_Removed(int32_t obj) override {
    if (obj >= 0 && static_cast<std::size_t>(obj) < entries_.size()) {
      Drop(entries_[static_cast<std::size_t>(obj)]);
      entries_.erase(entries_.begin() + obj);
    }
    grid_made_ = false;
  }

  const Object_Chain* Chain_Of(int32_t obj) {
    if (!Object_Valid(obj)) return nullptr;
    Entries_Fit();
    Entry& e = entries_[static_cast<std::size_t>(obj)];
    if (!Current(e, St.Objects[obj])) Make(obj, e);
    chain_.XY = xy_.data() + 2 * static_cast<std::size_t>(e.Start);
    chain_.N = e.N;
    chain_.Box = e.Box;
    chain_.Blocks = blocks_.data() + e.Block;
    chain_.Has_NaN = e.Has_NaN;
    return &chain_;
  }

  void Meeting(const Map_Box& box, std::vector<int32_t>& out) {
    out.clear();
    Entries_Fit();
    const int32_t last = Last_Object();
    for (int32_t o = 2; o <= last; ++o) {
      Entry& e = entries_[static_cast<std::size_t>(o)];
      if (!Current(e, St.Objects[o])) Make(o, e);
    }
    if (!grid_made_) Grid_Make();
    // The cells the box meets; a box over most of the grid lists every object.
    const int32_t c0 = Cell_Col(box.Min_X), c1 = Cell_Col(box.Max_X);
    const int32_t r0 = Cell_Row(box.Min_Y), r1 = Cell_Row(box.Max_Y);
    const bool nan_box = !(box.Min_X <= box.Max_X) || !(box.Min_Y <= box.Max_Y);
    if (nan_box || int64_t{c1 - c0 + 1} * (r1 - r0 + 1) * 2 > int64_t{Grid_Side} * Grid_Side) {
      for (int32_t o = 2; o <= last; ++o)
        if (entries_[static_cast<std::size_t>(o)].N > 0) out.push_back(o);
      return;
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
      for (int32_t c = c0; c <= c1; ++c) {
        const std::size_t cell = static_cast<std::size_t>(r) * Grid_Side + static_cast<std::size_t>(c);
        for (uint32_t k = cell_start_[cell]; k < cell_start_[cell + 1]; ++k) add(cell_objects_[k]);
      }
    std::sort(out.begin(), out.end());
  }

 private:
  struct Entry {
    // What the chain was made from.
    int32_t First = 0, Last = 0, Count = 0;
    bool Made = false;
    bool Has_NaN = false;
    uint32_t Start = 0, Block = 0;
    int32_t N = 0;
    Map_Box Box;
  };
  static constexpr int32_t Grid_Side = 64;

  static int32_t Last_Object() { return std::min(St.Object_Count, St.Objects.Allocated()); }

  // The object array grew or shrank without a word (a new object, a fresh array).
  void Entries_Fit() {
    const std::size_t want = static_cast<std::size_t>(std::max(Last_Object(), 1)) + 1;
    if (entries_.size() == want) return;
    for (std::size_t k = want; k < entries_.size(); ++k) Drop(entries_[k]);
    entries_.resize(want);
    grid_made_ = false;
  }

  static bool Current(const Entry& e, const T_Object& o) {
    return e.Made && e.First == o.First_Point && e.Last == o.Last_Point && e.Count == o.Point_Count;
  }

  void Drop(Entry& e) {
    if (!e.Made) return;
    dead_points_ += static_cast<std::size_t>(e.N);
    dead_blocks_ += Blocks_Of(e.N);
    e.Made = false;
  }

  static std::size_t Blocks_Of(int32_t n) { return (static_cast<std::size_t>(n) + Chain_Block - 1) / Chain_Block; }

  void Make(int32_t obj, Entry& e) {
    Drop(e);
    // Rooms given up by changed objects are taken back once they outweigh the live ones.
    if (dead_points_ > 4096 && dead_points_ * 2 > xy_.size() / 2) Compact();
    const T_Object& o = St.Objects[obj];
    e.First = o.First_Point;
    e.Last = o.Last_Point;
    e.Count = o.Point_Count;
    e.Start = static_cast<uint32_t>(xy_.size() / 2);
    e.Block = static_cast<uint32_t>(blocks_.size());
    e.Has_NaN = false;
    int32_t n = 0;
    Chain_Walk(obj, [&](int32_t p) {
      const T_Point& pt = St.Points[p];
      xy_.push_back(pt.X);
      xy_.push_back(pt.Y);
      ++n;
    });
    e.N = n;
    const double* xy = xy_.data() + 2 * static_cast<std::size_t>(e.Start);
    Map_Box all{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int32_t b = 0; b < n; b += Chain_Block) {
      Map_Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
      for (int32_t k = b; k < std::min(n, b + Chain_Block); ++k) {
        const double x = xy[2 * k], y = xy[2 * k + 1];
        if (x != x || y != y) e.Has_NaN = true;
        box.Min_X = std::min(box.Min_X, x);
        box.Max_X = std::max(box.Max_X, x);
        box.Min_Y = std::min(box.Min_Y, y);
        box.Max_Y = std::max(box.Max_Y, y);
      }
      blocks_.push_back(box);
      all.Min_X = std::min(all.Min_X, box.Min_X);
      all.Max_X = std::max(all.Max_X, box.Max_X);
      all.Min_Y = std::min(all.Min_Y, box.Min_Y);
      all.Max_Y = std::max(all.Max_Y, box.Max_Y);
    }
    e.Box = all;
    e.Made = true;
    grid_made_ = false;
  }

  void Compact() {
    std::vector<double> xy;
    std::vector<Map_Box> blocks;
    xy.reserve(xy_.size() - 2 * dead_points_);
    blocks.reserve(blocks_.size() - dead_blocks_);
    for (Entry& e : entries_) {
      if (!e.Made) continue;
      const uint32_t start = static_cast<uint32_t>(xy.size() / 2), block = static_cast<uint32_t>(blocks.size());
      xy.insert(xy.end(), xy_.begin() + 2 * static_cast<std::ptrdiff_t>(e.Start),
                xy_.begin() + 2 * static_cast<std::ptrdiff_t>(e.Start + static_cast<uint32_t>(e.N)));
      blocks.insert(blocks.end(), blocks_.begin() + e.Block,
                    blocks_.begin() + static_cast<std::ptrdiff_t>(e.Block + Blocks_Of(e.N)));
      e.Start = start;
      e.Block = block;
    }
    xy_ = std::move(xy);
    blocks_ = std::move(blocks);
    dead_points_ = dead_blocks_ = 0;
  }

  int32_t Cell_Of(double v, double lo, double size) const {
    const double c = std::floor((v - lo) / size);
    if (!(c > 0)) return 0;
    if (c >= Grid_Side - 1) return Grid_Side - 1;
    return static_cast<int32_t>(c);
  }
  int32_t Cell_Col(double x) const { return Cell_Of(x, extent_.Min_X, cell_w_); }
  int32_t Cell_Row(double y) const { return Cell_Of(y, extent_.Min_Y, cell_h_); }

  // The grid over the objects' bounds: an object is listed in every cell its box meets.
  void Grid_Make() {
    const int32_t last = Last_Object();
    everywhere_.clear();
    Map_Box ext{INFINITY, INFINITY, -INFINITY, -INFINITY};
    auto finite = [](const Map_Box& b) {
      return std::isfinite(b.Min_X) && std::isfinite(b.Max_X) && std::isfinite(b.Min_Y) && std::isfinite(b.Max_Y);
    };
    for (int32_t o = 2; o <= last; ++o) {
      const Entry& e = entries_[static_cast<std::size_t>(o)];
      if (e.N == 0) continue;
      if (e.Has_NaN || !finite(e.Box)) {
        everywhere_.push_back(o);
        continue;
      }
      ext.Min_X = std::min(ext.Min_X, e.Box.Min_X);
      ext.Max_X = std::max(ext.Max_X, e.Box.Max_X);
      ext.Min_Y = std::min(ext.Min_Y, e.Box.Min_Y);
      ext.Max_Y = std::max(ext.Max_Y, e.Box.Max_Y);
    }
    // A few objects reaching far beyond the map would stretch the cells over nothing: the
    // grid covers at most the map and as much again around it. What lies beyond falls in
    // the edge cells, and so does any box that reaches there.
    const double w = St.Map_Width > 0 ? St.Map_Width : 1e6, h = St.Map_Height > 0 ? St.Map_Height : 1e6;
    ext = {std::max(ext.Min_X, -w), std::max(ext.Min_Y, -h), std::min(ext.Max_X, 2 * w), std::min(ext.Max_Y, 2 * h)};
    if (!(ext.Min_X < ext.Max_X)) ext.Max_X = ext.Min_X + 1;
    if (!(ext.Min_Y < ext.Max_Y)) ext.Max_Y = ext.Min_Y + 1;
    extent_ = ext;
    cell_w_ = std::max((ext.Max_X - ext.Min_X) / Grid_Side, 1e-9);
    cell_h_ = std::max((ext.Max_Y - ext.Min_Y) / Grid_Side, 1e-9);
    const std::size_t cells = static_cast<std::size_t>(Grid_Side) * Grid_Side;
    cell_start_.assign(cells + 1, 0);
    auto each_cell = [&](const Entry& e, auto visit) {
      const int32_t c0 = Cell_Col(e.Box.Min_X), c1 = Cell_Col(e.Box.Max_X);
      const int32_t r0 = Cell_Row(e.Box.Min_Y), r1 = Cell_Row(e.Box.Max_Y);
      for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) visit(static_cast<std::size_t>(r) * Grid_Side + static_cast<std::size_t>(c));
    };
    auto listed = [&](const Entry& e) { return e.N > 0 && !e.Has_NaN && finite(e.Box); };
    for (int32_t o = 2; o <= last; ++o) {
      const Entry& e = entries_[static_cast<std::size_t>(o)];
      if (listed(e)) each_cell(e, [&](std::size_t cell) { ++cell_start_[cell + 1]; });
    }
    for (std::size_t k = 0; k < cells; ++k) cell_start_[k + 1] += cell_start_[k];
    cell_objects_.assign(cell_start_[cells], 0);
    std::vector<uint32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
    for (int32_t o = 2; o <= last; ++o) {
      const Entry& e = entries_[static_cast<std::size_t>(o)];
      if (listed(e)) each_cell(e, [&](std::size_t cell) { cell_objects_[fill[cell]++] = o; });
    }
    grid_made_ = true;
  }

  std::vector<Entry> entries_;
  std::vector<double> xy_;
  std::vector<Map_Box> blocks_;
  std::size_t dead_points_ = 0, dead_blocks_ = 0;
  Object_Chain chain_;

  bool grid_made_ = false;
  Map_Box extent_;
  double cell_w_ = 1, cell_h_ = 1;
  std::vector<uint32_t> cell_start_;
  std::vector<int32_t> cell_objects_, everywhere_;
  std::vector<uint32_t> seen_;
  uint32_t stamp_ = 0;
};

Object_Index& Index() {
  auto& cache = St.Object_Geometry.Cache;
  if (!cache) cache = std::make_unique<Object_Index>();
  return static_cast<Object_Index&>(*cache);
}

}  // namespace

const Object_Chain* Object_Chain_Of(int32_t obj) { return Index().Chain_Of(obj); }

void Objects_Meeting(const Map_Box& box, std::vector<int32_t>& out) { Index().Meeting(box, out); }

}  // namespace vx
