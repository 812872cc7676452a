// Placed-texture mode on the map: a press creates a texture through its dialog and hangs
// it on the pointer, starts a drag of the selected one, binds a polygon or edits the
// texture's names; the release fixes the dragged rectangle; the double-click picks.
#include <QToolButton>
#include <filesystem>
#include <system_error>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "platform/qt/qt_text.h"
#include "editor/frm.h"
#include "editor/imaging_calls.h"
#include "imaging/texture.h"
#include "map/layer_images.h"
#include "map/layer_objects.h"
#include "map/object_edit.h"
#include "imaging/qt/tile_image.h"
#include "map/view.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/ui.h"

namespace vx {

namespace {

// The selected texture's index is 1-based and is valid from 1 to Image_Count inclusive. Every path
// below checks it before indexing St.Images.
bool Sel_Image_Ok() { return St.Sel_Image >= 1 && St.Sel_Image <= St.Image_Count; }

// The handle test of view point (x, y) against the rectangle, in view coordinates.
void Handle_Test_At(double x, double y, double x1, double y1, double x2, double y2) {
  // Both corners are changed from map coordinates to view coordinates, so the handle test compares
  // the pointer and the rectangle on one scale. It writes St.Image_Hit, St.Image_Pointer and
  // St.Image_Handle, and the callers then apply St.Image_Pointer to Pic.
  double sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
  Img_To_Screen(x1, y1, sx1, sy1);
  Img_To_Screen(x2, y2, sx2, sy2);
  Image_Handle_Test(x, y, sx1, sy1, sx2, sy2, St.Image_Hit, St.Image_Pointer, St.Image_Handle);
}

}  // namespace

bool Frm::Image_Preview_Make(int32_t image, const std::string& texture_file) {
  // The converter writes into St.Tmp_Preview_File, so the path is set before the load. Any earlier
  // file there is removed first, and a failed remove only fills ec and throws nothing.
  St.Tmp_Preview_File = Temp_Dir() + "/$BmpIma$.bmp";
  std::error_code ec;
  std::filesystem::remove(St.Tmp_Preview_File, ec);
  return Image_Preview_Load(*this, image, texture_file);
}

void Frm::Image_Press() {
  // While a pick waits for its double-click, presses do nothing. With the left button, dialog mode
  // 1 creates a texture and any other mode starts a drag; any other button links or edits.
  if (St.Image_Pick_Pending == 1) return;
  if (St.Click_Button == Button_Left) {
    if (St.Image_Dialog_Mode == 1)
      Image_Create_At_Press();
    else
      Image_Drag_Start();
  } else {
    Image_Other_Press();
  }
}

void Frm::Image_Create_At_Press() {
  // The dialog leaves Ima_Result at 1 on a cancel, which ends create mode with nothing selected.
  St.Ima_Result = 1;
  Show_Dialog("Frm_Ima");
  if (St.Ima_Result == 1) {
    St.Image_Dialog_Mode = 0;
    return;
  }
  St.Image_Pick_Pending = 0;
  St.Image_Dialog_Mode = 0;
  if (St.Image_Count < 1) return;  // an OK that appended nothing
  // The new texture is taken to be the last slot, Image_Count.
  St.Sel_Image = St.Image_Count;
  St.Image_Selected = 1;
  Cmd_Sel_Crb_Ima->setEnabled(true);
  St.Image_Dragging = 1;
  St.Image_Dialog_Mode = 0;
  T_Placed_Image& im = St.Images[St.Sel_Image];
  // When the texture cannot be converted, the appended slot stays but is marked unused, and the
  // selection, the button and the drag are all undone.
  if (!Image_Preview_Make(St.Sel_Image, im.Texture_File)) {
    Msg_Extra(msg::Texture_Not_Convertible, From_Q(Path_To_Q(im.Texture_File)));
    St.Images[St.Sel_Image].In_Use = 0;
    St.Sel_Image = 0;
    St.Image_Selected = 0;
    Cmd_Sel_Crb_Ima->setEnabled(false);
    St.Image_Dragging = 0;
    St.Image_Dialog_Mode = 0;
    return;
  }
  Map_Redraw();
  // One map pixel per texture pixel, centred on the press.
  Screen_To_Img(St.Click_View_X, St.Click_View_Y, St.Drag_Ref_X, St.Drag_Ref_Y);
  // For a press at map point (100, 50) with a 64×32 bitmap: X1 = 100 − 32 = 68 and X2 = 68 + 64 −
  // 1 = 131; Y1 = 50 − 16 = 34 and Y2 = 34 + 32 − 1 = 65. The corners are inclusive.
  im.X1 = St.Drag_Ref_X - im.Bmp_Width / 2.0;
  im.X2 = im.X1 + im.Bmp_Width - 1;
  im.Y1 = St.Drag_Ref_Y - im.Bmp_Height / 2.0;
  im.Y2 = im.Y1 + im.Bmp_Height - 1;
  St.Drag_X1 = im.X1;
  St.Drag_Y1 = im.Y1;
  St.Drag_X2 = im.X2;
  St.Drag_Y2 = im.Y2;
  // This test sets St.Image_Hit, which Image_Move needs, together with Image_Dragging, before it
  // follows the pointer.
  Handle_Test_At(St.Click_View_X, St.Click_View_Y, im.X1, im.Y1, im.X2, im.Y2);
  Pic->Set_Mouse_Pointer(St.Image_Pointer);
  Map_Redraw();
}

void Frm::Image_Drag_Start() {
  // A drag needs a selected texture, a pointer on it (St.Image_Hit from the last handle test) and
  // no drag already under way. Image_Release copies St.Drag_* back into the texture.
  if (St.Image_Selected == 0 || St.Image_Hit == 0 || St.Image_Dragging == 1 || !Sel_Image_Ok()) return;
  const T_Placed_Image& im = St.Images[St.Sel_Image];
  St.Drag_X1 = im.X1;
  St.Drag_Y1 = im.Y1;
  St.Drag_X2 = im.X2;
  St.Drag_Y2 = im.Y2;
  Screen_To_Img(St.Click_View_X, St.Click_View_Y, St.Drag_Ref_X, St.Drag_Ref_Y);
  St.Image_Dragging = 1;
}

void Frm::Image_Other_Press() {
  const bool us = St.Language == "US";
  // With a linked object and a texture both selected, a yes/no question in US or French toggles
  // the link. The same id unlinks; any other id links and sets Lwm_Vtp2 and Vtp1_Spec_Nor. Without
  // such a pair, the press opens the edit dialog.
  if (St.Link_Object_Selected == 1 && St.Image_Selected == 1 && Sel_Image_Ok() && Object_Valid(St.Link_Object)) {
    T_Obj_Attr& a = St.Objects[St.Link_Object].Attr;
    const int16_t id = St.Images[St.Sel_Image].Image_Id;
    std::string q;
    if (a.Linked_Image == 0)
      q = us ? "Do you want to attach the surface to this texture ?" : "Voulez-vous attacher cette surface à cette texture ?";
    else if (a.Linked_Image == id)
      q = us ? "Do you want to suppress the link to this texture ?" : "Voulez-vous supprimer le lien à cette texture ?";
    else
      q = us ? "Do you want to change the link to this new texture ?"
             : "Voulez-vous changer le lien pour cette nouvelle texture ?";
    if (Ui().Message_Box(q, MB_YESNO, "Vexmoria") != IDYES) return;
    if (a.Linked_Image == id) {
      a.Linked_Image = 0;
    } else {
      a.Linked_Image = id;
      a.Lwm_Vtp2 = 2;
      a.Vtp1_Spec_Nor = 0;
    }
    Map_Redraw();
    return;
  }
  if (St.Image_Selected == 1 && Sel_Image_Ok()) Image_Modify();
}

void Frm::Image_Modify() {
  St.Image_Dialog_Mode = 2;
  St.Ima_Result = 1;
  const std::string old_file = St.Images[St.Sel_Image].Texture_File;
  // WPicIma is 0-based while textures are 1-based. A texture with no picture yet keeps an empty
  // one as its old picture.
  const std::size_t slot = static_cast<std::size_t>(St.Sel_Image - 1);
  const QImage old_picture = slot < WPicIma.size() ? WPicIma[slot] : QImage();
  Show_Dialog("Frm_Ima");
  St.Image_Dialog_Mode = 0;
  // Result 1 means the dialog was cancelled: nothing is converted and nothing is redrawn.
  if (St.Ima_Result == 1) return;
  if (!Image_Preview_Make(St.Sel_Image, St.Images[St.Sel_Image].Texture_File)) {
    Msg_Extra(msg::Texture_Not_Convertible, From_Q(Path_To_Q(St.Images[St.Sel_Image].Texture_File)));
    St.Images[St.Sel_Image].Texture_File = old_file;
    // The picture made before the dialog stands again.
    if (slot < WPicIma.size()) WPicIma[slot] = old_picture;
  }
  Map_Redraw();
}

void Frm::Image_Release(double x, double y) {
  // The rectangle is fixed only during a drag in texture mode with the map shown. The handle test
  // at the release point puts back the right pointer.
  if (St.Map_Displayed == 0 || St.Mode_Images == 0 || St.Image_Dragging == 0 || !Sel_Image_Ok()) return;
  T_Placed_Image& im = St.Images[St.Sel_Image];
  im.X1 = St.Drag_X1;
  im.Y1 = St.Drag_Y1;
  im.X2 = St.Drag_X2;
  im.Y2 = St.Drag_Y2;
  St.Image_Pick_Pending = 0;
  St.Image_Dragging = 0;
  St.Image_Dialog_Mode = 0;
  Handle_Test_At(x, y, im.X1, im.Y1, im.X2, im.Y2);
  Pic->Set_Mouse_Pointer(St.Image_Pointer);
  Map_Redraw();
}

void Frm::Command_Start() {
  // Once a box or a menu has had the mouse, the button that holds a drag is up and the next
  // click anywhere would drop the texture there: the drag ends where it began.
  if (St.Image_Dragging == 0) return;
  // The flags are cleared before the checks, so the drag ends even when the map or the mode has
  // gone. St.Drag_* is not copied back, so the texture keeps its last fixed rectangle.
  St.Image_Dragging = 0;
  St.Image_Dialog_Mode = 0;
  if (St.Map_Displayed == 0 || St.Mode_Images == 0 || !Sel_Image_Ok()) return;
  const T_Placed_Image& im = St.Images[St.Sel_Image];
  Handle_Test_At(St.Mouse_View_X, St.Mouse_View_Y, im.X1, im.Y1, im.X2, im.Y2);
  Pic->Set_Mouse_Pointer(St.Image_Pointer);
  Map_Redraw();
}

void Frm::Image_DblClick() {
  const double x = St.Click_View_X, y = St.Click_View_Y;
  if (St.Link_Pick == 1) {
    // During a link pick, with more than one object, the nearest candidate becomes the linked
    // object. Object 0 means none was found.
    if (St.Image_Pick_Pending == 0 || St.Object_Count == 1) return;
    const int32_t obj = Nearest_Link_Candidate(x, y);
    if (obj == 0) return;
    St.Image_Pick_Pending = 0;
    St.Link_Object_Selected = 1;
    St.Link_Object = obj;
    St.Link_Pick = 0;
    Map_Redraw();
    return;
  }
  if (St.Image_Pick_Pending == 0) return;
  St.Image_Pick_Pending = 0;
  // The textures are tried in index order, and the first in-use one that contains the point is
  // selected. The test includes the edges and holds only when X1 ≤ X2 and Y1 ≤ Y2 in view
  // coordinates.
  for (int32_t i = 1; i <= St.Image_Count; ++i) {
    const T_Placed_Image& im = St.Images[i];
    if (im.In_Use == 0) continue;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Img_To_Screen(im.X1, im.Y1, x1, y1);
    Img_To_Screen(im.X2, im.Y2, x2, y2);
    if (x < x1 || x > x2 || y < y1 || y > y2) continue;
    St.Sel_Image = i;
    St.Image_Selected = 1;
    St.Image_Dragging = 0;
    St.Image_Dialog_Mode = 0;
    St.Image_Hit = 1;
    St.Image_Pointer = Pointer_Move;
    // The handle test writes into a local, so St.Image_Hit stays at the 1 set above while the
    // pointer and the handle follow the point.
    int16_t hit = 0;
    Image_Handle_Test(x, y, x1, y1, x2, y2, hit, St.Image_Pointer, St.Image_Handle);
    Pic->Set_Mouse_Pointer(St.Image_Pointer);
    Map_Redraw();
    Cmd_Sel_Crb_Ima->setEnabled(true);
    return;
  }
}

void Frm::Image_Move() {
  if (St.Image_Pick_Pending == 1 || St.Image_Selected == 0 || !Sel_Image_Ok()) return;
  // While a drag with the pointer on the texture is under way, the step moves it. Otherwise only
  // the pointer's shape follows the handle under the mouse.
  if (St.Image_Dragging == 1 && St.Image_Hit == 1) {
    Image_Drag_Step();
    return;
  }
  const T_Placed_Image& im = St.Images[St.Sel_Image];
  Handle_Test_At(St.Mouse_View_X, St.Mouse_View_Y, im.X1, im.Y1, im.X2, im.Y2);
  Pic->Set_Mouse_Pointer(St.Image_Pointer);
}

bool Image_Preview_Load(Frm& frm, int32_t image_index, const std::string& texture_file) {
  // Index 3 with one slot grows WPicIma to three and uses slot 2. The slot is emptied first, so a
  // converter error or an unreadable bitmap leaves it empty and returns false.
  if (image_index < 1) return false;
  if (frm.WPicIma.size() < static_cast<std::size_t>(image_index)) frm.WPicIma.resize(static_cast<std::size_t>(image_index));
  QImage& slot = frm.WPicIma[static_cast<std::size_t>(image_index - 1)];
  slot = QImage();
  std::string description;
  int16_t err = 0;
  Texture_To_Bmp24(texture_file, St.Palette.data(), St.Tmp_Preview_File, description, err);
  if (err != 0) return false;
  slot = Bmp_Image_Load(St.Tmp_Preview_File);
  return !slot.isNull();
}

}  // namespace vx
