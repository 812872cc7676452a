// Tool buttons of the map editor that the window already calls. They do nothing until
// their own code lands; each moves to its own file then and leaves this one.
#include "editor/frm.h"

namespace vx {}  // namespace vx
