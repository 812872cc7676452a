#pragma once
// A recording map surface for the plain layer tests: the picture keeps every polyline with
// the pen it was drawn with and rasterizes it as the picture box does, and the overlay
// controls keep their properties. Plus a calibrated grid of square cells and a view placed
// by its top-left map point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/grid.h"
#include "core/state.h"
#include "map/layer_objects.h"
#include "map/map_surface.h"
#include "map/view.h"
#include "platform/ui/line_raster.h"

namespace vx::test {

struct Drawn_Line {
  std::vector<Point32> Pts;
  int32_t Colour = 0;
  int16_t Width = 1, Style = 0, Mode = 13;
};

class Recording_Picture final : public Picture {
 public:
  Recording_Picture(int32_t w, int32_t h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h, White) {}
  void Set_Fore_Color(int32_t bgr) override { fore = bgr; }
  void Set_Draw_Width(int16_t width) override { width_ = width; }
  void Set_Draw_Style(int16_t s) override { style_ = s; }
  void Set_Draw_Mode(int16_t mode) override { mode_ = mode; }
  void Polyline(const Point32* pts, int count) override {
    lines.push_back({std::vector<Point32>(pts, pts + count), fore, width_, style_, mode_});
    Raster_Target t{px_.data(), w_, w_, h_};
    for (int i = 1; i < count; ++i)
      Raster_Line(t, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, Pixel_Of(fore), width_,
                  width_ == 1 && style_ == Draw_Style_Dot);
  }
  // Takes lines given as their pixels when set, as the window's picture does: each pixel
  // set here one by one.
  bool takes_pixels = false;
  int pixel_puts = 0;
  bool Takes_Line_Pixels() const override {
    return takes_pixels && mode_ != Draw_Mode_Invert && mode_ != Draw_Mode_Xor_Pen && width_ <= 2;
  }
  bool Line_Pixels(const uint8_t* plane, int32_t w, int32_t h, const int32_t* colours, int n) override {
    if (!Takes_Line_Pixels() || (width_ == 2 && n != 2)) return false;
    ++pixel_puts;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t k = plane[static_cast<std::size_t>(y) * w + x];
        if (k == 0 || k >= n) continue;
        for (int32_t dy = width_ == 2 ? -1 : 0; dy <= 0; ++dy)
          for (int32_t dx = width_ == 2 ? -1 : 0; dx <= 0; ++dx)
            if (x + dx >= 0 && x + dx < w_ && y + dy >= 0 && y + dy < h_)
              px_[static_cast<std::size_t>(y + dy) * w_ + x + dx] = Pixel_Of(colours[k]);
      }
    return true;
  }
  // Windows colour of a pixel; White where nothing was drawn.
  int32_t Pixel(int32_t x, int32_t y) const {
    const uint32_t p = px_[static_cast<std::size_t>(y) * w_ + x];
    return static_cast<int32_t>(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
  }
  void Clear() {
    lines.clear();
    std::fill(px_.begin(), px_.end(), White);
  }
  static uint32_t Pixel_Of(int32_t bgr) {
    return 0xFF000000u | ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
  }
  static constexpr uint32_t White = 0xFFFFFFFFu;

  std::vector<Drawn_Line> lines;
  int32_t fore = 0;
  int16_t width_ = 1, style_ = 0, mode_ = 13;

 private:
  int32_t w_, h_;
  std::vector<uint32_t> px_;
};

struct Fake_Line final : Line_Ctl {
  void Set_Kind(int16_t v) override { kind = v; }
  void Set_Color(int32_t v) override { colour = v; }
  void Set_Draw_Mode(int16_t v) override { mode = v; }
  void Set_X1(double v) override { x1 = v; }
  void Set_Y1(double v) override { y1 = v; }
  void Set_X2(double v) override { x2 = v; }
  void Set_Y2(double v) override { y2 = v; }
  void Set_Visible(bool v) override { visible = v; }
  bool Visible() const override { return visible; }
  int16_t kind = 0, mode = 0;
  int32_t colour = -1;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool visible = false;
};

struct Fake_Circle final : Circle_Ctl {
  void Set_Left(double v) override { left = v; }
  void Set_Top(double v) override { top = v; }
  void Set_Border_Color(int32_t v) override { colour = v; }
  void Set_Visible(bool v) override { visible = v; }
  bool Visible() const override { return visible; }
  double left = 0, top = 0;
  int32_t colour = -1;
  bool visible = false;
};

struct Fake_Label final : Label_Ctl {
  double Width() const override { return w; }
  double Height() const override { return h; }
  void Set_Left(double v) override { left = v; }
  void Set_Top(double v) override { top = v; }
  void Set_Text(const std::string& v) override { text = v; }
  void Set_Back_Color(int32_t v) override { back = v; }
  void Set_Visible(bool v) override { visible = v; }
  double w = 81, h = 12, left = 0, top = 0;
  std::string text = "unset";
  int32_t back = -1;
  bool visible = false;
};

struct Blit {
  int32_t Element = 0;
  Rect32 Dest, Src;
};

class Fake_Surface final : public Map_Surface {
 public:
  Fake_Surface(int32_t w, int32_t h) : pic(w, h), w_(w), h_(h) { previous_ = Set_Surface(this); }
  ~Fake_Surface() override { Set_Surface(previous_); }
  Picture& Pic() override { return pic; }
  int32_t Scale_Width() const override { return w_; }
  int32_t Scale_Height() const override { return h_; }
  void Refresh() override { ++refreshes; }
  void Set_Focus() override { ++focus; }
  void Set_Mouse_Pointer(int shape) override { pointer = shape; }
  Line_Ctl& Ln1() override { return ln1; }
  Line_Ctl& Ln2() override { return ln2; }
  Circle_Ctl& Cercle() override { return cercle; }
  Line_Ctl& LnHIma1() override { return hima1; }
  Line_Ctl& LnHIma2() override { return hima2; }
  Line_Ctl& LnVIma1() override { return vima1; }
  Line_Ctl& LnVIma2() override { return vima2; }
  Label_Ctl& LPtGrid() override { return label; }
  void Ima_Blit(int32_t element, const Rect32& dest, const Rect32& src) override {
    ima_blits.push_back({element, dest, src});
  }
  // A preview loads when the file is a bitmap.
  bool Preview_Load(const std::string& path) override {
    loads.push_back(path);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char bm[2] = {};
    const bool ok = std::fread(bm, 1, 2, f) == 2 && bm[0] == 'B' && bm[1] == 'M';
    std::fclose(f);
    return ok;
  }
  void Preview_Blit(const Rect32& dest, const Rect32& src) override { preview_blits.push_back({0, dest, src}); }
  void Preview_Clear() override { ++preview_clears; }

