#pragma once
// The calibration correction: new degrees for the two calibration points of the open
// project. The points keep their map pixels; OK recomputes the calibration and re-keys
// every cell-keyed record so that it stays over the same part of the map.
#include <QDialog>
#include <array>

#include "setup/coord_box.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class Frm_ModCad : public QDialog {
  Q_OBJECT
 public:
  explicit Frm_ModCad(QWidget* parent = nullptr);

  QLineEdit* NWLatDec;
  QLineEdit* NWLonDec;
  QLineEdit* SELatDec;
  QLineEdit* SELonDec;
  QLabel* LNWLat;
  QLabel* LNWLon;
  QLabel* LSELat;
  QLabel* LSELon;
  QLabel* Label5;  // "NW"
  QLabel* Label6;  // "SE"
  QLabel* Label3;  // "Lat:" of the NW point
  QLabel* Label4;  // "Lon:" of the NW point
  QLabel* Label1;  // "Lat:" of the SE point
  QLabel* Label2;  // "Lon:" of the SE point
  QPushButton* Cmd_OK;
  QPushButton* Cmd_Cancel;

  void Form_Load();
  void Frm_ModCad_Aff_Coord();
  void Cmd_OK_Click();
  void Cmd_Cancel_Click();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  enum Coord { NW_Lat, NW_Lon, SE_Lat, SE_Lon };
  std::array<Coord_Box, 4> coords_{};
};

// Registers the dialog as "Frm_ModCad" of the seam.
void Register_Frm_ModCad();

}  // namespace vx
