/*
 * Draws every toolbar button picture and the window icon in code with QPainter, instead of loading
 * image files. Toolbar_Icon paints a transparent 16 x 16 image through Draw, which picks a drawing
 * by exact button name from a chain of string comparisons; a name with no match leaves the picture
 * empty. From that image it derives a faded grey copy for the disabled state. Small shared helpers
 * draw the parts that several buttons reuse, and each one sets its own pen and brush, so whatever
 * is drawn after a helper must set its own again. Window_Icon is separate: 32 x 32 and
 * antialiased.
 */
#include "editor/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cstring>
#include <initializer_list>

namespace vx {
namespace {

// Colours shared by the button drawings; Paper is the white fill behind the outlines.
const QColor Ink(30, 30, 30);
const QColor Red(200, 0, 0);
const QColor Blue(0, 60, 200);
const QColor Green(0, 140, 40);
const QColor Paper(255, 255, 255);

// A sheet with its top-right corner folded: the polygon cuts the corner, and the two lines draw
// the fold's crease.
void Page(QPainter& p) {
  p.setPen(Ink);
  p.setBrush(Paper);
  p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)}));
  p.drawLine(10, 1, 10, 4);
  p.drawLine(10, 4, 13, 4);
}

void Picture_Frame(QPainter& p) {
  p.setPen(Ink);
  p.setBrush(QColor(170, 210, 255));
  p.drawRect(1, 2, 13, 11);
  p.setPen(Qt::NoPen);
  p.setBrush(Green);
  p.drawPolygon(QPolygon({QPoint(2, 13), QPoint(6, 7), QPoint(9, 11), QPoint(11, 9), QPoint(14, 13)}));
  p.setBrush(QColor(255, 200, 0));
  p.drawEllipse(QPoint(11, 5), 1, 1);
}

// A magnifier: the minus bar is always drawn, and with plus a vertical bar crosses it.
void Lens(QPainter& p, bool plus) {
  p.setPen(QPen(Ink, 1.5));
  p.setBrush(Paper);
  p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
  p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
  p.setPen(QPen(Ink, 1.2));
  p.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
  if (plus) p.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
}

// v takes 1, 5, 9 and 13, so four lines are drawn each way, each from 1 to 13.
void Grid(QPainter& p, const QColor& c) {
  p.setPen(c);
  for (int v = 1; v <= 14; v += 4) {
    p.drawLine(v, 1, v, 13);
    p.drawLine(1, v, 13, v);
  }
}

void Polyline_Mark(QPainter& p, const QColor& c) {
  p.setPen(QPen(c, 1.5));
  p.drawPolyline(QPolygon({QPoint(1, 13), QPoint(5, 5), QPoint(10, 9), QPoint(14, 2)}));
}

// With no pen, the rectangle fills exactly 3 x 3 pixels centred on (x, y).
void Dot(QPainter& p, int x, int y, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRect(x - 1, y - 1, 3, 3);
}

// Sits in the lower right, so it lands on top of a frame or polyline drawn first.
void Arrow_Pointer(QPainter& p) {
  p.setPen(Ink);
  p.setBrush(Paper);
  p.drawPolygon(QPolygon({QPoint(8, 6), QPoint(8, 15), QPoint(10, 13), QPoint(12, 16), QPoint(13, 15),
                          QPoint(11, 12), QPoint(14, 12)}));
}

// Letters of the pictures as pixel rows ('#' set): a font of its own sizes would cost the
// start-up a font engine per size.
void Glyph(QPainter& p, int x, int y, std::initializer_list<const char*> rows, const QColor& c) {
  // Each '#' sets one pixel at (x + column, y + row), and any other character only moves to the
  // next column: row "##.##" at x = 5 sets columns 5, 6, 8 and 9. Rows may differ in length.
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  int r = 0;
  for (const char* row : rows) {
    for (int i = 0; row[i] != 0; ++i)
      if (row[i] == '#') p.drawRect(x + i, y + r, 1, 1);
    ++r;
  }
}

