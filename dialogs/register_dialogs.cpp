#include "dialogs/register_dialogs.h"

namespace vx {

void Register_Record_Dialogs()
{
}

}  // namespace vx
