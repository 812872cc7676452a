#include "dialogs/frm_lbmp.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/preview_place.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/utils.h"
#include "dialogs/preview.h"
#include "imaging/qt/tile_image.h"
#include "imaging/texture.h"
#include "platform/files.h"
#include "platform/qt/file_lists.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_text.h"
#include "platform/ui/ui.h"
#include "widgets/dialog_controls.h"

namespace vx {

std::string LBmp_Start_Folder() {
  if (!St.LBmp_Folder.empty() && Folder_Exists(St.LBmp_Folder)) return St.LBmp_Folder;
  // The project's own textures lie beside it (its relative names are found there).
  if (!St.Project_File.empty()) {
    std::string folder, name;
    uint8_t err = 0;
    Path_Split(Absolute_Path(St.Project_File), folder, name, err);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (err == 0 && !folder.empty() && Folder_Exists(folder)) return folder;
  }
  std::string fs;
  int16_t version = 0;
  FS_Path_From_Registry(fs, version);
  if (!fs.empty() && Folder_Exists(fs)) {
    while (fs.size() > 1 && fs.back() == '/') fs.pop_back();
    return fs;
  }
  return St.App_Dir;
}

QStringList Folder_File_Names(const QString& folder) {
  QDir dir(folder);
  QStringList names = dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  // A save's lock and its temporary files beside the project are no textures.
  names.removeIf([](const QString& n) {
    const std::string name = From_Q(n);
    return Is_Save_Lock_Name(name) || Is_Save_Temp_File_Name(name);
  });
  return names;
}

Frm_LBmp::Frm_LBmp(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_LBmp");
  Drive1 = new Drive_List(this);
  Drive1->setObjectName("Drive1");
  Dir1 = new Dir_List(this);
  Dir1->setObjectName("Dir1");
  File1 = new QListWidget(this);
  File1->setObjectName("File1");
  Pic = new Picture_Box(this);
  Pic->setObjectName("Pic");
  Pic->setFixedSize(Preview_Side, Preview_Side);
  Pic->setFocusPolicy(Qt::NoFocus);  // a preview: nothing to type into
  LRes = new QLabel(this);
  LRes->setObjectName("LRes");
  LRes->setAutoFillBackground(true);
  LRes->setWordWrap(true);
  Cmd_OK = Button(this, "Cmd_OK", "OK");
  Cmd_Cancel = Button(this, "Cmd_Cancel", "Cancel");

  auto* lists = new QVBoxLayout;
  lists->addWidget(Drive1);
  lists->addWidget(Dir1, 1);
  lists->addWidget(File1, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(Pic);
  right->addWidget(LRes);
  right->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Cmd_OK);
  buttons->addStretch(1);
  buttons->addWidget(Cmd_Cancel);
  right->addLayout(buttons);
  auto* h = new QHBoxLayout(this);
  h->addLayout(lists, 1);
  h->addLayout(right);
  resize(620, 420);

  connect(Drive1, &Drive_List::Change, this, &Frm_LBmp::Drive1_Change);
  connect(Dir1, &Dir_List::Change, this, &Frm_LBmp::Dir1_Change);
  connect(File1, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) File1_Click();
  });
  connect(Cmd_OK, &QPushButton::clicked, this, &Frm_LBmp::Cmd_OK_Click);
  connect(Cmd_Cancel, &QPushButton::clicked, this, &Frm_LBmp::Cmd_Cancel_Click);
  Form_Load();
}

Frm_LBmp::~Frm_LBmp() { Form_Unload(); }

void Frm_LBmp::Form_Load() {
  setWindowTitle(Tr("Rechercher une texture", "Find a texture"));
  St.LBmp_Selected = 0;
  St.LBmp_File = "";
  const QString start = To_Q(LBmp_Start_Folder());
  // The list changes raised while the start folder is selected are handled once below,
  // also when the folder list was already on that folder.
  loading_ = true;
  Drive1->Set_Drive_Of(start);
  Dir1->Set_Path(start);
  loading_ = false;
  Dir1_Change();
  St.Tmp_Preview_File = App_Path("$TBmp$");
  St.Tmp_Tex_File = App_Path("$Tex$");
  if (File1->count() > 0) File1->setCurrentRow(0);
}

