// Vexmoria: the scenery designer's main program.
#include <QApplication>
#include <QStringList>
#include <QToolButton>
#include <memory>
#include <optional>

#include "dialogs/frm_ptgrid.h"
#include "dialogs/register_dialogs.h"
#include "editor/frm.h"
#include "core/numbers.h"
#include "core/project_copy.h"
#include "core/utils.h"
#include "imaging/map_import.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/display_check.h"
#include "platform/qt/job_wait.h"
#include "platform/qt/qt_locale.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/screen_fit.h"
#include "platform/files.h"
#include "platform/single_instance.h"
#include "setup/frm_colourgrid.h"
#include "setup/frm_cvll1.h"
#include "setup/frm_dir.h"
#include "setup/frm_mesh.h"
#include "setup/frm_modcad.h"
#include "setup/frm_pgen.h"
#include "setup/frm_ppro.h"
#include "editor/frm_fsuipc.h"
#include "simlink/ipc_linux.h"

namespace {

// The arguments after the program's name as one text: the command line Form_Load takes.
std::string Command_Line_Text(const QStringList& arguments) {
  QStringList args = arguments;
  if (!args.isEmpty()) args.removeFirst();
  return vx::From_Q(args.join(' '));
}

}  // namespace

int main(int argc, char** argv) {
  // Large projects' points are kept for their next read (Temp/Projects); a run that does not
  // own its folder keeps none.
  vx::Set_Project_Copies_Dir(vx::App_Dir() + "/Temp/Projects");
  vx::Set_Project_Copies_Kept(false);
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vexmoria");

  vx::Qt_Ui ui;
  vx::Set_Ui(&ui);
  // A dialog larger than a small or scaled screen scrolls instead of reaching past it.
  vx::Screen_Fit_Dialogs();
  // Waits on the outside keep the window painting and answering.
  vx::Qt_Job_Waiter job_waiter;
  vx::Set_Job_Waiter(&job_waiter);
  // Text boxes and labels use the user's separator; files keep "." whatever the locale.
  vx::Set_Decimal_Separator(vx::Locale_Decimal_Separator());
  // Held for the life of the process: a second start finds the lock taken.
  vx::Single_Instance instance(vx::Default_Instance_Lock_Path("vexmoria"));
  // This run's temporary files go to a folder of its own; what ended runs left goes now.
  std::optional<vx::Temp_Run> temp_run;
  if (instance.Acquired()) {
    temp_run.emplace(vx::App_Dir());
    vx::Set_Project_Copies_Kept(true);
  }
  // Ended by a signal, the program still removes the simulator link's shared area.
  vx::Ipc_Remove_Areas_On_Signals();

  vx::Frm frm;
  vx::Register_Frm_Dir();
  vx::Register_Frm_PPro();
  vx::Register_Frm_PGen([&frm] { frm.Apply_Language_Captions(); });
  vx::Register_Record_Dialogs();
  vx::Register_Frm_PtGrid([&frm]() -> QWidget* { return frm.Pic; });
  vx::Register_Frm_ModCad();
  vx::Register_Frm_CvLL1();
  vx::Register_Frm_Mesh();
  vx::Register_Frm_ColourGrid([&frm]() -> QWidget* { return frm.Cmd_ColourGrid; });
  vx::Register_Frm_FSUIPC(frm);

  vx::Startup_Env env;
  env.Command_Line = Command_Line_Text(QApplication::arguments());
  env.Other_Instance_Running = [&instance] { return instance.Lock_State() == vx::Single_Instance::State::Held; };
  env.Instance_Refusal = [&instance] {
    return vx::Instance_Lock_Refusal(instance.Error(), instance.File_Existed(), instance.Path(), vx::App_Dir());
  };
  env.Bits_Per_Pixel = vx::Display_Bits_Per_Pixel;
  env.Raster_Caps = vx::Display_Raster_Caps;
  if (!frm.Form_Load(env)) return 0;
  // Start-up measurements (bench/bench_startup.cpp) end the run at its first frame.
  // The first frame after start-up: with a command-line project, the one that shows its map.
  if (qEnvironmentVariableIsSet("VEXMORIA_QUIT_AFTER_FIRST_FRAME"))
    frm.After_Startup([&frm] { vx::Quit_After_Next_Frame(frm); });
  int rc = QApplication::exec();
  // A link window still open ends its poll and its link before the program's statics go.
  delete vx::Link_Window();
  // No tile this run cut outlives it.
  vx::Tiles_Cut_Delete();
  vx::Unregister_All_Dialogs();
  vx::Set_Job_Waiter(nullptr);
  vx::Set_Ui(nullptr);
  return rc;
}
