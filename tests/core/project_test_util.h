/*
 * Builds, grows and prints the global state block `St` for the project and reference file tests.
 * Make_Sample_Project starts from Project_Arrays_Reset and fills St by hand with one small
 * project. Lengthen_Object adds points to one object's chain. Project_Dump turns St into text
 * lines, so two states can be compared as plain strings. Every helper reads or writes St directly,
 * so a test must rebuild or reset St before it relies on them. Doubles go through Hex so that a
 * dump shows exact bits rather than rounded decimals.
 */
#pragma once
// Helpers of the project and reference file tests: a small project that uses every record,
// a dump of everything a project file holds, and line joining.
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/state.h"

namespace vx::test {

// Lines joined, each ended by CRLF.
inline std::string Crlf_Lines(const std::vector<std::string>& lines) {
  // The last line also gets its CRLF: {"a", "b"} gives "a\r\nb\r\n", and an empty vector gives an
  // empty string.
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// "%a" prints the exact binary value (0.5 prints as "0x1p-1"). Values that differ only in the last
// bit therefore dump differently, which the six decimals of std::to_string would hide. A float
// passed in widens to double without change.
inline std::string Hex(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%a", v);
  return b;
}

// 8 July 2003, 14:05:09 local time, whatever the time zone.
inline std::time_t Sample_Date() {
  // tm_year counts from 1900 and tm_mon counts from 0, so 6 is the seventh month.
  std::tm tm{};
  tm.tm_year = 2003 - 1900;
  tm.tm_mon = 6;
  tm.tm_mday = 8;
  tm.tm_hour = 14;
  tm.tm_min = 5;
  tm.tm_sec = 9;
  // -1 lets mktime decide whether daylight time applies, so the fields are read as local
  // wall-clock time.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Fields are separated by single blanks, and strings sit in brackets. That keeps empty strings and
// leading or trailing blanks visible, so "  leading blanks" dumps as "[  leading blanks]".
inline std::string Dump_Attr(const T_Obj_Attr& a) {
  std::string s = std::to_string(a.Attrib) + " " + Hex(a.Alti) + " " + std::to_string(a.Surf_Shore) + " " +
                  std::to_string(a.Largeur) + " " + std::to_string(a.Line_Texture) + " " +
                  std::to_string(a.Land_On_Right) + " " + std::to_string(a.Fermer_Line) + " " +
                  std::to_string(a.Layer) + " [" + a.Text + "] [" + a.Imbrication + "] " + Hex(a.Alt_Coast) + " " +
                  std::to_string(a.Linked_Image) + " " + std::to_string(a.Lwm_Vtp2) + " " +
                  std::to_string(a.Land_Class_Opt) + " " + std::to_string(a.Land_Class) + " " +
                  std::to_string(a.Layer_Vtp2) + " " + std::to_string(a.Drive_Right) + " " +
                  std::to_string(a.Line_Night) + " " + std::to_string(a.Layer_Scasm) + " " +
                  std::to_string(a.Vtp1_Line) + " " + std::to_string(a.Effil_Deb) + " " +
                  std::to_string(a.Effil_Fin) + " " + std::to_string(a.Vtp1_Spec_Nor) + " " +
                  std::to_string(a.Flip_Vtp1_Texture);
  for (const std::string& t : a.Textures) s += " [" + t + "]";
  return s;
}

// The order is Col8, Row8, Col13, Row13, joined by commas.
inline std::string Dump_Key(const T_Cell_Key& k) {
  return std::to_string(k.Col8) + "," + std::to_string(k.Row8) + "," + std::to_string(k.Col13) + "," +
         std::to_string(k.Row13);
}

// Everything of the state block that a project file holds or that reading it sets,
// capacities and allocations included.
inline std::string Project_Dump() {
  // Each record section prints count/cap/Allocated() and then records 1 through the count. Slots
  // past the count show up only in the capacity and allocation numbers.
  const State& s = St;
  std::string d;
  auto line = [&d](const std::string& l) { d += l + "\n"; };
  // Use_Raw_Files and Reuse_Raw_Files are joined with no blank, so 1 and 0 print as "10".
  // Cal_NW_Set and Cal_SE_Set below are joined the same way.
  line("params [" + s.Project_File + "] [" + s.Map_Bitmap + "] " + std::to_string(s.Map_Width) + "x" +
       std::to_string(s.Map_Height) + " [" + s.Class_Bgl_Dir + "] " + std::to_string(s.Use_Raw_Files) +
       std::to_string(s.Reuse_Raw_Files) + " [" + s.Raw_Dir + "] [" + s.Bgl_Name + "] [" + s.Bgl_Name_Excl + "] " +
       std::to_string(s.Alt_Unit) + " " + Hex(s.Delta_Alt) + " " + std::to_string(s.Sim_Target) + " " +
       std::to_string(s.Tile_Count) + " " + std::to_string(s.Tiles_Across) + " " + std::to_string(s.Tiles_Down));
  line("cal " + Hex(s.Cal_NW_Lat) + " " + Hex(s.Cal_NW_Lon) + " " + Hex(s.Cal_SE_Lat) + " " + Hex(s.Cal_SE_Lon) +
       " " + std::to_string(s.Cal_NW_X) + " " + std::to_string(s.Cal_NW_Y) + " " + std::to_string(s.Cal_SE_X) +
       " " + std::to_string(s.Cal_SE_Y) + " " + std::to_string(s.Cal_NW_Set) + std::to_string(s.Cal_SE_Set));
  std::string m;
  for (double v : {s.Map_North_Lat, s.Map_West_Lon, s.Map_South_Lat, s.Map_East_Lon, s.Grid_North_Lat,
                   s.Grid_West_Lon, s.Grid_South_Lat, s.Grid_East_Lon, s.Grid_West_X, s.Grid_North_Y,
                   s.Grid_East_X, s.Grid_South_Y})
    m += " " + Hex(v);
  for (int v : {s.NW_Row8, s.NW_Col8, s.SE_Row8, s.SE_Col8, s.NW_Row13, s.NW_Col13, s.SE_Row13, s.SE_Col13,
                s.Grid_North_Row13, s.Grid_North_Row8, s.Grid_West_Col13, s.Grid_West_Col8, s.Grid_South_Row13,
                s.Grid_South_Row8, s.Grid_East_Col13, s.Grid_East_Col8})
    m += " " + std::to_string(v);
  line("derived" + m);
  line("objects " + std::to_string(s.Object_Count) + "/" + std::to_string(s.Object_Cap) + "/" +
       std::to_string(s.Objects.Allocated()) + " id " + std::to_string(s.Object_Id_Counter));
  // Work_A, Work_B and Work_C follow "w" with no separators.
  for (int32_t i = 1; i <= s.Object_Count; ++i) {
    const T_Object& o = s.Objects[i];
    line(" o" + std::to_string(i) + " " + std::to_string(o.Object_Id) + " " + std::to_string(o.First_Point) + "-" +
         std::to_string(o.Last_Point) + " n" + std::to_string(o.Point_Count) + " w" + std::to_string(o.Work_A) +
         std::to_string(o.Work_B) + std::to_string(o.Work_C) + " " + Dump_Attr(o.Attr));
  }
  line("points " + std::to_string(s.Points_Used) + "/" + std::to_string(s.Point_Cap) + "/" +
       std::to_string(s.Points.Allocated()));
  // Prev and Next are point slot numbers, and 0 ends the chain, as the sample project and
  // Lengthen_Object build it.
  for (int32_t i = 1; i <= s.Points_Used; ++i) {
    const T_Point& p = s.Points[i];
    line(" p" + std::to_string(i) + " " + std::to_string(p.Prev) + " " + std::to_string(p.Next) + " " + Hex(p.X) +
         " " + Hex(p.Y));
  }
  line("lod " + std::to_string(s.Lod_Area_Count) + "/" + std::to_string(s.Lod_Area_Cap) + "/" +
       std::to_string(s.Lod_Areas.Allocated()));
  for (int32_t i = 1; i <= s.Lod_Area_Count; ++i) {
    const T_Lod_Area& a = s.Lod_Areas[i];
    std::string l = " " + Dump_Key(a.Key) + " [" + a.Texte + "] " + std::to_string(a.Fill_1x1) + " " +
                    std::to_string(a.Attrib) + " " + Hex(a.Alti) + " " + std::to_string(a.Invert_Mask) + " " +
                    std::to_string(a.Invert_Mask_Value) + " " + std::to_string(a.Custom) + " " +
                    std::to_string(a.Land_Class_Opt) + " " + std::to_string(a.Land_Class) + " " +
                    std::to_string(a.Layer);
    for (const std::string& t : a.Textures) l += " [" + t + "]";
    line(l);
  }
  line("excl " + std::to_string(s.Excl_Area_Count) + "/" + std::to_string(s.Excl_Area_Cap) + "/" +
       std::to_string(s.Excl_Areas.Allocated()));
  for (int32_t i = 1; i <= s.Excl_Area_Count; ++i) {
    std::string l = " " + Dump_Key(s.Excl_Areas[i].Key) + " ";
    // Each layer byte is printed as its decimal digits with no separator, so the sample's single
    // set byte shows as one 1 among the 0s.
    for (uint8_t v : s.Excl_Areas[i].Excl_Layer) l += std::to_string(v);
    line(l);
  }
  line("lod8 " + std::to_string(s.Lod8_Cell_Count) + "/" + std::to_string(s.Lod8_Cell_Cap) + "/" +
       std::to_string(s.Lod8_Cells.Allocated()));
  for (int32_t i = 1; i <= s.Lod8_Cell_Count; ++i) {
    const T_Lod8_Cell& c = s.Lod8_Cells[i];
    line(" " + std::to_string(c.Col8) + "," + std::to_string(c.Row8) + " " + std::to_string(c.Attrib) + " " +
         Hex(c.Alti));
  }
  // Pass 0 prints the LC cells and pass 1 the WC cells, in the same layout.
  for (int w = 0; w < 2; ++w) {
    const Arr1<T_Class_Cell>& a = w ? s.WC_Cells : s.LC_Cells;
    int32_t count = w ? s.WC_Cell_Count : s.LC_Cell_Count, cap = w ? s.WC_Cell_Cap : s.LC_Cell_Cap;
    line(std::string(w ? "wc " : "lc ") + std::to_string(count) + "/" + std::to_string(cap) + "/" +
         std::to_string(a.Allocated()));
    for (int32_t i = 1; i <= count; ++i) line(" " + Dump_Key(a[i].Key) + " " + std::to_string(a[i].Class));
  }
  line("images " + std::to_string(s.Image_Count) + "/" + std::to_string(s.Image_Cap) + "/" +
       std::to_string(s.Images.Allocated()));
  for (int32_t i = 1; i <= s.Image_Count; ++i) {
    const T_Placed_Image& im = s.Images[i];
    std::string l = " " + std::to_string(im.In_Use) + " " + std::to_string(im.Image_Id) + " [" + im.Texture_File +
                    "] " + std::to_string(im.Bmp_Width) + "x" + std::to_string(im.Bmp_Height) + " " + Hex(im.X1) +
                    " " + Hex(im.Y1) + " " + Hex(im.X2) + " " + Hex(im.Y2);
    for (const std::string& t : im.Season_Textures) l += " [" + t + "]";
    line(l);
  }
  line("alt " + std::to_string(s.Alt_Point_Count) + "/" + std::to_string(s.Alt_Point_Cap) + "/" +
       std::to_string(s.Alt_Points.Allocated()) + " mesh " + std::to_string(s.Mesh_Lod) + " " +
       std::to_string(s.Mesh_Confirmed));
  for (int32_t i = 1; i <= s.Alt_Point_Count; ++i) {
    const T_Alt_Point& p = s.Alt_Points[i];
    line(" " + std::to_string(p.In_Use) + " " + Hex(p.Alt) + " " + Hex(p.X) + " " + Hex(p.Y));
  }
  return d;
}

// Appends `extra` points to the end of object `object`'s chain (a long line, for reads that
// take steps).
inline void Lengthen_Object(int32_t object, int32_t extra) {
  // The object must already have a vertex. The new points hang off Last_Point, and First_Point is
  // not changed.
  T_Object& o = St.Objects[object];
  int32_t last = o.Last_Point;
  int32_t n = St.Points_Used;
  // Storage grows to the exact new total while keeping the existing points. Point_Cap is set to
  // match, so the dump's cap equals the new total.
  St.Points.Redim_Preserve(n + extra);
  St.Point_Cap = n + extra;
  for (int32_t k = 0; k < extra; ++k) {
    ++n;
    // X cycles through 10..1009 and Y steps by one every 1000 points: k = 1234 gives (244, 21).
    // Each new point links back to the old tail and has Next 0.
    St.Points[n] = T_Point{last, 0, 10.0 + k % 1000, 20.0 + k / 1000};
    // The old tail is pointed forward to the new slot, so the chain stays linked both ways.
    St.Points[last].Next = n;
    last = n;
  }
  o.Last_Point = last;
  o.Point_Count += extra;
  // Points_Used ends at the last slot filled, which is the old count plus extra.
  St.Points_Used = n;
}

// A small project that uses every record: negative and fractional numbers, a chain whose
// slots are out of order with deleted slots, a deleted placed image and altitude point.
inline void Make_Sample_Project(const std::string& project_file) {
  // The arrays are reset first, so what follows fills an empty project and the slot numbers used
  // below start from the beginning.
  Project_Arrays_Reset();
  State& s = St;
  s.Project_Is_Open = 1;
  s.Project_File = project_file;
  s.Map_Bitmap = "/maps/carte 1.bmp";
  s.Map_Width = 4000;
  s.Map_Height = 3000;
  s.Raw_Dir = "/raw";
  s.Class_Bgl_Dir = "/out/class";
  s.Bgl_Name = "Test.bgl";
  s.Bgl_Name_Excl = "TestExcl.bgl";
  s.Use_Raw_Files = 1;
  s.Reuse_Raw_Files = 0;
  s.Alt_Unit = 1;
  s.Delta_Alt = 12.5f;
  s.Sim_Target = 1;
  s.Tile_Count = 4;
  s.Tiles_Across = 2;
  s.Tiles_Down = 2;
  s.Cal_NW_Lat = 48.9;
  s.Cal_NW_Lon = 2.2;
  s.Cal_SE_Lat = 48.7;
  s.Cal_SE_Lon = 2.5;
  s.Cal_NW_X = 100;
  s.Cal_NW_Y = 120;
  s.Cal_SE_X = 3900;
  s.Cal_SE_Y = 2880;
  s.Cal_NW_Set = 1;
  s.Cal_SE_Set = 1;
  s.Map_North_Lat = 48.906;
  s.Map_West_Lon = 2.1842;
  s.Map_South_Lat = 48.6899;
  s.Map_East_Lon = 2.5079;
  s.Grid_North_Lat = 48.9111328125;
  s.Grid_West_Lon = 2.1826171875;
  s.Grid_South_Lat = 48.6804;
  s.Grid_East_Lon = 2.5195;
  // Negative and fractional pixel bounds that are exact binary fractions, so Hex shows them
  // without rounding.
  s.Grid_West_X = -35.25;
  s.Grid_North_Y = -4.5;
  s.Grid_East_X = 4012.125;
  s.Grid_South_Y = 3020;
  s.NW_Row8 = 116;
  s.NW_Col8 = 388;
  s.SE_Row8 = 117;
  s.SE_Col8 = 389;
  s.NW_Row13 = 3;
  s.NW_Col13 = 30;
  s.SE_Row13 = 31;
  s.SE_Col13 = 10;
  s.Grid_North_Row13 = 2;
  s.Grid_North_Row8 = 116;
  s.Grid_West_Col13 = 29;
  s.Grid_West_Col8 = 388;
  s.Grid_South_Row13 = 0;
  s.Grid_South_Row8 = 118;
  s.Grid_East_Col13 = 11;
  s.Grid_East_Col8 = 389;

  // Object 2: three vertices in slots 4, 2, 5 (slots 1 and 3 deleted).
  for (int k = 0; k < 5; ++k) Point_Add();
  int32_t o2 = Object_Add();
  T_Object& a = s.Objects[o2];
  a.Attr = New_Object_Attr();
  // The literal is split because a \x escape takes every following hex digit, and the "a" of "ans"
  // would otherwise join \xa9.
  a.Attr.Text = "Route d'Orl\xc3\xa9" "ans";
  a.Attr.Imbrication = "ABC_1";
  a.Attr.Textures[0] = "tex0.bmp";
  a.Attr.Alti = 152.5;
  a.Attr.Alt_Coast = -3.75;
  a.First_Point = 4;
  a.Last_Point = 5;
  a.Point_Count = 3;
  s.Points[4] = {0, 2, 1200.5, 800};
  s.Points[2] = {4, 5, -12.25, 0.125};
  s.Points[5] = {2, 0, 3999, 2999.75};
  s.Points[1] = {0, 0, 7, 7};
  s.Points[3] = {0, 0, 8, 8};
  // Object 3: no vertex, every switch away from its new-object value.
  ++s.Object_Id_Counter;  // id 2 was deleted
  int32_t o3 = Object_Add();
  T_Obj_Attr& b = s.Objects[o3].Attr;
  b.Attrib = 1;
  b.Alti = -9999;
  b.Surf_Shore = 2;
  b.Largeur = 12;
  b.Line_Texture = -1;
  b.Land_On_Right = 1;
  b.Fermer_Line = 0;
  b.Layer = 63;
  // The dump's brackets make any loss of these blanks visible.
  b.Text = "  leading blanks";
  b.Alt_Coast = 0.5;
  b.Linked_Image = 2;
  b.Lwm_Vtp2 = 2;
  b.Land_Class_Opt = 1;
  b.Land_Class = 254;
  b.Textures[5] = "last.bmp";
  b.Layer_Vtp2 = 63;
  b.Drive_Right = 0;
  b.Line_Night = 1;
  b.Layer_Scasm = 5;
  b.Vtp1_Line = 1;
  b.Effil_Deb = 1;
  b.Effil_Fin = 1;
  b.Vtp1_Spec_Nor = 0;
  b.Flip_Vtp1_Texture = 0;

  int32_t l = Lod_Area_Add();
  T_Lod_Area& la = s.Lod_Areas[l];
  la = New_Lod_Area({400, 117, 5, 31});
  la.Attrib = 2;
  la.Custom = 1;
  la.Textures[2] = "herbe.bmp";
  // Two blanks inside and one at the end, both visible between the dump's brackets.
  la.Texte = "note with  two blanks ";

  int32_t e = Excl_Area_Add();
  s.Excl_Areas[e] = New_Excl_Area({401, 118, 0, 7});
  // Only one layer byte is set, so the dump's digit run holds a single 1.
  s.Excl_Areas[e].Excl_Layer[100] = 1;

  int32_t c8 = Lod8_Cell_Add();
  s.Lod8_Cells[c8] = New_Lod8_Cell(401, 118);
  s.Lod8_Cells[c8].Attrib = 1;
  s.Lod8_Cells[c8].Alti = 35.25;

  s.LC_Cells[LC_Cell_Add()] = {{388, 116, 31, 3}, 0};
  s.LC_Cells[LC_Cell_Add()] = {{389, 117, 1, 2}, 135};
  s.WC_Cells[WC_Cell_Add()] = {{389, 117, 2, 2}, 254};

  // The deleted image keeps a texture name, so a deleted slot still carries data that the dump
  // shows.
  int32_t i1 = Image_Add();
  s.Images[i1].In_Use = 0;
  s.Images[i1].Texture_File = "gone.bmp";
  int32_t i2 = Image_Add();
  T_Placed_Image& im = s.Images[i2];
  im.In_Use = 1;
  im.Texture_File = "photo.bmp";
  im.Season_Textures[4] = "hiver.bmp";
  im.Bmp_Width = 256;
  im.Bmp_Height = 128;
  im.X1 = 10.5;
  im.Y1 = 20;
  im.X2 = 265.5;
  im.Y2 = 147;

  // The In_Use set here is replaced by the whole-record assignments below. Slot 2 ends with In_Use
  // 0.
  for (int k = 0; k < 3; ++k) {
    int32_t p = Alt_Point_Add();
    s.Alt_Points[p].In_Use = 1;
  }
  s.Alt_Points[1] = {1, 300, 400, 120.5f};
  s.Alt_Points[2] = {0, 1, 1, 9};
  s.Alt_Points[3] = {1, 0.75, 2000, -3.25f};
  s.Mesh_Lod = 3;
  s.Mesh_Confirmed = 1;
}

}  // namespace vx::test
