// The VTP1 polygon writer: polygons with texture coordinates at every point, textured by
// their own textures or by their linked placed image, and the custom LOD areas as squares
// over their whole LOD13 cell.
#include <algorithm>
#include <memory>
#include <vector>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/cell_polys.h"
#include "generation/gen_state.h"
#include "generation/gen_text.h"
#include "generation/generators.h"
#include "generation/polygon_prep.h"
#include "generation/vtp_polys.h"
#include "generation/vtp_textures.h"
#include "generation/tool_run.h"
#include "platform/ui/ui.h"

namespace vx {
namespace {

// Clamps x to [-1, 256] before rounding so the int conversion stays in range, then clamps the
// rounded value to 0..255; for example 256 (a point on the far edge of an image) gives 255, and
// -0.4 gives 0.
int16_t Limit_255(double x) { return static_cast<int16_t>(std::clamp<int32_t>(Round_Sym(std::clamp(x, -1.0, 256.0)), 0, 255)); }

// With equal X or equal Y bounds the image has no extent; Vtp1_Uv_Image would otherwise divide by
// zero.
bool Image_Has_Size(const T_Placed_Image& im) { return im.X2 != im.X1 && im.Y2 != im.Y1; }

// The first image in use with this id; 0 when there is none.
int32_t Linked_Image_Find(int16_t id) {
  // Images are 1-based, and slots not in use are skipped even when their id matches.
  for (int32_t i = 1; i <= St.Image_Count; ++i)
    if (St.Images[i].In_Use != 0 && St.Images[i].Image_Id == id) return i;
  return 0;
}

// Object polygons and custom areas share one texture list and one file-part collector, so their
// texture indices refer to the same list. Object_Polys must run first: Custom_Areas appends after
// the polygons already in Gs.Cell_Polys.
class Vtp1_Run {
 public:
  // false when a polygon's linked image is missing: the run stops.
  bool Object_Polys();
  void Custom_Areas();
  Vtp_Texture_List list;
  Texture_File_Parts parts;

