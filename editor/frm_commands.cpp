// Project commands of the main window and the open sequence.
#include <QLabel>
#include <algorithm>
#include <filesystem>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/project_file.h"
#include "core/project_missing.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/utils.h"
#include "editor/frm.h"
#include "editor/imaging_calls.h"
#include "imaging/map_import.h"
#include "map/object_index.h"
#include "platform/files.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/progress.h"
#include "platform/qt/qt_text.h"
#include "platform/ui/ui.h"

namespace vx {
namespace {

const char* const Project_Filter = "Vexmoria (*.LWM)|*.LWM";

bool Us() { return St.Language == "US"; }

std::string Name_Part(const std::string& path) {
  std::size_t p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

bool Path_Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(path, ec);
}

// The main window's progress while a project opens, in place of the plain one: each repaint
// also lets paint and timer events run, so that the window is drawn, and not frozen, while
// the project is read and its map cut and loaded.
class Open_Progress final : public Progress_Owner {
 public:
  Open_Progress() : shown_(Main_Progress()), previous_(Set_Main_Progress(this)) {}
  ~Open_Progress() override { Set_Main_Progress(previous_); }
  Open_Progress(const Open_Progress&) = delete;
  Open_Progress& operator=(const Open_Progress&) = delete;
  void Set_Frame_Visible(bool visible) override { shown_.Set_Frame_Visible(visible); }
  void Set_Title(const std::string& text) override { shown_.Set_Title(text); }
  void Set_Percent(const std::string& text) override { shown_.Set_Percent(text); }
  void Set_Count(const std::string& text) override { shown_.Set_Count(text); }
  // The pump paints what changed, with whatever else waits to be painted, in one go.
  void Repaint() override { Ui().Pump_Events(); }

 private:
  Progress_Owner& shown_;
  Progress_Owner* previous_;
};

// The reading of the project file on the progress frame, by the share of its text read. A
// step is shown once the percentage has changed and another Read_Step bytes are read: a small
// project is read long before anyone could see its percentage move.
class Read_Progress {
 public:
  static constexpr std::size_t Read_Step = std::size_t{1} << 20;

  explicit Read_Progress(Progress_Owner& owner) : owner_(owner) {
    owner.Set_Title(Us() ? "Reading the project" : "Lecture du projet");
    owner.Set_Percent("0%");
    owner.Set_Count("");
    owner.Set_Frame_Visible(true);
    // Shown before the file is loaded, which takes a while for a large project too.
    owner.Repaint();
    previous_ = Set_Read_Progress_Sink([this](std::size_t done, std::size_t total) { Done(done, total); });
  }
  ~Read_Progress() { Set_Read_Progress_Sink(std::move(previous_)); }
  // A reading that showed its steps ends at 100%, not at its last step.
  void Finish() {
    if (shown_at_ == 0 || shown_ == 100) return;
    shown_ = 100;
    owner_.Set_Percent("100%");
    owner_.Repaint();
  }
  Read_Progress(const Read_Progress&) = delete;
  Read_Progress& operator=(const Read_Progress&) = delete;

 private:
  void Done(std::size_t done, std::size_t total) {
    if (total == 0 || done < shown_at_ + Read_Step) return;
    const int32_t percent = Round_Sym(static_cast<double>(done) * 100.0 / static_cast<double>(total));
    if (percent == shown_) return;
    shown_ = percent;
    shown_at_ = done;
    owner_.Set_Percent(std::to_string(percent) + "%");
    owner_.Repaint();
  }

  Progress_Owner& owner_;
  Read_Progress_Sink previous_;
  int32_t shown_ = 0;
  std::size_t shown_at_ = 0;
};

}  // namespace

Save_Answer Frm::Save_Prompt() {
  // The path as the file system spells it: on Linux another case names another file.
  const std::string& path = St.Project_File;
  const std::string text = Us() ? "Do you want to save " + path + " ?"
                                : "Voulez-vous enregistrer les modifications apportées à " + path + " ?";
  const int answer = Ui().Message_Box(text, MB_YESNOCANCEL, "Vexmoria");
  if (answer == IDCANCEL) return Save_Answer::Cancelled;
  // A save that failed keeps everything as Cancel would: the work is never dropped.
  if (answer == IDYES && !Project_Save(0, "")) return Save_Answer::Cancelled;
  Project_Close_Cleanup();
  return answer == IDYES ? Save_Answer::Saved : Save_Answer::Not_Saved;
}

void Frm::Project_Close_Cleanup() {
  Map_Tiles_Delete();
  Edit_Leave();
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
  Project_Arrays_Reset();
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
    // The last project's folder, and no name in the box.
    std::string folder, last_name;
    uint8_t split_err = 0;
    Path_Split(St.Project_File, folder, last_name, split_err);
    req.Init_Dir = split_err == 0 ? folder : std::string();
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

void Frm::Cmd_Save_Click() {
  Project_Save(0, "");
  Pic->setFocus();
}

void Frm::Mnu_File_Enreg_Click() { Project_Save(0, ""); }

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
    if (File_Name_Valid(Name_Part(req.File_Name)) == 0) {
      St.Msg_Answer = Msg(msg::Value_Refused);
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
  if (!Project_Save(1, req.File_Name)) return;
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
  Open_Progress progress;
  {
    Read_Progress reading(progress);
    Project_Read(path);
    if (St.Project_Read_Failed == 0) {
      // The objects' index is made while the frame shows: the first redraw would make it with
      // nothing on screen.
      Object_Index_Make();
      reading.Finish();
    }
  }
  if (St.Project_Read_Failed == 1) {
    progress.Set_Frame_Visible(false);
    Ui().Set_Screen_Pointer(Pointer_Default);
    return;
  }
  St.Project_Is_Open = 1;
  if (WPicIma.empty()) WPicIma.resize(1);
  // A map or texture that moved: say which and let the user find it.
  Project_Missing_Files_Look();

  int16_t err = 0;
  Map_Bmp_Import(progress, St.Map_Bitmap, err);
  if (err == 1) {
    progress.Set_Frame_Visible(false);
    // No half-open project: say why and go back to the no-project state.
    std::string detail;
    const int16_t n = Map_Import_Failure(St.Map_Bitmap, St.Tile_Size, detail);
    Msg_Extra(n, detail);
    Map_Tiles_Delete();
    Project_Arrays_Reset();
    Window_Clear(false);
    Ui().Set_Screen_Pointer(Pointer_Default);
    return;
  }
  Tile_Grid_Check();
  Map_Size_Check();
  View_Reset();
  Map_Tiles_Load();
  MRU_Update(path, 1);
  setWindowTitle(To_Q(Caption_Project_Open(path)));
  UI_Project_Open();
  St.New_Project = 0;
  St.Map_Displayed = 1;
  St.Mode_Lod_Areas = 1;
  Map_Redraw();
  Ui().Set_Screen_Pointer(Pointer_Default);
}

}  // namespace vx
