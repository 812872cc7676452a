/*
 * Edits the LOD area record of the clicked LOD13 cell: a fill with water, land or flatten at an
 * altitude, an inverted mask, and custom textures by land class or from up to six files, plus a
 * text and a layer. Form_Load loads the land-class list, opens or creates the cell's record into
 * St.Lod_Area_Edit, and sets every control from it. It does this while St.Lod_Filling is 1, which
 * keeps the option handlers from writing back. After that, each control writes its field of the
 * edit copy as it changes. Ok_Checks, Store and Remove carry the record's checks, saving and
 * deletion. Form_Unload, run once from done, clears the shared class table and the preview file.
 */
#include "dialogs/frm_lod.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/cell_records.h"
#include "core/class_lists.h"
#include "core/grid.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/utils.h"
#include "dialogs/cell_fields.h"
#include "dialogs/preview.h"
#include "platform/files.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/validated_edit.h"
#include "platform/ui/ui.h"
#include "widgets/dialog_controls.h"

namespace vx {
namespace {

// Creates N radio buttons with one shared object name, all under parent and added to layout in
// order, so options[i] is the i-th. Radio buttons are exclusive among siblings, so each group
// needs its own parent widget to keep it apart from the others.
template <std::size_t N>
void Option_Group(QWidget* parent, QLayout* layout, std::array<QRadioButton*, N>& options, const char* name) {
  for (std::size_t i = 0; i < N; ++i) {
    options[i] = new QRadioButton(parent);
    options[i]->setObjectName(name);
    layout->addWidget(options[i]);
  }
}

// Wires a box to the shared text-box behaviour; Escape shows `stored()` again.
template <typename Stored, typename Validate>
void Box(QLineEdit* box, Stored stored, Validate validate) {
  // Focus selects all. Enter runs validate and Escape shows stored() again. validate is also
  // handed over as the box's own check.
  new Validated_Edit(box, {[box] { Validated_Edit::Select_All_Later(box); },
                           [box, stored, validate](int k) {
                             if (k == 13) validate();
                             if (k == 27) box->setText(To_Q(stored()));
                           },
                           validate});
}

}  // namespace

Frm_LOD::Frm_LOD(QWidget* parent) : Cell_Dialog(parent, "Frm_LOD", "LCreatMod", St.Lod_Result) {
  T_Lod_Area& e = St.Lod_Area_Edit;
  L_Texture = Label(this, "L_Texture");
  Chk_Fill1x1 = new QCheckBox(this);
  Chk_Fill1x1->setObjectName("Chk_Fill1x1");
  Frame1 = Group(this, "Frame1", "Fill1x1/LWM");
  auto* frame2 = Group(Frame1, "Frame2");
  auto* attrib = new QVBoxLayout(frame2);
  // The three attribute captions depend on the language and are set in Form_Load.
  Option_Group(frame2, attrib, Opt_Attrib, "Opt_Attrib");
  Alti = Edit(Frame1, "Alti");
  L_Height = Label(Frame1, "L_Height");
  auto* f1 = new QHBoxLayout(Frame1);
  f1->addWidget(frame2);
  auto* alti = new QVBoxLayout;
  alti->addWidget(L_Height);
  alti->addWidget(Alti);
  alti->addStretch(1);
  f1->addLayout(alti);

  // Like the other two boxes beside a frame, it has no caption of its own: the frame's
  // title names it.
  Chk_InvertMask = new QCheckBox(this);
  Chk_InvertMask->setObjectName("Chk_InvertMask");
  Fram_InvertMask = Group(this, "Fram_InvertMask");
  auto* inv = new QVBoxLayout(Fram_InvertMask);
  Option_Group(Fram_InvertMask, inv, Opt_InvertMaskValue, "Opt_InvertMaskValue");
  Opt_InvertMaskValue[0]->setText("LOD13 water");
  Opt_InvertMaskValue[1]->setText("LOD13 land");
  Opt_InvertMaskValue[2]->setText("Poly");

  Chk_Custom = new QCheckBox(this);
  Chk_Custom->setObjectName("Chk_Custom");
  Frame3 = Group(this, "Frame3", "Textures (VTP1)");
  auto* lc_options = new QHBoxLayout;
  // Only option 0 gets a fixed caption here. Option 1's caption depends on the language and is set
  // in Form_Load.
  Option_Group(Frame3, lc_options, Opt_LandClass, "Opt_LandClass");
  Opt_LandClass[0]->setText("LandClass");
  Cmbo = new QComboBox(Frame3);
  Cmbo->setObjectName("Cmbo");
  Cmbo->setMinimumWidth(260);
  Pic = new Picture_Box(Frame3);
  Pic->setObjectName("Pic");
  Pic->setFixedSize(128, 128);
  Pic->setFocusPolicy(Qt::NoFocus);  // a preview: nothing to type into
  LAutogen = Label(Frame3, "LAutogen");
  LAutogen->setStyleSheet("background-color: #ffffc0;");
  auto* frame4 = Group(Frame3, "Frame4");
  auto* names = new QGridLayout(frame4);
  // Six texture boxes carry captions 1 to 6 and are named Label3 to Label8. Each has this dialog
  // as its event filter, so eventFilter can turn a double-click into a finder call.
  for (int i = 0; i < 6; ++i) {
    Texture_Name[static_cast<std::size_t>(i)] = Edit(frame4, "Texture_Name");
    Texture_Name[static_cast<std::size_t>(i)]->setMinimumWidth(320);
    Texture_Name[static_cast<std::size_t>(i)]->installEventFilter(this);
    const std::string label_name = "Label" + std::to_string(i + 3);
    names->addWidget(Label(frame4, label_name.c_str(), std::to_string(i + 1).c_str()), i, 0);
    names->addWidget(Texture_Name[static_cast<std::size_t>(i)], i, 1);
  }
  L_Text = Label(Frame3, "L_Text", "Texte");
  Texte = Edit(Frame3, "Texte");
  Label1 = Label(Frame3, "Label1", "Layer:");
  Layer = Edit(Frame3, "Layer");
  Layer->setMaximumWidth(50);
  auto* f3 = new QGridLayout(Frame3);
  f3->addLayout(lc_options, 0, 0, 1, 2);
  f3->addWidget(Cmbo, 1, 0);
  LAutogen->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  f3->addWidget(LAutogen, 2, 0, Qt::AlignTop);
  // The preview spans rows 1 and 2 of column 1, beside the list and the autogen note.
  f3->addWidget(Pic, 1, 1, 2, 1);
  f3->addWidget(frame4, 3, 0, 1, 2);
  auto* text_row = new QHBoxLayout;
  text_row->addWidget(L_Text);
  text_row->addWidget(Texte, 1);
  text_row->addWidget(Label1);
  text_row->addWidget(Layer);
  f3->addLayout(text_row, 4, 0, 1, 2);
  f3->addWidget(L_Texture, 5, 0, 1, 2);

  auto* top = new QHBoxLayout;
  top->addWidget(LCreatMod);
  top->addSpacing(20);
  top->addWidget(L_Cell_Area);
  top->addStretch(1);
  auto* row1 = new QHBoxLayout;
  row1->addWidget(Chk_Fill1x1, 0, Qt::AlignTop);
  row1->addWidget(Frame1);
  row1->addWidget(Chk_InvertMask, 0, Qt::AlignTop);
  row1->addWidget(Fram_InvertMask);
  auto* row2 = new QHBoxLayout;
  row2->addWidget(Chk_Custom, 0, Qt::AlignTop);
  row2->addWidget(Frame3, 1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addLayout(row1);
  v->addLayout(row2);
  v->addLayout(Buttons_Row());

  // toggled fires for the button turned off as well as the one turned on. Only the one turned on
  // calls its handler, so each choice runs one handler with its own index.
  for (int i = 0; i < 3; ++i) {
    connect(Opt_Attrib[static_cast<std::size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) Opt_Attrib_Click(i);
    });
    connect(Opt_InvertMaskValue[static_cast<std::size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) Opt_InvertMaskValue_Click(i);
    });
  }
  for (int i = 0; i < 2; ++i)
    connect(Opt_LandClass[static_cast<std::size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) Opt_LandClass_Click(i);
    });
  connect(Chk_Custom, &QCheckBox::stateChanged, this, [this] { Chk_Custom_Click(); });
  connect(Chk_Fill1x1, &QCheckBox::stateChanged, this, [this] { Chk_Fill1x1_Click(); });
  connect(Chk_InvertMask, &QCheckBox::stateChanged, this, [this] { Chk_InvertMask_Click(); });
  // activated comes only from user choices. Form_Load calls Cmbo_Click itself after it selects a
  // row from code.
  connect(Cmbo, &QComboBox::activated, this, [this] { Cmbo_Click(); });
  // Each stored lambda reads St.Lod_Area_Edit when Escape is pressed, not at construction, so it
  // shows the last accepted value.
  Box(Alti, [] { return Trim_Var(St.Lod_Area_Edit.Alti); }, [this] { return Alti_Validate(); });
  Box(Layer, [] { return Trim_Var(static_cast<int32_t>(St.Lod_Area_Edit.Layer)); }, [this] { return Layer_Validate(); });
  Box(Texte, [] { return Trim_Var(St.Lod_Area_Edit.Texte); }, [this] { return Texte_Validate(); });
  for (int i = 0; i < 6; ++i)
    Box(Texture_Name[static_cast<std::size_t>(i)],
        [i] { return Trim_Var(St.Lod_Area_Edit.Textures[static_cast<std::size_t>(i)]); },
        [this, i] { return Texture_Name_Validate(i); });
  (void)e;
  Form_Load();
}

