// Project commands of the main window and the open sequence.
#include <QLabel>
#include <QPushButton>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "core/chooser_start.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/project_file.h"
#include "core/project_missing.h"
#include "core/project_paths.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/utils.h"
#include "editor/frm.h"
#include "open/early_cut.h"
#include "open/early_read.h"
#include "editor/imaging_calls.h"
#include "imaging/map_import.h"
#include "map/layer_objects.h"
#include "map/object_index.h"
#include "platform/files.h"
#include "platform/job_runner.h"
#include "platform/qt/job_wait.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_ui.h"
#include "platform/ui/progress.h"
#include "platform/qt/qt_text.h"
#include "platform/ui/ui.h"

namespace vx {
namespace {

const char* const Project_Filter = "Vexmoria (*.LWM)|*.LWM";

// A cut that takes the tiles kept by an earlier open ends within this (a few links made).
constexpr int Kept_Take_Ms = 20;

bool Us() { return St.Language == "US"; }

std::string Name_Part(const std::string& path) {
  std::size_t p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

bool Path_Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(path, ec);
}

}  // namespace

// A project's open: its file is read and its map cut off the window's thread, as jobs that
// the window waits for while it keeps painting. The progress frame shows their reports a few
// times a second, with a Cancel that ends the open; the window's close box does the same and
// then closes it. Input elsewhere is refused. What the window's thread itself shows between
// the jobs goes straight to the frame.
class Open_Session final : public Progress_Owner {
 public:
  explicit Open_Session(Frm& frm)
      : frm_(frm), shown_(Main_Progress()), previous_main_(Set_Main_Progress(this)) {
    previous_waiter_ = Set_Job_Waiter(&waiter_);
    previous_view_ = Set_Job_View([this](const Job* job) {
      if (job) Show_Report();
    });
    // Input outside the frame is dropped with a word on how to stop; the open goes on.
    previous_refusal_ = Set_Operation_Refusal([] {
      std::string title;
      int flags = 0;
      Show_Operation_Notice(Msg_Prompt(msg::Open_Busy, title, flags));
    });
    previous_close_ = Set_Operation_Close([this] {
      close_asked_ = true;
      Cancel();
    });
    cancel_ = QObject::connect(frm.Cmd_Open_Cancel, &QPushButton::clicked, [this] { Cancel(); });
    frm.Cmd_Open_Cancel->setEnabled(true);
    frm.Cmd_Open_Cancel->setVisible(true);
    shown_.Set_Frame_Visible(true);
    Set_Operation_Stop(frm.Cmd_Open_Cancel);
  }
  ~Open_Session() override {
    Set_Operation_Stop(nullptr);
    shown_.Set_Frame_Visible(false);
    frm_.Cmd_Open_Cancel->setVisible(false);
    QObject::disconnect(cancel_);
    Set_Operation_Close(std::move(previous_close_));
    Set_Operation_Refusal(std::move(previous_refusal_));
    Set_Job_View(std::move(previous_view_));
    Set_Job_Waiter(previous_waiter_);
    Set_Main_Progress(previous_main_);
  }
  Open_Session(const Open_Session&) = delete;
  Open_Session& operator=(const Open_Session&) = delete;

  // Runs `work` as a job and waits for it, the window answering meanwhile. `work` reports
  // to, and looks for a stop in, the owner it is given. `beside`, when given, runs on the
  // window's thread while the job runs, before the wait, and is given the job. false when the
  // open was cancelled.
  bool Run(const char* step, const std::function<void(Progress_Owner&)>& work,
           const std::function<void(Job&)>& beside = {}) {
    if (cancelled_) return false;
    Job job(step, [this, step, &work](Job& self) {
      if (frm_.Open_Gate) frm_.Open_Gate(step, self);
      work(self.Feedback());
    });
    running_ = &job;
    shown_serial_ = 0;
    if (beside) beside(job);
    Job_Wait(job);
    Show_Report();
    running_ = nullptr;
    return !cancelled_;
  }
  bool Cancelled() const { return cancelled_; }
  bool Close_Asked() const { return close_asked_; }
  // Before a failure is said: the open is over.
  void Hide_Frame() {
    Set_Operation_Stop(nullptr);
    shown_.Set_Frame_Visible(false);
    frm_.Cmd_Open_Cancel->setVisible(false);
  }

