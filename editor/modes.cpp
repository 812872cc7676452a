// The small state routines of the tool modes that the window's commands share.
#include <QLabel>

#include "core/state.h"
#include "editor/frm.h"

namespace vx {

void Frm::Modes_Clear() {
  St.Mode_Objects = 0;
  St.Mode_Lod_Areas = 0;
  St.Mode_Lod8_Cells = 0;
  St.Mode_Excl = 0;
  St.Mode_LC = 0;
  St.Mode_WC = 0;
  St.Mode_Images = 0;
  St.Mode_Alt_Points = 0;
}

void Frm::Display_And_Modes_Reset() {
  St.Show_Map_Bmp = 1;
  St.Show_Alt_Label = 1;
  St.Alt_Tooltip_On = 0;
  St.Show_Grid = 1;
  Modes_Clear();
}

void Frm::Objects_Edit_End() {
  if (St.Mode_Objects == 1) {
    Sub_Tool_End();
    Sub_Tool_End();
  }
  Edit_State_Reset();
}

void Frm::Edit_Leave() {
  Objects_Edit_End();
  Linked_Objects_Check();
  LPtGrid->setVisible(false);
}

}  // namespace vx
