/*
 * Ends the steps of the object sub-tools and changes the selected object, all through the flags of
 * the shared state block St. Sub_Tool_End reads which tool flag is set and undoes one step of it.
 * It hides the surface's rubber-band lines and circle, and redraws in red what they covered. An
 * extension ends as a point selection that is ready to move, so callers that must end everything
 * call it twice. Selected_Object_Change then clears every point field before it sets Sel_Object.
 */
#include "map/selection.h"

#include "core/state.h"
#include "map/layer_objects.h"
#include "map/map_surface.h"
#include "map/object_edit.h"

namespace vx {

namespace {

bool Sel_Object_Valid() { return Object_Valid(St.Sel_Object); }

// What the rubber bands of a grabbed point stood in for is drawn red again.
void Grabbed_Point_Marks() {
  // Marks are redrawn only while the selected point is still a vertex of the selected object;
  // Move_Prev_Point and Move_Next_Point are used as its neighbours.
  if (!Sel_Point_In_Sel_Object()) return;
  const T_Object& o = St.Objects[St.Sel_Object];
  // A lone vertex has no segment, so its mark is drawn; an end point has one segment and an inner
  // point two.
  if (o.Point_Count == 1)
    Vertex_Mark(St.Sel_Point, Colour_Red);
  else if (St.Sel_Point == o.First_Point)
    Segment_Draw(St.Sel_Point, St.Move_Next_Point, Colour_Red);
  else if (St.Sel_Point == o.Last_Point)
    Segment_Draw(St.Sel_Point, St.Move_Prev_Point, Colour_Red);
  else {
    Segment_Draw(St.Move_Prev_Point, St.Sel_Point, Colour_Red);
    Segment_Draw(St.Sel_Point, St.Move_Next_Point, Colour_Red);
  }
}

}  // namespace

void Selection_Reset_Short() {
  St.New_Object = 0;
  St.Tool_Select_Object = 0;
  St.Tool_Insert_Point = 0;
  St.Tool_Extend = 0;
  St.Tool_Select_Point = 0;
  St.Move_Ready = 0;
  St.Pick_Pending = 0;
  St.Extending = 0;
}

void Edit_State_Reset() {
  Selection_Reset_Short();
  St.Redraw_One_Pending = 0;
  St.Object_Selected = 0;
  St.Point_Selected = 0;
}

void Obj_Redraw_Pending() {
  if (St.Redraw_One_Pending != 1) return;
  Object_Draw(St.Redraw_Object);
  St.Redraw_One_Pending = 0;
}

void Sub_Tool_End() {
  if (St.Map_Displayed != 1) return;
  Map_Surface& s = Surface();
  // A new object being begun ends alone, in its own call, and the selected object's tool stays
  // armed for the next call.
  if (St.New_Object == 1) {
    St.New_Object = 0;
    return;
  }
  if (St.Object_Selected == 0) return;

  if (St.Tool_Extend == 1) {
    // With a pick still pending nothing is drawn: the flags clear and the selection stays.
    if (St.Pick_Pending != 0) {
      Selection_Reset_Short();
      return;
    }
    // The extension ends with its last point selected and not grabbed.
    s.Ln1().Set_Visible(false);
    s.Cercle().Set_Visible(false);
    // When the selected point is no longer in the object, the point selection goes too.
    if (!Sel_Point_In_Sel_Object()) {
      Selection_Reset_Short();
      St.Point_Selected = 0;
      return;
    }
    St.Tool_Extend = 0;
    St.Pick_Pending = 0;
    St.Extending = 0;
    if (Sel_Object_Valid() && St.Objects[St.Sel_Object].Point_Count == 1)
      Vertex_Mark(St.Objects[St.Sel_Object].First_Point, Colour_Red);
    // The reset also clears Tool_Select_Point and Move_Ready, so the point state is set after it.
    Selection_Reset_Short();
    St.Point_Selected = 1;
    St.Tool_Select_Point = 1;
    St.Pick_Pending = 0;
    St.Move_Ready = 1;
    Sel_Circle_Show(St.Sel_Point);
  } else if (St.Tool_Insert_Point == 1) {
    if (St.Pick_Pending != 0) {
      Selection_Reset_Short();
      return;
    }
    // The picked segment waits for a new pick.
    s.Ln1().Set_Visible(false);
    s.Ln2().Set_Visible(false);
    // With Insert_At_Start at 0, the picked segment runs from Sel_Point to Sel_Point_Next and is
    // drawn red again.
    if (St.Insert_At_Start == 0) Segment_Draw(St.Sel_Point, St.Sel_Point_Next, Colour_Red);
    St.Pick_Pending = 1;
    St.Insert_At_Start = 0;
  } else if (St.Tool_Select_Point == 1) {
    // Three stages: waiting for a pick (nothing shown), picked and ready to move (circle only),
    // and grabbed (Ln1 and Ln2).
    if (St.Pick_Pending == 1) {
      // nothing is shown yet
    } else if (St.Move_Ready == 1) {
      s.Cercle().Set_Visible(false);
    } else {
      s.Ln1().Set_Visible(false);
      s.Ln2().Set_Visible(false);
      Grabbed_Point_Marks();
    }
    St.Tool_Select_Point = 0;
    St.Pick_Pending = 0;
    St.Move_Ready = 0;
  }
}

void Selection_End_All() {
  Sub_Tool_End();
  Sub_Tool_End();
  // The pending single redraw comes last, after both calls have redrawn their marks.
  Obj_Redraw_Pending();
}

bool Sel_Point_In_Sel_Object() { return Point_Of_Object(St.Sel_Object, St.Sel_Point); }

void Selected_Object_Change(int32_t obj) {
  Sub_Tool_End();
  Sub_Tool_End();
  Selection_Reset_Short();
  if (St.Map_Displayed == 1) {
    // Ending an extension shows its last point selected: that selection goes too.
    Map_Surface& s = Surface();
    s.Ln1().Set_Visible(false);
    s.Ln2().Set_Visible(false);
    s.Cercle().Set_Visible(false);
  }
  // Every point reference is cleared, so none is read as a vertex of the new object.
  St.Point_Selected = 0;
  St.Sel_Point = 0;
  St.Sel_Point_Next = 0;
  St.Insert_At_Start = 0;
  St.Move_Next_Point = 0;
  St.Move_Prev_Point = 0;
  St.Sel_Object = obj;
}

}  // namespace vx
