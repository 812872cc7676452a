#pragma once
// The preset chooser of the object dialog: a list of preset names; OK applies the chosen
// preset to the working record (Read_Ref_File).
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

namespace vx {

// The read command's hand-over: the listed presets and the chooser's result (the command
// sets 1 before showing it; OK sets 0).
struct Ref_Choice {
  std::vector<std::string> Ref_Files;
  std::vector<std::string> Ref_Names;
  int32_t Ref_Count = 0;
  int16_t Ref_Result = 1;
};
extern Ref_Choice Ref_Chooser;

class Frm_Ref : public QDialog {
  Q_OBJECT
 public:
  explicit Frm_Ref(QWidget* parent = nullptr);

  QComboBox* Cmbo;
  QPushButton* Cmd_OK;
  QPushButton* Cmd_Cancel;
  std::string Ref_Path;

  void Form_Load();
  void Cmbo_Click();
  void Cmd_OK_Click();
  void Cmd_Cancel_Click();
};

}  // namespace vx
