#include "generation/vtp1_line_geometry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <span>
#include <string>

#include "core/coordinates.h"
#include "core/geometry.h"
#include "core/grid.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/cell_cut.h"
#include "generation/exchange_order.h"
#include "generation/gen_text.h"
#include "generation/generation_port.h"
#include "generation/line_catalogue.h"
#include "generation/line_clean.h"
#include "generation/night_lights.h"
#include "generation/shorelines.h"
#include "generation/tool_run.h"

namespace vx {

Vtp1_Hierarchy Vh;
Vtp1_Source Vtp1_Src;

std::vector<T_Work_Point> Vtp1_Segment_Piece(const T_Vtp1_Segment& s) {
  std::vector<T_Work_Point> q{{s.Start_Right_X, s.Start_Right_Y}};
  if (s.Start_Bevel == 1) q.push_back({s.Start_Bevel_X, s.Start_Bevel_Y});
  q.push_back({s.Start_Left_X, s.Start_Left_Y});
  q.push_back({s.End_Left_X, s.End_Left_Y});
  if (s.End_Bevel == 1) q.push_back({s.End_Bevel_X, s.End_Bevel_Y});
  q.push_back({s.End_Right_X, s.End_Right_Y});
  return q;
}

namespace {

constexpr double Pi = 3.14159265358979;
constexpr const char* Cut_Not_Met = "Error VTP1_lines_Extract_SubSeg_1";

std::function<double()> random_source;

double Clock_Random() {
  // One generator seeded once from the clock: successive draws are independent even
  // within one clock tick.
  static std::mt19937_64 gen(static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  return std::uniform_real_distribution<double>(0.0, 1.0)(gen);
}

// Metres per map pixel along each axis, from the calibration.
void Metres_Per_Pixel(double& mpp_y, double& mpp_x) {
  Lat_Deg_To_Metres(std::fabs((St.Cal_SE_Lat - St.Cal_NW_Lat) / (St.Cal_SE_Y - St.Cal_NW_Y)), mpp_y);
  Lon_Deg_To_Metres(St.Cal_NW_Lat, std::fabs((St.Cal_SE_Lon - St.Cal_NW_Lon) / (St.Cal_SE_X - St.Cal_NW_X)), mpp_x);
}

struct Edge_Pair {
  T_Work_Point L, R;
};

Edge_Pair Offsets(double w, const T_Work_Point& a, const T_Work_Point& b, int16_t at_end) {
  Edge_Pair e;
  Band_Offset_Points(w, a, b, at_end, e.L.X, e.L.Y, e.R.X, e.R.Y);
  return e;
}

// The band's corners at the start and at the end of one segment, in map pixels, and the
// outer corner of a neighbour where a bevelled join hands its bevel to this segment.
struct Seg_Ends {
  Edge_Pair Start, End;
  bool Start_Bevel = false, End_Bevel = false;
  T_Work_Point Start_B, End_B;
};

// The meeting point of two band edges at vertex v, from a and b, the incoming and the
// outgoing segment's edge points beside v. Written as a sum of the two offsets rather than
// as the meeting of two lines, it stays exact as the turn vanishes (two nearly parallel
// lines meet anywhere along them). ax, ay are the metres per pixel at v. False when the
// edges turn back on themselves.
bool Mitre_Corner(const T_Work_Point& v, const T_Work_Point& a, const T_Work_Point& b, double ax, double ay,
                  T_Work_Point& m) {
  const double ux = a.X - v.X, uy = a.Y - v.Y, wx = b.X - v.X, wy = b.Y - v.Y;
  const double nu = std::hypot(ux * ax, uy * ay), nw = std::hypot(wx * ax, wy * ay);
  if (nu == 0 || nw == 0) {
    m = a;
    return true;
  }
  const double k = 1 + (ux * ax * wx * ax + uy * ay * wy * ay) / (nu * nw);
  if (!(k > 1e-9)) return false;
  m = {v.X + (ux + wx) / k, v.Y + (uy + wy) / k};
  return std::isfinite(m.X) && std::isfinite(m.Y);
}

// The last points turned by one rotation, by their exact bits: the same input gives the
// same result, so a point met again is not turned again.
class Turned_Points {
 public:
  template <typename Turn>
  T_Work_Point Get(const T_Work_Point& c, Turn&& turn) {
    for (int k = 0; k < used_; ++k)
      if (Same_Bits(seen_[static_cast<std::size_t>(k)].In, c)) return seen_[static_cast<std::size_t>(k)].Out;
    const T_Work_Point r = turn(c);
    seen_[static_cast<std::size_t>(next_)] = {c, r};
    next_ = (next_ + 1) % Room;
    used_ = std::min(used_ + 1, Room);
    return r;
  }
  void Clear() { used_ = next_ = 0; }

 private:
  static constexpr int Room = 12;
  static bool Same_Bits(const T_Work_Point& a, const T_Work_Point& b) {
    return std::bit_cast<uint64_t>(a.X) == std::bit_cast<uint64_t>(b.X) &&
           std::bit_cast<uint64_t>(a.Y) == std::bit_cast<uint64_t>(b.Y);
  }
  struct Turned {
    T_Work_Point In, Out;
  };
  std::array<Turned, Room> seen_{};
  int used_ = 0, next_ = 0;
};

// A segment's frame: its angle parts and origin. The joins try several corners on each
// segment and the pieces share them: each corner is turned into the frame once.
class Segment_Frame {
 public:
  Segment_Frame(const T_Work_Point& o, const T_Work_Point& p) : o_(o) {
    Vector_Angle_Parts(p.X - o.X, p.Y - o.Y, a1_, a2_);
  }
  double A1() const { return a1_; }
  double A2() const { return a2_; }
  T_Work_Point Rotate(const T_Work_Point& c) {
    return turned_.Get(c, [this](const T_Work_Point& m) {
      T_Work_Point r;
      Vector_Rotate_Twice(a1_, a2_, m.X - o_.X, m.Y - o_.Y, r.X, r.Y);
      return r;
    });
  }

 private:
  T_Work_Point o_;
  double a1_ = 0, a2_ = 0;
  Turned_Points turned_;
};

// A segment's piece in its own frame: start right, [start bevel], start left, end left,
// [end bevel], end right; and the band's extent along the segment.
struct Frame_Piece {
  std::vector<T_Work_Point> Pts;
  T_Work_Point Sr, Sl, El, Er, Sb, Eb;
  double Start_Y = 0, End_Y = 0;
};

Frame_Piece Piece_In_Frame(const Seg_Ends& e, Segment_Frame& frame) {
  auto rot = [&](const T_Work_Point& c) { return frame.Rotate(c); };
  Frame_Piece f;
  f.Pts.reserve(6);
  f.Sr = rot(e.Start.R), f.Sl = rot(e.Start.L), f.El = rot(e.End.L), f.Er = rot(e.End.R);
  f.Start_Y = std::min(f.Sl.Y, f.Sr.Y);
  f.End_Y = std::max(f.El.Y, f.Er.Y);
  f.Pts.push_back(f.Sr);
  if (e.Start_Bevel) {
    f.Sb = rot(e.Start_B);
    f.Pts.push_back(f.Sb);
    f.Start_Y = std::min(f.Start_Y, f.Sb.Y);
  }
  f.Pts.push_back(f.Sl);
  f.Pts.push_back(f.El);
  if (e.End_Bevel) {
    f.Eb = rot(e.End_B);
    f.Pts.push_back(f.Eb);
    f.End_Y = std::max(f.End_Y, f.Eb.Y);
  }
  f.Pts.push_back(f.Er);
  return f;
}

// Whether every cut line between the piece's start and end meets it in two points: it
// must be convex, turn the way the band runs, and end beyond its start.
bool Piece_Cuttable(const Frame_Piece& f) {
  const std::vector<T_Work_Point>& q = f.Pts;
  const std::size_t n = q.size();
  double area2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const T_Work_Point &a = q[i], &b = q[(i + 1) % n], &c = q[(i + 2) % n];
    if (!std::isfinite(a.X) || !std::isfinite(a.Y)) return false;
    if ((b.X - a.X) * (c.Y - b.Y) - (b.Y - a.Y) * (c.X - b.X) < 0) return false;
    area2 += a.X * b.Y - b.X * a.Y;
  }
  return area2 > 0 && f.End_Y > f.Start_Y;
}

// The band's corners along the line P[1..n], one Seg_Ends per segment. A join is mitred
// when its mitre stays within the limit and both segments meeting there stay cuttable with
// it. Otherwise it is bevelled: each segment ends square on its own perpendicular, and the
// outer corner of one of them joins the other's piece, which thus covers the bevel and
// leaves no gap. Neither spoils a segment already decided, so deciding the joins in order
// is safe.
std::vector<Seg_Ends> Band_Corners(const T_Work_Object& line, const T_Work_Point* P, int32_t n,
                                   std::vector<Segment_Frame>& frames) {
  const double w = line.Attr->Largeur;
  const bool reversed = line.Work_C == 1;
  const bool thin_start = (!reversed && line.Attr->Effil_Deb == 1) || (reversed && line.Attr->Effil_Fin == 1);
  const bool thin_end = (!reversed && line.Attr->Effil_Fin == 1) || (reversed && line.Attr->Effil_Deb == 1);
  // Closed only when the preparation closed it (a coastline never is).
  const bool closed = Line_Is_Closed(*line.Attr) && n >= 3 && P[1] == P[n];
  const int32_t segs = n - 1;
  frames.clear();
  frames.reserve(static_cast<std::size_t>(segs) + 1);
  frames.emplace_back(P[1], P[1]);
  for (int32_t j = 1; j <= segs; ++j) frames.emplace_back(P[j], P[j + 1]);
  std::vector<Seg_Ends> sq(static_cast<std::size_t>(segs) + 1);
  for (int32_t j = 1; j <= segs; ++j) {
    sq[static_cast<std::size_t>(j)].Start = Offsets(w, P[j], P[j + 1], 0);
    sq[static_cast<std::size_t>(j)].End = Offsets(w, P[j], P[j + 1], 1);
  }
  std::vector<Seg_Ends> out = sq;
  if (!closed) {
    if (thin_start) out[1].Start.R = P[1];
    if (thin_end) out[static_cast<std::size_t>(segs)].End.R = P[n];
  }
  const double deg_x = std::fabs((St.Cal_SE_Lon - St.Cal_NW_Lon) / (St.Cal_SE_X - St.Cal_NW_X));
  const double ay = 111164.75 * std::fabs((St.Cal_SE_Lat - St.Cal_NW_Lat) / (St.Cal_SE_Y - St.Cal_NW_Y));
  const double reach = Vtp1_Mitre_Limit * w / 2;
  auto cuttable = [&](const Seg_Ends& e, int32_t j) {
    return Piece_Cuttable(Piece_In_Frame(e, frames[static_cast<std::size_t>(j)]));
  };
  // Segment a ends at v, where segment c starts.
  auto join = [&](int32_t a, int32_t c, const T_Work_Point& v) {
    double lat = 0, lon = 0;
    Pixel_To_LatLon(v.X, v.Y, lat, lon);
    const double ax = 111319.444 * std::cos(lat * Pi / 180) * deg_x;
    auto metres = [&](const T_Work_Point& p) { return std::hypot((p.X - v.X) * ax, (p.Y - v.Y) * ay); };
    Seg_Ends& ea = out[static_cast<std::size_t>(a)];
    Seg_Ends& ec = out[static_cast<std::size_t>(c)];
    const Edge_Pair& in = sq[static_cast<std::size_t>(a)].End;
    const Edge_Pair& out_start = sq[static_cast<std::size_t>(c)].Start;
    Edge_Pair m;
    if (Mitre_Corner(v, in.L, out_start.L, ax, ay, m.L) && Mitre_Corner(v, in.R, out_start.R, ax, ay, m.R) &&
        metres(m.L) <= reach && metres(m.R) <= reach) {
      Seg_Ends qa = ea, qc = ec;
      qa.End = m;
      qc.Start = m;
      if (cuttable(qa, a) && cuttable(qc, c)) {
        ea.End = m;
        ec.Start = m;
        return;
      }
    }
    // Bevel. Only the outer corner of one square end keeps the other piece convex; the
    // outgoing segment takes the bevel when it can, else the incoming one.
    for (const T_Work_Point& corner : {in.L, in.R}) {
      Seg_Ends qc = ec;
      qc.Start_Bevel = true;
      qc.Start_B = corner;
      if (cuttable(qc, c)) {
        ec = qc;
        return;
      }
    }
    for (const T_Work_Point& corner : {out_start.L, out_start.R}) {
      Seg_Ends qa = ea;
      qa.End_Bevel = true;
      qa.End_B = corner;
      if (cuttable(qa, a)) {
        ea = qa;
        return;
      }
    }
  };
  if (closed) join(segs, 1, P[1]);
  for (int32_t b = 2; b <= n - 1; ++b) join(b - 1, b, P[b]);
  return out;
}

// The points of object k of a working set, where they lie (a cut runs per tile: no copies).
std::span<const T_Work_Point> Work_Object_Points(const Gen_Arr<T_Work_Object>& objs,
                                                 const Gen_Arr<T_Work_Point>& pts, int32_t k) {
  const T_Work_Object& o = objs[k];
  if (o.Last_Point < o.First_Point) return {};
  return {&pts[o.First_Point], static_cast<std::size_t>(o.Last_Point - o.First_Point + 1)};
}

double Min_Y(std::span<const T_Work_Point> pts) {
  double m = 9999999999999;
  for (const T_Work_Point& p : pts) m = std::min(m, p.Y);
  return m;
}

// Set A := one object (copy of `proto`) with the given points.
void Set_A_Object(const T_Work_Object& proto, std::span<const T_Work_Point> pts) {
  Work_A_Reset(1, static_cast<int32_t>(pts.size()) + 4);
  Work_A_Append(proto, pts.data(), static_cast<int32_t>(pts.size()));
}

void Append_Poly_Points(std::span<const T_Work_Point> pts) {
  T_Vtp1_Tile_Poly& tp = Vh.Vtp1_Tile_Polys.back();
  tp.First_Point = static_cast<int32_t>(Vh.Vtp1_Tile_Points.size());
  Vh.Vtp1_Tile_Points.insert(Vh.Vtp1_Tile_Points.end(), pts.begin(), pts.end());
  tp.Last_Point = static_cast<int32_t>(Vh.Vtp1_Tile_Points.size()) - 1;
}

// Adds a tile and its polygon; the failed cut's message text, or nullptr.
const char* Vtp1_Tile_Add(const T_Work_Object& line, T_Vtp1_Segment& seg, T_Vtp1_Tile tile, double y1, double y2) {
  const double lx = std::max(seg.Start_Left_X, seg.End_Left_X);
  const double rx = std::min(seg.Start_Right_X, seg.End_Right_X);
  tile.Corner[1] = {lx, y1};
  tile.Corner[2] = {rx, y1};
  tile.Corner[3] = {lx, y2};
  tile.Corner[4] = {rx, y2};
  if (tile.Is_First == 1) {
    T_Work_Object quad = line;
    quad.Work_A = quad.Work_B = 0;
    Set_A_Object(quad, Vtp1_Segment_Piece(seg));
  }
  const int32_t t = static_cast<int32_t>(Vh.Vtp1_Tiles.size());
  tile.First_Poly = tile.Last_Poly = static_cast<int32_t>(Vh.Vtp1_Tile_Polys.size());
  Vh.Vtp1_Tiles.push_back(tile);
  if (seg.First_Tile > seg.Last_Tile) seg.First_Tile = t;
  seg.Last_Tile = t;
  Vh.Vtp1_Tile_Polys.push_back({t, 0, -1});
  if (tile.Is_Last != 1) {
    if (const char* failed = Vtp1_Quad_Cut(y2)) return failed;
    Append_Poly_Points(Work_Object_Points(Gs.Work_Objects_B, Gs.Work_Points_B, 1));
  } else {
    Append_Poly_Points(Work_Object_Points(Gs.Work_Objects, Gs.Work_Points, 1));
  }
  return nullptr;
}

// Tiles one segment j of the line; 0, or the message giving the reason it cannot be.
// Without `draw` every tile takes the first column: the shapes do not depend on the columns.
int16_t Segment_Tile(const T_Work_Object& line, const T_Work_Point* P, const Seg_Ends& ends, int32_t j,
                     Segment_Frame& frame, int16_t subdiv, int16_t nv, int16_t type, double tl, bool draw) {
  T_Vtp1_Segment seg;
  seg.Segment_Id = ++Gs.Vtp1_Segment_Counter;
  const T_Work_Point& o = P[j];
  seg.Angle_1 = frame.A1();
  seg.Angle_2 = frame.A2();
  seg.Origin_X = o.X;
  seg.Origin_Y = o.Y;
  const Frame_Piece f = Piece_In_Frame(ends, frame);
  seg.Start_Left_X = f.Sl.X, seg.Start_Left_Y = f.Sl.Y, seg.Start_Right_X = f.Sr.X, seg.Start_Right_Y = f.Sr.Y;
  seg.End_Left_X = f.El.X, seg.End_Left_Y = f.El.Y, seg.End_Right_X = f.Er.X, seg.End_Right_Y = f.Er.Y;
  seg.Start_Bevel = ends.Start_Bevel ? 1 : 0;
  seg.Start_Bevel_X = f.Sb.X, seg.Start_Bevel_Y = f.Sb.Y;
  seg.End_Bevel = ends.End_Bevel ? 1 : 0;
  seg.End_Bevel_X = f.Eb.X, seg.End_Bevel_Y = f.Eb.Y;
  seg.Start_Y = f.Start_Y;
  seg.End_Y = f.End_Y;
  const double len = std::fabs(seg.End_Y - seg.Start_Y);

  const double q = len / tl;
  // Corners no cut can handle (points off any calibration): nothing of the line is kept.
  if (!Piece_Cuttable(f) || !(q < 1e6)) return msg::Vtp1_Band_Folds;
  int32_t N = Fix_Lng(q);
  double F = q - N;
  int half = 0, quarter = 0, eighths = 0;
  if (type == 1) {
    if (N == 0) N = 1;
  } else {
    if (F >= 0.5) {
      half = 1;
      F -= 0.5;
    }
    if (F >= 0.25) {
      quarter = 1;
      F -= 0.25;
    }
    eighths = F <= 0.0625 ? 0 : F <= 0.1875 ? 1 : 2;
  }

  const int32_t s = static_cast<int32_t>(Vh.Vtp1_Segments.size());
  Vh.Vtp1_Segments.push_back(seg);
  T_Work_Object& vl = Vh.Vtp1_Lines.back();
  vl.Last_Point = s;
  ++vl.Point_Count;

  double y1 = seg.Start_Y;
  bool first = true;
  bool failed = false;
  auto lay = [&](int16_t v_length, int16_t variant, int16_t sub_variant, double length, bool last) {
    T_Vtp1_Tile t;
    t.Is_First = first ? 1 : 0;
    t.Is_Last = last ? 1 : 0;
    t.Subdiv = subdiv;
    t.V_Length = v_length;
    t.Variant = variant;
    t.Sub_Variant = sub_variant;
    const double y2 = last ? seg.End_Y : y1 + length;
    failed = Vtp1_Tile_Add(line, Vh.Vtp1_Segments[static_cast<std::size_t>(s)], t, y1, y2) != nullptr;
    first = false;
    y1 = y2;
    return !failed;
  };
  const bool partial = half + quarter + eighths > 0;
  for (int32_t k = 1; k <= N; ++k) {
    const int16_t variant = draw ? static_cast<int16_t>(Fix_Lng(nv * Vtp1_Random() + 1)) : 1;
    if (!lay(256, variant, 1, tl, k == N && !partial)) return msg::Vtp1_Cut_Misses;
  }
  if (half == 1 && !lay(128, subdiv, 1, tl / 2, quarter == 0 && eighths == 0)) return msg::Vtp1_Cut_Misses;
  if (quarter == 1 && !lay(64, subdiv, 1, tl / 4, eighths == 0)) return msg::Vtp1_Cut_Misses;
  for (int k = 1; k <= eighths; ++k) {
    const int16_t sub = draw ? static_cast<int16_t>(Fix_Lng(2 * Vtp1_Random() + 1)) : 1;
    if (!lay(32, subdiv, sub, tl / 8, k == eighths)) return msg::Vtp1_Cut_Misses;
  }
  return 0;
}

// Where a line is left out: the place of vertex p in the drawn object (first equal point;
// 0 when it is not found there) and its map pixel.
std::string Vertex_Place(int32_t object_id, const T_Work_Point& p) {
  int32_t place = 0;
  for (int32_t k = 2; k <= St.Object_Count && place == 0; ++k) {
    const T_Object& ob = St.Objects[k];
    if (ob.Object_Id != object_id) continue;
    std::vector<T_Work_Point> chain;
    Object_Chain(ob, chain);
    for (std::size_t i = 1; i < chain.size(); ++i)
      if (chain[i] == p) {
        place = static_cast<int32_t>(i);
        break;
      }
  }
  auto pixel = [](double v) { return std::isfinite(v) && std::fabs(v) < 2e9 ? std::to_string(Round_Sym(v)) : std::string("?"); };
  return (place > 0 ? std::to_string(place) + " " : std::string()) + "(X " + pixel(p.X) + ", Y " + pixel(p.Y) + ")";
}

// The box for a line left out: its name, then where and why, in the user's language.
void Line_Left_Out(const T_Work_Object& line, const T_Work_Point& vertex, int16_t why) {
  int32_t key = 0;
  std::string title;
  Msg_Lookup(why, key, title);
  const std::string reason = Trim(Msg_Text);
  Msg_Extra(msg::Vtp1_Line_Left_Out, "#" + std::to_string(line.Object_Id) + " " + line.Attr->Text + "\r\n" +
                                         Vertex_Place(line.Object_Id, vertex) + " : " + reason);
}

}  // namespace

void Vtp1_Set_Random(std::function<double()> source) { random_source = std::move(source); }
double Vtp1_Random() { return random_source ? random_source() : Clock_Random(); }

void Vtp1_Hierarchy::Clear() {
  Vtp1_Lines.resize(1);
  Vtp1_Segments.resize(1);
  Vtp1_Tiles.resize(1);
  Vtp1_Tile_Polys.resize(1);
  Vtp1_Tile_Points.resize(1);
}

void Vtp1_Release() {
  Vh = Vtp1_Hierarchy{};
  Vtp1_Src = Vtp1_Source{};
}

void Vector_Angle_Parts(double dx, double dy, double& a1, double& a2) {
  a1 = a2 = 0;
  if (dx == 0) {
    if (dy < 0) a1 = a2 = Pi / 2;
    return;
  }
  if (dy == 0) {
    a1 = dx > 0 ? Pi / 2 : -Pi / 2;
    return;
  }
  const double t = std::atan(std::fabs(dy / dx));
  if (dx > 0 && dy > 0) {
    a1 = Pi / 2 - t;
  } else if (dx > 0) {
    a1 = t;
    a2 = Pi / 2;
  } else if (dy > 0) {
    a1 = t - Pi / 2;
  } else {
    a1 = -t;
    a2 = -Pi / 2;
  }
}

void Vector_Rotate_Twice(double a1, double a2, double dx, double dy, double& x, double& y) {
  x = dx;
  y = dy;
  if (a1 != 0) Vector_Rotate(a1, x, y, x, y);
  if (a2 != 0) Vector_Rotate(a2, x, y, x, y);
}

void Band_Offset_Points(double w, const T_Work_Point& a, const T_Work_Point& b, int16_t at_end, double& left_x,
                        double& left_y, double& right_x, double& right_y) {
  double lat_m, lon_m, lat1, lon1, lat2, lon2;
  Pixel_To_LatLon((a.X + b.X) / 2, (a.Y + b.Y) / 2, lat_m, lon_m);
  Pixel_To_LatLon(a.X, a.Y, lat1, lon1);
  Pixel_To_LatLon(b.X, b.Y, lat2, lon2);
  const double mx = 111319.444 * std::cos(lat_m * Pi / 180);
  double x1 = (lon1 - lon_m) * mx, y1 = (lat1 - lat_m) * 111164.75;
  double x2 = (lon2 - lon_m) * mx, y2 = (lat2 - lat_m) * 111164.75;
  if (std::fabs(x1 - x2) < 0.01) x2 = x1;
  if (std::fabs(y1 - y2) < 0.01) y2 = y1;
  const double cx = at_end == 0 ? x1 : x2, cy = at_end == 0 ? y1 : y2, h = w / 2;
  double lx = cx, ly = cy, rx = cx, ry = cy;
  if (w == 0) {
  } else if (x1 == x2) {
    const double s = y2 < y1 ? 1 : -1;
    lx = cx + s * h;
    rx = cx - s * h;
  } else if (y1 == y2) {
    const double s = x2 < x1 ? -1 : 1;
    ly = cy + s * h;
    ry = cy - s * h;
  } else {
    Side_Points(x1, y1, x2, y2, cx, cy, h, lx, ly, rx, ry);
  }
  LatLon_To_Pixel(ly / 111164.75 + lat_m, lx / mx + lon_m, left_x, left_y);
  LatLon_To_Pixel(ry / 111164.75 + lat_m, rx / mx + lon_m, right_x, right_y);
}

const char* Vtp1_Quad_Cut(double c) {
  const T_Work_Object& o = Gs.Work_Objects[1];
  T_Cut_Point cuts[5];
  int32_t n = 0;
  const int32_t last_edge = o.Point_Count == 2 ? o.First_Point : o.Last_Point;
  for (int32_t i = o.First_Point; i <= last_edge; ++i) {
    const int32_t j = i == o.Last_Point ? o.First_Point : i + 1;
    const T_Work_Point &p = Gs.Work_Points[i], &q = Gs.Work_Points[j];
    int16_t code = 0;
    double xc = 0, yc = 0;
    Seg_Cross_Lat(p.X, p.Y, q.X, q.Y, c, 0.00001, code, xc, yc);
    if (code != 2 && code != 3) continue;
    bool record = code == 2 || n == 0;
    if (!record) {
      record = true;
      for (int32_t k = 1; k <= std::min(n, 4); ++k)
        if (cuts[k].Seg_Start == i || cuts[k].Seg_End == i || cuts[k].Seg_Start == j || cuts[k].Seg_End == j)
          record = false;
    }
    if (!record) continue;
    ++n;
    if (n <= 4) cuts[n] = {i, j, code, xc, yc};
  }
  if (n == 0) return Cut_Not_Met;
  if (n >= 3) return "Error VTP1_lines_Extract_SubSeg_4";
  if (n == 1) {
    if (o.Point_Count != 2) return "Error VTP1_lines_Extract_SubSeg_2";
    if (cuts[1].Cross_Code == 3) return "Error VTP1_lines_Extract_SubSeg_5";
    Work_B_Reset(2, 8);
    Seg_Split_At_Cross(1, cuts);
  } else {
    Work_B_Reset(2, o.Point_Count + 8);
    Poly_Split_At_Cross(1, cuts);
  }
  // A split that gave no two pieces is a failed cut (the split has said why).
  if (Gs.Work_Object_B_Count < 2) return "Error VTP1_lines_Extract_SubSeg_4";
  const std::span<const T_Work_Point> b1 = Work_Object_Points(Gs.Work_Objects_B, Gs.Work_Points_B, 1);
  const std::span<const T_Work_Point> b2 = Work_Object_Points(Gs.Work_Objects_B, Gs.Work_Points_B, 2);
  const T_Work_Object proto = Gs.Work_Objects[1];
  if (Min_Y(b1) < Min_Y(b2)) {
    Set_A_Object(proto, b2);
  } else {
    Set_A_Object(proto, b1);
    T_Work_Object& ob1 = Gs.Work_Objects_B[1];
    const T_Work_Object& ob2 = Gs.Work_Objects_B[2];
    ob1.First_Point = ob2.First_Point;
    ob1.Last_Point = ob2.Last_Point;
    ob1.Point_Count = ob2.Point_Count;
  }
  return nullptr;
}

Vtp1_Line_Tiler::Vtp1_Line_Tiler(Vtp1_Tiling mode) : mode_(mode) { Metres_Per_Pixel(mpp_y_, mpp_x_); }

void Vtp1_Line_Tiler::Tile(int32_t i) {
  const T_Work_Object& src = Vtp1_Src.Lines[static_cast<std::size_t>(i)];
  T_Work_Object line = src;
  line.First_Point = static_cast<int32_t>(Vh.Vtp1_Segments.size());
  line.Last_Point = line.First_Point - 1;
  line.Point_Count = 0;
  Vh.Vtp1_Lines.push_back(line);
  // The catalogue is read once per texture, not once per line.
  const int16_t texture = src.Attr->Line_Texture;
  const auto known = types_.find(texture);
  const int16_t type = known != types_.end() ? known->second : types_[texture] = Own_Line_Type_Get(texture);
  const int16_t subdiv = type == 3 ? 8 : 4;
  // Whole tiles never address a column beyond the texture's.
  const int16_t nv = std::min<int16_t>(type == 1 ? 4 : type == 2 ? 3 : 7, subdiv);
  const double tl = static_cast<int16_t>(subdiv * src.Attr->Largeur) / ((mpp_y_ + mpp_x_) / 2);
  const T_Work_Point* P = &Vtp1_Src.Points[static_cast<std::size_t>(src.First_Point)] - 1;
  const int32_t n = src.Point_Count;
  std::vector<Segment_Frame> frames;
  const std::vector<Seg_Ends> ends = Band_Corners(src, P, n, frames);
  const std::size_t kept[] = {Vh.Vtp1_Lines.size() - 1, Vh.Vtp1_Segments.size(), Vh.Vtp1_Tiles.size(),
                              Vh.Vtp1_Tile_Polys.size(), Vh.Vtp1_Tile_Points.size()};
  int16_t why = 0;
  int32_t j = 1;
  for (; j <= n - 1; ++j)
    if ((why = Segment_Tile(src, P, ends[static_cast<std::size_t>(j)], j, frames[static_cast<std::size_t>(j)], subdiv,
                            nv, type, tl,
                            mode_ != Vtp1_Tiling::Shapes_Only)) != 0)
      break;
  if (why == 0) return;
  // One line that cannot be cut is left out, named; the others are still written.
  Vh.Vtp1_Lines.resize(kept[0]);
  Vh.Vtp1_Segments.resize(kept[1]);
  Vh.Vtp1_Tiles.resize(kept[2]);
  Vh.Vtp1_Tile_Polys.resize(kept[3]);
  Vh.Vtp1_Tile_Points.resize(kept[4]);
  if (mode_ != Vtp1_Tiling::Quiet) Line_Left_Out(src, P[j], why);
}

void Vtp1_Lines_Tile() {
  Work_A_Release();
  Work_B_Release();
  Vh = Vtp1_Hierarchy{};
  const int32_t lines = static_cast<int32_t>(Vtp1_Src.Lines.size()) - 1;
  Vh.Vtp1_Lines.reserve(static_cast<std::size_t>(lines) + 1);
  Vh.Vtp1_Segments.reserve(3 * static_cast<std::size_t>(lines) + 1);
  Vtp1_Line_Tiler tiler;
  for (int32_t i = 1; i <= lines; ++i) tiler.Tile(i);
}

bool Vtp1_Line_Selection::Start() {
  if (St.Object_Count <= 1) return false;
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Name(Gen_Words("Lignes VTP1", "VTP1 Lines"));
  port.Set_Compile_Step("BGLC.exe");
  port.Refresh();
  Vtp1_Src = Vtp1_Source{};
  next_ = 2;
  std::string zero_width;
  for (int32_t k = 2; k <= St.Object_Count; ++k) {
    const T_Object& ob = St.Objects[k];
    // A band without width has no tile length: the line is left out, and said so.
    if (Candidate(ob) && ob.Attr.Largeur <= 0)
      zero_width += (zero_width.empty() ? "" : ", ") + std::to_string(ob.Object_Id);
  }
  if (!zero_width.empty()) Msg_Extra(msg::Vtp1_Line_Zero_Width, zero_width);
  return true;
}

bool Vtp1_Line_Selection::Candidate(const T_Object& ob) {
  return ob.Attr.Surf_Shore != 0 && ob.Attr.Vtp1_Line != 0 && ob.Point_Count >= 2 && Object_Generable(ob);
}

bool Vtp1_Line_Selection::Next() {
  std::vector<T_Work_Point>& r = points_;
  while (next_ <= St.Object_Count) {
    T_Object& ob = St.Objects[next_++];
    if (!Candidate(ob) || ob.Attr.Largeur <= 0) continue;
    int32_t n = Line_Points_Clean(ob, r);
    // No segment of length 0 is tiled.
    int32_t m = 0;
    for (int32_t i = 1; i <= n; ++i)
      if (m == 0 || !(r[static_cast<std::size_t>(m)] == r[static_cast<std::size_t>(i)]))
        r[static_cast<std::size_t>(++m)] = r[static_cast<std::size_t>(i)];
    n = m;
    if (n < 2) continue;
    ob.Work_C = ob.Attr.Land_On_Right == 1 ? 1 : 0;
    if (ob.Work_C == 1) std::reverse(r.begin() + 1, r.begin() + 1 + n);
    T_Work_Object line;
    line.Object_Id = ob.Object_Id;
    line.Attr = std::make_shared<const T_Obj_Attr>(ob.Attr);
    line.Work_C = static_cast<uint8_t>(ob.Work_C);
    line.First_Point = static_cast<int32_t>(Vtp1_Src.Points.size());
    line.Point_Count = n;
    Vtp1_Src.Points.insert(Vtp1_Src.Points.end(), r.begin() + 1, r.begin() + 1 + n);
    line.Last_Point = static_cast<int32_t>(Vtp1_Src.Points.size()) - 1;
    Vtp1_Src.Lines.push_back(line);
    return true;
  }
  return false;
}

bool Vtp1_Lines_Select() {
  Vtp1_Line_Selection selection;
  if (!selection.Start()) return false;
  while (selection.Next()) {
  }
  return Vtp1_Src.Lines.size() > 1;
}

void Vtp1_Lines_Prepare() {
  if (!Vtp1_Lines_Select()) return;
  Vtp1_Lines_Tile();
  Work_A_Release();
  Work_B_Release();
  Vtp1_Src = Vtp1_Source{};
  Vtp1_Tiles_To_Cells(true, true);
}

void Vtp1_Tiles_To_Cells(bool caption, bool release) {
  Vtp1_Tiles_Cut(caption);
  if (release) Work_B_Release();
  Vtp1_Cut_Regroup();
  if (!release) return;
  Work_A_Release();
  Work_B_Release();
}

void Vtp1_Tiles_Cut(bool caption, bool name_cut_off) {
  // Back to map pixels, one working object per tile polygon.
  const int32_t polys = static_cast<int32_t>(Vh.Vtp1_Tile_Polys.size()) - 1;
  Work_A_Reset(polys + 1, static_cast<int32_t>(Vh.Vtp1_Tile_Points.size()) + 50);
  std::vector<T_Work_Point> pts;
  // Neighbouring tiles share the points of the cut between them: each is turned back once.
  Turned_Points turned;
  int32_t turned_seg = 0;
  Vtp1_For_Each_Tile_Poly([&](int32_t l, int32_t s, int32_t, int32_t p) {
    const T_Work_Object& line = Vh.Vtp1_Lines[static_cast<std::size_t>(l)];
    const T_Vtp1_Segment& seg = Vh.Vtp1_Segments[static_cast<std::size_t>(s)];
    const T_Vtp1_Tile_Poly& tp = Vh.Vtp1_Tile_Polys[static_cast<std::size_t>(p)];
    if (turned_seg != s) {
      turned.Clear();
      turned_seg = s;
    }
    pts.clear();
    for (int32_t q = tp.First_Point; q <= tp.Last_Point; ++q) {
      T_Work_Point& v = Vh.Vtp1_Tile_Points[static_cast<std::size_t>(q)];
      v = turned.Get(v, [&seg](const T_Work_Point& f) {
        double x = 0, y = 0;
        Vector_Rotate_Twice(-seg.Angle_2, -seg.Angle_1, f.X, f.Y, x, y);
        return T_Work_Point{x + seg.Origin_X, y + seg.Origin_Y};
      });
      pts.push_back(v);
    }
    T_Work_Object o;
    o.Work_B = tp.Tile;
    o.Attr = line.Attr;
    o.Object_Id = line.Object_Id;
    Work_A_Append(o, pts.data(), static_cast<int32_t>(pts.size()));
  });

  Poly_Cut_Cells(1, caption, name_cut_off);
}

void Vtp1_Cut_Regroup() {
  // Pieces of one tile together, in the order the exchange sort leaves them.
  const int32_t count = Gs.Work_Object_Count;
  std::vector<int32_t> order = Exchange_Sort_Order(count, [](int32_t a, int32_t b) {
    return Gs.Work_Objects[a + 1].Work_B < Gs.Work_Objects[b + 1].Work_B;
  });
  Vh.Vtp1_Tile_Polys.assign(1, T_Vtp1_Tile_Poly{});
  Vh.Vtp1_Tile_Points.assign(1, T_Work_Point{});
  for (std::size_t t = 1; t < Vh.Vtp1_Tiles.size(); ++t) {
    Vh.Vtp1_Tiles[t].First_Poly = 0;
    Vh.Vtp1_Tiles[t].Last_Poly = -1;
  }
  for (int32_t k : order) {
    const T_Work_Object& o = Gs.Work_Objects[k + 1];
    T_Vtp1_Tile& tile = Vh.Vtp1_Tiles[static_cast<std::size_t>(o.Work_B)];
    const int32_t p = static_cast<int32_t>(Vh.Vtp1_Tile_Polys.size());
    if (tile.First_Poly > tile.Last_Poly) tile.First_Poly = p;
    tile.Last_Poly = p;
    T_Vtp1_Tile_Poly tp{o.Work_B, static_cast<int32_t>(Vh.Vtp1_Tile_Points.size()), 0};
    for (int32_t q = o.First_Point; q <= o.Last_Point; ++q) Vh.Vtp1_Tile_Points.push_back(Gs.Work_Points[q]);
    tp.Last_Point = static_cast<int32_t>(Vh.Vtp1_Tile_Points.size()) - 1;
    Vh.Vtp1_Tile_Polys.push_back(tp);
  }
  Vtp1_Lines_Debug_Draw();
}

void Vtp1_Lines_Debug_Draw() {
  if (St.Show_Vtp1_Lines == 0) return;
  for (std::size_t p = 1; p < Vh.Vtp1_Tile_Polys.size(); ++p) {
    const T_Vtp1_Tile_Poly& tp = Vh.Vtp1_Tile_Polys[p];
    for (int32_t q = tp.First_Point; q <= tp.Last_Point; ++q) {
      const T_Work_Point& a = Vh.Vtp1_Tile_Points[static_cast<std::size_t>(q)];
      const T_Work_Point& b = Vh.Vtp1_Tile_Points[static_cast<std::size_t>(q == tp.Last_Point ? tp.First_Point : q + 1)];
      Debug_Map_Line(a.X, a.Y, b.X, b.Y, Colour_Red);
    }
  }
}

}  // namespace vx
