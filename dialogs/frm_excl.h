#pragma once
// The exclusion area of one LOD13 cell: which VTP layers 0..100 the exclusion scenery
// removes there.
#include <array>

#include "dialogs/cell_dialog.h"

class QCheckBox;

namespace vx {

class Frm_Excl : public Cell_Dialog {
  Q_OBJECT
 public:
  explicit Frm_Excl(QWidget* parent = nullptr);

  std::array<QCheckBox*, 101> Chk_Excl{};

  void Form_Load();
  void Chk_Excl_Click(int index);

  // The caption of box k in the current language.
  static std::string Layer_Caption(int k);

 protected:
  void Store() override;
  void Remove() override;
};

void Register_Frm_Excl();

}  // namespace vx
