#include "generation/vtp_polys.h"

#include <filesystem>
#include <system_error>

#include "core/state.h"
#include "generation/gen_state.h"
#include "generation/generation_port.h"
#include "generation/vtp_source.h"

namespace vx {

void Vtp_Cell_Polys_Reset() {
  Gs.Cell_Poly_Count = 0;
  Gs.Cell_Point_Count = 0;
  Gs.Cell_Poly_Cap = 2;
  Gs.Cell_Point_Cap = 5;
  Gs.Cell_Polys.Redim(Gs.Cell_Poly_Cap);
  Gs.Cell_Points.Redim(Gs.Cell_Point_Cap);
}

Vtp_Cell_Polys_Release::~Vtp_Cell_Polys_Release() {
  Gs.Cell_Polys.Release();
  Gs.Cell_Points.Release();
  Gs.Cell_Poly_Count = Gs.Cell_Poly_Cap = Gs.Cell_Point_Count = Gs.Cell_Point_Cap = 0;
}

std::string Vtp_Output_Name(const std::string& suffix) {
  const std::string& name = St.Bgl_Name;
  return (name.size() > 4 ? name.substr(0, name.size() - 4) : name) + suffix + ".bgl";
}

void Vtp_Polys_Compile(const std::string& source, const std::string& output, const std::string& step) {
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Name(output);
  port.Set_Compile_Step(step);
  port.Refresh();
  std::error_code ec;
  if (std::filesystem::is_regular_file(output, ec)) std::filesystem::remove(output, ec);
  Vtp_Source_Compile(source, output, false);
}

}  // namespace vx
