#include "map/layer_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

#include "map/map_surface.h"
#include "map/object_index.h"
#include "map/view.h"
#include "platform/ui/line_raster.h"

namespace vx {

namespace {

// The view's top-left map point, taken once per drawing: the same arithmetic as
// Img_To_Screen without recomputing it for every vertex.
struct View_Origin {
  double X0 = 0, Y0 = 0, Zoom = 1;
  static View_Origin Now() {
    View_Origin v;
    Screen_To_Img(0.0, 0.0, v.X0, v.Y0);
    v.Zoom = St.Zoom;
    return v;
  }
  // Vertex positions reach the drawing calls as 32-bit floats.
  Point32 Of(const T_Point& pt) const {
#if defined(__SSE2__)
    // Both coordinates at once, with the same operations as View_Px_F32 on each.
    const __m128d d = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&pt.X), _mm_set_pd(Y0, X0)), _mm_set1_pd(Zoom));
    const __m128d mag = _mm_andnot_pd(_mm_set1_pd(-0.0), d);
    if (_mm_movemask_pd(_mm_cmplt_pd(mag, _mm_set1_pd(1e9))) == 3) {
      const __m128d shift = _mm_set1_pd(6755399441055744.0);
      const __m128d f = _mm_cvtps_pd(_mm_cvtpd_ps(d));
      const __m128i r = _mm_cvttpd_epi32(_mm_sub_pd(_mm_add_pd(f, shift), shift));
      Point32 q;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(&q), r);
      return q;
    }
#endif
    return {View_Px_F32((pt.X - X0) * Zoom), View_Px_F32((pt.Y - Y0) * Zoom)};
  }
  Point32 Of(int32_t p) const { return Of(St.Points[p]); }
  // A position known to lie well within +-1e9 of the view: the processor's own rounding of
  // the 32-bit float, halves to even, as Of gives.
  Point32 Of_Near(const double* xy) const {
#if defined(__SSE2__)
    const __m128 f = _mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(xy), _mm_set_pd(Y0, X0)), _mm_set1_pd(Zoom)));
    Point32 q;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&q), _mm_cvtps_epi32(f));
    return q;
#else
    return Of(xy[0], xy[1]);
#endif
  }
  Point32 Of(double x, double y) const {
    T_Point pt;
    pt.X = x;
    pt.Y = y;
    return Of(pt);
  }
};

Point32 View_Of(int32_t p) { return View_Origin::Now().Of(p); }

// How far beyond the picture a run of vertices must lie for its inner segments to leave no
// pixel on it, whatever the pen.
constexpr int32_t Off_View_Margin = 4;

// Points gathered for one call to the picture; beyond, the run is handed over.
constexpr std::size_t Run_Points_Most = 16384;

// Room for points that is not cleared when it grows.
struct Point_Room {
  std::unique_ptr<Point32[]> data;
  std::size_t size = 0, capacity = 0;
  // Room for `more` points after the used ones; returns where they go.
  Point32* Reserve(std::size_t more) {
    if (size + more > capacity) {
      const std::size_t want = std::max(size + more, capacity * 2);
      std::unique_ptr<Point32[]> grown(new Point32[want]);
      std::copy(data.get(), data.get() + size, grown.get());
      data = std::move(grown);
      capacity = want;
    }
    return data.get() + size;
  }
};

// The chains drawn with one pen, one after the other. Alone, an object is drawn at once;
// inside a whole layer its chain waits for the next object of another pen (or the layer's
// end) and the run goes in one call, in the objects' order: the same pixels as one call
// per object, without the calls.
struct Chain_Run {
  Point_Room pts;
  std::vector<int32_t> counts;
  int32_t colour = 0;
  int16_t width = 1;
  bool in_layer = false;
  // The picture draws in copy pen: a wide chain sets it after drawing, so the first wide
  // chain of a layer is drawn alone, in whatever mode the picture had.
  bool copy_pen = false;
  // The view of the layer being drawn.
  View_Origin origin;
  // The objects whose bounds may meet the view, ascending; the next one to look at.
  std::vector<int32_t> meeting;
  std::size_t next_meeting = 0;
  bool Meets(int32_t obj) {
    while (next_meeting < meeting.size() && meeting[next_meeting] < obj) ++next_meeting;
    return next_meeting < meeting.size() && meeting[next_meeting] == obj;
  }
};
Chain_Run run;

void Run_Flush() {
  if (run.counts.empty()) return;
  Picture& pic = Surface().Pic();
  pic.Set_Draw_Style(Draw_Style_Solid);
  pic.Set_Draw_Width(run.width);
  pic.Set_Fore_Color(run.colour);
  pic.Polylines(run.pts.data.get(), run.counts.data(), static_cast<int>(run.counts.size()));
  if (run.width != 1) {
    pic.Set_Draw_Mode(Draw_Mode_Copy_Pen);
    run.copy_pen = true;
  }
  pic.Set_Draw_Width(1);
  run.pts.size = 0;
  run.counts.clear();
}

// Below zoom 1 a layer's lines are drawn at the scale of their zoom level (the zoom halved
// until it is a power of two: 1/16 for a zoom of 0.05), over everything the layer draws,
// into a plane kept for the next redraws: a zoom or a scroll within the level then only
// takes each kept pixel to the pixel of the view it falls in. The chains are recorded while
// the layer runs and drawn when it ends, from the plane when what it was drawn from is the
// same (the same chains, each as last made, in the same colours, at the same level).
struct Level_Item {
  int32_t Obj = 0;     // the object, or for a mark the point
  int32_t Colour = 0;
  int16_t Width = 1;   // 0: a vertex mark
  int64_t Made_No = 0;
  bool operator==(const Level_Item&) const = default;
};
struct Level_Record {
  bool on = false;
  std::vector<Level_Item> items;
  Map_Box ext{INFINITY, INFINITY, -INFINITY, -INFINITY};
  bool usable = true;
};
Level_Record level;

bool Level_Draw();
void Level_Replay();

// A whole layer's objects go in runs.
struct Layer_Run {
  Layer_Run() {
    run.in_layer = true;
    run.copy_pen = false;
    run.origin = View_Origin::Now();
    // The view in map pixels, widened beyond what any pen reaches from outside it.
    const Map_Surface& s = Surface();
    const double z = run.origin.Zoom, m = 2.0 * Off_View_Margin + 4;
    Map_Box view{run.origin.X0 - m / z, run.origin.Y0 - m / z, run.origin.X0 + (s.Scale_Width() + m) / z,
                 run.origin.Y0 + (s.Scale_Height() + m) / z};
    if (!(z > 0)) view = {NAN, NAN, NAN, NAN};
    Objects_Meeting(view, run.meeting);
    run.next_meeting = 0;
    // Below zoom 1 the lines of a whole map overlap many times over; from zoom 1 up the
    // picture's holding would cost more than it saves.
    held = z < 1;
    if (held) Surface().Pic().Lines_Hold(true);
    // From zoom 1/4 up the view holds a small part of a large map, and drawing it is cheap.
    level.on = held && z > 0 && Simple_Tolerance(z) >= 2 && Surface().Pic().Takes_Line_Pixels();
    level.items.clear();
    level.ext = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    level.usable = true;
  }
  ~Layer_Run() {
    if (level.on) {
      level.on = false;
      if (!Level_Draw()) Level_Replay();
    }
    Run_Flush();
    if (held) Surface().Pic().Lines_Hold(false);
    run.in_layer = false;
  }
  bool held = false;
};

