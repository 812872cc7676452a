#include "generation/line_clean.h"

#include "generation/shorelines.h"

namespace vx {

int32_t Line_Points_Clean(const T_Object& ob, std::vector<T_Work_Point>& r) {
  Object_Chain(ob, r);
  const bool closed = Line_Is_Closed(ob.Attr);
  int32_t m = Line_Clean(r, static_cast<int32_t>(r.size()) - 1, closed);
  if (m < 2) return 0;
  r.resize(static_cast<std::size_t>(m) + 1);
  if (closed) {
    r.push_back(r[1]);
    ++m;
  }
  return m;
}

}  // namespace vx
