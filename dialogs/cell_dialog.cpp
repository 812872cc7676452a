#include "dialogs/cell_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/qt/qt_text.h"
#include "widgets/dialog_controls.h"

namespace vx {

Cell_Dialog::Cell_Dialog(QWidget* parent, const char* name, const char* mode_label_name, int16_t& result)
    : QDialog(parent), result_(result) {
  setObjectName(name);
  LCreatMod = Label(this, mode_label_name);
  QFont f = LCreatMod->font();
  f.setBold(true);
  LCreatMod->setFont(f);
  L_Cell_Area = Label(this, "L_Cell_Area");
  Cmd_OK = Button(this, "Cmd_OK", "OK");
  Cmd_Cancel = Button(this, "Cmd_Cancel", "Cancel");
  Cmd_Sup = Button(this, "Cmd_Sup", "Suppress");
  Cmd_Help = Button(this, "Cmd_Help");
  Cmd_Help->setIcon(Help_Icon());
  connect(Cmd_OK, &QPushButton::clicked, this, [this] { Cmd_OK_Click(); });
  connect(Cmd_Cancel, &QPushButton::clicked, this, [this] { Cmd_Cancel_Click(); });
  connect(Cmd_Sup, &QPushButton::clicked, this, [this] { Cmd_Sup_Click(); });
  connect(Cmd_Help, &QPushButton::clicked, this, [this] { Cmd_Help_Click(); });
}

void Cell_Dialog::Mode_Show(bool found, const std::string& key_text) {
  LCreatMod->setText(found ? "Modification" : "Creation");
  Cmd_Sup->setEnabled(found);
  L_Cell_Area->setText(To_Q(key_text));
}

QHBoxLayout* Cell_Dialog::Buttons_Row() {
  // The buttons are made before the dialog's fields; Tab goes through the fields first.
  // A widget given its parent again goes to the end of the Tab order (this Qt's
  // setTabOrder leaves a widget that comes earlier where it is).
  for (QWidget* b : {Cmd_OK, Cmd_Cancel, Cmd_Sup, Cmd_Help}) {
    b->setParent(nullptr);
    b->setParent(this);
  }
  auto* row = new QHBoxLayout;
  row->addWidget(Cmd_OK);
  row->addWidget(Cmd_Cancel);
  row->addWidget(Cmd_Sup);
  row->addStretch(1);
  row->addWidget(Cmd_Help);
  return row;
}

void Cell_Dialog::Cmd_OK_Click() {
  if (!Ok_Checks()) return;
  Store();
  result_ = 0;
  accept();
}

void Cell_Dialog::Cmd_Sup_Click() {
  if (!Cmd_Sup->isEnabled()) return;
  Remove();
  result_ = 0;
  accept();
}

void Cell_Dialog::Cmd_Cancel_Click() { reject(); }

void Cell_Dialog::keyPressEvent(QKeyEvent* e) {
  // Enter validates the box it is typed in and presses no button.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(e);
}

}  // namespace vx
