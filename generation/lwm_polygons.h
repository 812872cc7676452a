#pragma once
// The LWM polygon generator: LOD area fills and heights, LOD8 cell fills, coast water
// polygons and the project's LWM polygons in one LWM source, compiled into the "_3" BGL;
// then the shorelines.
#include "generation/lwm_source.h"

namespace vx {

// The source plan from the LOD areas, the LOD8 cells, Cs (coast polygons) and Gs.Cell_Polys
// (LWM polygons) as they stand. has_output tells whether a data line or a LOD8 cell was
// written, that is whether the source is worth compiling.
Lwm_Source_Plan Lwm_Plan(bool& has_output);

}  // namespace vx
