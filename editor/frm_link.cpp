// The connect command of the simulator link: ends the current edit, opens the link and
// shows the link window beside the map.
#include "core/state.h"
#include "editor/frm.h"
#include "map/selection.h"
#include "platform/ui/ui.h"
#include "simlink/fsuipc.h"

namespace vx {

void Frm::Cmd_FSUIPC_Click() {
  // One link at a time: while the link window is open a second link would meet the first
  // one's shared area and leave the window reading nothing.
  if (St.Link_Open == 1) return;
  Edit_Leave();
  if (St.Objects_Outside_Image == 1) return;
  Toolbar_Base_State();
  Selection_End_All();
  Selection_Reset_Short();
  St.Redraw_One_Pending = 0;
  St.Redraw_Object = 0;
  St.Link_Open = 0;
  St.Track_Started = 0;
  Ipc_Sys().Sleep_Ms(500);
  Ipc_Reset();
  int32_t result = 0;
  if (Ipc_Open(0, result)) {
    St.Link_Open = 1;
    // The link window shows itself modeless and returns at once.
    if (!Show_Dialog("Frm_FSUIPC")) {
      Ipc_Close();
      St.Link_Open = 0;
    }
    return;
  }
  Ui().Message_Box(std::string("Can't connect: ") + Ipc_Result_Text(result), MB_OK, "Vexmoria");
}

}  // namespace vx
