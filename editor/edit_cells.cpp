// Altitude-point mode and the cell modes on the map: a press edits the altitude point under
// the pointer or a new one; a double-click opens the dialog of the cell under the mouse.
#include "core/state.h"
#include "editor/frm.h"
#include "map/layer_alt_points.h"
#include "platform/ui/ui.h"

namespace vx {

void Frm::Alt_Point_Press() {
  St.Alt_Tooltip_On = 1;
  if (St.Alt_Point_Index < 1 || St.Alt_Point_Index > St.Alt_Point_Count) {
    // No point under the pointer: a new slot, deleted until the dialog's OK.
    St.Alt_Point_Index = Alt_Point_Add();
    St.Alt_Points[St.Alt_Point_Index].In_Use = 0;
  }
  St.PtGrid_Result = 1;
  Show_Dialog("Frm_PtGrid");
  if (St.PtGrid_Result == 0) {
    Alt_Point_Draw(St.Alt_Point_Index);
    Surface().Refresh();
  }
  St.Alt_Tooltip_On = 0;
}

void Frm::Cell_DblClick(const char* dialog, int16_t& result, bool test_bounds) {
  if (test_bounds && (St.Click_Map_X < St.Grid_West_X || St.Click_Map_Y < St.Grid_North_Y ||
                      St.Click_Map_X > St.Grid_East_X || St.Click_Map_Y > St.Grid_South_Y))
    return;
  result = 1;
  Show_Dialog(dialog);
  if (result != 1) Map_Redraw();
}

}  // namespace vx
