/*
 * Edits the two settings shared by every project: the simulator folder and the interface language.
 * Form_Load copies both into the _Edit fields of St, and the language buttons and the folder box
 * write only there, so Cancel discards them. OK copies them back, writes them to the settings
 * store along with the first-run mark, and calls the caption callback so the main window follows
 * the new language. An event filter on the folder box turns focus loss, double-click, Escape and
 * Enter into the box's own handlers.
 */
#include "setup/frm_pgen.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/utils.h"
#include "platform/files.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/validated_edit.h"
#include "platform/ui/ui.h"
#include "widgets/dialog_controls.h"

namespace vx {

Frm_PGen::Frm_PGen(std::function<void()> apply_captions, QWidget* parent)
    : QDialog(parent), apply_captions_(std::move(apply_captions)) {
  setObjectName("Frm_PGen");
  Frame_Lang = new QGroupBox(this);
  Frame_Lang->setObjectName("Frame_Lang");
  auto* lang = new QVBoxLayout(Frame_Lang);
  for (int i = 0; i < 2; ++i) {
    Opt_Lang[static_cast<std::size_t>(i)] = new QRadioButton(Frame_Lang);
    Opt_Lang[static_cast<std::size_t>(i)]->setObjectName("Opt_Lang");
    lang->addWidget(Opt_Lang[static_cast<std::size_t>(i)]);
  }
  Lab_FSdir = new QLabel(this);
  Lab_FSdir->setObjectName("Lab_FSdir");
  DirFS = new QLineEdit(this);
  DirFS->setObjectName("DirFS");
  DirFS->setMinimumWidth(360);
  Cmd_OK = new QPushButton("OK", this);
  Cmd_OK->setObjectName("Cmd_OK");
  Cmd_Cancel = new QPushButton("Cancel", this);
  Cmd_Cancel->setObjectName("Cmd_Cancel");
  Cmd_Help = new QPushButton(this);
  Cmd_Help->setObjectName("Cmd_Help");
  Cmd_Help->setIcon(Help_Icon());
  // Enter in the box validates it; Enter on a focused button presses that button.
  for (QPushButton* b : {Cmd_OK, Cmd_Cancel, Cmd_Help}) {
    // With no default button, QDialog has none to press when Enter reaches it.
    b->setAutoDefault(false);
    b->setDefault(false);
    Press_On_Enter(b);
  }

  auto* top = new QHBoxLayout;
  top->addWidget(Frame_Lang);
  top->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Cmd_OK);
  buttons->addWidget(Cmd_Cancel);
  buttons->addStretch(1);
  buttons->addWidget(Cmd_Help);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(Lab_FSdir);
  v->addWidget(DirFS);
  v->addSpacing(8);
  v->addLayout(buttons);

  for (int i = 0; i < 2; ++i)
    connect(Opt_Lang[static_cast<std::size_t>(i)], &QRadioButton::clicked, this, [this, i] { Opt_Lang_Click(i); });
  connect(Cmd_OK, &QPushButton::clicked, this, [this] { Cmd_OK_Click(); });
  connect(Cmd_Cancel, &QPushButton::clicked, this, [this] { Cmd_Cancel_Click(); });
  connect(Cmd_Help, &QPushButton::clicked, this, [this] { Cmd_Help_Click(); });
  // The box's focus, mouse and key events pass through eventFilter below before the box sees them.
  DirFS->installEventFilter(this);
  Form_Load();
}

void Frm_PGen::Form_Load() {
  St.Language_Edit = St.Language;
  St.Fs_Dir_Edit = St.Fs_Dir;
  const bool en = St.Language == "US";
  // Captions follow the committed language, not the one being edited, until OK is pressed.
  auto t = [en](const char* fr, const char* us) { return QString::fromUtf8(en ? us : fr); };
  setWindowTitle(t("Paramètres généraux", "Main parameters"));
  Frame_Lang->setTitle(t("Langage", "Language"));
  Lab_FSdir->setText(t("Répertoire FS :", "FS Directory :"));
  Opt_Lang[0]->setText(t("Français", "French"));
  Opt_Lang[1]->setText(t("Anglais", "English"));
  const int index = en ? 1 : 0;
  Opt_Lang[static_cast<std::size_t>(index)]->setChecked(true);
  // setChecked does not emit clicked, so the handler is called directly to set Language_Edit.
  Opt_Lang_Click(index);
  DirFS->setText(To_Q(St.Fs_Dir_Edit));
}

