/*
 * Draws the placed textures and manages the editing of the selected one. Each in-use texture is
 * stretched from its whole bitmap into the view rectangle between its two converted corners. Four
 * line controls of the surface form a frame, placed either on the selected texture's stored
 * rectangle or on the drag's working rectangle (Drag_X1 .. Drag_Y2). The hit test gives a
 * two-letter handle code; the drag step turns mouse motion into deltas for that code and applies
 * them to the working rectangle. Linked_Objects_Check ends the editing (frame hidden, state
 * cleared) only when no bound polygon has a vertex outside its texture.
 */
#include "map/layer_images.h"

#include <algorithm>
#include <cstdlib>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/state.h"
#include "map/layer_objects.h"
#include "map/map_surface.h"
#include "map/view.h"
#include "platform/ui/win_codes.h"

namespace vx {

namespace {

// The half-width of the band around each edge, in picture coordinates; the hit test's outer
// bounds, its interior test and In_Band all use it.
constexpr double Handle_Tolerance = 3;

// Checked against both the image count and the allocated slots, since either can be the smaller.
bool Sel_Image_Valid() {
  return St.Sel_Image >= 1 && St.Sel_Image <= St.Image_Count && St.Sel_Image <= St.Images.Allocated();
}

// Both corners go through Img_To_Screen and View_Px; the top and bottom lines run from l to r, and
// the left and right lines from t to b.
void Frame_Place(double x1, double y1, double x2, double y2) {
  double sx = 0, sy = 0;
  Img_To_Screen(x1, y1, sx, sy);
  const double l = View_Px(sx), t = View_Px(sy);
  Img_To_Screen(x2, y2, sx, sy);
  const double r = View_Px(sx), b = View_Px(sy);
  Map_Surface& s = Surface();
  auto place = [](Line_Ctl& ln, double ax, double ay, double bx, double by) {
    ln.Set_X1(ax);
    ln.Set_Y1(ay);
    ln.Set_X2(bx);
    ln.Set_Y2(by);
  };
  place(s.LnHIma1(), l, t, r, t);
  place(s.LnHIma2(), l, b, r, b);
  place(s.LnVIma1(), l, t, l, b);
  place(s.LnVIma2(), r, t, r, b);
  s.LnHIma1().Set_Visible(true);
  s.LnHIma2().Set_Visible(true);
  s.LnVIma1().Set_Visible(true);
  s.LnVIma2().Set_Visible(true);
}

// Inclusive on both sides: for an edge at 10, any value from 7 to 13 is in the band.
bool In_Band(double v, double edge) { return edge - Handle_Tolerance <= v && v <= edge + Handle_Tolerance; }

}  // namespace

void Images_Draw() {
  if (St.Image_Count == 0) return;
  Map_Surface& s = Surface();
  // The loop stops at the allocated slots even when Image_Count is larger.
  const int32_t last = std::min(St.Image_Count, St.Images.Allocated());
  for (int32_t i = 1; i <= last; ++i) {
    const T_Placed_Image& im = St.Images[i];
    if (im.In_Use == 0) continue;
    double sx = 0, sy = 0;
    Img_To_Screen(im.X1, im.Y1, sx, sy);
    const int32_t l = View_Px(sx), t = View_Px(sy);
    // A texture whose top-left lies past the right or bottom of the picture, or whose bottom-right
    // lies above or left of 0, is wholly off view and is not blitted.
    if (l > s.Scale_Width()) continue;
    if (t > s.Scale_Height()) continue;
    Img_To_Screen(im.X2, im.Y2, sx, sy);
    const int32_t r = View_Px(sx), b = View_Px(sy);
    if (r < 0 || b < 0) continue;
    // The picture of element i is picture i - 1, whatever slots before it were deleted.
    s.Ima_Blit(i - 1, {l, t, std::abs(r - l + 1), std::abs(b - t + 1)}, {0, 0, im.Bmp_Width, im.Bmp_Height});
  }
}

void Image_Frame_Show() {
  // Needs both the selection flag and an index that reaches a real slot.
  if (St.Image_Selected == 0 || !Sel_Image_Valid()) return;
  const T_Placed_Image& im = St.Images[St.Sel_Image];
  Frame_Place(im.X1, im.Y1, im.X2, im.Y2);
}

void Drag_Frame_Show() {
  if (St.Image_Selected == 0) return;
  Frame_Place(St.Drag_X1, St.Drag_Y1, St.Drag_X2, St.Drag_Y2);
}

void Image_Frame_Hide() {
  Map_Surface& s = Surface();
  s.LnHIma1().Set_Visible(false);
  s.LnHIma2().Set_Visible(false);
  s.LnVIma1().Set_Visible(false);
  s.LnVIma2().Set_Visible(false);
}

// Resets selection, drag, dialog, hit, pointer and link-pick state together, so no stale link or
// drag survives a new selection.
void Image_State_Clear() {
  St.Image_Pick_Pending = 0;
  St.Sel_Image = 0;
  St.Image_Selected = 0;
  St.Image_Dragging = 0;
  St.Image_Dialog_Mode = 0;
  St.Image_Hit = 0;
  St.Image_Pointer = 0;
  St.Link_Pick = 0;
  St.Link_Object = 0;
  St.Link_Object_Selected = 0;
}

void Image_Handle_Test(double x, double y, double x1, double y1, double x2, double y2, int16_t& hit,
                       int16_t& pointer, std::string& code) {
  const double d = Handle_Tolerance;
  // The results for a point outside the widened rectangle.
  hit = 0;
  pointer = Pointer_Cross;
  code = "zz";
  if (x < x1 - d || x > x2 + d) return;
  if (y < y1 - d || y > y2 + d) return;
  // Example: for the rectangle 0..100 on both axes, (50, 50) is strictly inside 3..97 and gives
  // "II", while (2, 50) falls in the left band and gives "GG".
  hit = 1;
  // Left before right and top before bottom: on a narrow rectangle the first band wins.
  if (x1 + d < x && x < x2 - d && y1 + d < y && y < y2 - d) {
    pointer = Pointer_Move;
    code = "II";
  } else if (In_Band(x, x1)) {
    if (In_Band(y, y1)) {
      pointer = Pointer_Size_NWSE;
      code = "HG";
    } else if (In_Band(y, y2)) {
      pointer = Pointer_Size_NESW;
      code = "BG";
    } else {
      pointer = Pointer_Size_WE;
      code = "GG";
    }
  } else if (In_Band(x, x2)) {
    if (In_Band(y, y1)) {
      pointer = Pointer_Size_NESW;
      code = "HD";
    } else if (In_Band(y, y2)) {
      pointer = Pointer_Size_NWSE;
      code = "BD";
    } else {
      pointer = Pointer_Size_WE;
      code = "DD";
    }
  } else if (In_Band(y, y1)) {
    pointer = Pointer_Size_NS;
    code = "HH";
  } else {
    pointer = Pointer_Size_NS;
    code = "BB";
  }
}

std::optional<Drag_Deltas> Drag_Step_Deltas(const std::string& code, int32_t dx, int32_t dy, double x1, double y1,
                                            double x2, double y2) {
  // A corner moves by the larger displacement on both axes (ties: the horizontal one).
  const bool horizontal = std::llabs(dx) >= std::llabs(dy);
  const int32_t d = horizontal ? dx : dy;
  // The other diagonal moves one side out and the other in: for dx 5 and dy 2, HD gets ey -5 and
  // ex 5.
  const int32_t ex = horizontal ? dx : -dy, ey = horizontal ? -dx : dy;
  if (code == "II") return Drag_Deltas{dx, dy, dx, dy};
  // Every resize keeps x1 < x2 and y1 < y2 strictly: for x1 0, x2 4 and dx 4, GG is refused.
  if (code == "GG") return x1 + dx < x2 ? std::optional(Drag_Deltas{dx, 0, 0, 0}) : std::nullopt;
  if (code == "DD") return x2 + dx > x1 ? std::optional(Drag_Deltas{0, 0, dx, 0}) : std::nullopt;
  if (code == "HH") return y1 + dy < y2 ? std::optional(Drag_Deltas{0, dy, 0, 0}) : std::nullopt;
  if (code == "HG")
    return x1 + d < x2 && y1 + d < y2 ? std::optional(Drag_Deltas{d, d, 0, 0}) : std::nullopt;
  if (code == "BD")
    return x2 + d > x1 && y2 + d > y1 ? std::optional(Drag_Deltas{0, 0, d, d}) : std::nullopt;
  if (code == "HD")
    return x2 + ex > x1 && y1 + ey < y2 ? std::optional(Drag_Deltas{0, ey, ex, 0}) : std::nullopt;
  if (code == "BG")
    return x1 + ex < x2 && y2 + ey > y1 ? std::optional(Drag_Deltas{ex, 0, 0, ey}) : std::nullopt;
  // "BB" and any other code move the bottom side.
  return y2 + dy > y1 ? std::optional(Drag_Deltas{0, 0, 0, dy}) : std::nullopt;
}

// Only the working rectangle moves; the texture's stored rectangle is not changed here.
void Drag_Rect_Offset(int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2) {
  St.Drag_X1 += dx1;
  St.Drag_Y1 += dy1;
  St.Drag_X2 += dx2;
  St.Drag_Y2 += dy2;
}

bool Image_Drag_Step() {
  double mx = 0, my = 0;
  Screen_To_Img(St.Mouse_View_X, St.Mouse_View_Y, mx, my);
  // Movement smaller than half a map pixel rounds to 0 and changes nothing, so the reference stays
  // and the motion adds up.
  const int32_t dx = View_Px(mx - St.Drag_Ref_X), dy = View_Px(my - St.Drag_Ref_Y);
  if (dx == 0 && dy == 0) return false;
  // A refused step keeps the reference point: the displacement adds up until it fits.
  const std::optional<Drag_Deltas> step =
      Drag_Step_Deltas(St.Image_Handle, dx, dy, St.Drag_X1, St.Drag_Y1, St.Drag_X2, St.Drag_Y2);
  if (!step) return false;
  Drag_Rect_Offset(step->DX1, step->DY1, step->DX2, step->DY2);
  Drag_Frame_Show();
  // The reference takes the mouse's exact picture position, not the old reference plus the rounded
  // step.
  St.Drag_Ref_X = mx;
  St.Drag_Ref_Y = my;
  return true;
}

void Linked_Objects_Check() {
  St.Objects_Outside_Image = 0;
  // Objects are counted from 2, so an Object_Count of 1 leaves none to check.
  if (St.Image_Count != 0 && St.Object_Count != 1) {
    const int32_t last_image = std::min(St.Image_Count, St.Images.Allocated());
    const int32_t last_object = std::min(St.Object_Count, St.Objects.Allocated());
    for (int32_t o = 2; o <= last_object; ++o) {
      const T_Obj_Attr& a = St.Objects[o].Attr;
      // Only polygons below Surf_Shore 2 that are bound to a texture are checked.
      if (a.Surf_Shore >= 2 || a.Linked_Image == 0) continue;
      // Deleted slots are not skipped: their ids are never given again.
      for (int32_t k = 1; k <= last_image; ++k) {
        const T_Placed_Image& im = St.Images[k];
        if (im.Image_Id != a.Linked_Image) continue;
        bool outside = false;
        Chain_Walk(o, [&](int32_t p) {
          const T_Point& pt = St.Points[p];
          if (pt.X < im.X1 || pt.X > im.X2 || pt.Y < im.Y1 || pt.Y > im.Y2) outside = true;
        });
        // The first polygon found outside stops the check and keeps the frame and the selection as
        // they are.
        if (outside) {
          St.Msg_Answer = Msg(msg::Vertex_Outside_Image);
          St.Objects_Outside_Image = 1;
          return;
        }
      }
    }
  }
  // Reached when every bound vertex lies inside its texture, or when there is nothing to check.
  Image_Frame_Hide();
  Image_State_Clear();
  Surface().Set_Mouse_Pointer(Pointer_Cross);
}

}  // namespace vx
