#pragma once
// The picture box: a widget whose back buffer keeps what is painted into it until it is
// cleared, with line, shape and label overlays drawn on top that never touch the buffer.
// Mouse events arrive with Windows button and shift codes and picture pixels.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/line_raster.h"
#include "platform/ui/picture.h"
#include "platform/ui/stretch_axis.h"

class QKeyEvent;

namespace vx {

class Picture_Box;

// Windows colour 0x00BBGGRR as a Qt colour.
QColor Win_Color(int32_t bgr);

// A line control lying over a picture (rubber bands, texture frame, aircraft cross).
class Overlay_Line {
 public:
  explicit Overlay_Line(Picture_Box* owner) : owner_(owner) {}
  void Set_X1(double v);
  void Set_Y1(double v);
  void Set_X2(double v);
  void Set_Y2(double v);
  void Set_Color(int32_t bgr);
  // Line kind as the line control has it: 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot.
  void Set_Kind(int16_t kind);
  void Set_Width(int16_t width);
  void Set_Draw_Mode(int16_t mode);
  void Set_Visible(bool visible);
  double X1() const { return x1_; }
  double Y1() const { return y1_; }
  double X2() const { return x2_; }
  double Y2() const { return y2_; }
  int32_t Color() const { return color_; }
  int16_t Kind() const { return kind_; }
  bool Visible() const { return visible_; }

 private:
  friend class Picture_Box;
  void Changed();
  Picture_Box* owner_;
  double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  int32_t color_ = 0;
  int16_t kind_ = 1, width_ = 1, mode_ = Draw_Mode_Copy_Pen;
  bool visible_ = false;
};

// A circle shape control lying over a picture (the selection circle).
class Overlay_Circle {
 public:
  explicit Overlay_Circle(Picture_Box* owner) : owner_(owner) {}
  void Set_Left(double v);
  void Set_Top(double v);
  void Set_Size(double w, double h);
  void Set_Border_Color(int32_t bgr);
  void Set_Visible(bool visible);
  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return w_; }
  double Height() const { return h_; }
  int32_t Border_Color() const { return color_; }
  bool Visible() const { return visible_; }

 private:
  friend class Picture_Box;
  void Changed();
  Picture_Box* owner_;
  double left_ = 0, top_ = 0, w_ = 11, h_ = 11;
  int32_t color_ = 0x0000FF;
  bool visible_ = false;
};

// One scaled copy: the source rectangle of an image onto the destination rectangle.
struct Blit_Rect {
  int32_t X = 0, Y = 0, W = 0, H = 0;
};

class Picture_Box : public QWidget, public Picture {
  Q_OBJECT
 public:
  explicit Picture_Box(QWidget* parent = nullptr);
  ~Picture_Box() override;

  // Drawing state and lines, into the back buffer.
  void Set_Fore_Color(int32_t bgr) override { fore_ = bgr; }
  void Set_Draw_Width(int16_t width) override { draw_width_ = width < 1 ? 1 : width; }
  void Set_Draw_Style(int16_t style) override { draw_style_ = style; }
  void Set_Draw_Mode(int16_t mode) override { draw_mode_ = mode; }
  void Polyline(const Point32* pts, int count) override;
  void Polylines(const Point32* pts, const int32_t* counts, int n) override;
  void Segments(const Point32* pts, int count) override;
  void Lines_Hold(bool hold) override;
  bool Takes_Line_Pixels() const override;
  bool Line_Pixels(const uint8_t* plane, int32_t w, int32_t h, const int32_t* colours, int n) override;
  int32_t Fore_Color() const { return fore_; }
  int16_t Draw_Width() const { return draw_width_; }
  int16_t Draw_Style() const { return draw_style_; }
  int16_t Draw_Mode() const { return draw_mode_; }

