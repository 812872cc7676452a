#pragma once
// Placed textures in placed-texture mode: their pictures stretched into the view, the
// selection frame, the handle hit test with its codes and pointer shapes, the drag step that
// moves or resizes the selected texture, and the check of the polygons bound to them.
#include <cstdint>
#include <optional>
#include <string>

namespace vx {

void Images_Draw();
// The frame on the selected texture's rectangle, or on the drag's working rectangle.
void Image_Frame_Show();
void Drag_Frame_Show();
void Image_Frame_Hide();
void Image_State_Clear();

// Hit test of point (x, y) against the rectangle (x1, y1)-(x2, y2), all in picture
// coordinates, with a tolerance of 3 pixels. hit 1 on the rectangle or near its edges;
// pointer the shape to show; code "zz", "II" or the side or corner ("HG", "GG", ...).
void Image_Handle_Test(double x, double y, double x1, double y1, double x2, double y2, int16_t& hit,
                       int16_t& pointer, std::string& code);

// The change a drag step by (dx, dy) whole map pixels makes to the working rectangle for
// the handle code; nullopt when it would leave the rectangle without width or height.
struct Drag_Deltas {
  int32_t DX1 = 0, DY1 = 0, DX2 = 0, DY2 = 0;
  friend bool operator==(const Drag_Deltas&, const Drag_Deltas&) = default;
};
std::optional<Drag_Deltas> Drag_Step_Deltas(const std::string& code, int32_t dx, int32_t dy, double x1, double y1,
                                            double x2, double y2);
void Drag_Rect_Offset(int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2);
// One step of a running drag towards the kept mouse position (Mouse_View_X, Mouse_View_Y):
// the working rectangle and the frame follow, and the reference point moves on. Returns
// whether the step was applied.
bool Image_Drag_Step();

// Every vertex of a polygon bound to a placed texture must lie in that texture's rectangle.
// Sets Objects_Outside_Image; a vertex outside shows message 130.
void Linked_Objects_Check();

}  // namespace vx
