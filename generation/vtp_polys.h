#pragma once
// The VTP1 and VTP2 polygon writers (Vtp1_Polys_Generate, Vtp2_Polys_Generate in
// generators.h) and the pieces of them that are worth checking on their own.
#include <cstdint>
#include <string>

#include "generation/vtp_textures.h"

namespace vx {

// U and V (0..255) of point q of cell polygon p from its position in its LOD13 cell; the
// polygon's Flip_Vtp1_Texture turns the v axis over.
void Vtp1_Uv_Cell(int32_t p, int32_t q, int16_t& u, int16_t& v);
// U and V (0..255) of point q inside the rectangle of placed image i, 256 per width or
// height, v from the bottom. An image without width or height gives 0, 0.
void Vtp1_Uv_Image(int32_t q, int32_t i, int16_t& u, int16_t& v);

// The method and point lines of cell polygon p (CR LF after each).
void Vtp1_Poly_Lines(int32_t p, std::string& out);
void Vtp2_Poly_Lines(int32_t p, std::string& out);

// Empty cell polygon lists (capacities 2 and 5), and their release at the end of a run.
void Vtp_Cell_Polys_Reset();
struct Vtp_Cell_Polys_Release {
  Vtp_Cell_Polys_Release() = default;
  Vtp_Cell_Polys_Release(const Vtp_Cell_Polys_Release&) = delete;
  Vtp_Cell_Polys_Release& operator=(const Vtp_Cell_Polys_Release&) = delete;
  ~Vtp_Cell_Polys_Release();
};

// Some project object is a polygon (Surf_Shore 0 or 1).
bool Vtp_Any_Polygon_Object();

// The method lines of a polygon of n points: up to `plain` points "<method> n, 0, <flag>";
// beyond, "<method> plain + 1, 0, 1" and "<method>Ex" with the points past plain + 1.
void Vtp_Method_Lines(std::string& out, const std::string& method, int32_t n, int32_t plain, int flag);

// Bgl_Name without its four-character extension, then suffix and ".bgl".
std::string Vtp_Output_Name(const std::string& suffix);

// Shows the output name and the writer's first step on the main window; returns the name.
std::string Vtp_Polys_Start(const std::string& suffix, const std::string& step);

// Writes the plan of the sorted polygons with the writer's title and lines into the source
// in the program folder, then compiles it (Vtp_Polys_Compile).
void Vtp_Polys_Write_Compile(const Vtp_Texture_List& list, bool whole_lod8, const std::string& title,
                             void (*piece_lines)(int32_t, std::string&), const std::string& source_name,
                             const std::string& output, const std::string& step);

// Shows the output name and step on the main window, deletes an old output and runs the
// compiler on the source.
void Vtp_Polys_Compile(const std::string& source, const std::string& output, const std::string& step);

}  // namespace vx
