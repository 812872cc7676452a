#pragma once
// The map view: zoom and scroll offsets of the state block turned into picture pixels and
// back, and the scroll bar values that stand for the offsets.
#include <cstdint>

namespace vx {

void Screen_To_Img(const double& sx, const double& sy, double& x, double& y);
void Img_To_Screen(const double& x, const double& y, double& sx, double& sy);

// Bar value (0..max) that stands for a scroll offset over a span, rounded halves to even
// and clamped. A span or maximum that is not positive gives the middle of the bar.
int32_t Scroll_Bar_Value(double scroll, double span, int32_t max);
// Offset that a bar value stands for; the maximum must be positive.
double Scroll_Of_Bar_Value(int32_t value, int32_t max, double span);

// The spans the bars travel over, for the map at the present zoom in a picture of the given
// scale size: at either end of a bar an edge of the map meets the same edge of the view, so a
// map larger than the view is seen to its edges and a smaller one stays wholly in view.
void Scroll_Spans_Set(double pic_width, double pic_height);

// The view state for a map shown in a picture of the given scale size; the scroll bar
// values that match it come back through h_value and v_value.
void View_Reset_State(double pic_width, double pic_height, int32_t h_max, int32_t v_max, int32_t& h_value,
                      int32_t& v_value);
// Centres the view on vertex p; the bar values to show come back as for View_Reset_State.
void View_Centre_State(int32_t p, int32_t h_max, int32_t v_max, int32_t& h_value, int32_t& v_value);

// Zoom steps of the zoom buttons. false: the step is refused (nothing changes).
inline constexpr double Zoom_Step = 1.15;
inline constexpr double Zoom_Max_Before_Step = 20;
// Below this a map tile would shrink under a few pixels and the view arithmetic nears the
// limits of 32-bit pixel positions; zooming out stops here.
inline constexpr double Zoom_Min = 0.001;
bool Zoom_In_Step(double& zoom);
bool Zoom_Out_Step(double& zoom);

}  // namespace vx