  // The window's thread reports straight to the frame. The open shows its frame from start
  // to end: a step that hides it when done leaves it.
  void Set_Frame_Visible(bool visible) override {
    if (visible) shown_.Set_Frame_Visible(true);
  }
  void Set_Title(const std::string& text) override { shown_.Set_Title(text); }
  void Set_Percent(const std::string& text) override { shown_.Set_Percent(text); }
  void Set_Count(const std::string& text) override { shown_.Set_Count(text); }
  // The frame paints, then the window serves what is pending through the job runner's wait:
  // its Cancel or the close box gets its click between two steps on the window's thread.
  void Repaint_And_Serve_Events() {
    shown_.Repaint();
    Job_Wait_Pending_Events();
  }
  // Whoever reports to the main progress while the open runs gets the same.
  void Repaint() override { Repaint_And_Serve_Events(); }
  bool Stop_Asked() override { return cancelled_; }

 private:
  // What the running job has reported, shown by the window's thread.
  void Show_Report() {
    if (!running_) return;
    const Job_Report report = running_->Report();
    if (report.serial == shown_serial_) return;
    shown_serial_ = report.serial;
    shown_.Set_Title(report.title);
    shown_.Set_Percent(report.percent);
    shown_.Set_Count(report.count);
    shown_.Repaint();
  }

  void Cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    frm_.Cmd_Open_Cancel->setEnabled(false);
    if (running_) running_->Stop();
  }

  Frm& frm_;
  Progress_Owner& shown_;
  Progress_Owner* previous_main_;
  Qt_Job_Waiter waiter_;
  Job_Waiter* previous_waiter_ = nullptr;
  Job_View previous_view_;
  Operation_Refusal previous_refusal_;
  Operation_Close previous_close_;
  QMetaObject::Connection cancel_;
  Job* running_ = nullptr;
  unsigned long shown_serial_ = 0;
  bool cancelled_ = false;
  bool close_asked_ = false;
};

// A save from the window: its frame shows what the save's jobs report (the bytes written, or
// the wait for another program's save), its Annuler stops that wait, and input elsewhere is
// dropped with the save's notice, as the open and the generation do. The save shows and hides
// the frame itself; while it is shown, Annuler has the keyboard (Escape presses it).
class Save_Session final : public Progress_Owner {
 public:
  explicit Save_Session(Frm& frm)
      : frm_(frm), shown_(Main_Progress()), previous_main_(Set_Main_Progress(this)) {
    previous_view_ = Set_Job_View([this](const Job* job) {
      if (job) Show_Report(*job);
    });
    previous_refusal_ = Set_Operation_Refusal([] {
      std::string title;
      int flags = 0;
      Show_Operation_Notice(Msg_Prompt(msg::Save_Busy, title, flags));
    });
    cancel_ = QObject::connect(frm.Cmd_Open_Cancel, &QPushButton::clicked, [] {
      if (Job* job = Job_Waited()) job->Stop();
    });
    frm.Cmd_Open_Cancel->setEnabled(true);
    frm.Cmd_Open_Cancel->setVisible(true);
  }
  ~Save_Session() override {
    if (stop_set_) Set_Operation_Stop(nullptr);
    frm_.Cmd_Open_Cancel->setVisible(false);
    QObject::disconnect(cancel_);
    Set_Operation_Refusal(std::move(previous_refusal_));
    Set_Job_View(std::move(previous_view_));
    Set_Main_Progress(previous_main_);
  }
  Save_Session(const Save_Session&) = delete;
  Save_Session& operator=(const Save_Session&) = delete;

  // The button takes the focus once its frame is shown: a hidden one cannot.
  void Set_Frame_Visible(bool visible) override {
    shown_.Set_Frame_Visible(visible);
    if (visible == stop_set_) return;
    stop_set_ = visible;
    Set_Operation_Stop(visible ? frm_.Cmd_Open_Cancel : nullptr);
  }
  void Set_Title(const std::string& text) override { shown_.Set_Title(text); }
  void Set_Percent(const std::string& text) override { shown_.Set_Percent(text); }
  void Set_Count(const std::string& text) override { shown_.Set_Count(text); }
  void Repaint() override { shown_.Repaint(); }
  bool Stop_Asked() override { return shown_.Stop_Asked(); }

