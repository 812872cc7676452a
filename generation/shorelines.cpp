/*
 * Turns the project's shore objects into wide lines for the _9 BGL. Shorelines_Generate cleans
 * each chosen object, reverses it when its land lies on the right, and appends it to work set A.
 * Shorelines_Cut splits every piece at the row lines, then at the column lines, and
 * Shorelines_Split_Long then splits long shore pieces into overlapping runs; each pass fills set B
 * and hands it back through Work_B_To_A. Wide_Lines_Plan then places, sorts and groups set A's
 * pieces into a source plan, which Wide_Lines_Generate writes and compiles.
 */
#include "generation/shorelines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/geometry.h"
#include "core/grid.h"
#include "core/messages.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/cell_cut.h"
#include "generation/exchange_order.h"
#include "generation/generation_port.h"
#include "generation/line_catalogue.h"
#include "generation/line_clean.h"
#include "generation/lwm_source.h"
#include "generation/polygon_prep.h"
#include "generation/tool_run.h"
#include "platform/files.h"

namespace vx {
namespace {

// Message shown when a layer has more texture groups than Max_Groups; the extra groups are left
// out of the plan.
constexpr int16_t Msg_Textures_Capped = 192;
// Max_Groups limits texture groups per layer of a cell, and Max_Block limits lines per block; a
// longer group is split over several blocks.
constexpr int32_t Max_Groups = 127;
constexpr int32_t Max_Block = 127;

// Exact comparison of coordinates, with no tolerance.
bool Same(const T_Work_Point& a, const T_Work_Point& b) { return a.X == b.X && a.Y == b.Y; }

using Chain = std::vector<T_Work_Point>;

// One piece cut at the line c (a parallel when lat, else a meridian): at an end on the line
// (within tol) and where an edge crosses it, the crossing point starting the next piece.
// The pieces go to `out` in order.
void Cut_Piece(Chain& p, double c, double tol, bool lat, std::vector<Chain>& out) {
  // e is the last index. a marks where the current piece starts and i the start of the edge being
  // tested; put copies p[from..to] inclusive.
  const int32_t e = static_cast<int32_t>(p.size()) - 1;
  int32_t a = 0, i = a;
  auto put = [&](int32_t from, int32_t to) { out.emplace_back(p.begin() + from, p.begin() + to + 1); };
  for (;;) {
    const int32_t j = i + 1;
    const T_Work_Point p1 = p[static_cast<std::size_t>(i)], p2 = p[static_cast<std::size_t>(j)];
    int16_t code = 0;
    double xc = 0, yc = 0;
    // code 1 marks an edge that this line does not cut, so the piece runs on unchanged.
    if (lat ? Seg_Line_Beyond(p1.Y, p2.Y, c, tol) : Seg_Line_Beyond(p1.X, p2.X, c, tol))
      code = 1;
    else if (lat)
      Seg_Cross_Lat(p1.X, p1.Y, p2.X, p2.Y, c, tol, code, xc, yc);
    else
      Seg_Cross_Lon(p1.X, p1.Y, p2.X, p2.Y, c, tol, code, xc, yc);
    // Code 3 closes the piece at point j and starts the next one there. It is skipped when the
    // crossing is the first point of the current piece, because that would end a piece right where
    // it begins.
    if (code == 3 && !(xc == p1.X && yc == p1.Y && i == a)) {
      put(a, j);
      if (j == e) break;
      a = j;
      i = j;
      continue;
    }
    // Code 2: the piece ends at the crossing point. p[i] is overwritten with that point so that
    // the next piece starts on the line and keeps the rest of edge i→j.
    if (code == 2) {
      put(a, i);
      out.back().push_back({xc, yc});
      p[static_cast<std::size_t>(i)] = {xc, yc};
      a = i;
    }
    if (j == e) {
      put(a, e);
      break;
    }
    i = i + 1;
  }
}

// The lines (ascending) of one direction cutting the pieces of one object, in their order.
// Only lines within tol of a piece's range can cut it; the range may widen as crossing
// points come in, never towards lines already passed.
void Cut_Lines(std::vector<Chain>& pieces, std::vector<Chain>& next, const std::vector<double>& lines, double tol,
               bool lat) {
  auto across = [&](const T_Work_Point& q) { return lat ? q.Y : q.X; };
  bool bounded = true;
  double lo = across(pieces[0][0]), hi = lo;
  auto widen = [&](const Chain& piece) {
    for (const T_Work_Point& q : piece) {
      bounded = bounded && std::isfinite(q.X) && std::isfinite(q.Y);
      lo = std::min(lo, across(q));
      hi = std::max(hi, across(q));
    }
  };
  for (const Chain& piece : pieces) widen(piece);
  // A NaN or infinite coordinate makes the range meaningless, so every line is tried and none is
  // skipped. Otherwise the search starts at the first line no lower than lo - tol.
  std::size_t l = bounded ? static_cast<std::size_t>(std::lower_bound(lines.begin(), lines.end(), lo - tol) - lines.begin()) : 0;
  for (; l < lines.size(); ++l) {
    if (bounded && lines[l] > hi + tol) break;
    next.clear();
    for (Chain& piece : pieces) Cut_Piece(piece, lines[l], tol, lat, next);
    pieces.swap(next);
    // New crossing points may widen lo..hi, and only lines later in the ascending list can still
    // be reached.
    for (const Chain& piece : pieces) widen(piece);
  }
}

struct Wide_Line {
  // Point_Count is the number of source points, and First_Point..Last_Point are indexes into the
  // shared position list. Col8/Row8 is the cell the line is placed in, and Tex_Number is the
  // 1-based index into the plan's textures.
  int32_t Point_Count = 0;  // 32-bit: a polygon with shore is not split by length
  int32_t First_Point = 0, Last_Point = 0;
  int16_t Col8 = 0, Row8 = 0;
  int16_t Layer = 0;
  int32_t Tex_Number = 0;
  int32_t Object_Id = 0;
  Attr_Ref Attr;
};

struct Wide_Position {
  // A point's position relative to the line's cell (Col8, Row8).
  int16_t U = 0, V = 0;
};

// The text of one wide line, appended straight to the source: a line per point, with no
// string made on the way.
void Wide_Line_Lines(const Wide_Line& w, const std::vector<Wide_Position>& pos, std::string& out) {
  auto num = [&](int32_t v) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
  };
  const int32_t n = w.Point_Count;
  // The count written is n + 2, because the first point is written twice more before the run. Up
  // to 28 points it fits in one count (28 gives 30). Above that, 31 goes first and the rest goes
  // in the Ex line: 40 points give 31 and 11.
  if (n <= 28) {
    out += "             VTPPolyMethod2 ";
    num(n + 2);
    out += ", 1, 0\r\n";
  } else {
    out += "             VTPPolyMethod2 31, 1, 0\r\n             VTPPolyMethod2Ex ";
    num(n - 29);
    out += "\r\n";
  }
  auto point = [&](const Wide_Position& q, const char* flag) {
    out += "               VTPWidePoint ";
    num(q.U);
    out += flag;
    num(q.V);
    out += ", 0\r\n";
  };
  // The first point is written with width 1, then again with the attribute's width, and after that
  // come all n points. Only the last point carries flag 1, and the final width is 0.
  const Wide_Position& p1 = pos[static_cast<std::size_t>(w.First_Point)];
  point(p1, ", 1, ");
  out += "               VTPWidePointWidth 1\r\n";
  point(p1, ", 1, ");
  out += "               VTPWidePointWidth ";
  num(w.Attr->Largeur);
  out += "\r\n";
  for (int32_t p = w.First_Point; p <= w.Last_Point; ++p)
    point(pos[static_cast<std::size_t>(p)], p == w.Last_Point ? ", 1, " : ", 0, ");
  out += "               VTPWidePointWidth 0\r\n";
}

}  // namespace

