/*
 * Shared steps of the VTP polygon writers: the global cell polygon lists in Gs are reset at the
 * start and freed by a scope guard, the output name is derived from St.Bgl_Name, and project
 * objects are checked for polygons. A writer calls Vtp_Polys_Start for its output name, fills and
 * orders Gs.Cell_Polys, then calls Vtp_Polys_Write_Compile. That builds the plan from the sorted
 * polygons, writes the source and compiles it only when the write succeeded.
 */
#include "generation/vtp_polys.h"

#include <filesystem>
#include <system_error>

#include "core/state.h"
#include "core/utils.h"
#include "generation/gen_state.h"
#include "generation/generation_port.h"
#include "generation/vtp_source.h"

namespace vx {

// Both counts go to zero before the arrays are sized to the starting capacities of 2 polygons and
// 5 points.
void Vtp_Cell_Polys_Reset() {
  Gs.Cell_Poly_Count = 0;
  Gs.Cell_Point_Count = 0;
  Gs.Cell_Poly_Cap = 2;
  Gs.Cell_Point_Cap = 5;
  Gs.Cell_Polys.Redim(Gs.Cell_Poly_Cap);
  Gs.Cell_Points.Redim(Gs.Cell_Point_Cap);
}

// Zeroing all four counters as well as freeing the arrays leaves no count that outlives its
// storage; the next run must start with Vtp_Cell_Polys_Reset.
Vtp_Cell_Polys_Release::~Vtp_Cell_Polys_Release() {
  Gs.Cell_Polys.Release();
  Gs.Cell_Points.Release();
  Gs.Cell_Poly_Count = Gs.Cell_Poly_Cap = Gs.Cell_Point_Count = Gs.Cell_Point_Cap = 0;
}

std::string Vtp_Output_Name(const std::string& suffix) {
  const std::string& name = St.Bgl_Name;
  // A name longer than four characters loses its last four, so "ABC.bgl" with suffix "_v" gives
  // "ABC_v.bgl"; a name of four characters or fewer is kept whole before the suffix.
  return (name.size() > 4 ? name.substr(0, name.size() - 4) : name) + suffix + ".bgl";
}

bool Vtp_Any_Polygon_Object() {
  // Objects are scanned from 2 up to Object_Count inclusive, so object 1 is never tested.
  for (int32_t i = 2; i <= St.Object_Count; ++i)
    if (St.Objects[i].Attr.Surf_Shore < 2 && Object_Generable(St.Objects[i])) return true;
  return false;
}

void Vtp_Method_Lines(std::string& out, const std::string& method, int32_t n, int32_t plain, int flag) {
  if (n <= plain) {
    out += method + " " + std::to_string(n) + ", 0, " + std::to_string(flag) + "\r\n";
    return;
  }
  // Example: n 10, plain 8 gives "M 9, 0, 1" for the first plain + 1 points and "MEx 1" for the 10
  // - 8 - 1 remaining; flag is then always written as 1.
  out += method + " " + std::to_string(plain + 1) + ", 0, 1\r\n";
  out += method + "Ex " + std::to_string(n - plain - 1) + "\r\n";
}

std::string Vtp_Polys_Start(const std::string& suffix, const std::string& step) {
  const std::string output = Vtp_Output_Name(suffix);
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Name(output);
  port.Set_Compile_Step(step);
  port.Refresh();
  return output;
}

void Vtp_Polys_Write_Compile(const Vtp_Texture_List& list, bool whole_lod8, const std::string& title,
                             void (*piece_lines)(int32_t, std::string&), const std::string& source_name,
                             const std::string& output, const std::string& step) {
  Vtp_Source_Plan source_plan = Vtp_Plan_Source(Vtp_Plan_Build(), list, whole_lod8);
  source_plan.Title = title;
  source_plan.Piece_Lines = piece_lines;
  const std::string source = App_Path(source_name);
  // A failed write skips the compile, so the compiler never runs on a missing or partial source.
  if (!Vtp_Source_Write(source, source_plan)) return;
  Vtp_Polys_Compile(source, output, step);
}

void Vtp_Polys_Compile(const std::string& source, const std::string& output, const std::string& step) {
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Name(output);
  port.Set_Compile_Step(step);
  port.Refresh();
  // false selects the two-blank command line.
  Vtp_Source_Compile(source, output, false);
}

}  // namespace vx
