#pragma once
// The 16 x 16 pictures of the toolbar buttons and the window's icon, drawn at start.
#include <QIcon>

namespace vx {

QIcon Toolbar_Icon(const char* button_name);
QIcon Window_Icon();

}  // namespace vx
