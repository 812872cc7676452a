/*
 * Each of three rows holds a latitude and a longitude in one notation. Leaving a box parses its
 * text into Values in decimal degrees. Calculate writes the checked row's stored values into that
 * row's result labels, in the other two notations. Form_Load fills the rows with samples and
 * parses them, so Values match the boxes from the start. Typing in a row checks its option. The
 * options form one exclusive group because they share the dialog as parent.
 */
#include "setup/frm_cvll1.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>

#include "core/coordinates.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/validated_edit.h"
#include "setup/coord_box.h"
#include "widgets/dialog_controls.h"

namespace vx {
namespace {

// Scales to millionths, rounds with Round_Sym and scales back, so decimal results show at most six
// places.
double Micro_Round(double v) { return Round_Sym(v * 1e6) / 1e6; }

// A decimal value as the boxes and labels show it: the user's separator, trimmed.
QString Dec(double v) { return To_Q(Trim_Var(v)); }

}  // namespace

Frm_CvLL1::Frm_CvLL1(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_CvLL1");
  setWindowTitle("Latitude/Longitude Conversion");
  Frame1 = Group(this, "Frame1", "Decimal degrees : -1,12345");
  Frame2 = Group(this, "Frame2", "Degrees, minutes, 1/000 min, N/E; as IGC file :");
  Frame3 = Group(this, "Frame3", "N/E, degrees, minutes, seconds");
  Lat1 = Edit(Frame1, "Lat1");
  Lon1 = Edit(Frame1, "Lon1");
  Lat2 = Edit(Frame2, "Lat2");
  Lon2 = Edit(Frame2, "Lon2");
  Lat3 = Edit(Frame3, "Lat3");
  Lon3 = Edit(Frame3, "Lon3");
  RLat1 = Label(Frame1, "RLat1");
  RLon1 = Label(Frame1, "RLon1");
  RLat1A = Label(Frame1, "RLat1A");
  RLon1A = Label(Frame1, "RLon1A");
  RLat2 = Label(Frame2, "RLat2");
  RLon2 = Label(Frame2, "RLon2");
  RLat2A = Label(Frame2, "RLat2A");
  RLon2A = Label(Frame2, "RLon2A");
  RLat3 = Label(Frame3, "RLat3");
  RLon3 = Label(Frame3, "RLon3");
  RLat3A = Label(Frame3, "RLat3A");
  RLon3A = Label(Frame3, "RLon3A");
  Cmd_Clc = Button(this, "Cmd_Clc", "Calculate");
  Cmd_Cancel = Button(this, "Cmd_Cancel", "Quit");
  Cmd_Help = Button(this, "Cmd_Help", "Help");
  Cmd_Help->setIcon(Help_Icon());

  // Per frame, the captions go on row 0 and the two inputs on row 1. The four result labels take
  // columns 2 and 3 over rows 1 and 2, with the A labels below.
  auto row = [this](QGroupBox* frame, QLineEdit* lat, QLineEdit* lon, QLabel* r_lat, QLabel* r_lon, QLabel* r_lat_a,
                    QLabel* r_lon_a) {
    auto* g = new QGridLayout(frame);
    g->addWidget(new QLabel("Latitude", frame), 0, 0);
    g->addWidget(new QLabel("Longitude", frame), 0, 1);
    g->addWidget(new QLabel("Results :", frame), 0, 2, 1, 2);
    g->addWidget(lat, 1, 0);
    g->addWidget(lon, 1, 1);
    g->addWidget(r_lat, 1, 2);
    g->addWidget(r_lon, 1, 3);
    g->addWidget(r_lat_a, 2, 2);
    g->addWidget(r_lon_a, 2, 3);
    for (QLabel* l : {r_lat, r_lon, r_lat_a, r_lon_a}) l->setMinimumWidth(130);
    (void)this;
  };
  row(Frame1, Lat1, Lon1, RLat1, RLon1, RLat1A, RLon1A);
  row(Frame2, Lat2, Lon2, RLat2, RLon2, RLat2A, RLon2A);
  row(Frame3, Lat3, Lon3, RLat3, RLon3, RLat3A, RLon3A);

  auto* rows = new QGridLayout;
  QGroupBox* frames[3] = {Frame1, Frame2, Frame3};
  for (int i = 0; i < 3; ++i) {
    // One group of three options without captions, one beside each row.
    OptClc[static_cast<std::size_t>(i)] = new QRadioButton(this);
    OptClc[static_cast<std::size_t>(i)]->setObjectName("OptClc");
    rows->addWidget(OptClc[static_cast<std::size_t>(i)], i, 0);
    rows->addWidget(frames[i], i, 1);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Cmd_Clc);
  buttons->addWidget(Cmd_Cancel);
  buttons->addStretch(1);
  buttons->addWidget(Cmd_Help);
  auto* v = new QVBoxLayout(this);
  v->addLayout(rows);
  v->addLayout(buttons);

  boxes_ = {Lat1, Lon1, Lat2, Lon2, Lat3, Lon3};
  for (int i = 0; i < 6; ++i) {
    // These boxes only validate on leaving: no select-all, Enter and Escape do nothing.
    const auto b = static_cast<Box>(i);
    new Validated_Edit(boxes_[static_cast<std::size_t>(i)], {{}, {}, [this, b] { return Box_Validate(b); }});
  }
  // Typing in a row makes it the one Calculate converts.
  for (std::size_t i = 0; i < 6; ++i)
    connect(boxes_[i], &QLineEdit::textEdited, this, [this, i] { OptClc[i / 2]->setChecked(true); });
  connect(Cmd_Clc, &QPushButton::clicked, this, [this] { Cmd_Clc_Click(); });
  connect(Cmd_Cancel, &QPushButton::clicked, this, [this] { Cmd_Cancel_Click(); });
  connect(Cmd_Help, &QPushButton::clicked, this, [this] { Cmd_Help_Click(); });
  Form_Load();
}

void Frm_CvLL1::Form_Load() {
  Lat1->setText(Dec(1.12345));
  Lon1->setText(Dec(1.12345));
  Lat2->setText("0011222N");
  Lon2->setText("00011222E");
  Lat3->setText("N1:1:" + Dec(1.0001));
  Lon3->setText("E2:2:" + Dec(2.0002));
  // The stored values are those of the sample texts, so that Calculate converts what the
  // boxes show.
  Values.fill(0);
  for (int i = 0; i < 6; ++i) Box_Validate(static_cast<Box>(i));
  for (QLabel* l : {RLat1, RLon1, RLat1A, RLon1A, RLat2, RLon2, RLat2A, RLon2A, RLat3, RLon3, RLat3A, RLon3A})
    l->setText(" ");
  // Calculate converts whichever option is checked, so the first row is the one converted until
  // the user types in another row.
  OptClc[0]->setChecked(true);
}

// Parses the box's trimmed text by its notation. On success it stores the degrees in Values and
// returns true. On failure it keeps the previous stored value and returns Coord_Refused's result
// with the notation's message.
bool Frm_CvLL1::Box_Validate(Box b) {
  const std::string text = Trim(From_Q(boxes_[b]->text()));
  std::optional<double> v;
  switch (b) {
    case B_Lat1:
    case B_Lon1: {
      // Within the globe, as the calibration boxes take them.
      const double limit = b == B_Lat1 ? 90 : 180;
      v = Str_To_Dbl(text);
      // The bounds are inclusive, so 90 and -180 pass. Because the test is written as a negation,
      // it also refuses NaN, since every comparison with NaN is false.
      if (v && !(*v >= -limit && *v <= limit)) v.reset();
      break;
    }
    case B_Lat2: v = Parse_Igc_Lat(text); break;
    case B_Lon2: v = Parse_Igc_Lon(text); break;
    case B_Lat3:
    case B_Lon3: {
      double parsed = 0;
      // err starts as an error, so a value is accepted only when the parser reports 0.
      int16_t err = 1;
      if (b == B_Lat3)
        Parse_Lat_DMS(text, parsed, err);
      else
        Parse_Lon_DMS(text, parsed, err);
      if (err == 0) v = parsed;
      break;
    }
  }
  if (!v) {
    const bool lat = b == B_Lat1 || b == B_Lat2 || b == B_Lat3;
    // The message depends on the notation. Decimal boxes name their limit, 90 or 180; IGC and DMS
    // boxes say whether a latitude or a longitude was expected.
    return Coord_Refused(b == B_Lat1 || b == B_Lon1 ? Decimal_Degrees_Taken(lat ? 90 : 180)
                          : b == B_Lat2 || b == B_Lon2 ? Igc_Taken(lat)
                                                       : Dms_Taken(lat));
  }
  Values[b] = *v;
  return true;
}

bool Frm_CvLL1::Lat1_Validate() { return Box_Validate(B_Lat1); }
bool Frm_CvLL1::Lon1_Validate() { return Box_Validate(B_Lon1); }
bool Frm_CvLL1::Lat2_Validate() { return Box_Validate(B_Lat2); }
bool Frm_CvLL1::Lon2_Validate() { return Box_Validate(B_Lon2); }
bool Frm_CvLL1::Lat3_Validate() { return Box_Validate(B_Lat3); }
bool Frm_CvLL1::Lon3_Validate() { return Box_Validate(B_Lon3); }

// Reads the stored values, not the box text, so a box whose last text was refused is converted
// with its last accepted value.
void Frm_CvLL1::Cmd_Clc_Click() {
  if (OptClc[0]->isChecked()) {
    const double lat = Values[B_Lat1], lon = Values[B_Lon1];
    // Row 1, from decimal degrees: DMS on the first line, degrees and minutes on the A line.
    RLat1->setText(To_Q(Format_Lat_DMS(lat)));
    RLon1->setText(To_Q(Format_Lon_DMS(lon)));
    RLat1A->setText(To_Q(Format_Lat_DM(lat)));
    RLon1A->setText(To_Q(Format_Lon_DM(lon)));
  } else if (OptClc[1]->isChecked()) {
    const double lat = Values[B_Lat2], lon = Values[B_Lon2];
    RLat2->setText(To_Q(Format_Lat_DMS(lat)));
    RLon2->setText(To_Q(Format_Lon_DMS(lon)));
    // Row 2, from the IGC fields: DMS on the first line, rounded decimal degrees below.
    RLat2A->setText(Dec(Micro_Round(lat)));
    RLon2A->setText(Dec(Micro_Round(lon)));
  } else if (OptClc[2]->isChecked()) {
    const double lat = Values[B_Lat3], lon = Values[B_Lon3];
    // Row 3, from DMS: rounded decimal degrees on the first line, degrees and minutes below.
    RLat3->setText(Dec(Micro_Round(lat)));
    RLon3->setText(Dec(Micro_Round(lon)));
    RLat3A->setText(To_Q(Format_Lat_DM(lat)));
    RLon3A->setText(To_Q(Format_Lon_DM(lon)));
  }
}

void Frm_CvLL1::Cmd_Cancel_Click() { reject(); }

void Frm_CvLL1::Cmd_Help_Click() {}

void Frm_CvLL1::keyPressEvent(QKeyEvent* e) {
  // Enter is swallowed so it never presses a default button or closes the dialog. Other keys,
  // Escape among them, keep QDialog's handling.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(e);
}

void Register_Frm_CvLL1() { Register_Modal<Frm_CvLL1>("Frm_CvLL1"); }

}  // namespace vx