void Frm_LOD::Form_Load() {
  setWindowTitle(Tr("Creation/modification Area", "Area Creation/modification"));
  L_Height->setText(Tr("Altitude m\xC3\xA8tres", "Altitude meters"));
  Opt_LandClass[1]->setText(Tr("Autres textures", "Other textures"));
  Fram_InvertMask->setTitle(Tr("Inverser le masque/LWM", "Invert Mask/LWM"));
  Chk_InvertMask->setAccessibleName(Fram_InvertMask->title());
  Opt_Attrib[0]->setText(Tr("Eau (aplanie)", "Water (flatten)"));
  Opt_Attrib[1]->setText(Tr("Terrain", "Land"));
  Opt_Attrib[2]->setText(Tr("Aplanir", "Flatten"));
  L_Text->setText("Texte");
  LAutogen->setText(Tr("Y = Autogen actif", "Y = active Autogen"));

  const T_Cell_Key key = Click_Cell_Key();
  std::string digits;
  Cell_Key_Digits(key.Col8, key.Row8, key.Col13, key.Row13, digits);
  // The caption is the clicked cell key's digits with "xx.bmp" appended.
  L_Texture->setText(To_Q(digits + "xx.bmp"));

  // Cmbo_Click maps list row i to St.LC_Table[i], so the rows must follow that table's order.
  // Without a class file (LC_File_Found other than 1), the list is disabled.
  const std::vector<std::string> items = LC_Table_Load(Class_Line_Rule::Not_Text_254);
  Cmbo->clear();
  for (const std::string& item : items) Cmbo->addItem(To_Q(item));
  Cmbo->setEnabled(St.LC_File_Found == 1);

  // While Lod_Filling is 1, the option handlers ignore the toggles raised by the setChecked calls
  // below. The flag is cleared at the end of Form_Load.
  St.Lod_Filling = 1;
  const bool found = Cell_Record_Open(
      Lod_Area_Array(), [&key](const T_Lod_Area& r) { return r.Key == key; }, New_Lod_Area(key), St.Lod_Area_Edit,
      St.Lod_Record_Index);
  const T_Lod_Area& e = St.Lod_Area_Edit;
  // An Attrib above 2, or a Land_Class_Opt or Invert_Mask_Value out of range, leaves every button
  // of that group unchecked instead of indexing past the array.
  if (e.Attrib <= 2) Opt_Attrib[e.Attrib]->setChecked(true);
  Alti->setText(To_Q(Trim_Var(e.Alti)));
  // Land (Attrib 1) has no altitude, so its box starts disabled, matching Opt_Attrib_Click.
  Alti->setEnabled(e.Attrib != 1);
  Chk_Custom->setChecked(e.Custom != 0);
  Layer->setText(To_Q(Trim_Var(static_cast<int32_t>(e.Layer))));
  Texte->setText(To_Q(e.Texte));
  for (std::size_t k = 0; k < 6; ++k) Texture_Name[k]->setText(To_Q(e.Textures[k]));
  if (e.Land_Class_Opt >= 0 && e.Land_Class_Opt <= 1) Opt_LandClass[static_cast<std::size_t>(e.Land_Class_Opt)]->setChecked(true);
  // The check boxes' handlers do not look at Lod_Filling. A box raises stateChanged here only when
  // it turns checked, and its handler then stores 1, so a stored 2 becomes 1.
  Chk_Fill1x1->setChecked(e.Fill_1x1 != 0);
  Chk_InvertMask->setChecked(e.Invert_Mask != 0);
  if (e.Invert_Mask_Value >= 0 && e.Invert_Mask_Value <= 2)
    Opt_InvertMaskValue[static_cast<std::size_t>(e.Invert_Mask_Value)]->setChecked(true);
  Mode_Show(found, Cell_Key_Text(key));

  // The list row is restored only for a custom land-class area with a class file found. In every
  // other case no preview is drawn here.
  if (e.Custom == 1 && e.Land_Class_Opt == 0 && St.LC_File_Found == 1) {
    St.LC_List_Index = 0;
    int found_at = -1;
    // The first table entry with the record's class wins: if class 12 sits at row 5, row 5 is
    // selected. With no match, LC_List_Index stays 0.
    for (std::size_t i = 0; i < St.LC_Table.size(); ++i)
      if (St.LC_Table[i].Class == e.Land_Class) {
        found_at = static_cast<int>(i);
        break;
      }
    if (found_at >= 0) {
      St.LC_List_Index = static_cast<int16_t>(found_at);
      // Selecting from code runs the list handler, which takes that entry's class.
      Cmbo->setCurrentIndex(St.LC_List_Index);
      Cmbo_Click();
    } else {
      // A class the list does not hold is shown and kept as it is.
      Cmbo->setPlaceholderText(
          Tr("%1 : classe absente de la liste", "%1: class not in the list").arg(static_cast<int>(e.Land_Class), 3, 10, QChar(u'0')));
      Cmbo->setCurrentIndex(-1);
      Preview_Clear(Pic);
    }
  }
  St.Lod_Filling = 0;
}

