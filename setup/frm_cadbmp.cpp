/*
 * Lets the user fix the calibration's NW and SE points by clicking map pixels and typing their
 * degrees, all written into St.Project_Params_Edit. The map is drawn tile by tile into Pic through
 * offsets kept in St (Cal_Off_X/Y), which the scroll bars set and which Scroll_Setup and
 * View_Resized turn back into bar values under St.Cal_View_Guard. A point button chooses which
 * point the next click fixes. OK checks and stores the calibration; every way out runs
 * Form_Unload, which frees the tiles and, while the map is still uncalibrated, restores the points
 * as they were at opening.
 */
#include "setup/frm_cadbmp.h"

#include "widgets/dialog_controls.h"
#include "setup/coord_box.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/calibration.h"
#include "core/coordinates.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "imaging/map_import.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/validated_edit.h"
#include "platform/ui/ui.h"

namespace vx {
namespace {

constexpr int32_t Mark_Red = 0x0000FF;  // Windows colour 0x00BBGGRR
constexpr int32_t View_Back = 0xC0C0C0;

// Column and row joined by "x", so column 120 and row 45 give "120x45".
QString Pixel_Text(int32_t x, int32_t y) { return To_Q(Trim_Var(x) + "x" + Trim_Var(y)); }

}  // namespace

Frm_CadBmp::Frm_CadBmp(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_CadBmp");

  // Each point has a group: its button, a latitude and a longitude box each with a label for the
  // other notation, and a label for the fixed pixel.
  auto* nw = new QGroupBox(this);
  Cmd_CadNW = Button(nw, "Cmd_CadNW");
  Label3 = Label(nw, "Label3", "Lat:");
  NWLatDec = Edit(nw, "NWLatDec");
  LNWLat = Label(nw, "LNWLat");
  Label4 = Label(nw, "Label4", "Lon:");
  NWLonDec = Edit(nw, "NWLonDec");
  LNWLon = Label(nw, "LNWLon");
  LNWxy = Label(nw, "LNWxy");
  auto* se = new QGroupBox(this);
  Cmd_CadSE = Button(se, "Cmd_CadSE");
  Label1 = Label(se, "Label1", "Lat:");
  SELatDec = Edit(se, "SELatDec");
  LSELat = Label(se, "LSELat");
  Label2 = Label(se, "Label2", "Lon:");
  SELonDec = Edit(se, "SELonDec");
  LSELon = Label(se, "LSELon");
  LSExy = Label(se, "LSExy");
  // Lays one point's controls on a grid: the button across both columns on top, each box beside
  // its caption with its other-notation label under it, the pixel label last; column 1 takes the
  // spare width.
  auto point_group = [](QGroupBox* g, QPushButton* cmd, QLabel* lat_l, QLineEdit* lat, QLabel* lat_other,
                        QLabel* lon_l, QLineEdit* lon, QLabel* lon_other, QLabel* xy) {
    auto* grid = new QGridLayout(g);
    grid->addWidget(cmd, 0, 0, 1, 2);
    grid->addWidget(lat_l, 1, 0);
    grid->addWidget(lat, 1, 1);
    grid->addWidget(lat_other, 2, 1);
    grid->addWidget(lon_l, 3, 0);
    grid->addWidget(lon, 3, 1);
    grid->addWidget(lon_other, 4, 1);
    grid->addWidget(xy, 5, 1);
    grid->setColumnStretch(1, 1);
  };
  point_group(nw, Cmd_CadNW, Label3, NWLatDec, LNWLat, Label4, NWLonDec, LNWLon, LNWxy);
  point_group(se, Cmd_CadSE, Label1, SELatDec, LSELat, Label2, SELonDec, LSELon, LSExy);
  LMousePos = Label(this, "LMousePos");
  Cmd_Help = Button(this, "Cmd_Help");
  Cmd_Help->setIcon(Help_Icon());
  Cmd_OK = Button(this, "Cmd_OK", "OK");
  Cmd_Cancel = Button(this, "Cmd_Cancel", "Cancel");

  LPoint_NWSE = Label(this, "LPoint_NWSE");
  LPoint_NWSE->setStyleSheet("font-weight: bold");
  Pic = new Picture_Box(this);
  Pic->setObjectName("Pic");
  // At least its first size; the view grows with the window.
  Pic->setMinimumSize(Pic_Width, Pic_Height);
  Pic->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Pic's resize events come to eventFilter, which hands them to View_Resized.
  Pic->installEventFilter(this);
  Pic->Set_Back_Color(View_Back);
  Pic->Set_Mouse_Pointer(Pointer_Cross);
  HScroll = new QScrollBar(Qt::Horizontal, this);
  HScroll->setObjectName("HScroll");
  VScroll = new QScrollBar(Qt::Vertical, this);
  VScroll->setObjectName("VScroll");
  // Both bars run from 0 to Scroll_Max; Scroll_Setup, View_Resized and the _Change handlers
  // convert between their value and the view's offset.
  for (QScrollBar* s : {HScroll, VScroll}) {
    s->setRange(0, Scroll_Max);
    s->setSingleStep(50);
    s->setPageStep(500);
  }
  // The marks lie inside the picture, which clips them.
  L1NW = Pic->Add_Line();
  L2NW = Pic->Add_Line();
  RdNW = Pic->Add_Circle();
  L1SE = Pic->Add_Line();
  L2SE = Pic->Add_Line();
  RDSE = Pic->Add_Circle();
  // Hidden until a point is set and Mark_Place places them.
  for (Overlay_Line* l : {L1NW, L2NW, L1SE, L2SE}) {
    l->Set_Color(Mark_Red);
    l->Set_Visible(false);
  }
  for (Overlay_Circle* c : {RdNW, RDSE}) {
    c->Set_Border_Color(Mark_Red);
    c->Set_Size(20, 21);
    c->Set_Visible(false);
  }

  auto* left = new QVBoxLayout;
  left->addWidget(nw);
  left->addWidget(se);
  left->addWidget(LMousePos);
  left->addStretch(1);
  left->addWidget(Cmd_Help, 0, Qt::AlignLeft);
  left->addWidget(Cmd_OK);
  left->addWidget(Cmd_Cancel);
  auto* view = new QGridLayout;
  view->setSpacing(0);
  view->addWidget(LPoint_NWSE, 0, 0, 1, 2);
  view->addWidget(Pic, 1, 0);
  view->addWidget(VScroll, 1, 1);
  view->addWidget(HScroll, 2, 0);
  view->setRowMinimumHeight(0, LPoint_NWSE->sizeHint().height() + 4);
  auto* h = new QHBoxLayout(this);
  h->addLayout(left);
  h->addLayout(view, 1);
  nw->setFixedWidth(220);
  se->setFixedWidth(220);

  // Each box's Coord_Box ties it to its label, its field of St.Project_Params_Edit and its decimal
  // limit (90 for latitudes, 180 for longitudes); the box handlers below reach it by index.
  coords_[NW_Lat] = {NWLatDec, LNWLat, &T_Project_Params::Cal_NW_Lat, 90, true};
  coords_[NW_Lon] = {NWLonDec, LNWLon, &T_Project_Params::Cal_NW_Lon, 180, false};
  coords_[SE_Lat] = {SELatDec, LSELat, &T_Project_Params::Cal_SE_Lat, 90, true};
  coords_[SE_Lon] = {SELonDec, LSELon, &T_Project_Params::Cal_SE_Lon, 180, false};
  // Validated_Edit gives each box its focus, key and validation handlers.
  new Validated_Edit(NWLatDec, {[this] { NWLatDec_GotFocus(); }, [this](int k) { NWLatDec_KeyDown(k); },
                                [this] { return NWLatDec_Validate(); }});
  new Validated_Edit(NWLonDec, {[this] { NWLonDec_GotFocus(); }, [this](int k) { NWLonDec_KeyDown(k); },
                                [this] { return NWLonDec_Validate(); }});
  new Validated_Edit(SELatDec, {[this] { SELatDec_GotFocus(); }, [this](int k) { SELatDec_KeyDown(k); },
                                [this] { return SELatDec_Validate(); }});
  new Validated_Edit(SELonDec, {[this] { SELonDec_GotFocus(); }, [this](int k) { SELonDec_KeyDown(k); },
                                [this] { return SELonDec_Validate(); }});

  connect(Cmd_CadNW, &QPushButton::clicked, this, [this] { Cmd_CadNW_Click(); });
  connect(Cmd_CadSE, &QPushButton::clicked, this, [this] { Cmd_CadSE_Click(); });
  connect(Cmd_OK, &QPushButton::clicked, this, [this] { Cmd_OK_Click(); });
  connect(Cmd_Cancel, &QPushButton::clicked, this, [this] { Cmd_Cancel_Click(); });
  connect(Cmd_Help, &QPushButton::clicked, this, [this] { Cmd_Help_Click(); });
  // Setting a value from code moves the view too, as on the original; the guard stops it
  // while the window sets its bars up.
  connect(HScroll, &QScrollBar::valueChanged, this, [this] { HScroll_Change(); });
  connect(VScroll, &QScrollBar::valueChanged, this, [this] { VScroll_Change(); });
  Pic->Mouse_Move = [this](int, int, double x, double y) { Pic_MouseMove(x, y); };
  // Only a left press arms the click that Mouse_Up looks for.
  Pic->Mouse_Down = [this](int button, int, double, double) {
    if (button == Button_Left) pressed_ = true;
  };
  // A click is a left press and release on the picture; the release of a double-click
  // adds no second one.
  Pic->Mouse_Up = [this](int button, int, double x, double y) {
    // The press flag is cleared on every release, so a release with no left press on the picture
    // before it is no click.
    const bool was_pressed = pressed_;
    pressed_ = false;
    if (skip_release_) {
      skip_release_ = false;
      return;
    }
    // The release must also fall inside the picture: a press dragged out of it and released there
    // fixes nothing.
    if (button == Button_Left && was_pressed && x >= 0 && y >= 0 && x < Pic->width() && y < Pic->height()) {
      // The click's own place decides, not the last one the mouse passed over.
      Pic_MouseMove(x, y);
      Pic_Click();
    }
  };
  Pic->Dbl_Click = [this] { skip_release_ = true; };
  // Runs with loaded_ still false, so resizes while the window lays itself out never reach
  // View_Resized.
  Form_Load();
}

Frm_CadBmp::~Frm_CadBmp() = default;

void Frm_CadBmp::Form_Load() {
  setWindowTitle(Tr("Déterminer les points NW/SE dans la carte", "Fix NW/SE points in the map"));
  Cmd_CadNW->setText(Tr("Point NW", "NW point"));
  Cmd_CadSE->setText(Tr("Point SE", "SE point"));
  // No point is sought until a point button is pressed, so clicks at first fix nothing.
  St.Cal_Search_Mode = 0;
  const T_Project_Params& e = St.Project_Params_Edit;
  // Kept for Form_Unload, which restores the points from it when the window closes while the map
  // is still uncalibrated.
  at_open_ = e;
  NWLatDec->setText(To_Q(Trim_Var(e.Cal_NW_Lat)));
  NWLonDec->setText(To_Q(Trim_Var(e.Cal_NW_Lon)));
  SELatDec->setText(To_Q(Trim_Var(e.Cal_SE_Lat)));
  SELonDec->setText(To_Q(Trim_Var(e.Cal_SE_Lon)));
  // Scroll_Setup sets the offsets and half sizes and Tiles_Load the tile grid, both of which
  // Cal_View_Draw needs.
  Scroll_Setup();
  Tiles_Load();
  St.Cal_Mouse_X = 0;
  St.Cal_Mouse_Y = 0;
  Cal_Coords_Show();
  Cal_View_Draw(e.Map_Width, e.Map_Height, St.Cal_Off_X, St.Cal_Off_Y);
  // From here on, each resize of Pic goes to View_Resized.
  loaded_ = true;
}

// Starts the view at the map's top-left corner and sets each bar to match, or disables the bar of
// a side that fits the view. Offsets run from the map's centre to the view's: with a map 3000 wide
// and a view 1000 wide, Cal_Half_Map_W is 1500, Cal_Half_Pic_W 500 and Cal_Off_X 1000.
void Frm_CadBmp::Scroll_Setup() {
  const T_Project_Params& e = St.Project_Params_Edit;
  const int pic_w = Pic->width(), pic_h = Pic->height();
  // Held while the bars are set, so that their valueChanged does not redraw through the _Change
  // handlers.
  St.Cal_View_Guard = 1;
  St.Cal_Half_Pic_H = static_cast<double>(static_cast<float>(pic_h) / 2.0f);
  St.Cal_Half_Pic_W = static_cast<double>(static_cast<float>(pic_w) / 2.0f);
  St.Cal_Half_Map_H = e.Map_Height / 2.0;
  St.Cal_Half_Map_W = Round_Sym(e.Map_Width / 2.0);
  // The view at the map's top-left corner.
  St.Cal_Off_Y = St.Cal_Half_Map_H - St.Cal_Half_Pic_H;
  St.Cal_Off_X = St.Cal_Half_Map_W - St.Cal_Half_Pic_W;
  // A map that fits leaves the guard set: the bars stay enabled and move nothing.
  if (pic_h >= e.Map_Height && pic_w >= e.Map_Width) return;
  // Offset span/2 (the left or top edge) gives 0 and -span/2 gives Scroll_Max; in the example span
  // is 2000, so offset 1000 gives 0. Values are clamped to the bar's range.
  auto bar_value = [](double off, double span) {
    double v = (Scroll_Max / 2.0) - (off * Scroll_Max) / span;
    v = std::clamp(v, 0.0, static_cast<double>(Scroll_Max));
    return static_cast<int>(std::nearbyint(v));
  };
  if (pic_h < e.Map_Height) {
    // How far the view can move on this side: the map's size less the view's.
    St.Cal_Span_Y = static_cast<double>(e.Map_Height) - pic_h;
    VScroll->setValue(bar_value(St.Cal_Off_Y, St.Cal_Span_Y));
  } else {
    VScroll->setEnabled(false);
  }
  if (pic_w < e.Map_Width) {
    St.Cal_Span_X = static_cast<double>(e.Map_Width) - pic_w;
    HScroll->setValue(bar_value(St.Cal_Off_X, St.Cal_Span_X));
  } else {
    HScroll->setEnabled(false);
  }
  St.Cal_View_Guard = 0;
}

// Recomputes the half view sizes, spans and bar values for Pic's new size, keeping the map pixel
// at the view's top-left corner where the map allows it, then redraws.
void Frm_CadBmp::View_Resized() {
  const T_Project_Params& e = St.Project_Params_Edit;
  // The map pixel at the view's top-left corner stays there, as far as the map allows.
  int32_t left = 0, top = 0;
  // Read before the half view sizes change, since View_Origin uses the old ones.
  View_Origin(left, top);
  const int pic_w = Pic->width(), pic_h = Pic->height();
  St.Cal_View_Guard = 1;
  St.Cal_Half_Pic_H = static_cast<double>(static_cast<float>(pic_h) / 2.0f);
  St.Cal_Half_Pic_W = static_cast<double>(static_cast<float>(pic_w) / 2.0f);
  // Keeps the view inside the map: with a map 3000 wide, left 2500 and the view grown to 1000
  // wide, left becomes 2000; a map narrower than the view gets left 0.
  left = std::clamp<int32_t>(left, 0, std::max<int32_t>(e.Map_Width - pic_w, 0));
  top = std::clamp<int32_t>(top, 0, std::max<int32_t>(e.Map_Height - pic_h, 0));
  St.Cal_Off_X = St.Cal_Half_Map_W - St.Cal_Half_Pic_W - left;
  St.Cal_Off_Y = St.Cal_Half_Map_H - St.Cal_Half_Pic_H - top;
  auto bar = [](QScrollBar* b, double off, double span) {
    // Scroll_Setup or an earlier resize may have disabled this bar when that side fitted.
    b->setEnabled(true);
    b->setValue(static_cast<int>(std::nearbyint(std::clamp((Scroll_Max / 2.0) - (off * Scroll_Max) / span, 0.0,
                                                           static_cast<double>(Scroll_Max)))));
  };
  // When the whole map fits, the guard stays set, as in Scroll_Setup, and the bars keep their
  // values and state.
  const bool fits = pic_h >= e.Map_Height && pic_w >= e.Map_Width;
  if (!fits) {
    if (pic_h < e.Map_Height) {
      St.Cal_Span_Y = static_cast<double>(e.Map_Height) - pic_h;
      bar(VScroll, St.Cal_Off_Y, St.Cal_Span_Y);
    } else {
      VScroll->setEnabled(false);
    }
    if (pic_w < e.Map_Width) {
      St.Cal_Span_X = static_cast<double>(e.Map_Width) - pic_w;
      bar(HScroll, St.Cal_Off_X, St.Cal_Span_X);
    } else {
      HScroll->setEnabled(false);
    }
    St.Cal_View_Guard = 0;
  }
  Cal_View_Draw(e.Map_Width, e.Map_Height, St.Cal_Off_X, St.Cal_Off_Y);
}

// Resizes before Form_Load ends or after Form_Unload are ignored: the view is not yet set up, or
// its tiles are released.
bool Frm_CadBmp::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Pic && e->type() == QEvent::Resize && !unloaded_ && loaded_) View_Resized();
  return QDialog::eventFilter(watched, e);
}

