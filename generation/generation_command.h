#pragma once
// The generation command: what the main window's Cmd_API_Click (and Alt+G while Cmd_API is
// enabled) runs. It validates the project, shows the progress frame, deletes the outputs of
// the previous generation and runs every generator once in a fixed order.
#include <cstdint>
#include <string>
#include <vector>

#include "generation/generation_port.h"

namespace vx {

struct Generator_Entry {
  const char* Name;
  void (*Run)();
};

// The generators in the order a generation runs them. Combat Flight Simulator 2
// (sim_target 1) has no re-mesh and no VTP2 polygons.
std::vector<Generator_Entry> Generator_Plan(int16_t sim_target);

// The whole command. Does nothing while a generation or another long operation runs.
void Generation_Command(Generation_Port& port);
// The same with the given generators in place of Generator_Plan(St.Sim_Target).
void Generation_Command_With(Generation_Port& port, const std::vector<Generator_Entry>& generators);

bool Generation_Running();

// The output files of a generation that exist now, in the order they are deleted: the
// exclusion BGL, the project's BGL names with the generators' suffixes, and the night-light
// files (base_9 and three or more digits). Never anything else of the output folder.
std::vector<std::string> Previous_Outputs();

// Deletes them; false with the name of the first one that cannot be deleted.
bool Previous_Outputs_Delete(std::string& failed);

}  // namespace vx
