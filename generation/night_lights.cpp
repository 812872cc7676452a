#include "generation/night_lights.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/geometry.h"
#include "core/grid.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/cell_cut.h"
#include "generation/gen_text.h"
#include "generation/generation_port.h"
#include "generation/line_clean.h"
#include "generation/shorelines.h"
#include "generation/tool_files.h"
#include "generation/tool_run.h"
#include "platform/files.h"
#include "platform/job_runner.h"
#include "platform/text_file.h"

namespace vx {

Night_Data Nd;
int16_t Night_Bgl_Counter = 0;

namespace {

constexpr double Pi = 3.14159265358979;
constexpr int32_t Max_Piece_Points = 32767;  // a piece's Point_Count is 16-bit

using Piece = std::vector<T_Work_Point>;

struct Box {
  double Min_X = 9999999999999, Max_X = -9999999999999, Min_Y = 9999999999999, Max_Y = -9999999999999;
};

Box Box_Of(const T_Work_Point* p, int32_t n) {
  Box b;
  for (int32_t i = 0; i < n; ++i) {
    b.Min_X = std::min(b.Min_X, p[i].X);
    b.Max_X = std::max(b.Max_X, p[i].X);
    b.Min_Y = std::min(b.Min_Y, p[i].Y);
    b.Max_Y = std::max(b.Max_Y, p[i].Y);
  }
  return b;
}

// A piece with its extent, so that a cutting line it does not reach passes it by.
struct Boxed_Piece {
  Piece Pts;
  Box B;
};

// One pass of one piece at one cutting line: the pieces it falls into, in order.
void Piece_Cut(Piece& p, double line, double tol, bool horizontal, std::vector<Piece>& out) {
  const int32_t e = static_cast<int32_t>(p.size()) - 1;
  int32_t s = 0, i = 0;
  for (;;) {
    const int32_t q = i + 1;
    int16_t code = 1;
    double xi = 0, yi = 0;
    // A segment the line does not come within the tolerance of is not crossed (code 1).
    const double a = horizontal ? p[i].Y : p[i].X, b = horizontal ? p[q].Y : p[q].X;
    if (line < std::min(a, b) - tol || line > std::max(a, b) + tol)
      code = 1;
    else if (horizontal)
      Seg_Cross_Lat(p[i].X, p[i].Y, p[q].X, p[q].Y, line, tol, code, xi, yi);
    else
      Seg_Cross_Lon(p[i].X, p[i].Y, p[q].X, p[q].Y, line, tol, code, xi, yi);
    if (code == 3 && !(xi == p[i].X && yi == p[i].Y && i == s)) {
      out.emplace_back(p.begin() + s, p.begin() + q + 1);
      if (q == e) return;
      s = q;
      i = q;
      continue;
    }
    if (code == 2) {
      out.emplace_back(p.begin() + s, p.begin() + i + 1);
      out.back().push_back({xi, yi});
      s = i;
      p[static_cast<std::size_t>(i)] = {xi, yi};
    }
    if (q == e) {
      out.emplace_back(p.begin() + s, p.end());
      return;
    }
    ++i;
  }
}

// The cutting lines in map pixels: from the first, adding the step, until the first line
// at or beyond the end. None when the calibration gives no positive step.
std::vector<double> Lattice_Lines(double first, double step, double end) {
  std::vector<double> lines;
  if (!(step > 0) || !std::isfinite(first) || !std::isfinite(end)) return lines;
  double v = first;
  for (;;) {
    lines.push_back(v);
    if (v >= end) break;
    v += step;
  }
  return lines;
}

// Cuts one line at every lattice line, horizontal ones first. A piece that no line comes
// within the tolerance of is passed on whole, as the pass would leave it.
void Line_Cut_All(Piece&& line, const std::vector<double>& rows, double ty, const std::vector<double>& cols,
                  double tx, std::vector<Piece>& out) {
  // Crossing points lie on the line's segments: every piece stays within the line's extent.
  const Box all = Box_Of(line.data(), static_cast<int32_t>(line.size()));
  std::vector<Boxed_Piece> pieces(1), next;
  pieces[0].Pts = std::move(line);
  pieces[0].B = all;
  std::vector<Piece> cut;
  for (int pass = 0; pass < 2; ++pass) {
    const bool horizontal = pass == 0;
    const std::vector<double>& lines = horizontal ? rows : cols;
    const double tol = horizontal ? ty : tx;
    const double lo = horizontal ? all.Min_Y : all.Min_X, hi = horizontal ? all.Max_Y : all.Max_X;
    for (double l : lines) {
      if (l < lo - tol) continue;
      if (l > hi + tol) break;
      next.clear();
      for (Boxed_Piece& p : pieces) {
        const double plo = horizontal ? p.B.Min_Y : p.B.Min_X, phi = horizontal ? p.B.Max_Y : p.B.Max_X;
        if (l < plo - tol || l > phi + tol) {
          next.push_back(std::move(p));
          continue;
        }
        cut.clear();
        Piece_Cut(p.Pts, l, tol, horizontal, cut);
        for (Piece& c : cut) {
          Boxed_Piece b;
          b.B = Box_Of(c.data(), static_cast<int32_t>(c.size()));
          b.Pts = std::move(c);
          next.push_back(std::move(b));
        }
      }
      pieces.swap(next);
    }
  }
  out.clear();
  for (Boxed_Piece& p : pieces) out.push_back(std::move(p.Pts));
}

// Row8, Col8, Row10, Col10 and the SCASM layer in 40 bits, compared as one number.
uint64_t Group_Key(const T_Night_Line& n) {
  auto f = [](int32_t v, int bits) { return static_cast<uint64_t>(v + 1) & ((uint64_t{1} << bits) - 1); };
  return f(n.Row8, 10) << 30 | f(n.Col8, 10) << 20 | f(n.Row10, 2) << 18 | f(n.Col10, 2) << 16 |
         (static_cast<uint64_t>(n.Attr->Layer_Scasm + 32768) & 0xFFFF);
}

void Append_Night_Line(const T_Work_Object& o, const T_Work_Point* pts, int32_t n) {
  Box b = Box_Of(pts, n);
  T_Night_Line nl;
  Pixel_To_LOD8_LOD10((b.Min_X + b.Max_X) / 2, (b.Min_Y + b.Max_Y) / 2, nl.Col8, nl.Row8, nl.Col10, nl.Row10);
  nl.Point_Count = static_cast<int16_t>(n);
  nl.First_Point = static_cast<int32_t>(Nd.Night_Points.size());
  nl.Last_Point = nl.First_Point + n - 1;
  nl.Object_Id = o.Object_Id;
  nl.Attr = o.Attr;
  Nd.Night_Points.insert(Nd.Night_Points.end(), pts, pts + n);
  Nd.Night_Lines.push_back(nl);
}

void Num_Line(std::string& out, std::string_view head, std::initializer_list<double> nums, std::string_view tail) {
  out += head;
  bool first = true;
  for (double v : nums) {
    if (!first) out += ' ';
    out += Script_Num(v);
    first = false;
  }
  out += tail;
  out += "\r\n";
}

struct Row_Entry {
  double LX, LZ, RX, RZ;
};

// A point in metres east and north of the area centre; `c` is the cosine of its latitude.
struct Local_Point {
  double X, Z;
};

Local_Point To_Local(double lat, double lon, double c, const T_Work_Point& p) {
  double la, lo;
  Pixel_To_LatLon(p.X, p.Y, la, lo);
  return {(lo - lon) * 111319.444 * c, (la - lat) * 111164.75};
}

// The side points of a segment between two local points (see Light_Offset_Points).
void Local_Offset_Points(double d, Local_Point a, Local_Point b, int16_t at_end, double& left_x, double& left_z,
                         double& right_x, double& right_z) {
  double x1 = a.X, z1 = a.Z, x2 = b.X, z2 = b.Z;
  if (std::fabs(x1 - x2) < 0.01) x2 = x1;
  if (std::fabs(z1 - z2) < 0.01) z2 = z1;
  const double px = at_end == 1 ? x2 : x1, pz = at_end == 1 ? z2 : z1;
  if (d == 0) {
    left_x = right_x = px;
    left_z = right_z = pz;
    return;
  }
  if (x1 == x2) {
    const bool north = z2 >= z1;
    left_x = north ? px - d : px + d;
    right_x = north ? px + d : px - d;
    left_z = right_z = pz;
    return;
  }
  if (z1 == z2) {
    const bool east = x2 > x1;
    left_z = east ? pz + d : pz - d;
    right_z = east ? pz - d : pz + d;
    left_x = right_x = px;
    return;
  }
  Side_Points(x1, z1, x2, z2, px, pz, d, left_x, left_z, right_x, right_z);
}

// Writes "x 0 z" of a light at `p` and returns the end of the text.
char* Light_Point_Put(char* p, double x, double z) {
  p = std::to_chars(p, p + 11, Round_Sym(x)).ptr;  // a 32-bit integer takes at most 11 characters
  std::memcpy(p, " 0 ", 3);
  return std::to_chars(p + 3, p + 14, Round_Sym(z)).ptr;
}

void Piece_Rows(const T_Night_Line& nl, double latc, double lonc, std::vector<Local_Point>& L,
                std::vector<Row_Entry>& buf, std::string& out) {
  int16_t R = 1, K = 0;
  Light_Code_Rows(nl.Attr->Line_Texture, R, K);
  const int16_t H = R == 1 ? 1 : static_cast<int16_t>(R / 2);
  const bool drive_right = nl.Attr->Drive_Right == 1;
  // Every row goes through the same points: each is placed once.
  const double c = std::cos(latc * Pi / 180);
  L.clear();
  for (int32_t i = nl.First_Point; i <= nl.Last_Point; ++i) L.push_back(To_Local(latc, lonc, c, Nd.Night_Points[i]));
  const int32_t last = nl.Last_Point - nl.First_Point;
  buf.reserve(static_cast<std::size_t>(nl.Point_Count) + 10);
  for (int16_t r = 1; r <= H; ++r) {
    const double w = nl.Attr->Largeur * 0.66;
    double D = 0;
    if (R != 1) {
      double u = w / (2.0 * R + (R - 1) * K);
      D = K == 0 ? u * (2 * r - 1) : u * (3 * r - 1.5);
    }
    buf.clear();
    int32_t a = 0, b = 1;
    Row_Entry S{}, E{};
    Local_Offset_Points(D, L[a], L[b], 0, S.LX, S.LZ, S.RX, S.RZ);
    buf.push_back(S);
    Local_Offset_Points(D, L[a], L[b], 1, E.LX, E.LZ, E.RX, E.RZ);
    for (;;) {
      if (R == 1) {
        // A single row runs on the line itself: each entry is the end of its own segment.
        Local_Offset_Points(D, L[a], L[b], 1, E.LX, E.LZ, E.RX, E.RZ);
        buf.push_back({E.LX, E.LZ, E.LX, E.LZ});
        if (b == last) break;
      } else {
        if (b == last) {
          buf.push_back(E);
          break;
        }
        Row_Entry S2{}, E2{}, M{};
        Local_Offset_Points(D, L[b], L[b + 1], 0, S2.LX, S2.LZ, S2.RX, S2.RZ);
        Local_Offset_Points(D, L[b], L[b + 1], 1, E2.LX, E2.LZ, E2.RX, E2.RZ);
        Mitre_Point(S.LX, S.LZ, E.LX, E.LZ, S2.LX, S2.LZ, E2.LX, E2.LZ, M.LX, M.LZ);
        Mitre_Point(S.RX, S.RZ, E.RX, E.RZ, S2.RX, S2.RZ, E2.RX, E2.RZ, M.RX, M.RZ);
        buf.push_back(M);
        S = E;
        E = E2;
      }
      a = b;
      b = a + 1;
    }
    auto run = [&](bool backward, bool left) {
      static constexpr std::string_view first_head = "RRStart( 2 2 ", next_head = "RoadCont( ";
      constexpr std::size_t line_max = 48;  // the longer head, two numbers and the tail
      const int32_t n = static_cast<int32_t>(buf.size());
      // Lines gather in a block appended at once: one copy per block, not per light.
      char block[8192];
      char* p = block;
      for (int32_t k = 0; k < n; ++k) {
        if (p + line_max > block + sizeof block) {
          out.append(block, static_cast<std::size_t>(p - block));
          p = block;
        }
        const Row_Entry& en = buf[static_cast<std::size_t>(backward ? n - 1 - k : k)];
        const std::string_view head = k == 0 ? first_head : next_head;
        std::memcpy(p, head.data(), head.size());
        p = Light_Point_Put(p + head.size(), left ? en.LX : en.RX, left ? en.LZ : en.RZ);
        std::memcpy(p, " )\r\n", 4);
        p += 4;
      }
      out.append(block, static_cast<std::size_t>(p - block));
    };
    if (R == 1) {
      run(true, true);
    } else {
      run(true, drive_right);
      run(false, !drive_right);
    }
  }
}

}  // namespace

// In pass i the exchange sort carries the smallest key met so far past every item that is
// not greater. The items of the largest key k of the items up to k keep their order until
// the sorted prefix reaches them and are then reversed, and the items up to k sort as if
// the others were not there: so every run of equal keys ends in reverse input order.
std::vector<int32_t> Swap_Equal_Sort_Order(const std::vector<uint64_t>& keys) {
  std::vector<int32_t> order(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) order[i] = static_cast<int32_t>(i);
  std::sort(order.begin(), order.end(), [&keys](int32_t a, int32_t b) {
    const uint64_t ka = keys[static_cast<std::size_t>(a)], kb = keys[static_cast<std::size_t>(b)];
    return ka != kb ? ka < kb : a > b;
  });
  return order;
}

void Light_Code_Rows(int16_t t, int16_t& rows, int16_t& kind) {
  struct Band {
    int16_t From, To, R, K;
  };
  static constexpr Band bands[] = {{1134, 1141, 2, 1}, {1142, 1145, 4, 1}, {1146, 1149, 6, 1}, {1150, 1153, 8, 1},
                                   {1154, 1157, 10, 1}, {1158, 1165, 2, 0}, {1166, 1169, 4, 0}, {1170, 1173, 6, 0},
                                   {1174, 1177, 8, 0},  {1178, 1181, 10, 0}};
  rows = 1;
  kind = 0;
  for (const Band& b : bands)
    if (t >= b.From && t <= b.To) {
      rows = b.R;
      kind = b.K;
    }
}

std::string Script_Num(double v) {
  if (v == 0 || !std::isfinite(v)) return "0";
  // to_chars ignores the locale: "." whatever the user's decimal separator.
  char buf[96];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string s(buf, r.ptr);
  if (s.find('e') != std::string::npos) {
    // Plain digits for the tiny values: 15 significant digits after the leading zeros.
    const int digits = std::min(14 - static_cast<int>(std::floor(std::log10(std::fabs(v)))), 60);
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
    s.assign(buf, r.ptr);
    if (s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.pop_back();
    }
  }
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return s;
}

double Round_6_Decimals(double x) { return Round_Sym(x * 1000000) / 1000000.0; }

void Light_Point_Append(std::string& out, double x, double z) {
  char text[32];
  out.append(text, Light_Point_Put(text, x, z));
}

std::string Light_Point_Text(double x, double z) {
  std::string out;
  Light_Point_Append(out, x, z);
  return out;
}

void Light_Offset_Points(double lat, double lon, double d, const T_Work_Point& a, const T_Work_Point& b,
                         int16_t at_end, double& left_x, double& left_z, double& right_x, double& right_z) {
  const double c = std::cos(lat * Pi / 180);
  Local_Offset_Points(d, To_Local(lat, lon, c, a), To_Local(lat, lon, c, b), at_end, left_x, left_z, right_x,
                      right_z);
}

void Side_Points(double x1, double y1, double x2, double y2, double cx, double cy, double d, double& left_x,
                 double& left_y, double& right_x, double& right_y) {
  double a2 = 0, b2 = 0, q1x, q1y, q2x, q2y;
  int16_t no_root = 0;
  Perpendicular_Through_Point(x1, y1, x2, y2, cx, cy, a2, b2);
  Circle_Line_Intersect(cx, cy, d, a2, b2, q1x, q1y, q2x, q2y, no_root);
  // Q1 has the smaller x: it is on the left when it lies north of C on an eastward travel.
  const bool q1_left = x2 > x1 ? q1y >= cy : q1y < cy;
  left_x = q1_left ? q1x : q2x;
  left_y = q1_left ? q1y : q2y;
  right_x = q1_left ? q2x : q1x;
  right_y = q1_left ? q2y : q1y;
}

void Mitre_Point(double x1, double z1, double x2, double z2, double x3, double z3, double x4, double z4, double& xi,
                 double& zi) {
  xi = x2;
  zi = z2;
  if (x2 == x3 && z2 == z3) return;
  if ((x1 == x2 && x2 == x4) || (z1 == z2 && z2 == z4)) return;
  const bool v1 = x1 == x2, h1 = z1 == z2, v2 = x3 == x4, h2 = z3 == z4;
  double a1 = 0, b1 = 0, a2 = 0, b2 = 0;
  if (!v1 && !h1 && !v2 && !h2) {
    Line_Through_Points(x1, z1, x2, z2, a1, b1);
    Line_Through_Points(x3, z3, x4, z4, a2, b2);
    if (std::fabs(a1 - a2) < 0.00001) return;
    xi = (b2 - b1) / (a1 - a2);
    zi = a1 * xi + b1;
    return;
  }
  if ((v1 && v2) || (h1 && h2)) return;
  if (!v1 && !h1) Line_Through_Points(x1, z1, x2, z2, a1, b1);
  if (!v2 && !h2) Line_Through_Points(x3, z3, x4, z4, a2, b2);
  if (v1) {
    xi = x1;
    zi = h2 ? z3 : a2 * xi + b2;
  } else if (v2) {
    xi = x3;
    zi = h1 ? z1 : a1 * xi + b1;
  } else if (h1) {
    zi = z1;
    xi = (zi - b2) / a2;
  } else {
    zi = z3;
    xi = (zi - b1) / a1;
  }
}

void Night_Lights_Generate() { Night_Lines_Prepare(); }

void Night_Lines_Prepare() {
  if (St.Object_Count <= 1) return;
  Generation_Port& port = Gen_Port();
  // The scripts of the night lights go to scasm.exe.
  port.Set_Compile_Name(Gen_Step_Caption("Night_Lights_Generate"));
  port.Set_Compile_Step(Gen_Tool_Caption("Night_Lights_Generate", "scasm.exe"));
  port.Refresh();
  Work_A_Reset(St.Object_Count, St.Points_Used + 50);
  std::vector<T_Work_Point> r;
  for (int32_t i = 2; i <= St.Object_Count; ++i) {
    const T_Object& ob = St.Objects[i];
    if (ob.Attr.Surf_Shore == 0 || ob.Attr.Line_Night == 0 || ob.Point_Count < 2 || !Object_Generable(ob)) continue;
    const int32_t m = Line_Points_Clean(ob, r);
    if (m >= 2) Work_A_Append_Within_World(ob, r, m);
  }
  if (Gs.Work_Object_Count > 0) {
    Night_Lines_Cut();
    Night_Lines_Group();
  }
  Nd = Night_Data{};
  Work_A_Release();
  Work_B_Release();
}

void Night_Lines_Cut() {
  const double py = (St.Grid_South_Y - St.Grid_North_Y) / (St.Grid_North_Lat - St.Grid_South_Lat);
  const double px = (St.Grid_East_X - St.Grid_West_X) / (St.Grid_East_Lon - St.Grid_West_Lon);
  const double hy = py * Lod10_Height / 2, hx = px * Lod10_Width / 2;
  const int32_t r0 = std::max(0, Fix_Lng((90 - St.Grid_North_Lat) / Lod10_Height) - 2);
  const int32_t c0 = std::max(0, Fix_Lng((St.Grid_West_Lon + 180) / Lod10_Width) - 2);
  const double ty = hy / 4080.6, tx = hx / 4080.6;
  const double lat0 = 90 - r0 * Lod10_Height;
  const double y0 = St.Grid_North_Y - (lat0 - St.Grid_North_Lat) * hy / Lod10_Height;
  const double lon0 = c0 * Lod10_Width - 180;
  const double x0 = St.Grid_West_X - std::fabs(lon0 - St.Grid_West_Lon) * hx / Lod10_Width;
  const std::vector<double> rows = Lattice_Lines(y0, hy, St.Grid_South_Y);
  const std::vector<double> cols = Lattice_Lines(x0, hx, St.Grid_East_X);

  Work_B_Reset(2 * Gs.Work_Object_Count, 3 * Gs.Work_Point_Cap);
  std::vector<Piece> pieces;
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    Piece line(&Gs.Work_Points[o.First_Point], &Gs.Work_Points[o.First_Point] + (o.Last_Point - o.First_Point + 1));
    Line_Cut_All(std::move(line), rows, ty, cols, tx, pieces);
    for (const Piece& p : pieces) Work_B_Append_Points(k, p.data(), static_cast<int32_t>(p.size()));
  }
  Work_B_To_A();
}

