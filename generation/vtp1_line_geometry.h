#pragma once
// VTP1 lines: bands of textured tiles laid along line objects. The preparation selects and
// cleans the lines; the tiling cuts each segment's band (mitred at the joins, thin at a
// tapered end) into tiles Subdiv times as long as the band is wide; the tile polygons are
// then brought back to map pixels and cut at the LOD13 cell lines.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "generation/gen_state.h"

namespace vx {

// How far a band corner may lie from the line, in half-widths of the band (two widths, the
// usual mitre limit of line drawing): a join whose mitre would reach farther is bevelled.
inline constexpr double Vtp1_Mitre_Limit = 4;

struct T_Vtp1_Segment {
  int32_t Segment_Id = 0;
  double Start_Left_X = 0, Start_Left_Y = 0, Start_Right_X = 0, Start_Right_Y = 0;
  double End_Left_X = 0, End_Left_Y = 0, End_Right_X = 0, End_Right_Y = 0;
  double Angle_1 = 0, Angle_2 = 0;
  double Origin_X = 0, Origin_Y = 0;
  double Start_Y = 0, End_Y = 0;
  // A bevelled join puts the outer corner of the neighbouring segment between the right
  // and the left corner of this end: the piece then also covers the bevel, so the band
  // stays closed.
  int16_t Start_Bevel = 0, End_Bevel = 0;
  double Start_Bevel_X = 0, Start_Bevel_Y = 0, End_Bevel_X = 0, End_Bevel_Y = 0;
  int32_t First_Tile = 0, Last_Tile = -1;
};

struct T_Vtp1_Tile {
  int16_t Is_First = 0, Is_Last = 0;
  int16_t Subdiv = 4;
  int16_t V_Length = 256;
  int16_t Variant = 1;
  int16_t Sub_Variant = 1;
  T_Work_Point Corner[5];  // 1..4: (left, Y1), (right, Y1), (left, Y2), (right, Y2)
  int32_t First_Poly = 0, Last_Poly = -1;
};

struct T_Vtp1_Tile_Poly {
  int32_t Tile = 0;
  int32_t First_Point = 0, Last_Point = -1;
};

// The line hierarchy; every array is 1-based (element 0 unused). A line's First_Point ..
// Last_Point name its segments and Point_Count their number.
struct Vtp1_Hierarchy {
  std::vector<T_Work_Object> Vtp1_Lines{T_Work_Object{}};
  std::vector<T_Vtp1_Segment> Vtp1_Segments{T_Vtp1_Segment{}};
  std::vector<T_Vtp1_Tile> Vtp1_Tiles{T_Vtp1_Tile{}};
  std::vector<T_Vtp1_Tile_Poly> Vtp1_Tile_Polys{T_Vtp1_Tile_Poly{}};
  std::vector<T_Work_Point> Vtp1_Tile_Points{T_Work_Point{}};
  int32_t Line_Count() const { return static_cast<int32_t>(Vtp1_Lines.size()) - 1; }
  // Empties every level, keeping the room (for the next line of a line-at-a-time run).
  void Clear();
};
extern Vtp1_Hierarchy Vh;

// The preparation's lines (Work_C 1 when reversed) and their points, 1-based.
struct Vtp1_Source {
  std::vector<T_Work_Object> Lines{T_Work_Object{}};
  std::vector<T_Work_Point> Points{T_Work_Point{}};
};
extern Vtp1_Source Vtp1_Src;

// The uniform draw in [0, 1) of the tiles' variants. Seeded from the clock unless a test
// installs its own; an empty function restores the clock-seeded one.
void Vtp1_Set_Random(std::function<double()> source);
double Vtp1_Random();

// Selection, cleaning and tiling of the project's VTP1 lines, then the tile polygons back
// in map pixels, cut at the LOD13 cell lines: the whole hierarchy at once.
void Vtp1_Lines_Prepare();
// The preparation's first steps: the project's VTP1 lines, cleaned, closed and oriented,
// into Vtp1_Src. False when there is none.
bool Vtp1_Lines_Select();
// The same a line at a time, so that a run that stops early cleans no more lines than it
// tiles. Start sets the captions, empties Vtp1_Src and names the lines without width (false
// when the project holds no object); each Next appends the next selected line to Vtp1_Src
// (false when none is left).
class Vtp1_Line_Selection {
 public:
  bool Start();
  bool Next();

