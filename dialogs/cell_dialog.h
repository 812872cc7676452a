#pragma once
// What the cell dialogs (LOD area, exclusion area, LOD8 cell, land-class and water-class
// cell) share: the "Modification"/"Creation" label, the key text, and the OK, Cancel,
// Suppress and Help buttons with the result flag that the caller set to 1.
#include <QDialog>
#include <cstdint>
#include <string>

class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace vx {

class Cell_Dialog : public QDialog {
  Q_OBJECT
 public:
  QLabel* LCreatMod;  // named L_LCM in the exclusion dialog
  QLabel* L_Cell_Area;
  QPushButton* Cmd_OK;
  QPushButton* Cmd_Cancel;
  QPushButton* Cmd_Sup;
  QPushButton* Cmd_Help;

  // Stores the edit record (after the dialog's own checks), result flag 0, closes.
  void Cmd_OK_Click();
  // Deletes the record found at opening, result flag 0, closes.
  void Cmd_Sup_Click();
  // Closes; the result flag stays 1.
  void Cmd_Cancel_Click();
  void Cmd_Help_Click() {}

 protected:
  Cell_Dialog(QWidget* parent, const char* name, const char* mode_label_name, int16_t& result);
  // After the search: the mode label, the key text; Suppress only for a found record.
  void Mode_Show(bool found, const std::string& key_text);
  // OK, Cancel, Suppress and Help in one row, last in the Tab order (call it once the
  // dialog's fields are made).
  QHBoxLayout* Buttons_Row();

  // Refuses OK (having said why) by returning false.
  virtual bool Ok_Checks() { return true; }
  virtual void Store() = 0;
  virtual void Remove() = 0;

  void keyPressEvent(QKeyEvent* e) override;

 private:
  int16_t& result_;
};

}  // namespace vx
