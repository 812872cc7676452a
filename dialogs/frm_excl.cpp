/*
 * Edits the exclusion record of the clicked LOD13 cell, with one check box per layer 0 to 100,
 * each mirroring one byte of the record's Excl_Layer array. The constructor lays out the boxes and
 * calls Form_Load. Form_Load finds or creates the cell's record through Cell_Record_Open and ticks
 * the boxes from it. Each box change then writes straight into the edit copy, and Store or Remove
 * put that copy back into the record array or delete it.
 */
#include "dialogs/frm_excl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/cell_records.h"
#include "platform/qt/qt_text.h"
#include "widgets/dialog_controls.h"

namespace vx {

// The tests run in order, so the ranges win over later single values: 0 to 3 are water, 4 has its
// own caption, 5 to 7 are land, and 8, 16, 31 and 32 are named. Any other number, such as 20,
// gives "20 General".
std::string Frm_Excl::Layer_Caption(int k) {
  const bool us = Us();
  const std::string n = std::to_string(k);
  if (k <= 3) return n + (us ? " Water" : " Eau");
  if (k == 4) return us ? "4 Airport skirtink/park" : "4 Bordure a\xC3\xA9roport/parc";
  if (k <= 7) return n + (us ? " Land" : " Terrain");
  if (k == 8) return us ? "8 Shorelines" : "8 Rivages";
  if (k == 16) return us ? "16 Rivers/streams" : "16 Rivi\xC3\xA8res";
  if (k == 31) return us ? "31 Dirty roads" : "31 Petites routes";
  if (k == 32) return us ? "32 Large roads" : "32 Routes";
  return n + " General";
}

Frm_Excl::Frm_Excl(QWidget* parent) : Cell_Dialog(parent, "Frm_Excl", "L_LCM", St.Excl_Result) {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(1);
  constexpr int Rows = 17;
  // Box k goes in row k % 17 and column k / 17, so box 40 lands in row 6, column 2, and boxes 0 to
  // 100 fill columns 0 to 5.
  for (int k = 0; k <= 100; ++k) {
    auto* box = new QCheckBox(this);
    box->setObjectName("Chk_Excl");
    box->setProperty("Index", k);
    Chk_Excl[static_cast<std::size_t>(k)] = box;
    grid->addWidget(box, k % Rows, k / Rows);
    // Setting a box from code runs its handler too, as the opening relies on.
    connect(box, &QCheckBox::stateChanged, this, [this, k] { Chk_Excl_Click(k); });
  }
  auto* top = new QHBoxLayout;
  top->addWidget(LCreatMod);
  top->addSpacing(20);
  top->addWidget(L_Cell_Area);
  top->addStretch(1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addLayout(grid);
  v->addLayout(Buttons_Row());
  Form_Load();
}

void Frm_Excl::Form_Load() {
  setWindowTitle("Exclude");
  for (int k = 0; k <= 100; ++k) Chk_Excl[static_cast<std::size_t>(k)]->setText(To_Q(Layer_Caption(k)));
  const T_Cell_Key key = Click_Cell_Key();
  const bool found = Cell_Record_Open(
      Excl_Area_Array(), [&key](const T_Excl_Area& r) { return r.Key == key; }, New_Excl_Area(key),
      St.Excl_Area_Edit, St.Excl_Area_Index);
  Mode_Show(found, Cell_Key_Text(key));
  // A new box starts unchecked, so setChecked raises stateChanged only for stored values that are
  // not zero. Chk_Excl_Click then writes those back as 1, so a stored 2 becomes 1.
  for (int k = 0; k <= 100; ++k)
    Chk_Excl[static_cast<std::size_t>(k)]->setChecked(St.Excl_Area_Edit.Excl_Layer[static_cast<std::size_t>(k)] != 0);
}

void Frm_Excl::Chk_Excl_Click(int index) {
  St.Excl_Area_Edit.Excl_Layer[static_cast<std::size_t>(index)] =
      Chk_Excl[static_cast<std::size_t>(index)]->isChecked() ? 1 : 0;
}

// Both use the record index that Form_Load's Cell_Record_Open left in St.Excl_Area_Index.
void Frm_Excl::Store() { Cell_Record_Store(Excl_Area_Array(), St.Excl_Area_Index, St.Excl_Area_Edit); }
void Frm_Excl::Remove() { Cell_Record_Delete(Excl_Area_Array(), St.Excl_Area_Index); }

void Register_Frm_Excl() { Register_Modal<Frm_Excl>("Frm_Excl"); }

}  // namespace vx