 private:
  void Show_Report(const Job& job) {
    const Job_Report report = job.Report();
    if (report.serial == shown_serial_) return;
    shown_serial_ = report.serial;
    if (!report.title.empty()) shown_.Set_Title(report.title);
    shown_.Set_Percent(report.percent);
    shown_.Set_Count(report.count);
    shown_.Repaint();
  }

  Frm& frm_;
  Progress_Owner& shown_;
  Progress_Owner* previous_main_;
  Job_View previous_view_;
  Operation_Refusal previous_refusal_;
  QMetaObject::Connection cancel_;
  unsigned long shown_serial_ = 0;
  bool stop_set_ = false;
};

Save_Answer Frm::Save_Prompt() {
  // The path as the file system spells it: on Linux another case names another file.
  const std::string& path = St.Project_File;
  const std::string text = Us() ? "Do you want to save " + path + " ?"
                                : "Voulez-vous enregistrer les modifications apportées à " + path + " ?";
  // Nothing changed since it was read or saved here (a save, a generation, an open and
  // nothing more): nothing to ask.
  if (!Project_Changed_Since_Saved()) {
    Project_Close_Cleanup();
    return Save_Answer::Not_Saved;
  }
  const int answer = Ui().Message_Box(text, MB_YESNOCANCEL, "Vexmoria");
  if (answer == IDCANCEL) return Save_Answer::Cancelled;
  // A save that failed keeps everything as Cancel would: the work is never dropped.
  if (answer == IDYES && !Save_Here()) return Save_Answer::Cancelled;
  Project_Close_Cleanup();
  return answer == IDYES ? Save_Answer::Saved : Save_Answer::Not_Saved;
}

// A closed project's memory goes back to the system: its tiles, kept lines and arrays, then
// the heap's free pages (those of the job threads' arenas too, where the read allocated).
void Frm::Project_Close_Cleanup() {
  Project_Saved_Mark().reset();
  Map_Tiles_Delete();
  Object_Layers_Forget();
  Edit_Leave();
  Project_Arrays_Reset();
  ::malloc_trim(0);
}

void Frm::Window_Clear(bool labels_and_pointer) {
  Pic->Cls();
  if (labels_and_pointer)
    for (QLabel* l : {L_MouseBmp, LLat, LLon, LLatDec, LLonDec, L_NumCell_Area}) l->clear();
  UI_Project_Closed();
  Set_Caption_No_Project();
  St.Project_Is_Open = 0;
  St.Map_Displayed = 0;
  if (labels_and_pointer) Pic->Set_Mouse_Pointer(Pointer_Cross);
}

void Frm::Cmd_New_Click() {
  if (St.Project_Is_Open != 0) {
    if (Save_Prompt() == Save_Answer::Cancelled) return;
    Window_Clear(true);
  }
  St.Params_Changed = 0;
  St.New_Project = 1;
  Display_And_Modes_Reset();
  Show_Dialog("Frm_PPro");
  if (St.Params_Changed == 0) return;
  if (Path_Exists(St.Project_File)) {
    St.Msg_Answer = Msg(msg::Project_Exists);
    return;
  }
  St.Project_Is_Open = 1;
  // Its file does not exist yet: one that appears before the first save is another's.
  Project_File_Stamp() = File_Stamp{};
  Project_Saved_Mark().reset();
  Project_Arrays_Reset();
  // Its folder is the one its files are written relative to, and followed when renamed.
  Project_Paths_Resolve(St.Project_File);
  Zoom_Scroll_Reset();
  Scroll_Bars_Init();
  View_Reset();
  Map_Tiles_Load();
  MRU_Update(St.Project_File, 1);
  setWindowTitle(To_Q(Caption_Project_Open(St.Project_File)));
  UI_Project_Open();
  Edit_State_Reset();
  St.New_Project = 0;
  St.Map_Displayed = 1;
  St.Mode_Lod_Areas = 1;
  Map_Redraw();
  Ui().Set_Screen_Pointer(Pointer_Default);
}