// Sets the edited parameters' tile grid from the map size and St.Tile_Size, each count held to the
// int16 range, and resets WPic for that many tiles.
void Frm_CadBmp::Tiles_Load() {
  T_Project_Params& e = St.Project_Params_Edit;
  // The map was checked when chosen: its tile grid fits 16-bit counts.
  const int32_t across = Tiles_Needed(e.Map_Width, St.Tile_Size);
  const int32_t down = Tiles_Needed(e.Map_Height, St.Tile_Size);
  e.Tiles_Across = static_cast<int16_t>(std::clamp<int32_t>(across, 0, INT16_MAX));
  e.Tiles_Down = static_cast<int16_t>(std::clamp<int32_t>(down, 0, INT16_MAX));
  // The product is taken in 64 bits before clamping, so a large grid cannot overflow int32 on the
  // way.
  e.Tile_Count = static_cast<int16_t>(std::clamp<int64_t>(static_cast<int64_t>(across) * down, 0, INT16_MAX));
  // The tiles are read as the view first shows them, a few at a time however large the map; a
  // tile that cannot be read leaves its part of the view blank.
  WPic.Reset(e.Tile_Count, {St.Tile_Size, e.Tiles_Across, e.Tiles_Down, e.Map_Width, e.Map_Height});
}