// Positions of a chain handed to the picture: a repeated position draws nothing, so it is
// written and kept only when it moves on (one comparison of both coordinates, no branch).
struct Chain_Out {
  Point32* first;
  std::size_t n = 0;
  // No view position is (INT32_MIN, INT32_MIN): positions are held within +-2^30.
  uint64_t last = uint64_t{0x80000000u} << 32 | 0x80000000u;
  void Put_Packed(uint64_t packed) {
    std::memcpy(static_cast<void*>(first + n), &packed, sizeof packed);
    n += packed != last;
    last = packed;
  }
  void Put(Point32 q) {
    uint64_t packed = 0;
    std::memcpy(&packed, static_cast<const void*>(&q), sizeof packed);
    Put_Packed(packed);
  }
  // `count` vertices of a chain from point p on, in the point array `pts`; `straight`: they
  // follow each other in the array.
  void Points(const View_Origin& v, const T_Point* pts, int32_t p, int32_t count, bool straight) {
    if (straight)
      for (const T_Point* q = pts + p; q != pts + p + count; ++q) Put(v.Of(*q));
    else
      for (int32_t k = 0; k < count; ++k, p = pts[p].Next) Put(v.Of(pts[p]));
  }
  // Vertices whose view positions are known to lie well within +-1e9: no holding is needed,
  // and the rounding of the 32-bit float to the nearest integer, halves to even, is the
  // processor's own conversion.
  void Points_Near(const View_Origin& v, const T_Point* pts, int32_t p, int32_t count, bool straight) {
#if defined(__SSE2__)
    const __m128d o = _mm_set_pd(v.Y0, v.X0), z = _mm_set1_pd(v.Zoom);
    auto put = [&](const T_Point& pt) {
      const __m128 f = _mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&pt.X), o), z));
      Put_Packed(static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_cvtps_epi32(f))));
    };
    if (straight)
      for (const T_Point* q = pts + p; q != pts + p + count; ++q) put(*q);
    else
      for (int32_t k = 0; k < count; ++k, p = pts[p].Next) put(pts[p]);
#else
    Points(v, pts, p, count, straight);
#endif
  }
};

// View positions within this bound come from positions within +-1e9 before the rounding.
constexpr int32_t Near_View = 100000000;

// The chain's positions join the run drawn with its pen.
void Hand_Over(const Chain_Out& out, int32_t colour, int16_t width) {
  run.pts.size += out.n;
  run.counts.push_back(static_cast<int32_t>(out.n));
  run.colour = colour;
  run.width = width;
  // A long run goes before it outgrows the cache: drawn in the same order, the same pixels.
  if (!run.in_layer || (width != 1 && !run.copy_pen) || run.pts.size > Run_Points_Most) Run_Flush();
}

// The simplified chain's positions. A vertex whose segments on both sides lie beyond the same
// edge of the picture (by `margin`) is left out: the segment that replaces them lies there too.
// inside: the chain's bounds lie within the picture widened by `margin`.
void Simple_Points(Chain_Out& out, const View_Origin& v, const Simple_Chain& c, int32_t w, int32_t h, int32_t margin,
                   bool inside) {
#if defined(__SSE2__)
  const __m128d base = _mm_set_pd(c.Origin_Y - v.Y0, c.Origin_X - v.X0), z = _mm_set1_pd(v.Zoom);
  auto at = [&](int32_t k) {
    const __m128 f = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&c.Pts[k])));
    Point32 q;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&q),
                     _mm_cvtps_epi32(_mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(_mm_cvtps_pd(f), base), z))));
    return q;
  };
#else
  auto at = [&](int32_t k) {
    return v.Of(c.Origin_X + double{c.Pts[k].X}, c.Origin_Y + double{c.Pts[k].Y});
  };
#endif
  auto beyond = [&](Point32 q) {
    return static_cast<unsigned>(q.x < -margin) | static_cast<unsigned>(q.y < -margin) << 1 |
           static_cast<unsigned>(q.x > w + margin) << 2 | static_cast<unsigned>(q.y > h + margin) << 3;
  };
  const int32_t n = c.N;
  if (inside) {
    // No vertex lies beyond an edge: each is put.
    for (int32_t k = 0; k < n; ++k) out.Put(at(k));
    return;
  }
  Point32 cur = at(0);
  unsigned put_beyond = beyond(cur);
  out.Put(cur);
  cur = at(1);
  unsigned cur_beyond = beyond(cur);
  for (int32_t k = 2; k < n; ++k) {
    const Point32 next = at(k);
    const unsigned next_beyond = beyond(next);
    if ((put_beyond & cur_beyond & next_beyond) == 0) {
      out.Put(cur);
      put_beyond = cur_beyond;
    }
    cur = next;
    cur_beyond = next_beyond;
  }
  out.Put(cur);
}

// The object's chain as one polyline: drawn segment by segment it would give the same
// pixels. A chain wholly outside the picture is not handed over at all. Within the chain, a
// run of vertices that lies wholly beyond one edge of the picture keeps only its ends (its
// inner segments stay beyond that edge), and a run that falls on one pixel gives that pixel
// once: the polyline handed over has fewer points and the same pixels.
void Level_Add(int32_t obj, int32_t colour, int16_t width) {
  if (St.Objects[obj].Point_Count < 2) return;
  const Object_Chain* c = Object_Chain_Of(obj);
  if (c == nullptr || c->N < 2) return;
  const Map_Box& b = c->Box;
  if (c->Has_NaN || !(std::isfinite(b.Min_X) && std::isfinite(b.Min_Y) && std::isfinite(b.Max_X) && std::isfinite(b.Max_Y)))
    level.usable = false;
  level.ext = {std::min(level.ext.Min_X, b.Min_X), std::min(level.ext.Min_Y, b.Min_Y), std::max(level.ext.Max_X, b.Max_X),
               std::max(level.ext.Max_Y, b.Max_Y)};
  level.items.push_back({obj, colour, width, c->Made_No});
}

