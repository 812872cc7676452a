#include "platform/qt/screen_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace vx {
namespace {

// Room the window manager takes around a window before it has told us (title bar, borders).
QMargins Frame_Reserve(const QWidget* w) {
  QMargins m(8, 36, 8, 8);
  if (const QWindow* h = w->windowHandle()) {
    const QMargins known = h->frameMargins();
    if (!known.isNull()) m = known;
  }
  return m;
}

QScreen* Screen_Of(const QWidget* w) {
  if (const QWidget* p = w->parentWidget())
    if (QScreen* s = p->window()->screen()) return s;
  return w->screen() ? w->screen() : QGuiApplication::primaryScreen();
}

bool Wrapped(const QWidget* w) {
  return w->layout() && w->layout()->count() == 1 && qobject_cast<QScrollArea*>(w->layout()->itemAt(0)->widget()) &&
         w->layout()->itemAt(0)->widget()->objectName() == "Screen_Fit_Area";
}

// Moves the window's layout, with its widgets, into a scroll area that fills the window.
void Wrap_In_Scroll_Area(QWidget* w) {
  // Moving the widgets would put Tab in the layout's order: keep the dialog's own.
  QList<QWidget*> chain;
  for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
    if (w->isAncestorOf(n) && n->focusPolicy() != Qt::NoFocus) chain << n;
  QLayout* content = w->layout();
  auto* inner = new QWidget;
  inner->setObjectName("Screen_Fit_Content");
  inner->setLayout(content);  // takes the layout and its widgets from w
  auto* area = new QScrollArea(w);
  area->setObjectName("Screen_Fit_Area");
  area->setFrameShape(QFrame::NoFrame);
  area->setFocusPolicy(Qt::NoFocus);  // Tab goes to the fields, not to the frame round them
  area->setWidgetResizable(true);
  area->setWidget(inner);
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(area);
  for (qsizetype i = 0; i + 1 < chain.size(); ++i) QWidget::setTabOrder(chain[i], chain[i + 1]);
  // The focused field stays in view as Tab moves through the contents.
  QObject::connect(qApp, &QApplication::focusChanged, area, [area, inner](QWidget*, QWidget* now) {
    if (now && inner->isAncestorOf(now)) area->ensureWidgetVisible(now, 8, 8);
  });
}

// A message box sizes itself to its own layout again at each layout request: once its
// contents are in the scroll area, that layout is the area's, and the box would shrink to a
// scroll bar's size. It keeps the size it was given instead.
class Keep_Message_Size final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::LayoutRequest; }
};

class Fit_Filter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      // Dialogs and the program's other windows; the main window opens maximised, menus and
      // tips place themselves.
      const Qt::WindowType type = w->windowType();
      if (w->isWindow() && (type == Qt::Dialog || type == Qt::Window) && !w->inherits("QMainWindow") &&
          !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // A message box lays its text out in lines only in its own show, which comes after
        // this: before it, a long message is one line wider than any screen.
        if (!w->inherits("QMessageBox")) Screen_Fit(w);
        // Again once its own show has run: a message box sizes itself to its text there.
        QTimer::singleShot(0, w, [w] { Screen_Fit(w); });
      }
    }
    return false;
  }
};

}  // namespace

void Screen_Fit(QWidget* w) {
  QScreen* screen = Screen_Of(w);
  if (!screen || !w->isWindow()) return;
  const QRect room = screen->availableGeometry().marginsRemoved(Frame_Reserve(w));
  if (room.width() <= 0 || room.height() <= 0) return;
  if (w->layout()) w->layout()->activate();
  QSize want = w->size().expandedTo(w->minimumSizeHint());
  // Qt's first sizing keeps a window within two thirds of a small screen, squeezing its
  // fields: it takes its preferred size as far as the screen holds it.
  const QSize avail = screen->availableGeometry().size();
  if (const QSize pref = w->sizeHint();
      pref.isValid() && !Wrapped(w) && (pref.width() * 3 > avail.width() * 2 || pref.height() * 3 > avail.height() * 2))
    want = want.expandedTo(pref.boundedTo(room.size()));
  if (want.width() <= room.width() && want.height() <= room.height()) {
    if (w->size() != want) w->resize(want);
    return;
  }
  if (w->layout() && !Wrapped(w)) {
    const QSize hint = w->size().expandedTo(w->sizeHint());
    Wrap_In_Scroll_Area(w);
    if (w->inherits("QMessageBox")) w->installEventFilter(new Keep_Message_Size(w));
    // A fixed size no longer holds: the scroll area carries the contents.
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int bar = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    want = hint + QSize(bar, bar);
  }
  w->resize(want.boundedTo(room.size()));
  // Inside the free area; a dialog then centres itself over its parent within it.
  QRect g = w->frameGeometry();
  g.moveTo(std::clamp(g.left(), room.left(), std::max(room.left(), room.right() - g.width())),
           std::clamp(g.top(), room.top(), std::max(room.top(), room.bottom() - g.height())));
  w->move(g.topLeft());
}

void Screen_Fit_Dialogs() {
  static Fit_Filter* filter = nullptr;
  if (filter) return;
  filter = new Fit_Filter(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace vx
