// Start-up and shutdown of the main window.
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QWindow>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/utils.h"
#include "editor/frm.h"
#include "open/early_read.h"
#include "platform/profile.h"
#include "imaging/texture.h"
#include "platform/files.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/ui.h"

namespace vx {
namespace {

// Runs its task once a widget of the window has painted: the first paint of a frame.
class Run_After_Paint final : public QObject {
 public:
  Run_After_Paint(QWidget* window, std::function<void()> run) : QObject(window), window_(window), run_(std::move(run)) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Paint || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window_)
      return false;
    // Queued: the task runs after the whole frame is painted and shown.
    QMetaObject::invokeMethod(window_, std::move(run_), Qt::QueuedConnection);
    QCoreApplication::instance()->removeEventFilter(this);
    deleteLater();
    return false;
  }

 private:
  QWidget* window_;
  std::function<void()> run_;
};

// A frame comes with what is waiting to be painted; one pixel more makes sure that one comes,
// without painting the whole window again.
void Run_After_Next_Frame(QWidget& window, std::function<void()> run) {
  QCoreApplication::instance()->installEventFilter(new Run_After_Paint(&window, std::move(run)));
  window.update(QRect(0, 0, 1, 1));
}

}  // namespace

void Quit_After_Next_Frame(QWidget& window) {
  // exit, not quit: quit would close the window, which asks to save the project.
  Run_After_Next_Frame(window, [] { QCoreApplication::exit(0); });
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

Startup_Refusal Instance_Lock_Refusal(int error, bool file_existed, const std::string& lock_path,
                                      const std::string& folder) {
  const bool refused = error == EACCES || error == EPERM || error == EROFS;
  // A lock file nobody could make, or a folder that refuses writing: the folder is the cause.
  const bool folder_refuses = ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0;
  if ((error != 0 && !file_existed && refused) || (error == 0 && folder_refuses))
    return {msg::Program_Folder_Not_Writable, folder};
  if (error == 0) return {};
  const bool english = Profile_Get(folder + "/Resource/Vexmoria.Ini", "Vexmoria", "Language", "FR", 10) == "US";
  std::string why = english ? "cannot be opened" : "ne peut pas être ouvert";
  if (error == EACCES || error == EPERM) {
    struct stat st {};
    if (::stat(lock_path.c_str(), &st) == 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      std::string owner = "uid " + std::to_string(st.st_uid);
      if (const passwd* pw = ::getpwuid(st.st_uid)) owner += " (" + std::string(pw->pw_name) + ")";
      why = (english ? "owner " : "propriétaire ") + owner + (english ? ", rights " : ", droits ") + mode;
    }
  } else {
    why += " (" + std::string(std::strerror(error)) + ")";
  }
  return {msg::Instance_Lock_Unusable, lock_path + "\r\n" + why};
}

void Frm::Early_Read_Begin() {
  if (!Early_Read::Allowed() || early_read_ || St.Startup_File.empty()) return;
  early_read_ = std::make_unique<Early_Read>(St.Startup_File);
}

void Frm::Early_Read_Drop() {
  if (!early_read_) return;
  early_read_->Drop();
  early_read_.reset();
}

bool Frm::Form_Load(const Startup_Env& env) {
  St.Map_Displayed = 0;

  if (env.Other_Instance_Running && env.Other_Instance_Running()) {
    // The running copy has the project's open, not this one: nothing of it is kept.
    Early_Read_Drop();
    // Nothing else is read yet: the language alone, from the settings, as the user chose it.
    const bool english = Profile_Get(App_Dir() + "/Resource/Vexmoria.Ini", "Vexmoria", "Language", "FR", 10) == "US";
    Ui().Message_Box(english ? "This program is already running" : "Ce programme est déjà lancé", MB_OK, "Vexmoria");
    return false;
  }

  if (const Startup_Refusal r = env.Instance_Refusal ? env.Instance_Refusal() : Startup_Refusal{}; r.Msg != 0) {
    Early_Read_Drop();
    // Said in the language the user chose, as above; nothing else of the state is kept.
    St.Msg_File = App_Dir() + "/Resource/FicErr.txt";
    St.Language = Profile_Get(App_Dir() + "/Resource/Vexmoria.Ini", "Vexmoria", "Language", "FR", 10);
    Msg_Extra(r.Msg, r.Extra);
    St.Msg_File.clear();
    St.Language.clear();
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
    Early_Read_Drop();
    St.Msg_Answer = Msg(msg::Display_Below_8_Bits);
    return false;
  }
  const int raster = env.Raster_Caps ? env.Raster_Caps() : 1;
  if (raster == 0) {
    Early_Read_Drop();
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

  // The first run's settings come before the open, which then reads the usual way: the read
  // begun meanwhile is not kept waiting while the dialog is.
  if (St.First_Run_Done == 0) Early_Read_Drop();
  // Only OK of the general parameters ends this; an unregistered dialog cannot.
  while (St.First_Run_Done == 0)
    if (!Show_Dialog("Frm_PGen")) break;

  St.Dir_Path.clear();

  // The open waits for the window's first frame: before it, nothing of its progress shows.
  // The project's read begins with that frame, not before: on two cores it would slow the
  // window's start. The open, queued behind, takes it over.
  if (!St.Startup_File.empty()) {
    startup_open_pending_ = true;
    Run_After_Next_Frame(*this, [this] {
      Early_Read_Begin();
      QMetaObject::invokeMethod(this, [this] { Startup_Open(); }, Qt::QueuedConnection);
    });
  }
  return true;
}

void Frm::Startup_Open() {
  if (!startup_open_pending_) return;
  St.Project_File = St.Startup_File;
  {
    Hourglass hourglass;
    Project_Open(St.Startup_File);
  }
  // An open that ended before its read step took the early read over.
  Early_Read_Drop();
  startup_open_pending_ = false;
  std::vector<std::function<void()>> done;
  done.swap(after_startup_);
  for (auto& f : done) f();
}

void Frm::After_Startup(std::function<void()> done) {
  if (startup_open_pending_)
    after_startup_.push_back(std::move(done));
  else
    done();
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
