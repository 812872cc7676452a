#pragma once
// Map bitmaps made by the tests. Each pixel's colour tells where it lies on the map, so a
// picture of any part of it can be checked pixel by pixel: red is the column's low byte,
// green the row's low byte, blue the high nibbles of both (maps up to 4096 pixels a side).
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <cstdint>
#include <string>

#include "tests/imaging/bmp_builders.h"

namespace vx::test {

inline void Map_Colour(int32_t x, int32_t y, uint8_t& r, uint8_t& g, uint8_t& b) {
  r = static_cast<uint8_t>(x & 0xFF);
  g = static_cast<uint8_t>(y & 0xFF);
  b = static_cast<uint8_t>(((x >> 8) & 0x0F) << 4 | ((y >> 8) & 0x0F));
}

// The map pixel a colour stands for.
inline void Map_Pixel_Of(QRgb c, int32_t& x, int32_t& y) {
  const int b = qBlue(c);
  x = ((b >> 4) << 8) | qRed(c);
  y = ((b & 0x0F) << 8) | qGreen(c);
}

// A 24-bit bottom-up map of w x h pixels.
inline Bytes Map_Bmp_24(int32_t w, int32_t h) {
  Bmp_Spec s;
  s.Width = w;
  s.Height = h;
  s.Bits = 24;
  const uint64_t stride = Bmp_Stride(static_cast<uint64_t>(w), 24);
  s.Pixels.assign(stride * static_cast<uint64_t>(h), 0);
  for (int32_t row = 0; row < h; ++row) {
    uint8_t* line = s.Pixels.data() + stride * static_cast<uint64_t>(h - 1 - row);
    for (int32_t col = 0; col < w; ++col) {
      uint8_t r, g, b;
      Map_Colour(col, row, r, g, b);
      line[3 * col] = b;
      line[3 * col + 1] = g;
      line[3 * col + 2] = r;
    }
  }
  return Make_Bmp(s);
}

// An 8-bit map whose colour index is the row / 16, with the test colour table.
inline Bytes Map_Bmp_8(int32_t w, int32_t h) {
  Bmp_Spec s;
  s.Width = w;
  s.Height = h;
  s.Bits = 8;
  s.Extra = Test_Colour_Table();
  const uint64_t stride = Bmp_Stride(static_cast<uint64_t>(w), 8);
  s.Pixels.assign(stride * static_cast<uint64_t>(h), 0);
  for (int32_t row = 0; row < h; ++row)
    for (int32_t col = 0; col < w; ++col)
      s.Pixels[stride * static_cast<uint64_t>(h - 1 - row) + static_cast<uint64_t>(col)] =
          static_cast<uint8_t>((row / 16) & 0xFF);
  return Make_Bmp(s);
}

// A mouse move over a widget, sent to it directly: the test's move of the pointer itself
// reaches no window where the widget lies beyond the offscreen screen's edge.
inline void Mouse_Move(QWidget* w, QPoint pos) {
  QMouseEvent e(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace vx::test
