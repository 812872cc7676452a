#pragma once
// Helpers of the record dialogs' tests: texture files made on the spot and a simulator-free
// registry.
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <string>

#include "core/file_format.h"

#include "tests/platform/test_support.h"

namespace vx::test {

// A 24-bit bitmap of w x h pixels filled with c.
inline void Write_Bmp24(const std::string& path, int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_RGB888);
  img.fill(c);
  img.save(QString::fromStdString(path), "BMP");
}

// Points the registry at an empty prefix so that no simulator is found.
class No_Simulator {
 public:
  explicit No_Simulator(const std::string& prefix) : env_("WINEPREFIX", prefix.c_str()) {}

 private:
  Scoped_Env env_;
};

// Every character the project's text check lets through, in the order of their codes.
inline QString Storable_Chars() {
  QString all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const QString one = QString::fromUcs4(&c, 1);
    if (Text_Refused_Char(one.toStdString()).empty()) all += one;
  }
  return all;
}

// Pastes `text` over the box's text with Ctrl+V given to its window, as a user does.
inline void Paste_Through_Window(QWidget* box, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  box->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(box->window()->windowHandle(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box->window()->windowHandle(), Qt::Key_V, Qt::ControlModifier);
}

// A click on `w` given to its window.
inline void Click_Through_Window(QWidget* w) {
  QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
}

}  // namespace vx::test