void Chain_Draw(int32_t obj, int32_t colour, int16_t width) {
  if (level.on) {
    Level_Add(obj, colour, width);
    return;
  }
  if (!run.counts.empty() && (colour != run.colour || width != run.width)) Run_Flush();
  if (St.Objects[obj].Point_Count < 2 || (run.in_layer && !run.Meets(obj))) return;
  const Object_Chain* c = Object_Chain_Of(obj);
  if (c == nullptr || c->N < 2) return;
  const View_Origin v = run.in_layer ? run.origin : View_Origin::Now();
  const Map_Surface& s = Surface();
  const int32_t w = s.Scale_Width(), h = s.Scale_Height();
  // The bounds go through the same rounding as each vertex, which never runs backwards: the
  // chain's pixels lie within the pixels of its bounds.
  const Point32 lo = v.Of(c->Box.Min_X, c->Box.Min_Y), hi = v.Of(c->Box.Max_X, c->Box.Max_Y);
  if (!c->Has_NaN) {
    if (hi.x < -width || hi.y < -width || lo.x > w + width || lo.y > h + width) return;
    if (lo.x == hi.x && lo.y == hi.y) return;
    // Below zoom 1, the vertices a screen pixel can tell apart: the picture differs from the
    // whole chain's by less than a pixel, for a fraction of the work.
    Simple_Chain sc;
    // A chain reaching far beyond the view keeps the whole walk.
    const bool near = lo.x > -Near_View && lo.y > -Near_View && hi.x < Near_View && hi.y < Near_View;
    if (v.Zoom < 1 && near && Object_Chain_Simple(obj, v.Zoom, sc)) {
      Chain_Out out{run.pts.Reserve(static_cast<std::size_t>(sc.N) + 1)};
      const int32_t m = Off_View_Margin + width;
      Simple_Points(out, v, sc, w, h, m, lo.x >= -m && lo.y >= -m && hi.x <= w + m && hi.y <= h + m);
      if (out.n >= 2) {
        Hand_Over(out, colour, width);
        return;
      }
    }
  }
  Chain_Out out{run.pts.Reserve(static_cast<std::size_t>(c->N) + 1)};
  if (!c->Has_NaN) {
    const int32_t m = Off_View_Margin + width;
    // The chain's points are those of the array: the index read them when it made the runs.
    const T_Point* const pts = &St.Points[0];
    // Runs one after the other beyond the same edge keep only the first point of the first
    // and the last point of the last: every segment between lies beyond that edge too.
    int32_t beyond = 0, beyond_last = 0;
    auto beyond_end = [&] {
      if (beyond != 0) out.Put(v.Of(pts[beyond_last]));
      beyond = 0;
    };
    for (int32_t b = 0, k = 0; k < c->N; ++b, k += Chain_Block) {
      const int32_t count = std::min(Chain_Block, c->N - k);
      const Vertex_Run& r = c->Runs[b];
      const Point32 blo = v.Of(r.Box.Min_X, r.Box.Min_Y), bhi = v.Of(r.Box.Max_X, r.Box.Max_Y);
      const int32_t edge = bhi.x < -m ? 1 : bhi.y < -m ? 2 : blo.x > w + m ? 3 : blo.y > h + m ? 4 : 0;
      if (edge != 0) {
        if (edge != beyond) {
          beyond_end();
          out.Put(v.Of(pts[r.First]));
          beyond = edge;
        }
        beyond_last = r.Last;
        continue;
      }
      beyond_end();
      if (blo.x == bhi.x && blo.y == bhi.y) {
        out.Put(blo);
      } else if (blo.x > -Near_View && blo.y > -Near_View && bhi.x < Near_View && bhi.y < Near_View) {
        out.Points_Near(v, pts, r.First, count, r.Straight);
      } else {
        out.Points(v, pts, r.First, count, r.Straight);
      }
    }
    beyond_end();
  }
  // A chain whose points on the picture reduce to one position, or that holds a coordinate
  // that is not a number, goes whole: the picture then gets what the full walk gives.
  if (out.n < 2) {
    out = Chain_Out{out.first};
    Chain_Walk(obj, [&](int32_t p) { out.Put(v.Of(St.Points[p])); });
    if (out.n < 2) return;
    if (c->Has_NaN) {
      Point32 plo{INT32_MAX, INT32_MAX}, phi{INT32_MIN, INT32_MIN};
      for (std::size_t k = 0; k < out.n; ++k) {
        plo = {std::min(plo.x, out.first[k].x), std::min(plo.y, out.first[k].y)};
        phi = {std::max(phi.x, out.first[k].x), std::max(phi.y, out.first[k].y)};
      }
      if (phi.x < -width || phi.y < -width || plo.x > w + width || plo.y > h + width) return;
    }
  }
  Hand_Over(out, colour, width);
}

void Object_Draw_In(int32_t obj, int32_t colour, int32_t mark_colour) {
  if (!Object_Valid(obj)) return;
  const T_Object& o = St.Objects[obj];
  if (o.Point_Count == 0) return;
  if (o.Point_Count == 1) {
    if (!Point_Valid(o.First_Point)) return;
    if (level.on) {
      level.items.push_back({o.First_Point, mark_colour, 0, 0});
      return;
    }
    Run_Flush();
    Vertex_Mark(o.First_Point, mark_colour);
    return;
  }
  Chain_Draw(obj, colour, 1);
}

// The most pixels a level's plane may have: a whole region's map at 1/8 (a few megabytes).
constexpr int64_t Level_Pixels_Most = int64_t{8} << 20;

