/*
 * Shortcut letters are underlined only when wanted. As the proxy style of the bar and its menus,
 * it answers SH_UnderlineShortcut with 0 while Shown() is false. Its application-wide event filter
 * tracks Alt, key versus mouse input and keyboard-opened menus, and repaints them when Shown()
 * changes.
 */
#include "editor/menu_letters.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace vx {

Menu_Letters::Menu_Letters(QMenuBar* bar) : bar_(bar) {
  setParent(bar);
  bar->setStyle(this);
  // Only the menus present now are styled, and Show events count only for those.
  for (QAction* a : bar->actions())
    if (QMenu* m = a->menu()) m->setStyle(this);
  qApp->installEventFilter(this);
}

bool Menu_Letters::Shown() const { return alt_ || (last_was_key_ && (key_menu_ || bar_->activeAction())); }

int Menu_Letters::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* data) const {
  if (hint == SH_UnderlineShortcut && !Shown()) return 0;
  return QProxyStyle::styleHint(hint, option, widget, data);
}

void Menu_Letters::Repaint() {
  bar_->update();
  for (QAction* a : bar_->actions())
    if (QMenu* m = a->menu(); m && m->isVisible()) m->update();
}

bool Menu_Letters::eventFilter(QObject* watched, QEvent* e) {
  const bool before = Shown();
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* k = static_cast<QKeyEvent*>(e);
      // The Alt key itself sets the flag from press or release; any other key takes it from its
      // modifiers.
      alt_ = k->key() == Qt::Key_Alt ? e->type() == QEvent::KeyPress : (k->modifiers() & Qt::AltModifier) != 0;
      last_was_key_ = true;
      break;
    }
    case QEvent::MouseButtonPress:
      last_was_key_ = false;
      break;
    case QEvent::Show:
      if (auto* m = qobject_cast<QMenu*>(watched); m && m->style() == this) key_menu_ = last_was_key_;
      break;
    case QEvent::Hide:
      // Closing a submenu keeps the keyboard state while another popup is still open.
      if (qobject_cast<QMenu*>(watched) && !QApplication::activePopupWidget()) key_menu_ = false;
      break;
    case QEvent::ApplicationDeactivate:
      alt_ = false;
      break;
    default:
      break;
  }
  if (Shown() != before) Repaint();
  // Always false: every event still reaches its target.
  return false;
}

}  // namespace vx
