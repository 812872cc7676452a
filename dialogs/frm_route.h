#pragma once
// The object attribute dialog: five pages over one working record, Attr_Edit. The caller
// sets Route_Result to 1 (and, for an existing object, fills Attr_Exchange); OK copies
// Attr_Edit into Attr_Exchange and sets Route_Result to 0; Cancel changes neither.
#include <QDialog>
#include <array>
#include <cstdint>

#include "core/route_rules.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vx {

class Picture_Box;

class Frm_Route : public QDialog {
  Q_OBJECT
 public:
  explicit Frm_Route(QWidget* parent = nullptr);
  ~Frm_Route() override;

  QTabWidget* SSTb;
  // Main
  QLineEdit* Text_Ref;
  QLabel* Label11;
  QPushButton* Cmd_Read;
  QPushButton* Cmd_Save;
  QLineEdit* Text_Rt;
  QLabel* LText_Rt;
  QGroupBox* Lfrm_SurfShore;
  std::array<QRadioButton*, 4> Opt_SurfShore;
  QLineEdit* Imbrication;
  QLabel* LImbric;
  QLineEdit* Alt_Coast;
  QLabel* LAlt_Coast;
  QGroupBox* Fram_Type_Poly;
  std::array<QRadioButton*, 3> Opt_LWM_VTP2;
  QGroupBox* Fram_Layer_VTP12;
  QLineEdit* Layer_Vtp2;
  QLabel* Label2;
  // Lines
  QGroupBox* Fram_Line;
  QComboBox* Cmbo;
  QCheckBox* Chk_LandOnRight;
  QCheckBox* Chk_FermerLine;
  QLineEdit* Largeur;
  QLabel* LLargeur;
  QLineEdit* Layer;
  QLabel* Label1;
  QCheckBox* Chk_Vtp1_Line;
  QGroupBox* Frame8;
  QCheckBox* Chk_Effil_Deb;
  QCheckBox* Chk_Effil_Fin;
  QLabel* LWaves;
  QLabel* Label18;
  QGroupBox* Frame3;
  QCheckBox* Chk_Line_Night;
  QCheckBox* Chk_Drive_Right;
  QLineEdit* LayerScasm;
  QLabel* Label10;
  Picture_Box* PicLine;
  // LWM
  QGroupBox* Frame2;
  QGroupBox* Frame4;
  std::array<QRadioButton*, 2> Opt_Attrib;
  QLineEdit* Alti;
  QLabel* L_AltI;
  // VTP1 Polys
  std::array<QRadioButton*, 2> Opt_VTP1_SpecNor;
  QGroupBox* Frame9;
  QCheckBox* Chk_Flip_VTP1Texture;
  std::array<QRadioButton*, 2> Opt_LandClass_1;
  QComboBox* Cbo_LC_1;
  QLabel* LAutogen1;
  QGroupBox* Frame10;
  std::array<QLineEdit*, 6> Texture_Name_1;
  QGroupBox* Frame6;
  QLabel* L_VTP1_Poly;
  Picture_Box* Pic_1;
  // VTP2 Polys
  QGroupBox* Frame1;
  std::array<QRadioButton*, 2> Opt_LandClass;
  QComboBox* Cbo_LC;
  QLabel* LAutogen;
  QGroupBox* Frame5;
  std::array<QLineEdit*, 6> Texture_Name;
  Picture_Box* Pic;
  // Every page: index 0 on "Main", 1 to 4 on the other pages
  std::array<QPushButton*, 5> Cmd_OK;
  std::array<QPushButton*, 5> Cmd_Cancel;
  std::array<QPushButton*, 5> Cmd_Help;

  void Form_Load();
  void Form_Unload();
  void Frm_Route_PrepaDisplay();
  void Frm_Route_EnableDisable();
  void Frm_Route_Display_Line(Picture_Box* pic, int16_t n);

  void Cmd_OK_Click();
  void Cmd_Cancel_Click();
  void Cmd_Help_Click() {}
  void Opt_Attrib_Click(int index);
  void Opt_VTP1_SpecNor_Click(int index);
  void Opt_LWM_VTP2_Click(int index);
  void Opt_SurfShore_Click(int index);
  void Opt_LandClass_Click(int index);
  void Opt_LandClass_1_Click(int index);
  void Cbo_LC_Click();
  void Cbo_LC_1_Click();
  void Cmbo_Click();
  void Cmd_Read_Click();
  void Cmd_Save_Click();

  // Text boxes (got-focus, key-down and validate of each box of the record's scalars).
  bool Box_Validate(Route_Box box);
  void Box_Key_Down(Route_Box box, int key);
  QLineEdit* Box_Edit(Route_Box box) const;
  // Texture-name boxes: array 0 is Texture_Name, 1 is Texture_Name_1.
  bool Texture_Name_Validate(int array, int k);
  void Texture_Name_Key_Down(int array, int k, int key);
  void Texture_Name_DblClick(int k);

  void done(int r) override;

 private:
  void Build_Pages();
  void Apply_Captions();
  void Load_Lists();
  void Select_From_Record();
  void LC_Clicked(QComboBox* clicked, QComboBox* other);
  void LC_Preview(int index);
  void Land_Class_Option(int index, std::array<QRadioButton*, 2>& other);
  bool Refuse_Char(const std::string& bad);
  bool Refuse();
  void Select(QButtonGroup* group, int index);

  QButtonGroup* grp_surf_;
  QButtonGroup* grp_lwm_;
  QButtonGroup* grp_attrib_;
  QButtonGroup* grp_spec_nor_;
  QButtonGroup* grp_lc_;
  QButtonGroup* grp_lc_1_;
  bool unloaded_ = false;
};

// Registers the dialog as "Frm_Route", its preset chooser as "Frm_Ref" and the texture
// finder as "Frm_LBmp".
void Register_Frm_Route();

}  // namespace vx
