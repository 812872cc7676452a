#pragma once
// What the map layers draw on: the map picture's back buffer, the overlay controls that lie
// over it, and the window's hidden pictures that are copied onto it. The main window
// installs its own; tests install recording ones. Plain code, no window toolkit.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/picture.h"

namespace vx {

// A line control over the picture (rubber bands, texture frame).
class Line_Ctl {
 public:
  virtual ~Line_Ctl() = default;
  // 1 solid, 2 dash, as the line control's border style.
  virtual void Set_Kind(int16_t kind) = 0;
  virtual void Set_Color(int32_t bgr) = 0;
  virtual void Set_Draw_Mode(int16_t mode) = 0;
  virtual void Set_X1(double v) = 0;
  virtual void Set_Y1(double v) = 0;
  virtual void Set_X2(double v) = 0;
  virtual void Set_Y2(double v) = 0;
  virtual void Set_Visible(bool visible) = 0;
  virtual bool Visible() const = 0;
};

// The selection circle.
class Circle_Ctl {
 public:
  virtual ~Circle_Ctl() = default;
  virtual void Set_Left(double v) = 0;
  virtual void Set_Top(double v) = 0;
  virtual void Set_Border_Color(int32_t bgr) = 0;
  virtual void Set_Visible(bool visible) = 0;
  virtual bool Visible() const = 0;
};

// The altitude read-out label: fixed size, placed in picture pixels.
class Label_Ctl {
 public:
  virtual ~Label_Ctl() = default;
  virtual double Width() const = 0;
  virtual double Height() const = 0;
  virtual void Set_Left(double v) = 0;
  virtual void Set_Top(double v) = 0;
  virtual void Set_Text(const std::string& text) = 0;
  virtual void Set_Back_Color(int32_t bgr) = 0;
  virtual void Set_Visible(bool visible) = 0;
};

struct Rect32 {
  int32_t X = 0, Y = 0, W = 0, H = 0;
  friend bool operator==(const Rect32&, const Rect32&) = default;
};

class Map_Surface {
 public:
  virtual ~Map_Surface() = default;
  virtual Picture& Pic() = 0;
  virtual int32_t Scale_Width() const = 0;
  virtual int32_t Scale_Height() const = 0;
  // Shows what was drawn at once.
  virtual void Refresh() = 0;
  virtual void Set_Focus() = 0;
  virtual void Set_Mouse_Pointer(int shape) = 0;

  virtual Line_Ctl& Ln1() = 0;
  virtual Line_Ctl& Ln2() = 0;
  virtual Circle_Ctl& Cercle() = 0;
  virtual Line_Ctl& LnHIma1() = 0;  // texture frame: top, bottom, left, right
  virtual Line_Ctl& LnHIma2() = 0;
  virtual Line_Ctl& LnVIma1() = 0;
  virtual Line_Ctl& LnVIma2() = 0;
  virtual Label_Ctl& LPtGrid() = 0;

  // StretchBlt (copy) from picture `element` of the placed-texture pictures; nothing when
  // the element holds no picture.
  virtual void Ima_Blit(int32_t element, const Rect32& dest, const Rect32& src) = 0;
  // The class-texture preview picture: loaded from a bitmap file, copied, emptied.
  virtual bool Preview_Load(const std::string& bmp_path) = 0;
  virtual void Preview_Blit(const Rect32& dest, const Rect32& src) = 0;
  virtual void Preview_Clear() = 0;
};

// Two-point lines drawn as Pic_Polyline_Segment draws each one (width 1, then the grid
// colour, width 1 and the solid style set again), gathered while the colour and the style
// stay the same and handed over in one call at a change and at the end: the same pixels,
// in the same order, as a call per line.
class Segment_Run {
 public:
  explicit Segment_Run(Picture& pic);
  ~Segment_Run();
  Segment_Run(const Segment_Run&) = delete;
  Segment_Run& operator=(const Segment_Run&) = delete;
  void Add(Point32 a, Point32 b, int32_t colour, int16_t style) {
    if (!pts_.empty() && (colour != colour_ || style != style_)) Flush();
    colour_ = colour;
    style_ = style;
    pts_.push_back(a);
    pts_.push_back(b);
  }
  void Flush();

 private:
  Picture& pic_;
  std::vector<Point32> pts_;
  int32_t colour_ = 0;
  int16_t style_ = 0;
};

// The installed surface; one that draws and shows nothing when none is installed.
Map_Surface& Surface();
// Installs surface (not owned); nullptr restores the empty one. Returns the previous one.
Map_Surface* Set_Surface(Map_Surface* surface);

// Windows colours of the layers (0x00BBGGRR).
inline constexpr int32_t Colour_Red = 0x0000FF, Colour_Blue = 0xFF0000, Colour_Magenta = 0xFF00FF,
                         Colour_Yellow = 0x00FFFF, Colour_Grey = 0xA0A0A0, Colour_Black = 0x000000;

// A view position as a picture pixel: nearest, halves to even, as Round_Sym. Positions
// beyond any picture are held at +-2^30 first, so that a far vertex never leaves the 32-bit
// range.
inline int32_t View_Px(double v) {
  constexpr double limit = 1073741824.0;
  if (!(v > -limit)) return v != v ? 0 : -1073741824;
  if (!(v < limit)) return 1073741824;
  // Adding and taking away 2^52 + 2^51 leaves the nearest integer, halves to even, under the
  // default rounding; exact for any |v| below 2^51. Called for every vertex of a redraw.
  constexpr double shift = 6755399441055744.0;
  return static_cast<int32_t>((v + shift) - shift);
}
// A view position as the 32-bit float the drawing calls take; beyond +-1e30 it is held there.
float View_F32(double v);
// View_Px(View_F32(v)): the picture pixel of a position handed over as a 32-bit float. Done
// for every vertex of a redraw: positions near the picture skip the holding.
inline int32_t View_Px_F32(double v) {
  if (std::fabs(v) < 1e9) {
    constexpr double shift = 6755399441055744.0;
    return static_cast<int32_t>((static_cast<double>(static_cast<float>(v)) + shift) - shift);
  }
  return View_Px(View_F32(v));
}

}  // namespace vx