 private:
  static bool Candidate(const T_Object& ob);
  int32_t next_ = 2;
  std::vector<T_Work_Point> points_;
};
// Tiles every prepared line. A line that cannot be cut is left out with a message naming
// its object, the vertex and the reason; the others are tiled.
void Vtp1_Lines_Tile();
// How a line-at-a-time run tiles: as the whole run does; the shapes only, drawing no
// column (no random draw is spent) but naming the lines left out; or with the columns and
// without naming the lines left out (a second run over lines already named).
enum class Vtp1_Tiling { Full, Shapes_Only, Quiet };
// The same a line at a time: each line of Vtp1_Src tiled is appended to Vh.
class Vtp1_Line_Tiler {
 public:
  explicit Vtp1_Line_Tiler(Vtp1_Tiling mode = Vtp1_Tiling::Full);
  void Tile(int32_t i);

 private:
  Vtp1_Tiling mode_;
  double mpp_y_ = 0, mpp_x_ = 0;
  std::map<int16_t, int16_t> types_;  // catalogue types read so far
};
// The tile polygons of Vh back in map pixels, cut at the LOD13 cell lines and grouped again
// under their tiles. `caption` shows the cut's step in the status caption; `release` frees
// working sets A and B afterwards (a line-at-a-time run keeps their room for the next).
void Vtp1_Tiles_To_Cells(bool caption, bool release);
// Its two steps: the cut, which leaves the pieces in working set A (each with its tile in
// Work_B), and the regrouping of those pieces under their tiles (then drawn). The cut names
// a line reaching past the edge of the world unless `name_cut_off` is false (a second run
// over lines already named).
void Vtp1_Tiles_Cut(bool caption, bool name_cut_off = true);
void Vtp1_Cut_Regroup();

// Left and right points at w/2 metres of the travel from a to b, through a (at_end 0) or b.
void Band_Offset_Points(double w, const T_Work_Point& a, const T_Work_Point& b, int16_t at_end, double& left_x,
                        double& left_y, double& right_x, double& right_y);
void Vector_Angle_Parts(double dx, double dy, double& a1, double& a2);
// The segment's band piece in its frame: start right, [start bevel], start left, end left,
// [end bevel], end right.
std::vector<T_Work_Point> Vtp1_Segment_Piece(const T_Vtp1_Segment& s);
void Vector_Rotate_Twice(double a1, double a2, double dx, double dy, double& x, double& y);

// Cuts the rest of the segment's quadrilateral (set A object 1) at y = c: the part below c
// ends as set B object 1, the rest as set A object 1. Returns nullptr, or the text that
// says why the cut failed (the caller names the line).
const char* Vtp1_Quad_Cut(double c);

void Vtp1_Lines_Debug_Draw();

// Calls visit(line, segment, tile, tile polygon) for every tile polygon, in hierarchy order.
template <typename Visit>
void Vtp1_For_Each_Tile_Poly(Visit&& visit) {
  for (int32_t l = 1; l <= Vh.Line_Count(); ++l) {
    const T_Work_Object& line = Vh.Vtp1_Lines[static_cast<std::size_t>(l)];
    for (int32_t s = line.First_Point; s <= line.Last_Point; ++s) {
      const T_Vtp1_Segment& seg = Vh.Vtp1_Segments[static_cast<std::size_t>(s)];
      for (int32_t t = seg.First_Tile; t <= seg.Last_Tile; ++t) {
        const T_Vtp1_Tile& tile = Vh.Vtp1_Tiles[static_cast<std::size_t>(t)];
        for (int32_t p = tile.First_Poly; p <= tile.Last_Poly; ++p) visit(l, s, t, p);
      }
    }
  }
}

// Empties the hierarchy and the preparation's arrays.
void Vtp1_Release();

}  // namespace vx
