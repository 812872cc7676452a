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
  // Clears the picture too.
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

namespace {

// The rectangle the pieces, cut to a picture of w x h pixels, cover one pixel each: true when
// they lie band under band, each band a row of pieces side by side spanning the same columns.
// Anything else (false) is cleared whole before the pieces are drawn.
bool Pieces_Tile(const std::vector<Tile_Piece>& pieces, int32_t w, int32_t h, Blit_Rect& box) {
  bool first = true;
  int32_t left = 0, right = -1, top = 0, band_y = 0, band_h = 0, x = 0;
  for (const Tile_Piece& p : pieces) {
    const int32_t x0 = std::clamp(p.Dst_X, 0, w), y0 = std::clamp(p.Dst_Y, 0, h);
    const int32_t x1 = static_cast<int32_t>(std::clamp<int64_t>(int64_t{p.Dst_X} + p.Dst_W, x0, w));
    const int32_t y1 = static_cast<int32_t>(std::clamp<int64_t>(int64_t{p.Dst_Y} + p.Dst_H, y0, h));
    // Stretch_Blt draws nothing for a piece of no size: one wholly off the picture.
    if (x0 >= x1 || y0 >= y1 || p.Src_W <= 0 || p.Src_H <= 0) continue;
    if (first) {
      first = false;
      left = x0;
      top = band_y = y0;
      band_h = y1 - y0;
    } else if (y0 != band_y || y1 - y0 != band_h || x0 != x) {
      // Not the next piece of the band: a new band, under the last and from the same left
      // edge, once the last is ended where the first band ended.
      if (right < 0) right = x;
      if (x != right || x0 != left || y0 != band_y + band_h) return false;
      band_y = y0;
      band_h = y1 - y0;
    }
    x = x1;
  }
  if (first) return false;
  if (right >= 0 && x != right) return false;
  if (right < 0) right = x;
  box = {left, top, right - left, band_y + band_h - top};
  return true;
}

}  // namespace

void Frm::Map_Tiles_Draw() {
  std::vector<Tile_Piece> pieces = Tile_Pieces(Pic->Scale_Width(), Pic->Scale_Height());
  if (St.Show_Map_Bmp == 0) {
    Pic->Cls();
    return;
  }
  // Each piece comes from the tile's reduced copy for the zoom, or from the tile itself.
  const int32_t level = Tile_Level_Of_Zoom(St.Zoom);
  // What decides the pixels: the picture, its back colour, each piece and its picture.
  std::vector<int64_t> key = {Pic->Scale_Width(), Pic->Scale_Height(), Pic->Back_Color()};
  for (const Tile_Piece& p : pieces)
    key.insert(key.end(),
               {p.K, p.Src_X, p.Src_Y, p.Src_W, p.Src_H, p.Dst_X, p.Dst_Y, p.Dst_W, p.Dst_H, WPic.Identity(p.K, level)});
  if (key == tiles_drawn_for_ && Pic->Buffer_Set(tiles_drawn_)) return;
  // Only the picture the pieces leave is cleared: each piece's pixels are drawn, or cleared
  // where its tile gives none.
  Blit_Rect covered;
  const bool tiled = Pieces_Tile(pieces, Pic->Scale_Width(), Pic->Scale_Height(), covered);
  if (tiled)
    Pic->Cls_Outside(covered);
  else
    Pic->Cls();
  for (const Tile_Piece& p : pieces) {
    // A piece with no source draws nothing, and Pieces_Tile left it out.
    if (p.Src_W <= 0 || p.Src_H <= 0) continue;
    const Blit_Rect dest{p.Dst_X, p.Dst_Y, p.Dst_W, p.Dst_H}, from{p.Src_X, p.Src_Y, p.Src_W, p.Src_H};
    // A tile that cannot be read stays blank.
    const Tile_Pictures::Picture s = WPic.Get(p.K, level);
    // Below zoom 1 the thin dark lines of a scanned map must survive the reduction.
    if (!s.Img.isNull() && Pic->Stretch_Blt(dest, s.Img, from, s.Level, Stretch_Mode::Darkest)) continue;
    if (!tiled) continue;
    // Some of the piece's pixels were left: drawn again on the back colour.
    Pic->Cls_Rect(dest);
    if (!s.Img.isNull()) Pic->Stretch_Blt(dest, s.Img, from, s.Level, Stretch_Mode::Darkest);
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
