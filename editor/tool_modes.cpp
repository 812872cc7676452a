// The tool modes: the mode buttons, the toolbar's base state and the sub-tool buttons that
// arm the next pick or press on the map.
#include <QLabel>
#include <QToolButton>

#include "core/state.h"
#include "editor/frm.h"
#include "map/layer_images.h"
#include "map/selection.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/ui.h"

namespace vx {

// Enables the mode buttons, disables Cmd_AffTexture and every sub-tool button, clears all mode
// flags and hides LPtGrid; each mode's entry starts from this state.
void Frm::Toolbar_Base_State() {
  for (QToolButton* b : {Cmd_Saisie_Routes, Cmd_Excl_Areas, Cmd_TrtArea, Cmd_TrtCell, Cmd_LandClass})
    b->setEnabled(true);
  Cmd_AffTexture->setEnabled(false);
  for (QToolButton* b : {Cmd_WaterClass, Cmd_TrtIma}) b->setEnabled(true);
  for (QToolButton* b : {Cmd_New_Ima, Cmd_Sel_Ima, Cmd_Sel_Crb_Ima, Cmd_Sel_Route, Cmd_New_Route, Cmd_Ins_Pt_Route,
                         Cmd_Sel_Pt_Route, Cmd_Extr_Pt_Route, Cmd_Sup_Route_Ou_Pt, Cmd_Tabul})
    b->setEnabled(false);
  for (QToolButton* b : {Cmd_FSUIPC, Cmd_TrtMesh}) b->setEnabled(true);
  Modes_Clear();
  LPtGrid->setVisible(false);
}

// The entry step runs first; only Edit_End_Only ignores Objects_Outside_Image. The base state must
// come before the button changes, or it would disable the extras and clear the flag again. flag is
// matched by address against St's fields, so only St.Mode_Alt_Points and St.Mode_Images get their
// extra step.
void Frm::Mode_Enter(QToolButton* button, int16_t& flag, Mode_Entry entry,
                     std::initializer_list<QToolButton*> extra) {
  switch (entry) {
    case Mode_Entry::Edit_Leave: Edit_Leave(); break;
    case Mode_Entry::Check_Only: Linked_Objects_Check(); break;
    case Mode_Entry::Edit_End_Only: Objects_Edit_End(); break;
  }
  // A polygon outside its texture keeps the user where the texture can be fixed.
  if (entry != Mode_Entry::Edit_End_Only && St.Objects_Outside_Image == 1) return;
  Toolbar_Base_State();
  button->setEnabled(false);
  for (QToolButton* b : extra) b->setEnabled(true);
  flag = 1;
  if (&flag == &St.Mode_Alt_Points) LPtGrid->setVisible(true);
  if (&flag == &St.Mode_Images) vx::Image_State_Clear();
  Map_Redraw();
  Pic->Set_Mouse_Pointer(Pointer_Cross);
}

void Frm::Cmd_Saisie_Routes_Click() {
  Mode_Enter(Cmd_Saisie_Routes, St.Mode_Objects, Mode_Entry::Check_Only,
             {Cmd_Sel_Route, Cmd_New_Route, Cmd_Ins_Pt_Route, Cmd_Sel_Pt_Route, Cmd_Extr_Pt_Route,
              Cmd_Sup_Route_Ou_Pt, Cmd_Tabul});
}
void Frm::Cmd_TrtArea_Click() { Mode_Enter(Cmd_TrtArea, St.Mode_Lod_Areas, Mode_Entry::Edit_Leave, {}); }
void Frm::Cmd_TrtCell_Click() { Mode_Enter(Cmd_TrtCell, St.Mode_Lod8_Cells, Mode_Entry::Edit_Leave, {}); }
void Frm::Cmd_Excl_Areas_Click() { Mode_Enter(Cmd_Excl_Areas, St.Mode_Excl, Mode_Entry::Edit_Leave, {}); }
void Frm::Cmd_LandClass_Click() {
  Mode_Enter(Cmd_LandClass, St.Mode_LC, Mode_Entry::Edit_Leave, {Cmd_AffTexture});
}
void Frm::Cmd_WaterClass_Click() {
  Mode_Enter(Cmd_WaterClass, St.Mode_WC, Mode_Entry::Edit_Leave, {Cmd_AffTexture});
}
void Frm::Cmd_TrtIma_Click() {
  Mode_Enter(Cmd_TrtIma, St.Mode_Images, Mode_Entry::Edit_End_Only, {Cmd_New_Ima, Cmd_Sel_Ima, Cmd_Sup_Route_Ou_Pt});
}
void Frm::Cmd_TrtMesh_Click() {
  // Frm_Mesh is shown only while Mesh_Confirmed is 0; if it is still 0 when the dialog returns, no
  // mode is entered.
  if (St.Mesh_Confirmed == 0) {
    Show_Dialog("Frm_Mesh");
    if (St.Mesh_Confirmed == 0) return;
  }
  Mode_Enter(Cmd_TrtMesh, St.Mode_Alt_Points, Mode_Entry::Edit_Leave, {});
}

// Starts a new object with no pick armed, unlike selection, which sets Pick_Pending.
void Frm::Cmd_New_Route_Click() {
  Selection_End_All();
  vx::Selection_Reset_Short();
  St.Redraw_One_Pending = 0;
  St.Redraw_Object = 0;
  St.New_Object = 1;
  St.Pick_Pending = 0;
}

void Frm::Cmd_Sel_Route_Click() {
  Selection_End_All();
  vx::Selection_Reset_Short();
  St.Redraw_One_Pending = 0;
  St.Redraw_Object = 0;
  St.Tool_Select_Object = 1;
  St.Object_Selected = 0;
  St.Pick_Pending = 1;
}

void Frm::Cmd_Sel_Pt_Route_Click() {
  // Each point tool ends the sub-tool twice and resets the short selection before its checks, so a
  // refused click still leaves no earlier tool armed.
  vx::Sub_Tool_End();
  vx::Sub_Tool_End();
  vx::Selection_Reset_Short();
  if (St.Object_Selected != 1) return;
  St.Tool_Select_Point = 1;
  St.Point_Selected = 0;
  St.Pick_Pending = 1;
  St.Move_Ready = 1;
}

void Frm::Cmd_Ins_Pt_Route_Click() {
  vx::Sub_Tool_End();
  vx::Sub_Tool_End();
  vx::Selection_Reset_Short();
  // Needs a selected object numbered from 2 to Object_Count with at least two points: with
  // Object_Count 5, Sel_Object 1 or 6 is refused.
  if (St.Object_Selected != 1 || St.Sel_Object < 2 || St.Sel_Object > St.Object_Count) return;
  if (St.Objects[St.Sel_Object].Point_Count < 2) return;
  St.Tool_Insert_Point = 1;
  St.Pick_Pending = 1;
}

void Frm::Cmd_Extr_Pt_Route_Click() {
  vx::Sub_Tool_End();
  vx::Sub_Tool_End();
  vx::Selection_Reset_Short();
  if (St.Object_Selected != 1) return;
  St.Tool_Extend = 1;
  St.Extending = 0;
  St.Pick_Pending = 1;
}

// The image tools act only in image mode. Each hides the frame, clears the image state and
// disables Cmd_Sel_Crb_Ima before it arms its step.
void Frm::Cmd_New_Ima_Click() {
  if (St.Mode_Images != 1) return;
  vx::Image_Frame_Hide();
  vx::Image_State_Clear();
  Cmd_Sel_Crb_Ima->setEnabled(false);
  St.Image_Dialog_Mode = 1;
  Map_Redraw();
}

void Frm::Cmd_Sel_Ima_Click() {
  if (St.Mode_Images != 1) return;
  vx::Image_Frame_Hide();
  vx::Image_State_Clear();
  Cmd_Sel_Crb_Ima->setEnabled(false);
  St.Image_Pick_Pending = 1;
  St.Image_Hit = 0;
  St.Image_Pointer = Pointer_Cross;
  Pic->Set_Mouse_Pointer(St.Image_Pointer);
  Map_Redraw();
}

void Frm::Cmd_Sel_Crb_Ima_Click() {
  // Arms a link pick for the selected image, clearing any previously linked object.
  if (St.Mode_Images != 1 || St.Image_Selected != 1) return;
  St.Link_Object = 0;
  St.Link_Object_Selected = 0;
  St.Link_Pick = 1;
  St.Image_Pick_Pending = 1;
  Map_Redraw();
}

}  // namespace vx
