#pragma once
// Night lights: the lit lines of the project are cleaned, cut at a lattice of lines half an
// LOD10 cell apart, grouped by LOD8 cell, LOD10 quarter and SCASM layer, and written as rows
// of lights, one SCASM script and one BGL per LOD8 cell.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "generation/gen_state.h"

namespace vx {

// The pieces of the current generator run; element 0 of each is unused.
struct Night_Data {
  std::vector<T_Night_Line> Night_Lines;
  std::vector<T_Work_Point> Night_Points;
  // The script being written, kept from cell to cell so that its room is reused.
  std::string Script_Text;
};
extern Night_Data Nd;
// Number of the last night-light output file of this generation.
extern int16_t Night_Bgl_Counter;

void Night_Lights_Generate();
void Night_Lines_Prepare();
// Cuts the lines of working set A at the half-LOD10 lattice; the pieces replace set A.
void Night_Lines_Cut();
// Builds Nd from set A, sorts it and writes one script per LOD8 cell.
void Night_Lines_Group();
// Writes, compiles and copies the script of pieces first..last (one LOD8 cell).
void Night_Script_Write(int32_t first, int32_t last);
// The script text of pieces first..last.
std::string Night_Script_Text(int32_t first, int32_t last);
// The same text, written over `out` (whose room is kept). `stopped`, when given, is asked
// before each piece: once it says yes the text is left unfinished and false returned.
bool Night_Script_Text_Into(int32_t first, int32_t last, std::string& out,
                            const std::function<bool()>& stopped = {});
// The cell's output file: Bgl_Name without its extension, "_9", the counter ("000").
std::string Night_Bgl_Path(int16_t counter);

// Points at d metres left and right of the travel from a to b, at a (at_end 0) or at b, in
// metres east (x) and north (z) of (lat, lon).
void Light_Offset_Points(double lat, double lon, double d, const T_Work_Point& a, const T_Work_Point& b,
                         int16_t at_end, double& left_x, double& left_z, double& right_x, double& right_z);
// The two points at distance d from C on the perpendicular through C to the travel from
// (x1, y1) to (x2, y2) (y north, neither coordinate equal): left and right of the travel.
void Side_Points(double x1, double y1, double x2, double y2, double cx, double cy, double d, double& left_x,
                 double& left_y, double& right_x, double& right_y);
// Where the line P1 P2 meets the line P3 P4; P2 when they are parallel or P2 = P3.
void Mitre_Point(double x1, double z1, double x2, double z2, double x3, double z3, double x4, double z4, double& xi,
                 double& zi);
// x, " 0 ", z, each rounded halves to even.
std::string Light_Point_Text(double x, double z);
void Light_Point_Append(std::string& out, double x, double z);
double Round_6_Decimals(double x);
// A number of the scripts and control files: no leading blank, up to 15 significant
// digits, "." as decimal point, no zero before it, never an exponent.
std::string Script_Num(double v);

// The order (0-based item numbers) an exchange sort leaves keys in when it swaps items i
// and j (i < j) whenever key j <= key i: ascending keys, equal keys in reverse input order.
std::vector<int32_t> Swap_Equal_Sort_Order(const std::vector<uint64_t>& keys);

// Rows R and spacing kind K of a light code.
void Light_Code_Rows(int16_t line_texture, int16_t& rows, int16_t& kind);

}  // namespace vx
