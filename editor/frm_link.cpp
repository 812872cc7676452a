// The connect command of the simulator link: ends the current edit, opens the link and
// shows the link window beside the map.
#include "core/state.h"
#include "editor/frm.h"
#include "editor/frm_fsuipc.h"
#include "map/selection.h"
#include "platform/ui/ui.h"
#include "simlink/fsuipc.h"

namespace vx {

void Frm::Cmd_FSUIPC_Click() {
  // One link at a time: while the link window is open a second link would meet the first
  // one's shared area and leave the window reading nothing.
  if (St.Link_Open == 1 || Link_Window() != nullptr) return;
  Edit_Leave();
  if (St.Objects_Outside_Image == 1) return;
  Toolbar_Base_State();
  Selection_End_All();
  Selection_Reset_Short();
  St.Redraw_One_Pending = 0;
  St.Redraw_Object = 0;
  St.Link_Open = 0;
  St.Track_Started = 0;
  // The link window opens at once and connects off the window's thread: a silent simulator
  // never holds the windows, and closing the link window ends the wait. It takes its opened
  // state once the simulator answers, or goes with the reason ("Can't connect: ...").
  Show_Dialog("Frm_FSUIPC");
}

}  // namespace vx
