#include "generation/line_clean.h"

#include "core/geometry.h"
#include "core/state.h"
#include "generation/polygon_prep.h"

namespace vx {
namespace {

void Copy_Line_Chain(const T_Object& ob, std::vector<T_Work_Point>& r) {
  r.assign(1, T_Work_Point{});
  int32_t p = ob.First_Point;
  while (static_cast<int32_t>(r.size()) - 1 < ob.Point_Count && p >= 1 && p <= St.Points_Used) {
    r.push_back(T_Work_Point{St.Points[p].X, St.Points[p].Y});
    if (p == ob.Last_Point) break;
    p = St.Points[p].Next;
  }
}

// Removes inner points exactly on the line through the kept point before them and the
// point after them; the two ends stay.
int32_t Open_Remove_Collinear(std::vector<T_Work_Point>& r, int32_t m) {
  int32_t out = 1;
  for (int32_t j = 2; j < m; ++j) {
    const T_Work_Point& a = r[static_cast<std::size_t>(out)];
    const T_Work_Point& b = r[static_cast<std::size_t>(j)];
    const T_Work_Point& c = r[static_cast<std::size_t>(j) + 1];
    if (Perp_Foot_Position(a.X, a.Y, b.X, b.Y, c.X, c.Y) == 0) continue;
    r[static_cast<std::size_t>(++out)] = b;
  }
  r[static_cast<std::size_t>(++out)] = r[static_cast<std::size_t>(m)];
  return out;
}

}  // namespace

bool Line_Is_Closed(const T_Obj_Attr& attr) { return attr.Surf_Shore != 3 && attr.Fermer_Line == 1; }

int32_t Line_Points_Clean(const T_Object& ob, std::vector<T_Work_Point>& r) {
  Copy_Line_Chain(ob, r);
  int32_t m = Ring_Remove_Repeats(r, static_cast<int32_t>(r.size()) - 1);
  if (m < 2) return 0;
  const bool closed = Line_Is_Closed(ob.Attr);
  if (m >= 3) m = closed ? Ring_Remove_Collinear(r, m) : Open_Remove_Collinear(r, m);
  if (m < 2) return 0;
  r.resize(static_cast<std::size_t>(m) + 1);
  if (closed) {
    r.push_back(r[1]);
    ++m;
  }
  return m;
}

}  // namespace vx
