/*
 * Builds the setup dialogs' controls, each created under its parent and given the object name it
 * is looked up by, and picks French or English captions from St.Language, where only "US" selects
 * English.
 */
#include "setup/dialog_controls.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "core/state.h"

namespace vx {

bool Us() { return St.Language == "US"; }
QString Tr(const char* fr, const char* us) { return QString::fromUtf8(Us() ? us : fr); }

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  // Neither auto-default nor default, so Enter reaches the focused box instead of pressing a
  // button of the dialog.
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

QLabel* Label(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(name);
  return l;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

QGroupBox* Group(QWidget* parent, const char* name, const char* title) {
  auto* g = new QGroupBox(QString::fromUtf8(title), parent);
  g->setObjectName(name);
  return g;
}

// A 16-by-16 transparent icon with a bold blue question mark drawn in its centre.
QIcon Help_Icon() {
  QPixmap help(16, 16);
  help.fill(Qt::transparent);
  QPainter p(&help);
  QFont f = p.font();
  f.setPixelSize(14);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0, 60, 200));
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "?");
  return QIcon(help);
}

}  // namespace vx
