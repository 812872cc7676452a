/*
 * A single dialog serves land-class and water-class cells: water_ chooses the St fields, class
 * table, cell array and number range, and each accessor returns a reference into St that the other
 * methods edit. Loading fills the combo from the class list and opens the clicked node's cell
 * record, or a fresh one. It then shows the class through the list handler, or as a class the list
 * lacks. The combo, the number box and the preview stay in step: picking an entry sets the class
 * and the number, while typing a number selects that class's first entry or marks it unlisted. OK
 * stores and Suppress deletes through Cell_Dialog; closing clears the class table and the preview
 * file.
 */
#include "dialogs/frm_class_cell.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/cell_records.h"
#include "core/class_lists.h"
#include "core/numbers.h"
#include "core/utils.h"
#include "dialogs/cell_fields.h"
#include "dialogs/preview.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/validated_edit.h"
#include "widgets/dialog_controls.h"

namespace vx {

// The water dialog is named "Frm_WC" and writes St.WC_Result; the land dialog is "Frm_LC" with
// St.LC_Result.
Frm_Class_Cell::Frm_Class_Cell(bool water, QWidget* parent)
    : Cell_Dialog(parent, water ? "Frm_WC" : "Frm_LC", "LCreatMod", water ? St.WC_Result : St.LC_Result),
      water_(water) {
  Cmbo = new QComboBox(this);
  Cmbo->setObjectName("Cmbo");
  Cmbo->setMinimumWidth(300);
  Pic = new Picture_Box(this);
  Pic->setObjectName("Pic");
  Pic->setFixedSize(256, 256);
  Pic->setFocusPolicy(Qt::NoFocus);  // a preview: nothing to type into
  Num = Edit(this, "Num");
  Num->setMaximumWidth(60);
  LNum = Label(this, "LNum", "Nr:");
  // The Autogen and texture labels are made only for land classes; the later tests of these
  // pointers tell the two kinds apart.
  if (!water) {
    LAutogen = Label(this, "LAutogen");
    LAutogen->setStyleSheet("background-color: #ffffc0;");
    LTexture = Label(this, "LTexture", " ");
    LTexture->setStyleSheet("background-color: #d0d0d0;");
    LTexture->setFixedSize(256, 20);
  }
  // Connects the number box's focus, key and validation callbacks.
  new Validated_Edit(Num, {[this] { Num_GotFocus(); }, [this](int k) { Num_KeyDown(k); },
                           [this] { return Num_Validate(); }});
  connect(Cmbo, &QComboBox::activated, this, [this] { Cmbo_Click(); });

  auto* top = new QHBoxLayout;
  top->addWidget(LCreatMod);
  top->addSpacing(20);
  top->addWidget(L_Cell_Area);
  top->addStretch(1);
  auto* num = new QHBoxLayout;
  num->addWidget(LNum);
  num->addWidget(Num);
  num->addStretch(1);
  if (LAutogen) num->addWidget(LAutogen);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(Cmbo);
  v->addLayout(num);
  v->addWidget(Pic, 0, Qt::AlignHCenter);
  if (LTexture) v->addWidget(LTexture, 0, Qt::AlignHCenter);
  v->addLayout(Buttons_Row());
  // Runs last, once every widget and the layout exist.
  Form_Load();
}

T_Class_Cell& Frm_Class_Cell::Edit_Record() const { return water_ ? St.WC_Cell_Edit : St.LC_Cell_Edit; }
int32_t& Frm_Class_Cell::Cell_Index() const { return water_ ? St.WC_Cell_Index : St.LC_Cell_Index; }
int16_t& Frm_Class_Cell::List_Index() const { return water_ ? St.WC_List_Index : St.LC_List_Index; }
int16_t& Frm_Class_Cell::Filling() const { return water_ ? St.WC_Filling : St.LC_Filling; }
// A list counts only when its file was found (flag 1); otherwise Table_Size is 0 and no entry is
// ever looked up.
bool Frm_Class_Cell::List_Usable() const { return (water_ ? St.WC_File_Found : St.LC_File_Found) == 1; }
int Frm_Class_Cell::Table_Size() const {
  if (!List_Usable()) return 0;
  return static_cast<int>(water_ ? St.WC_Table.size() : St.LC_Table.size());
}
// WC_Table holds class numbers directly, while LC_Table entries carry a Class field.
uint8_t Frm_Class_Cell::Entry_Class(int i) const {
  return water_ ? St.WC_Table[static_cast<std::size_t>(i)] : St.LC_Table[static_cast<std::size_t>(i)].Class;
}
// Returns the index of the first entry with this class, or -1 when there is none or the list is
// unusable.
int Frm_Class_Cell::First_Entry_Of(int32_t cls) const {
  for (int i = 0; i < Table_Size(); ++i)
    if (Entry_Class(i) == cls) return i;
  return -1;
}

void Frm_Class_Cell::Form_Load() {
  setWindowTitle(water_ ? "WaterClass" : "LandClass");
  if (LAutogen) LAutogen->setText(Tr("Y : Autogen actif", "Y : active Autogen"));
  const T_Cell_Key key = Click_Node_Key();
  const std::vector<std::string> items = water_ ? WC_Table_Load() : LC_Table_Load(Class_Line_Rule::All_Lines);
  Cmbo->clear();
  for (const std::string& item : items) Cmbo->addItem(To_Q(item));
  Cmbo->setEnabled(List_Usable());

  T_Class_Cell fresh;
  fresh.Key = key;
  // A new node starts at class 1 for water, the lowest that Num_Validate accepts there, and at 0
  // for land.
  fresh.Class = water_ ? 1 : 0;
  const bool found = Cell_Record_Open(
      water_ ? WC_Cell_Array() : LC_Cell_Array(), [&key](const T_Class_Cell& r) { return r.Key == key; }, fresh,
      Edit_Record(), Cell_Index());
  Mode_Show(found, Cell_Key_Text(key));

  const int first = First_Entry_Of(Edit_Record().Class);
  // Falls back to 0 when the class is not listed, so the index is always valid for the table.
  List_Index() = static_cast<int16_t>(first < 0 ? 0 : first);
  if (found && first < 0 && Table_Size() > 0) {
    // A stored class the list does not hold is shown and kept as it is: opening and OK
    // change nothing the user did not touch.
    Unlisted_Show();
    Class_Display(true);
  } else if (List_Usable()) {
    // Selecting from code runs the list handler, which takes that entry's class (a new
    // node the first entry's).
    Cmbo->setCurrentIndex(List_Index());
    Cmbo_Click();
  } else {
    Class_Display(true);
  }
}

void Frm_Class_Cell::Unlisted_Show() {
  unlisted_ = true;
  Cmbo->setPlaceholderText(
      Tr("%1 : classe absente de la liste", "%1: class not in the list").arg(static_cast<int>(Edit_Record().Class), 3, 10, QChar(u'0')));
  Cmbo->setCurrentIndex(-1);
}

void Frm_Class_Cell::Class_Display(bool with_number) {
  // Each kind has its own preview file in the run's temporary folder, removed before it is drawn
  // again.
  St.Tmp_Preview_File = Temp_Path(water_ ? "$BmpWC$.bmp" : "$BmpLC$.bmp");
  Preview_File_Remove(St.Tmp_Preview_File);
  const std::string tex_dir = Sim_Texture_Dir();
  // Without a simulator texture folder, the preview is left as it is.
  if (!tex_dir.empty()) {
    if (Table_Size() == 0 || unlisted_) {
      Preview_Clear(Pic);
    } else if (water_) {
      Preview_Texture(WC_Texture_File(tex_dir, St.WC_Table[static_cast<std::size_t>(List_Index())]),
                      St.Tmp_Preview_File, Pic);
    } else {
      const T_LC_Entry& e = St.LC_Table[static_cast<std::size_t>(List_Index())];
      // Land classes from 252 up get no texture preview; for 252 and 253 the LTexture label is
      // shown instead.
      if (e.Class >= 252)
        Preview_Clear(Pic);
      else
        Preview_Texture(LC_Texture_File(tex_dir, e.Tex_Number), St.Tmp_Preview_File, Pic);
    }
  }
  if (with_number) {
    // Filling is 1 while the text is set, so Num_Validate returns at once instead of reading it
    // back.
    Filling() = 1;
    Num->setText(To_Q(Trim_Var(static_cast<int32_t>(Edit_Record().Class))));
    Filling() = 0;
  }
  if (LTexture) LTexture->setVisible(Edit_Record().Class == 252 || Edit_Record().Class == 253);
}

void Frm_Class_Cell::Cmbo_Click() {
  const int i = Cmbo->currentIndex();
  // Index -1 (the placeholder) or anything beyond the table is ignored.
  if (i < 0 || i >= Table_Size()) return;
  List_Index() = static_cast<int16_t>(i);
  Edit_Record().Class = Entry_Class(i);
  unlisted_ = false;
  Class_Display(true);
}

void Frm_Class_Cell::Num_GotFocus() { Validated_Edit::Select_All_Later(Num); }

void Frm_Class_Cell::Num_KeyDown(int key_code) {
  // 13 (Enter) validates; 27 (Escape) restores the record's class number.
  if (key_code == 13) Num_Validate();
  if (key_code == 27) Num->setText(To_Q(Trim_Var(static_cast<int32_t>(Edit_Record().Class))));
}

bool Frm_Class_Cell::Num_Validate() {
  if (Filling() == 1) return true;
  int32_t v = 0;
  // Water takes 1 to 59 and land 0 to 254, since the upper bound is excluded; land 255 is refused.
  if (!(water_ ? Whole_Box_Validate(Num, 1, 60, v) : Whole_Box_Validate(Num, 0, 255, v))) return false;
  Edit_Record().Class = static_cast<uint8_t>(v);
  const int first = First_Entry_Of(v);
  List_Index() = static_cast<int16_t>(first < 0 ? 0 : first);
  // A class in range stays as typed, listed or not, as a stored one does (the lists name the
  // usual classes, not every class the simulator knows).
  if (first >= 0) {
    Cmbo->setCurrentIndex(List_Index());
    Cmbo_Click();
  } else {
    if (Table_Size() > 0) Unlisted_Show();
    // false keeps the number exactly as typed.
    Class_Display(false);
  }
  return true;
}

void Frm_Class_Cell::Store() {
  Cell_Record_Store(water_ ? WC_Cell_Array() : LC_Cell_Array(), Cell_Index(), Edit_Record());
}
void Frm_Class_Cell::Remove() { Cell_Record_Delete(water_ ? WC_Cell_Array() : LC_Cell_Array(), Cell_Index()); }

void Frm_Class_Cell::Form_Unload() {
  // Guards against a second run, as done can be reached more than once.
  if (unloaded_) return;
  unloaded_ = true;
  if (water_)
    St.WC_Table.clear();
  else
    St.LC_Table.clear();
  Preview_Clear(Pic);
  Preview_File_Remove(St.Tmp_Preview_File);
}

// Every way of closing passes here, so the table and preview are always released.
void Frm_Class_Cell::done(int r) {
  Form_Unload();
  QDialog::done(r);
}

void Register_Frm_LC() { Register_Modal<Frm_LC>("Frm_LC"); }
void Register_Frm_WC() { Register_Modal<Frm_WC>("Frm_WC"); }

}  // namespace vx
