#pragma once
// The one application-wide state block. Every part of the program reads and writes it
// directly as St.<name>; tests start from a fresh block with `St = State{}`.
#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/arrays.h"
#include "core/records.h"

namespace vx {

// What the map view derives from the objects' points (their bounds and a spatial index). It
// belongs to the arrays it was made from: a fresh or copied state block starts without it,
// replacing the arrays drops it, and every change to an object's points is passed on.
class Object_Geometry_Cache {
 public:
  virtual ~Object_Geometry_Cache() = default;
  // The points of obj moved, or some were added or taken out.
  virtual void Object_Changed(int32_t obj) = 0;
  // Object obj left the array; the later ones moved down one place.
  virtual void Object_Removed(int32_t obj) = 0;
};

class Object_Geometry_Slot {
 public:
  Object_Geometry_Slot() = default;
  Object_Geometry_Slot(const Object_Geometry_Slot&) {}
  Object_Geometry_Slot(Object_Geometry_Slot&&) noexcept {}
  Object_Geometry_Slot& operator=(const Object_Geometry_Slot&) {
    Cache.reset();
    return *this;
  }
  Object_Geometry_Slot& operator=(Object_Geometry_Slot&&) noexcept {
    Cache.reset();
    return *this;
  }
  std::unique_ptr<Object_Geometry_Cache> Cache;
};

// The committed project parameters are the T_Project_Params base, so St.Map_Bitmap etc.
// are the committed copy and Project_Params_Edit the dialogs' edited one; the derived part
// of the calibration is the T_Cal_Derived base.
struct State : T_Project_Params, T_Cal_Derived {
  // Paths, settings and shared resources
  std::string App_Dir;
  std::string Ini_File;
  std::string Msg_File;
  int16_t Msg_Answer = 0;
  std::string Language;
  std::array<std::string, 5> Recent_Projects;  // 0..3 used, 4 never
  int16_t First_Run_Done = 0;
  std::string Fs_Dir;
  int16_t Show_Vtp1_Lines = 0;
  int32_t Tile_Size = 0;
  std::array<uint8_t, 1024> Palette{};
  std::string Tmp_Tex_File;
  std::string Tmp_Preview_File;
  std::time_t Save_Date = 0;
  std::string Ref_Name;
  std::string Last_Ref_File;

  // Project state
  int16_t Project_Is_Open = 0;
  int16_t New_Project = 0;
  int16_t Params_Changed = 0;
  int16_t Map_Not_Calibrated = 0;
  int16_t Project_Read_Failed = 0;
  T_Project_Params Project_Params_Edit;

  // Map calibration before a correction (the points are in T_Project_Params, the rest in T_Cal_Derived)
  double Old_Cal_NW_Lat = 0, Old_Cal_NW_Lon = 0, Old_Cal_SE_Lat = 0, Old_Cal_SE_Lon = 0;
  double Old_Map_Corners = 0;

  // Project arrays (1-based) with their counts and capacities
  Arr1<T_Object> Objects;
  int32_t Object_Count = 0, Object_Cap = 0;
  Arr1<T_Point> Points;
  int32_t Points_Used = 0, Point_Cap = 0;
  Object_Geometry_Slot Object_Geometry;
  Arr1<T_Lod_Area> Lod_Areas;
  int32_t Lod_Area_Count = 0, Lod_Area_Cap = 0;
  Arr1<T_Lod8_Cell> Lod8_Cells;
  int32_t Lod8_Cell_Count = 0, Lod8_Cell_Cap = 0;
  Arr1<T_Excl_Area> Excl_Areas;
  int32_t Excl_Area_Count = 0, Excl_Area_Cap = 0;
  Arr1<T_Class_Cell> LC_Cells;
  int32_t LC_Cell_Count = 0, LC_Cell_Cap = 0;
  Arr1<T_Class_Cell> WC_Cells;
  int32_t WC_Cell_Count = 0, WC_Cell_Cap = 0;
  Arr1<T_Placed_Image> Images;
  int32_t Image_Count = 0, Image_Cap = 0;
  Arr1<T_Alt_Point> Alt_Points;
  int32_t Alt_Point_Count = 0, Alt_Point_Cap = 0;