// n is compared with strcmp, so it must be a non-null, terminated string; a name in no branch
// draws nothing.
void Draw(const char* n, QPainter& p) {
  auto is = [n](const char* s) { return std::strcmp(n, s) == 0; };
  if (is("Cmd_New")) {
    Page(p);
  } else if (is("Cmd_Save")) {
    p.setPen(Ink);
    p.setBrush(Blue);
    p.drawRect(1, 1, 13, 13);
    p.setBrush(Paper);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(4, 9, 7, 5);
  } else if (is("Cmd_AffBmp")) {
    Picture_Frame(p);
  } else if (is("Cmd_ZPlus")) {
    Lens(p, true);
  } else if (is("Cmd_ZMoins")) {
    Lens(p, false);
  } else if (is("Cmd_Grid")) {
    Grid(p, Ink);
  } else if (is("Cmd_ColourGrid")) {
    // Four 6 x 6 squares in a 2 x 2 layout: i % 2 picks the column and i / 2 the row, so i = 3
    // lands at (8, 8).
    const QColor cs[4] = {Red, Green, Blue, QColor(230, 200, 0)};
    for (int i = 0; i < 4; ++i) {
      p.setPen(Ink);
      p.setBrush(cs[i]);
      p.drawRect(1 + (i % 2) * 7, 1 + (i / 2) * 7, 6, 6);
    }
  } else if (is("Cmd_API")) {
    p.setPen(Ink);
    p.setBrush(QColor(255, 230, 120));
    p.drawRect(1, 3, 13, 10);
    Glyph(p, 3, 6, {"##...##.#.", "#.#.#...#.", "##..#.#.#.", "#.#.#.#.#.", "##...##.##"}, Ink);
  } else if (is("Cmd_Help")) {
    Glyph(p, 4, 2,
          {".#####.", "##...##", "##...##", "....##.", "...##..", "..##...", "..##...", ".......", "..##...", "..##..."},
          Blue);
  } else if (is("Cmd_AffTexture")) {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        p.setPen(Qt::NoPen);
        p.setBrush(((x + y) % 2) ? Green : QColor(150, 110, 60));
        // The double positions are truncated to int by drawRect's integer overload: x = 0..3 gives
        // left edges 1, 4, 8 and 11.
        p.drawRect(1 + x * 3.5, 1 + y * 3.5, 4, 4);
      }
  } else if (is("Cmd_Excl_Areas")) {
    Grid(p, QColor(120, 120, 120));
    p.setPen(QPen(Red, 1.5));
    p.drawLine(5, 5, 9, 9);
    p.drawLine(9, 5, 5, 9);
  } else if (is("Cmd_TrtCell")) {
    p.setPen(Ink);
    p.setBrush(QColor(255, 255, 160));
    p.drawRect(1, 1, 13, 13);
    Glyph(p, 5, 4, {".###.", "##.##", "##.##", ".###.", "##.##", "##.##", "##.##", ".###."}, Ink);
  } else if (is("Cmd_Saisie_Routes")) {
    Polyline_Mark(p, Blue);
  } else if (is("Cmd_New_Route")) {
    Polyline_Mark(p, Blue);
    p.setPen(QPen(Red, 1.5));
    p.drawLine(10, 11, 15, 11);
    p.drawLine(12, 9, 12, 14);
  } else if (is("Cmd_Sel_Route")) {
    Polyline_Mark(p, Red);
    Arrow_Pointer(p);
  } else if (is("Cmd_Tabul")) {
    p.setPen(QPen(Ink, 1.5));
    p.drawLine(1, 8, 13, 8);
    p.drawLine(9, 4, 13, 8);
    p.drawLine(9, 12, 13, 8);
    p.drawLine(14, 3, 14, 13);
  } else if (is("Cmd_Sel_Pt_Route")) {
    Polyline_Mark(p, Blue);
    p.setPen(Red);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(5, 5), 3, 3);
  } else if (is("Cmd_Ins_Pt_Route")) {
    Polyline_Mark(p, Blue);
    Dot(p, 8, 7, Red);
  } else if (is("Cmd_Extr_Pt_Route")) {
    Polyline_Mark(p, Blue);
    p.setPen(QPen(Red, 1.5, Qt::DotLine));
    p.drawLine(1, 13, 1, 15);
    Dot(p, 14, 2, Red);
  } else if (is("Cmd_TrtIma")) {
    Picture_Frame(p);
    p.setPen(QPen(Red, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 1, 15, 13);
  } else if (is("Cmd_New_Ima")) {
    Picture_Frame(p);
    p.setPen(QPen(Red, 2));
    p.drawLine(9, 12, 15, 12);
    p.drawLine(12, 9, 12, 15);
  } else if (is("Cmd_Sel_Ima")) {
    Picture_Frame(p);
    Arrow_Pointer(p);
  } else if (is("Cmd_Sel_Crb_Ima")) {
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1, 5, 8, 5), 2.5, 2.5);
    p.drawRoundedRect(QRectF(6, 5, 8, 5), 2.5, 2.5);
  } else if (is("Cmd_Sup_Route_Ou_Pt")) {
    p.setPen(QPen(Red, 2.5));
    p.drawLine(3, 3, 12, 12);
    p.drawLine(12, 3, 3, 12);
  } else if (is("Cmd_FSUIPC")) {
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    // One filled polygon, symmetric about x = 8.
    p.drawPolygon(QPolygon({QPoint(7, 0), QPoint(9, 0), QPoint(9, 5), QPoint(15, 8), QPoint(15, 10), QPoint(9, 8),
                            QPoint(9, 12), QPoint(11, 14), QPoint(11, 15), QPoint(5, 15), QPoint(5, 14),
                            QPoint(7, 12), QPoint(7, 8), QPoint(1, 10), QPoint(1, 8), QPoint(7, 5)}));
  } else if (is("Cmd_TrtMesh")) {
    // The same lines as Grid, but in green, plus three diagonals.
    p.setPen(Green);
    for (int v = 1; v <= 14; v += 4) {
      p.drawLine(v, 1, v, 13);
      p.drawLine(1, v, 13, v);
    }
    p.drawLine(1, 13, 13, 1);
    p.drawLine(1, 9, 9, 1);
    p.drawLine(5, 13, 13, 5);
  }
}

}  // namespace

