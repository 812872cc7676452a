// Object mode on the map: presses create, extend, insert and move; the double-click picks
// what the armed sub-tool needs; moves keep the rubber bands on the pointer.
#include "core/state.h"
#include "editor/frm.h"
#include "map/layer_objects.h"
#include "map/object_edit.h"
#include "map/selection.h"
#include "map/view.h"
#include "platform/ui/ui.h"

namespace vx {

namespace {

bool Sel_Object_Ok() { return Object_Valid(St.Sel_Object); }
// A point kept from another object is never edited through this one.
bool Sel_Point_Ok() { return Sel_Point_In_Sel_Object(); }

}  // namespace

void Frm::Object_Press(int button) {
  // The draw mode is reset before the map check, so it is reset even when no map is shown.
  Surface().Pic().Set_Draw_Mode(Draw_Mode_Copy_Pen);
  if (St.Map_Displayed == 0) return;
  // Other buttons create when a new object is armed, or else edit the selected object's
  // attributes. For the left button, only the first armed tool runs, tried in the order new,
  // insert, extend, select point.
  if (button != Button_Left) {
    if (St.New_Object == 1)
      Object_New_At_Press();
    else if (St.Object_Selected != 0)
      Object_Attr_Edit();
    return;
  }
  if (St.New_Object == 1)
    Object_New_At_Press();
  else if (St.Tool_Insert_Point == 1)
    Object_Insert_Press();
  else if (St.Tool_Extend == 1)
    Object_Extend_Press();
  else if (St.Tool_Select_Point == 1)
    Object_Point_Press();
}

void Frm::Object_Attr_Edit() {
  if (!Sel_Object_Ok()) return;
  // The attributes go through St.Attr_Exchange and come back only when the dialog sets
  // Route_Result to 0. Any other result leaves the object unchanged.
  St.Route_Result = 1;
  St.Attr_Exchange = St.Objects[St.Sel_Object].Attr;
  Show_Dialog("Frm_Route");
  if (St.Route_Result == 0) St.Objects[St.Sel_Object].Attr = St.Attr_Exchange;
}

void Frm::Object_New_At_Press() {
  // Nothing is created before the dialog's OK.
  St.Route_Result = 1;
  Show_Dialog("Frm_Route");
  if (St.Route_Result == 1) {
    St.New_Object = 0;
    return;
  }
  // After the OK, the object gets one point at the press, which is both its first and its last
  // point, with Prev and Next at 0. The extend tool is then armed with Extending set, so the next
  // press appends.
  const int32_t obj = Object_Add();
  Selected_Object_Change(obj);
  St.Object_Selected = 1;
  St.Objects[obj].Attr = St.Attr_Exchange;
  St.Objects[obj].Point_Count = 0;
  const int32_t p = Point_Add();
  St.Objects[obj].First_Point = p;
  St.Objects[obj].Last_Point = p;
  St.Point_Selected = 1;
  St.Sel_Point = p;
  St.Points[p].Prev = 0;
  St.Points[p].Next = 0;
  St.Points[p].X = St.Click_Img_X;
  St.Points[p].Y = St.Click_Img_Y;
  St.Objects[obj].Point_Count = 1;
  Object_Geometry_Changed(obj);
  Sel_Circle_Show(St.Sel_Point);
  St.New_Object = 0;
  St.Tool_Extend = 1;
  St.Extending = 1;
  St.Redraw_One_Pending = 1;
  St.Redraw_Object = St.Sel_Object;
}

void Frm::Object_Extend_Press() {
  if (St.Pick_Pending == 1 || !Sel_Point_Ok()) return;
  // Only an end can be extended: joining at an inner point would break the chain.
  const T_Object& o = St.Objects[St.Sel_Object];
  if (St.Sel_Point != o.First_Point && St.Sel_Point != o.Last_Point) return;
  Map_Surface& s = Surface();
  s.Ln1().Set_Visible(false);
  s.Cercle().Set_Visible(false);
  // With Extending at 0, as after a vertex pick, this press draws no segment. It is set to 1 for
  // the presses that follow.
  if (St.Extending == 1) {
    // The new segment stays on the picture until the next full redraw.
    double sx = 0, sy = 0;
    Img_To_Screen(St.Points[St.Sel_Point].X, St.Points[St.Sel_Point].Y, sx, sy);
    const Point32 seg[2] = {{View_Px(sx), View_Px(sy)}, {View_Px(St.Click_View_X), View_Px(St.Click_View_Y)}};
    Picture& pic = s.Pic();
    pic.Set_Draw_Style(Draw_Style_Solid);
    pic.Set_Draw_Width(2);
    pic.Set_Fore_Color(Colour_Red);
    pic.Polyline(seg, 2);
    pic.Set_Draw_Width(1);
    s.Refresh();
  }
  St.Extending = 1;
  // Point 0 means nothing was appended. Otherwise the new end becomes selected, so the next press
  // extends from it.
  const int32_t n = Point_Append_At_End(St.Sel_Object, St.Sel_Point, St.Click_Img_X, St.Click_Img_Y);
  if (n == 0) return;
  St.Point_Selected = 1;
  St.Sel_Point = n;
  Sel_Circle_Show(St.Sel_Point);
}

void Frm::Object_Insert_Press() {
  // Both the selected point and St.Sel_Point_Next must belong to the selected object. After the
  // insert, the select-point tool takes over with Move_Ready at 1.
  if (St.Pick_Pending == 1 || !Sel_Point_Ok() || !Point_Of_Object(St.Sel_Object, St.Sel_Point_Next)) return;
  const int32_t n = Point_Insert(St.Sel_Object, St.Sel_Point, St.Sel_Point_Next, St.Insert_At_Start == 1,
                                 St.Click_Img_X, St.Click_Img_Y);
  if (n == 0) return;
  Map_Surface& s = Surface();
  s.Ln1().Set_Visible(false);
  s.Ln2().Set_Visible(false);
  vx::Selection_Reset_Short();
  // The new point is selected, ready to be grabbed by the next press.
  St.Point_Selected = 1;
  St.Sel_Point = n;
  St.Tool_Select_Point = 1;
  St.Move_Ready = 1;
  St.Pick_Pending = 0;
  Map_Redraw();
  Sel_Circle_Show(n);
}

void Frm::Object_Point_Press() {
  if (St.Pick_Pending == 1 || !Sel_Point_Ok()) return;
  Map_Surface& s = Surface();
  // A move takes two presses. With Move_Ready at 1, the press lifts the point: its segments turn
  // red, bands show, and Move_Ready goes to 0 so Object_Bands_Follow moves them. The next press
  // drops the point where it is pressed.
  if (St.Move_Ready == 1) {
    St.Move_Ready = 0;
    s.Cercle().Set_Visible(false);
    const T_Object& o = St.Objects[St.Sel_Object];
    Picture& pic = s.Pic();
    pic.Set_Draw_Mode(St.Pic_Draw_Mode);
    if (o.Point_Count == 1) {
      Vertex_Mark(St.Sel_Point, Colour_Red);
      pic.Set_Draw_Mode(Draw_Mode_Copy_Pen);
      Ln1_Show_Wide(St.Sel_Point, St.Click_View_X, St.Click_View_Y);
    } else if (St.Sel_Point == o.First_Point || St.Sel_Point == o.Last_Point) {
      // An end: one red segment to its chain neighbour, one band from it.
      const bool first = St.Sel_Point == o.First_Point;
      // For the first point, the previous point wraps to Last_Point; for the last point, the next
      // point wraps to First_Point. Only the true chain neighbour gets the red segment and the
      // band.
      St.Move_Next_Point = first ? St.Points[St.Sel_Point].Next : o.First_Point;
      St.Move_Prev_Point = first ? o.Last_Point : St.Points[St.Sel_Point].Prev;
      const int32_t neighbour = first ? St.Move_Next_Point : St.Move_Prev_Point;
      Segment_Draw(St.Sel_Point, neighbour, Colour_Red);
      pic.Set_Draw_Mode(Draw_Mode_Copy_Pen);
      Ln1_Show(neighbour, St.Click_View_X, St.Click_View_Y);
    } else {
      St.Move_Next_Point = St.Points[St.Sel_Point].Next;
      St.Move_Prev_Point = St.Points[St.Sel_Point].Prev;
      Segment_Draw(St.Move_Prev_Point, St.Sel_Point, Colour_Red);
      Segment_Draw(St.Sel_Point, St.Move_Next_Point, Colour_Red);
      pic.Set_Draw_Mode(Draw_Mode_Copy_Pen);
      Ln1_Show(St.Move_Prev_Point, St.Click_View_X, St.Click_View_Y);
      Ln2_Show(St.Move_Next_Point, St.Click_View_X, St.Click_View_Y);
    }
    s.Refresh();
    return;
  }
  St.Points[St.Sel_Point].X = St.Click_Img_X;
  St.Points[St.Sel_Point].Y = St.Click_Img_Y;
  Object_Geometry_Changed(St.Sel_Object);
  s.Ln1().Set_Visible(false);
  s.Ln2().Set_Visible(false);
  St.Pick_Pending = 0;
  St.Move_Ready = 1;
  Map_Redraw();
  Sel_Circle_Show(St.Sel_Point);
}

void Frm::Object_DblClick() {
  const double x = St.Click_View_X, y = St.Click_View_Y;
  if (St.Tool_Select_Object == 1) {
    // A pick runs only while Pick_Pending is 1 and then clears it, so each double-click picks at
    // most once. Selecting an object needs more than one object.
    if (St.Pick_Pending == 0 || St.Object_Count == 1) return;
    const int32_t obj = Nearest_Object(x, y);
    if (obj == 0) return;
    Selected_Object_Change(obj);
    St.Object_Selected = 1;
    St.Pick_Pending = 0;
    Selected_Object_Draw(St.Sel_Object);
    St.Tool_Select_Object = 0;
    St.Point_Selected = 0;
    St.Redraw_One_Pending = 1;
    St.Redraw_Object = St.Sel_Object;
    Surface().Refresh();
    return;
  }
  if (St.Object_Selected == 0 || !Sel_Object_Ok()) return;
  if (St.Tool_Extend == 1) {
    if (St.Pick_Pending == 0) return;
    const int32_t end = Nearest_End(St.Sel_Object, x, y);
    if (end == 0) return;
    St.Pick_Pending = 0;
    St.Extending = 1;
    St.Point_Selected = 1;
    St.Sel_Point = end;
    Sel_Circle_Show(St.Sel_Point);
    Ln1_Show(St.Sel_Point, x, y);
    return;
  }
  if (St.Tool_Insert_Point == 1) {
    if (St.Pick_Pending == 0) return;
    Segment_Pick pick;
    if (!Nearest_Segment(St.Sel_Object, x, y, pick)) return;
    St.Point_Selected = 1;
    St.Sel_Point = pick.P1;
    St.Sel_Point_Next = pick.P2;
    St.Pick_Pending = 0;
    St.Insert_At_Start = pick.At_Start ? 1 : 0;
    // A pick at the start marks no existing segment red; only the two bands show.
    if (!pick.At_Start) {
      Picture& pic = Surface().Pic();
      pic.Set_Draw_Mode(St.Pic_Draw_Mode);
      Segment_Draw(St.Sel_Point, St.Sel_Point_Next, Colour_Red);
      pic.Set_Draw_Mode(Draw_Mode_Copy_Pen);
      Surface().Refresh();
    }
    Ln1_Show(St.Sel_Point, x, y);
    Ln2_Show(St.Sel_Point_Next, x, y);
    return;
  }
  if (St.Pick_Pending == 0) return;
  const int32_t p = Nearest_Vertex(St.Sel_Object, x, y);
  if (p == 0) return;
  St.Sel_Point = p;
  St.Pick_Pending = 0;
  St.Extending = 0;
  St.Point_Selected = 1;
  St.Move_Ready = 1;
  Sel_Circle_Show(St.Sel_Point);
}

void Frm::Object_Bands_Follow() {
  // The bands follow the same cases as the presses. In point selection they move only while a
  // point is lifted, that is, with Move_Ready at 0.
  if (St.Pick_Pending == 1 || !Sel_Point_Ok()) return;
  const double x = St.Mouse_View_X, y = St.Mouse_View_Y;
  if (St.Tool_Insert_Point == 1) {
    Ln2_Show(St.Sel_Point_Next, x, y);
    Ln1_Show(St.Sel_Point, x, y);
  } else if (St.Tool_Extend == 1) {
    Ln1_Show(St.Sel_Point, x, y);
  } else if (St.Tool_Select_Point == 1 && St.Move_Ready == 0) {
    const T_Object& o = St.Objects[St.Sel_Object];
    if (o.Point_Count == 1) {
      Ln1_Show_Wide(St.Sel_Point, x, y);
    } else if (St.Sel_Point == o.First_Point) {
      Ln1_Show(St.Move_Next_Point, x, y);
    } else if (St.Sel_Point == o.Last_Point) {
      Ln1_Show(St.Move_Prev_Point, x, y);
    } else {
      Ln1_Show(St.Move_Prev_Point, x, y);
      Ln2_Show(St.Move_Next_Point, x, y);
    }
  }
}

}  // namespace vx