  Recording_Picture pic;
  Fake_Line ln1, ln2, hima1, hima2, vima1, vima2;
  Fake_Circle cercle;
  Fake_Label label;
  int refreshes = 0, focus = 0, pointer = -1, preview_clears = 0;
  std::vector<Blit> ima_blits, preview_blits;
  std::vector<std::string> loads;

 private:
  int32_t w_, h_;
  Map_Surface* previous_ = nullptr;
};

// Grid north-west corner: on an LOD8 boundary both ways.
inline constexpr double Test_North_Lat = 45.0, Test_West_Lon = 5.625;

// A calibrated map whose grid starts at map pixel (0, 0) with cols x rows LOD13 cells of
// cell x cell map pixels; the map is as large as the grid.
inline void Grid_Calibrate(int32_t cols, int32_t rows, double cell) {
  St.Grid_North_Lat = Test_North_Lat;
  St.Grid_West_Lon = Test_West_Lon;
  St.Grid_South_Lat = Test_North_Lat - rows * Lod13_Height;
  St.Grid_East_Lon = Test_West_Lon + cols * Lod13_Width;
  St.Grid_West_X = 0;
  St.Grid_North_Y = 0;
  St.Grid_East_X = cols * cell;
  St.Grid_South_Y = rows * cell;
  St.Map_Width = static_cast<int32_t>(cols * cell);
  St.Map_Height = static_cast<int32_t>(rows * cell);
  // Calibration points at the grid's corners.
  St.Cal_NW_X = 0;
  St.Cal_NW_Y = 0;
  St.Cal_SE_X = St.Map_Width;
  St.Cal_SE_Y = St.Map_Height;
  St.Cal_NW_Lat = St.Grid_North_Lat;
  St.Cal_NW_Lon = St.Grid_West_Lon;
  St.Cal_SE_Lat = Test_North_Lat - St.Map_Height / cell * Lod13_Height;
  St.Cal_SE_Lon = Test_West_Lon + St.Map_Width / cell * Lod13_Width;
}

// The view of a pic_w x pic_h picture at a zoom, with map point (left_x, top_y) at its
// top-left corner.
inline void View_Place(int32_t pic_w, int32_t pic_h, double zoom, double left_x, double top_y) {
  St.Zoom = zoom;
  St.View_Centre_X = pic_w / 2.0;
  St.View_Centre_Y = pic_h / 2.0;
  St.Scroll_X = St.Map_Width / 2.0 - St.View_Centre_X / zoom - left_x;
  St.Scroll_Y = St.Map_Height / 2.0 - St.View_Centre_Y / zoom - top_y;
}

// The key of the LOD13 cell in grid column c and row r (from 1) of the test grid.
inline T_Cell_Key Test_Cell_Key(int32_t c, int32_t r) {
  int16_t row8 = 0, row13 = 0, col8 = 0, col13 = 0;
  LatLon_To_LOD8_LOD13(Test_North_Lat - (r - 0.5) * Lod13_Height, Test_West_Lon + (c - 0.5) * Lod13_Width, row8,
                       row13, col8, col13);
  return {col8, row8, col13, row13};
}

// A project with the blank first object and room for more.
inline void Project_Empty() {
  Project_Arrays_Reset();
  St.Object_Count = 1;
}

// A fresh state: an empty project on a 1000 x 1000 map, viewed as View_Place places it.
inline void Map_Fresh(int32_t pic_w, int32_t pic_h, double zoom, double left_x, double top_y) {
  St = State{};
  Project_Empty();
  St.Map_Width = 1000;
  St.Map_Height = 1000;
  View_Place(pic_w, pic_h, zoom, left_x, top_y);
}

// Adds an object through its vertices (map pixels) chained in order; returns its index.
inline int32_t Object_Make(const std::vector<std::pair<double, double>>& vertices, T_Obj_Attr attr = {}) {
  const int32_t o = Object_Add();
  St.Objects[o].Attr = attr;
  int32_t prev = 0;
  for (const auto& [x, y] : vertices) {
    const int32_t p = Point_Add();
    St.Points[p].X = x;
    St.Points[p].Y = y;
    St.Points[p].Prev = prev;
    if (prev != 0)
      St.Points[prev].Next = p;
    else
      St.Objects[o].First_Point = p;
    St.Objects[o].Last_Point = p;
    ++St.Objects[o].Point_Count;
    prev = p;
  }
  return o;
}

// Object o drawn the plain way, without any help: one segment at a time from the view
// positions of its vertices (as Img_To_Screen gives them, handed over as 32-bit floats).
inline void Plain_Chain_Draw(Picture& pic, int32_t o, int32_t colour, int16_t width) {
  auto pixel_of = [](int32_t p) {
    double sx = 0, sy = 0;
    Img_To_Screen(St.Points[p].X, St.Points[p].Y, sx, sy);
    return Point32{View_Px(View_F32(sx)), View_Px(View_F32(sy))};
  };
  int32_t prev = 0;
  Chain_Walk(o, [&](int32_t p) {
    if (prev != 0) {
      const Point32 segment[2] = {pixel_of(prev), pixel_of(p)};
      pic.Set_Draw_Width(width);
      pic.Set_Fore_Color(colour);
      pic.Polyline(segment, 2);
    }
    prev = p;
  });
}

// How far two pictures (w x h, row by row, `back` where nothing is drawn) are from looking
// the same. Below zoom 1 the layers draw each chain through the vertices a screen pixel can
// tell apart, so a line's pixel may fall one pixel aside of where the whole chain puts it.
struct Eye_Difference {
  int64_t Differing = 0;  // pixels whose colours differ
  int64_t Drawn = 0;      // pixels drawn (not `back`) in either picture
  // The first pixel of a colour, in either picture, with no pixel of that colour within one
  // pixel each way in the other (a neighbour beyond the picture's edge may hold it); empty
  // when there is none. With `hidden`, a pixel next to one of another colour in the other
  // picture is not counted: a line drawn later may cover it there.
  std::string Far;
  int32_t Far_X = -1, Far_Y = -1;
};

inline Eye_Difference Picture_Eye_Difference(const std::vector<int32_t>& a, const std::vector<int32_t>& b, int32_t w,
                                             int32_t h, int32_t back, bool hidden) {
  Eye_Difference d;
  auto near = [&](const std::vector<int32_t>& in, int32_t x, int32_t y, int32_t c) {
    for (int32_t v = y - 1; v <= y + 1; ++v)
      for (int32_t u = x - 1; u <= x + 1; ++u) {
        if (u < 0 || v < 0 || u >= w || v >= h) return true;
        const int32_t there = in[static_cast<std::size_t>(v) * w + u];
        if (there == c || (hidden && there != back)) return true;
      }
    return false;
  };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * w + x;
      d.Drawn += a[at] != back || b[at] != back;
      if (a[at] == b[at]) continue;
      ++d.Differing;
      if (!d.Far.empty()) continue;
      if (a[at] != back && !near(b, x, y, a[at]))
        d.Far = "first picture's pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      else if (b[at] != back && !near(a, x, y, b[at]))
        d.Far = "second picture's pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      if (!d.Far.empty()) {
        d.Far_X = x;
        d.Far_Y = y;
      }
    }
  return d;
}

