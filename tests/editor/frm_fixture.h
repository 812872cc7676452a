#pragma once
// A main window started as the program starts it, in a temporary program folder, with
// every message box and dialog scripted.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/state.h"
#include "open/early_read.h"
#include "editor/frm.h"
#include "platform/ui/win_codes.h"
#include "imaging/map_import.h"
#include "tests/support/scripted_ui.h"

namespace vx::test {

// Runs the test from inside a folder and comes back after it.
class Cwd_Guard {
 public:
  explicit Cwd_Guard(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~Cwd_Guard() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

class Frm_Test : public ::testing::Test {
 protected:
  // A copy of the demo project with its map and placed texture, named relative to its
  // folder, which becomes the current folder.
  std::string Demo_Copy() {
    std::string dir = app.File("demo");
    std::filesystem::create_directories(dir);
    for (const char* f : {"Demo.LWM", "Demo_Map.bmp", "Demo_Texture.bmp"})
      std::filesystem::copy_file(std::string(VX_DEMO_DIR) + "/" + f, dir + "/" + f,
                                 std::filesystem::copy_options::overwrite_existing);
    if (!cwd) cwd = std::make_unique<Cwd_Guard>(dir);
    return dir + "/Demo.LWM";
  }

  void Settings(const std::string& body) { app.Write("Resource/Vexmoria.Ini", body); }

  // The Windows sequences of a press and of a double-click on the map picture.
  void Press(double x, double y, int button = Button_Left) {
    frm->Pic_MouseMove(0, 0, x, y);
    frm->Pic_MouseDown(button, 0, x, y);
    frm->Pic_MouseUp(button, 0, x, y);
  }
  void Double_Click(double x, double y) {
    frm->Pic_MouseMove(0, 0, x, y);
    frm->Pic_MouseDown(Button_Left, 0, x, y);
    frm->Pic_MouseUp(Button_Left, 0, x, y);
    frm->Pic_DblClick();
    frm->Pic_MouseUp(Button_Left, 0, x, y);
  }

  // Process start: an empty state block but for what the test folder needs; a command-line
  // project is open on return.
  bool Start(const std::string& command_line = "", int bits = 32, int raster = 1, bool other_instance = false) {
    if (!Load(command_line, bits, raster, other_instance)) return false;
    Finish_Startup();
    return true;
  }

  // A command-line project opens once the window has drawn its first frame: let the event
  // loop get there and through the open.
  void Finish_Startup() {
    QDeadlineTimer deadline(30000);
    while (frm->Startup_Open_Pending() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(frm->Startup_Open_Pending()) << "the window never drew its first frame";
  }

  // The window's start-up alone, as the program runs it before its event loop.
  bool Load(const std::string& command_line, int bits = 32, int raster = 1, bool other_instance = false) {
    St.Language.clear();
    if (!std::filesystem::exists(app.File("Resource/Vexmoria.Ini"))) Settings("[Vexmoria]\r\nFl1Fois=1\r\n");
    // The command line's project read from the window's first frame, as the program has it.
    Early_Read::Allow(early_read);
    frm = std::make_unique<Frm>();
    Startup_Env env;
    env.Command_Line = command_line;
    env.Other_Instance_Running = [other_instance] { return other_instance; };
    env.Bits_Per_Pixel = [bits] { return bits; };
    env.Raster_Caps = [raster] { return raster; };
    return frm->Form_Load(env);
  }

  // Tile file of the demo map's tile column c (the demo has one row of two tiles).
  static std::string Demo_Tile(int c) { return Map_Tile_File(Tile_Suffix_Of(c, 0)); }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  Temp_App_Dir app;
  Scripted_Ui ui;
  // The command line's project is read from the window's first frame on, as the program
  // does it, ahead of its open.
  bool early_read = false;
  std::unique_ptr<Cwd_Guard> cwd;
  std::unique_ptr<Frm> frm;
};

// A menu caption as the user reads it: the "&" that marks its letter dropped, "&&" shown as "&".
inline QString Shown(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// Input as the window system gives it: to the top-level window, whose own dispatch finds the
// widget (the path every real click and key takes), never straight to a widget.
// A click on `w`, at `at` in it (its middle by default).
inline void Click_Through_Window(QWidget* w, QPoint at = QPoint(-1, -1)) {
  if (at == QPoint(-1, -1)) at = w->rect().center();
  QWidget* top = w->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, at));
}
// A key pressed and released in the window `top`: it goes to the widget that has its focus.
inline void Key_Through_Window(QWidget* top, Qt::Key key) { QTest::keyClick(top->windowHandle(), key); }
// The window's close box.
inline void Close_Box_Through_Window(QWidget* top) {
  QCloseEvent close;
  QSpontaneKeyEvent::setSpontaneous(&close);
  QCoreApplication::instance()->notify(top->windowHandle(), &close);
}

// Tiles only: no editing mode draws over them.
inline void Tiles_Only() {
  St.Mode_Objects = St.Mode_Excl = St.Mode_Lod_Areas = St.Mode_Lod8_Cells = 0;
  St.Mode_LC = St.Mode_WC = St.Mode_Images = St.Mode_Alt_Points = 0;
}

// The view at `zoom` with map point (left, top) at the picture's top-left corner.
inline void Tile_View_At(double zoom, double left, double top) {
  St.Zoom = zoom;
  St.Scroll_X = St.Map_Width / 2.0 - St.View_Centre_X / zoom - left;
  St.Scroll_Y = St.Map_Height / 2.0 - St.View_Centre_Y / zoom - top;
}

}  // namespace vx::test