int32_t Line_Clean(std::vector<T_Work_Point>& p, int32_t n, bool closed, Clean_Rule rule) {
  const bool laid = rule == Clean_Rule::Laid_Line;
  // Makes room for p[0..n+1]. The helpers may read one slot past n.
  p.resize(static_cast<std::size_t>(n) + 2);
  if (closed) {
    n = Ring_Remove_Repeats(p, n);
    if (n >= 3) n = Ring_Remove_Collinear(p, n, laid);
    return n;
  }
  // Open: each point is compared with the next one only, each triple taken in order.
  int32_t m = 0;
  // Consecutive duplicates are dropped while the points are packed into p[1..m].
  for (int32_t i = 1; i <= n; ++i)
    if (m == 0 || !Same(p[static_cast<std::size_t>(m)], p[static_cast<std::size_t>(i)]))
      p[static_cast<std::size_t>(++m)] = p[static_cast<std::size_t>(i)];
  // A coastline drawn back onto its start loses that repeat: kept, its last side would end
  // on its first point, which the crossing test takes for a touch.
  if (!laid && m >= 2 && Same(p[static_cast<std::size_t>(m)], p[1])) --m;
  // Two points or fewer have no middle point left to test.
  if (m < 3) return m;
  // cand is the point on trial, and it is checked against the last kept point a rather than the
  // point before it in the input. The last point is always kept at the end.
  int32_t k = 1;  // p[1..k] kept
  T_Work_Point cand = p[2];
  for (int32_t i = 3; i <= m; ++i) {
    const T_Work_Point q = p[static_cast<std::size_t>(i)];
    const T_Work_Point& a = p[static_cast<std::size_t>(k)];
    if (Perp_Foot_Position(a.X, a.Y, cand.X, cand.Y, q.X, q.Y) != 0 || (laid && !Lies_Between(a, cand, q)))
      p[static_cast<std::size_t>(++k)] = cand;
    cand = q;
  }
  p[static_cast<std::size_t>(++k)] = cand;
  return k;
}

