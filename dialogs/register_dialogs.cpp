/*
 * Gathers the registrations of the record dialogs into one call, with each Register_ function
 * adding its forms under their names.
 */
#include "dialogs/register_dialogs.h"

#include "dialogs/frm_class_cell.h"
#include "dialogs/frm_excl.h"
#include "dialogs/frm_ima.h"
#include "dialogs/frm_lbmp.h"
#include "dialogs/frm_lod.h"
#include "dialogs/frm_lod8.h"
#include "dialogs/frm_route.h"

namespace vx {

void Register_Record_Dialogs()
{
  Register_Frm_LBmp();
  Register_Frm_Route();
  Register_Frm_LOD();
  Register_Frm_LOD8();
  Register_Frm_Excl();
  Register_Frm_LC();
  Register_Frm_WC();
  Register_Frm_Ima();
}

}  // namespace vx
