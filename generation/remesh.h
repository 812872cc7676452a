#pragma once
// The re-mesh generator: every altitude point in use becomes a two-point land polygon at its
// height, in the LOD13 cell that holds it.
#include <string>

#include "generation/lwm_source.h"

namespace vx {

// The source plan of the altitude points in use; empty when there is none.
Lwm_Source_Plan Remesh_Plan();

// The height in metres of an altitude point: the point's altitude plus Delta_Alt, both in
// the project's unit, converted from feet when Alt_Unit is 1.
double Remesh_Height(float alt);

}  // namespace vx
