#pragma once
// The record of one LOD8 cell: water or land (flatten only as read from a file).
#include <array>

#include "dialogs/cell_dialog.h"

class QLineEdit;
class QRadioButton;

namespace vx {

class Frm_LOD8 : public Cell_Dialog {
  Q_OBJECT
 public:
  explicit Frm_LOD8(QWidget* parent = nullptr);

  std::array<QRadioButton*, 3> Opt_Attrib{};
  QLineEdit* Alti;
  QLabel* L_Height;

  void Form_Load();
  void Opt_Attrib_Click(int index);
  void Alti_GotFocus();
  void Alti_KeyDown(int key_code);
  bool Alti_Validate();

 protected:
  void Store() override;
  void Remove() override;
};

void Register_Frm_LOD8();

}  // namespace vx