// The inverse of the offset: left = Cal_Half_Map_W - Cal_Off_X - Cal_Half_Pic_W, so in the
// Scroll_Setup example 1500 - 1000 - 500 = 0.
void Frm_CadBmp::View_Origin(int32_t& left, int32_t& top) const {
  top = Round_Sym(St.Cal_Half_Map_H - St.Cal_Off_Y - St.Cal_Half_Pic_H);
  left = Round_Sym(St.Cal_Half_Map_W - St.Cal_Off_X - St.Cal_Half_Pic_W);
}

// Adds the view's top-left map pixel to a place in the picture; the result lies outside the map
// where a small map leaves grey around it.
void Frm_CadBmp::Map_Pixel_At(double x, double y, int32_t& column, int32_t& row) const {
  column = Round_Sym(x + (St.Cal_Half_Map_W - St.Cal_Off_X - St.Cal_Half_Pic_W));
  row = Round_Sym(y + (St.Cal_Half_Map_H - St.Cal_Off_Y - St.Cal_Half_Pic_H));
}

// Clears the picture, copies the part of each tile that falls in the view, then places the marks.
// The view shows map rows top to top + rows - 1, rows being what is left of the map below top and
// no more than the picture's height; columns likewise.
void Frm_CadBmp::Cal_View_Draw(int32_t w, int32_t h, double off_x, double off_y) {
  Pic->Cls();
  const int32_t top = Round_Sym(St.Cal_Half_Map_H - off_y - St.Cal_Half_Pic_H);
  const int32_t left = Round_Sym(St.Cal_Half_Map_W - off_x - St.Cal_Half_Pic_W);
  int64_t rows = std::min<int64_t>(static_cast<int64_t>(h) - top, h);
  int64_t cols = std::min<int64_t>(static_cast<int64_t>(w) - left, w);
  if (Pic->height() < rows) rows = Pic->height();
  if (Pic->width() < cols) cols = Pic->width();
  const int64_t ts = St.Tile_Size;
  const T_Project_Params& e = St.Project_Params_Edit;
  if (ts > 0) {
    // Tiles count from 1, tile j covering map rows (j-1)*ts to (j-1)*ts + ts - 1; tiles wholly
    // above or below the view are skipped. With ts 256, top 300 and 400 rows, tile 1 is skipped,
    // tile 2 gives its rows 44 to 255 at view row 0 and tile 3 its rows 0 to 187 at view row 212.
    for (int64_t j = 1; j <= e.Tiles_Down; ++j) {
      const int64_t r0 = (j - 1) * ts;
      if (top > r0 + ts - 1 || top + rows - 1 < r0) continue;
      for (int64_t i = 1; i <= e.Tiles_Across; ++i) {
        const int64_t c0 = (i - 1) * ts;
        if (left > c0 + ts - 1 || left + cols - 1 < c0) continue;
        // The tile's own rows and columns inside the view; adding the tile's origin and
        // subtracting top or left gives their place in the picture.
        const int64_t sr0 = std::max<int64_t>(top - r0, 0), sr1 = std::min<int64_t>(top + rows - 1 - r0, ts - 1);
        const int64_t sc0 = std::max<int64_t>(left - c0, 0), sc1 = std::min<int64_t>(left + cols - 1 - c0, ts - 1);
        // Tiles are kept row by row; an index past WPic's count or a tile with no image leaves its
        // part of the view cleared.
        const auto k = static_cast<int32_t>((j - 1) * e.Tiles_Across + i - 1);
        if (k >= WPic.Count()) continue;
        const QImage tile = WPic.Get(k, 0).Img;
        if (tile.isNull()) continue;
        const auto bw = static_cast<int32_t>(sc1 - sc0 + 1), bh = static_cast<int32_t>(sr1 - sr0 + 1);
        Blit_Rect dest{static_cast<int32_t>(sc0 + c0 - left), static_cast<int32_t>(sr0 + r0 - top), bw, bh};
        Blit_Rect from{static_cast<int32_t>(sc0), static_cast<int32_t>(sr0), bw, bh};
        Pic->Stretch_Blt(dest, tile, from);
      }
    }
  }
  Cal_Marks_Draw(left, top);
}

