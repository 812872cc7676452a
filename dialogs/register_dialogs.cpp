#include "dialogs/register_dialogs.h"

#include "dialogs/frm_lbmp.h"
#include "dialogs/frm_route.h"

namespace vx {

void Register_Record_Dialogs()
{
  Register_Frm_LBmp();
  Register_Frm_Route();
}

}  // namespace vx
