#pragma once
// What the VTP polygon writers share between the cut polygons (Gs.Cell_Polys) and the
// source text: the writer's texture list, the output order of the polygons, the blocks of
// at most 127 polygons per texture, and the output plan (cells, data areas, layers,
// texture groups, texture blocks).
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "generation/vtp_source.h"

namespace vx {

// One entry of a writer's texture list; entry k is written as texture number k - 1.
struct T_Vtp_Texture {
  int16_t Tex_Kind = 0;  // 0: numbered texture (Tex_Code is written); else named (Tex_Name)
  int16_t Tex_Code = 0;  // land class or line texture number; 0 for a named texture
  std::string Tex_Name;  // up to six file names joined by ";"; empty for a numbered texture
  int16_t Tex_Type = 0;  // last argument of a named texture's type line
  friend bool operator==(const T_Vtp_Texture&, const T_Vtp_Texture&) = default;
};

// The texture one polygon asks for: file names without their folder.
struct T_Vtp_Texture_Spec {
  int16_t Tex_Kind = 1;
  int16_t Tex_Code = 0;
  int16_t Tex_Type = 4;
  std::array<std::string, 6> Tex_Names;
};

// The name a named texture falls back on when its first slot is empty.
inline constexpr const char* Vtp_Default_Texture = "004b2su1.bmp";
// More entries than this (the split's block marks included) stop a writer.
inline constexpr int32_t Vtp_Max_Textures = 127;
// Polygons per texture block.
inline constexpr int32_t Vtp_Block_Size = 127;

// A writer's texture list, 1-based (Entries[0] unused), created empty with capacity 10 and
// grown by 3.
struct Vtp_Texture_List {
  std::vector<T_Vtp_Texture> Entries{T_Vtp_Texture{}};
  int32_t Count = 0;
  int32_t Cap = 10;
  // Position of the first entry of each distinct texture, so a lookup is not a scan.
  std::unordered_map<std::string, int32_t> First_Of;

  const T_Vtp_Texture& operator[](int32_t k) const { return Entries.at(static_cast<std::size_t>(k)); }
  // Appends an entry as it is (no search); returns its position.
  int32_t Append(T_Vtp_Texture t);
  // Keeps entries 1..count.
  void Cut_Back(int32_t count);
};

// The name of the entry a texture request asks for: "" for a numbered texture; otherwise slot 0 (the
// default name when it is empty), then ";" and each further slot up to the last non-empty
// one, an empty slot repeating the nearest non-empty slot before it.
std::string Vtp_Texture_Name(const T_Vtp_Texture_Spec& spec);

// Position (1-based) of the entry equal to the request in all four fields; appended when
// there is none.
int32_t Vtp_Texture_Find_Add(const T_Vtp_Texture_Spec& spec, Vtp_Texture_List& list);

// Puts Gs.Cell_Polys in output order: Row8, Col8, Row13, Col13, layer (Layer_Vtp2 of the
// attributes), Tex_Index, Out_Tex_Index, Work_B ascending, Work_A descending, Order_Key
// ascending; polygons equal in all ten keys end where the exchange sort leaves them.
void Cell_Polys_Sort();

// On the sorted polygons: every run of one texture in one LOD13 cell and layer longer than
// 127 is cut into blocks of 127; each block after the first gets a copy of the texture
// entry appended to the list, whose index marks the block in Out_Tex_Index.
void Texture_Runs_Split(Vtp_Texture_List& list);

// The shared order-and-limit steps of a polygon writer, once every polygon has its
// Tex_Index: sort, split, sort again; when the list then holds more than 127 entries,
// shows `too_many` and returns false; else drops the block marks from the list and returns
// true. false too, silently, when there is no polygon.
bool Vtp_Polys_Order(Vtp_Texture_List& list, const std::string& too_many);

// The output plan: 1-based arrays (element 0 unused); First/Last are inclusive indexes
// into the next level, blocks into Gs.Cell_Polys.
struct T_Plan_Cell {
  int16_t Col8 = 0, Row8 = 0;
  int32_t First_Area = 0, Last_Area = 0;
};
struct T_Plan_Area {
  int16_t Col13 = 0, Row13 = 0;
  int32_t First_Layer = 0, Last_Layer = 0;
};
struct T_Plan_Layer {
  int16_t Layer = 0;
  int32_t Block_Count = 0;
  int32_t First_Group = 0, Last_Group = 0;
};
struct T_Plan_Group {
  int32_t Tex_Index = 0;
  int32_t First_Block = 0, Last_Block = 0;
};
struct T_Plan_Block {
  int32_t First_Poly = 0, Last_Poly = 0;
};
struct Vtp_Plan {
  std::vector<T_Plan_Cell> Plan_Cells{T_Plan_Cell{}};
  std::vector<T_Plan_Area> Plan_Areas{T_Plan_Area{}};
  std::vector<T_Plan_Layer> Plan_Layers{T_Plan_Layer{}};
  std::vector<T_Plan_Group> Plan_Groups{T_Plan_Group{}};
  std::vector<T_Plan_Block> Plan_Blocks{T_Plan_Block{}};
};

// Groups the sorted Gs.Cell_Polys into the plan.
Vtp_Plan Vtp_Plan_Build();

// The plan as the source skeleton takes it: data areas of one LOD13 cell, or of the whole
// LOD8 cell; pieces are Cell_Polys indexes, their texts the polygons' Text. The textures
// are the list's entries: a numbered one named by its code with the type "0, 0, 0, 0", a
// named one with "0, 0, 0, " & Tex_Type. The writer adds Title and Piece_Lines.
Vtp_Source_Plan Vtp_Plan_Source(const Vtp_Plan& plan, const Vtp_Texture_List& list, bool whole_lod8);

// The file part of the texture paths a writer reads. A path the path rules refuse gives
// an empty slot (never a name left over from another path); Report shows the refused paths
// once, after the run.
class Texture_File_Parts {
 public:
  std::string File_Part(const std::string& path);
  // Message 180 with the refused paths, when there are any; then forgets them.
  void Report();
  const std::vector<std::string>& Refused() const { return refused_; }

 private:
  std::vector<std::string> refused_;
};

}  // namespace vx
