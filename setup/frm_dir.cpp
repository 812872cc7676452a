#include "setup/frm_dir.h"

#include "widgets/dialog_controls.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/chooser_start.h"
#include "core/state.h"
#include "platform/qt/file_lists.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/validated_edit.h"
#include "platform/ui/ui.h"

namespace vx {

Frm_Dir::Frm_Dir(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_Dir");
  Drive1 = new Drive_List(this);
  Dir1 = new Dir_List(this);
  Cmd_OK = new QPushButton("OK", this);
  Lab_DblClick = new QLabel(this);
  Cmd_Cancel = new QPushButton("Cancel", this);
  Drive1->setObjectName("Drive1");
  Dir1->setObjectName("Dir1");
  Cmd_OK->setObjectName("Cmd_OK");
  Lab_DblClick->setObjectName("Lab_DblClick");
  Cmd_Cancel->setObjectName("Cmd_Cancel");
  Cmd_OK->setAutoDefault(false);
  Cmd_Cancel->setAutoDefault(false);
  Press_On_Enter(Cmd_OK);
  Press_On_Enter(Cmd_Cancel);
  Lab_DblClick->setAlignment(Qt::AlignCenter);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Cmd_OK);
  bottom->addWidget(Lab_DblClick, 1);
  bottom->addWidget(Cmd_Cancel);
  auto* v = new QVBoxLayout(this);
  v->addWidget(Drive1);
  v->addWidget(Dir1, 1);
  v->addLayout(bottom);
  resize(420, 360);

  connect(Drive1, &Drive_List::Change, this, &Frm_Dir::Drive1_Change);
  connect(Dir1, &Dir_List::Change, this, &Frm_Dir::Dir1_Change);
  connect(Cmd_OK, &QPushButton::clicked, this, &Frm_Dir::Cmd_OK_Click);
  connect(Cmd_Cancel, &QPushButton::clicked, this, &Frm_Dir::Cmd_Cancel_Click);
  Form_Load();
}

void Frm_Dir::Form_Load() {
  St.Dir_Cancelled = 1;
  setWindowTitle(To_Q(St.Dir_Title));
  Lab_DblClick->setText(St.Language == "US" ? "Double-click or Enter on the directory"
                                            : QString::fromUtf8("Double-click ou Entrée sur le répertoire"));
  Cmd_Cancel->setText(Tr("Annuler", "Cancel"));
  // The field's folder, else where the user chose last, else beside the project.
  St.Dir_Path = Chooser_Start(St.Dir_Path);
  // The drive change raised by selecting the starting folder's drive must not move the
  // folder list off the starting folder.
  loading_ = true;
  QString start = To_Q(St.Dir_Path);
  Drive1->Set_Drive_Of(start);
  Dir1->Set_Path(start);
  loading_ = false;
  // A starting folder that is gone opens on its nearest existing parent.
  St.Dir_Path = From_Q(Dir1->Path());
  // The arrows move in the folder list from the start folder, not to another drive.
  Dir1->setFocus(Qt::OtherFocusReason);
}

void Frm_Dir::Drive1_Change() {
  if (loading_) return;
  Dir1->Set_Path(Drive1->Drive());
  St.Dir_Path = From_Q(Dir1->Path());
}

void Frm_Dir::Dir1_Change() {
  if (loading_) return;
  St.Dir_Path = From_Q(Dir1->Path());
}

void Frm_Dir::Cmd_OK_Click() {
  if (St.Dir_Path.empty()) return;
  St.Dir_Cancelled = 0;
  Chooser_Used(St.Dir_Path);
  accept();
}

void Frm_Dir::Cmd_Cancel_Click() { reject(); }

void Register_Frm_Dir() {
  Register_Modal<Frm_Dir>("Frm_Dir");
}

}  // namespace vx
