#pragma once
// What would make every outside tool of a generation fail, found once before any of them
// runs, so that the user gets one message with the cause rather than one per tool: tools
// the generation runs are missing from the program folder, the tools need wine and it is
// missing, the wine prefix cannot be used, a project path is in Windows form, an output
// folder is missing or cannot be written, a folder stands where an output goes, an output
// name is too long for the file system.
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

struct Preflight_Refusal {
  int16_t Msg = 0;    // the numbered message; 0 when nothing stands in the way
  std::string Extra;  // what it names (a folder, a file, a tool)
  bool Refused() const { return Msg != 0; }
};

// The outside tools of the program folder (their file names).
const std::vector<std::string>& Tool_Names();

// Every output file the generation of the current project may write (whether or not its
// step has anything to write): the exclusions, "_2" to "_9" after the base, one per class
// area, and the first night-light name.
std::vector<std::string> Generation_Output_Names();

// The first cause found, in the order of the list above; nothing when none.
Preflight_Refusal Tool_Preflight();

// Everything that stands where the generation writes and is not a file of the kind it writes
// there, one line each ("path", or "path -> target" for a link): where an output goes, anything
// but a ".bgl" file (or a link to one); where a work file of the program folder or of its
// Temp goes, anything but a file; where a merged raster goes, anything but a ".raw" file (or a
// link to one). The generation deletes and replaces only those kinds, and says these once.
// `outputs` are the existing outputs of a previous generation (its night-light files).
std::vector<std::string> Places_Not_Own(const std::vector<std::string>& outputs);

// Removes the temporary outputs that killed generations left in the output folders, and in
// the folders the links among `previous` (Previous_Outputs) lead to.
void Output_Folders_Sweep(const std::vector<std::string>& previous);

}  // namespace vx
