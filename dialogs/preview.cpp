/*
 * Turns a texture file into a picture-box preview. Preview_Convert converts it with the current
 * palette into a temporary bitmap and loads that. Preview_Show then draws the image from the box's
 * top-left corner, and Preview_Texture joins the two for up to two boxes, clearing them on
 * failure.
 */
#include "dialogs/preview.h"

#include <QImage>
#include <algorithm>
#include <cstdio>

#include "core/numbers.h"
#include "core/state.h"
#include "imaging/texture.h"
#include "platform/files.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_text.h"

namespace vx {

void Preview_File_Remove(const std::string& path) {
  if (!path.empty() && File_Exists(path)) std::remove(path.c_str());
}

bool Preview_Convert(const std::string& src, const std::string& tmp, QImage& img, std::string* description) {
  if (src.empty() || !File_Exists(src)) return false;
  std::string desc;
  int16_t err = 0;
  Texture_To_Bmp24(src, St.Palette.data(), tmp, desc, err);
  if (err != Texture_Ok) return false;
  QImage loaded(To_Q(tmp), "BMP");
  if (loaded.isNull()) return false;
  // The image is assigned only after the load succeeds, so every false return leaves the caller's
  // image as it was.
  img = std::move(loaded);
  if (description) *description = desc;
  return true;
}

void Preview_Show(Picture_Box* pic, const QImage& img) {
  if (!pic) return;
  pic->Cls();
  // A picture larger than its box is shrunk to show it whole, keeping its proportions.
  int w = img.width(), h = img.height();
  if (w > pic->width() || h > pic->height()) {
    // The smaller ratio decides: a 400x100 image in a 200x100 box gives k = min(0.5, 1.0) = 0.5,
    // so it is drawn at 200x50.
    const double k = std::min(static_cast<double>(pic->width()) / w, static_cast<double>(pic->height()) / h);
    w = std::max(1, Round_Sym(w * k));
    h = std::max(1, Round_Sym(h * k));
  }
  pic->Stretch_Blt({0, 0, w, h}, img, {0, 0, img.width(), img.height()});
  pic->Refresh();
}

void Preview_Clear(Picture_Box* pic) {
  if (!pic) return;
  pic->Set_Empty_Picture();
  pic->Refresh();
}

bool Preview_Texture(const std::string& src, const std::string& tmp, Picture_Box* a, Picture_Box* b) {
  QImage img;
  const bool ok = Preview_Convert(src, tmp, img);
  // Both boxes get the same outcome; null entries are skipped by Preview_Show and Preview_Clear.
  for (Picture_Box* p : {a, b}) {
    if (ok) Preview_Show(p, img);
    else Preview_Clear(p);
  }
  return ok;
}

}  // namespace vx
