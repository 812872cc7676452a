// The keyboard: Alt shortcuts that press a toolbar button (the object sub-tools pick at the
// mouse at once), arrow keys that nudge the selected object, Escape and Delete on the map.
#include <QToolButton>

#include "core/state.h"
#include "editor/frm.h"
#include "map/layer_images.h"
#include "map/object_edit.h"
#include "map/selection.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/ui.h"

namespace vx {

namespace {

inline constexpr int Key_Escape = 27, Key_Delete = 46;

}  // namespace

// Copies the mouse position into the click position first, so Pic_DblClick acts where the mouse is
// now, as if the map had been double-clicked there.
void Frm::Pick_At_Mouse() {
  St.Click_View_X = St.Mouse_View_X;
  St.Click_View_Y = St.Mouse_View_Y;
  Pic_DblClick();
}

// Keys found in the table are always consumed: a disabled button's key returns true without
// running anything. The result is false only for a key not in the table.
bool Frm::Alt_Shortcut(int key_code) {
  struct Row {
    int Key;
    QToolButton* Button;
    void (Frm::*Handler)();
  };
  const Row rows[] = {
      {107, Cmd_ZPlus, &Frm::Cmd_ZPlus_Click},
      {109, Cmd_ZMoins, &Frm::Cmd_ZMoins_Click},
      {67, Cmd_ColourGrid, &Frm::Cmd_ColourGrid_Click},
      {71, Cmd_API, &Frm::Cmd_API_Click},
      {76, Cmd_LandClass, &Frm::Cmd_LandClass_Click},
      {87, Cmd_WaterClass, &Frm::Cmd_WaterClass_Click},
      {69, Cmd_Excl_Areas, &Frm::Cmd_Excl_Areas_Click},
      {68, Cmd_TrtArea, &Frm::Cmd_TrtArea_Click},
      {82, Cmd_Saisie_Routes, &Frm::Cmd_Saisie_Routes_Click},
      {78, Cmd_New_Route, &Frm::Cmd_New_Route_Click},
      {83, Cmd_Sel_Route, &Frm::Cmd_Sel_Route_Click},
      {84, Cmd_Tabul, &Frm::Cmd_Tabul_Click},
      {79, Cmd_Sel_Pt_Route, &Frm::Cmd_Sel_Pt_Route_Click},
      {73, Cmd_Ins_Pt_Route, &Frm::Cmd_Ins_Pt_Route_Click},
      {65, Cmd_Extr_Pt_Route, &Frm::Cmd_Extr_Pt_Route_Click},
      {85, Cmd_FSUIPC, &Frm::Cmd_FSUIPC_Click},
      {77, Cmd_TrtMesh, &Frm::Cmd_TrtMesh_Click},
  };
  for (const Row& r : rows) {
    if (r.Key != key_code) continue;
    if (!r.Button->isEnabled()) return true;
    Command_Start();
    (this->*r.Handler)();
    // After the handler, some keys also pick at the mouse. Key 78 instead sends a right-button
    // press at the mouse position.
    switch (key_code) {
      case 82:
        // A refused switch leaves the previous mode: no pick follows in it.
        if (St.Objects_Outside_Image == 1 || St.Mode_Objects != 1) break;
        // Unless exactly one object exists, the route-selection handler runs first and then the
        // pick.
        if (St.Object_Count != 1) {
          Cmd_Sel_Route_Click();
          Pick_At_Mouse();
        }
        break;
      case 78:
        Pic_MouseDown(Button_Right, 0, static_cast<float>(St.Mouse_View_X), static_cast<float>(St.Mouse_View_Y));
        break;
      case 83:
      case 79:
      case 73:
      case 65:
        Pick_At_Mouse();
        break;
      default:
        break;
    }
    return true;
  }
  return false;
}

void Frm::Object_Nudge_Key(int key_code, int shift) {
  // Nudges only in objects mode, with an object selected and the select-object tool off.
  // Nudge_Step turns the key, shift and zoom into dx and dy, and the map is redrawn only when
  // Object_Nudge succeeds.
  if (St.Mode_Objects != 1 || St.Tool_Select_Object == 1 || St.Object_Selected != 1) return;
  double dx = 0, dy = 0;
  if (!Nudge_Step(key_code, shift, St.Zoom, dx, dy)) return;
  if (!Object_Nudge(St.Sel_Object, dx, dy)) return;
  Map_Redraw();
}

void Frm::Form_KeyDown(int key_code, int shift) {
  if (shift == Shift_Alt && Alt_Shortcut(key_code)) return;
  // Keys 37 to 40 nudge. An Alt key handled as a shortcut returns first and never nudges.
  if (key_code >= 37 && key_code <= 40) Object_Nudge_Key(key_code, shift);
}

void Frm::Pic_KeyDown(int key_code, int shift) {
  // Any modifier makes the map ignore the key.
  if (shift != 0) return;
  if (St.Mode_Images == 1) {
    if (key_code == Key_Escape) {
      vx::Image_Frame_Hide();
      vx::Image_State_Clear();
    } else if (key_code == Key_Delete) {
      Cmd_Sup_Route_Ou_Pt_Click();
    } else {
      return;
    }
    // Reached only after Escape or Delete; other keys returned above.
    Cmd_Sel_Crb_Ima->setEnabled(false);
    Pic->setFocus();
  } else if (St.Mode_Objects == 1) {
    if (key_code == Key_Escape) {
      vx::Sub_Tool_End();
      Map_Redraw();
    } else if (key_code == Key_Delete) {
      Cmd_Sup_Route_Ou_Pt_Click();
    } else {
      return;
    }
    Pic->setFocus();
  } else if (St.Mode_Alt_Points == 1) {
    // Delete acts only with an index from 1 to the point count. The point is marked unused, not
    // removed, so the count stays the same.
    if (key_code != Key_Delete || St.Alt_Point_Index < 1 || St.Alt_Point_Index > St.Alt_Point_Count) return;
    St.Alt_Points[St.Alt_Point_Index].In_Use = 0;
    Map_Redraw();
    Pic->setFocus();
  }
}

}  // namespace vx
