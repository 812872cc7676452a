#pragma once
// The large project of the project-file benchmarks: 20,000 objects of 50 points, 2,000
// exclusion areas and 10,000 class cells (about 41 MB of text), always the same for a seed.
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "core/state.h"

namespace vx::bench {

// Map pixels as the editor makes them: half typed or snapped (few digits), half computed
// through the view transform (full precision).
inline double Pixel(std::mt19937_64& rng, bool computed) {
  double v = std::uniform_real_distribution<double>(0, 40000)(rng);
  return computed ? v : std::round(v * 1000) / 1000;
}

// Fills the state block with an open project of that size, saved as `project_file` in
// program folder `app_dir`.
inline void Make_Large_Project(const std::string& app_dir, const std::string& project_file, int objects,
                               int points_each, int excl_areas, int class_cells, uint64_t seed = 42) {
  St = State{};
  St.App_Dir = app_dir;
  Project_Arrays_Reset();
  St.Project_Is_Open = 1;
  St.Project_File = project_file;
  St.Map_Bitmap = "/maps/large.bmp";
  St.Map_Width = 40000;
  St.Map_Height = 40000;
  St.Cal_NW_Lat = 49.1;
  St.Cal_NW_Lon = 1.9;
  St.Cal_SE_Lat = 48.4;
  St.Cal_SE_Lon = 2.8;
  St.Cal_NW_X = 100;
  St.Cal_NW_Y = 100;
  St.Cal_SE_X = 39900;
  St.Cal_SE_Y = 39900;
  std::mt19937_64 rng(seed);
  for (int i = 0; i < objects; ++i) {
    int32_t o = Object_Add();
    T_Object& obj = St.Objects[o];
    obj.Attr = New_Object_Attr();
    obj.Attr.Text = "road " + std::to_string(i);
    obj.Attr.Textures[0] = "asphalt.bmp";
    for (int k = 0; k < points_each; ++k) {
      int32_t p = Point_Add();
      bool computed = (k & 1) != 0;
      St.Points[p].X = Pixel(rng, computed);
      St.Points[p].Y = Pixel(rng, computed);
      if (k == 0) {
        St.Objects[o].First_Point = p;
      } else {
        St.Points[p].Prev = p - 1;
        St.Points[p - 1].Next = p;
      }
      St.Objects[o].Last_Point = p;
      ++St.Objects[o].Point_Count;
    }
  }
  for (int i = 0; i < excl_areas; ++i)
    St.Excl_Areas[Excl_Area_Add()] =
        New_Excl_Area({static_cast<int16_t>(300 + i / 1024), 100, static_cast<int16_t>(i % 32),
                       static_cast<int16_t>((i / 32) % 32)});
  for (int i = 0; i < class_cells; ++i) {
    T_Class_Cell c{{static_cast<int16_t>(380 + i / 1024), 110, static_cast<int16_t>(i % 32),
                    static_cast<int16_t>((i / 32) % 32)},
                   static_cast<uint8_t>(i % 200)};
    if (i % 2)
      St.WC_Cells[WC_Cell_Add()] = c;
    else
      St.LC_Cells[LC_Cell_Add()] = c;
  }
}

inline void Make_Full_Size_Project(const std::string& app_dir, const std::string& project_file) {
  Make_Large_Project(app_dir, project_file, 20000, 50, 2000, 10000);
}

}  // namespace vx::bench
