/*
 * Turns an object's vertices into the cleaned point list the line generators lay along, and hands
 * such a list to set A, cut at the edge of the world.
 */
#include "generation/line_clean.h"

#include <string>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "generation/cell_cut.h"
#include "generation/shorelines.h"

namespace vx {

int32_t Line_Points_Clean(const T_Object& ob, std::vector<T_Work_Point>& r) {
  Object_Chain(ob, r);
  const bool closed = Line_Is_Closed(ob.Attr);
  // r[0] is unused, so the count handed to Line_Clean is size - 1.
  int32_t m = Line_Clean(r, static_cast<int32_t>(r.size()) - 1, closed, Clean_Rule::Laid_Line);
  if (m < 2) return 0;
  // Drops the points left behind past the last kept one, so that r ends at r[m].
  r.resize(static_cast<std::size_t>(m) + 1);
  if (closed) {
    // Closing repeats the first kept point r[1] at the end, so the count grows by one.
    r.push_back(r[1]);
    ++m;
  }
  return m;
}

void Work_A_Append_Within_World(const T_Object& ob, const std::vector<T_Work_Point>& r, int32_t n) {
  bool cut_off = false;
  // The pointer starts at r[1], which skips the unused r[0].
  const auto parts = Chain_Within_World(r.data() + 1, n, cut_off);
  if (cut_off)
    Msg_Extra(parts.empty() ? msg::Wholly_Beyond_World_Edge : msg::Beyond_World_Edge,
              "#" + std::to_string(ob.Object_Id) + (ob.Attr.Text.empty() ? "" : " " + ob.Attr.Text));
  T_Work_Object w;
  w.Object_Id = ob.Object_Id;
  w.Attr = std::make_shared<const T_Obj_Attr>(ob.Attr);
  // Each piece left inside the world becomes its own entry, and all of them share the object's id
  // and one copy of its attributes.
  for (const auto& part : parts) Work_A_Append(w, part.data(), static_cast<int32_t>(part.size()));
}

}  // namespace vx