// Draws a point's mark, two crossing 20-pixel lines and a circle around them, centred on map pixel
// (x, y) as seen from a view whose top-left map pixel is (left, top). An unset point changes
// nothing, so its marks keep the hidden state the constructor gave them.
void Frm_CadBmp::Mark_Place(int16_t set, int32_t x, int32_t y, Overlay_Line* l1, Overlay_Line* l2,
                            Overlay_Circle* rd, int32_t left, int32_t top) {
  if (set == 0) return;
  const bool col_in = left <= x && x <= left + Pic->width() - 1;
  const bool row_in = top <= y && y <= top + Pic->height() - 1;
  if (!col_in && !row_in) {
    l1->Set_Visible(false);
    l2->Set_Visible(false);
    rd->Set_Visible(false);
    return;
  }
  // The point at map pixel (1200, 450) seen from left 1000, top 300 is centred at (200, 150) in
  // the picture; Pic clips whatever lies past its edge.
  const double dx = static_cast<double>(x) - left, dy = static_cast<double>(y) - top;
  l1->Set_X1(dx - 10);
  l1->Set_Y1(dy);
  l1->Set_X2(dx + 10);
  l1->Set_Y2(dy);
  rd->Set_Left(dx - 10);
  rd->Set_Top(dy - 10);
  l2->Set_X1(dx);
  l2->Set_Y1(dy - 10);
  l2->Set_X2(dx);
  l2->Set_Y2(dy + 10);
  l1->Set_Visible(true);
  l2->Set_Visible(true);
  rd->Set_Visible(true);
}

