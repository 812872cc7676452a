#pragma once
// The project parameters. With New_Project = 1 a wizard of three steps (project file; map
// bitmap cut into tiles and calibrated; output names), otherwise the parameters of the open
// project with its file, map and calibration locked. Works on Project_Params_Edit; OK
// commits it and sets Params_Changed.
#include <QDialog>
#include <array>
#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vx {

class Progress_Frame;

class Frm_PPro : public QDialog {
  Q_OBJECT
 public:
  explicit Frm_PPro(QWidget* parent = nullptr);
  ~Frm_PPro() override;

  // Step 1
  QGroupBox* Fram_ParmDeb;
  QLabel* L_NomProjet;
  QLabel* NomProjet;
  QPushButton* Cmd_Next_Projet;
  // Step 2
  QGroupBox* Fram_Carte;
  QLabel* L_Carte;
  QLabel* Carte;
  QPushButton* Cmd_CadCarte;
  QLabel* Label2;  // "NW Point"
  QLabel* Label6;  // "SE Point"
  QLabel* Label5;  // "Lat:"
  QLabel* Label7;  // "Lon:"
  QLabel* L_LatNW;
  QLabel* L_LatNW_Dec;
  QLabel* L_LonNW;
  QLabel* L_LonNW_Dec;
  QLabel* L_LatSE;
  QLabel* L_latSE_Dec;
  QLabel* L_LonSE;
  QLabel* L_LonSE_Dec;
  QPushButton* Cmd_Next_Carte;
  // The map import's progress, over the middle of the map step
  QFrame* Fram_Creat_2500;
  QLabel* LPourCent;
  QLabel* LNbTex;
  QLabel* LTex2500;
  // Step 3
  QGroupBox* Fram_Bgl;
  QLabel* L_NameBgl;
  QLabel* NameBgl;
  // Always available
  QGroupBox* Frame1;
  QLabel* L_NameBglExcl;
  QLabel* NameBglExcl;
  QGroupBox* Fram_LCWC;
  QLabel* Label1;
  QLabel* Dir_LCWC;
  QLabel* Label3;
  QLabel* Dir_Raw;
  QCheckBox* Chk_Dir_Raw;
  QCheckBox* Chk_ReUse_Raw;
  QGroupBox* Frame3;
  QLabel* Label4;
  QLineEdit* Delta_Alt;
  std::array<QRadioButton*, 2> Opt_Meter_Feet{};
  QGroupBox* Frame2;
  QLabel* LDV2Pix;
  QLabel* DV2Pix;
  QLabel* Label12;
  QLabel* LDH2Pix;
  QLabel* DH2Pix;
  QLabel* Label11;
  QGroupBox* Frame5;
  std::array<QRadioButton*, 2> OPt_FS_CFS{};
  QPushButton* Cmd_OK;
  QPushButton* Cmd_Cancel;
  QPushButton* Cmd_Help;

  void Form_Load();
  void Cmd_Next_Projet_Click();
  void Cmd_Next_Carte_Click();
  void Cmd_CadCarte_Click();
  void Cmd_OK_Click();
  void Cmd_Cancel_Click();
  void Cmd_Help_Click();
  void NomProjet_DblClick();
  void Carte_DblClick();
  void NameBgl_DblClick();
  void NameBglExcl_DblClick();
  void Dir_LCWC_DblClick();
  void Dir_Raw_DblClick();
  void Chk_Dir_Raw_Click();
  void Chk_ReUse_Raw_Click();
  void OPt_FS_CFS_Click(int index);
  void Opt_Meter_Feet_Click(int index);
  void Delta_Alt_GotFocus();
  void Delta_Alt_KeyDown(int key_code);
  // false when the text was refused (the focus stays in the box).
  bool Delta_Alt_Validate();

  // The four progress controls as the owner the map import reports to.
  Progress_Frame& Progress();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Calibration_Show();
  // `named_as_written`: the generation writes a file of exactly this name (the exclusion).
  void Bgl_Name_Choose(QLabel* label, std::string& field, bool named_as_written);
  void Folder_Choose(QLabel* label, std::string& field, const char* title_fr, const char* title_us);
  std::unique_ptr<Progress_Frame> progress_;
};

// Registers the dialog as "Frm_PPro" of the seam, and the calibration dialog it opens as
// "Frm_CadBmp".
void Register_Frm_PPro();

}  // namespace vx