void Frm_LOD::Land_Class_Preview() {
  // The old preview file is removed first. With no simulator texture folder or an empty table, the
  // method returns without touching Pic. St.LC_List_Index must be a valid row, which Cmbo_Click
  // and Form_Load set beforehand.
  St.Tmp_Preview_File = Temp_Path("$BmpLC$.bmp");
  Preview_File_Remove(St.Tmp_Preview_File);
  const std::string tex_dir = Sim_Texture_Dir();
  if (tex_dir.empty() || St.LC_Table.empty()) return;
  const T_LC_Entry& entry = St.LC_Table[static_cast<std::size_t>(St.LC_List_Index)];
  // Classes 252 and above get no texture drawn; the preview is cleared instead.
  if (entry.Class >= 252)
    Preview_Clear(Pic);
  else
    Preview_Texture(LC_Texture_File(tex_dir, entry.Tex_Number), St.Tmp_Preview_File, Pic);
}

void Frm_LOD::Cmbo_Click() {
  const int i = Cmbo->currentIndex();
  // A row of -1 (no selection) or past the table is ignored. Otherwise the preview is redrawn,
  // then the row's class goes into the edit copy.
  if (i < 0 || static_cast<std::size_t>(i) >= St.LC_Table.size()) return;
  St.LC_List_Index = static_cast<int16_t>(i);
  Land_Class_Preview();
  St.Lod_Area_Edit.Land_Class = St.LC_Table[static_cast<std::size_t>(i)].Class;
}

