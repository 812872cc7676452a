#pragma once
// A calculator that converts a latitude and a longitude between decimal degrees, the
// fixed-width fields of flight-recorder files (DDMMmmmN / DDDMMmmmE) and degrees,
// minutes and seconds (N45:30:12.5). It reads and changes nothing of the project.
#include <QDialog>
#include <array>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vx {

class Frm_CvLL1 : public QDialog {
  Q_OBJECT
 public:
  explicit Frm_CvLL1(QWidget* parent = nullptr);

  QGroupBox *Frame1, *Frame2, *Frame3;
  std::array<QRadioButton*, 3> OptClc{};
  QLineEdit *Lat1, *Lon1, *Lat2, *Lon2, *Lat3, *Lon3;
  QLabel *RLat1, *RLon1, *RLat1A, *RLon1A;
  QLabel *RLat2, *RLon2, *RLat2A, *RLon2A;
  QLabel *RLat3, *RLon3, *RLat3A, *RLon3A;
  QPushButton *Cmd_Clc, *Cmd_Cancel, *Cmd_Help;

  void Form_Load();
  bool Lat1_Validate();
  bool Lon1_Validate();
  bool Lat2_Validate();
  bool Lon2_Validate();
  bool Lat3_Validate();
  bool Lon3_Validate();
  void Cmd_Clc_Click();
  void Cmd_Cancel_Click();
  void Cmd_Help_Click();

  // The stored values of the six boxes (decimal degrees), in the order above.
  std::array<double, 6> Values{};

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  enum Box { B_Lat1, B_Lon1, B_Lat2, B_Lon2, B_Lat3, B_Lon3 };
  bool Box_Validate(Box b);
  std::array<QLineEdit*, 6> boxes_{};
};

// Registers the dialog as "Frm_CvLL1" of the seam.
void Register_Frm_CvLL1();

}  // namespace vx