void Frm::Mnu_File_New_Click() { Cmd_New_Click(); }

void Frm::Mnu_File_Open_Click() {
  if (St.Project_Is_Open != 0 && Save_Prompt() == Save_Answer::Cancelled) return;
  File_Dialog_Request req;
  for (;;) {
    Pic->Cls();
    UI_Project_Closed();
    St.Project_Is_Open = 0;
    St.Map_Displayed = 0;
    Set_Caption_No_Project();
    req = File_Dialog_Request{};
    req.Action = Dialog_Open;
    req.Title = Us() ? "Loading a file" : "Chargement d'un Projet";
    // The last project's folder (else where the user chose last), and no name in the box.
    req.Init_Dir = Chooser_Start(St.Project_File);
    req.File_Name.clear();
    req.Filter = Project_Filter;
    if (!Ui().File_Dialog(req)) {
      Ui().Set_Screen_Pointer(Pointer_Default);
      return;
    }
    if (File_Name_Valid(Name_Part(req.File_Name)) != 0) break;
    St.Msg_Answer = Msg(msg::Value_Refused);
  }
  St.Project_File = req.File_Name;
  Chooser_Used(req.File_Name);
  Hourglass hourglass;
  Display_And_Modes_Reset();
  Zoom_Scroll_Reset();
  Scroll_Bars_Init();
  Edit_State_Reset();
  Project_Open(req.File_Name);
}

void Frm::Mnu_File_Prec_Click(int index) {
  if (index < 0 || index > 3) return;
  if (St.Project_Is_Open != 0 && Save_Prompt() == Save_Answer::Cancelled) return;
  Window_Clear(true);
  const std::string path = St.Recent_Projects[static_cast<std::size_t>(index)];
  if (path.empty()) {
    St.Msg_Answer = Msg(msg::Recent_Missing);
    return;
  }
  if (!Path_Exists(path)) {
    St.Msg_Answer = Msg(msg::Recent_Missing);
    MRU_Update(path, 2);
    return;
  }
  St.Project_File = path;
  Hourglass hourglass;
  Display_And_Modes_Reset();
  Zoom_Scroll_Reset();
  Scroll_Bars_Init();
  Edit_State_Reset();
  Project_Open(path);
}

bool Frm::Save_Here() {
  const std::string before = St.Project_File;
  bool saved = false;
  {
    Save_Session session(*this);
    saved = Project_Save(0, "");
  }
  if (St.Project_File != before) {
    setWindowTitle(To_Q(Caption_Project_Open(St.Project_File)));
    MRU_Update(St.Project_File, 1);
  }
  return saved;
}

void Frm::Cmd_Save_Click() {
  Save_Here();
  Pic->setFocus();
}

void Frm::Mnu_File_Enreg_Click() { Save_Here(); }

void Frm::Mnu_File_Enreg_Sous_Click() {
  std::string folder, name;
  uint8_t err = 0;
  Path_Split(St.Project_File, folder, name, err);
  File_Dialog_Request req;
  for (;;) {
    req = File_Dialog_Request{};
    req.Action = Dialog_Save_As;
    req.Title = Us() ? "Project : Save as ..." : "Projet : Enregistrer sous ...";
    req.Init_Dir = folder;
    req.File_Name = name;
    req.Filter = Project_Filter;
    if (!Ui().File_Dialog(req)) return;
    if (const std::string fault = File_Name_Fault(Name_Part(req.File_Name)); !fault.empty()) {
      Msg_Extra(msg::Project_Name_Refused, fault);
      // The dialog comes back with the name as it was typed, to be corrected.
      if (const std::size_t slash = req.File_Name.rfind('/'); slash != std::string::npos) {
        folder = req.File_Name.substr(0, slash == 0 ? 1 : slash);
        name = req.File_Name.substr(slash + 1);
      }
      continue;
    }
    // Another project of that name is lost for good once written over: ask first. The open
    // project itself, under any spelling, is refused by the save (message 14).
    if (req.File_Name == St.Project_File || Same_File(req.File_Name, St.Project_File) || !Path_Exists(req.File_Name))
      break;
    const std::string question = Us() ? "The file already exists, do you want to replace it ?"
                                      : "Le fichier existe déjà, voulez-vous le remplacer ? ";
    if (Ui().Message_Box(question, MB_YESNO + MB_ICONQUESTION, "Vexmoria") == IDYES) break;
  }
  // The save has said why it failed; the recent list only gets files that exist.
  bool saved = false;
  {
    Save_Session session(*this);
    saved = Project_Save(1, req.File_Name);
  }
  if (!saved) return;
  MRU_Update(req.File_Name, 1);
}

