#include "platform/qt/display_check.h"

#include <QGuiApplication>
#include <QScreen>

namespace vx {

int Display_Bits_Per_Pixel() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->depth() : 0;
}

int Display_Raster_Caps() {
  // RC_BITBLT | RC_STRETCHBLT: every Qt screen can take bitmap copies.
  constexpr int Rc_Bitblt = 0x0001, Rc_Stretchblt = 0x0800;
  return QGuiApplication::primaryScreen() ? (Rc_Bitblt | Rc_Stretchblt) : 0;
}

}  // namespace vx
