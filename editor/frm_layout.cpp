// Placement of the toolbar, the status row, the scroll bars and the map picture.
#include <QGroupBox>
#include <QFrame>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

#include "core/numbers.h"
#include "core/state.h"
#include "editor/frm.h"
#include "platform/qt/picture_box.h"

namespace vx {
namespace {

// Gaps before each toolbar button (the first is its left edge): 4 pixels split the groups.
constexpr int Toolbar_Gaps[29] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 2, 2, 4, 2, 2, 4,
                                  4, 2, 2, 4, 2, 2, 2, 4, 4, 4};

}  // namespace

void Frm::Place_Controls() {
  const int W = Client->width(), H = Client->height();

  int left = 0, prev_width = 0;
  for (std::size_t i = 0; i < toolbar_.size(); ++i) {
    QToolButton* b = toolbar_[i];
    left = i == 0 ? Toolbar_Gaps[0] : left + prev_width + Toolbar_Gaps[i];
    b->move(left, 0);
    prev_width = b->width();
  }

  QLabel* row[] = {L_MouseBmp, LLat, LLon, L_LLatDec, LLatDec, L_LLonDec, LLonDec, L_NumCell_Area, L_CustomBmp};
  L_MouseBmp->move(2, H - LLat->height());
  for (std::size_t i = 1; i < std::size(row); ++i)
    row[i]->move(row[i - 1]->x() + row[i - 1]->width() + 2, H - row[i]->height());

  HScroll->setGeometry(0, H - HScroll->height() - LLat->height() - 1, std::max(0, W - VScroll->width()),
                       HScroll->height());
  VScroll->setGeometry(W - VScroll->width(), Cmd_New->height(), VScroll->width(),
                       std::max(0, HScroll->y() - Cmd_New->height()));

  // The map picture keeps an odd number of pixels each way, so that it has a middle pixel.
  int ph = VScroll->height();
  if (Round_Sym(ph) % 2 == 0) ph -= 1;
  int pw = HScroll->width();
  if (Round_Sym(pw) % 2 == 0) pw -= 1;
  Pic->setGeometry(0, Cmd_New->height(), std::max(0, pw), std::max(0, ph));
  // The progress frames lie over the picture.
  Fram_Creat_2500->raise();
  Fram_Compile->raise();
}

void Frm::Main_Layout() {
  St.Scroll_By_Code = 1;
  Place_Controls();
  Scroll_Bars_Init();
  St.Scroll_By_Code = 0;
  HScroll->setVisible(true);
  VScroll->setVisible(true);
  Pic->setVisible(true);
  laid_out_ = true;
}

void Frm::Scroll_Bars_Init() {
  St.Scroll_By_Code = 1;
  for (QScrollBar* bar : {HScroll, VScroll}) {
    bar->setRange(0, 32000);
    bar->setPageStep(2000);
    bar->setSingleStep(200);
  }
  HScroll->setValue(0);
  VScroll->setValue(0);
  St.Scroll_By_Code = 0;
}

}  // namespace vx
