#include "dialogs/register_dialogs.h"

#include "dialogs/frm_lbmp.h"

namespace vx {

void Register_Record_Dialogs()
{
  Register_Frm_LBmp();
}

}  // namespace vx
