// Deleting the selected point, object or placed texture, and the Tab walk through the
// objects and the points of the selected object.
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/state.h"
#include "editor/frm.h"
#include "map/layer_images.h"
#include "map/layer_objects.h"
#include "map/object_edit.h"
#include "map/selection.h"
#include "map/view.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/ui.h"

namespace vx {

namespace {

// The placed texture goes; its slot stays, deleted, and its polygons lose the binding.
void Image_Remove(std::vector<QImage>& pictures) {
  const int16_t id = St.Images[St.Sel_Image].Image_Id;
  for (int32_t o = 2; o <= St.Object_Count; ++o) {
    T_Obj_Attr& a = St.Objects[o].Attr;
    if (a.Linked_Image != id) continue;
    a.Linked_Image = 0;
    a.Lwm_Vtp2 = 0;
    a.Vtp1_Spec_Nor = 1;
  }
  St.Images[St.Sel_Image].In_Use = 0;
  const std::size_t slot = static_cast<std::size_t>(St.Sel_Image - 1);
  if (slot < pictures.size()) pictures[slot] = QImage();
}

// Only an explicit Yes deletes: No, Cancel or a closed box keep the object. The box names the
// object (its number and text): there is no undo, and a pick may have taken a neighbour.
bool Delete_Confirmed() {
  const T_Object& o = St.Objects[St.Sel_Object];
  std::string title;
  int flags = 0;
  const std::string prompt = Msg_Prompt(msg::Confirm_Delete_Object, title, flags);
  St.Msg_Answer = static_cast<int16_t>(Ui().Message_Box(
      prompt + "\r\n#" + std::to_string(o.Object_Id) + (o.Attr.Text.empty() ? "" : " " + o.Attr.Text), flags, title));
  return St.Msg_Answer == IDYES;
}

}  // namespace

void Frm::Cmd_Sup_Route_Ou_Pt_Click() {
  if (St.Mode_Images == 1) {
    if (St.Image_Selected == 0 || St.Sel_Image < 1 || St.Sel_Image > St.Image_Count) return;
    Image_Remove(WPicIma);
    vx::Image_State_Clear();
    vx::Image_Frame_Hide();
    Map_Redraw();
    return;
  }
  if (St.Mode_Objects == 0 || St.Object_Selected == 0 || !Object_Valid(St.Sel_Object)) return;
  bool whole_object = true;
  if (St.Point_Selected == 1 && !Sel_Point_In_Sel_Object()) {
    // A point kept from another object: the selection ends, nothing is deleted.
    vx::Selected_Object_Change(St.Sel_Object);
    Map_Redraw();
    return;
  }
  if (St.Point_Selected == 1) {
    vx::Sub_Tool_End();
    vx::Sub_Tool_End();
    if (St.Objects[St.Sel_Object].Point_Count == 1) {
      if (!Delete_Confirmed()) {
        Map_Redraw();
        return;
      }
    } else {
      whole_object = false;
      Point_Unlink(St.Sel_Object, St.Sel_Point);
      St.Point_Selected = 0;
      St.Sel_Point = 0;
      vx::Selection_Reset_Short();
      Map_Redraw();
    }
  } else if (!Delete_Confirmed()) {
    return;
  }
  if (!whole_object) return;
  const int32_t gone = St.Sel_Object;
  vx::Selected_Object_Change(0);
  Object_Delete(gone);
  St.Object_Selected = 0;
  St.Redraw_One_Pending = 0;
  St.Redraw_Object = 0;
  Map_Redraw();
}

void Frm::Cmd_Tabul_Click() {
  if (St.Map_Displayed == 0 || St.Mode_Objects == 0) return;
  if (St.Object_Selected == 1 && St.Point_Selected == 1 && Sel_Point_In_Sel_Object()) {
    const T_Object& o = St.Objects[St.Sel_Object];
    if (o.Point_Count <= 1) return;
    const int32_t p = St.Sel_Point == o.Last_Point ? o.First_Point : St.Points[St.Sel_Point].Next;
    if (!Point_Valid(p)) return;
    vx::Sub_Tool_End();
    vx::Sub_Tool_End();
    vx::Selection_Reset_Short();
    St.Tool_Select_Point = 1;
    St.Point_Selected = 1;
    St.Move_Ready = 1;
    St.Sel_Point = p;
    double sx = 0, sy = 0;
    Img_To_Screen(St.Points[p].X, St.Points[p].Y, sx, sy);
    if (!(sx >= 0 && sx < Pic->Scale_Width() && sy >= 0 && sy < Pic->Scale_Height())) View_Centre_On_Point(p);
    Map_Redraw();
    Sel_Circle_Show(St.Sel_Point);
    Pic->setFocus();
    return;
  }
  const int32_t obj = Next_Object_With_Points(St.Object_Selected == 1 ? St.Sel_Object : 0);
  if (obj == 0) return;
  // A tool armed on the object left behind ends with it.
  vx::Selected_Object_Change(obj);
  St.Object_Selected = 1;
  St.Pick_Pending = 0;
  St.Tool_Select_Object = 0;
  St.Point_Selected = 0;
  St.Redraw_One_Pending = 1;
  St.Redraw_Object = St.Sel_Object;
  View_Centre_On_Point(St.Objects[obj].First_Point);
  Map_Redraw();
  Pic->setFocus();
}

}  // namespace vx
