#pragma once
// The one seam between plain code and the windowing system: message boxes, modal dialogs,
// file dialogs, the event pump and the screen pointer. The program installs Qt-backed
// implementations at start-up; tests install scripted ones.
#include <functional>
#include <string>

#include "platform/ui/win_codes.h"

namespace vx {

struct File_Dialog_Request {
  int Action = Dialog_Open;  // Dialog_Open or Dialog_Save_As
  std::string Title;
  std::string Init_Dir;
  std::string File_Name;  // in: proposed name; out: chosen full path
  std::string Filter;     // "Text (*.ext)|*.ext|..." as the handlers write it
};

// The one extension a dialog's filter offers ("LWM" for "Vexmoria (*.LWM)|*.LWM"); empty
// when it offers none, several, or any file.
std::string Filter_Single_Extension(const std::string& filter);
// The chosen path of a save dialog with "." + extension added unless its file name already
// ends with that extension (in any case); a final dot takes the extension alone.
std::string Add_Default_Extension(const std::string& path, const std::string& extension);

class Ui_Port {
 public:
  virtual ~Ui_Port() = default;
  // Shows a modal box; returns the Windows answer code (IDOK, IDYES, ...).
  virtual int Message_Box(const std::string& prompt, int flags, const std::string& title) = 0;
  // Returns false when the user cancels; on true req.File_Name holds the chosen path, which
  // a save dialog whose filter has one extension gives with it (Add_Default_Extension).
  virtual bool File_Dialog(File_Dialog_Request& req) = 0;
  virtual void Set_Screen_Pointer(int shape) = 0;
};

// The installed port; a console fallback when nothing is installed.
Ui_Port& Ui();
// Installs port (not owned); nullptr restores the fallback. Returns the previous one.
Ui_Port* Set_Ui(Ui_Port* port);

// Modal dialogs are shown by name ("Frm_Dir", "Frm_PGen", ...). The program registers the
// real windows; tests register scripts that play the user's part on the state block.
using Dialog_Runner = std::function<void()>;
void Register_Dialog(const std::string& name, Dialog_Runner run);
void Unregister_All_Dialogs();
// Runs the dialog modally; false when no dialog of that name is registered.
bool Show_Dialog(const std::string& name);

// Long operations that let events run mark themselves busy so that commands refuse to
// start a second one from inside the event pump.
bool Long_Operation_Running();
class Long_Operation {
 public:
  Long_Operation();
  ~Long_Operation();
  Long_Operation(const Long_Operation&) = delete;
  Long_Operation& operator=(const Long_Operation&) = delete;
};

// Sets the hourglass for the lifetime of the object and restores the default pointer on
// every path out, including errors.
class Hourglass {
 public:
  Hourglass() { Ui().Set_Screen_Pointer(Pointer_Hourglass); }
  ~Hourglass() { Ui().Set_Screen_Pointer(Pointer_Default); }
  Hourglass(const Hourglass&) = delete;
  Hourglass& operator=(const Hourglass&) = delete;
};

}  // namespace vx