void Night_Lines_Group() {
  Nd.Night_Lines.assign(1, T_Night_Line{});
  Nd.Night_Points.assign(1, T_Work_Point{});
  Nd.Night_Lines.reserve(static_cast<std::size_t>(Gs.Work_Object_Count) + 2);
  Nd.Night_Points.reserve(static_cast<std::size_t>(Gs.Work_Point_Count) + 1);
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    const T_Work_Point* pts = &Gs.Work_Points[o.First_Point];
    const int32_t n = o.Last_Point - o.First_Point + 1;
    // A piece longer than its 16-bit count can hold goes on as several pieces that share
    // their end points, so no light is lost.
    for (int32_t s = 0; s < n - 1; s += Max_Piece_Points - 1)
      Append_Night_Line(o, pts + s, std::min(Max_Piece_Points, n - s));
  }
  const int32_t count = static_cast<int32_t>(Nd.Night_Lines.size()) - 1;
  if (count >= 2) {
    std::vector<uint64_t> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 1; i <= count; ++i) keys.push_back(Group_Key(Nd.Night_Lines[static_cast<std::size_t>(i)]));
    std::vector<T_Night_Line> sorted(1);
    sorted.reserve(static_cast<std::size_t>(count) + 1);
    for (int32_t k : Swap_Equal_Sort_Order(keys)) sorted.push_back(Nd.Night_Lines[static_cast<std::size_t>(k) + 1]);
    Nd.Night_Lines.swap(sorted);
  }
  Night_Bgl_Counter = 0;
  int32_t first = 1;
  for (int32_t i = 1; i <= count; ++i) {
    const T_Night_Line& a = Nd.Night_Lines[static_cast<std::size_t>(i)];
    const bool run_ends = i == count || Nd.Night_Lines[static_cast<std::size_t>(i) + 1].Row8 != a.Row8 ||
                          Nd.Night_Lines[static_cast<std::size_t>(i) + 1].Col8 != a.Col8;
    if (!run_ends) continue;
    Night_Script_Write(first, i);
    first = i + 1;
  }
}

