#pragma once
// A placed texture: its main texture (through the texture finder, which gives its pixel
// size) and five seasonal texture names. Creates a new record (mode 1) or edits the
// selected one (mode 2); the rectangle is placed and moved by the map editor.
#include <QDialog>
#include <array>

class QEvent;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class Frm_Ima : public QDialog {
  Q_OBJECT
 public:
  explicit Frm_Ima(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* DirFic;
  QGroupBox* Fram_Tex_Season;
  std::array<QLineEdit*, 5> Texture_Name{};
  QPushButton* Cmd_OK;
  QPushButton* Cmd_Cancel;
  QPushButton* Cmd_Help;

  void Form_Load();
  void DirFic_DblClick();
  void Texture_Name_DblClick(int index);
  bool Texture_Name_Validate(int index);
  void Cmd_OK_Click();
  void Cmd_Cancel_Click();
  void Cmd_Help_Click() {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // The finder on `current`'s folder; false when cancelled.
  bool Finder_Choose(const std::string& current);
};

void Register_Frm_Ima();

}  // namespace vx