// A plane of a level's lines: what it was drawn from, the pixels (the run of chains of one
// colour drawn last there, counted from 1 in the order drawn; 0 none), the colours and the
// colour of each run (its place in Colours).
struct Level_Plane {
  double Scale = 0;
  int64_t U0 = 0, V0 = 0;  // its pixel (0, 0) in pixels of the level from the map's origin
  int32_t W = 0, H = 0;
  std::vector<Level_Item> Items;
  // A byte a pixel up to 255 runs, two bytes beyond: the rows merged at each redraw are
  // read from memory, and half the bytes are half the wait.
  std::vector<uint8_t> Bits8;
  std::vector<uint16_t> Bits16;
  // Beyond 255 runs, when the runs before the last 255 show in few pixels (the last runs,
  // drawn over a whole region, leave little of the first): Bits8 holds the last 255 runs as
  // their number less Split, and Early the pixels of the runs up to Split that no later run
  // lies over, row by row (row r's from Early_Row[r] to Early_Row[r + 1]), column by column.
  uint32_t Split = 0;
  struct Early_Pixel {
    int32_t U = 0;
    uint32_t Run = 0;
  };
  std::vector<Early_Pixel> Early;
  std::vector<uint32_t> Early_Row;
  std::vector<uint8_t> Late_Colours;  // the colour of each value of Bits8 when Split is not 0
  std::vector<int32_t> Colours;
  std::vector<uint8_t> Run_Colours;
  // Each run's colour is its own number (one run, or each colour drawn in one run, in order).
  bool Runs_Are_Colours = false;
  // Not 0 when the values of Bits8 take these two colours in turn, from 1 (the runs of a
  // layer of two colours): the merged pixels then take their colour without a table.
  uint8_t Odd_Colour = 0, Even_Colour = 0;
  std::vector<Level_Item> Tiny;  // chains on one pixel of the plane
  uint64_t Used = 0;
  uint64_t Serial = 0;  // which plane drawn, counted from 1
};
// The planes of the layers and levels drawn last: two modes at two levels.
std::vector<Level_Plane> level_planes;
int64_t level_planes_drawn = 0;
int64_t level_views_shifted = 0;
uint64_t level_planes_serial = 0;
// What the last layer drawn straight onto the view was drawn from.
Level_Plane level_seen;
uint64_t level_clock = 0;
// The view's pixels of the plane drawn last, and what they were taken for: a redraw of the
// same view takes them as they are.
std::vector<uint8_t> level_view;
struct Level_View_Key {
  uint64_t serial = 0;
  double x0 = NAN, y0 = NAN, zoom = NAN;
  int32_t pw = 0, ph = 0;
  bool operator==(const Level_View_Key&) const = default;
};
Level_View_Key level_view_key;
// The view columns' and rows' plane columns and rows (see Level_Landing), of the view
// merged last and in the making.
std::vector<int32_t> level_cols, level_cols_last;
std::vector<std::pair<int32_t, int32_t>> level_rows, level_rows_last;
// The view column each plane column lands in (-1 none), for a plane's early pixels; and the
// largest early run of each view column of the row being merged (0 after each row).
std::vector<int32_t> level_col_of;
std::vector<uint16_t> level_early_most;
int64_t level_early_shown = 0;
// The last view's pixels while the next are made from them.
std::vector<uint8_t> level_view_next;
std::vector<uint8_t> level_merged8;
std::vector<uint16_t> level_merged16;
std::vector<Point32> level_pts;
// Every plane two bytes a pixel (for the tests).
bool level_planes_wide = false;

// The chain's points in the plane, as the view's drawing takes them; its lines set there.
// false when the chain falls on one pixel of the plane (nothing set).
template <typename Plane>
bool Level_Chain(const Level_Plane& lp, const View_Origin& lv, const Plane& plane, int32_t obj, uint16_t run_no) {
  Simple_Chain sc;
  const Object_Chain* c = Object_Chain_Of(obj);
  if (c == nullptr || c->N < 2) return true;
  const std::size_t most = static_cast<std::size_t>(c->N) + 1;
  if (level_pts.size() < most) level_pts.resize(most);
  Chain_Out out{level_pts.data()};
  // The copy simplified for the view's zoom level (within half a pixel of the level).
  if (lp.Scale < 2 && Object_Chain_Simple(obj, lp.Scale / 2, sc)) {
    Simple_Points(out, lv, sc, lp.W, lp.H, 0, true);
  } else {
    c = Object_Chain_Of(obj);
    const T_Point* const pts = &St.Points[0];
    for (int32_t b = 0, k = 0; k < c->N; ++b, k += Chain_Block)
      out.Points_Near(lv, pts, c->Runs[b].First, std::min(Chain_Block, c->N - k), c->Runs[b].Straight);
  }
  // A chain within one pixel of the plane is drawn in the view at each redraw: it may
  // still cross a pixel's edge there.
  if (out.n < 2) return false;
  if constexpr (std::is_same_v<Plane, Raster_Plane>)
    Raster_Plane_Thin_Polyline(plane, out.first, static_cast<int>(out.n), static_cast<uint8_t>(run_no));
  else
    Raster_Plane_Thin_Polyline(plane, out.first, static_cast<int>(out.n), run_no);
  return true;
}

// The larger of each pair of pixels, as run numbers: one byte or two (below 32768).
void Max_Into(uint8_t* to, const uint8_t* a, const uint8_t* b, std::size_t n) {
  std::size_t k = 0;
#if defined(__SSE2__)
  for (; k + 16 <= n; k += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k),
                     _mm_max_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k))));
#endif
  for (; k < n; ++k) to[k] = std::max(a[k], b[k]);
}
void Max_Into(uint16_t* to, const uint16_t* a, const uint16_t* b, std::size_t n) {
  std::size_t k = 0;
#if defined(__SSE2__)
  for (; k + 8 <= n; k += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k),
                     _mm_max_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k))));
#endif
  for (; k < n; ++k) to[k] = std::max(a[k], b[k]);
}

// Each value's colour where odd and even values take two colours in turn (0 stays 0).
void Odd_Even_Colours(uint8_t* px, std::size_t n, uint8_t odd, uint8_t even) {
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
  const __m128i o = _mm_set1_epi8(static_cast<char>(odd)), e = _mm_set1_epi8(static_cast<char>(even));
  for (; k + 16 <= n; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + k));
    const __m128i is_odd = _mm_cmpeq_epi8(_mm_and_si128(v, one), one);
    const __m128i c = _mm_or_si128(_mm_and_si128(is_odd, o), _mm_andnot_si128(is_odd, e));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px + k), _mm_andnot_si128(_mm_cmpeq_epi8(v, zero), c));
  }
#endif
  for (; k < n; ++k) px[k] = px[k] == 0 ? 0 : (px[k] & 1) != 0 ? odd : even;
}

// Where the plane's rows and columns land in the view.
struct Level_Landing {
  int32_t pw = 0;
  // For each view column, the first plane column landing in it and how many (1 .. 4) as a
  // place in the merged rows (see Level_View_Rows); lw for none.
  const int32_t* pick = nullptr;
  // For each view row, the plane rows landing in it: [first, end).
  const std::pair<int32_t, int32_t>* rows = nullptr;
  std::size_t room = 0;
  // For each plane column, the view column it lands in; -1 none (a plane with a Split only).
  const int32_t* col_of = nullptr;
};

// The early pixels of plane rows r .. r1-1 into the view row `to` (columns x0 .. x1-1, made
// from the later runs): where no later run shows in a view pixel, the largest early run of
// those landing there shows.
void Level_Early_Into(const Level_Plane& lp, const Level_Landing& at, uint8_t* to, int32_t r, int32_t r1, int32_t x0,
                      int32_t x1) {
  const Level_Plane::Early_Pixel* const a = lp.Early.data() + lp.Early_Row[static_cast<std::size_t>(r)];
  const Level_Plane::Early_Pixel* const b = lp.Early.data() + lp.Early_Row[static_cast<std::size_t>(r1)];
  if (a == b) return;
  uint16_t* const most = level_early_most.data();
  // First the largest run of each view pixel, then its colour: a pixel set in the first pass
  // would hide the later runs' absence from the next pixels landing there. Whether a later
  // run shows there is not foreseeable: no branch on it (a pixel outside the columns counts
  // in most[pw], which stays 0).
  const uint32_t span = static_cast<uint32_t>(x1 - x0);
  for (const Level_Plane::Early_Pixel* e = a; e < b; ++e) {
    const int32_t x = at.col_of[e->U];
    const bool in = static_cast<uint32_t>(x - x0) < span;
    const std::size_t k = static_cast<std::size_t>(in ? x : at.pw);
    const uint16_t run = in && to[in ? x : x0] == 0 ? static_cast<uint16_t>(e->Run) : 0;
    most[k] = std::max(most[k], run);
  }
  for (const Level_Plane::Early_Pixel* e = a; e < b; ++e) {
    const int32_t x = at.col_of[e->U];
    if (static_cast<uint32_t>(x - x0) >= span || most[x] == 0) continue;
    to[x] = lp.Run_Colours[most[x]];
    most[x] = 0;
    ++level_early_shown;
  }
}