void Frm::Mnu_File_Close_Click() {
  if (St.Project_Is_Open != 0 && Save_Prompt() == Save_Answer::Cancelled) return;
  Window_Clear(true);
}

void Frm::Mnu_Reinit_Click() {
  if (St.Project_Is_Open == 0) return;
  const std::string& path = St.Project_File;
  const std::string text = Us() ? "Do you want to really initialize " + path + " ?"
                                : "Voulez-vous réellement initialiser " + path + " ?";
  if (Ui().Message_Box(text, MB_YESNO, "Vexmoria") != IDYES) return;
  Edit_Leave();
  if (St.Image_Count > 0) {
    WPicIma[0] = QImage();
    WPicIma.resize(1);
  }
  Pic->Set_Mouse_Pointer(Pointer_Cross);
  Display_And_Modes_Reset();
  Edit_State_Reset();
  Project_Arrays_Reset();
  UI_Project_Open();
  St.Mode_Lod_Areas = 1;
  Map_Redraw();
  Ui().Set_Screen_Pointer(Pointer_Default);
}

void Frm::Mnu_File_Quit_Click() { close(); }

void Frm::Mnu_ModCad_Click() {
  St.Map_Not_Calibrated = 1;
  Show_Dialog("Frm_ModCad");
  Map_Redraw();
}

void Frm::Mnu_par_Remesh_Click() {
  Show_Dialog("Frm_Mesh");
  Map_Redraw();
}

void Frm::Mnu_Param_File_Click() {
  St.Params_Changed = 0;
  Show_Dialog("Frm_PPro");
}

void Frm::Mnu_Param_Gene_Click() { Show_Dialog("Frm_PGen"); }

void Frm::Mnu_Tool_CvLL_Click() { Show_Dialog("Frm_CvLL1"); }

// Works in every mode and leaves the edit as it is.
void Frm::Cmd_ColourGrid_Click() {
  St.Grid_Colour_Guard = 1;
  Show_Dialog("Frm_ColourGrid");
  Map_Redraw();
  Pic->setFocus();
}

// The tiles are cut from the map as it is now: when its grid is not the one the project
// recorded, say so and draw with the map's.
void Frm::Tile_Grid_Check() {
  int32_t across = 0, down = 0;
  if (!Map_Tile_Grid(St.Map_Bitmap, St.Tile_Size, across, down)) return;
  if (across == St.Tiles_Across && down == St.Tiles_Down && across * down == St.Tile_Count) return;
  const std::string grid = Us() ? "Map: " : "Carte : ";
  Msg_Extra(msg::Tile_Grid_Differs, St.Map_Bitmap + "\r\n" + grid + std::to_string(across) + " x " +
                                        std::to_string(down) + (Us() ? ", project: " : ", projet : ") +
                                        std::to_string(St.Tiles_Across) + " x " + std::to_string(St.Tiles_Down));
  St.Tiles_Across = static_cast<int16_t>(across);
  St.Tiles_Down = static_cast<int16_t>(down);
  St.Tile_Count = static_cast<int16_t>(across * down);
}

