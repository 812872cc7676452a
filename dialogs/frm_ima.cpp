/*
 * Creates or edits one placed-texture record. Form_Load copies the selected record from St.Images
 * into St.Image_Edit, or starts a blank in-use record, and every field edit then works on that
 * copy only. The main texture and the five seasonal names are chosen through the texture finder
 * dialog. Finder_Choose passes the finder its folder, and the result comes back through the LBmp_*
 * state values. OK checks that the main texture converts, then writes the copy into a new slot or
 * back over the selected one.
 */
#include "dialogs/frm_ima.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "dialogs/cell_fields.h"
#include "dialogs/preview.h"
#include "platform/files.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/validated_edit.h"
#include "platform/ui/ui.h"
#include "widgets/dialog_controls.h"

namespace vx {

Frm_Ima::Frm_Ima(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_Ima");
  Label1 = Label(this, "Label1", "Texture:");
  DirFic = Label(this, "DirFic");
  DirFic->setMinimumWidth(420);
  // Tab reaches it; Space, Enter or a double-click opens the finder.
  Chooser_Field(DirFic, [this] { DirFic_DblClick(); });
  Fram_Tex_Season = Group(this, "Fram_Tex_Season");
  auto* season = new QGridLayout(Fram_Tex_Season);
  // The five seasonal boxes carry captions 2 to 6 and are named Label3 to Label7. Each has this
  // dialog as its event filter, so a double-click reaches eventFilter and opens the finder for
  // that slot.
  for (int i = 0; i < 5; ++i) {
    auto* box = Edit(Fram_Tex_Season, "Texture_Name");
    box->installEventFilter(this);
    Texture_Name[static_cast<std::size_t>(i)] = box;
    const std::string label_name = "Label" + std::to_string(i + 3);
    season->addWidget(Label(Fram_Tex_Season, label_name.c_str(), std::to_string(i + 2).c_str()), i, 0);
    season->addWidget(box, i, 1);
    // Focus selects the whole text, Enter validates, and Escape puts back the stored value
    // trimmed, which drops what was typed. The third callback gives Validated_Edit the same
    // validation.
    new Validated_Edit(box, {[box] { Validated_Edit::Select_All_Later(box); },
                             [this, box, i](int k) {
                               if (k == 13) Texture_Name_Validate(i);
                               if (k == 27)
                                 box->setText(To_Q(Trim(St.Image_Edit.Season_Textures[static_cast<std::size_t>(i)])));
                             },
                             [this, i] { return Texture_Name_Validate(i); }});
  }
  Cmd_OK = Button(this, "Cmd_OK", "OK");
  Cmd_Cancel = Button(this, "Cmd_Cancel", "Cancel");
  Cmd_Help = Button(this, "Cmd_Help");
  Cmd_Help->setIcon(Help_Icon());
  auto* main_tex = new QHBoxLayout;
  main_tex->addWidget(Label1);
  main_tex->addWidget(DirFic, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Cmd_OK);
  buttons->addWidget(Cmd_Cancel);
  buttons->addStretch(1);
  buttons->addWidget(Cmd_Help);
  auto* v = new QVBoxLayout(this);
  v->addLayout(main_tex);
  v->addWidget(Fram_Tex_Season);
  v->addLayout(buttons);
  connect(Cmd_OK, &QPushButton::clicked, this, [this] { Cmd_OK_Click(); });
  connect(Cmd_Cancel, &QPushButton::clicked, this, [this] { Cmd_Cancel_Click(); });
  connect(Cmd_Help, &QPushButton::clicked, this, [this] { Cmd_Help_Click(); });
  Form_Load();
}

void Frm_Ima::Form_Load() {
  setWindowTitle(Tr("Modification/cr\xC3\xA9" "ation de texture", "Texture modification/creation"));
  Fram_Tex_Season->setTitle(Tr("Textures saisonni\xC3\xA8res", "Seasonnal textures"));
  // Mode 1 always starts blank. A selection outside 1..Image_Count also starts blank, so an
  // out-of-range slot is never read.
  if (St.Image_Dialog_Mode == 1 || St.Sel_Image < 1 || St.Sel_Image > St.Image_Count) {
    St.Image_Edit = T_Placed_Image{};
    St.Image_Edit.In_Use = 1;
  } else {
    St.Image_Edit = St.Images[St.Sel_Image];
  }
  DirFic->setText(To_Q(St.Image_Edit.Texture_File));
  for (std::size_t i = 0; i < 5; ++i) Texture_Name[i]->setText(To_Q(St.Image_Edit.Season_Textures[i]));
}

// The finder is pointed at current's folder only when that folder exists or is empty. An empty
// LBmp_Folder lets LBmp_Start_Folder fall back to its own choice. LBmp_Result is set to 1 first,
// so only an OK in the finder, which sets it to 0, counts as a choice.
bool Frm_Ima::Finder_Choose(const std::string& current) {
  if (!current.empty()) {
    std::string folder, name;
    uint8_t err = 0;
    Path_Split(current, folder, name, err);
    if (folder.empty() || Folder_Exists(folder)) St.LBmp_Folder = folder;
  }
  St.LBmp_Result = 1;
  Show_Dialog("Frm_LBmp");
  return St.LBmp_Result != 1;
}

void Frm_Ima::DirFic_DblClick() {
  if (!Finder_Choose(St.Image_Edit.Texture_File)) return;
  // The size goes into 16-bit fields: a larger picture cannot be placed.
  constexpr int32_t Max = std::numeric_limits<int16_t>::max();
  // A 40000-pixel-wide picture is over 32767, so it is refused with a message and the record keeps
  // its old texture.
  if (St.LBmp_Width < 0 || St.LBmp_Height < 0 || St.LBmp_Width > Max || St.LBmp_Height > Max) {
    St.Msg_Answer = Msg(msg::Texture_Too_Large);
    return;
  }
  St.Image_Edit.Texture_File = St.LBmp_File;
  St.Image_Edit.Bmp_Width = static_cast<int16_t>(St.LBmp_Width);
  St.Image_Edit.Bmp_Height = static_cast<int16_t>(St.LBmp_Height);
  DirFic->setText(To_Q(St.Image_Edit.Texture_File));
}

// A seasonal texture stores no pixel size, so it takes any picture the finder accepts, with no
// size test.
void Frm_Ima::Texture_Name_DblClick(int index) {
  std::string& slot = St.Image_Edit.Season_Textures[static_cast<std::size_t>(index)];
  if (!Finder_Choose(slot)) return;
  slot = St.LBmp_File;
  Texture_Name[static_cast<std::size_t>(index)]->setText(To_Q(slot));
}

// Path_Box_Validate checks the box's text and stores it in the slot. Its result goes back to
// Validated_Edit.
bool Frm_Ima::Texture_Name_Validate(int index) {
  return Path_Box_Validate(Texture_Name[static_cast<std::size_t>(index)],
                           St.Image_Edit.Season_Textures[static_cast<std::size_t>(index)]);
}

void Frm_Ima::Cmd_OK_Click() {
  if (St.Image_Edit.Texture_File.empty()) {
    St.Msg_Answer = Msg(msg::Image_Without_Texture);
    return;
  }
  // The map draws the texture from its converted picture: one that does not convert is
  // said here, with its field and file, while it can still be changed.
  {
    QImage picture;
    // The conversion goes to a temporary file, which is removed at once whatever the outcome. Only
    // success is used here.
    const std::string tmp = Temp_Path("$ImaChk$.bmp");
    const bool ok = Preview_Convert(St.Image_Edit.Texture_File, tmp, picture);
    Preview_File_Remove(tmp);
    if (!ok) {
      // The field name is Label1's caption with its trailing spaces and colon removed, so
      // "Texture:" gives "Texture".
      const QString field = Label1->text().remove(QRegularExpression(" *:$"));
      Msg_Extra(msg::Texture_Not_Convertible, From_Q(field + Tr(" : ", ": ") + Path_To_Q(St.Image_Edit.Texture_File)));
      DirFic->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  if (St.Image_Dialog_Mode == 1) {
    // One more than the largest id of every slot, deleted ones included.
    const int32_t i = Image_Add();
    // Image_Add gave the new slot its id, and copying the blank edit record over the slot would
    // overwrite it. So the id is kept aside and put back.
    const int16_t id = St.Images[i].Image_Id;
    St.Images[i] = St.Image_Edit;
    St.Images[i].Image_Id = id;
  } else if (St.Sel_Image >= 1 && St.Sel_Image <= St.Image_Count) {
    St.Images[St.Sel_Image] = St.Image_Edit;
  }
  // Ima_Result 0 tells the caller the record was saved. Cancel only rejects and leaves Ima_Result
  // untouched.
  St.Ima_Result = 0;
  accept();
}

void Frm_Ima::Cmd_Cancel_Click() { reject(); }

// A double-click on a seasonal box is consumed here and opens the finder for that slot. Every
// other event goes on to QDialog.
bool Frm_Ima::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick) {
    for (int i = 0; i < 5; ++i)
      if (watched == Texture_Name[static_cast<std::size_t>(i)]) {
        Texture_Name_DblClick(i);
        return true;
      }
  }
  return QDialog::eventFilter(watched, e);
}

// Return and Enter are swallowed so that QDialog's default-button handling never closes the
// dialog. In the boxes, Enter means validation.
void Frm_Ima::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(e);
}

void Register_Frm_Ima() { Register_Modal<Frm_Ima>("Frm_Ima"); }

}  // namespace vx