// The view's pixels of rows y0 .. y1-1 and columns x0 .. x1-1 (all zeros before) from the
// plane: for each view row, the plane rows that land in it merged (the larger run), then for
// each view column the largest run of its plane columns, as the run's colour. Only the plane
// columns those view columns read are merged.
template <typename T>
void Level_View_Rows(const Level_Plane& lp, const T* bits, std::vector<T>& merged, const Level_Landing& at, int32_t y0,
                     int32_t y1, int32_t x0, int32_t x1) {
  const std::size_t lw = static_cast<std::size_t>(lp.W), room = at.room;
  const int32_t* const pick = at.pick;
  std::size_t ua = lw, ub = 0, most = 0;
  for (int32_t x = x0; x < x1; ++x) {
    const std::size_t p = static_cast<std::size_t>(pick[x]), u = p % room;
    if (u >= lw) continue;
    ua = std::min(ua, u);
    ub = std::max(ub, u + p / room + 1);
    most = std::max(most, p / room);
  }
  if (ua >= ub) return;
  // `cand` holds a merged row, then the maximum of each pixel and the next one, of the next
  // two, of the next three. Only columns ua .. ub-1 are made: a view column's pick of n
  // columns from u reads only columns u .. u+n-1 of the merged row, all below ub.
  if (merged.size() != 4 * room) merged.assign(4 * room, 0);
  T* const cand = merged.data();
  const std::size_t e = ub - ua;
  const uint8_t* const run_colour_of = lp.Split != 0 ? lp.Late_Colours.data() : lp.Run_Colours.data();
  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* to = level_view.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(at.pw);
    const auto [r, r1] = at.rows[y];
    if (r >= r1) continue;
    const T* row = bits + static_cast<std::size_t>(r) * lw + ua;
    std::copy(row, row + e, cand + ua);
    for (int32_t k = r + 1; k < r1; ++k) Max_Into(cand + ua, cand + ua, bits + static_cast<std::size_t>(k) * lw + ua, e);
    // Only the maxima of as many pixels as a view column takes.
    if (most >= 1) Max_Into(cand + room + ua, cand + ua, cand + ua + 1, e);
    if (most >= 2) Max_Into(cand + 2 * room + ua, cand + room + ua, cand + ua + 2, e);
    if (most >= 3) Max_Into(cand + 3 * room + ua, cand + room + ua, cand + room + ua + 2, e);
    if constexpr (sizeof(T) == 1) {
      if (lp.Runs_Are_Colours) {
        for (int32_t i = x0; i < x1; ++i) to[i] = cand[pick[i]];
        continue;
      }
      if (lp.Even_Colour != 0) {
        for (int32_t i = x0; i < x1; ++i) to[i] = cand[pick[i]];
        Odd_Even_Colours(to + x0, static_cast<std::size_t>(x1 - x0), lp.Odd_Colour, lp.Even_Colour);
        if (lp.Split != 0) Level_Early_Into(lp, at, to, r, r1, x0, x1);
        continue;
      }
    }
    for (int32_t i = x0; i < x1; ++i) to[i] = run_colour_of[cand[pick[i]]];
    if (lp.Split != 0) Level_Early_Into(lp, at, to, r, r1, x0, x1);
  }
}

// The plane kept a byte a pixel for its last 255 runs and its early pixels apart, when
// those are few (a sixty-fourth of the pixels at most): the merge then reads half the bytes.
void Level_Split(Level_Plane& lp) {
  const std::size_t lw = static_cast<std::size_t>(lp.W), pixels = lw * static_cast<std::size_t>(lp.H);
  const uint32_t split = static_cast<uint32_t>(lp.Run_Colours.size() - 256);
  const std::size_t most = pixels / 64;
  std::vector<uint8_t> bits(pixels, 0);
  std::vector<Level_Plane::Early_Pixel> early;
  std::vector<uint32_t> early_row(static_cast<std::size_t>(lp.H) + 1, 0);
  for (int32_t r = 0; r < lp.H; ++r) {
    const uint16_t* from = lp.Bits16.data() + static_cast<std::size_t>(r) * lw;
    uint8_t* to = bits.data() + static_cast<std::size_t>(r) * lw;
    for (std::size_t u = 0; u < lw; ++u) {
      const uint32_t run = from[u];
      if (run > split)
        to[u] = static_cast<uint8_t>(run - split);
      else if (run != 0)
        early.push_back({static_cast<int32_t>(u), run});
    }
    if (early.size() > most) return;
    early_row[static_cast<std::size_t>(r) + 1] = static_cast<uint32_t>(early.size());
  }
  lp.Split = split;
  lp.Bits8 = std::move(bits);
  lp.Bits16 = {};
  lp.Early = std::move(early);
  lp.Early_Row = std::move(early_row);
  lp.Late_Colours.assign(256, 0);
  for (std::size_t k = 1; k < 256; ++k) lp.Late_Colours[k] = lp.Run_Colours[k + split];
}