// The share of drawn pixels that may differ below zoom 1 in the layer tests of scenes made
// for other checks (see test_small_zoom_pictures.cpp for the measured shares), and the few
// pixels that may differ beyond any share in a picture where little is drawn.
inline constexpr double Eye_Share_Most = 0.5;
inline constexpr int64_t Eye_Differing_Anyway = 16;

// The same to the eye: every differing pixel's colour is found within one pixel in the other
// picture (or, with `hidden`, is next to a line of another colour there), and at most
// `share` of the drawn pixels (and Eye_Differing_Anyway more) differ.
inline ::testing::AssertionResult Looks_The_Same(const std::vector<int32_t>& a, const std::vector<int32_t>& b,
                                                 int32_t w, int32_t h, int32_t back, double share,
                                                 bool hidden = true) {
  const Eye_Difference d = Picture_Eye_Difference(a, b, w, h, back, hidden);
  if (!d.Far.empty()) {
    // The pixels around it, both pictures side by side: '.' nothing, a letter per colour.
    std::vector<int32_t> colours;
    auto letter = [&](int32_t c) {
      if (c == back) return '.';
      const auto at = std::find(colours.begin(), colours.end(), c);
      if (at == colours.end()) colours.push_back(c);
      return static_cast<char>('A' + (std::find(colours.begin(), colours.end(), c) - colours.begin()));
    };
    std::string around;
    for (int32_t y = d.Far_Y - 3; y <= d.Far_Y + 3; ++y) {
      around += "\n";
      for (const auto* pic : {&a, &b}) {
        for (int32_t x = d.Far_X - 3; x <= d.Far_X + 3; ++x)
          around += x < 0 || y < 0 || x >= w || y >= h ? ' ' : letter((*pic)[static_cast<std::size_t>(y) * w + x]);
        around += "   ";
      }
    }
    return ::testing::AssertionFailure() << "no pixel of its colour nearby: " << d.Far << around;
  }
  if (static_cast<double>(d.Differing) > share * static_cast<double>(d.Drawn) + Eye_Differing_Anyway)
    return ::testing::AssertionFailure() << d.Differing << " of " << d.Drawn << " drawn pixels differ";
  return ::testing::AssertionSuccess();
}

}  // namespace vx::test