void Frm_CadBmp::Cal_Marks_Draw(int32_t left, int32_t top) {
  const T_Project_Params& e = St.Project_Params_Edit;
  Mark_Place(e.Cal_NW_Set, e.Cal_NW_X, e.Cal_NW_Y, L1NW, L2NW, RdNW, left, top);
  Mark_Place(e.Cal_SE_Set, e.Cal_SE_X, e.Cal_SE_Y, L1SE, L2SE, RDSE, left, top);
}

// The degree labels always follow the stored values; a pixel label is written only once its point
// is set, and keeps its text until then.
void Frm_CadBmp::Cal_Coords_Show() {
  const T_Project_Params& e = St.Project_Params_Edit;
  LNWLat->setText(To_Q(Format_Lat_DMS(e.Cal_NW_Lat)));
  LNWLon->setText(To_Q(Format_Lon_DMS(e.Cal_NW_Lon)));
  LSELat->setText(To_Q(Format_Lat_DMS(e.Cal_SE_Lat)));
  LSELon->setText(To_Q(Format_Lon_DMS(e.Cal_SE_Lon)));
  if (e.Cal_NW_Set != 0) LNWxy->setText(Pixel_Text(e.Cal_NW_X, e.Cal_NW_Y));
  if (e.Cal_SE_Set != 0) LSExy->setText(Pixel_Text(e.Cal_SE_X, e.Cal_SE_Y));
}