bool Level_Draw() {
  const int16_t width = [] {
    for (const Level_Item& it : level.items)
      if (it.Width != 0) return it.Width;
    return int16_t{0};
  }();
  if (width == 0 || !level.usable) return false;
  // The colours, in the order first drawn, and the runs of chains of one colour in the order
  // drawn: a pixel of the plane holds the run drawn last there, and where pixels of several
  // runs meet in a pixel of the view the run drawn last shows, as where the lines are drawn
  // in order. One pen width in the whole layer.
  std::vector<int32_t> colours{0};
  std::vector<uint8_t> run_colours{0};
  int32_t run_colour = 0;
  for (const Level_Item& it : level.items) {
    if (it.Width == 0) continue;
    if (it.Width != width) return false;
    if (run_colours.size() > 1 && it.Colour == run_colour) continue;
    run_colour = it.Colour;
    auto at = std::find(colours.begin() + 1, colours.end(), it.Colour);
    if (at == colours.end()) {
      if (colours.size() == 256) return false;
      at = colours.insert(colours.end(), it.Colour);
    }
    run_colours.push_back(static_cast<uint8_t>(at - colours.begin()));
    // The merge below takes runs as signed 16-bit numbers.
    if (run_colours.size() > 32768) return false;
  }
  if (width != 1 && colours.size() != 2) return false;
  const View_Origin& v = run.origin;
  // Twice the level's scale: a pixel of the plane lands within half a pixel of the view of
  // where its line runs, and a line stays one pixel wide in the view.
  const double scale = 1 / Simple_Tolerance(v.Zoom);
  // Two pixels of room round the chains' bounds.
  const double u0 = std::floor(level.ext.Min_X * scale) - 2, v0 = std::floor(level.ext.Min_Y * scale) - 2;
  const double u1 = std::ceil(level.ext.Max_X * scale) + 3, v1 = std::ceil(level.ext.Max_Y * scale) + 3;
  if (!(u1 - u0 < 1e6 && v1 - v0 < 1e6 && (u1 - u0) * (v1 - v0) <= static_cast<double>(Level_Pixels_Most))) return false;
  Level_Plane probe;
  probe.Scale = scale;
  probe.U0 = static_cast<int64_t>(u0);
  probe.V0 = static_cast<int64_t>(v0);
  probe.W = static_cast<int32_t>(u1 - u0);
  probe.H = static_cast<int32_t>(v1 - v0);
  const View_Origin lv{static_cast<double>(probe.U0) / scale, static_cast<double>(probe.V0) / scale, scale};
  // Drawn from what the layer draws now.
  auto same = [&](const Level_Plane& p) {
    return p.Scale == probe.Scale && p.U0 == probe.U0 && p.V0 == probe.V0 && p.W == probe.W && p.H == probe.H &&
           p.Items == level.items;
  };
  Level_Plane* lp = nullptr;
  for (Level_Plane& p : level_planes)
    if (same(p)) lp = &p;
  if (lp == nullptr) {
    // Lines that change at each redraw (a vertex dragged) are drawn straight onto the view:
    // the plane is drawn the second time the same lines are asked for.
    if (!same(level_seen)) {
      level_seen = probe;
      level_seen.Items = level.items;
      return false;
    }
    level_seen = {};
    ++level_planes_drawn;
    if (level_planes.size() >= 4)
      level_planes.erase(std::min_element(level_planes.begin(), level_planes.end(),
                                          [](const Level_Plane& a, const Level_Plane& b) { return a.Used < b.Used; }));
    level_planes.push_back(std::move(probe));
    lp = &level_planes.back();
    lp->Items = level.items;
    lp->Serial = ++level_planes_serial;
    lp->Colours = std::move(colours);
    lp->Run_Colours = std::move(run_colours);
    lp->Runs_Are_Colours = true;
    for (std::size_t k = 0; k < lp->Run_Colours.size(); ++k) lp->Runs_Are_Colours &= lp->Run_Colours[k] == k;
    const std::size_t pixels = static_cast<std::size_t>(lp->W) * static_cast<std::size_t>(lp->H);
    auto draw = [&](const auto& plane) {
      uint16_t run_no = 0;
      for (const Level_Item& it : lp->Items) {
        if (it.Width == 0) continue;
        if (run_no == 0 || it.Colour != run_colour) ++run_no;
        run_colour = it.Colour;
        if (!Level_Chain(*lp, lv, plane, it.Obj, run_no)) lp->Tiny.push_back(it);
      }
    };
    // Run 0 is none.
    if (lp->Run_Colours.size() <= 256 && !level_planes_wide) {
      lp->Bits8.assign(pixels, 0);
      draw(Raster_Plane{lp->Bits8.data(), lp->W, lp->W, lp->H});
    } else {
      lp->Bits16.assign(pixels, 0);
      draw(Raster_Plane16{lp->Bits16.data(), lp->W, lp->W, lp->H});
      if (!level_planes_wide) Level_Split(*lp);
    }
    // The byte values' colours, in turn?
    const std::vector<uint8_t>& colour_of = lp->Split != 0 ? lp->Late_Colours : lp->Run_Colours;
    if (!lp->Bits8.empty() && !lp->Runs_Are_Colours && colour_of.size() >= 3) {
      bool in_turn = true;
      for (std::size_t k = 1; k < colour_of.size(); ++k) in_turn &= colour_of[k] == colour_of[2 - (k & 1)];
      if (in_turn) {
        lp->Odd_Colour = colour_of[1];
        lp->Even_Colour = colour_of[2];
      }
    }
  }
  lp->Used = ++level_clock;
  // Each pixel of the plane goes to the view's pixel its centre falls in, two to four of
  // them each way: neighbouring pixels go to the same or neighbouring pixels, so that a line
  // stays joined and one pixel wide. Where lines of several runs meet in a pixel of the view,
  // the run drawn last shows.
  Picture& pic = Surface().Pic();
  const int32_t more = width != 1 ? 1 : 0;
  const int32_t pw = Surface().Scale_Width() + more, ph = Surface().Scale_Height() + more;
  if (pw <= more || ph <= more) return true;
  const Level_View_Key key{lp->Serial, v.X0, v.Y0, v.Zoom, pw, ph};
  if (!(key == level_view_key)) {
    const std::size_t lw = static_cast<std::size_t>(lp->W);
    // Each merged row with zeros after it, read by the maximum of the next pixels.
    const std::size_t room = lw + 16;
    // The view's columns: the first plane column of each and how many (1 .. 4) as a place in
    // the merged rows (see Level_View_Rows); a column no plane column lands in takes a zero
    // after the first row.
    level_cols.assign(static_cast<std::size_t>(pw), static_cast<int32_t>(lw));
    int32_t ia = pw, ib = 0, last_x = -1, first_u = 0;
    auto span_end = [&](int32_t u_end) {
      if (last_x < 0) return;
      const int32_t n = std::min(u_end - first_u, 4);
      level_cols[static_cast<std::size_t>(last_x)] =
          static_cast<int32_t>(static_cast<std::size_t>(n - 1) * room) + first_u;
      ia = std::min(ia, last_x);
      ib = last_x + 1;
    };
    for (int32_t u = 0; u < lp->W; ++u) {
      const int32_t x = v.Of((static_cast<double>(lp->U0) + u) / scale, v.Y0).x;
      const int32_t in = x >= 0 && x < pw ? x : -1;
      if (in == last_x) continue;
      span_end(u);
      last_x = in;
      first_u = u;
    }
    span_end(lp->W);
    // The view's rows: the plane rows that land in each.
    level_rows.assign(static_cast<std::size_t>(ph), {0, 0});
    for (int32_t r = 0; r < lp->H; ++r) {
      const int32_t y = v.Of(v.X0, (static_cast<double>(lp->V0) + r) / scale).y;
      if (y < 0 || y >= ph) continue;
      auto& span = level_rows[static_cast<std::size_t>(y)];
      if (span.first == span.second) span.first = r;
      span.second = r + 1;
    }
    if (lp->Split != 0) {
      level_col_of.assign(lw, -1);
      for (int32_t x = ia; x < ib; ++x) {
        const std::size_t p = static_cast<std::size_t>(level_cols[static_cast<std::size_t>(x)]), u = p % room;
        for (std::size_t k = u; k < lw && k <= u + p / room; ++k) level_col_of[k] = x;
      }
      if (level_early_most.size() <= static_cast<std::size_t>(pw))
        level_early_most.resize(static_cast<std::size_t>(pw) + 1, 0);
    }
    const Level_Landing at{pw, level_cols.data(), level_rows.data(), room, level_col_of.data()};
    auto merge = [&](int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
      x0 = std::max(x0, ia);
      x1 = std::min(x1, ib);
      if (x0 >= x1 || y0 >= y1) return;
      if (!lp->Bits8.empty())
        Level_View_Rows(*lp, lp->Bits8.data(), level_merged8, at, y0, y1, x0, x1);
      else
        Level_View_Rows(*lp, lp->Bits16.data(), level_merged16, at, y0, y1, x0, x1);
    };
    // A scroll of the view it was merged for: where every view column and row takes the same
    // plane columns and rows as the one it lands on in the last view, the pixels are those
    // of the last view, shifted; only the band the scroll brings in is merged.
    const Level_View_Key& last = level_view_key;
    int32_t dx = 0, dy = 0;
    bool shift = last.serial == key.serial && last.zoom == key.zoom && last.pw == pw && last.ph == ph &&
                 level_cols_last.size() == level_cols.size() && level_rows_last.size() == level_rows.size();
    if (shift) {
      const double fx = std::nearbyint((v.X0 - last.x0) * v.Zoom), fy = std::nearbyint((v.Y0 - last.y0) * v.Zoom);
      shift = std::abs(fx) < pw && std::abs(fy) < ph;
      if (shift) {
        dx = static_cast<int32_t>(fx);
        dy = static_cast<int32_t>(fy);
        shift = std::equal(level_cols.begin() + std::max(0, -dx), level_cols.end() - std::max(0, dx),
                           level_cols_last.begin() + std::max(0, dx)) &&
                std::equal(level_rows.begin() + std::max(0, -dy), level_rows.end() - std::max(0, dy),
                           level_rows_last.begin() + std::max(0, dy));
      }
    }
    level_view_next.assign(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph), 0);
    std::swap(level_view, level_view_next);
    if (shift) {
      // The view's pixel (x, y) is the last view's (x + dx, y + dy).
      const int32_t xa = std::max(0, -dx), xb = std::min(pw, pw - dx);
      const int32_t ya = std::max(0, -dy), yb = std::min(ph, ph - dy);
      const std::size_t stride = static_cast<std::size_t>(pw);
      ++level_views_shifted;
      for (int32_t y = ya; y < yb; ++y)
        std::memcpy(level_view.data() + static_cast<std::size_t>(y) * stride + xa,
                    level_view_next.data() + static_cast<std::size_t>(y + dy) * stride + (xa + dx),
                    static_cast<std::size_t>(xb - xa));
      merge(0, ya, 0, pw);
      merge(yb, ph, 0, pw);
      merge(ya, yb, 0, xa);
      merge(ya, yb, xb, pw);
    } else {
      merge(0, ph, 0, pw);
    }
    std::swap(level_cols, level_cols_last);
    std::swap(level_rows, level_rows_last);
    level_view_key = key;
  }
  pic.Set_Draw_Style(Draw_Style_Solid);
  pic.Set_Draw_Width(width);
  pic.Set_Fore_Color(lp->Colours.back());
  if (!pic.Line_Pixels(level_view.data(), pw, ph, lp->Colours.data(), static_cast<int>(lp->Colours.size()))) {
    pic.Set_Draw_Width(1);
    return false;
  }
  if (width != 1) {
    pic.Set_Draw_Mode(Draw_Mode_Copy_Pen);
    run.copy_pen = true;
  }
  pic.Set_Draw_Width(1);
  for (const Level_Item& it : lp->Tiny) Chain_Draw(it.Obj, it.Colour, it.Width);
  Run_Flush();
  for (const Level_Item& it : level.items)
    if (it.Width == 0) Vertex_Mark(it.Obj, it.Colour);
  return true;
}

