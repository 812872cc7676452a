#pragma once
// A realistic region for the generation tests and benchmarks, always the same for a seed and
// a scale: a 20000 x 20000 pixel map over 2 x 2 degrees (46 N 6 E to 44 N 8 E) with
// meandering roads and rivers (wide, lit and VTP1 lines), lakes (some with an island),
// fjord coastlines, VTP1 and VTP2 polygons, altitude points, land-class, water-class and
// exclusion cells. At scale 1 it holds 20,000 lines of 50-500 points, 2,000 lakes,
// 50 coastlines of 5,000 points and 500 VTP polygons (about 6 M points); every count but
// the points per object is multiplied by the scale. Last come, in a few dozen slots of
// their own and at every scale alike, the awkward objects of a real region: hairpins, spurs,
// closed lines, touching rings, objects on the cell lines and a coastline from the map's edge.
// Plain code (no test framework, no Qt), so that both the tests and the benchmarks use it.
#include <cstdint>
#include <string>
#include <vector>

namespace vx::scene {

inline constexpr int32_t Map_Side = 20000;

struct Scene_Options {
  double scale = 1;
  uint64_t seed = 2029;
  // Folder of the generated BGL files (Bgl_Name, Bgl_Name_Excl, Class_Bgl_Dir, Raw_Dir);
  // empty leaves those parameters as they are.
  std::string output_dir;
  // Base name of the BGL files in output_dir.
  std::string bgl_base = "Region";
  // Latitude of the map's north edge; the map spans 2 degrees southward from it.
  double north = 46;
};

// The object indexes (in St.Objects) of each kind, in the order they were made.
struct Scene {
  std::vector<int32_t> wide_lines;  // roads and rivers: shorelines only
  std::vector<int32_t> lit_lines;   // lit roads: night lights and shorelines
  std::vector<int32_t> vtp1_lines;  // textured VTP1 lines
  std::vector<int32_t> lakes;       // LWM water polygons; some with a shore
  std::vector<int32_t> islands;     // LWM land polygons, each inside a lake
  std::vector<int32_t> coastlines;  // open coastlines
  // Coastlines as real shores draw them against the grid: ends exactly on an LOD13 parallel,
  // within 0.1 px of a meridian, a stretch along an LOD8 line, 40 small hooks back across a
  // meridian, one closed round an island, and two a few pixels apart.
  std::vector<int32_t> edge_coastlines;
  // Lines as mountain roads and town streets draw them: switchbacks and hairpins (turns of
  // 150 to 179 degrees, segments of 10 to 60 pixels), out-and-back spurs (A,B,C,B, and
  // A,B,C,D back half-way), and closed lines (ring roads, closed VTP1 lines drawn back to
  // their start, loops closed by hand: open lines whose last point is their first).
  std::vector<int32_t> hairpin_lines;
  std::vector<int32_t> spur_lines;
  std::vector<int32_t> closed_lines;
  // Rings that touch: lakes sharing an edge or a vertex with each other, a lake along a
  // coastline (the coastline is in edge_coastlines), islands touching their lake's shore,
  // VTP polygons sharing an edge with a lake.
  std::vector<int32_t> touching_lakes;    // LWM water polygons
  std::vector<int32_t> touching_islands;  // LWM land polygons, each touching its lake
  std::vector<int32_t> touching_vtp;      // VTP1 and VTP2 polygons
  // Objects with points exactly on LOD13 and LOD8 lines and edges along them: a lake, a
  // VTP1 and a VTP2 polygon, a VTP1 line and a road.
  std::vector<int32_t> grid_polys;
  std::vector<int32_t> grid_lines;
  // A coastline starting on the map's west edge (in edge_coastlines too): the only point of
  // the region not strictly inside the map.
  int32_t map_edge_coast = 0;
  std::vector<int32_t> vtp1_polys;  // VTP1 polygons with their own textures
  std::vector<int32_t> vtp2_polys;  // VTP2 polygons of a land class
  int64_t points = 0;               // every point of every object
};

// Number of objects of a kind at `scale` for `full` at scale 1 (rounded up: a small scene
// keeps at least one of each kind present at full size).
int32_t Scaled_Count(int32_t full, double scale);

// Replaces the open project's arrays by the scene (as the project reader fills them), sets the
// calibration, its derived grid and the project parameters, and marks the project open. The
// program's settings (App_Dir, language, ...) stay as they are.
Scene Scene_Make(const Scene_Options& options);

// Writes a square map bitmap of `side` pixels, `bits` 8 or 24 per pixel, with a light pattern
// that differs from tile to tile. false when it cannot be written.
bool Scene_Map_Write(const std::string& path, int32_t side, unsigned bits);

// Writes the open project (the scene) as project file `project_file` through the project
// writer, over the map `map_file` (a 20000 x 20000 bitmap of `bits` per pixel written there
// unless `write_map` is false). false with `problem` when a file cannot be written.
bool Scene_Project_Write(const std::string& project_file, const std::string& map_file, unsigned bits,
                         bool write_map, std::string& problem);

}  // namespace vx::scene