// Makes the next click on the map fix the NW point; Pic_Click reads mode 1 as NW and any other
// non-zero mode as SE.
void Frm_CadBmp::Cmd_CadNW_Click() {
  St.Cal_Search_Mode = 1;
  LPoint_NWSE->setText(Tr("Cadrage NW en cours", "NW searching"));
}

void Frm_CadBmp::Cmd_CadSE_Click() {
  St.Cal_Search_Mode = 2;
  LPoint_NWSE->setText(Tr("Cadrage SE en cours", "SE searching"));
}

void Frm_CadBmp::Pic_MouseMove(double x, double y) {
  const T_Project_Params& e = St.Project_Params_Edit;
  int32_t column = 0, row = 0;
  Map_Pixel_At(x, y, column, row);
  // Off the map, mouse_on_map_ turns false and St.Cal_Mouse_X/Y keep the last place that was on
  // it.
  mouse_on_map_ = !(column < 0 || column > e.Map_Width - 1 || row < 0 || row > e.Map_Height - 1);
  if (!mouse_on_map_) return;
  St.Cal_Mouse_X = x;
  St.Cal_Mouse_Y = y;
  LMousePos->setText(Pixel_Text(column, row));
}

void Frm_CadBmp::Pic_Click() {
  // Off the map (the grey beside a small map) there is no pixel to fix.
  if (St.Cal_Search_Mode == 0 || !mouse_on_map_) return;
  T_Project_Params& e = St.Project_Params_Edit;
  int32_t column = 0, row = 0;
  // Mouse_Up has just called Pic_MouseMove with the click's own place, so St.Cal_Mouse_X/Y hold
  // it.
  Map_Pixel_At(St.Cal_Mouse_X, St.Cal_Mouse_Y, column, row);
  if (St.Cal_Search_Mode == 1) {
    e.Cal_NW_X = column;
    e.Cal_NW_Y = row;
    e.Cal_NW_Set = 1;
  } else {
    e.Cal_SE_X = column;
    e.Cal_SE_Y = row;
    e.Cal_SE_Set = 1;
  }
  // The search mode stays, so a further click moves the same point again.
  Cal_Coords_Show();
  Cal_View_Draw(e.Map_Width, e.Map_Height, St.Cal_Off_X, St.Cal_Off_Y);
}