  // View
  double Scroll_X = 0, Scroll_Y = 0;
  double Zoom = 0;
  int16_t Scroll_By_Code = 0;
  double Mouse_View_X = 0, Mouse_View_Y = 0;
  int32_t Click_Map_X = 0, Click_Map_Y = 0;
  double Main_Scale_X = 0, Main_Scale_Y = 0;
  int32_t Grid_Colour = 0;
  int16_t Grid_Colour_Option = 0;
  int16_t Grid_Colour_Guard = 0;

  // Editor modes and selection
  int16_t Mode_Objects = 0, Mode_Lod_Areas = 0, Mode_Lod8_Cells = 0, Mode_Excl = 0;
  int16_t Mode_LC = 0, Mode_WC = 0, Mode_Images = 0, Mode_Alt_Points = 0;
  int16_t New_Object = 0;
  int32_t Object_Id_Counter = 0;
  int16_t Object_Selected = 0, Point_Selected = 0;
  int32_t Sel_Object = 0;
  int32_t Sel_Point = 0;
  int16_t Redraw_One_Pending = 0;
  int32_t Redraw_Object = 0;
  int32_t Sel_Image = 0;
  int16_t Image_Dialog_Mode = 0;
  int16_t Objects_Outside_Image = 0;
  int32_t Alt_Point_Index = 0;
  int16_t Alt_Tooltip_On = 0;
  float Last_Alt_Value = 0;

  // Dialog hand-over
  T_Obj_Attr Attr_Exchange;
  T_Obj_Attr Attr_Edit;
  int16_t Route_Result = 0;
  T_Lod_Area Lod_Area_Edit;
  T_Lod8_Cell Lod8_Cell_Edit;
  T_Excl_Area Excl_Area_Edit;
  T_Class_Cell LC_Cell_Edit;
  T_Class_Cell WC_Cell_Edit;
  T_Placed_Image Image_Edit;
  int16_t Lod_Result = 0, Excl_Result = 0, LC_Result = 0, WC_Result = 0, Ima_Result = 0;
  int16_t PtGrid_Result = 0;
  // Cell dialogs: "M" when the double-clicked cell had a record, "C" for a new one; the
  // index of the record found; the filling flags that silence handlers while a dialog
  // fills its own controls.
  std::string Cell_Edit_Mode;
  int32_t Lod_Record_Index = 0, Excl_Area_Index = 0, LC_Cell_Index = 0, WC_Cell_Index = 0;
  int16_t Lod_Filling = 0, LC_Filling = 0, WC_Filling = 0;
  std::string Dir_Path;
  std::string Dir_Title;
  int16_t Dir_Cancelled = 0;
  int16_t Mesh_Lod = 0;
  int16_t Mesh_Confirmed = 0;

  // Display flags
  int16_t Show_Map_Bmp = 0, Show_Textures = 0, Show_Grid = 0, Show_Alt_Label = 0;
  int16_t Map_Displayed = 0;

  // Position of the last press
  int16_t Click_Button = 0, Click_Shift = 0;
  double Click_View_X = 0, Click_View_Y = 0;
  double Click_Img_X = 0, Click_Img_Y = 0;

  // Object-editing state
  int16_t Tool_Select_Object = 0, Tool_Insert_Point = 0, Tool_Extend = 0, Tool_Select_Point = 0;
  int16_t Pick_Pending = 0;
  int16_t Extending = 0;
  int32_t Sel_Point_Next = 0;
  int16_t Insert_At_Start = 0;
  int16_t Move_Ready = 0;
  int32_t Move_Next_Point = 0, Move_Prev_Point = 0;
  int16_t Pic_Draw_Mode = 0;

  // Texture-editing state
  int16_t Image_Pick_Pending = 0, Image_Selected = 0, Image_Dragging = 0, Image_Hit = 0;
  int16_t Image_Pointer = 0;
  std::string Image_Handle;
  int16_t Link_Pick = 0;
  int32_t Link_Object = 0;
  int16_t Link_Object_Selected = 0;
  double Drag_X1 = 0, Drag_Y1 = 0, Drag_X2 = 0, Drag_Y2 = 0;
  double Drag_Ref_X = 0, Drag_Ref_Y = 0;