void Frm_LOD::Opt_Attrib_Click(int index) {
  if (St.Lod_Filling == 1) return;
  St.Lod_Area_Edit.Attrib = static_cast<uint8_t>(index);
  // Choosing Land sets the altitude to -9999, shows it and disables the box. Water and Flatten
  // re-enable the box but keep the altitude as it was.
  if (index == 1) {
    St.Lod_Area_Edit.Alti = -9999;
    Alti->setText(To_Q(Trim_Var(St.Lod_Area_Edit.Alti)));
    Alti->setEnabled(false);
  } else {
    Alti->setEnabled(true);
  }
}

void Frm_LOD::Opt_InvertMaskValue_Click(int index) {
  if (St.Lod_Filling == 1) return;
  St.Lod_Area_Edit.Invert_Mask_Value = static_cast<int16_t>(index);
}

void Frm_LOD::Opt_LandClass_Click(int index) {
  if (St.Lod_Filling == 1) return;
  St.Lod_Area_Edit.Land_Class_Opt = static_cast<int16_t>(index);
}

void Frm_LOD::Chk_Custom_Click() { St.Lod_Area_Edit.Custom = Chk_Custom->isChecked() ? 1 : 0; }
void Frm_LOD::Chk_Fill1x1_Click() { St.Lod_Area_Edit.Fill_1x1 = Chk_Fill1x1->isChecked() ? 1 : 0; }
void Frm_LOD::Chk_InvertMask_Click() { St.Lod_Area_Edit.Invert_Mask = Chk_InvertMask->isChecked() ? 1 : 0; }

bool Frm_LOD::Alti_Validate() { return Altitude_Box_Validate(Alti, St.Lod_Area_Edit.Alti); }