// Turns the bar value back into an offset: value 0 gives span/2 (the left edge), Scroll_Max gives
// -span/2. Ignored while the guard is set or when the map's width fits the view.
void Frm_CadBmp::HScroll_Change() {
  const T_Project_Params& e = St.Project_Params_Edit;
  if (St.Cal_View_Guard == 1 || Pic->width() >= e.Map_Width) return;
  double off = ((Scroll_Max / 2.0 - HScroll->value()) * St.Cal_Span_X) / Scroll_Max;
  // Held within half the map's width either way.
  St.Cal_Off_X = std::clamp(off, -static_cast<double>(St.Cal_Half_Map_W), static_cast<double>(St.Cal_Half_Map_W));
  Cal_View_Draw(e.Map_Width, e.Map_Height, St.Cal_Off_X, St.Cal_Off_Y);
}

// The same conversion as HScroll_Change, for rows.
void Frm_CadBmp::VScroll_Change() {
  const T_Project_Params& e = St.Project_Params_Edit;
  if (St.Cal_View_Guard == 1 || Pic->height() >= e.Map_Height) return;
  double off = ((Scroll_Max / 2.0 - VScroll->value()) * St.Cal_Span_Y) / Scroll_Max;
  St.Cal_Off_Y = std::clamp(off, -St.Cal_Half_Map_H, St.Cal_Half_Map_H);
  Cal_View_Draw(e.Map_Width, e.Map_Height, St.Cal_Off_X, St.Cal_Off_Y);
}

// All the box handlers go through coords_, so each box acts on its own field, label and limit.
void Frm_CadBmp::Coord_Got_Focus(Coord c) { Coord_Box_Got_Focus(coords_[c]); }
void Frm_CadBmp::Coord_Key_Down(Coord c, int key_code) { Coord_Box_Key_Down(coords_[c], key_code); }
bool Frm_CadBmp::Coord_Validate(Coord c) { return Coord_Box_Validate(coords_[c]); }

