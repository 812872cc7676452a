// The map layers and the object selection steps as the window's commands call them; the
// work is done on the window's map surface by the plain layer code.
#include "editor/frm.h"
#include "map/layer_alt_points.h"
#include "map/layer_class_cells.h"
#include "map/layer_grid.h"
#include "map/layer_images.h"
#include "map/layer_objects.h"
#include "map/selection.h"

namespace vx {

void Frm::Overlay_State_Read() { vx::Overlay_State_Read(); }
void Frm::Grid_Cells_Draw() { vx::Grid_Cells_Draw(); }
void Frm::Objects_Draw_Edit() { vx::Objects_Draw_Edit(); }
void Frm::Objects_Draw_Plain() { vx::Objects_Draw_Plain(); }
void Frm::Objects_Draw_Textures() { vx::Objects_Draw_Textures(); }
void Frm::Class_Cells_Draw() { vx::Class_Cells_Draw(); }
void Frm::Images_Draw() { vx::Images_Draw(); }
void Frm::Image_Frame_Show() { vx::Image_Frame_Show(); }
void Frm::Lod13_Grid_Draw() { vx::Lod13_Grid_Draw(); }
void Frm::Alt_Points_Draw() { vx::Alt_Points_Draw(); }
void Frm::Sub_Tool_End() { vx::Sub_Tool_End(); }
void Frm::Linked_Objects_Check() { vx::Linked_Objects_Check(); }
void Frm::Selection_Reset_Short() { vx::Selection_Reset_Short(); }
void Frm::Edit_State_Reset() { vx::Edit_State_Reset(); }

}  // namespace vx
