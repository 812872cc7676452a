/*
 * Provides an empty map surface, the switch that installs a real one, and the batching of
 * two-point lines. Surface() returns the installed surface or, when none is installed, a static
 * one whose controls do nothing, report themselves hidden and measure 0. Segment_Run borrows one
 * shared spare buffer at construction and, after a last Flush at destruction, keeps the larger of
 * the two buffers there, so its capacity carries from redraw to redraw.
 */
#include "map/map_surface.h"

#include <algorithm>
#include <cmath>

#include "core/state.h"


namespace vx {

namespace {

class Null_Picture final : public Picture {
 public:
  void Set_Fore_Color(int32_t) override {}
  void Set_Draw_Width(int16_t) override {}
  void Set_Draw_Style(int16_t) override {}
  void Set_Draw_Mode(int16_t) override {}
  void Polyline(const Point32*, int) override {}
};

class Null_Line final : public Line_Ctl {
 public:
  void Set_Kind(int16_t) override {}
  void Set_Color(int32_t) override {}
  void Set_Draw_Mode(int16_t) override {}
  void Set_X1(double) override {}
  void Set_Y1(double) override {}
  void Set_X2(double) override {}
  void Set_Y2(double) override {}
  void Set_Visible(bool) override {}
  bool Visible() const override { return false; }
};

class Null_Circle final : public Circle_Ctl {
 public:
  void Set_Left(double) override {}
  void Set_Top(double) override {}
  void Set_Border_Color(int32_t) override {}
  void Set_Visible(bool) override {}
  bool Visible() const override { return false; }
};

class Null_Label final : public Label_Ctl {
 public:
  double Width() const override { return 0; }
  double Height() const override { return 0; }
  void Set_Left(double) override {}
  void Set_Top(double) override {}
  void Set_Text(const std::string&) override {}
  void Set_Back_Color(int32_t) override {}
  void Set_Visible(bool) override {}
};

class Null_Surface final : public Map_Surface {
 public:
  Picture& Pic() override { return pic_; }
  int32_t Scale_Width() const override { return 0; }
  int32_t Scale_Height() const override { return 0; }
  void Refresh() override {}
  void Set_Focus() override {}
  void Set_Mouse_Pointer(int) override {}
  // One line control serves all six line accessors of the empty surface; its Visible() stays false
  // whatever is set.
  Line_Ctl& Ln1() override { return line_; }
  Line_Ctl& Ln2() override { return line_; }
  Circle_Ctl& Cercle() override { return circle_; }
  Line_Ctl& LnHIma1() override { return line_; }
  Line_Ctl& LnHIma2() override { return line_; }
  Line_Ctl& LnVIma1() override { return line_; }
  Line_Ctl& LnVIma2() override { return line_; }
  Label_Ctl& LPtGrid() override { return label_; }
  void Ima_Blit(int32_t, const Rect32&, const Rect32&) override {}
  bool Preview_Load(const std::string&) override { return false; }
  void Preview_Blit(const Rect32&, const Rect32&) override {}
  void Preview_Clear() override {}

 private:
  Null_Picture pic_;
  Null_Line line_;
  Null_Circle circle_;
  Null_Label label_;
};

Null_Surface null_surface;
// Not owned; while it is nullptr, Surface() falls back to null_surface.
Map_Surface* installed = nullptr;

}  // namespace

Map_Surface& Surface() { return installed ? *installed : null_surface; }

Map_Surface* Set_Surface(Map_Surface* surface) {
  Map_Surface* previous = installed;
  installed = surface;
  return previous;
}

namespace {

// The room of the last run, kept for the next: a redraw gathers tens of thousands of lines.
std::vector<Point32>& Spare_Room() {
  static std::vector<Point32> spare;
  return spare;
}

}  // namespace

// The spare is left holding this run's empty vector, so a second run built while this one lives
// starts without storage instead of sharing it.
Segment_Run::Segment_Run(Picture& pic) : pic_(pic) { pts_.swap(Spare_Room()); }

Segment_Run::~Segment_Run() {
  Flush();
  // Only a larger buffer replaces the spare, so the kept capacity never shrinks here, even when
  // nested runs end in any order.
  if (pts_.capacity() > Spare_Room().capacity()) pts_.swap(Spare_Room());
}

void Segment_Run::Flush() {
  if (pts_.empty()) return;
  pic_.Set_Draw_Width(1);
  pic_.Set_Fore_Color(colour_);
  pic_.Set_Draw_Style(style_);
  pic_.Segments(pts_.data(), static_cast<int>(pts_.size()));
  // The grid colour, width 1 and solid style are set again, as a drawing per line leaves them, so
  // later drawing sees the same settings.
  pic_.Set_Fore_Color(St.Grid_Colour);
  pic_.Set_Draw_Width(1);
  pic_.Set_Draw_Style(Draw_Style_Solid);
  pts_.clear();
}

float View_F32(double v) {
  // std::clamp would let NaN through unchanged; it becomes 0. A value of 5e40 becomes 1e30.
  if (std::isnan(v)) return 0;
  return static_cast<float>(std::clamp(v, -1e30, 1e30));
}

}  // namespace vx