// The layer drawn as its chains were recorded, straight onto the view.
void Level_Replay() {
  for (const Level_Item& it : level.items) {
    if (it.Width != 0) {
      Chain_Draw(it.Obj, it.Colour, it.Width);
    } else {
      Run_Flush();
      Vertex_Mark(it.Obj, it.Colour);
    }
  }
}

void Band_Show(Line_Ctl& ln, int16_t kind, int32_t p, double sx, double sy) {
  if (!Point_Valid(p)) return;
  double vx = 0, vy = 0;
  Img_To_Screen(St.Points[p].X, St.Points[p].Y, vx, vy);
  ln.Set_Kind(kind);
  ln.Set_Color(Colour_Red);
  ln.Set_Draw_Mode(Draw_Mode_Copy_Pen);
  ln.Set_X1(vx);
  ln.Set_Y1(vy);
  ln.Set_X2(sx);
  ln.Set_Y2(sy);
  ln.Set_Visible(true);
}

// The markers that were visible before the redraw, placed again for the new view.
void Markers_Replace(int32_t obj) {
  const T_Object& o = St.Objects[obj];
  const double mx = St.Mouse_View_X, my = St.Mouse_View_Y;
  const bool ln1 = St.Ln1_Was_Visible == 1, ln2 = St.Ln2_Was_Visible == 1;
  if (ln1 && ln2 && St.Tool_Insert_Point == 1) {
    Ln1_Show(St.Sel_Point, mx, my);
    Ln2_Show(St.Sel_Point_Next, mx, my);
  } else if (ln1 && ln2 && St.Tool_Select_Point == 1) {
    if (St.Sel_Point == o.First_Point) {
      Ln1_Show(St.Move_Next_Point, St.Click_View_X, St.Click_View_Y);
    } else if (St.Sel_Point == o.Last_Point) {
      Ln1_Show(St.Move_Prev_Point, St.Click_View_X, St.Click_View_Y);
    } else {
      Ln1_Show(St.Move_Prev_Point, mx, my);
      Ln2_Show(St.Move_Next_Point, mx, my);
    }
  } else if (ln1) {
    if (St.Tool_Select_Point == 1) {
      if (o.Point_Count == 1)
        Ln1_Show_Wide(St.Sel_Point, mx, my);
      else if (St.Sel_Point == o.First_Point)
        Ln1_Show(St.Move_Next_Point, mx, my);
      else if (St.Sel_Point == o.Last_Point)
        Ln1_Show(St.Move_Prev_Point, mx, my);
    } else if (St.Tool_Extend == 1) {
      Ln1_Show(St.Sel_Point, mx, my);
    }
  }
  if (St.Cercle_Was_Visible == 1) Sel_Circle_Show(St.Sel_Point);
}