 private:
  void Set_Texture(T_Cell_Poly& poly, const T_Vtp_Texture_Spec& spec) {
    poly.Tex_Index = poly.Out_Tex_Index = Vtp_Texture_Find_Add(spec, list);
  }
  // Indices of the images already reported as having no size, so each image's message is shown
  // once per run.
  std::vector<int32_t> sizeless_shown_;
};

bool Vtp1_Run::Object_Polys() {
  // No polygon object at all is not an error: the run goes on to the custom areas.
  if (!Vtp_Any_Polygon_Object()) return true;
  Poly_Prepare(1);
  // The preparation found no rings, so only working set A is freed and no object polygon is built.
  if (Gs.Has_Rings == 0 && Gs.Has_Named_Rings == 0) {
    Work_A_Release();
    return true;
  }
  Cell_Polys_Build(1);
  for (int32_t p = 1; p <= Gs.Cell_Poly_Count; ++p) {
    T_Cell_Poly& poly = Gs.Cell_Polys[p];
    const T_Obj_Attr& a = *poly.Attr;
    T_Vtp_Texture_Spec spec;
    // Own texture: a land class (option 0) or texture files (option 1); any other option keeps the
    // default spec. U and V come from the cell position.
    if (a.Vtp1_Spec_Nor != 0) {
      if (a.Land_Class_Opt == 0) {
        spec.Tex_Kind = 0;
        spec.Tex_Code = a.Land_Class;
      } else if (a.Land_Class_Opt == 1) {
        // Six texture slots are read for Sim_Target 0 and only the first slot otherwise.
        const std::size_t slots = St.Sim_Target == 0 ? 6 : 1;
        for (std::size_t k = 0; k < slots; ++k)
          if (!a.Textures[k].empty()) spec.Tex_Names[k] = parts.File_Part(a.Textures[k]);
      }
      Set_Texture(poly, spec);
      for (int32_t q = poly.First_Point; q <= poly.Last_Point; ++q)
        Vtp1_Uv_Cell(p, q, Gs.Cell_Points[q].U, Gs.Cell_Points[q].V);
      continue;
    }
    // Otherwise the polygon takes its linked placed image; if that image is missing, the whole run
    // stops after the message.
    const int32_t i = Linked_Image_Find(a.Linked_Image);
    if (i == 0) {
      Literal_Box("anormal Ptr Ima");
      return false;
    }
    const T_Placed_Image& im = St.Images[i];
    spec.Tex_Names[0] = parts.File_Part(im.Texture_File);
    // For Sim_Target 0, the image's five season textures fill slots 1 to 5 after the base texture.
    if (St.Sim_Target == 0)
      for (std::size_t k = 0; k < 5; ++k)
        if (!im.Season_Textures[k].empty()) spec.Tex_Names[k + 1] = parts.File_Part(im.Season_Textures[k]);
    Set_Texture(poly, spec);
    if (!Image_Has_Size(im) && std::find(sizeless_shown_.begin(), sizeless_shown_.end(), i) == sizeless_shown_.end()) {
      sizeless_shown_.push_back(i);
      Msg_Extra(msg::Image_Without_Size, im.Texture_File);
    }
    for (int32_t q = poly.First_Point; q <= poly.Last_Point; ++q)
      Vtp1_Uv_Image(q, i, Gs.Cell_Points[q].U, Gs.Cell_Points[q].V);
  }
  return true;
}

void Vtp1_Run::Custom_Areas() {
  // Each row is Cell_X, Cell_Y, U, V: a square over the whole cell, with V = 255 - Y, the same
  // mirroring that Flip_Vtp1_Texture asks of Vtp1_Uv_Cell.
  static constexpr int16_t Corners[4][4] = {{0, 0, 0, 255}, {255, 0, 255, 255}, {255, 255, 255, 0}, {0, 255, 0, 0}};
  for (int32_t a = 1; a <= St.Lod_Area_Count; ++a) {
    const T_Lod_Area& area = St.Lod_Areas[a];
    if (area.Custom != 1) continue;
    // Both arrays grow by 5 when needed, and 5 is enough for the 4 corner points.
    if (Gs.Cell_Poly_Count == Gs.Cell_Poly_Cap) {
      Gs.Cell_Poly_Cap += 5;
      Gs.Cell_Polys.Redim_Preserve(Gs.Cell_Poly_Cap);
    }
    if (Gs.Cell_Point_Count + 4 > Gs.Cell_Point_Cap) {
      Gs.Cell_Point_Cap += 5;
      Gs.Cell_Points.Redim_Preserve(Gs.Cell_Point_Cap);
    }
    T_Obj_Attr attr;
    attr.Layer_Vtp2 = area.Layer;
    attr.Text = area.Texte;
    attr.Land_Class_Opt = area.Land_Class_Opt;
    attr.Land_Class = area.Land_Class;
    attr.Flip_Vtp1_Texture = 1;

    T_Cell_Poly poly;
    poly.Col8 = area.Key.Col8;
    poly.Row8 = area.Key.Row8;
    poly.Col13 = area.Key.Col13;
    poly.Row13 = area.Key.Row13;
    poly.Point_Count = 4;
    poly.Object_Id = 0;
    // -1 in both fields: no working-set object lies behind an area square.
    poly.Work_A = -1;
    poly.Work_B = -1;
    poly.Order_Key = 0;
    poly.Attr = std::make_shared<const T_Obj_Attr>(attr);

    T_Vtp_Texture_Spec spec;
    // The option is used as the texture kind directly: 0 takes the land class, and any other value
    // takes the six texture files.
    spec.Tex_Kind = area.Land_Class_Opt;
    if (area.Land_Class_Opt == 0)
      spec.Tex_Code = area.Land_Class;
    else
      for (std::size_t k = 0; k < 6; ++k)
        if (!area.Textures[k].empty()) spec.Tex_Names[k] = parts.File_Part(area.Textures[k]);
    Set_Texture(poly, spec);

    poly.First_Point = Gs.Cell_Point_Count + 1;
    poly.Last_Point = Gs.Cell_Point_Count + 4;
    for (const auto& c : Corners) {
      T_Cell_Point pt;
      pt.Cell_X = c[0];
      pt.Cell_Y = c[1];
      pt.U = c[2];
      pt.V = c[3];
      Gs.Cell_Points.Put(++Gs.Cell_Point_Count, pt);
    }
    Gs.Cell_Polys.Put(++Gs.Cell_Poly_Count, poly);
  }
}

}  // namespace

// U and V are the point's cell position clamped to 0..255, with V mirrored when the polygon's
// attribute asks for it; for example Cell_Y 40 with the flip gives V 215.
void Vtp1_Uv_Cell(int32_t p, int32_t q, int16_t& u, int16_t& v) {
  const T_Cell_Point& pt = Gs.Cell_Points[q];
  u = std::clamp<int16_t>(pt.Cell_X, 0, 255);
  v = std::clamp<int16_t>(pt.Cell_Y, 0, 255);
  const T_Cell_Poly& poly = Gs.Cell_Polys[p];
  if (poly.Attr && poly.Attr->Flip_Vtp1_Texture == 1) v = static_cast<int16_t>(255 - v);
}

// The point's place in the image box is scaled to 256, and V is mirrored; for example X1 100, X2
// 612 and X 356 give U 128, while Y equal to Y1 gives V 255.
void Vtp1_Uv_Image(int32_t q, int32_t i, int16_t& u, int16_t& v) {
  const T_Placed_Image& im = St.Images[i];
  if (!Image_Has_Size(im)) {
    // No scale to measure by: both coordinates 0 (the generator says so once).
    u = v = 0;
    return;
  }
  const T_Cell_Point& pt = Gs.Cell_Points[q];
  u = Limit_255((pt.X - im.X1) * 256 / (im.X2 - im.X1));
  v = static_cast<int16_t>(255 - Limit_255((pt.Y - im.Y1) * 256 / (im.Y2 - im.Y1)));
}

void Vtp1_Poly_Lines(int32_t p, std::string& out) {
  const T_Cell_Poly& poly = Gs.Cell_Polys[p];
  const int32_t n = poly.Last_Point - poly.First_Point + 1;
  // A method line built by Vtp_Method_Lines, then one XYUV line per point, each ending in CR LF.
  Vtp_Method_Lines(out, "             VTPPolyMethod1", n, 62, 1);
  for (int32_t q = poly.First_Point; q <= poly.Last_Point; ++q) {
    const T_Cell_Point& pt = Gs.Cell_Points[q];
    out += "               VTPPointXYUV " + std::to_string(pt.Cell_X) + ", " + std::to_string(pt.Cell_Y) + ", " +
           std::to_string(pt.U) + ", " + std::to_string(pt.V) + "\r\n";
  }
}

void Vtp1_Polys_Generate() {
  // The output name carries "_7". Texture parts are reported even when the run stops, and the
  // order step refuses a list beyond 127 textures before anything is written.
  const std::string output = Vtp_Polys_Start("_7", Gen_Tool_Caption("Vtp1_Polys_Generate", "BGLC.exe"));
  Ui().Set_Screen_Pointer(Pointer_Hourglass);

  Vtp_Cell_Polys_Reset();
  Vtp_Cell_Polys_Release release;
  Vtp1_Run run;
  bool go_on = run.Object_Polys();
  if (go_on) run.Custom_Areas();
  run.parts.Report();
  if (!go_on || Gs.Cell_Poly_Count == 0) return;
  if (!Vtp_Polys_Order(run.list, "More than 127 generated textures in VTP1 polys, please create an other project"))
    return;

  Vtp_Polys_Write_Compile(run.list, false, ";  Vexmoria Polys VTP1 : Generated on ", Vtp1_Poly_Lines,
                          "Vexmoria$_VTP1.ASM", output, Gen_Tool_Caption("Vtp1_Polys_Generate", "BGLC.exe"));
}

}  // namespace vx
