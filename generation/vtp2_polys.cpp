// The VTP2 polygon writer: polygons given by their vertices in their LOD8 cell, one data
// area per LOD8 cell, textured by a land class or by texture files.
#include "core/state.h"
#include "generation/cell_polys.h"
#include "generation/gen_state.h"
#include "generation/generators.h"
#include "generation/polygon_prep.h"
#include "generation/vtp_polys.h"
#include "generation/vtp_textures.h"
#include "generation/tool_run.h"
#include "core/utils.h"
#include "platform/ui/ui.h"

namespace vx {

// The point lines give only the position in the cell: VTP2 points carry no U or V.
void Vtp2_Poly_Lines(int32_t p, std::string& out) {
  const T_Cell_Poly& poly = Gs.Cell_Polys[p];
  const int32_t m = poly.Last_Point - poly.First_Point + 1;
  Vtp_Method_Lines(out, "             VTPPolyMethod2", m, 30, 0);
  for (int32_t q = poly.First_Point; q <= poly.Last_Point; ++q) {
    const T_Cell_Point& pt = Gs.Cell_Points[q];
    out += "               VTPPointXY2 " + std::to_string(pt.Cell_X) + ", " + std::to_string(pt.Cell_Y) + "\r\n";
  }
}

void Vtp2_Polys_Generate() {
  // The output name carries "_5". The release guard is set before the first early return, so the
  // cell arrays are freed on every path.
  const std::string output = Vtp_Polys_Start("_5", Gen_Tool_Caption("Vtp2_Polys_Generate", "BGLC.exe"));

  const bool any = Vtp_Any_Polygon_Object();
  Ui().Set_Screen_Pointer(Pointer_Hourglass);
  Vtp_Cell_Polys_Reset();
  Vtp_Cell_Polys_Release release;
  if (!any) return;

  Poly_Prepare(2);
  // No rings after preparation: working set A is freed and nothing is written.
  if (Gs.Has_Rings == 0 && Gs.Has_Named_Rings == 0) {
    Work_A_Release();
    return;
  }
  Cell_Polys_Build(2);
  if (Gs.Cell_Poly_Count == 0) return;

  Vtp_Texture_List list;
  Texture_File_Parts parts;
  for (int32_t p = 1; p <= Gs.Cell_Poly_Count; ++p) {
    T_Cell_Poly& poly = Gs.Cell_Polys[p];
    const T_Obj_Attr& a = *poly.Attr;
    T_Vtp_Texture_Spec spec;
    // The option is the texture kind: 0 takes the land class, 1 takes up to six texture files, and
    // any other value sets only the kind.
    spec.Tex_Kind = a.Land_Class_Opt;
    if (a.Land_Class_Opt == 0) spec.Tex_Code = a.Land_Class;
    if (a.Land_Class_Opt == 1)
      for (std::size_t k = 0; k < 6; ++k)
        if (!a.Textures[k].empty()) spec.Tex_Names[k] = parts.File_Part(a.Textures[k]);
    poly.Tex_Index = poly.Out_Tex_Index = Vtp_Texture_Find_Add(spec, list);
  }
  // The file parts are reported once, after every polygon has its texture.
  parts.Report();
  // More than 127 textures stops the run with this message before writing.
  if (!Vtp_Polys_Order(list, "More than 127 generated textures in VTP2 polys, please create an other project")) return;

  Vtp_Polys_Write_Compile(list, true, ";  Vexmoria Polys VTP2 : Generated on ", Vtp2_Poly_Lines, "Vexmoria$_VTP2.ASM",
                          output, Gen_Tool_Caption("Vtp2_Polys_Generate", "BGLC.exe"));
}

}  // namespace vx
