#pragma once
// The LOD area of one LOD13 cell: its fill (water with flattening, land, flattening) and
// altitude, an inverted mask, and its own VTP1 textures (a land class's default texture or
// up to six texture files) on a layer, with a free text.
#include <array>

#include "dialogs/cell_dialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace vx {

class Picture_Box;

class Frm_LOD : public Cell_Dialog {
  Q_OBJECT
 public:
  explicit Frm_LOD(QWidget* parent = nullptr);
  ~Frm_LOD() override { Form_Unload(); }

  QLabel* L_Texture;
  QCheckBox* Chk_Fill1x1;
  QGroupBox* Frame1;
  std::array<QRadioButton*, 3> Opt_Attrib{};
  QLineEdit* Alti;
  QLabel* L_Height;
  QCheckBox* Chk_InvertMask;
  QGroupBox* Fram_InvertMask;
  std::array<QRadioButton*, 3> Opt_InvertMaskValue{};
  QCheckBox* Chk_Custom;
  QGroupBox* Frame3;
  std::array<QRadioButton*, 2> Opt_LandClass{};
  QComboBox* Cmbo;
  Picture_Box* Pic;
  QLabel* LAutogen;
  std::array<QLineEdit*, 6> Texture_Name{};
  QLabel* L_Text;
  QLineEdit* Texte;
  QLabel* Label1;
  QLineEdit* Layer;

  void Form_Load();
  void Form_Unload();
  void Cmbo_Click();
  void Opt_Attrib_Click(int index);
  void Opt_InvertMaskValue_Click(int index);
  void Opt_LandClass_Click(int index);
  void Chk_Custom_Click();
  void Chk_Fill1x1_Click();
  void Chk_InvertMask_Click();
  bool Alti_Validate();
  bool Layer_Validate();
  bool Texte_Validate();
  bool Texture_Name_Validate(int index);
  void Texture_Name_DblClick(int index);

  void done(int r) override;

 protected:
  bool Ok_Checks() override;
  void Store() override;
  void Remove() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Land_Class_Preview();
  bool unloaded_ = false;
};

void Register_Frm_LOD();

}  // namespace vx
