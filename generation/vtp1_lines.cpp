#include "generation/vtp1_lines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>
#include <memory>
#include <vector>

#include "core/grid.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/gen_state.h"
#include "generation/gen_text.h"
#include "generation/generation_port.h"
#include "generation/line_catalogue.h"
#include "generation/tool_files.h"
#include "generation/vtp1_line_geometry.h"
#include "generation/vtp_source.h"
#include "generation/vtp_textures.h"
#include "generation/tool_run.h"
#include "platform/ui/ui.h"

namespace vx {
namespace {

struct Cell_Pos {
  T_Work_Point P;
  int16_t U = 0, V = 0;
};

void Cell_Point_Append(const Cell_Pos& c) {
  ++Gs.Cell_Point_Count;
  if (Gs.Cell_Point_Count > Gs.Cell_Point_Cap) {
    Gs.Cell_Point_Cap = Gs.Cell_Point_Count;
    Gs.Cell_Points.Redim_Preserve(Gs.Cell_Point_Cap);
  }
  T_Cell_Point cp;
  cp.X = c.P.X;
  cp.Y = c.P.Y;
  cp.Cell_X = c.U;
  cp.Cell_Y = c.V;
  Gs.Cell_Points.Put(Gs.Cell_Point_Count, cp);
}

// The LOD13 cell of a tile polygon (the one holding the centre of its box) and its points'
// positions in that cell, each position compared once with its successor and a repeated
// one dropped. It makes a cell polygon when at least 3 positions remain.
bool Tile_Poly_Cell(const T_Work_Point* pts, int32_t n, T_Cell_Poly& cp, std::vector<Cell_Pos>& c) {
  double min_x = 9999999999999, max_x = -9999999999999, min_y = 9999999999999, max_y = -9999999999999;
  for (int32_t q = 0; q < n; ++q) {
    const T_Work_Point& v = pts[q];
    min_x = std::min(min_x, v.X), max_x = std::max(max_x, v.X);
    min_y = std::min(min_y, v.Y), max_y = std::max(max_y, v.Y);
  }
  int16_t u = 0, v = 0;
  Pixel_To_Cell_Pos_LOD13((min_x + max_x) / 2, (min_y + max_y) / 2, cp.Col8, cp.Row8, cp.Col13, cp.Row13, u, v);
  c.clear();
  for (int32_t q = 0; q < n; ++q) {
    Cell_Pos pos;
    pos.P = pts[q];
    Point_To_Cell_Pos_LOD13(pos.P.X, pos.P.Y, cp.Col8, cp.Row8, cp.Col13, cp.Row13, pos.U, pos.V);
    c.push_back(pos);
  }
  if (c.empty()) return false;
  // Each position is compared once with its successor, the last with the first.
  c.push_back(c.front());
  for (std::size_t k = 0; k + 1 < c.size(); ++k)
    if (c[k].U == c[k + 1].U && c[k].V == c[k + 1].V) c.erase(c.begin() + static_cast<std::ptrdiff_t>(k));
  c.pop_back();
  return c.size() >= 3;
}

// The texture of every polygon of a line: its catalogue number, named for Combat Flight
// Simulator 2.
T_Vtp_Texture_Spec Line_Texture_Spec(const T_Obj_Attr& a) {
  T_Vtp_Texture_Spec spec;
  spec.Tex_Kind = 1;
  spec.Tex_Code = 0;
  spec.Tex_Type = 4;
  if (St.Sim_Target == 1) {
    Own_Line_Textures_Get(a.Line_Texture, spec);
  } else {
    spec.Tex_Kind = 0;
    spec.Tex_Code = a.Line_Texture;
  }
  return spec;
}

// The texture entries the order step will add to the list, counted as polygons come: every
// run of one texture in one LOD13 cell and layer gets an entry more per 127 polygons
// after its first 127. The count only grows.
class Texture_Entry_Count {
 public:
  void Add(const T_Cell_Poly& p, int32_t layer, int32_t tex_index) {
    const uint64_t cell = static_cast<uint64_t>(static_cast<uint16_t>(p.Col8)) << 48 |
                          static_cast<uint64_t>(static_cast<uint16_t>(p.Row8)) << 32 |
                          static_cast<uint64_t>(static_cast<uint16_t>(p.Col13)) << 16 |
                          static_cast<uint64_t>(static_cast<uint16_t>(p.Row13));
    const uint64_t run = static_cast<uint64_t>(static_cast<uint32_t>(layer)) << 32 | static_cast<uint32_t>(tex_index);
    int32_t& n = runs_[{cell, run}];
    if (n > 0 && n % Vtp_Block_Size == 0) ++beyond_;
    ++n;
  }
  int32_t Blocks_Beyond_First() const { return beyond_; }

