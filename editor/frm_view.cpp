// The map view of the window: set-up, centring, the redraw and the view controls.
#include <QScrollBar>
#include <algorithm>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/state.h"
#include "editor/frm.h"
#include "map/redraw.h"
#include "map/view.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/ui.h"

namespace vx {

void Frm::View_Reset() {
  int32_t h = 0, v = 0;
  View_Reset_State(Pic->Scale_Width(), Pic->Scale_Height(), HScroll->maximum(), VScroll->maximum(), h, v);
  St.Scroll_By_Code = 1;
  VScroll->setValue(v);
  HScroll->setValue(h);
  St.Scroll_By_Code = 0;
}

void Frm::View_Centre_On_Point(int32_t p) {
  int32_t h = 0, v = 0;
  View_Centre_State(p, HScroll->maximum(), VScroll->maximum(), h, v);
  St.Scroll_By_Code = 1;
  VScroll->setValue(v);
  HScroll->setValue(h);
  St.Scroll_By_Code = 0;
}

void Frm::Scroll_Bars_Follow() {
  Scroll_Spans_Set(Pic->Scale_Width(), Pic->Scale_Height());
  const int16_t by_code = St.Scroll_By_Code;
  St.Scroll_By_Code = 1;
  VScroll->setValue(Scroll_Bar_Value(St.Scroll_Y, St.Scroll_Span_Y, VScroll->maximum()));
  HScroll->setValue(Scroll_Bar_Value(St.Scroll_X, St.Scroll_Span_X, HScroll->maximum()));
  St.Scroll_By_Code = by_code;
}

void Frm::Map_Redraw() {
  Map_Layers_Draw();
  // A tile whose file could not be read shows blank; said once per map.
  const std::string unreadable = WPic.Unreadable_Unsaid();
  if (!unreadable.empty()) Msg_Extra(msg::File_Unreadable, unreadable);
}

void Frm::Map_Layers_Draw() {
  Hourglass hourglass;
  ++redrawing_;
  struct Done {
    int& n;
    ~Done() { --n; }
  } done{redrawing_};
  Pic->Cls();
  Map_Tiles_Draw();
  if (St.Mode_Objects) {
    Overlay_State_Read();
    Grid_Cells_Draw();
    Objects_Draw_Edit();
  } else if (St.Mode_Excl || St.Mode_Lod_Areas || St.Mode_Lod8_Cells) {
    Grid_Cells_Draw();
    Objects_Draw_Plain();
  } else if (St.Mode_LC || St.Mode_WC) {
    Class_Cells_Draw();
    Objects_Draw_Plain();
  } else if (St.Mode_Images) {
    Images_Draw();
    Image_Frame_Show();
    Objects_Draw_Textures();
  } else if (St.Mode_Alt_Points) {
    Lod13_Grid_Draw();
    Objects_Draw_Plain();
    Alt_Points_Draw();
  }
}

void Frm::Map_Tiles_Draw() {
  std::vector<Tile_Piece> pieces = Tile_Pieces(Pic->Scale_Width(), Pic->Scale_Height());
  if (St.Show_Map_Bmp == 0) return;
  // Each piece comes from the tile's reduced copy for the zoom, or from the tile itself.
  const int32_t level = Tile_Level_Of_Zoom(St.Zoom);
  // What decides the pixels: the picture, its back colour, each piece and its picture.
  std::vector<int64_t> key = {Pic->Scale_Width(), Pic->Scale_Height(), Pic->Back_Color()};
  for (const Tile_Piece& p : pieces)
    key.insert(key.end(),
               {p.K, p.Src_X, p.Src_Y, p.Src_W, p.Src_H, p.Dst_X, p.Dst_Y, p.Dst_W, p.Dst_H, WPic.Identity(p.K, level)});
  if (key == tiles_drawn_for_ && Pic->Buffer_Set(tiles_drawn_)) return;
  for (const Tile_Piece& p : pieces) {
    // A tile that cannot be read stays blank.
    const Tile_Pictures::Picture s = WPic.Get(p.K, level);
    if (s.Img.isNull()) continue;
    // Below zoom 1 the thin dark lines of a scanned map must survive the reduction.
    Pic->Stretch_Blt({p.Dst_X, p.Dst_Y, p.Dst_W, p.Dst_H}, s.Img, {p.Src_X, p.Src_Y, p.Src_W, p.Src_H}, s.Level,
                     Stretch_Mode::Darkest);
  }
  // Kept from the second redraw of a view on: after a zoom or scroll step the copy would be
  // paid for nothing.
  if (key == tiles_seen_for_) {
    tiles_drawn_ = Pic->Image();
    tiles_drawn_for_ = std::move(key);
  } else {
    tiles_drawn_ = QImage();
    tiles_drawn_for_.clear();
    tiles_seen_for_ = std::move(key);
  }
}

void Frm::Cmd_AffBmp_Click() {
  St.Show_Map_Bmp = St.Show_Map_Bmp != 0 ? 0 : 1;
  Map_Redraw();
  Pic->setFocus();
}

void Frm::Cmd_AffTexture_Click() {
  St.Show_Textures = St.Show_Textures != 0 ? 0 : 1;
  Map_Redraw();
  Pic->setFocus();
}

void Frm::Cmd_Grid_Click() {
  St.Show_Grid = St.Show_Grid != 0 ? 0 : 1;
  Map_Redraw();
  Pic->setFocus();
}

void Frm::Cmd_ZPlus_Click() {
  if (!Zoom_In_Step(St.Zoom)) return;
  Scroll_Bars_Follow();
  Map_Redraw();
  Pic->setFocus();
}

void Frm::Cmd_ZMoins_Click() {
  if (!Zoom_Out_Step(St.Zoom)) return;
  Scroll_Bars_Follow();
  Map_Redraw();
  Pic->setFocus();
}

void Frm::Scroll_Change(QScrollBar* bar, double& scroll, double span) {
  if (St.Scroll_By_Code == 1) return;
  const int32_t m = bar->maximum();
  if (m <= 0) return;
  scroll = Scroll_Of_Bar_Value(bar->value(), m, span);
  Map_Redraw();
  Pic->setFocus();
}

void Frm::HScroll_Change() { Scroll_Change(HScroll, St.Scroll_X, St.Scroll_Span_X); }
void Frm::VScroll_Change() { Scroll_Change(VScroll, St.Scroll_Y, St.Scroll_Span_Y); }

}  // namespace vx
