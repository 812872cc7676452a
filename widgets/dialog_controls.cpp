/*
 * Builds the named widgets shared by dialogs, picks French or English captions from the state's
 * language, and checks texts before they go into the project. The check helpers show a message
 * through Msg_Extra and return the verdict for validate handlers. Chooser_Field turns a label into
 * a keyboard-reachable path field: it styles the label, then attaches a Chooser_Keys filter that
 * opens the chooser on double-click, Space or Enter and shows the hint as painted text or a tip.
 */
#include "widgets/dialog_controls.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolTip>

#include "core/file_format.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/state.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/validated_edit.h"

namespace vx {

// Read on each call, so a language change affects only captions built afterwards.
bool Us() { return St.Language == "US"; }
QString Tr(const char* fr, const char* us) { return QString::fromUtf8(Us() ? us : fr); }

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  // With both off, Enter in the dialog never presses this button.
  b->setAutoDefault(false);
  b->setDefault(false);
  Press_On_Enter(b);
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

// A bold 14-pixel blue "?" centred on a transparent 16 x 16 pixmap.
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

std::string Refused_Char_Name(const std::string& text) { return Refused_Char_Text(Text_Refused_Char(text)); }

bool Project_Text_Check(const std::string& text) {
  const std::string bad = Text_Refused_Char(text);
  // An empty result means no refused character: the text is accepted with no message.
  if (bad.empty()) return true;
  Msg_Extra(msg::Value_Refused, Refused_Char_Line(bad));
  return false;
}

bool Project_Path_Check(const std::string& path) {
  const std::string bad = Text_Refused_Char(path);
  if (bad.empty()) return true;
  // The path comes first, then the refused character on the line after it.
  Msg_Extra(msg::Path_Not_Storable, From_Q(Path_To_Q(path)) + "\r\n" + Refused_Char_Line(bad));
  return false;
}

bool Number_Refused(const QString& allowed) {
  Msg_Extra(msg::Value_Refused, From_Q(Tr("Valeurs permises : ", "Allowed values: ") + allowed));
  return false;
}

bool Coord_Refused(const QString& allowed) {
  // A coordinate is no file name: the refusal gives only the forms the box takes.
  Msg_Extra(msg::Coord_Refused, From_Q(Tr("Valeurs permises : ", "Allowed values: ") + allowed));
  return false;
}

// Whole_Range(0, 15) gives "0 to 15", or "0 à 15" in French.
QString Whole_Range(long lo, long hi) {
  return QString::number(lo) + Tr(" à ", " to ") + QString::number(hi);
}

QString Chooser_Hint() {
  return Tr("Entrée, Espace ou double-clic : choisir", "Enter, Space or double-click: choose");
}

namespace {

class Chooser_Keys final : public QObject {
 public:
  // Parented to the field, so the filter is deleted with it.
  Chooser_Keys(QLabel* field, std::function<void()> open) : QObject(field), field_(field), open_(std::move(open)) {
    field->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != field_) return false;
    if (e->type() == QEvent::MouseButtonDblClick) {
      // A disabled frame shows its fields and takes no input.
      if (field_->isEnabled()) open_();
      // The double-click is consumed even when disabled, so the label never acts on it.
      return true;
    }
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      const int key = k->key();
      if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Auto-repeat is ignored so a held key opens the chooser once; the key is consumed either
        // way.
        if (field_->isEnabled() && !k->isAutoRepeat()) open_();
        return true;
      }
      // Typing goes nowhere in a chosen field: say at once how it is chosen.
      if (!k->text().isEmpty() && k->text()[0].isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // The tip appears just below the field's bottom-left corner.
        QToolTip::showText(field_->mapToGlobal(QPoint(0, field_->height())), Chooser_Hint(), field_);
        return true;
      }
    }
    if (e->type() == QEvent::Paint && field_->text().isEmpty()) {
      // The label paints itself, then an empty field says how it is filled.
      static_cast<QObject*>(field_)->event(e);
      QPainter p(field_);
      QFont f = field_->font();
      f.setItalic(true);
      p.setFont(f);
      p.setPen(field_->palette().color(QPalette::Disabled, QPalette::WindowText));
      // Inset 4 pixels on each side and drawn in the disabled text colour, so it reads as a hint,
      // not a value.
      p.drawText(field_->contentsRect().adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, Chooser_Hint());
      return true;
    }
    // Every other event goes on to the label unchanged.
    return false;
  }

 private:
  QLabel* field_;
  std::function<void()> open_;
};

}  // namespace

void Chooser_Field(QLabel* field, std::function<void()> open) {
  // StrongFocus lets both Tab and a click give the label focus.
  field->setFocusPolicy(Qt::StrongFocus);
  // A white field; a thicker frame in the highlight colour shows where the keyboard is.
  const QString name = "QLabel#" + field->objectName();
  // The selector uses the object name so the rule does not reach other labels; a 1 px border plus
  // 1 px padding equals the focused 2 px border plus 0 padding, so the text does not move when
  // focus arrives.
  field->setStyleSheet(name + " { background-color: white; border: 1px solid #808080; padding: 1px; }" + name +
                       ":focus { border: 2px solid palette(highlight); padding: 0px; }");
  field->setToolTip(Chooser_Hint());
  new Chooser_Keys(field, std::move(open));
}

}  // namespace vx
