#pragma once
// Record types of the project data model.
#include <array>
#include <cstdint>
#include <string>

namespace vx {

struct T_Cell_Key {
  int16_t Col8 = 0;
  int16_t Row8 = 0;
  int16_t Col13 = 0;
  int16_t Row13 = 0;
  friend bool operator==(const T_Cell_Key&, const T_Cell_Key&) = default;
};

struct T_Obj_Attr {
  int16_t Attrib = 0;
  double Alti = 0;
  int16_t Surf_Shore = 0;
  int16_t Largeur = 0;
  int16_t Line_Texture = 0;
  int16_t Land_On_Right = 0;
  int16_t Fermer_Line = 0;
  uint8_t Layer = 0;
  std::string Text;
  std::string Imbrication;
  double Alt_Coast = 0;
  int16_t Linked_Image = 0;
  int16_t Lwm_Vtp2 = 0;
  int16_t Land_Class_Opt = 0;
  int16_t Land_Class = 0;
  std::array<std::string, 6> Textures;
  int16_t Layer_Vtp2 = 0;
  int16_t Drive_Right = 0;
  int16_t Line_Night = 0;
  int16_t Layer_Scasm = 0;
  int16_t Vtp1_Line = 0;
  int16_t Effil_Deb = 0;
  int16_t Effil_Fin = 0;
  int16_t Vtp1_Spec_Nor = 0;
  int16_t Flip_Vtp1_Texture = 0;
  friend bool operator==(const T_Obj_Attr&, const T_Obj_Attr&) = default;
};

// One entry of the land-class list: the class and the number of its default texture.
struct T_LC_Entry {
  uint8_t Class = 0;
  uint8_t Tex_Number = 0;
  friend bool operator==(const T_LC_Entry&, const T_LC_Entry&) = default;
};

// One entry of the line-texture catalogue (Resource/OwnLines.txt).
struct T_Own_Line {
  int16_t Number = 0;
  std::string Name;
  uint8_t Type = 2;
  uint8_t Size = 4;
  uint8_t Has_Effect = 0;
  std::string Effect;
  std::string Textures;  // texture file names separated by "|"
  friend bool operator==(const T_Own_Line&, const T_Own_Line&) = default;
};

// The values the object dialog gives a new object.
T_Obj_Attr New_Object_Attr();

// True when a line is drawn closed: every kind but a coastline, with Fermer_Line 1. The
// editor's insertion and the generation's cleaning share this rule.
inline bool Line_Is_Closed(const T_Obj_Attr& attr) { return attr.Surf_Shore != 3 && attr.Fermer_Line == 1; }

struct T_Object {
  int32_t Object_Id = 0;
  T_Obj_Attr Attr;
  int32_t First_Point = 0;
  int32_t Last_Point = 0;
  int32_t Point_Count = 0;
  int32_t Work_A = 0;
  int32_t Work_B = 0;
  uint8_t Work_C = 0;
};

struct T_Point {
  int32_t Prev = 0;
  int32_t Next = 0;
  double X = 0;
  double Y = 0;
};

struct T_Lod_Area {
  T_Cell_Key Key;
  std::string Texte;
  int16_t Fill_1x1 = 0;
  uint8_t Attrib = 0;
  double Alti = 0;
  int16_t Invert_Mask = 0;
  int16_t Invert_Mask_Value = 0;
  int16_t Custom = 0;
  int16_t Land_Class_Opt = 0;
  int16_t Land_Class = 0;
  std::array<std::string, 6> Textures;
  int16_t Layer = 0;
  friend bool operator==(const T_Lod_Area&, const T_Lod_Area&) = default;
};

T_Lod_Area New_Lod_Area(const T_Cell_Key& key);

struct T_Excl_Area {
  T_Cell_Key Key;
  std::array<uint8_t, 101> Excl_Layer{};
  friend bool operator==(const T_Excl_Area&, const T_Excl_Area&) = default;
};

// A new area excludes layers 4, 8, 16, 31 and 32.
T_Excl_Area New_Excl_Area(const T_Cell_Key& key);

struct T_Lod8_Cell {
  int16_t Col8 = 0;
  int16_t Row8 = 0;
  uint8_t Attrib = 0;
  double Alti = 0;
  friend bool operator==(const T_Lod8_Cell&, const T_Lod8_Cell&) = default;
};

T_Lod8_Cell New_Lod8_Cell(int16_t col8, int16_t row8);

struct T_Class_Cell {
  T_Cell_Key Key;
  uint8_t Class = 0;
  friend bool operator==(const T_Class_Cell&, const T_Class_Cell&) = default;
};

constexpr uint8_t Class_None = 254;

struct T_Placed_Image {
  int16_t In_Use = 0;
  int16_t Image_Id = 0;
  std::string Texture_File;
  int16_t Bmp_Width = 0;
  int16_t Bmp_Height = 0;
  double X1 = 0;
  double Y1 = 0;
  double X2 = 0;
  double Y2 = 0;
  std::array<std::string, 5> Season_Textures;
  friend bool operator==(const T_Placed_Image&, const T_Placed_Image&) = default;
};

struct T_Alt_Point {
  uint8_t In_Use = 0;
  double X = 0;
  double Y = 0;
  float Alt = 0;
  friend bool operator==(const T_Alt_Point&, const T_Alt_Point&) = default;
};

struct T_Project_Params {
  std::string Project_File;
  std::string Map_Bitmap;
  int32_t Map_Width = 0;
  int32_t Map_Height = 0;
  double Cal_NW_Lat = 0;
  double Cal_NW_Lon = 0;
  double Cal_SE_Lat = 0;
  double Cal_SE_Lon = 0;
  int32_t Cal_NW_X = 0;
  int32_t Cal_NW_Y = 0;
  int32_t Cal_SE_X = 0;
  int32_t Cal_SE_Y = 0;
  int16_t Cal_NW_Set = 0;
  int16_t Cal_SE_Set = 0;
  int16_t Tile_Count = 0;
  int16_t Tiles_Across = 0;
  int16_t Tiles_Down = 0;
  std::string Bgl_Name;
  std::string Bgl_Name_Excl;
  std::string Class_Bgl_Dir;
  std::string Raw_Dir;
  int16_t Use_Raw_Files = 0;
  int16_t Reuse_Raw_Files = 0;
  int16_t Alt_Unit = 0;
  int16_t Sim_Target = 0;
  float Delta_Alt = 0;
  friend bool operator==(const T_Project_Params&, const T_Project_Params&) = default;
};

// What a calibration derives from its two points: the map's edges, its corner cells and the
// grid bounds in degrees and in map pixels.
struct T_Cal_Derived {
  double Map_North_Lat = 0, Map_West_Lon = 0, Map_South_Lat = 0, Map_East_Lon = 0;
  int16_t NW_Row8 = 0, NW_Col8 = 0, SE_Row8 = 0, SE_Col8 = 0;
  int16_t NW_Row13 = 0, NW_Col13 = 0, SE_Row13 = 0, SE_Col13 = 0;
  int16_t Grid_North_Row13 = 0, Grid_North_Row8 = 0, Grid_West_Col13 = 0, Grid_West_Col8 = 0;
  int16_t Grid_South_Row13 = 0, Grid_South_Row8 = 0, Grid_East_Col13 = 0, Grid_East_Col8 = 0;
  double Grid_North_Lat = 0, Grid_West_Lon = 0, Grid_South_Lat = 0, Grid_East_Lon = 0;
  double Grid_West_X = 0, Grid_North_Y = 0, Grid_East_X = 0, Grid_South_Y = 0;
};

}  // namespace vx