std::string Night_Script_Text(int32_t first, int32_t last) {
  std::string out;
  Night_Script_Text_Into(first, last, out);
  return out;
}

bool Night_Script_Text_Into(int32_t first, int32_t last, std::string& out, const std::function<bool()>& stopped) {
  const T_Night_Line& f = Nd.Night_Lines[static_cast<std::size_t>(first)];
  const double N = 90 - f.Row8 * Lod8_Height + 0.1, S = N - Lod8_Height - 0.2;
  const double W = f.Col8 * Lod8_Width - 180 - 0.1, E = W + Lod8_Width + 0.2;
  out.clear();
  std::vector<Local_Point> local;
  std::vector<Row_Entry> entries;
  // About 30 bytes a light; reserved once, as a cell's script can run to many megabytes.
  std::size_t lights = 0;
  for (int32_t i = first; i <= last; ++i) {
    const T_Night_Line& nl = Nd.Night_Lines[static_cast<std::size_t>(i)];
    int16_t rows = 1, kind = 0;
    Light_Code_Rows(nl.Attr->Line_Texture, rows, kind);
    lights += static_cast<std::size_t>(nl.Point_Count) * static_cast<std::size_t>(rows);
  }
  out.reserve(lights * 30 + 512);
  Num_Line(out, "Header( 1 ", {Round_6_Decimals(N), Round_6_Decimals(S), Round_6_Decimals(E), Round_6_Decimals(W)},
           " )");
  Num_Line(out, "LatRange(  ", {Round_6_Decimals(S), Round_6_Decimals(N)}, " )");
  out += "Set( areamx 128 )\r\n";
  int32_t g = first;
  while (g <= last) {
    const T_Night_Line& gl = Nd.Night_Lines[static_cast<std::size_t>(g)];
    int32_t ge = g;
    while (ge < last) {
      const T_Night_Line& nx = Nd.Night_Lines[static_cast<std::size_t>(ge) + 1];
      if (nx.Row10 != gl.Row10 || nx.Col10 != gl.Col10 || nx.Attr->Layer_Scasm != gl.Attr->Layer_Scasm) break;
      ++ge;
    }
    const double latc = 90 - (gl.Row8 * Lod8_Height + gl.Row10 * Lod10_Height + Lod10_Height / 2);
    const double lonc = gl.Col8 * Lod8_Width + gl.Col10 * Lod10_Width + Lod10_Width / 2 - 180;
    const double latr = Round_6_Decimals(latc), lonr = Round_6_Decimals(lonc);
    Num_Line(out, "Area( B ", {latr, lonr, 40}, " )");
    out += "LayerCall32( :TagLayer " + std::to_string(gl.Attr->Layer_Scasm) + " )\r\n";
    out += "Jump( : )\r\n:TagLayer\r\n";
    out += "RefPoint( 7 :TagReturn 1 " + Script_Num(latr) + " " + Script_Num(lonr) + " V1= 30000 V2= 0 )\r\n";
    out += "IfVarAnd( :TagRef 028C 1 )\r\nJump( : )\r\n:TagRef\r\n";
    for (int32_t i = g; i <= ge; ++i) {
      if (stopped && stopped()) return false;
      const T_Night_Line& nl = Nd.Night_Lines[static_cast<std::size_t>(i)];
      if (nl.Point_Count < 2) continue;
      Piece_Rows(nl, latc, lonc, local, entries, out);
    }
    out += ":TagReturn\r\n    Return\r\nEndA\r\n";
    g = ge + 1;
  }
  return true;
}