 private:
  struct Key_Hash {
    std::size_t operator()(const std::pair<uint64_t, uint64_t>& k) const {
      return std::hash<uint64_t>()(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
    }
  };
  std::unordered_map<std::pair<uint64_t, uint64_t>, int32_t, Key_Hash> runs_;
  int32_t beyond_ = 0;
};

// What the prepared lines will give, counted a line at a time without keeping it: the cell
// polygons and their points, or that the source would need more than 127 textures, known
// as soon as it is certain (the count only grows). The lines left out are named here.
struct Vtp1_Line_Tally {
  int32_t Polys = 0, Points = 0;
  bool Too_Many = false;
};

Vtp1_Line_Tally Vtp1_Lines_Tally(Vtp1_Line_Selection& selection) {
  Vtp1_Line_Tally tally;
  Vtp_Texture_List list;
  Texture_Entry_Count entries;
  Vtp1_Line_Tiler tiler(Vtp1_Tiling::Shapes_Only);
  std::vector<Cell_Pos> c;
  bool caption = true;
  // The lines are selected as they are needed.
  for (int32_t i = 1; i < static_cast<int32_t>(Vtp1_Src.Lines.size()) || selection.Next(); ++i) {
    Vh.Clear();
    tiler.Tile(i);
    if (Vh.Line_Count() == 0) continue;
    // The count does not depend on the order of a line's pieces: they are taken as the
    // cut leaves them, and regrouped only to be drawn.
    Vtp1_Tiles_Cut(caption);
    caption = false;
    if (St.Show_Vtp1_Lines != 0) Vtp1_Cut_Regroup();
    const T_Obj_Attr& attr = *Vh.Vtp1_Lines[1].Attr;
    int32_t tex = 0;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) {
      const T_Work_Object& o = Gs.Work_Objects[k];
      T_Cell_Poly cp;
      const int32_t n = o.Last_Point - o.First_Point + 1;
      if (n <= 0 || !Tile_Poly_Cell(&Gs.Work_Points[o.First_Point], n, cp, c)) continue;
      ++tally.Polys;
      tally.Points += static_cast<int32_t>(c.size());
      if (tex == 0) tex = Vtp_Texture_Find_Add(Line_Texture_Spec(attr), list);
      entries.Add(cp, attr.Layer, tex);
    }
    if (list.Count + entries.Blocks_Beyond_First() > Vtp_Max_Textures) {
      tally.Too_Many = true;
      break;
    }
  }
  Vh.Clear();
  return tally;
}

}  // namespace

std::string Vtp1_Lines_Bgl_Path() {
  const std::string& b = St.Bgl_Name;
  return b.substr(0, b.size() >= 4 ? b.size() - 4 : 0) + "_8.bgl";
}

void Vtp1_Line_Point_Uv(int32_t s, int32_t t, int32_t point) {
  const T_Vtp1_Segment& seg = Vh.Vtp1_Segments[static_cast<std::size_t>(s)];
  const T_Vtp1_Tile& tile = Vh.Vtp1_Tiles[static_cast<std::size_t>(t)];
  T_Cell_Point& cp = Gs.Cell_Points[point];
  double rx = 0, ry = 0;
  Vector_Rotate_Twice(seg.Angle_2, seg.Angle_1, cp.X - seg.Origin_X, cp.Y - seg.Origin_Y, rx, ry);
  const double left_x = tile.Corner[3].X, right_x = tile.Corner[4].X;
  const double start_y = tile.Corner[2].Y, end_y = tile.Corner[4].Y;
  const int32_t w = 256 / tile.Subdiv;
  const int32_t u_min = w * (tile.Variant - 1), u_max = u_min + w - 1;
  // A band or tile without extent gives its column's or rows' first value.
  const double across = std::fabs(right_x - left_x), along = std::fabs(end_y - start_y);
  const double u = u_min + (across > 0 ? std::fabs(rx - right_x) / across : 0) * w;
  int32_t v_min = 0, v_max = 255;
  switch (tile.V_Length) {
    case 128: v_min = 0, v_max = 128; break;
    case 64: v_min = 128, v_max = 192; break;
    case 32: v_min = 192 + 32 * (tile.Sub_Variant - 1), v_max = std::min(v_min + 32, 255); break;
    default: break;
  }
  const double v = v_min + (along > 0 ? std::fabs(end_y - ry) / along : 0) * tile.V_Length;
  cp.U = static_cast<int16_t>(std::clamp(Round_Sym(u), u_min, u_max));
  cp.V = static_cast<int16_t>(std::clamp(Round_Sym(v), v_min, v_max));
}

void Vtp1_Cell_Polys_Build() {
  std::vector<Cell_Pos> c;
  Attr_Ref line_attr;
  int32_t attr_line = 0;
  Vtp1_For_Each_Tile_Poly([&](int32_t l, int32_t s, int32_t t, int32_t p) {
    T_Cell_Poly cp;
    const T_Vtp1_Tile_Poly& tp = Vh.Vtp1_Tile_Polys[static_cast<std::size_t>(p)];
    const int32_t n = tp.Last_Point - tp.First_Point + 1;
    if (n <= 0 || !Tile_Poly_Cell(&Vh.Vtp1_Tile_Points[static_cast<std::size_t>(tp.First_Point)], n, cp, c)) return;
    const T_Work_Object& line = Vh.Vtp1_Lines[static_cast<std::size_t>(l)];
    if (attr_line != l) {
      // VTP1 lines are layered by the object's Layer.
      auto attr = std::make_shared<T_Obj_Attr>(*line.Attr);
      attr->Layer_Vtp2 = attr->Layer;
      line_attr = attr;
      attr_line = l;
    }
    cp.Object_Id = line.Object_Id;
    cp.Attr = line_attr;
    cp.Order_Key = Vh.Vtp1_Segments[static_cast<std::size_t>(s)].Segment_Id;
    cp.Point_Count = static_cast<int16_t>(c.size());
    cp.First_Point = Gs.Cell_Point_Count + 1;
    for (const Cell_Pos& pos : c) {
      Cell_Point_Append(pos);
      Vtp1_Line_Point_Uv(s, t, Gs.Cell_Point_Count);
    }
    cp.Last_Point = Gs.Cell_Point_Count;
    ++Gs.Cell_Poly_Count;
    if (Gs.Cell_Poly_Count > Gs.Cell_Poly_Cap) {
      Gs.Cell_Poly_Cap = Gs.Cell_Poly_Count;
      Gs.Cell_Polys.Redim_Preserve(Gs.Cell_Poly_Cap);
    }
    Gs.Cell_Polys.Put(Gs.Cell_Poly_Count, cp);
  });
}

void Vtp1_Line_Poly_Lines(int32_t p, std::string& out) {
  const T_Cell_Poly& poly = Gs.Cell_Polys[p];
  const int32_t n = poly.Last_Point - poly.First_Point + 1;
  if (n <= 62) {
    out += "             VTPPolyMethod1 " + std::to_string(n) + ", 0, 1\r\n";
  } else {
    out += "             VTPPolyMethod1 63, 0, 1\r\n";
    out += "             VTPPolyMethod1Ex " + std::to_string(n - 63) + "\r\n";
  }
  for (int32_t q = poly.First_Point; q <= poly.Last_Point; ++q) {
    const T_Cell_Point& c = Gs.Cell_Points[q];
    out += "               VTPPointXYUV " + std::to_string(c.Cell_X) + ", " + std::to_string(c.Cell_Y) + ", " +
           std::to_string(c.U) + ", " + std::to_string(c.V) + "\r\n";
  }
}

void Vtp1_Lines_Generate() {
  const std::string output = Vtp1_Lines_Bgl_Path();
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Name(output);
  port.Set_Compile_Step(Gen_Tool_Caption("Vtp1_Lines_Generate", "BGLC.exe"));
  port.Refresh();
  Ui().Set_Screen_Pointer(Pointer_Hourglass);

  Vtp_Texture_List list;
  Gs.Cell_Poly_Count = 0;
  Gs.Cell_Poly_Cap = 2;
  Gs.Cell_Polys.Redim(2);
  Gs.Cell_Point_Count = 0;
  Gs.Cell_Point_Cap = 5;
  Gs.Cell_Points.Redim(5);
  Vtp1_Release();
  struct Release_All {
    ~Release_All() {
      Vtp1_Release();
      Gs.Cell_Polys.Release();
      Gs.Cell_Points.Release();
      Gs.Cell_Poly_Count = Gs.Cell_Point_Count = 0;
      Gs.Cell_Poly_Cap = Gs.Cell_Point_Cap = 0;
      Work_A_Release();
      Work_B_Release();
    }
  } release_all;

  const std::string too_many = "More than 127 generated textures in VTP1 Lines_polys, please create an other project";
  // A line at a time, from its tiles to its cell polygons: only one line's hierarchy is
  // held. The lines are first counted without keeping anything, so that a source that would
  // need more than 127 textures is refused as soon as that is certain, and the cell
  // polygons of an accepted one are then given their room once.
  Vtp1_Line_Selection selection;
  if (selection.Start()) {
    const int32_t segment_counter = Gs.Vtp1_Segment_Counter;
    const Vtp1_Line_Tally tally = Vtp1_Lines_Tally(selection);
    if (tally.Too_Many) {
      Literal_Box(too_many);
      return;
    }
    Gs.Vtp1_Segment_Counter = segment_counter;
    // One slot more for the order step's exchange sort.
    Gs.Cell_Poly_Cap = tally.Polys + 1;
    Gs.Cell_Polys.Redim(Gs.Cell_Poly_Cap);
    Gs.Cell_Point_Cap = tally.Points;
    Gs.Cell_Points.Redim(Gs.Cell_Point_Cap);
    // The counting run has drawn the shapes (when asked): they are not drawn twice.
    struct Drawing_Off {
      int16_t shown = St.Show_Vtp1_Lines;
      Drawing_Off() { St.Show_Vtp1_Lines = 0; }
      ~Drawing_Off() { St.Show_Vtp1_Lines = shown; }
    } drawing_off;
    Vtp1_Line_Tiler tiler(Vtp1_Tiling::Quiet);
    const int32_t lines = static_cast<int32_t>(Vtp1_Src.Lines.size()) - 1;
    for (int32_t i = 1; i <= lines; ++i) {
      Vh.Clear();
      tiler.Tile(i);
      if (Vh.Line_Count() == 0) continue;
      // The counting run has named the lines cut at the edge of the world.
      Vtp1_Tiles_Cut(false, false);
      Vtp1_Cut_Regroup();
      const int32_t from = Gs.Cell_Poly_Count + 1;
      Vtp1_Cell_Polys_Build();
      if (from > Gs.Cell_Poly_Count) continue;
      const int32_t tex = Vtp_Texture_Find_Add(Line_Texture_Spec(*Vh.Vtp1_Lines[1].Attr), list);
      for (int32_t p = from; p <= Gs.Cell_Poly_Count; ++p) {
        T_Cell_Poly& poly = Gs.Cell_Polys[p];
        poly.Tex_Index = poly.Out_Tex_Index = tex;
      }
    }
    Vh = Vtp1_Hierarchy{};
    Vtp1_Src = Vtp1_Source{};
  }
  if (Gs.Cell_Poly_Count == 0) return;
  // The list is counted before anything is written: a source can name 127 textures.
  if (!Vtp_Polys_Order(list, too_many)) return;
  Vtp_Source_Plan src = Vtp_Plan_Source(Vtp_Plan_Build(), list, false);
  src.Title = ";  Vexmoria Lines VTP1/Fan/Strips : Generated on ";
  if (St.Sim_Target == 0)
    for (int32_t k = 1; k <= list.Count; ++k) src.Textures[static_cast<std::size_t>(k) - 1] = Own_Line_Entry(list[k].Tex_Code);
  src.Piece_Lines = [](int32_t p, std::string& out) { Vtp1_Line_Poly_Lines(p, out); };

  const std::string source = App_Path("Vexmoria$_VTP1Line.ASM");
  if (!Vtp_Source_Write(source, src)) return;
  port.Set_Compile_Name(output);
  port.Set_Compile_Step(Gen_Tool_Caption("Vtp1_Lines_Generate", "BGLC.exe"));
  port.Refresh();
  Vtp_Source_Compile(source, output, false);
}

}  // namespace vx