int32_t Last_Object() { return std::min(St.Object_Count, St.Objects.Allocated()); }

}  // namespace

int32_t Object_Colour_Of(int32_t obj) {
  const T_Obj_Attr& a = St.Objects[obj].Attr;
  if (a.Surf_Shore > 2) return Colour_Blue;  // coastline
  if (a.Surf_Shore == 1) return Colour_Blue;  // polygon with shore
  if (a.Surf_Shore == 2) return Colour_Magenta;  // line
  if (a.Lwm_Vtp2 != 0) return Colour_Magenta;
  return a.Attrib == 0 ? Colour_Blue : Colour_Magenta;
}

void Segment_Draw(int32_t p1, int32_t p2, int32_t colour) {
  if (!Point_Valid(p1) || !Point_Valid(p2)) return;
  Picture& pic = Surface().Pic();
  pic.Set_Draw_Style(Draw_Style_Solid);
  pic.Set_Draw_Width(1);
  const Point32 pts[2] = {View_Of(p1), View_Of(p2)};
  pic.Set_Fore_Color(colour);
  pic.Polyline(pts, 2);
  pic.Set_Draw_Width(1);
}

void Segment_Draw_Plain(int32_t p1, int32_t p2) {
  if (!Point_Valid(p1) || !Point_Valid(p2)) return;
  Picture& pic = Surface().Pic();
  pic.Set_Draw_Style(Draw_Style_Solid);
  pic.Set_Draw_Width(2);
  const Point32 pts[2] = {View_Of(p1), View_Of(p2)};
  pic.Set_Fore_Color(Colour_Red);
  pic.Polyline(pts, 2);
  pic.Set_Draw_Mode(Draw_Mode_Copy_Pen);
  pic.Set_Draw_Width(1);
}

void Vertex_Mark(int32_t p, int32_t colour) {
  if (!Point_Valid(p)) return;
  Picture& pic = Surface().Pic();
  pic.Set_Draw_Style(Draw_Style_Solid);
  pic.Set_Draw_Width(1);
  pic.Set_Fore_Color(colour);
  double sx = 0, sy = 0;
  Img_To_Screen(St.Points[p].X, St.Points[p].Y, sx, sy);
  const float fx = View_F32(sx), fy = View_F32(sy);
  for (int d = -1; d <= 1; ++d) {
    const Point32 pts[2] = {{View_Px(fx - 1), View_Px(fy + d)}, {View_Px(fx + 1), View_Px(fy + d)}};
    pic.Polyline(pts, 2);
  }
  pic.Set_Draw_Width(1);
}

void Object_Draw(int32_t obj) {
  if (!Object_Valid(obj)) return;
  const int32_t c = Object_Colour_Of(obj);
  Object_Draw_In(obj, c, c);
}

void Selected_Object_Draw(int32_t obj) { Object_Draw_In(obj, Colour_Red, Colour_Red); }
void Link_Object_Draw(int32_t obj) { Object_Draw_In(obj, Colour_Yellow, Colour_Red); }
void Object_Draw_Magenta(int32_t obj) { Object_Draw_In(obj, Colour_Magenta, Colour_Magenta); }

void Object_Draw_Plain(int32_t obj) {
  if (!Object_Valid(obj) || St.Objects[obj].Point_Count < 2) return;
  Chain_Draw(obj, Colour_Red, 2);
}

void Objects_Draw_Plain() {
  Layer_Run layer;
  for (int32_t o = 2; o <= Last_Object(); ++o) Object_Draw_Plain(o);
}

void Objects_Draw_Textures() {
  const bool image_selected = St.Image_Count != 0 && St.Image_Selected != 0 && St.Sel_Image >= 1 &&
                              St.Sel_Image <= St.Image_Count && St.Sel_Image <= St.Images.Allocated();
  const int16_t sel_id = image_selected ? St.Images[St.Sel_Image].Image_Id : 0;
  Layer_Run layer;
  for (int32_t o = 2; o <= Last_Object(); ++o) {
    const T_Obj_Attr& a = St.Objects[o].Attr;
    if (a.Surf_Shore < 2 && a.Lwm_Vtp2 == 2 && a.Vtp1_Spec_Nor == 0) {
      if (St.Link_Object_Selected == 1 && St.Link_Object == o)
        Link_Object_Draw(o);
      else if (image_selected && a.Linked_Image == sel_id)
        Selected_Object_Draw(o);
      else
        Object_Draw(o);
    } else {
      Object_Draw_Magenta(o);
    }
  }
}

int64_t Object_Layer_Planes_Drawn() { return level_planes_drawn; }

int64_t Object_Layer_Views_Shifted() { return level_views_shifted; }

void Object_Layer_Planes_Wide(bool wide) { level_planes_wide = wide; }

int64_t Object_Layer_Early_Shown() { return level_early_shown; }

void Object_Layers_Forget() {
  level_planes = {};
  level_seen = {};
  level_view = {};
  level_view_key = {};
  level_cols = {};
  level_cols_last = {};
  level_rows = {};
  level_rows_last = {};
  level_col_of = {};
  level_early_most = {};
  level_view_next = {};
  level_merged8 = {};
  level_merged16 = {};
  level_pts = {};
  level.items = {};
}

void Objects_Draw_Edit() {
  Layer_Run layer;
  for (int32_t o = 2; o <= Last_Object(); ++o) {
    if (St.Object_Selected == 0 || o != St.Sel_Object) {
      Object_Draw(o);
      continue;
    }
    Selected_Object_Draw(o);
    Markers_Replace(o);
  }
}

void Ln1_Show(int32_t p, double sx, double sy) { Band_Show(Surface().Ln1(), 1, p, sx, sy); }
void Ln2_Show(int32_t p, double sx, double sy) { Band_Show(Surface().Ln2(), 1, p, sx, sy); }
void Ln1_Show_Wide(int32_t p, double sx, double sy) { Band_Show(Surface().Ln1(), 2, p, sx, sy); }

void Sel_Circle_Show(int32_t p) {
  if (!Point_Valid(p)) return;
  double sx = 0, sy = 0;
  Img_To_Screen(St.Points[p].X, St.Points[p].Y, sx, sy);
  Circle_Ctl& c = Surface().Cercle();
  c.Set_Left(sx - 5);
  c.Set_Top(sy - 5);
  c.Set_Visible(true);
  c.Set_Border_Color(Colour_Red);
}

void Overlay_State_Read() {
  Map_Surface& s = Surface();
  St.Ln1_Was_Visible = s.Ln1().Visible() ? 1 : 0;
  St.Ln2_Was_Visible = s.Ln2().Visible() ? 1 : 0;
  St.Cercle_Was_Visible = s.Cercle().Visible() ? 1 : 0;
}

}  // namespace vx
