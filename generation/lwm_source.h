#pragma once
// The LWM assembler source shared by the LWM polygon and the re-mesh generators: the fixed
// skeleton (header, one block of data lines per LOD8 cell, cell identifiers, index) and the
// line forms the writers put into the data blocks.
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

struct Lwm_Cell_Out {
  int16_t Col8 = 0, Row8 = 0;
  bool Has_Data = true;  // false: described by its whole-cell attribute alone
  uint8_t Attrib = 3;    // the whole-cell attribute of a cell without data
  std::string Lines;     // data lines, CR LF after each
};

struct Lwm_Source_Plan {
  std::string Title;                 // the title comment; the date and time follow it
  std::string Header_Value = "513";  // the file-header value
  std::vector<Lwm_Cell_Out> Cells;   // in writing order
};

// BGL header bounds from the grid bounds: one degree wider, truncated toward zero, clamped
// to the world.
struct Lwm_Bounds {
  int32_t N = 0, S = 0, E = 0, W = 0;
};
Lwm_Bounds Lwm_Header_Bounds(double north_lat, double south_lat, double east_lon, double west_lon);

std::string Lwm_Asm_Text(const Lwm_Source_Plan& plan, const Lwm_Bounds& bounds, const std::string& date_time);

// Height encoding: whole metres truncated toward zero, and the fraction in 128ths.
void Lwm_Height(double h, int32_t& m, int32_t& f);

// Line forms, each appended with CR LF.
void Lwm_Area_Fill(std::string& out, int16_t size, int32_t attrib, int32_t x, int32_t y);
void Lwm_Area_Height(std::string& out, double h);
void Lwm_Draw_Polygons(std::string& out, int32_t n, int32_t mask, int32_t col13, int32_t row13);
void Lwm_Comment_Block(std::string& out, const std::string& text);
// LWMPoly2 / LWMPoly2Ex with the height of h (cfs2 false), or LWMPoly1 (cfs2 true).
void Lwm_Poly_Line(std::string& out, int32_t p, int32_t type, double h, bool cfs2);
void Lwm_Point(std::string& out, int32_t x, int32_t y);

// The base of the project's BGL outputs: Bgl_Name without its 4-character extension (a
// shorter name is kept whole).
std::string Bgl_Base();

// Writes the source with the current date and time and the grid bounds of the project.
// false, after message 35 naming the file, when it cannot be written.
bool Lwm_Source_Write(const std::string& path, const Lwm_Source_Plan& plan);

// Deletes `output`, then compiles the source. false when the compiler could not be started:
// Run_And_Wait's message, then the literal `not_started`.
bool Lwm_Source_Compile(const std::string& source, const std::string& output, const std::string& not_started);

}  // namespace vx
