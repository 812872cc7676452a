/*
 * Lists the preset names handed over in Ref_Chooser. Choosing one sets Ref_Path from the resource
 * folder and the matching file name. OK reads that file, which applies the preset, and sets
 * Ref_Result to 0 so the calling command knows the preset was taken.
 */
#include "dialogs/frm_ref.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ref_file.h"
#include "core/utils.h"
#include "platform/qt/qt_text.h"
#include "widgets/dialog_controls.h"

namespace vx {

Ref_Choice Ref_Chooser;

Frm_Ref::Frm_Ref(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_Ref");
  Cmbo = new QComboBox(this);
  Cmbo->setObjectName("Cmbo");
  Cmbo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Cmbo->setMinimumWidth(320);
  Cmd_OK = Button(this, "Cmd_OK", "OK");
  Cmd_Cancel = Button(this, "Cmd_Cancel", "Cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Cmd_OK);
  buttons->addStretch(1);
  buttons->addWidget(Cmd_Cancel);
  auto* v = new QVBoxLayout(this);
  v->addWidget(Cmbo);
  v->addLayout(buttons);
  connect(Cmbo, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) Cmbo_Click();
  });
  connect(Cmd_OK, &QPushButton::clicked, this, &Frm_Ref::Cmd_OK_Click);
  connect(Cmd_Cancel, &QPushButton::clicked, this, &Frm_Ref::Cmd_Cancel_Click);
  Form_Load();
}

void Frm_Ref::Form_Load() {
  setWindowTitle(Tr("Réferences lignes/polygones", "Line/poly references"));
  {
    // Signals are blocked while filling, so adding items does not call Cmbo_Click for each one.
    QSignalBlocker block(Cmbo);
    for (int32_t i = 0; i < Ref_Chooser.Ref_Count; ++i)
      Cmbo->addItem(To_Q(Ref_Chooser.Ref_Names[static_cast<std::size_t>(i)]));
    Cmbo->setCurrentIndex(-1);
  }
  // This runs outside the blocker, so the change fires Cmbo_Click and sets Ref_Path for the first
  // preset. With no presets, Ref_Path stays empty.
  if (Cmbo->count() > 0) Cmbo->setCurrentIndex(0);
}

void Frm_Ref::Cmbo_Click() {
  const int i = Cmbo->currentIndex();
  // The index is a row of the list, which was filled from Ref_Names in the same order as
  // Ref_Files.
  Ref_Path = Resource_Dir() + "/" + Ref_Chooser.Ref_Files[static_cast<std::size_t>(i)];
}

void Frm_Ref::Cmd_OK_Click() {
  if (!Ref_Path.empty()) Read_Ref_File(Ref_Path);
  // Ref_Result becomes 0 even when Ref_Path is empty and nothing was read.
  Ref_Chooser.Ref_Result = 0;
  accept();
}

void Frm_Ref::Cmd_Cancel_Click() { reject(); }

}  // namespace vx