void Object_Chain(const T_Object& ob, std::vector<T_Work_Point>& p) {
  // p[0] is a placeholder. The Next links are followed from First_Point to Last_Point, and the
  // Point_Count check stops after at most Point_Count points even when the chain never reaches
  // Last_Point.
  p.assign(1, T_Work_Point{});
  for (int32_t q = ob.First_Point;; q = St.Points[q].Next) {
    p.push_back({St.Points[q].X, St.Points[q].Y});
    if (q == ob.Last_Point || static_cast<int32_t>(p.size()) > ob.Point_Count) break;
  }
}

void Work_A_Append_Object(const T_Object& ob, const std::vector<T_Work_Point>& p, int32_t n) {
  T_Work_Object w;
  w.Object_Id = ob.Object_Id;
  // The piece gets its own shared copy of the object's attributes. p.data() + 1 skips the
  // placeholder slot.
  w.Attr = std::make_shared<const T_Obj_Attr>(ob.Attr);
  Work_A_Append(w, p.data() + 1, n);
}

T_Work_Point Work_Box_Centre(int32_t first, int32_t last) {
  // These are sentinel bounds. An empty range (first > last) leaves them in place, and the centre
  // comes out as (0, 0).
  double min_x = 9999999999999, max_x = -9999999999999, min_y = 9999999999999, max_y = -9999999999999;
  for (int32_t i = first; i <= last; ++i) {
    min_x = std::min(min_x, Gs.Work_Points[i].X);
    max_x = std::max(max_x, Gs.Work_Points[i].X);
    min_y = std::min(min_y, Gs.Work_Points[i].Y);
    max_y = std::max(max_y, Gs.Work_Points[i].Y);
  }
  return {(min_x + max_x) / 2, (min_y + max_y) / 2};
}

