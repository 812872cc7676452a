#pragma once
// The VTP assembler source: the skeleton every VTP writer shares (header, data areas per
// cell, cell identifiers, index, texture list), and the compile step with bglc.exe.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx {

// A writer's output plan. Polygons or line pieces are numbered by the writer; a texture
// block holds the pieces First..Last, which the writer's callbacks turn into text.
struct Vtp_Block_Out {
  int32_t Tex_Number = 1;  // entry of the texture list, 1-based (written as Tex_Number - 1)
  int32_t First = 0, Last = -1;
};

struct Vtp_Layer_Out {
  int32_t Layer = 0;
  bool Exclusion = false;  // an exclusion layer has no texture block
  std::vector<Vtp_Block_Out> Blocks;
};

struct Vtp_Area_Out {
  bool Whole_Lod8 = false;  // a data area over the whole LOD8 cell, else one LOD13 cell
  int16_t Col13 = 0, Row13 = 0;
  std::vector<Vtp_Layer_Out> Layers;
};

struct Vtp_Cell_Out {
  int16_t Col8 = 0, Row8 = 0;
  std::vector<Vtp_Area_Out> Areas;
};

struct Vtp_Texture_Out {
  std::string Name;
  std::vector<std::string> Type_Lines;  // written only for Flight Simulator 2002
};

struct Vtp_Source_Plan {
  std::string Title;  // the title comment; the date and time follow it
  std::vector<Vtp_Cell_Out> Cells;
  std::vector<Vtp_Texture_Out> Textures;
  // The object text of piece p, for its comment lines.
  std::function<std::string(int32_t p)> Piece_Text;
  // Appends the writer's own lines of piece p (method and point lines, CR LF after each).
  std::function<void(int32_t p, std::string& out)> Piece_Lines;
};

inline constexpr int32_t Vtp_Max_Layers = 31;

// The whole degrees just beyond the cells' north, south, east and west edges, limited to
// the world: over all cells of the plan (the most northern row to the most southern, the
// most western column to the most eastern).
struct Vtp_Bounds {
  int32_t N = 0, S = 0, E = 0, W = 0;
};
Vtp_Bounds Vtp_Header_Bounds(const std::vector<Vtp_Cell_Out>& cells);

// The first data area that has more layers than a data area can hold.
struct Vtp_Layer_Overflow {
  bool Found = false;
  int16_t Col8 = 0, Row8 = 0, Col13 = 0, Row13 = 0;
  int32_t Layer_Count = 0;
};

// The source text, CR LF after every line. sim_target 0 writes the texture type lines.
std::string Vtp_Asm_Text(const Vtp_Source_Plan& plan, const std::string& date_time, int16_t sim_target,
                         Vtp_Layer_Overflow* overflow = nullptr);

// Writes the source (a file of that name is replaced only once the new one is complete)
// with the current date and time; warns once when a data area held more than 31 layers.
// false, after message 35 naming the file, when it cannot be written.
bool Vtp_Source_Write(const std::string& path, const Vtp_Source_Plan& plan);

// The command line of the compile step: bglc.exe in the program folder, two blanks (one
// for the exclusion writer), the quoted source and the quoted output.
std::string Bglc_Command(const std::string& source, const std::string& output, bool one_blank);

// Runs the compiler hidden and waits for it. When it cannot be started: Run_And_Wait's
// message, then "BGLC.exe not found", and false. When it ran but left no output file: a
// message naming the file with the compiler's exit code.
bool Vtp_Source_Compile(const std::string& source, const std::string& output, bool one_blank);

}  // namespace vx