bool Frm_LOD::Layer_Validate() {
  int32_t v = 0;
  // Only whole numbers from 0 to 16 pass. For example, 17 is refused and Layer keeps its old
  // value, because v is stored only on success.
  if (!Whole_Box_Validate(Layer, 0, 16, v)) return false;
  St.Lod_Area_Edit.Layer = static_cast<int16_t>(v);
  return true;
}

bool Frm_LOD::Texte_Validate() {
  // The trimmed text is shown even when it is refused. Only text the project file can hold is
  // stored.
  const std::string text = Trim(From_Q(Texte->text()));
  Texte->setText(To_Q(text));
  if (!Project_Text_Check(text)) return false;
  St.Lod_Area_Edit.Texte = text;
  return true;
}

bool Frm_LOD::Texture_Name_Validate(int index) {
  return Path_Box_Validate(Texture_Name[static_cast<std::size_t>(index)],
                           St.Lod_Area_Edit.Textures[static_cast<std::size_t>(index)]);
}

void Frm_LOD::Texture_Name_DblClick(int index) {
  std::string& slot = St.Lod_Area_Edit.Textures[static_cast<std::size_t>(index)];
  // The finder's folder is set once, before the loop. Later rounds open in LBmp_Folder as the
  // finder last left it.
  if (!slot.empty()) {
    std::string folder, name;
    uint8_t err = 0;
    Path_Split(slot, folder, name, err);
    if (folder.empty() || Folder_Exists(folder)) St.LBmp_Folder = folder;
  }
  for (;;) {
    St.LBmp_Result = 1;
    Show_Dialog("Frm_LBmp");
    if (St.LBmp_Result == 1) return;
    // A 256 x 128 picture fails this test, shows a message and reopens the finder. A 256 x 256
    // picture is stored. Cancel leaves the slot unchanged.
    if (St.LBmp_Width == St.LBmp_Height) {
      slot = St.LBmp_File;
      Texture_Name[static_cast<std::size_t>(index)]->setText(To_Q(slot));
      return;
    }
    // Not square: say so and let the user choose again.
    St.Msg_Answer = Msg(msg::Texture_Not_Square);
  }
}

bool Frm_LOD::Ok_Checks() {
  const T_Lod_Area& e = St.Lod_Area_Edit;
  // However the text came in, the project file must be able to hold it.
  if (!Project_Text_Check(e.Texte)) {
    Texte->setFocus(Qt::OtherFocusReason);
    return false;
  }
  // At least one of custom textures, fill and invert mask must be on. The first failing rule stops
  // the check.
  if (e.Custom == 0 && e.Fill_1x1 == 0 && e.Invert_Mask == 0) {
    St.Msg_Answer = Msg(msg::Nothing_Chosen);
    return false;
  }
  // Only the other-textures option needs a file, and the first slot must hold one. The land-class
  // option needs nothing more.
  if (e.Custom == 1 && e.Land_Class_Opt == 1 && e.Textures[0].empty()) {
    St.Msg_Answer = Msg(msg::Texture_Name_Required);
    return false;
  }
  return true;
}

void Frm_LOD::Store() { Cell_Record_Store(Lod_Area_Array(), St.Lod_Record_Index, St.Lod_Area_Edit); }
void Frm_LOD::Remove() { Cell_Record_Delete(Lod_Area_Array(), St.Lod_Record_Index); }

bool Frm_LOD::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick) {
    // A double-click on a texture box opens the finder for that slot and is consumed. Other events
    // go on to Cell_Dialog.
    for (int i = 0; i < 6; ++i)
      if (watched == Texture_Name[static_cast<std::size_t>(i)]) {
        Texture_Name_DblClick(i);
        return true;
      }
  }
  return Cell_Dialog::eventFilter(watched, e);
}

void Frm_LOD::Form_Unload() {
  // unloaded_ makes this run once, even when done and a later teardown both call it. Clearing
  // St.LC_Table means the next Form_Load has to load it again.
  if (unloaded_) return;
  unloaded_ = true;
  St.LC_Table.clear();
  Preview_Clear(Pic);
  Preview_File_Remove(St.Tmp_Preview_File);
}

void Frm_LOD::done(int r) {
  // The cleanup runs for every result, so accept and reject both release the table and the preview
  // file before the dialog closes.
  Form_Unload();
  QDialog::done(r);
}

void Register_Frm_LOD() { Register_Modal<Frm_LOD>("Frm_LOD"); }

}  // namespace vx