  void Set_Back_Color(int32_t bgr);
  int32_t Back_Color() const { return back_; }
  // Clears the back buffer to the back colour.
  void Cls();
  // Cls but for the pixels of `keep` (clipped to the buffer), which the caller then draws
  // every one of: they may hold anything (a buffer shared with a kept picture is replaced).
  void Cls_Outside(const Blit_Rect& keep);
  // The pixels of r (clipped to the buffer) set to the back colour.
  void Cls_Rect(const Blit_Rect& r);
  // Gives the picture an empty picture: the buffer is released and shows the back colour.
  void Set_Empty_Picture();
  // StretchBlt with SRCCOPY, clipped to the buffer: in `mode` (platform/ui/stretch_axis.h),
  // the nearest source pixel, or for a reduction the per-channel minimum of the source
  // pixels of each destination pixel. Indexed, 24-bit and 32-bit sources are read as they
  // are stored, without a converted copy.
  // src_shift > 0: src is a copy reduced 2^src_shift times each way (a map tile's reduced
  // copy); `from` stays in the full picture's pixels, and src pixel (x, y) stands for the
  // full pixels of its block.
  // true when every pixel of dest within the buffer was written (none is read first); false
  // when some were left as they were (no source pixel for them) or nothing was drawn.
  bool Stretch_Blt(const Blit_Rect& dest, const QImage& src, const Blit_Rect& from, int32_t src_shift = 0,
                   Stretch_Mode mode = Stretch_Mode::Nearest);
  // The buffer becomes img (shared until the next drawing) when img has the buffer's size
  // and pixel format; false otherwise, the buffer unchanged.
  bool Buffer_Set(const QImage& img);
  // Paints at once (the picture's Refresh).
  void Refresh();
  // Scale size: the picture's client size in pixels.
  int Scale_Width() const { return width(); }
  int Scale_Height() const { return height(); }
  const QImage& Image() const {
    Lines_Put();
    Ensure_Buffer();
    return buffer_;
  }
  // Windows pointer number (0 default, 2 cross, ...).
  void Set_Mouse_Pointer(int shape);
  int Mouse_Pointer() const { return pointer_; }

  Overlay_Line* Add_Line();
  Overlay_Circle* Add_Circle();

  // Handlers: button (1 left, 2 right, 4 middle; for moves the buttons held), shift
  // (1 Shift, 2 Ctrl, 4 Alt) and the position in picture pixels.
  std::function<void(int button, int shift, double x, double y)> Mouse_Down, Mouse_Up, Mouse_Move;
  std::function<void()> Dbl_Click;
  std::function<void(int key, int shift)> Key_Down;

  void Overlay_Changed() { update(); }
  // Asks for a repaint of the whole picture.
  void Update_All();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  // A double-click reaches only Dbl_Click, as the Windows sequence is down, up, double, up.
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Ensure_Buffer() const;
  // The reduction of Stretch_Blt in Darkest mode: destination pixel (x0 + i, y0 + j) is the
  // minimum of source columns cols[i] .. cols_last[i] of rows rows[j] .. rows_last[j]
  // (`table`: the colours of an indexed source). true when every pixel was written.
  bool Stretch_Darkest(int32_t x0, int32_t y0, const QImage& src, const QRgb* table, std::vector<int32_t>& cols,
                       std::vector<int32_t>& cols_last, const std::vector<int32_t>& rows,
                       const std::vector<int32_t>& rows_last);
  // The buffer as a raster target and the pen's pixel when the pen is one the raster draws
  // (copy pen, 1 or 2 pixels wide, solid or dotted); false for the painter's pens.
  bool Raster_Pen(Raster_Target& t, uint32_t& pixel, bool& dotted);
  // The lines held (see Lines_Hold) put on the buffer.
  void Lines_Put() const;
  mutable QImage buffer_;
  // Held lines (Raster_Plane): of one 2-pixel pen as their 1-pixel lines, and its colour;
  // or of 1-pixel solid pens as the index of their colours.
  bool holding_ = false;
  mutable bool plane_used_ = false, plane_wide_ = false;
  mutable std::vector<uint8_t> plane_;
  mutable Raster_Plane plane_at_;
  mutable uint32_t plane_pixel_ = 0;
  mutable std::vector<uint32_t> plane_colours_;
  bool update_all_pending_ = false;
  int32_t back_ = 0xFFFFFF;
  int32_t fore_ = 0;
  int16_t draw_width_ = 1, draw_style_ = Draw_Style_Solid, draw_mode_ = Draw_Mode_Copy_Pen;
  int pointer_ = 0;
  std::vector<std::unique_ptr<Overlay_Line>> lines_;
  std::vector<std::unique_ptr<Overlay_Circle>> circles_;
};

// Windows codes of a Qt event: buttons, shift state and virtual-key code (0 when none).
// The key code needs the event's modifiers: a keypad key has codes of its own.
int Windows_Button(Qt::MouseButtons buttons);
int Windows_Shift(Qt::KeyboardModifiers mods);
int Windows_Key_Code(int qt_key, Qt::KeyboardModifiers mods);

}  // namespace vx
