#pragma once
// What plain code may draw on a picture control: the drawing state the handlers set
// (colour, width, style, mode) and straight lines in the picture's pixels.
#include <cstdint>

namespace vx {

struct Point32 {
  int32_t x = 0;
  int32_t y = 0;
};

// Drawing modes used by the program.
inline constexpr int Draw_Mode_Invert = 6, Draw_Mode_Xor_Pen = 7, Draw_Mode_Copy_Pen = 13;
// Line styles.
inline constexpr int Draw_Style_Solid = 0, Draw_Style_Dash = 1, Draw_Style_Dot = 2;

class Picture {
 public:
  virtual ~Picture() = default;
  virtual void Set_Fore_Color(int32_t bgr) = 0;  // Windows colour 0x00BBGGRR
  virtual void Set_Draw_Width(int16_t width) = 0;
  virtual void Set_Draw_Style(int16_t style) = 0;
  virtual void Set_Draw_Mode(int16_t mode) = 0;
  virtual void Polyline(const Point32* pts, int count) = 0;
  // Many lines with the same pen in one call, drawn as the Polyline calls they stand for:
  // n polylines of counts[i] points one after the other; or count / 2 two-point lines.
  virtual void Polylines(const Point32* pts, const int32_t* counts, int n) {
    for (int i = 0; i < n; pts += counts[i], ++i) Polyline(pts, counts[i]);
  }
  virtual void Segments(const Point32* pts, int count) {
    for (int i = 0; i + 1 < count; i += 2) Polyline(pts + i, 2);
  }
  // While held, lines may reach the picture only when the hold ends or before the next
  // drawing of another kind: the picture is then the same as if each had been drawn at once.
  // A whole map's many lines of one wide pen are drawn faster so.
  virtual void Lines_Hold(bool hold) { (void)hold; }
  // Lines given as their pixels: `plane` holds w x h bytes row after row, each byte not 0 a
  // pixel of a 1-pixel line in colours[byte] (Windows colours; colours[0] unused, n entries in
  // all), drawn with the current width: 1, or 2, which also covers the pixels left of it,
  // above it and above-left (the plane then one column and one row larger than the picture,
  // and of one colour). Drawn in turn with the lines held, as the lines they stand for would
  // be. false when the picture does not take them (Takes_Line_Pixels): nothing is drawn.
  virtual bool Takes_Line_Pixels() const { return false; }
  virtual bool Line_Pixels(const uint8_t* plane, int32_t w, int32_t h, const int32_t* colours, int n) {
    (void)plane, (void)w, (void)h, (void)colours, (void)n;
    return false;
  }
};

}  // namespace vx
