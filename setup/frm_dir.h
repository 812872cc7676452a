#pragma once
// The folder picker: a drive list above a folder list. It talks to its caller only through
// Dir_Title, Dir_Path and Dir_Cancelled of the state block.
#include <QDialog>

class QLabel;
class QPushButton;

namespace vx {

class Drive_List;
class Dir_List;

class Frm_Dir : public QDialog {
  Q_OBJECT
 public:
  explicit Frm_Dir(QWidget* parent = nullptr);

  Drive_List* Drive1;
  Dir_List* Dir1;
  QPushButton* Cmd_OK;
  QLabel* Lab_DblClick;
  QPushButton* Cmd_Cancel;

  void Form_Load();
  void Drive1_Change();
  void Dir1_Change();
  void Cmd_OK_Click();
  void Cmd_Cancel_Click();

 private:
  bool loading_ = false;
};

// Registers the real picker as the "Frm_Dir" dialog of the seam.
void Register_Frm_Dir();

}  // namespace vx