QIcon Toolbar_Icon(const char* button_name) {
  // Filled transparent so any pixel no drawing covers stays see-through in both states.
  QImage im(16, 16, QImage::Format_ARGB32);
  im.fill(Qt::transparent);
  {
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing, false);
    Draw(button_name, p);
  }
  // Greyed and faint when the button is disabled, as the toolbar shows unusable commands.
  QImage grey = im;
  for (int y = 0; y < 16; ++y) {
    // Format_ARGB32 stores one 32-bit QRgb per pixel, so a scan line can be walked as QRgb. The
    // non-const scanLine detaches grey from im, which keeps its colours.
    auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
    for (int x = 0; x < 16; ++x) {
      // Grey runs from 96 to 223 and alpha drops to 2/5: opaque black (grey 0, alpha 255) becomes
      // grey 96 at alpha 102, and transparent pixels stay transparent.
      const int g = 96 + qGray(line[x]) / 2;
      line[x] = qRgba(g, g, g, qAlpha(line[x]) * 2 / 5);
    }
  }
  QIcon icon(QPixmap::fromImage(im));
  // The normal state uses im; Qt uses grey only when the button is disabled.
  icon.addPixmap(QPixmap::fromImage(grey), QIcon::Disabled);
  return icon;
}

QIcon Window_Icon() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(30, 30, 30), 1.5));
  p.setBrush(QColor(120, 180, 240));
  p.drawRect(2, 2, 28, 28);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 150, 70));
  p.drawPolygon(QPolygon({QPoint(3, 29), QPoint(3, 14), QPoint(10, 8), QPoint(18, 12), QPoint(24, 6),
                          QPoint(29, 10), QPoint(29, 29)}));
  p.setPen(QPen(QColor(220, 0, 0), 2));
  p.drawPolyline(QPolygon({QPoint(5, 26), QPoint(12, 18), QPoint(20, 22), QPoint(27, 14)}));
  return QIcon(pm);
}

}  // namespace vx
