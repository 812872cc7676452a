#pragma once
// The main window Frm: menus, toolbar, map picture, scroll bars, status labels and the
// progress frames, with the handlers of the project commands and the view controls.
#include <QImage>
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "imaging/qt/tile_picture_cache.h"
#include "map/map_surface.h"

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace vx {

class Early_Read;
class Job;
class Open_Session;
class Progress_Owner;
class Overlay_Circle;
class Overlay_Line;
class Picture_Box;
class Progress_Frame;

// Why this copy cannot start from its program folder: a numbered message and what it names.
struct Startup_Refusal {
  int16_t Msg = 0;  // 0: nothing stands in the way
  std::string Extra;
};

// What the instance lock of `folder` found, as start-up says it: the folder cannot be written
// (the lock file could not be made, or the folder refuses writing), or the lock file cannot be
// opened (another user's): `error` is the errno of the failure, 0 when the lock was taken.
Startup_Refusal Instance_Lock_Refusal(int error, bool file_existed, const std::string& lock_path,
                                      const std::string& folder);

// What start-up asks of the system; tests give their own answers.
struct Startup_Env {
  std::string Command_Line;  // the arguments as one text
  std::function<bool()> Other_Instance_Running;
  // Why the program cannot run from its folder (after Other_Instance_Running); none when unset.
  std::function<Startup_Refusal()> Instance_Refusal;
  std::function<int()> Bits_Per_Pixel;
  std::function<int()> Raster_Caps;
};

// Ends the event loop once the window has painted its next frame: start-up measurements
// stop at the first frame after start-up.
void Quit_After_Next_Frame(QWidget& window);

// Answer of the question asked before a project is replaced, closed or left.
enum class Save_Answer { Cancelled, Saved, Not_Saved };

class Frm : public QMainWindow {
  Q_OBJECT
 public:
  explicit Frm(QWidget* parent = nullptr);
  ~Frm() override;

  // The main window of the running program (the last one built).
  static Frm* Main();

  // Menus
  QMenu* Mnu_File;
  QAction *Mnu_File_New, *Mnu_File_Open, *Mnu_File_Enreg, *Mnu_File_Enreg_Sous, *Mnu_File_Close;
  QAction* Mnu_File_Sep1;
  std::array<QAction*, 4> Mnu_File_Prec{};
  QAction *Mnu_File_Sep2, *Mnu_File_Quit;
  QMenu* Mnu_Param;
  QAction *Mnu_Param_File, *Mnu_Param_Gene, *Mnu_par_Remesh, *Mnu_ModCad, *Mnu_Reinit;
  QMenu* Mnu_Tools;
  QAction* Mnu_Tool_CvLL;
  // The show/hide buttons and the placed-texture tools, for the keyboard: each entry presses
  // its toolbar button and is enabled as that button is.
  QAction *Mnu_Tool_AffBmp, *Mnu_Tool_AffTexture, *Mnu_Tool_Grid, *Mnu_Tool_TrtIma, *Mnu_Tool_New_Ima,
      *Mnu_Tool_Sel_Ima, *Mnu_Tool_Sel_Crb_Ima;

  // Toolbar, in layout order
  QToolButton *Cmd_New, *Cmd_Save, *Cmd_AffBmp, *Cmd_ZPlus, *Cmd_ZMoins, *Cmd_Grid, *Cmd_ColourGrid, *Cmd_API,
      *Cmd_Help, *Cmd_LandClass, *Cmd_AffTexture, *Cmd_WaterClass, *Cmd_Excl_Areas, *Cmd_TrtCell, *Cmd_TrtArea,
      *Cmd_Saisie_Routes, *Cmd_New_Route, *Cmd_Sel_Route, *Cmd_Tabul, *Cmd_Sel_Pt_Route, *Cmd_Ins_Pt_Route,
      *Cmd_Extr_Pt_Route, *Cmd_TrtIma, *Cmd_New_Ima, *Cmd_Sel_Ima, *Cmd_Sel_Crb_Ima, *Cmd_Sup_Route_Ou_Pt,
      *Cmd_FSUIPC, *Cmd_TrtMesh;

  // Status row
  QLabel *L_MouseBmp, *LLat, *LLon, *L_LLatDec, *LLatDec, *L_LLonDec, *LLonDec, *L_NumCell_Area, *L_CustomBmp;

  QScrollBar *HScroll, *VScroll;

  // The map picture and what lies over it
  Picture_Box* Pic;
  Overlay_Line *Ln1, *Ln2, *LnHIma1, *LnHIma2, *LnVIma1, *LnVIma2, *Croix1, *Croix2;
  Overlay_Circle* Cercle;
  QLabel* LPtGrid;

  // Hidden picture stores: map tiles, placed textures, the class-texture preview
  // Element K: tile K and its reduced copies (halving from 1/2, which views below zoom 1 are
  // drawn from), read when drawn.
  Tile_Pictures WPic;
  std::vector<QImage> WPicIma;
  QImage WPicLCWC;

  // Progress frames
  QFrame* Fram_Creat_2500;
  QLabel *LTex2500, *LPourCent, *LNbTex;
  // Shown in the frame while a project opens: ends the open, leaving no project open.
  QPushButton* Cmd_Open_Cancel;
  // Tests: called on the open's own thread as each of its steps ("read", "cut") begins.
  std::function<void(const char* step, Job& job)> Open_Gate;
  QGroupBox* Fram_Compile;
  QLabel *LCompile, *LCompileNom;
  // The time the running tool has taken, and the Stop of the whole generation.
  QLabel* LCompileTime;
  QPushButton* Cmd_Compile_Stop;

  // The client area all positions are measured in.
  QWidget* Client;
  // Key preview: the window sees key presses before the focused control.
  bool Key_Preview = false;

  // Start-up and shutdown
  // The command line's project read begun at the window's first frame, until the start-up's
  // open takes it over (tests look at it).
  Early_Read* Early_Read_Begun() const { return early_read_.get(); }
  bool Form_Load(const Startup_Env& env);  // false: the program ends at once
  // The command-line project opens once the window has been drawn, so that its progress
  // shows; until then it is pending.
  bool Startup_Open_Pending() const { return startup_open_pending_; }
  // Runs `done` when start-up has ended: at once, or after the command-line project's open.
  void After_Startup(std::function<void()> done);
  void Form_Unload(int16_t& Cancel);
  void Startup_Flags_Reset();

  // Layout, captions and window states
  void Main_Layout();
  void Scroll_Bars_Init();
  void Apply_Language_Captions();
  void UI_Project_Closed();
  void UI_Project_Open();
  void Zoom_Scroll_Reset();

  // Project commands
  void Cmd_New_Click();
  void Mnu_File_New_Click();
  void Mnu_File_Open_Click();
  void Mnu_File_Prec_Click(int index);
  void Cmd_Save_Click();
  void Mnu_File_Enreg_Click();
  void Mnu_File_Enreg_Sous_Click();
  void Mnu_File_Close_Click();
  void Mnu_Reinit_Click();
  void Mnu_File_Quit_Click();
  void Mnu_ModCad_Click();
  void Mnu_par_Remesh_Click();
  void Mnu_Param_File_Click();
  void Mnu_Param_Gene_Click();
  void Mnu_Tool_CvLL_Click();
  Save_Answer Save_Prompt();
  // A plain save; a project saved at its folder's new place shows that file from then on.
  bool Save_Here();
  void Project_Open(const std::string& path);
  enum class Open_End { Shown, Not_Taken, Taken_Not_Shown };
  Open_End Project_Open_Steps(Open_Session& open, const std::string& path);
  void Project_Open_Undo(bool cancelled);
  void Project_Close_Cleanup();

  // View, redraw and tiles
  void View_Reset();
  void View_Centre_On_Point(int32_t p);
  // The bars' spans for the present zoom and picture, and their thumbs where the view is.
  void Scroll_Bars_Follow();
  void Map_Redraw();
  // Inside Map_Redraw: its layers' refreshes wait for the frame that shows the whole picture.
  bool In_Map_Redraw() const { return redrawing_ > 0; }
  void Map_Tiles_Draw();
  // A new map's tiles: those the view shows are read, the others when a view draws them.
  void Map_Tiles_Load();
  // The open's tile loading: read as a job of the open, off the window's thread.
  // `beside` runs on the window's thread while the tiles are read.
  void Map_Tiles_Load(Open_Session& open, const std::function<void()>& beside = {});
  struct Tiles_Wanted {
    std::vector<int32_t> Tiles;
    int32_t Level = 0;
    bool Us = false;
  };
  // The grid's pictures made anew, none read, and the tiles the view shows now.
  Tiles_Wanted Map_Tiles_Begin();
  void Map_Tiles_Read(const Tiles_Wanted& wanted, Progress_Owner& pr);
  static void Map_Tiles_Loading_Shown(Progress_Owner& pr, bool us);
  void Tile_Grid_Check();
  void Map_Size_Check();
  // A cancelled open also drops the copy of the tiles its own cut kept.
  void Map_Tiles_Delete(bool cancelled_open = false);
  void Cmd_AffBmp_Click();
  void Cmd_AffTexture_Click();
  void Cmd_Grid_Click();
  void Cmd_ZPlus_Click();
  void Cmd_ZMoins_Click();
  void HScroll_Change();
  void VScroll_Change();

  // Mode and edit-state routines the window's commands share
  void Modes_Clear();
  void Display_And_Modes_Reset();
  void Edit_State_Reset();
  void Selection_Reset_Short();
  void Objects_Edit_End();
  void Edit_Leave();
  void Toolbar_Base_State();

  // The map layers and the object selection steps the window's commands call; they draw
  // on the window's map surface (editor/frm_layers.cpp).
  void Overlay_State_Read();
  void Grid_Cells_Draw();
  void Objects_Draw_Edit();
  void Objects_Draw_Plain();
  void Objects_Draw_Textures();
  void Class_Cells_Draw();
  void Images_Draw();
  void Image_Frame_Show();
  void Lod13_Grid_Draw();
  void Alt_Points_Draw();
  void Sub_Tool_End();
  void Linked_Objects_Check();
  // Handlers of the map editor's buttons, map and keyboard; until they are built they do
  // nothing (editor/layers_pending.cpp).
  void Cmd_Saisie_Routes_Click();
  void Cmd_TrtArea_Click();
  void Cmd_TrtCell_Click();
  void Cmd_Excl_Areas_Click();
  void Cmd_LandClass_Click();
  void Cmd_WaterClass_Click();
  void Cmd_TrtIma_Click();
  void Cmd_TrtMesh_Click();
  void Cmd_New_Route_Click();
  void Cmd_Sel_Route_Click();
  void Cmd_Tabul_Click();
  void Cmd_Sel_Pt_Route_Click();
  void Cmd_Ins_Pt_Route_Click();
  void Cmd_Extr_Pt_Route_Click();
  void Cmd_New_Ima_Click();
  void Cmd_Sel_Ima_Click();
  void Cmd_Sel_Crb_Ima_Click();
  void Cmd_Sup_Route_Ou_Pt_Click();
  void Cmd_ColourGrid_Click();
  void Cmd_API_Click();
  void Cmd_FSUIPC_Click();
  void Pic_MouseDown(int button, int shift, double x, double y);
  void Pic_MouseUp(int button, int shift, double x, double y);
  void Pic_MouseMove(int button, int shift, double x, double y);
  void Pic_DblClick();
  void Pic_KeyDown(int key_code, int shift);
  void Form_KeyDown(int key_code, int shift);

  // All toolbar buttons, in layout order.
  const std::vector<QToolButton*>& Toolbar() const { return toolbar_; }
  Progress_Frame& Progress() { return *progress_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Build_Menus();
  void Build_Toolbar();
  void Build_Status_Row();
  void Build_Picture();
  void Build_Progress_Frames();
  void Connect_Handlers();
  void Place_Controls();
  void Window_Clear(bool labels_and_pointer);
  void Set_Caption_No_Project();
  void Recent_Caption(int index, const std::string& caption);
  // The path as a menu entry: "&" doubled, its menu letter marked.
  QString Recent_With_Letter(int index, const QString& path) const;
  void Show_Maximised();
  void Startup_Open();
  // Begins reading the command line's project ahead of its open.
  void Early_Read_Begin();
  // Stops the early read, if any, and gives its memory back.
  void Early_Read_Drop();
  void Scroll_Change(QScrollBar* bar, double& scroll, double span);
  void Surface_Install();
  void Surface_Uninstall();

  // Tool modes (editor/tool_modes.cpp)
  enum class Mode_Entry { Edit_Leave, Check_Only, Edit_End_Only };
  void Mode_Enter(QToolButton* button, int16_t& flag, Mode_Entry entry, std::initializer_list<QToolButton*> extra);
  // Object mode (editor/edit_objects.cpp)
  void Object_Press(int button);
  void Object_Attr_Edit();
  void Object_New_At_Press();
  void Object_Extend_Press();
  void Object_Insert_Press();
  void Object_Point_Press();
  void Object_DblClick();
  void Object_Bands_Follow();
  // Placed textures (editor/edit_images.cpp)
  void Image_Press();
  void Image_Create_At_Press();
  void Image_Drag_Start();
  void Image_Other_Press();
  void Image_Modify();
  void Image_Release(double x, double y);
  void Image_DblClick();
  void Image_Move();
  bool Image_Preview_Make(int32_t image, const std::string& texture_file);
  // Every command from a menu, a button, a shortcut or the close box starts here: a texture
  // drag still running ends where the texture was.
  void Command_Start();
  // Altitude points and cells (editor/edit_cells.cpp)
  void Alt_Point_Press();
  void Cell_DblClick(const char* dialog, int16_t& result, bool test_bounds);
  // Mouse move read-out (editor/map_mouse.cpp)
  bool Mouse_Position_Keep(double x, double y);
  void Readout_Show(bool inside);
  // Keys (editor/keys.cpp)
  bool Alt_Shortcut(int key_code);
  void Object_Nudge_Key(int key_code, int shift);
  void Pick_At_Mouse();
  // The layers of Map_Redraw (editor/frm_view.cpp)
  void Map_Layers_Draw();

  std::vector<QToolButton*> toolbar_;
  std::vector<std::pair<QAction*, QToolButton*>> tool_entries_;
  std::unique_ptr<Progress_Frame> progress_;
  std::unique_ptr<Map_Surface> surface_;
  // The map tiles as the last redraw laid them, and what they were laid for: editing redraws
  // the same view again and again. What the last redraw laid them for, kept or not.
  QImage tiles_drawn_;
  std::vector<int64_t> tiles_drawn_for_;
  std::vector<int64_t> tiles_seen_for_;
  int redrawing_ = 0;
  bool laid_out_ = false;
  bool unloaded_ = false;
  bool startup_open_pending_ = false;
  std::unique_ptr<Early_Read> early_read_;
  std::vector<std::function<void()>> after_startup_;
};

// Window captions.
inline constexpr const char* Caption_No_Project = "Vexmoria V4.0 08/07/2003";
std::string Caption_Project_Open(const std::string& path);

// The project named on the command line: trimmed, quotes removed when they pair, and
// empty when it is too short, badly quoted or names nothing that exists.
std::string Startup_File_From_Command_Line(const std::string& text);

}  // namespace vx