void Shorelines_Cut() {
  // h and w are the sizes of one row and one column in pixels, taken from the grid's pixels per
  // degree. The tolerances are fixed fractions of them.
  const double h = (St.Grid_South_Y - St.Grid_North_Y) / (St.Grid_North_Lat - St.Grid_South_Lat) * 0.3515625;
  const double w = (St.Grid_East_X - St.Grid_West_X) / (St.Grid_East_Lon - St.Grid_West_Lon) * 0.46875;
  const double tol_y = h / 16322.1, tol_x = w / 16322.1;
  // The first row is two rows north of the one that holds the grid's north edge, clamped at 0. The
  // first column is likewise two west of the west edge. l0 and g0 are their latitude and
  // longitude.
  const int32_t r0 = std::max(0, Fix_Lng((90 - St.Grid_North_Lat) / 0.3515625) - 2);
  const double l0 = 90 - r0 * 0.3515625;
  const int32_t c0 = std::max(0, Fix_Lng((St.Grid_West_Lon + 180) / 0.46875) - 2);
  const double g0 = c0 * 0.46875 - 180;
  // A grid of no height or width has no lines to cut at.
  std::vector<double> rows, cols;
  if (h > 0) {
    // The lines start at l0 and g0, both outside the grid. They step by h or w until the first
    // line at or beyond the south or east edge, which is still kept.
    for (double y = St.Grid_North_Y - (l0 - St.Grid_North_Lat) * h / 0.3515625;; y += h) {
      rows.push_back(y);
      if (y >= St.Grid_South_Y) break;
    }
  }
  if (w > 0) {
    for (double x = St.Grid_West_X - std::abs(g0 - St.Grid_West_Lon) * w / 0.46875;; x += w) {
      cols.push_back(x);
      if (x >= St.Grid_East_X) break;
    }
  }
  // All the rows, then all the columns, as passes over the whole set would cut: a piece's
  // cuts depend on that piece alone, so each object takes its lines in turn.
  if (!rows.empty() || !cols.empty()) {
    // Set B's capacity is sized from set A's current counts.
    Work_B_Reset(Gs.Work_Object_Count, Gs.Work_Point_Count);
    std::vector<Chain> pieces, next;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
      const T_Work_Object& o = Gs.Work_Objects[k];
      pieces.assign(1, Chain());
      for (int32_t i = o.First_Point; i <= o.Last_Point; ++i) pieces[0].push_back(Gs.Work_Points[i]);
      // A single point has no edge to cut, so it is passed on as it is.
      if (pieces[0].size() >= 2) {
        if (!rows.empty()) Cut_Lines(pieces, next, rows, tol_y, true);
        if (!cols.empty()) Cut_Lines(pieces, next, cols, tol_x, false);
      }
      for (const Chain& piece : pieces) Work_B_Append_Points(k, piece.data(), static_cast<int32_t>(piece.size()));
    }
    Work_B_To_A();
  }
  Shorelines_Split_Long();
}

void Shorelines_Split_Long() {
  // Capacity for the split: pieces share their end points, so there are more objects and more
  // points than in A.
  Work_B_Reset(2 * Gs.Work_Object_Count, 3 * Gs.Work_Point_Cap);
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    // Only objects with Surf_Shore of 2 or more are split; the others are copied whole.
    if (o.Attr->Surf_Shore < 2) {
      Work_B_Append_Range(k, o.First_Point, o.Last_Point);
      continue;
    }
    const int32_t n = o.Last_Point - o.First_Point + 1;
    // The first run has step points, and each later run starts on the previous run's last point
    // and spans step + 1. When n % 281 == 1, step 281 would leave a final run of two points. For n
    // = 282, step 280 gives runs 1..280 and 280..282 instead of 1..281 and 281..282.
    const int32_t step = n % 281 == 1 ? 280 : 281;
    int32_t s = o.First_Point;
    int32_t e = std::min(o.Last_Point, s + step - 1);
    for (;;) {
      Work_B_Append_Range(k, s, e);
      if (e >= o.Last_Point) break;
      s = e;
      e = std::min(o.Last_Point, s + step);
    }
  }
  Work_B_To_A();
}

