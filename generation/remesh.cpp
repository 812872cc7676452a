/*
 * Turns each altitude point in use into LWM source. Each point is placed in its LOD8 and LOD13
 * cells with U, V offsets and given a height in metres. The points are sorted so that each LOD8
 * cell, and each LOD13 cell within it, forms one consecutive run. Each LOD8 run becomes one output
 * cell of draw-polygons blocks. Remesh_Generate writes that plan to a source file and compiles it
 * into the "_2" BGL.
 */
#include "generation/remesh.h"

#include <vector>

#include "core/grid.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/exchange_order.h"
#include "generation/generation_port.h"
#include "generation/generators.h"
#include "generation/tool_run.h"
#include "platform/ui/ui.h"

namespace vx {
namespace {

struct T_Mesh_Point {
  int16_t Col8 = 0, Row8 = 0, Col13 = 0, Row13 = 0, U = 0, V = 0;
  double Alt = 0;
};

// Rows before columns at each level, V before U. The grouping in Remesh_Plan relies only on equal
// cells being adjacent.
bool Mesh_Before(const T_Mesh_Point& a, const T_Mesh_Point& b) {
  if (a.Row8 != b.Row8) return a.Row8 < b.Row8;
  if (a.Col8 != b.Col8) return a.Col8 < b.Col8;
  if (a.Row13 != b.Row13) return a.Row13 < b.Row13;
  if (a.Col13 != b.Col13) return a.Col13 < b.Col13;
  if (a.V != b.V) return a.V < b.V;
  return a.U < b.U;
}

// Most points one draw-polygons block takes: a LOD13 cell of 600 points is written as blocks of
// 253, 253 and 94.
constexpr int32_t Chunk_Points = 253;

// The points of one LOD13 cell: draw-polygons lines by chunks, each point as a polygon of
// two equal points.
void Write_Cell13(std::string& out, const std::vector<T_Mesh_Point>& pts, std::size_t first, std::size_t last) {
  for (std::size_t c = first; c <= last; c += Chunk_Points) {
    const std::size_t end = std::min(last, c + Chunk_Points - 1);
    Lwm_Draw_Polygons(out, static_cast<int32_t>(end - c + 1), 3, pts[c].Col13, pts[c].Row13);
    for (std::size_t i = c; i <= end; ++i) {
      Lwm_Poly_Line(out, 2, 1, pts[i].Alt, false);
      Lwm_Point(out, pts[i].U, pts[i].V);
      Lwm_Point(out, pts[i].U, pts[i].V);
    }
  }
}

}  // namespace

double Remesh_Height(float alt) {
  const double sum = static_cast<double>(St.Delta_Alt) + static_cast<double>(alt);
  // Example: Delta_Alt 10 and alt 90 in feet give 100 / 3.28084, about 30.48 m.
  return St.Alt_Unit == 1 ? sum / 3.28084 : sum;
}

Lwm_Source_Plan Remesh_Plan() {
  Lwm_Source_Plan plan;
  plan.Title = ";  Vexmoria : ReMesh LWM Generated on ";
  std::vector<T_Mesh_Point> in;
  for (int32_t i = 1; i <= St.Alt_Point_Count; ++i) {
    const T_Alt_Point& a = St.Alt_Points[i];
    if (a.In_Use != 1) continue;
    T_Mesh_Point p;
    Pixel_To_Cell_Pos_LOD13(a.X, a.Y, p.Col8, p.Row8, p.Col13, p.Row13, p.U, p.V);
    p.Alt = Remesh_Height(a.Alt);
    in.push_back(p);
  }
  const std::vector<int32_t> order = Exchange_Sort_Order(
      static_cast<int32_t>(in.size()), [&](int32_t a, int32_t b) { return Mesh_Before(in[a], in[b]); });
  std::vector<T_Mesh_Point> pts;
  pts.reserve(in.size());
  for (int32_t k : order) pts.push_back(in[static_cast<std::size_t>(k)]);

  std::size_t i = 0;
  while (i < pts.size()) {
    Lwm_Cell_Out cell;
    cell.Col8 = pts[i].Col8;
    cell.Row8 = pts[i].Row8;
    while (i < pts.size() && pts[i].Col8 == cell.Col8 && pts[i].Row8 == cell.Row8) {
      std::size_t j = i;
      // The run ends at the first point of another LOD13 cell or LOD8 cell, so pts[i..j] share all
      // four cell numbers.
      while (j + 1 < pts.size() && pts[j + 1].Col8 == cell.Col8 && pts[j + 1].Row8 == cell.Row8 &&
             pts[j + 1].Col13 == pts[i].Col13 && pts[j + 1].Row13 == pts[i].Row13)
        ++j;
      Write_Cell13(cell.Lines, pts, i, j);
      i = j + 1;
    }
    plan.Cells.push_back(std::move(cell));
  }
  return plan;
}

void Remesh_Generate() {
  Lwm_Source_Plan plan = Remesh_Plan();
  // With no altitude point in use, no source or BGL is written.
  if (plan.Cells.empty()) return;
  Hourglass busy;
  const std::string out = Bgl_Base() + "_2.bgl";
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Name(out);
  port.Set_Compile_Step(Gen_Tool_Caption("Remesh_Generate", "BGLC.exe"));
  port.Refresh();
  const std::string source = App_Path("Vexmoria$_Remesh_LWM.asm");
  // If the source cannot be written, nothing is compiled.
  if (!Lwm_Source_Write(source, plan)) return;
  Lwm_Source_Compile(source, out, "pb Vexmor generation Re_meshLWM");
}

}  // namespace vx
