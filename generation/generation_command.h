#pragma once
// The generation command: what the main window's Cmd_API_Click (and Alt+G while Cmd_API is
// enabled) runs. It validates the project, shows the progress frame and runs every generator
// once in a fixed order; each output of the previous generation is replaced only by a
// complete one, and what is no longer written is removed at the end.
#include <cstdint>
#include <set>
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

// The output files of a generation that exist now: the
// exclusion BGL, the project's BGL names with the generators' suffixes, and the night-light
// files (base_9 and three or more digits). Never anything else of the output folder.
std::vector<std::string> Previous_Outputs();

// After a generation: of the previous outputs (Previous_Outputs taken before it), those it
// did not write are removed when their generator ran to its end and said nothing
// (`settled`), or is not in the plan (a generation that was not stopped); the others are
// still the previous ones and returned, for the end to say. Only ".bgl" files are removed.
std::vector<std::string> Obsolete_Outputs_Remove(const std::vector<std::string>& previous,
                                                 const std::vector<Generator_Entry>& generators,
                                                 const std::set<std::string>& settled);

}  // namespace vx