void Frm_CadBmp::NWLatDec_GotFocus() { Coord_Got_Focus(NW_Lat); }
void Frm_CadBmp::NWLatDec_KeyDown(int key_code) { Coord_Key_Down(NW_Lat, key_code); }
bool Frm_CadBmp::NWLatDec_Validate() { return Coord_Validate(NW_Lat); }
void Frm_CadBmp::NWLonDec_GotFocus() { Coord_Got_Focus(NW_Lon); }
void Frm_CadBmp::NWLonDec_KeyDown(int key_code) { Coord_Key_Down(NW_Lon, key_code); }
bool Frm_CadBmp::NWLonDec_Validate() { return Coord_Validate(NW_Lon); }
void Frm_CadBmp::SELatDec_GotFocus() { Coord_Got_Focus(SE_Lat); }
void Frm_CadBmp::SELatDec_KeyDown(int key_code) { Coord_Key_Down(SE_Lat, key_code); }
bool Frm_CadBmp::SELatDec_Validate() { return Coord_Validate(SE_Lat); }
void Frm_CadBmp::SELonDec_GotFocus() { Coord_Got_Focus(SE_Lon); }
void Frm_CadBmp::SELonDec_KeyDown(int key_code) { Coord_Key_Down(SE_Lon, key_code); }
bool Frm_CadBmp::SELonDec_Validate() { return Coord_Validate(SE_Lon); }

void Frm_CadBmp::Cmd_OK_Click() {
  const T_Project_Params& e = St.Project_Params_Edit;
  // A failed check shows its message and returns, leaving the window open with the points as they
  // are.
  switch (Calibration_Check(e)) {
    case Cal_Fault::Point_Missing:
      St.Msg_Answer = Msg(msg::Cal_Point_Missing);
      return;
    case Cal_Fault::Points_Inconsistent:
      St.Msg_Answer = Msg(msg::Cal_Points_Inconsistent);
      return;
    case Cal_Fault::None: break;
  }
  // Cleared before accept so that Form_Unload, run from done, keeps the new points instead of
  // restoring those of opening.
  St.Map_Not_Calibrated = 0;
  Calibration_Store(Calibration_Derive(e));
  // The date-line message does not stop the close: the calibration is already stored and the
  // window accepts either way.
  if (Map_Past_Date_Line(St)) St.Msg_Answer = Msg(msg::Map_Past_Date_Line);
  accept();
}

void Frm_CadBmp::Cmd_Cancel_Click() { reject(); }

void Frm_CadBmp::Cmd_Help_Click() {}

// Runs at most once, from done, which accept and reject both reach: releases the tiles and empties
// the picture before the check below.
void Frm_CadBmp::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  WPic.Release();
  Pic->Set_Empty_Picture();
  if (St.Map_Not_Calibrated == 1) {
    // Without OK the window leaves the points and their degrees as they were when it opened,
    // which may be points an earlier visit accepted and the wizard has not committed yet.
    T_Project_Params& e = St.Project_Params_Edit;
    // Only these ten point fields are put back; the rest of St.Project_Params_Edit keeps what the
    // window set.
    e.Cal_NW_X = at_open_.Cal_NW_X;
    e.Cal_NW_Y = at_open_.Cal_NW_Y;
    e.Cal_SE_X = at_open_.Cal_SE_X;
    e.Cal_SE_Y = at_open_.Cal_SE_Y;
    e.Cal_NW_Set = at_open_.Cal_NW_Set;
    e.Cal_SE_Set = at_open_.Cal_SE_Set;
    e.Cal_NW_Lat = at_open_.Cal_NW_Lat;
    e.Cal_NW_Lon = at_open_.Cal_NW_Lon;
    e.Cal_SE_Lat = at_open_.Cal_SE_Lat;
    e.Cal_SE_Lon = at_open_.Cal_SE_Lon;
  }
}

// Every close passes through here, so Form_Unload has run before exec returns.
void Frm_CadBmp::done(int r) {
  Form_Unload();
  QDialog::done(r);
}

void Frm_CadBmp::keyPressEvent(QKeyEvent* e) {
  // Enter presses no button here.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  // Every other key keeps QDialog's own handling.
  QDialog::keyPressEvent(e);
}

// Makes Show_Dialog("Frm_CadBmp") open this window modally over the active window.
void Register_Frm_CadBmp() {
  Register_Modal<Frm_CadBmp>("Frm_CadBmp");
}

}  // namespace vx