// A map replaced by one of another size puts every object off its place: the project was
// calibrated on the size it recorded, with its corners inside that map.
void Frm::Map_Size_Check() {
  int32_t width = 0, height = 0;
  if (!Map_Pixel_Size(St.Map_Bitmap, St.Tile_Size, width, height)) return;
  const bool recorded_differs = St.Map_Width > 0 && St.Map_Height > 0 && (width != St.Map_Width || height != St.Map_Height);
  const bool corners_outside = std::max(St.Cal_NW_X, St.Cal_SE_X) >= width || std::max(St.Cal_NW_Y, St.Cal_SE_Y) >= height;
  if (!recorded_differs && !corners_outside) return;
  if (!recorded_differs) {
    // The sizes agree: the cause is a calibration point, named with the map's last pixel.
    std::string detail = St.Map_Bitmap;
    auto corner = [&](const char* fr, const char* us, int32_t x, int32_t y) {
      if (x < width && y < height) return;
      detail += "\r\n" + std::string(Us() ? us : fr) + std::to_string(x) + ", " + std::to_string(y);
    };
    corner("Point NO : ", "NW point: ", St.Cal_NW_X, St.Cal_NW_Y);
    corner("Point SE : ", "SE point: ", St.Cal_SE_X, St.Cal_SE_Y);
    detail += "\r\n" + std::string(Us() ? "Map's last pixel: " : "Dernier pixel de la carte : ") +
              std::to_string(width - 1) + ", " + std::to_string(height - 1);
    Msg_Extra(msg::Cal_Point_Beyond_Map, detail);
    return;
  }
  const std::string calibrated = St.Map_Width > 0 && St.Map_Height > 0
                                     ? std::to_string(St.Map_Width) + " x " + std::to_string(St.Map_Height)
                                     : std::to_string(std::max(St.Cal_NW_X, St.Cal_SE_X) + 1) + " x " +
                                           std::to_string(std::max(St.Cal_NW_Y, St.Cal_SE_Y) + 1);
  Msg_Extra(msg::Map_Size_Differs, St.Map_Bitmap + "\r\n" + (Us() ? "Map: " : "Carte : ") + std::to_string(width) +
                                       " x " + std::to_string(height) + (Us() ? ", project: " : ", projet : ") +
                                       calibrated);
}

void Frm::Project_Open(const std::string& path) {
  Long_Operation busy;
  bool opened = false;
  {
    Open_Session open(*this);
    const Open_End end = Project_Open_Steps(open, path);
    opened = end == Open_End::Shown;
    // Nothing of a project that was not taken in is there to undo.
    if (end == Open_End::Taken_Not_Shown) Project_Open_Undo(open.Cancelled());
    if (open.Close_Asked()) {
      // The close box was pressed during the open: the window closes as it would have.
      Ui().Set_Screen_Pointer(Pointer_Default);
      close();
      return;
    }
  }
  if (opened) Map_Redraw();
  Ui().Set_Screen_Pointer(Pointer_Default);
}