  // Map layers: which markers were visible when the redraw began, and the part of the
  // LOD13 grid the last grid drawer found in view (first index 0: none)
  int16_t Ln1_Was_Visible = 0, Ln2_Was_Visible = 0, Cercle_Was_Visible = 0;
  int32_t Grid_First_Col = 0, Grid_Last_Col = 0, Grid_First_Row = 0, Grid_Last_Row = 0;
  double Grid_First_X = 0, Grid_Last_X = 0, Grid_First_Y = 0, Grid_Last_Y = 0;

  // Shared text-line parser
  std::string Line_Buf;
  // 32-bit: a free-text field can make a line longer than 32767 characters.
  int32_t Line_Len = 0;
  int32_t Line_Pos = 0;
  std::string Field_Buf;

  // Start-up and the main window's view
  std::string Startup_File;
  double View_Centre_X = 0, View_Centre_Y = 0;
  double Map_Half_Width = 0, Map_Half_Height = 0;
  double Scroll_Span_X = 0, Scroll_Span_Y = 0;

  // General parameters dialog: the edited settings
  std::string Fs_Dir_Edit;
  std::string Language_Edit;

  // New-project wizard: steps 1 and 2 left forward
  int16_t Wizard_Project_Done = 0, Wizard_Map_Done = 0;

  // Calibration dialog (0 no point searched, 1 NW, 2 SE) and its full-resolution view
  int16_t Cal_Search_Mode = 0;
  int16_t Cal_View_Guard = 0;
  double Cal_Span_X = 0, Cal_Span_Y = 0;
  double Cal_Half_Pic_W = 0, Cal_Half_Pic_H = 0;
  int32_t Cal_Half_Map_W = 0;
  double Cal_Half_Map_H = 0;
  double Cal_Off_X = 0, Cal_Off_Y = 0;
  double Cal_Mouse_X = 0, Cal_Mouse_Y = 0;

  // Class lists of the object and cell dialogs (LC.txt, WC.txt), indexed from 0
  std::vector<T_LC_Entry> LC_Table;
  int16_t LC_Table_Last = 0, LC_List_Index = 0, LC_File_Found = 0, LC_Tex_Dir_Found = 0;
  std::vector<uint8_t> WC_Table;
  int16_t WC_Table_Last = 0, WC_List_Index = 0, WC_File_Found = 0, WC_Tex_Dir_Found = 0;

  // Object dialog: the filling flag and its line-texture catalogue (indexed from 0)
  int16_t Route_Filling = 0;
  std::vector<T_Own_Line> Own_Lines;
  int16_t Own_Line_Last = -1, Own_Line_Index = 0, Own_Lines_Found = 0;

  // Texture finder hand-over
  int16_t LBmp_Result = 0;
  std::string LBmp_File;
  std::string LBmp_Folder;
  int32_t LBmp_Width = 0, LBmp_Height = 0;
  int16_t LBmp_Selected = 0;

  // Simulator link window
  int16_t Link_Open = 0, Track_Recording = 0, Track_Started = 0, Aircraft_In_View = 0;
};

extern State St;

// Growth steps and reset capacities of the project arrays.
inline constexpr int32_t Step_Objects = 5, Step_Points = 20, Step_Lod_Areas = 5, Step_Lod8_Cells = 2,
                         Step_Excl_Areas = 5, Step_Class_Cells = 1, Step_Images = 3,
                         Step_Alt_Points = 20;

void Project_Arrays_Reset();

// Adders: grow when full and return the index of the new (default) element.
int32_t Object_Add();  // also hands out the next Object_Id
int32_t Point_Add();
int32_t Lod_Area_Add();
int32_t Lod8_Cell_Add();
int32_t Excl_Area_Add();
int32_t LC_Cell_Add();
int32_t WC_Cell_Add();
int32_t Image_Add();  // also gives Image_Id = 1 + the largest id of all slots
int32_t Alt_Point_Add();

// Every change to the points of an object goes through here (or through Object_Delete and
// the resets), so that what the map view derived from them stays true.
void Object_Geometry_Changed(int32_t obj);

// Deleters.
void Object_Delete(int32_t s);
void Image_Delete(int32_t i);
void Alt_Point_Delete(int32_t i);
void Lod_Area_Delete(int32_t i);
void Lod8_Cell_Delete(int32_t i);
void Excl_Area_Delete(int32_t i);
void LC_Cell_Delete(int32_t i);
void WC_Cell_Delete(int32_t i);

}  // namespace vx