void Shorelines_Generate() {
  // Object 1 is never selected: the loop starts at 2, so a project with one object has nothing to
  // generate.
  if (St.Object_Count <= 1) return;
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Name(Gen_Words("Rivages", "ShoreLines"));
  port.Set_Compile_Step("BGLC.exe");
  port.Refresh();
  Work_A_Reset(St.Object_Count, St.Points_Used + 50);
  std::vector<T_Work_Point> p;
  for (int32_t k = 2; k <= St.Object_Count; ++k) {
    const T_Object& ob = St.Objects[k];
    const T_Obj_Attr& a = ob.Attr;
    // Skipped are objects with no shore, with Vtp1_Line set, with fewer than two points, or that
    // Object_Generable refuses.
    if (a.Surf_Shore == 0 || a.Vtp1_Line == 1 || ob.Point_Count < 2 || !Object_Generable(ob)) continue;
    const int32_t n = Line_Points_Clean(ob, p);
    if (n < 2) continue;
    // Reverses the cleaned points past the placeholder so that every line runs with its land on
    // the same side.
    if (a.Land_On_Right == 1) std::reverse(p.begin() + 1, p.end());
    Work_A_Append_Within_World(ob, p, n);
  }
  if (Gs.Work_Object_Count > 0) {
    Shorelines_Cut();
    Wide_Lines_Generate();
  }
  Work_A_Release();
  Work_B_Release();
}

