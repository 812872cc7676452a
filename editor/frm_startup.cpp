// Start-up and shutdown of the main window.
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QWindow>
#include <filesystem>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/utils.h"
#include "editor/frm.h"
#include "imaging/texture.h"
#include "platform/files.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/ui.h"

namespace vx {
namespace {

class Quit_On_Paint final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      // Queued: the loop ends after the whole frame is painted and shown. exit, not quit:
      // quit would close the window, which asks to save the project.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
      watched->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }
};

}  // namespace

void Quit_After_Next_Frame(QWidget& window) {
  window.installEventFilter(new Quit_On_Paint(&window));
  window.update();
}

std::string Startup_File_From_Command_Line(const std::string& text) {
  std::string s = Trim(text);
  if (s.size() < 3) return {};
  if (s.front() == '"') {
    if (s.back() != '"') return {};
    s = s.substr(1, s.size() - 2);
  }
  std::error_code ec;
  if (s.empty() || !std::filesystem::exists(s, ec)) return {};
  // The project's relative paths are its folder's: named from here, it is found from anywhere.
  return Absolute_Path(s);
}

void Frm::Startup_Flags_Reset() {
  St.Show_Map_Bmp = 0;
  St.Show_Textures = 0;
  St.Show_Alt_Label = 1;
  St.Show_Grid = 1;
  St.Project_Is_Open = 0;
  Modes_Clear();
}

void Frm::Show_Maximised() {
  // Without a window manager nothing maximises the window: give it the screen first, less
  // the frame that the platform already knows, so that maximising keeps that size.
  create();
  QMargins frame;
  if (QWindow* w = windowHandle()) frame = w->frameMargins();
  if (QScreen* s = screen()) setGeometry(s->availableGeometry().marginsRemoved(frame));
  showMaximized();
}

bool Frm::Form_Load(const Startup_Env& env) {
  St.Map_Displayed = 0;

  if (env.Other_Instance_Running && env.Other_Instance_Running()) {
    Ui().Message_Box("This program is already running", MB_OK, "Vexmoria");
    return false;
  }

  St.Startup_File = Startup_File_From_Command_Line(env.Command_Line);

  // Twips per pixel of the client area.
  St.Main_Scale_X = 1440.0 / std::max(1, logicalDpiX());
  St.Main_Scale_Y = 1440.0 / std::max(1, logicalDpiY());

  St.App_Dir = App_Dir();
  St.Msg_File = St.App_Dir + "/Resource/FicErr.txt";
  St.Ini_File = St.App_Dir + "/Resource/Vexmoria.Ini";

  // The settings are not read yet: both messages come in French.
  const int bits = env.Bits_Per_Pixel ? env.Bits_Per_Pixel() : 32;
  if (bits < 8) {
    St.Msg_Answer = Msg(msg::Display_Below_8_Bits);
    return false;
  }
  const int raster = env.Raster_Caps ? env.Raster_Caps() : 1;
  if (raster == 0) {
    St.Msg_Answer = Msg(msg::Display_No_Raster);
    return false;
  }

  St.Tmp_Tex_File = Temp_Path("$Tex$.bmp");
  // The tiles and previews are written there; a fresh program folder may lack it.
  Make_Dirs(Temp_Dir());
  // A missing palette leaves the palette as it was (all black).
  Palette_Load(App_Path("Fs5.pal"), St.Palette.data());
  Settings_Read();

  St.Tile_Size = 2000;
  St.Grid_Colour = 0xC0C0C0;
  St.Grid_Colour_Option = 2;

  Key_Preview = true;
  setWindowTitle(Caption_No_Project);
  Show_Maximised();

  St.Project_File.clear();
  Apply_Language_Captions();
  // The menu bar takes the height of its captions now, so that the controls are placed once
  // for the client area they keep.
  if (layout()) layout()->activate();
  Main_Layout();
  Startup_Flags_Reset();
  Display_And_Modes_Reset();
  Edit_State_Reset();
  UI_Project_Closed();
  St.Pic_Draw_Mode = 13;
  Project_Arrays_Reset();
  Zoom_Scroll_Reset();

  // Only OK of the general parameters ends this; an unregistered dialog cannot.
  while (St.First_Run_Done == 0)
    if (!Show_Dialog("Frm_PGen")) break;

  St.Dir_Path.clear();

  if (!St.Startup_File.empty()) {
    St.Project_File = St.Startup_File;
    Hourglass hourglass;
    Project_Open(St.Startup_File);
  }
  return true;
}

void Frm::Form_Unload(int16_t& Cancel) {
  if (St.Project_Is_Open != 0 && Save_Prompt() == Save_Answer::Cancelled) {
    Cancel = 1;
    return;
  }
  St.Lod_Areas = {};
  St.Lod8_Cells = {};
  St.Excl_Areas = {};
  St.LC_Cells = {};
  St.WC_Cells = {};
  St.Images = {};
  St.Alt_Points = {};
  Pic->Set_Empty_Picture();
}

}  // namespace vx
