#pragma once
// What the window benchmarks share: an offscreen application and a large test map.
#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/grid.h"
#include "core/state.h"
#include "imaging/map_import.h"
#include "platform/files.h"
#include "platform/ui/progress.h"

namespace vx::bench {

// A map of side x side pixels whose grid of cells x cells LOD13 cells starts at
// (north, west) on the map's top-left pixel and covers it whole; the calibration points
// are the grid's corners.
inline void Square_Grid_Calibrate(double north, double west, int32_t cells, int32_t side) {
  St.Grid_North_Lat = north;
  St.Grid_West_Lon = west;
  St.Grid_South_Lat = north - cells * Lod13_Height;
  St.Grid_East_Lon = west + cells * Lod13_Width;
  St.Grid_West_X = 0;
  St.Grid_North_Y = 0;
  St.Grid_East_X = side;
  St.Grid_South_Y = side;
  St.Cal_NW_X = 0;
  St.Cal_NW_Y = 0;
  St.Cal_SE_X = side;
  St.Cal_SE_Y = side;
  St.Cal_NW_Lat = St.Grid_North_Lat;
  St.Cal_NW_Lon = St.Grid_West_Lon;
  St.Cal_SE_Lat = St.Grid_South_Lat;
  St.Cal_SE_Lon = St.Grid_East_Lon;
}

// Appends a point at (x, y) after the last point of object obj.
inline void Point_Chain_Append(int32_t obj, double x, double y) {
  const int32_t p = Point_Add();
  T_Object& o = St.Objects[obj];
  St.Points[p].X = x;
  St.Points[p].Y = y;
  St.Points[p].Prev = o.Point_Count > 0 ? o.Last_Point : 0;
  if (o.Point_Count > 0)
    St.Points[o.Last_Point].Next = p;
  else
    o.First_Point = p;
  o.Last_Point = p;
  ++o.Point_Count;
}

inline QApplication& Offscreen_App() {
  static int argc = 1;
  static char name[] = "vexmoria_bench";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *app;
}

// A square map bitmap of `bits` (8 or 24) per pixel, with a pattern that differs from row
// to row so that no two tiles are alike.
inline void Write_Map(const std::string& path, int32_t side, unsigned bits) {
  const uint64_t stride = (static_cast<uint64_t>(side) * bits / 8 + 3) / 4 * 4;
  const uint32_t table = bits == 8 ? 1024 : 0;
  const uint64_t off = 54 + table, size = off + stride * static_cast<uint64_t>(side);
  std::vector<uint8_t> head(off, 0);
  auto put = [&](std::size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) head[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  head[0] = 'B';
  head[1] = 'M';
  put(2, static_cast<uint32_t>(size), 4);
  put(10, static_cast<uint32_t>(off), 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(side), 4);
  put(22, static_cast<uint32_t>(side), 4);
  put(26, 1, 2);
  put(28, bits, 2);
  put(34, static_cast<uint32_t>(stride * static_cast<uint64_t>(side)), 4);
  for (uint32_t i = 0; i < table / 4; ++i) put(54 + 4 * i, (i * 0x010305u) & 0xFFFFFFu, 4);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  std::vector<uint8_t> row(stride);
  for (int32_t y = 0; y < side; ++y) {
    for (uint64_t i = 0; i < stride; ++i) row[i] = static_cast<uint8_t>((i / 7) ^ (static_cast<uint64_t>(y) / 5));
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
}

// A fresh program folder `name` under the temporary folder whose project is a square map
// of `side` pixels cut into its tiles by the real import; returns the folder.
inline std::string Tiled_Map_Folder(const std::string& name, int32_t side, unsigned bits) {
  const std::string dir = (std::filesystem::temp_directory_path() / name).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/Temp");
  St = State{};
  Set_App_Dir(dir);
  St.App_Dir = dir;
  St.Tile_Size = 2000;
  const std::string map = dir + "/map.bmp";
  Write_Map(map, side, bits);
  int16_t err = 1;
  Map_Bmp_Import(Main_Progress(), map, err);
  std::filesystem::remove(map);
  if (err != 0) {
    std::fprintf(stderr, "the import refused the map\n");
    std::abort();
  }
  const int16_t tiles = static_cast<int16_t>((side + St.Tile_Size - 1) / St.Tile_Size);
  St.Map_Width = side;
  St.Map_Height = side;
  St.Tiles_Across = tiles;
  St.Tiles_Down = tiles;
  St.Tile_Count = static_cast<int16_t>(tiles * tiles);
  return dir;
}

}  // namespace vx::bench