void Frm_LBmp::Drive1_Change() {
  if (loading_) return;
  Dir1->Set_Path(Drive1->Drive());
}

void Frm_LBmp::Dir1_Change() {
  if (loading_) return;
  const QString folder = Dir1->Path();
  if (folder.isEmpty()) return;
  QSignalBlocker block(File1);
  File1->clear();
  File1->addItems(Folder_File_Names(folder));
  St.LBmp_Folder = From_Q(folder);
  // An error said of a file of the folder left is not one of this folder's.
  if (error_shown_) {
    LRes->setPalette(palette());
    LRes->setText(QString());
    error_shown_ = false;
  }
}

void Frm_LBmp::Not_A_Picture() {
  QPalette pal = LRes->palette();
  pal.setColor(QPalette::Window, QColor(255, 0, 0));
  LRes->setPalette(pal);
  LRes->setText(QString::fromUtf8("Ce n'est pas un fichier image !!!!"));
  error_shown_ = true;
  St.LBmp_Width = 0;
  St.LBmp_Height = 0;
  shown_ = false;
  // The preview would still show the file clicked before: it must not pass for this one.
  Preview_Clear(Pic);
  // The label paints on the way back to the event loop: running pending events here would let
  // the next key change the row inside this handler.
}

void Frm_LBmp::File1_Click() {
  QListWidgetItem* item = File1->currentItem();
  if (!item) return;
  std::string folder = From_Q(Dir1->Path());
  std::string full = folder + (folder.ends_with('/') ? "" : "/") + From_Q(item->text());
  St.LBmp_Selected = 1;
  St.LBmp_File = full;
  std::string desc;
  int16_t err = 0;
  Texture_To_Bmp24(full, St.Palette.data(), St.Tmp_Preview_File, desc, err);
  if (err != Texture_Ok) {
    Not_A_Picture();
    return;
  }
  // Our own decoder: the system's refuses a picture above its memory limit (a whole map), and
  // the preview is always an uncompressed 24-bit bitmap of our making.
  QImage img = Bmp_Image_Load(St.Tmp_Preview_File);
  if (img.isNull()) {
    Not_A_Picture();
    return;
  }
  Pic->Cls();
  LRes->setPalette(palette());
  LRes->setText(To_Q(desc));
  error_shown_ = false;
  Pic->Refresh();
  WPic = std::move(img);
  St.LBmp_Width = WPic.width();
  St.LBmp_Height = WPic.height();
  shown_ = true;
  const Preview_Place p = Preview_Placement(WPic.width(), WPic.height());
  if (p.Whole) Pic->Stretch_Blt({0, 0, Preview_Side, Preview_Side}, WPic, {0, 0, Preview_Side, Preview_Side});
  else Pic->Stretch_Blt({p.X, p.Y, p.W, p.H}, WPic, {0, 0, WPic.width(), WPic.height()});
  Pic->Refresh();
}

void Frm_LBmp::Cmd_OK_Click() {
  if (St.LBmp_Selected == 0) {
    St.Msg_Answer = Msg(msg::Nothing_Chosen);
    return;
  }
  // A file this finder cannot show is no texture the program can draw or convert.
  if (!shown_) {
    Msg_Extra(msg::Texture_Not_Convertible, From_Q(Path_To_Q(St.LBmp_File)));
    File1->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Every chosen texture goes into the project: its path must be one the file can hold.
  if (!Project_Path_Check(St.LBmp_File)) {
    File1->setFocus(Qt::OtherFocusReason);
    return;
  }
  std::string folder, name;
  uint8_t err = 0;
  Path_Split(St.LBmp_File, folder, name, err);
  if (err == 0 && !folder.empty() && Folder_Exists(folder)) St.LBmp_Folder = folder;
  St.LBmp_Result = 0;
  accept();
}

void Frm_LBmp::Cmd_Cancel_Click() { reject(); }

void Frm_LBmp::done(int r) {
  Form_Unload();
  QDialog::done(r);
}

void Frm_LBmp::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  Preview_File_Remove(St.Tmp_Preview_File);
  Preview_File_Remove(St.Tmp_Tex_File);
  Pic->Set_Empty_Picture();
  WPic = QImage();
}

void Register_Frm_LBmp() { Register_Modal<Frm_LBmp>("Frm_LBmp"); }

}  // namespace vx
