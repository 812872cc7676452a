#include "map/layer_objects.h"

#include <algorithm>
#include <vector>

#include "map/map_surface.h"
#include "map/view.h"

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
  Point32 Of(int32_t p) const {
    const T_Point& pt = St.Points[p];
    return {View_Px(View_F32((pt.X - X0) * Zoom)), View_Px(View_F32((pt.Y - Y0) * Zoom))};
  }
};

Point32 View_Of(int32_t p) { return View_Origin::Now().Of(p); }

// The object's chain as one polyline: drawn segment by segment it would give the same
// pixels, one call per object keeps a large project fast. A chain wholly outside the
// picture is not handed over at all.
void Chain_Draw(int32_t obj, int32_t colour, int16_t width) {
  static std::vector<Point32> pts;
  pts.clear();
  const View_Origin v = View_Origin::Now();
  int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_y = INT32_MAX, max_y = INT32_MIN;
  Chain_Walk(obj, [&](int32_t p) {
    Point32 q = v.Of(p);
    // A repeated position draws nothing.
    if (!pts.empty() && pts.back().x == q.x && pts.back().y == q.y) return;
    pts.push_back(q);
    min_x = std::min(min_x, q.x);
    max_x = std::max(max_x, q.x);
    min_y = std::min(min_y, q.y);
    max_y = std::max(max_y, q.y);
  });
  if (pts.size() < 2) return;
  Map_Surface& s = Surface();
  if (max_x < -width || max_y < -width || min_x > s.Scale_Width() + width || min_y > s.Scale_Height() + width) return;
  Picture& pic = s.Pic();
  pic.Set_Draw_Style(Draw_Style_Solid);
  pic.Set_Draw_Width(width);
  pic.Set_Fore_Color(colour);
  pic.Polyline(pts.data(), static_cast<int>(pts.size()));
  if (width != 1) pic.Set_Draw_Mode(Draw_Mode_Copy_Pen);
  pic.Set_Draw_Width(1);
}

void Object_Draw_In(int32_t obj, int32_t colour, int32_t mark_colour) {
  if (!Object_Valid(obj)) return;
  const T_Object& o = St.Objects[obj];
  if (o.Point_Count == 0) return;
  if (o.Point_Count == 1) {
    if (Point_Valid(o.First_Point)) Vertex_Mark(o.First_Point, mark_colour);
    return;
  }
  Chain_Draw(obj, colour, 1);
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
  for (int32_t o = 2; o <= Last_Object(); ++o) Object_Draw_Plain(o);
}

void Objects_Draw_Textures() {
  const bool image_selected = St.Image_Count != 0 && St.Image_Selected != 0 && St.Sel_Image >= 1 &&
                              St.Sel_Image <= St.Image_Count && St.Sel_Image <= St.Images.Allocated();
  const int16_t sel_id = image_selected ? St.Images[St.Sel_Image].Image_Id : 0;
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

void Objects_Draw_Edit() {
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
