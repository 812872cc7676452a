#pragma once
// The general parameters: the simulator folder and the language, shared by every project.
#include <QDialog>
#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vx {

class Frm_PGen : public QDialog {
  Q_OBJECT
 public:
  // apply_captions: the main window's captions in the language OK has stored.
  explicit Frm_PGen(std::function<void()> apply_captions, QWidget* parent = nullptr);

  QGroupBox* Frame_Lang;
  std::array<QRadioButton*, 2> Opt_Lang{};
  QLabel* Lab_FSdir;
  QLineEdit* DirFS;
  QPushButton* Cmd_OK;
  QPushButton* Cmd_Cancel;
  QPushButton* Cmd_Help;

  void Form_Load();
  void Opt_Lang_Click(int index);
  void DirFS_DblClick();
  void DirFS_KeyDown(int key_code);
  void DirFS_Validate();
  void Cmd_OK_Click();
  void Cmd_Cancel_Click();
  void Cmd_Help_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  std::function<void()> apply_captions_;
  bool validating_ = false;
};

// Registers the dialog as "Frm_PGen" of the seam.
void Register_Frm_PGen(std::function<void()> apply_captions);

}  // namespace vx
