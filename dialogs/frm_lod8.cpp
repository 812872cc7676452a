/*
 * Edits the record of one LOD8 cell picked on the map. The constructor builds three attribute
 * options and an altitude box, then Form_Load opens the cell's record, or a fresh one, into
 * St.Lod8_Cell_Edit. The options write into that working copy as they change. Store and Remove
 * hand it to the cell array at St.Lod_Record_Index, the index Form_Load got from Cell_Record_Open.
 */
#include "dialogs/frm_lod8.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/cell_records.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "dialogs/cell_fields.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/validated_edit.h"
#include "widgets/dialog_controls.h"

namespace vx {

Frm_LOD8::Frm_LOD8(QWidget* parent) : Cell_Dialog(parent, "Frm_LOD8", "LCreatMod", St.Lod_Result) {
  auto* frame = Group(this, "Frame1");
  auto* options = new QVBoxLayout(frame);
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    auto* o = new QRadioButton(frame);
    o->setObjectName("Opt_Attrib");
    Opt_Attrib[static_cast<std::size_t>(i)] = o;
    group->addButton(o, i);
    options->addWidget(o);
    connect(o, &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) Opt_Attrib_Click(i);
    });
  }
  Alti = Edit(this, "Alti");
  L_Height = Label(this, "L_Height");
  // Enter in the box validates it and Escape restores the stored altitude; focus selects the whole
  // text.
  new Validated_Edit(Alti, {[this] { Alti_GotFocus(); }, [this](int k) { Alti_KeyDown(k); },
                            [this] { return Alti_Validate(); }});
  auto* top = new QHBoxLayout;
  top->addWidget(LCreatMod);
  top->addSpacing(20);
  top->addWidget(L_Cell_Area);
  top->addStretch(1);
  auto* alti = new QHBoxLayout;
  alti->addWidget(L_Height);
  alti->addWidget(Alti);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(frame);
  v->addLayout(alti);
  v->addLayout(Buttons_Row());
  Form_Load();
}

void Frm_LOD8::Form_Load() {
  setWindowTitle("Creation/modification Cell");
  L_Height->setText(Tr("Altitude m\xC3\xA8tres", "Altitude meters"));
  T_Cell_Key key = Click_Cell_Key();
  // While Lod_Filling is 1, Opt_Attrib_Click returns at once, so checking the stored option below
  // does not write back into the record.
  St.Lod_Filling = 1;
  T_Lod8_Cell fresh;
  fresh.Col8 = key.Col8;
  fresh.Row8 = key.Row8;
  fresh.Attrib = 0;
  // A cell with no record starts as water at altitude -9999.
  fresh.Alti = -9999;
  // Cell_Record_Open looks for a record with the clicked cell's column and row and otherwise uses
  // fresh; `found` tells Mode_Show whether this is a creation or a modification.
  const bool found = Cell_Record_Open(
      Lod8_Cell_Array(), [&key](const T_Lod8_Cell& r) { return r.Col8 == key.Col8 && r.Row8 == key.Row8; }, fresh,
      St.Lod8_Cell_Edit, St.Lod_Record_Index);
  // The words of the exclusion dialog's layers, in the chosen language.
  Opt_Attrib[0]->setText(Tr("Eau", "Water"));
  Opt_Attrib[1]->setText(Tr("Terrain", "Land"));
  Opt_Attrib[2]->setText(Tr("Aplanir", "Flatten"));
  // Flatten cannot be chosen, but a record read with attribute 2 still shows it checked.
  Opt_Attrib[2]->setEnabled(false);
  // The altitude stays hidden; Alti_Validate still stores into the record's Alti when it runs.
  Alti->hide();
  L_Height->hide();
  // A stored attribute beyond the three options selects none.
  if (St.Lod8_Cell_Edit.Attrib <= 2) Opt_Attrib[St.Lod8_Cell_Edit.Attrib]->setChecked(true);
  Alti->setText(To_Q(Trim_Var(St.Lod8_Cell_Edit.Alti)));
  Mode_Show(found, Lod8_Key_Text(key.Col8, key.Row8));
  // From here on, clicks on the options write into the record.
  St.Lod_Filling = 0;
}

void Frm_LOD8::Opt_Attrib_Click(int index) {
  if (St.Lod_Filling == 1) return;
  St.Lod8_Cell_Edit.Attrib = static_cast<uint8_t>(index);
}

void Frm_LOD8::Alti_GotFocus() { Validated_Edit::Select_All_Later(Alti); }

void Frm_LOD8::Alti_KeyDown(int key_code) {
  if (key_code == 13) Alti_Validate();
  // Escape puts back the value held in the record and discards what was typed.
  if (key_code == 27) Alti->setText(To_Q(Trim_Var(St.Lod8_Cell_Edit.Alti)));
}

bool Frm_LOD8::Alti_Validate() { return Altitude_Box_Validate(Alti, St.Lod8_Cell_Edit.Alti); }

void Frm_LOD8::Store() { Cell_Record_Store(Lod8_Cell_Array(), St.Lod_Record_Index, St.Lod8_Cell_Edit); }
void Frm_LOD8::Remove() { Cell_Record_Delete(Lod8_Cell_Array(), St.Lod_Record_Index); }

void Register_Frm_LOD8() { Register_Modal<Frm_LOD8>("Frm_LOD8"); }

}  // namespace vx
