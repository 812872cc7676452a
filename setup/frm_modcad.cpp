/*
 * Edits the degrees of the two calibration points of the open project and, on OK, hands them to
 * Calibration_Correct. Form_Load saves the current degrees in the Old_Cal_ fields, copies them
 * into St.Project_Params_Edit and fills the boxes. Each box then writes only to that edit block
 * through its Coord_Box entry, and the degree-minute-second labels are drawn from the same block.
 * The dialog closes only when the correction succeeds; otherwise it leaves a message and stays
 * open.
 */
#include "setup/frm_modcad.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/calibration.h"
#include "core/coordinates.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/state.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/validated_edit.h"
#include "widgets/dialog_controls.h"

namespace vx {

Frm_ModCad::Frm_ModCad(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_ModCad");
  NWLatDec = Edit(this, "NWLatDec");
  NWLonDec = Edit(this, "NWLonDec");
  SELatDec = Edit(this, "SELatDec");
  SELonDec = Edit(this, "SELonDec");
  LNWLat = Label(this, "LNWLat");
  LNWLon = Label(this, "LNWLon");
  LSELat = Label(this, "LSELat");
  LSELon = Label(this, "LSELon");
  Label5 = Label(this, "Label5", "NW");
  Label6 = Label(this, "Label6", "SE");
  Label3 = Label(this, "Label3", "Lat:");
  Label4 = Label(this, "Label4", "Lon:");
  Label1 = Label(this, "Label1", "Lat:");
  Label2 = Label(this, "Label2", "Lon:");
  Cmd_OK = Button(this, "Cmd_OK", "OK");
  Cmd_Cancel = Button(this, "Cmd_Cancel", "Cancel");
  for (QLabel* l : {Label5, Label6}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  for (QLabel* l : {LNWLat, LNWLon, LSELat, LSELon}) l->setMinimumWidth(130);

  // The NW group stands above the SE group.
  auto* grid = new QGridLayout;
  // Puts a point's title across three columns, with its latitude row and longitude row beneath it.
  // Each row is a caption, a decimal box and a DMS label.
  auto group = [grid](int row, QLabel* title, QLabel* lat_cap, QLineEdit* lat, QLabel* lat_dms, QLabel* lon_cap,
                      QLineEdit* lon, QLabel* lon_dms) {
    grid->addWidget(title, row, 0, 1, 3);
    grid->addWidget(lat_cap, row + 1, 0);
    grid->addWidget(lat, row + 1, 1);
    grid->addWidget(lat_dms, row + 1, 2);
    grid->addWidget(lon_cap, row + 2, 0);
    grid->addWidget(lon, row + 2, 1);
    grid->addWidget(lon_dms, row + 2, 2);
  };
  group(0, Label5, Label3, NWLatDec, LNWLat, Label4, NWLonDec, LNWLon);
  // Row 3 is left empty as a gap between the two groups.
  grid->setRowMinimumHeight(3, 10);
  group(4, Label6, Label1, SELatDec, LSELat, Label2, SELonDec, LSELon);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Cmd_OK);
  buttons->addWidget(Cmd_Cancel);
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addSpacing(8);
  v->addLayout(buttons);

  // Each entry binds a box to its DMS label and to the edit-block member it writes, with 90 as the
  // bound for latitudes and 180 for longitudes. The last flag is set only for latitudes.
  coords_[NW_Lat] = {NWLatDec, LNWLat, &T_Project_Params::Cal_NW_Lat, 90, true};
  coords_[NW_Lon] = {NWLonDec, LNWLon, &T_Project_Params::Cal_NW_Lon, 180, false};
  coords_[SE_Lat] = {SELatDec, LSELat, &T_Project_Params::Cal_SE_Lat, 90, true};
  coords_[SE_Lon] = {SELonDec, LSELon, &T_Project_Params::Cal_SE_Lon, 180, false};
  // Each lambda captures its own copy of the entry, so the handlers do not refer back to coords_.
  for (const Coord_Box& b : coords_) {
    new Validated_Edit(b.Box, {[b] { Coord_Box_Got_Focus(b); }, [b](int k) { Coord_Box_Key_Down(b, k); },
                               [b] { return Coord_Box_Validate(b); }});
  }
  connect(Cmd_OK, &QPushButton::clicked, this, [this] { Cmd_OK_Click(); });
  connect(Cmd_Cancel, &QPushButton::clicked, this, [this] { Cmd_Cancel_Click(); });
  Form_Load();
}

void Frm_ModCad::Form_Load() {
  setWindowTitle(Tr("Points NW/SE carte", "NW/SE point map"));
  St.Old_Cal_NW_Lat = St.Cal_NW_Lat;
  St.Old_Cal_NW_Lon = St.Cal_NW_Lon;
  St.Old_Cal_SE_Lat = St.Cal_SE_Lat;
  St.Old_Cal_SE_Lon = St.Cal_SE_Lon;
  T_Project_Params& e = St.Project_Params_Edit;
  e.Cal_NW_Lat = St.Cal_NW_Lat;
  e.Cal_NW_Lon = St.Cal_NW_Lon;
  e.Cal_SE_Lat = St.Cal_SE_Lat;
  e.Cal_SE_Lon = St.Cal_SE_Lon;
  // Boxes are filled only after the edit block holds the current degrees, since each box shows its
  // member of that block.
  for (const Coord_Box& b : coords_) Coord_Box_Show(b);
  Frm_ModCad_Aff_Coord();
}

void Frm_ModCad::Frm_ModCad_Aff_Coord() {
  const T_Project_Params& e = St.Project_Params_Edit;
  LNWLat->setText(To_Q(Format_Lat_DMS(e.Cal_NW_Lat)));
  LNWLon->setText(To_Q(Format_Lon_DMS(e.Cal_NW_Lon)));
  LSELat->setText(To_Q(Format_Lat_DMS(e.Cal_SE_Lat)));
  LSELon->setText(To_Q(Format_Lon_DMS(e.Cal_SE_Lon)));
}

void Frm_ModCad::Cmd_OK_Click() {
  const T_Project_Params& e = St.Project_Params_Edit;
  // Degree and pixel inconsistencies share one message. In every refused case accept is not
  // called, so the user can correct the boxes and press OK again.
  switch (Calibration_Correct(e.Cal_NW_Lat, e.Cal_NW_Lon, e.Cal_SE_Lat, e.Cal_SE_Lon)) {
    case Cal_Correct_Result::Done:
      // The date-line notice is only information: the dialog still closes, with the correction
      // done.
      if (Map_Past_Date_Line(St)) St.Msg_Answer = Msg(msg::Map_Past_Date_Line);
      accept();
      return;
    case Cal_Correct_Result::Degrees_Inconsistent:
    case Cal_Correct_Result::Pixels_Inconsistent: St.Msg_Answer = Msg(msg::Cal_Points_Inconsistent); return;
    case Cal_Correct_Result::Off_World: St.Msg_Answer = Msg(msg::Cells_Off_World); return;
  }
}

void Frm_ModCad::Cmd_Cancel_Click() { reject(); }

void Frm_ModCad::keyPressEvent(QKeyEvent* e) {
  // Enter validates the box it is typed in and presses no button.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(e);
}

void Register_Frm_ModCad() { Register_Modal<Frm_ModCad>("Frm_ModCad"); }

}  // namespace vx