Vtp_Source_Plan Wide_Lines_Plan() {
  std::vector<Wide_Line> lines;
  // Slot 0 is a dummy, so a line's First_Point is never 0.
  auto pos = std::make_shared<std::vector<Wide_Position>>(1);
  for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
    const T_Work_Object& o = Gs.Work_Objects[k];
    const T_Work_Point centre = Work_Box_Centre(o.First_Point, o.Last_Point);
    Wide_Line w;
    int16_t u = 0, v = 0;
    // Each line is placed in the cell of its bounding-box centre, and all its points are given
    // relative to that cell, even points that lie outside it.
    Pixel_To_Cell_Pos_8160(centre.X, centre.Y, w.Col8, w.Row8, u, v);
    w.Point_Count = o.Last_Point - o.First_Point + 1;
    w.First_Point = static_cast<int32_t>(pos->size());
    for (int32_t i = o.First_Point; i <= o.Last_Point; ++i) {
      Wide_Position q;
      Point_To_Cell_Pos_8160(Gs.Work_Points[i].X, Gs.Work_Points[i].Y, w.Col8, w.Row8, q.U, q.V);
      pos->push_back(q);
    }
    w.Last_Point = static_cast<int32_t>(pos->size()) - 1;
    w.Layer = o.Attr->Layer;
    w.Object_Id = o.Object_Id;
    w.Attr = o.Attr;
    lines.push_back(std::move(w));
  }
  // Sorted by row, column, layer and texture, so that the lines of one cell, one layer and one
  // texture end up next to each other for the grouping below.
  const std::vector<int32_t> order = Exchange_Sort_Order(static_cast<int32_t>(lines.size()), [&](int32_t a, int32_t b) {
    const Wide_Line &x = lines[static_cast<std::size_t>(a)], &y = lines[static_cast<std::size_t>(b)];
    if (x.Row8 != y.Row8) return x.Row8 < y.Row8;
    if (x.Col8 != y.Col8) return x.Col8 < y.Col8;
    if (x.Layer != y.Layer) return x.Layer < y.Layer;
    return x.Attr->Line_Texture < y.Attr->Line_Texture;
  });
  auto sorted = std::make_shared<std::vector<Wide_Line>>();
  for (int32_t k : order) sorted->push_back(lines[static_cast<std::size_t>(k)]);

  Vtp_Source_Plan plan;
  plan.Title = ";  Vexmoria Lines : Generated on ";
  std::vector<int16_t> textures;
  // Textures are numbered from 1 in the order they first appear in the sorted lines.
  for (Wide_Line& w : *sorted) {
    auto it = std::find(textures.begin(), textures.end(), w.Attr->Line_Texture);
    if (it == textures.end()) {
      textures.push_back(w.Attr->Line_Texture);
      it = textures.end() - 1;
    }
    w.Tex_Number = static_cast<int32_t>(it - textures.begin()) + 1;
  }
  for (int16_t n : textures) {
    if (St.Sim_Target == 0)
      plan.Textures.push_back(Own_Line_Entry(n));
    else
      plan.Textures.push_back({Own_Line_First_Texture(n), {}});
  }

  bool capped = false;
  const int32_t count = static_cast<int32_t>(sorted->size());
  // Each cell gives one area covering the whole LOD8 cell. Its lines are split by layer, and
  // within each layer into runs of the same texture.
  for (int32_t i = 0; i < count;) {
    const Wide_Line& head = (*sorted)[static_cast<std::size_t>(i)];
    Vtp_Cell_Out cell;
    cell.Col8 = head.Col8;
    cell.Row8 = head.Row8;
    Vtp_Area_Out area;
    area.Whole_Lod8 = true;
    while (i < count && (*sorted)[static_cast<std::size_t>(i)].Col8 == cell.Col8 &&
           (*sorted)[static_cast<std::size_t>(i)].Row8 == cell.Row8) {
      Vtp_Layer_Out layer;
      layer.Layer = (*sorted)[static_cast<std::size_t>(i)].Layer;
      int32_t groups = 0;
      while (i < count && (*sorted)[static_cast<std::size_t>(i)].Col8 == cell.Col8 &&
             (*sorted)[static_cast<std::size_t>(i)].Row8 == cell.Row8 &&
             (*sorted)[static_cast<std::size_t>(i)].Layer == layer.Layer) {
        const Wide_Line& g = (*sorted)[static_cast<std::size_t>(i)];
        int32_t e = i;
        while (e + 1 < count && (*sorted)[static_cast<std::size_t>(e) + 1].Col8 == cell.Col8 &&
               (*sorted)[static_cast<std::size_t>(e) + 1].Row8 == cell.Row8 &&
               (*sorted)[static_cast<std::size_t>(e) + 1].Layer == layer.Layer &&
               (*sorted)[static_cast<std::size_t>(e) + 1].Attr->Line_Texture == g.Attr->Line_Texture)
          ++e;
        // Groups past the 127th in a layer are dropped, and the message is shown once. For
        // example, a group of 300 lines becomes blocks of 127, 127 and 46.
        if (++groups <= Max_Groups) {
          // A group of more than 127 lines goes out as several blocks, each counted.
          for (int32_t b = i; b <= e; b += Max_Block)
            layer.Blocks.push_back({g.Tex_Number, b, std::min(e, b + Max_Block - 1)});
        } else {
          capped = true;
        }
        i = e + 1;
      }
      area.Layers.push_back(std::move(layer));
    }
    cell.Areas.push_back(std::move(area));
    plan.Cells.push_back(std::move(cell));
  }
  if (capped) Msg(Msg_Textures_Capped);
  // The callbacks hold the shared sorted lines and positions, so the plan stays valid after this
  // function returns. Piece p is the index used by the blocks.
  plan.Piece_Text = [sorted](int32_t p) { return (*sorted)[static_cast<std::size_t>(p)].Attr->Text; };
  plan.Piece_Lines = [sorted, pos](int32_t p, std::string& out) {
    Wide_Line_Lines((*sorted)[static_cast<std::size_t>(p)], *pos, out);
  };
  return plan;
}

void Wide_Lines_Generate() {
  const Vtp_Source_Plan plan = Wide_Lines_Plan();
  const std::string source = App_Path("Vexmoria$_Lines.ASM");
  // If the source cannot be written, nothing is compiled.
  if (!Vtp_Source_Write(source, plan)) return;
  // The frame names the file the tool writes.
  const std::string output = Bgl_Base() + "_9.bgl";
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Name(output);
  port.Set_Compile_Step(Gen_Words("Rivages : BGLC.exe", "lines : BGLC.exe"));
  port.Refresh();
  Vtp_Source_Compile(source, output, false);
}

}  // namespace vx