std::string Night_Bgl_Path(int16_t counter) {
  const std::string& b = St.Bgl_Name;
  char num[16];
  std::snprintf(num, sizeof num, "%03d", static_cast<int>(counter));
  return b.substr(0, b.size() >= 4 ? b.size() - 4 : 0) + "_9" + num + ".bgl";
}

void Night_Script_Write(int32_t first, int32_t last) {
  const std::string script = App_Path("TmpRt.Sca"), tmp_bgl = App_Path("Tmp.Bgl");
  std::string error;
  // A cell's script can run to many megabytes: it is built and written off the window's
  // thread, and a stop ends it between two pieces. After a stop no cell's script is built.
  bool written = false, stopped = Generation_Stop_Requested();
  if (!stopped)
    stopped = !Gen_Work_Run([&](Job& job) {
      // The script is the compiler's working input, rewritten for every cell: it need not reach the disk.
      if (Night_Script_Text_Into(first, last, Nd.Script_Text, [&job] { return job.Stop_Requested(); }))
        written = Write_Scratch_Text_File(script, Nd.Script_Text, &error);
    });
  ++Night_Bgl_Counter;
  // The compiler's output of an earlier cell must never pass for this cell's.
  const bool stale_gone = Delete_If_Exists(tmp_bgl);
  const std::string cmd = Quoted_Command(App_Path("scasm.exe"), {script, tmp_bgl}) + " -l";
  Tool_Run_Record tr;
  // A stopped cell still records its compiler as stopped, as every cell after a stop does.
  const bool ran = (written || stopped) && stale_gone;
  if (ran) tr = Tool_Run_For("scasm.exe", cmd, tmp_bgl);
  if (!ran || tr.Outcome != Tool_Outcome::Done) {
    if (!Generation_Stop_Requested() && !tr.Kept_Unnamed && !Last_Tool_Killed())
      Literal_Box("error during Scasm generation");
    return;
  }
  std::optional<std::string> bytes = Read_File_Bytes(tmp_bgl);
  const std::string target = Night_Bgl_Path(Night_Bgl_Counter);
  if (!bytes || !Output_Folder_Exists(target) || !Write_File_Atomic(target, *bytes, &error)) {
    Literal_Box("error during Scasm generation");
    return;
  }
  Gen_Output_Written(target);
  Delete_If_Exists(tmp_bgl);
}

}  // namespace vx
