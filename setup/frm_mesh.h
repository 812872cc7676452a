#pragma once
// The re-mesh level: LOD12 to LOD8, with the finest level whose grid spacing still covers
// 7 map pixels advised from the calibration.
#include <QDialog>
#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vx {

class Frm_Mesh : public QDialog {
  Q_OBJECT
 public:
  explicit Frm_Mesh(QWidget* parent = nullptr);

  QGroupBox* Frame1;
  std::array<QRadioButton*, 5> Opt_LodMesh{};
  QLabel* L_Info;
  QLabel* L_Info_Cons;
  QPushButton* Cmd_OK;
  QPushButton* Cmd_Cancel;

  void Form_Load();
  void Opt_LodMesh_Click(int index);
  void Cmd_OK_Click();
  void Cmd_Cancel_Click();
};

// The option the dialog holds for OK; it lasts from one opening to the next.
int16_t Mesh_Lod_Pending();

// Registers the dialog as "Frm_Mesh" of the seam.
void Register_Frm_Mesh();

}  // namespace vx
