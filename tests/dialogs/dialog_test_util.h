#pragma once
// Helpers of the record dialogs' tests: texture files made on the spot and a simulator-free
// registry.
#include <QColor>
#include <QImage>
#include <cstdlib>
#include <string>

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
  explicit No_Simulator(const std::string& prefix) {
    const char* old = std::getenv("WINEPREFIX");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("WINEPREFIX", prefix.c_str(), 1);
  }
  ~No_Simulator() {
    if (had_) setenv("WINEPREFIX", old_.c_str(), 1);
    else unsetenv("WINEPREFIX");
  }
  No_Simulator(const No_Simulator&) = delete;
  No_Simulator& operator=(const No_Simulator&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace vx::test
