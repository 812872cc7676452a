#pragma once
// The coastline step: coastline objects become closed water polygons along LOD13 cell
// borders, cut per LOD13 cell and listed by cell for the LWM source.
#include <cstdint>

#include "generation/gen_array.h"
#include "generation/gen_state.h"

namespace vx {

struct Coast_State {
  Gen_Arr<T_Cell_Poly> Coast_Polys;
  int32_t Coast_Poly_Count = 0;
  Gen_Arr<T_Cell_Point> Coast_Points;
  int32_t Coast_Point_Count = 0;
};

extern Coast_State Cs;

// Builds Cs from the project's coastlines; a coastline that crosses itself is left out
// with message 121. Coast_Poly_Count 0 when there is none or the step stopped at message
// 132 (a piece cannot be closed).
void Coast_Build();

// Frees the coast list.
void Coast_Release();

}  // namespace vx
