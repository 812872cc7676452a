// Tool buttons and map handlers of the map editor that the window already calls. They do
// nothing until the map editor provides them; each moves to its own file then and leaves
// this one.
#include "editor/frm.h"

namespace vx {

void Frm::Cmd_Saisie_Routes_Click() {}
void Frm::Cmd_TrtArea_Click() {}
void Frm::Cmd_TrtCell_Click() {}
void Frm::Cmd_Excl_Areas_Click() {}
void Frm::Cmd_LandClass_Click() {}
void Frm::Cmd_WaterClass_Click() {}
void Frm::Cmd_TrtIma_Click() {}
void Frm::Cmd_TrtMesh_Click() {}
void Frm::Cmd_New_Route_Click() {}
void Frm::Cmd_Sel_Route_Click() {}
void Frm::Cmd_Tabul_Click() {}
void Frm::Cmd_Sel_Pt_Route_Click() {}
void Frm::Cmd_Ins_Pt_Route_Click() {}
void Frm::Cmd_Extr_Pt_Route_Click() {}
void Frm::Cmd_New_Ima_Click() {}
void Frm::Cmd_Sel_Ima_Click() {}
void Frm::Cmd_Sel_Crb_Ima_Click() {}
void Frm::Cmd_Sup_Route_Ou_Pt_Click() {}
void Frm::Toolbar_Base_State() {}
void Frm::Pic_MouseDown(int, int, double, double) {}
void Frm::Pic_MouseUp(int, int, double, double) {}
void Frm::Pic_MouseMove(int, int, double, double) {}
void Frm::Pic_DblClick() {}
void Frm::Pic_KeyDown(int, int) {}
void Frm::Form_KeyDown(int, int) {}

}  // namespace vx
