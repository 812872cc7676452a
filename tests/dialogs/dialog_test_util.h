#pragma once
// Helpers of the record dialogs' tests: texture files made on the spot and a simulator-free
// registry.
#include <QColor>
#include <QImage>
#include <string>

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

}  // namespace vx::test
