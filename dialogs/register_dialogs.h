#pragma once

namespace vx {

// Registers every record dialog under its form name, so the map editor can show it
// through the UI seam.
void Register_Record_Dialogs();

}  // namespace vx