// The steps of the open, up to the project shown; or where a failed read or import (said)
// or a cancel ended them: before the project was taken in, or after.
Frm::Open_End Frm::Project_Open_Steps(Open_Session& open, const std::string& path) {
  std::unique_ptr<Early_Cut> cut_ahead;
  Project_Load_Ptr loaded;
  {
    // The start-up's open takes over the read begun at the window's first frame.
    Early_Read* early = startup_open_pending_ ? early_read_.get() : nullptr;
    const T_Project_Params params = St;
    // The map's cut begins now, beside the read, where it can; the cut step takes it when it
    // is the cut that step would make. Any other way out of the open drops it with its files.
    cut_ahead = Early_Cut::Start(path, params, {St.Tile_Size, Us()});
    const std::string title = Us() ? "Reading the project" : "Lecture du projet";
    // Shown before the file is opened, which takes a while for a large project too.
    open.Set_Title(title);
    open.Set_Percent("0%");
    open.Set_Count("");
    open.Run("read", [&](Progress_Owner& pr) {
      pr.Set_Title(title);
      pr.Set_Percent("0%");
      pr.Set_Count("");
      // Its Cancel stops the cut begun beside it as soon as the read.
      struct Stop_With {
        Early_Cut* cut;
        Stop_With(Early_Cut* c, Progress_Owner& step) : cut(c) {
          if (cut) cut->Stop_With(&step);
        }
        ~Stop_With() {
          if (cut) cut->Stop_With(nullptr);
        }
      } stop_with(cut_ahead.get(), pr);
      if (early) loaded = early->Take_Over(path, params, pr);
      if (!loaded) loaded = Project_Load(path, params, Read_Percent(pr));
    });
    // Cancelled before the read step took it over; taken over, nothing is left of it.
    if (early) Early_Read_Drop();
  }
  if (open.Cancelled()) {
    // Nothing of the project has been taken: the read's memory goes with it.
    loaded.reset();
    St.Project_Read_Failed = 1;
    return Open_End::Not_Taken;
  }
  Project_Saved_Mark().reset();
  Project_Load_Finish(std::move(loaded), path);
  if (St.Project_Read_Failed == 1) return Open_End::Not_Taken;
  // What it holds as read: only a change made after this asks to be saved.
  std::optional<std::uint64_t> mark;
  if (!open.Run("mark", [&mark](Progress_Owner&) { mark = Project_Content_Mark_Here(); }))
    return Open_End::Taken_Not_Shown;
  Project_Saved_Mark() = mark;
  open.Set_Percent("100%");
  open.Repaint_And_Serve_Events();
  if (open.Cancelled()) return Open_End::Taken_Not_Shown;
  St.Project_Is_Open = 1;
  if (WPicIma.empty()) WPicIma.resize(1);
  // A map or texture that moved: say which and let the user find it. A file that is no map
  // the tiles can be cut from is said so, and the choice offered again.
  Project_Missing_Files_Look([](const std::string& chosen) {
    const int16_t n = Map_File_Message(chosen, St.Tile_Size);
    return n == msg::Map_Compressed || n == msg::Map_Too_Large || n == 0 ? int{n} : msg::Map_Not_Bmp;
  });

  int16_t err = 0;
  const std::string map = St.Map_Bitmap;
  const bool ahead = cut_ahead && cut_ahead->Keep_If_Same(map, St.Tile_Size, Us());
  // The objects' index is made while the frame shows (the first redraw would make it with
  // nothing on screen), and while the map is cut; a cut that only takes the tiles kept by an
  // earlier open ends at once, and the index is then made while the first view's tiles are read.
  bool index_made = false;
  if (!open.Run(
          "cut",
          [&](Progress_Owner& pr) {
            if (!ahead || !cut_ahead->Take_Over(pr, err)) Map_Bmp_Import(pr, map, err);
          },
          [&](Job& cut) {
            if (cut.Wait_For(std::chrono::milliseconds(Kept_Take_Ms))) return;
            Object_Index_Make();
            index_made = true;
          }))
    return Open_End::Taken_Not_Shown;
  if (err == 1) {
    // No half-open project: say why, then go back to the no-project state.
    open.Hide_Frame();
    std::string detail;
    const int16_t n = Map_Import_Failure(St.Map_Bitmap, St.Tile_Size, detail);
    Msg_Extra(n, detail);
    return Open_End::Taken_Not_Shown;
  }
  Tile_Grid_Check();
  Map_Size_Check();
  View_Reset();
  Map_Tiles_Load(open, index_made ? std::function<void()>{} : [] { Object_Index_Make(); });
  if (open.Cancelled()) return Open_End::Taken_Not_Shown;
  MRU_Update(path, 1);
  setWindowTitle(To_Q(Caption_Project_Open(path)));
  UI_Project_Open();
  St.New_Project = 0;
  St.Map_Displayed = 1;
  St.Mode_Lod_Areas = 1;
  return Open_End::Shown;
}

void Frm::Map_Tiles_Load(Open_Session& open, const std::function<void()>& beside) {
  const Tiles_Wanted wanted = Map_Tiles_Begin();
  Map_Tiles_Loading_Shown(open, wanted.Us);
  open.Repaint_And_Serve_Events();
  Hourglass hourglass;
  open.Run(
      "tiles",
      [&](Progress_Owner& pr) {
        Map_Tiles_Loading_Shown(pr, wanted.Us);
        Map_Tiles_Read(wanted, pr);
      },
      [&](Job&) {
        if (beside) beside();
      });
}

// An open that failed or was cancelled once the project was read: no half-open project is
// left. Its tiles go, its arrays are emptied and the window shows no project; the memory of
// the project goes back to the system, as its pictures' does. A cancelled open leaves no tile
// of its own, not even the copy kept by a cut that ended just before the cancel.
void Frm::Project_Open_Undo(bool cancelled) {
  Map_Tiles_Delete(cancelled);
  Object_Layers_Forget();
  Project_Arrays_Reset();
  Window_Clear(false);
  ::malloc_trim(0);
}

}  // namespace vx