void Frm_PGen::Opt_Lang_Click(int index) { St.Language_Edit = index != 0 ? "US" : "FR"; }

void Frm_PGen::DirFS_DblClick() {
  St.Dir_Title = St.Language == "FR" ? "Répertoire FS" : "FS directory";
  // cancelled starts at 1, so nothing changes unless Folder_Pick sets it to 0.
  int16_t cancelled = 1;
  std::string folder = St.Fs_Dir_Edit;
  Folder_Pick(cancelled, folder);
  if (cancelled != 0) return;
  St.Fs_Dir_Edit = folder;
  DirFS->setText(To_Q(St.Fs_Dir_Edit));
}

void Frm_PGen::DirFS_KeyDown(int key_code) {
  // 27 is Escape: the box goes back to the last accepted folder, and the typed text is dropped.
  if (key_code == 27) DirFS->setText(To_Q(St.Fs_Dir_Edit));
}

void Frm_PGen::DirFS_Validate() {
  // A call that comes in while one is already running returns at once.
  if (validating_) return;
  validating_ = true;
  std::string text = Trim(From_Q(DirFS->text()));
  // The trimmed text is shown even when it is refused; in that case Fs_Dir_Edit keeps its previous
  // value.
  DirFS->setText(To_Q(text));
  // An empty box means no simulator folder; a file is not a folder.
  if (text.empty() || Folder_Exists(text))
    St.Fs_Dir_Edit = text;
  else
    St.Msg_Answer = Msg(msg::Value_Refused);
  validating_ = false;
}

void Frm_PGen::Cmd_OK_Click() {
  St.Language = St.Language_Edit;
  St.Fs_Dir = St.Fs_Dir_Edit;
  // No separator after an empty folder: that would name the root.
  if (!St.Fs_Dir.empty() && St.Fs_Dir.back() != '/') St.Fs_Dir += '/';
  St.First_Run_Done = 1;
  Setting_Write("DirFS", St.Fs_Dir);
  Setting_Write("Language", St.Language);
  // Stored as "1" to match First_Run_Done in the settings.
  Setting_Write("Fl1Fois", "1");
  // Called after St.Language is committed, so the captions use the new language.
  if (apply_captions_) apply_captions_();
  accept();
}

void Frm_PGen::Cmd_Cancel_Click() { reject(); }

void Frm_PGen::Cmd_Help_Click() {}

bool Frm_PGen::eventFilter(QObject* watched, QEvent* e) {
  if (watched == DirFS) {
    switch (e->type()) {
      case QEvent::FocusOut: {
        // Focus taken by a box or another window is not the user leaving the field.
        Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        // Leaving the box by Tab or by a click validates it.
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) DirFS_Validate();
        break;
      }
      case QEvent::MouseButtonDblClick:
        DirFS_DblClick();
        // Returning true keeps the line edit from acting on the double-click itself.
        return true;
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape) {
          DirFS_KeyDown(27);
          // Consumed here, Escape never reaches QDialog, which would otherwise close the dialog as
          // cancelled.
          return true;  // restores the box; the dialog stays open
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
          DirFS_KeyDown(13);
          return true;
        }
        break;
      }
      default: break;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void Frm_PGen::keyPressEvent(QKeyEvent* e) {
  // Enter presses no button here.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(e);
}

void Register_Frm_PGen(std::function<void()> apply_captions) {
  Register_Dialog("Frm_PGen", [apply_captions] {
    // Each showing builds a fresh dialog on the stack, parented to the active window, and blocks
    // in exec until the dialog closes.
    Frm_PGen dlg(apply_captions, QApplication::activeWindow());
    dlg.exec();
  });
}

}  // namespace vx
