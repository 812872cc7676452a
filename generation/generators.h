#pragma once
// The generators the generation command runs, each once, in its fixed order. Each reads
// the project, writes its source and runs its compiler, and reports its own errors; none
// of them stops the chain.
namespace vx {

void Exclusions_Generate();     // exclusion BGL (Bgl_Name_Excl)
void Remesh_Generate();         // base_2.bgl; Flight Simulator 2002 only
void Lwm_Polygons_Generate();   // base_3.bgl with the closed coastlines, then the shorelines (base_9.bgl)
void Land_Classes_Generate();   // LC_ccc_rrr.bgl per LOD5 area in Class_Bgl_Dir
void Water_Classes_Generate();  // WC_ccc_rrr.bgl per LOD5 area in Class_Bgl_Dir
void Vtp1_Polys_Generate();     // base_7.bgl
void Vtp2_Polys_Generate();     // base_5.bgl; Flight Simulator 2002 only
void Night_Lights_Generate();   // base_9nnn.bgl per compiled script
void Vtp1_Lines_Generate();     // base_8.bgl

}  // namespace vx
