#pragma once
// The exclusion generator: the VTP layers ticked in the project's exclusion areas become
// exclusion layers of their LOD13 cells, compiled into the project's exclusion BGL.
#include <cstdint>

#include "generation/vtp_source.h"

namespace vx {

// The plan of the exclusion source from the exclusion areas: cells, their LOD13 data areas
// and their layers, in ascending order, each (cell, LOD13 cell, layer) once.
Vtp_Source_Plan Exclusion_Plan();

// Writes App_Dir/Vexmoria$_Excl.ASM and compiles it into Bgl_Name_Excl. Does nothing when
// no exclusion area ticks a layer.
void Exclusions_Generate();

}  // namespace vx
