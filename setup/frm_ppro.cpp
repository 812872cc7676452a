/*
 * Collects the parameters of a project, either as a three-step wizard for a new project
 * (St.New_Project == 1) or as an editor for the open one. In the wizard, step one names the
 * project file. Step two picks the map, cuts it into tiles and calibrates it through Frm_CadBmp,
 * and only then do the BGL and folder fields open. In edit mode the first two steps stay disabled.
 * Every control writes into St.Project_Params_Edit, which Form_Load fills from St. OK checks the
 * required entries and copies the edit block back, copying the file, map and calibration only for
 * a new project. A progress overlay, centred in the map step, reports the tile import.
 */
#include "setup/frm_ppro.h"

#include "widgets/dialog_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QRegularExpression>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "core/calibration.h"
#include "core/chooser_start.h"
#include "core/coordinates.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "imaging/file_io.h"
#include "imaging/map_import.h"
#include "platform/qt/progress_frame.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/validated_edit.h"
#include "platform/ui/ui.h"
#include "setup/frm_cadbmp.h"

namespace vx {
namespace {

// The error_code form reports a path that cannot be examined as absent, instead of throwing.
bool Path_Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// A path field: a white label, text on the right so that the end of a long path shows.
QLabel* Path_Label(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l->setMinimumWidth(380);
  // With the width policy set to Ignored, a long path does not widen the dialog; the label takes
  // whatever width the layout gives it.
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  l->setMinimumHeight(l->fontMetrics().height() + 6);
  return l;
}

// The map's size from a header the program can cut into tiles: a positive width and height
// (bottom-up rows), every pixel row inside the file, a tile grid that 16-bit numbers count.
bool Map_Size_Read(const std::string& path, int32_t& width, int32_t& height) {
  Mapped_File f;
  Map_Bmp_Info info;
  // On any failure, width and height are left untouched.
  if (!f.Open(path) || Map_Bmp_Read_Headers(f.Bytes(), St.Tile_Size, info) != Bmp_Fault::None) return false;
  // A negative height marks a top-down bitmap, which this check refuses along with a zero size.
  if (info.Info.biWidth <= 0 || info.Info.biHeight <= 0) return false;
  width = info.Info.biWidth;
  height = info.Info.biHeight;
  return true;
}

}  // namespace

// Builds all three steps at once. Form_Load, called last, decides which steps are enabled and what
// they show.
Frm_PPro::Frm_PPro(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_PPro");

  // Step 1: the project file.
  Fram_ParmDeb = Group(this, "Fram_ParmDeb");
  L_NomProjet = Label(Fram_ParmDeb, "L_NomProjet");
  NomProjet = Path_Label(Fram_ParmDeb, "NomProjet");
  Cmd_Next_Projet = Button(Fram_ParmDeb, "Cmd_Next_Projet");
  {
    auto* g = new QGridLayout(Fram_ParmDeb);
    g->addWidget(L_NomProjet, 0, 0);
    g->addWidget(NomProjet, 0, 1);
    g->addWidget(Cmd_Next_Projet, 1, 2);
    g->setColumnStretch(1, 1);
  }

  // Step 2: the map and its calibration.
  Fram_Carte = Group(this, "Fram_Carte");
  L_Carte = Label(Fram_Carte, "L_Carte");
  Carte = Path_Label(Fram_Carte, "Carte");
  Cmd_CadCarte = Button(Fram_Carte, "Cmd_CadCarte");
  Label2 = Label(Fram_Carte, "Label2", "NW Point");
  Label6 = Label(Fram_Carte, "Label6", "SE Point");
  Label5 = Label(Fram_Carte, "Label5", "Lat:");
  Label7 = Label(Fram_Carte, "Label7", "Lon:");
  L_LatNW = Label(Fram_Carte, "L_LatNW");
  L_LatNW_Dec = Label(Fram_Carte, "L_LatNW_Dec");
  L_LonNW = Label(Fram_Carte, "L_LonNW");
  L_LonNW_Dec = Label(Fram_Carte, "L_LonNW_Dec");
  L_LatSE = Label(Fram_Carte, "L_LatSE");
  L_latSE_Dec = Label(Fram_Carte, "L_latSE_Dec");
  L_LonSE = Label(Fram_Carte, "L_LonSE");
  L_LonSE_Dec = Label(Fram_Carte, "L_LonSE_Dec");
  Cmd_Next_Carte = Button(Fram_Carte, "Cmd_Next_Carte");
  {
    auto* v = new QVBoxLayout(Fram_Carte);
    auto* top = new QHBoxLayout;
    top->addWidget(L_Carte);
    top->addWidget(Carte, 1);
    v->addLayout(top);
    auto* cal = new QHBoxLayout;
    cal->addWidget(Cmd_CadCarte);
    cal->addStretch(1);
    v->addLayout(cal);
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(14);
    g->addWidget(Label2, 0, 1, 1, 2);
    g->addWidget(Label6, 0, 3, 1, 2);
    g->addWidget(Label5, 1, 0);
    g->addWidget(L_LatNW, 1, 1);
    g->addWidget(L_LatNW_Dec, 1, 2);
    g->addWidget(L_LatSE, 1, 3);
    g->addWidget(L_latSE_Dec, 1, 4);
    g->addWidget(Label7, 2, 0);
    g->addWidget(L_LonNW, 2, 1);
    g->addWidget(L_LonNW_Dec, 2, 2);
    g->addWidget(L_LonSE, 2, 3);
    g->addWidget(L_LonSE_Dec, 2, 4);
    for (QLabel* l : {L_LatNW, L_LatNW_Dec, L_LonNW, L_LonNW_Dec, L_LatSE, L_latSE_Dec, L_LonSE, L_LonSE_Dec})
      l->setMinimumWidth(110);
    g->setColumnStretch(5, 1);
    v->addLayout(g);
    auto* next = new QHBoxLayout;
    next->addStretch(1);
    next->addWidget(Cmd_Next_Carte);
    v->addLayout(next);
  }
  // Lies over the middle of the map step, outside its layout; hidden until an import.
  Fram_Creat_2500 = new QFrame(Fram_Carte);
  Fram_Creat_2500->setObjectName("Fram_Creat_2500");
  Fram_Creat_2500->setFrameStyle(QFrame::Box | QFrame::Plain);
  Fram_Creat_2500->setAutoFillBackground(true);
  {
    QPalette pal = Fram_Creat_2500->palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    Fram_Creat_2500->setPalette(pal);
  }
  LTex2500 = Label(Fram_Creat_2500, "LTex2500");
  LPourCent = Label(Fram_Creat_2500, "LPourCent");
  LNbTex = Label(Fram_Creat_2500, "LNbTex");
  {
    auto* v = new QVBoxLayout(Fram_Creat_2500);
    v->addWidget(LTex2500, 0, Qt::AlignHCenter);
    auto* h = new QHBoxLayout;
    h->addWidget(LNbTex);
    h->addStretch(1);
    h->addWidget(LPourCent);
    v->addLayout(h);
  }
  // The size is fixed because eventFilter centres the overlay from this width and height.
  Fram_Creat_2500->setFixedSize(320, 70);
  Fram_Creat_2500->hide();
  // Resize and Show events of the map step reach eventFilter, which re-centres the overlay.
  Fram_Carte->installEventFilter(this);
  // The frame and its three labels go to the progress object that Progress() hands to the import.
  progress_ = std::make_unique<Progress_Frame>(Fram_Creat_2500, LTex2500, LPourCent, LNbTex);

  // Step 3 and the fields of every step.
  Fram_Bgl = Group(this, "Fram_Bgl");
  L_NameBgl = Label(Fram_Bgl, "L_NameBgl");
  NameBgl = Path_Label(Fram_Bgl, "NameBgl");
  {
    auto* h = new QHBoxLayout(Fram_Bgl);
    h->addWidget(L_NameBgl);
    h->addWidget(NameBgl, 1);
  }
  Frame1 = Group(this, "Frame1", "Exclude Bgls");
  L_NameBglExcl = Label(Frame1, "L_NameBglExcl");
  NameBglExcl = Path_Label(Frame1, "NameBglExcl");
  {
    auto* h = new QHBoxLayout(Frame1);
    h->addWidget(L_NameBglExcl);
    h->addWidget(NameBglExcl, 1);
  }
  Fram_LCWC = Group(this, "Fram_LCWC");
  Label1 = Label(Fram_LCWC, "Label1", "Directory Bgl :");
  Dir_LCWC = Path_Label(Fram_LCWC, "Dir_LCWC");
  Label3 = Label(Fram_LCWC, "Label3", "Directory Raw :");
  Dir_Raw = Path_Label(Fram_LCWC, "Dir_Raw");
  Chk_Dir_Raw = new QCheckBox(Fram_LCWC);
  Chk_Dir_Raw->setObjectName("Chk_Dir_Raw");
  Chk_ReUse_Raw = new QCheckBox(Fram_LCWC);
  Chk_ReUse_Raw->setObjectName("Chk_ReUse_Raw");
  {
    auto* g = new QGridLayout(Fram_LCWC);
    g->addWidget(Label1, 0, 0);
    g->addWidget(Dir_LCWC, 0, 1);
    g->addWidget(Label3, 1, 0);
    g->addWidget(Dir_Raw, 1, 1);
    g->addWidget(Chk_Dir_Raw, 2, 1);
    g->addWidget(Chk_ReUse_Raw, 3, 1);
    g->setColumnStretch(1, 1);
  }

  Frame3 = Group(this, "Frame3", "Re-Mesh");
  Label4 = Label(Frame3, "Label4", "Delta altitude :");
  Delta_Alt = new QLineEdit(Frame3);
  Delta_Alt->setObjectName("Delta_Alt");
  Delta_Alt->setMaximumWidth(90);
  for (std::size_t i = 0; i < 2; ++i) {
    Opt_Meter_Feet[i] = new QRadioButton(Frame3);
    Opt_Meter_Feet[i]->setObjectName("Opt_Meter_Feet");
  }
  {
    auto* g = new QGridLayout(Frame3);
    g->addWidget(Label4, 0, 0);
    g->addWidget(Delta_Alt, 0, 1);
    g->addWidget(Opt_Meter_Feet[0], 1, 0);
    g->addWidget(Opt_Meter_Feet[1], 1, 1);
  }
  Frame2 = Group(this, "Frame2");
  LDV2Pix = Label(Frame2, "LDV2Pix");
  DV2Pix = Label(Frame2, "DV2Pix");
  Label12 = Label(Frame2, "Label12", "(m)");
  LDH2Pix = Label(Frame2, "LDH2Pix");
  DH2Pix = Label(Frame2, "DH2Pix");
  Label11 = Label(Frame2, "Label11", "(m)");
  for (QLabel* l : {DV2Pix, DH2Pix}) {
    l->setMinimumWidth(70);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  {
    auto* g = new QGridLayout(Frame2);
    g->addWidget(LDV2Pix, 0, 0);
    g->addWidget(DV2Pix, 0, 1);
    g->addWidget(Label12, 0, 2);
    g->addWidget(LDH2Pix, 1, 0);
    g->addWidget(DH2Pix, 1, 1);
    g->addWidget(Label11, 1, 2);
  }
  Frame5 = Group(this, "Frame5", "FS/CFS");
  OPt_FS_CFS[0] = new QRadioButton("FS2002", Frame5);
  OPt_FS_CFS[1] = new QRadioButton("CFS2", Frame5);
  {
    auto* v = new QVBoxLayout(Frame5);
    for (QRadioButton* r : OPt_FS_CFS) {
      r->setObjectName("OPt_FS_CFS");
      v->addWidget(r);
    }
  }

  Cmd_OK = Button(this, "Cmd_OK", "OK");
  Cmd_Cancel = Button(this, "Cmd_Cancel", "Cancel");
  Cmd_Help = Button(this, "Cmd_Help");
  Cmd_Help->setIcon(Help_Icon());

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Frame3);
  bottom->addWidget(Frame2);
  bottom->addWidget(Frame5);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Cmd_OK);
  buttons->addWidget(Cmd_Cancel);
  buttons->addStretch(1);
  buttons->addWidget(Cmd_Help);
  auto* v = new QVBoxLayout(this);
  v->addWidget(Fram_ParmDeb);
  v->addWidget(Fram_Carte);
  v->addWidget(Fram_Bgl);
  v->addWidget(Frame1);
  v->addWidget(Fram_LCWC);
  v->addLayout(bottom);
  v->addLayout(buttons);

  // Tab reaches each path field; Space, Enter or a double-click opens its chooser.
  Chooser_Field(NomProjet, [this] { NomProjet_DblClick(); });
  Chooser_Field(Carte, [this] { Carte_DblClick(); });
  Chooser_Field(NameBgl, [this] { NameBgl_DblClick(); });
  Chooser_Field(NameBglExcl, [this] { NameBglExcl_DblClick(); });
  Chooser_Field(Dir_LCWC, [this] { Dir_LCWC_DblClick(); });
  Chooser_Field(Dir_Raw, [this] { Dir_Raw_DblClick(); });
  connect(Cmd_Next_Projet, &QPushButton::clicked, this, [this] { Cmd_Next_Projet_Click(); });
  connect(Cmd_Next_Carte, &QPushButton::clicked, this, [this] { Cmd_Next_Carte_Click(); });
  connect(Cmd_CadCarte, &QPushButton::clicked, this, [this] { Cmd_CadCarte_Click(); });
  connect(Cmd_OK, &QPushButton::clicked, this, [this] { Cmd_OK_Click(); });
  connect(Cmd_Cancel, &QPushButton::clicked, this, [this] { Cmd_Cancel_Click(); });
  connect(Cmd_Help, &QPushButton::clicked, this, [this] { Cmd_Help_Click(); });
  // Setting these from code runs their handlers too, as the user's click does.
  connect(Chk_Dir_Raw, &QCheckBox::toggled, this, [this] { Chk_Dir_Raw_Click(); });
  connect(Chk_ReUse_Raw, &QCheckBox::toggled, this, [this] { Chk_ReUse_Raw_Click(); });
  for (int i = 0; i < 2; ++i) {
    connect(Opt_Meter_Feet[static_cast<std::size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) Opt_Meter_Feet_Click(i);
    });
    connect(OPt_FS_CFS[static_cast<std::size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) OPt_FS_CFS_Click(i);
    });
  }
  // The three handlers are given for focus, key presses and validation of the altitude box.
  new Validated_Edit(Delta_Alt, {[this] { Delta_Alt_GotFocus(); }, [this](int key) { Delta_Alt_KeyDown(key); },
                                 [this] { return Delta_Alt_Validate(); }});
  // Tab in reading order: each step's field, then its button, then the fields below.
  QWidget* const order[] = {NomProjet,         Cmd_Next_Projet,   Carte,         Cmd_CadCarte,  Cmd_Next_Carte,
                            NameBgl,           NameBglExcl,       Dir_LCWC,      Dir_Raw,       Chk_Dir_Raw,
                            Chk_ReUse_Raw,     Delta_Alt,         Opt_Meter_Feet[0], Opt_Meter_Feet[1],
                            OPt_FS_CFS[0],     OPt_FS_CFS[1],     Cmd_OK,        Cmd_Cancel,    Cmd_Help};
  // Chains each widget to the next one: 19 widgets give 18 setTabOrder calls.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  Form_Load();
}

Frm_PPro::~Frm_PPro() = default;

// Valid for the dialog's whole life, since progress_ is made in the constructor.
Progress_Frame& Frm_PPro::Progress() { return *progress_; }

void Frm_PPro::Form_Load() {
  // New_Project selects the title, the reset below and which steps are open.
  const bool wizard = St.New_Project == 1;
  setWindowTitle(wizard ? Tr("Nouveau Projet", "New File")
                        : Tr("Modification paramètres de ", "Parameters modification for ") + To_Q(St.Project_File));
  Fram_ParmDeb->setTitle(Tr("Paramètres du projet", "Project parameters"));
  L_NomProjet->setText(Tr("Projet:", "Project:"));
  Cmd_Next_Projet->setText(Tr("Suivant", "Next"));
  Fram_Carte->setTitle(Tr("Carte", "Map"));
  L_Carte->setText(Tr("Carte:", "Map:"));
  Cmd_CadCarte->setText(Tr("Coordonnées NW/SE dans la carte", "NW/SE coordinates in the map"));
  Cmd_Next_Carte->setText(Tr("Suite", "Next"));
  Fram_Bgl->setTitle(Tr("Fill/Polys LWM-VTP/Lignes Bgls", "Fill/Polys LWM-VTP/Lines Bgls"));
  L_NameBgl->setText(Tr("Nom bgl:", "Bgl name:"));
  L_NameBglExcl->setText(Tr("Nom bgl:", "Bgl name:"));
  Fram_LCWC->setTitle(Tr("LC et WC Bgls", "LC and WC Bgls"));
  Chk_Dir_Raw->setText(Tr("Utiliser le fichier .raw general", "Use .raw general file"));
  Chk_ReUse_Raw->setText(Tr("Mettre à jour le fichier .raw general", "Update .raw general file"));
  LDH2Pix->setText(Tr("Dist. horiz. entre 2 pixels", "Horiz. dist. between 2 pixels"));
  LDV2Pix->setText(Tr("Dist. vert. entre 2 pixels", "Vert. dist. between 2 pixels"));
  Opt_Meter_Feet[0]->setText(Tr("Mètres", "Meters"));
  Opt_Meter_Feet[1]->setText(Tr("Pieds", "Feet"));

  if (!wizard) {
    // Editing keeps the project file, map and calibration as they are, because OK copies those
    // back only in the wizard.
    Fram_ParmDeb->setEnabled(false);
    Fram_Carte->setEnabled(false);
    Fram_Bgl->setEnabled(true);
  } else {
    // A new project starts from these; the committed tile counts stay as they are.
    St.Project_File.clear();
    St.Cal_NW_Lat = 45.10986328125;
    St.Cal_NW_Lon = 45.0;
    St.Cal_SE_Lat = 45.0;
    St.Cal_SE_Lon = 45.144684375;
    St.Map_Bitmap.clear();
    St.Bgl_Name.clear();
    St.Bgl_Name_Excl.clear();
    St.Class_Bgl_Dir.clear();
    St.Raw_Dir.clear();
    St.Use_Raw_Files = 0;
    St.Reuse_Raw_Files = 0;
    St.Cal_NW_X = 0;
    St.Cal_NW_Y = 0;
    St.Cal_SE_X = 0;
    St.Cal_SE_Y = 0;
    St.Cal_NW_Set = 0;
    St.Cal_SE_Set = 0;
    // Both step marks are cleared, so OK lists the two Next buttons as missing until each step is
    // passed.
    St.Wizard_Project_Done = 0;
    St.Wizard_Map_Done = 0;
    St.Map_Width = 0;
    St.Map_Height = 0;
    St.Alt_Unit = 0;
    St.Delta_Alt = 0;
    St.Sim_Target = 0;
    Fram_ParmDeb->setEnabled(true);
    Fram_Carte->setEnabled(false);
    Fram_Bgl->setEnabled(false);
    // Next on the map step waits for a calibration; Cmd_CadCarte_Click enables it.
    Cmd_Next_Carte->setEnabled(false);
  }

  T_Project_Params& e = St.Project_Params_Edit;
  e.Project_File = St.Project_File;
  e.Cal_NW_Lat = St.Cal_NW_Lat;
  e.Cal_NW_Lon = St.Cal_NW_Lon;
  e.Cal_SE_Lat = St.Cal_SE_Lat;
  e.Cal_SE_Lon = St.Cal_SE_Lon;
  e.Map_Bitmap = St.Map_Bitmap;
  e.Bgl_Name = St.Bgl_Name;
  e.Bgl_Name_Excl = St.Bgl_Name_Excl;
  e.Class_Bgl_Dir = St.Class_Bgl_Dir;
  e.Raw_Dir = St.Raw_Dir;
  e.Use_Raw_Files = St.Use_Raw_Files;
  e.Reuse_Raw_Files = St.Reuse_Raw_Files;
  e.Cal_NW_X = St.Cal_NW_X;
  e.Cal_NW_Y = St.Cal_NW_Y;
  e.Cal_SE_X = St.Cal_SE_X;
  e.Cal_SE_Y = St.Cal_SE_Y;
  e.Cal_NW_Set = St.Cal_NW_Set;
  e.Cal_SE_Set = St.Cal_SE_Set;
  e.Map_Width = St.Map_Width;
  e.Map_Height = St.Map_Height;
  e.Alt_Unit = St.Alt_Unit;
  e.Delta_Alt = St.Delta_Alt;
  e.Sim_Target = St.Sim_Target;

  // The path fields are labels, written only here and by their choosers.
  NomProjet->setText(To_Q(e.Project_File));
  Carte->setText(To_Q(e.Map_Bitmap));
  NameBgl->setText(To_Q(e.Bgl_Name));
  NameBglExcl->setText(To_Q(e.Bgl_Name_Excl));
  Dir_LCWC->setText(To_Q(e.Class_Bgl_Dir));
  Dir_Raw->setText(To_Q(e.Raw_Dir));
  // Setting a control runs its handler, which writes the same value back.
  const int16_t use_raw = e.Use_Raw_Files, reuse_raw = e.Reuse_Raw_Files, unit = e.Alt_Unit, target = e.Sim_Target;
  Chk_Dir_Raw->setChecked(use_raw != 0);
  Chk_ReUse_Raw->setChecked(reuse_raw != 0);
  // A unit or target other than 0 or 1 checks neither button and leaves both buttons as they were.
  if (unit == 0 || unit == 1) Opt_Meter_Feet[static_cast<std::size_t>(unit)]->setChecked(true);
  Delta_Alt->setText(To_Q(Trim_Var(e.Delta_Alt)));
  if (target == 0 || target == 1) OPt_FS_CFS[static_cast<std::size_t>(target)]->setChecked(true);

  // In the wizard, the calibration labels are first filled once Cmd_CadCarte_Click has calibrated
  // the map.
  if (!wizard) Calibration_Show();
  // The page starts on its first field.
  (wizard ? NomProjet : NameBgl)->setFocus(Qt::OtherFocusReason);
}

// Fills the map step's labels from the edit block: the decimal degrees, their DMS forms and the
// metres between neighbouring pixels.
void Frm_PPro::Calibration_Show() {
  const T_Project_Params& e = St.Project_Params_Edit;
  L_LatNW_Dec->setText(To_Q(Trim_Var(e.Cal_NW_Lat)));
  L_LonNW_Dec->setText(To_Q(Trim_Var(e.Cal_NW_Lon)));
  L_latSE_Dec->setText(To_Q(Trim_Var(e.Cal_SE_Lat)));
  L_LonSE_Dec->setText(To_Q(Trim_Var(e.Cal_SE_Lon)));
  L_LatNW->setText(To_Q(Format_Lat_DMS(e.Cal_NW_Lat)));
  L_LatSE->setText(To_Q(Format_Lat_DMS(e.Cal_SE_Lat)));
  L_LonNW->setText(To_Q(Format_Lon_DMS(e.Cal_NW_Lon)));
  L_LonSE->setText(To_Q(Format_Lon_DMS(e.Cal_SE_Lon)));
  // Cut, not rounded, to two decimals; points on one row (column) have no distance to show.
  auto cut = [](std::optional<double> m) {
    // Example: 12.349 m gives floor(1234.9) / 100 = 12.34. An empty optional leaves the label
    // blank.
    return m ? To_Q(Trim_Var(std::floor(*m * 100) / 100)) : QString();
  };
  // Both distances are worked out from the edit block, so they follow a calibration that OK has
  // not yet committed.
  DV2Pix->setText(cut(Pixel_Row_Metres(e)));
  DH2Pix->setText(cut(Pixel_Column_Metres(e)));
}

void Frm_PPro::Cmd_Next_Projet_Click() {
  // Step 1 closes behind it: without a name now, there would be no way back to give one.
  if (St.Project_Params_Edit.Project_File.empty()) {
    St.Msg_Answer = Msg(msg::No_Project_File_Name);
    NomProjet->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Only the map step is open now; the BGL step waits for Cmd_Next_Carte.
  Fram_Carte->setEnabled(true);
  Fram_ParmDeb->setEnabled(false);
  Cmd_Next_Carte->setEnabled(false);
  Fram_Bgl->setEnabled(false);
  // Read by Cmd_OK_Click, which otherwise lists this step's Next button as missing.
  St.Wizard_Project_Done = 1;
  // The button pressed is in the frame just closed: the next step starts on its field.
  Carte->setFocus(Qt::TabFocusReason);
}

void Frm_PPro::NomProjet_DblClick() {
  // A refused name comes back in the dialog, where it was typed, to be corrected.
  std::string again_dir, again_name;
  // Loops until a name is accepted or the chooser is cancelled. Cancelling leaves the field as it
  // was.
  for (;;) {
    File_Dialog_Request req;
    // The save form: it takes a name that does not exist yet.
    req.Action = Dialog_Save_As;
    req.Title = Us() ? "File Name" : "Nom du projet";
    // After a refusal, the chooser reopens in the folder and with the name just typed.
    req.Init_Dir = again_dir.empty() ? Chooser_Start(St.Project_Params_Edit.Project_File) : again_dir;
    req.File_Name = again_name;
    req.Filter = "Projet (*.LWM)|*.LWM";
    if (!Ui().File_Dialog(req)) return;
    const std::filesystem::path typed(req.File_Name);
    again_dir = typed.parent_path().string();
    again_name = typed.filename().string();
    // A name that File > Open would refuse is refused here, so the new project can be opened.
    if (const std::string fault = File_Name_Fault(again_name); !fault.empty()) {
      Msg_Extra(msg::Project_Name_Refused, fault);
      continue;
    }
    // An existing file is refused, so a new project never takes the name of a file already on
    // disk.
    if (Path_Exists(req.File_Name)) {
      St.Msg_Answer = Msg(msg::Value_Refused);
      continue;
    }
    NomProjet->setText(To_Q(req.File_Name));
    St.Project_Params_Edit.Project_File = req.File_Name;
    // Chooser_Used is called only for an accepted name.
    Chooser_Used(req.File_Name);
    return;
  }
}

// Accepting a map resets both calibration points and closes the next step, even when the same file
// is picked again.
void Frm_PPro::Carte_DblClick() {
  T_Project_Params& e = St.Project_Params_Edit;
  // Each refusal reopens the chooser; only a cancel or an accepted map leaves the loop.
  for (;;) {
    File_Dialog_Request req;
    req.Action = Dialog_Open;
    req.Title = Us() ? "Map File" : "Carte";
    req.Init_Dir = Chooser_Start(e.Map_Bitmap);
    // The chooser opens with no name; only its starting folder comes from the current map.
    req.File_Name.clear();
    req.Filter = "BMP (*.Bmp)|*.Bmp";
    if (!Ui().File_Dialog(req)) return;
    const std::string path = req.File_Name;
    if (!Path_Exists(path)) {
      St.Msg_Answer = Msg(msg::Value_Refused);
      continue;
    }
    // Project_Path_Check alone decides here, and its refusal reopens the chooser.
    if (!Project_Path_Check(path)) continue;
    uint8_t err = 0;
    // Bmp_Is_8_Or_24 reports through err. A nonzero value refuses the file, just as a failed size
    // read does.
    Bmp_Is_8_Or_24(path, err);
    int32_t width = 0, height = 0;
    if (err != 0 || !Map_Size_Read(path, width, height)) {
      // Say what is wrong with it: another depth, compressed, too large or damaged.
      const int16_t n = Map_File_Message(path, St.Tile_Size);
      St.Msg_Answer = Msg(n != 0 ? n : msg::Map_Not_8_Or_24);
      continue;
    }
    e.Map_Width = width;
    e.Map_Height = height;
    Carte->setText(To_Q(path));
    e.Map_Bitmap = path;
    Chooser_Used(path);
    // The points start on the map's corners: a 2000 x 1500 map gives NW (0, 0) and SE (1999,
    // 1499), both marked as set.
    e.Cal_NW_X = 0;
    e.Cal_NW_Y = 0;
    e.Cal_NW_Set = 1;
    e.Cal_SE_X = e.Map_Width - 1;
    e.Cal_SE_Y = e.Map_Height - 1;
    e.Cal_SE_Set = 1;
    // The tiles and calibration of a previous map do not fit this one.
    Cmd_Next_Carte->setEnabled(false);
    return;
  }
}

// Needs a chosen map. The tiles are cut first, and then the points are placed in Frm_CadBmp.
void Frm_PPro::Cmd_CadCarte_Click() {
  T_Project_Params& e = St.Project_Params_Edit;
  if (e.Map_Bitmap.empty()) {
    St.Msg_Answer = Msg(msg::No_Map_Bitmap);
    return;
  }
  int16_t err = 0;
  {
    // The hourglass lives only for the import, so it is gone before any message below.
    Hourglass hourglass;
    Map_Bmp_Import(Progress(), e.Map_Bitmap, err);
  }
  if (err != 0) {
    // Calibrating over tiles that were not written would make a project without its map.
    // Why a map that passed its checks when chosen could not be cut: it has changed since,
    // it cannot be read, or its tiles could not be written.
    std::string detail;
    // Map_Import_Failure gives the message number and fills detail for it.
    const int16_t n = Map_Import_Failure(e.Map_Bitmap, St.Tile_Size, detail);
    Msg_Extra(n, detail);
    return;
  }
  // Set before the calibration dialog opens; the calibration counts as done only if Frm_CadBmp
  // clears it.
  St.Map_Not_Calibrated = 1;
  Show_Dialog("Frm_CadBmp");
  if (St.Map_Not_Calibrated != 0) {
    // Closed without OK, it has put back points that are not set: "Next" would do nothing.
    if (e.Cal_NW_Set == 0 || e.Cal_SE_Set == 0) Cmd_Next_Carte->setEnabled(false);
    return;
  }
  // Next opens only when both points are set. Calibration_Show then refreshes the degrees and
  // pixel distances.
  if (e.Cal_NW_Set == 1 && e.Cal_SE_Set == 1) Cmd_Next_Carte->setEnabled(true);
  Calibration_Show();
}

void Frm_PPro::Cmd_Next_Carte_Click() {
  const T_Project_Params& e = St.Project_Params_Edit;
  // Guards against a map or a point that is not set, and returns without a message.
  if (e.Map_Bitmap.empty() || e.Cal_NW_Set == 0 || e.Cal_SE_Set == 0) return;
  Cmd_Next_Carte->setEnabled(false);
  Fram_Carte->setEnabled(false);
  Fram_Bgl->setEnabled(true);
  // Read by Cmd_OK_Click, which otherwise lists this step's Next button as missing.
  St.Wizard_Map_Done = 1;
  NameBgl->setFocus(Qt::TabFocusReason);
}

namespace {

std::string Lower_Ascii(std::string s) {
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Shared by the two BGL fields. A cancelled chooser changes nothing, and a refused path keeps the
// old value and returns focus to the field.
void Frm_PPro::Bgl_Name_Choose(QLabel* label, std::string& field, bool named_as_written) {
  File_Dialog_Request req;
  // The save form: a new name and an existing file are both taken.
  req.Action = Dialog_Save_As;
  req.Title = Us() ? "BGL name" : "BGL";
  req.Init_Dir = Chooser_Start(field);
  req.File_Name.clear();
  req.Filter = "BGL (*.Bgl)|*.Bgl";
  if (!Ui().File_Dialog(req)) return;
  if (!Project_Path_Check(req.File_Name)) {
    label->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The generation writes and replaces only files of its own kind: an output written under
  // this very name without ".bgl" would be written once and then refused at every later
  // generation. (The main name is only the stem of the files written.)
  if (named_as_written && !Lower_Ascii(std::filesystem::path(req.File_Name).filename().string()).ends_with(".bgl")) {
    St.Msg_Answer = Msg(msg::Value_Refused);
    label->setFocus(Qt::OtherFocusReason);
    return;
  }
  label->setText(To_Q(req.File_Name));
  field = req.File_Name;
  Chooser_Used(req.File_Name);
}

// The main name is taken with or without ".bgl".
void Frm_PPro::NameBgl_DblClick() { Bgl_Name_Choose(NameBgl, St.Project_Params_Edit.Bgl_Name, false); }

// Only the exclusion name must end in ".bgl".
void Frm_PPro::NameBglExcl_DblClick() { Bgl_Name_Choose(NameBglExcl, St.Project_Params_Edit.Bgl_Name_Excl, true); }

void Frm_PPro::Folder_Choose(QLabel* label, std::string& field, const char* title_fr, const char* title_us) {
  St.Dir_Title = St.Language == "FR" ? title_fr : title_us;
  // The picker starts from the current value. Only when Folder_Pick sets cancelled to 0 is the
  // folder checked and stored.
  int16_t cancelled = 1;
  std::string folder = field;
  Folder_Pick(cancelled, folder);
  if (cancelled != 0) return;
  if (!Project_Path_Check(folder)) {
    label->setFocus(Qt::OtherFocusReason);
    return;
  }
  field = folder;
  label->setText(To_Q(field));
}

void Frm_PPro::Dir_LCWC_DblClick() {
  Folder_Choose(Dir_LCWC, St.Project_Params_Edit.Class_Bgl_Dir, "Répertoire des Bgls LC et WC",
                "LC and WC Bgl directory");
}

void Frm_PPro::Dir_Raw_DblClick() {
  Folder_Choose(Dir_Raw, St.Project_Params_Edit.Raw_Dir, "Répertoire des LC et WC Raw", "LC and WC Raw directory");
}

// Also runs when Form_Load sets the box, and then writes back the value it read.
void Frm_PPro::Chk_Dir_Raw_Click() { St.Project_Params_Edit.Use_Raw_Files = Chk_Dir_Raw->isChecked() ? 1 : 0; }

void Frm_PPro::Chk_ReUse_Raw_Click() {
  St.Project_Params_Edit.Reuse_Raw_Files = Chk_ReUse_Raw->isChecked() ? 1 : 0;
}

void Frm_PPro::OPt_FS_CFS_Click(int index) { St.Project_Params_Edit.Sim_Target = static_cast<int16_t>(index); }

void Frm_PPro::Opt_Meter_Feet_Click(int index) { St.Project_Params_Edit.Alt_Unit = static_cast<int16_t>(index); }

void Frm_PPro::Delta_Alt_GotFocus() { Validated_Edit::Select_All_Later(Delta_Alt); }

void Frm_PPro::Delta_Alt_KeyDown(int key_code) {
  // 13 is Enter and 27 is Escape. Enter validates the box, and Escape puts back the last accepted
  // value.
  if (key_code == 13) Delta_Alt_Validate();
  if (key_code == 27) Delta_Alt->setText(To_Q(Trim_Var(St.Project_Params_Edit.Delta_Alt)));
}

bool Frm_PPro::Delta_Alt_Validate() {
  // The trimmed text goes back into the box even when it is refused.
  const std::string text = Trim(From_Q(Delta_Alt->text()));
  Delta_Alt->setText(To_Q(text));
  const std::optional<double> v = Str_To_Dbl(text);
  // The negated test also refuses NaN, for which both comparisons are false; -1000 and 1000
  // themselves are refused. For example, "250.5" is stored as 250.5f.
  if (!v || !(*v > -1000 && *v < 1000))
    return Number_Refused(Tr("plus de -1000 et moins de 1000", "more than -1000 and less than 1000"));
  // Stored as a float, so the box keeps only float precision on its next display.
  St.Project_Params_Edit.Delta_Alt = static_cast<float>(*v);
  return true;
}

void Frm_PPro::Cmd_OK_Click() {
  const T_Project_Params& e = St.Project_Params_Edit;
  const bool wizard = St.New_Project == 1;
  // Every missing entry in one box, named as the dialog shows it in reading order; the
  // keyboard is taken to the first one that can be reached.
  std::vector<std::pair<QWidget*, QString>> missing;
  // Example: the frame "LC and WC Bgls" with the label "Directory Bgl :" gives "LC and WC Bgls :
  // Directory Bgl". The pattern " *:$" strips the trailing colon and any spaces before it.
  auto caption = [](const QGroupBox* frame, const QLabel* label) {
    return frame->title() + " : " + label->text().remove(QRegularExpression(" *:$"));
  };
  // Step 1 goes on without a name only in an edited copy that lost it; a project is never
  // made without one.
  if (wizard && e.Project_File.empty()) missing.emplace_back(NomProjet, caption(Fram_ParmDeb, L_NomProjet));
  // In the wizard, each step's Next button must have been pressed; the entry names it by its frame
  // title and button text.
  if (wizard && St.Wizard_Project_Done == 0)
    missing.emplace_back(Cmd_Next_Projet, Fram_ParmDeb->title() + " : " + Cmd_Next_Projet->text());
  if (wizard && St.Wizard_Map_Done == 0)
    missing.emplace_back(Cmd_Next_Carte, Fram_Carte->title() + " : " + Cmd_Next_Carte->text());
  if (e.Bgl_Name.empty()) missing.emplace_back(NameBgl, caption(Fram_Bgl, L_NameBgl));
  if (e.Bgl_Name_Excl.empty()) missing.emplace_back(NameBglExcl, caption(Frame1, L_NameBglExcl));
  if (e.Class_Bgl_Dir.empty()) missing.emplace_back(Dir_LCWC, caption(Fram_LCWC, Label1));
  if (e.Raw_Dir.empty()) missing.emplace_back(Dir_Raw, caption(Fram_LCWC, Label3));
  if (!missing.empty()) {
    std::string names;
    // The names are joined by CR LF, one per line, in the order they were found.
    for (const auto& [field, name] : missing) names += (names.empty() ? "" : "\r\n") + From_Q(name);
    Msg_Extra(msg::Required_Entry_Missing, names);
    for (const auto& [field, name] : missing)
      if (field->isEnabled()) {
        field->setFocus(Qt::OtherFocusReason);
        break;
      }
    return;
  }
  // The project file, map, calibration, tile counts and map size are copied only for a new
  // project; in edit mode they stay as they were.
  if (wizard) {
    St.Project_File = e.Project_File;
    St.Cal_NW_Lat = e.Cal_NW_Lat;
    St.Cal_NW_Lon = e.Cal_NW_Lon;
    St.Cal_SE_Lat = e.Cal_SE_Lat;
    St.Cal_SE_Lon = e.Cal_SE_Lon;
    St.Map_Bitmap = e.Map_Bitmap;
    St.Cal_NW_X = e.Cal_NW_X;
    St.Cal_NW_Y = e.Cal_NW_Y;
    St.Cal_SE_X = e.Cal_SE_X;
    St.Cal_SE_Y = e.Cal_SE_Y;
    St.Cal_NW_Set = e.Cal_NW_Set;
    St.Cal_SE_Set = e.Cal_SE_Set;
    St.Tile_Count = e.Tile_Count;
    St.Tiles_Across = e.Tiles_Across;
    St.Tiles_Down = e.Tiles_Down;
    St.Map_Width = e.Map_Width;
    St.Map_Height = e.Map_Height;
  }
  St.Bgl_Name = e.Bgl_Name;
  St.Bgl_Name_Excl = e.Bgl_Name_Excl;
  St.Class_Bgl_Dir = e.Class_Bgl_Dir;
  St.Raw_Dir = e.Raw_Dir;
  St.Use_Raw_Files = e.Use_Raw_Files;
  St.Reuse_Raw_Files = e.Reuse_Raw_Files;
  St.Alt_Unit = e.Alt_Unit;
  St.Delta_Alt = e.Delta_Alt;
  St.Sim_Target = e.Sim_Target;
  // Set only here, when OK commits the parameters.
  St.Params_Changed = 1;
  accept();
}

void Frm_PPro::Cmd_Cancel_Click() { reject(); }

void Frm_PPro::Cmd_Help_Click() {}

bool Frm_PPro::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Fram_Carte && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) {
    // Example: a 500 x 200 map frame places the 320 x 70 overlay at (90, 65).
    Fram_Creat_2500->move((Fram_Carte->width() - Fram_Creat_2500->width()) / 2,
                          (Fram_Carte->height() - Fram_Creat_2500->height()) / 2);
  }
  // Events are only observed here, never consumed.
  return QDialog::eventFilter(watched, e);
}

void Frm_PPro::keyPressEvent(QKeyEvent* e) {
  // Enter presses no button here.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(e);
}

void Register_Frm_PPro() {
  Register_Modal<Frm_PPro>("Frm_PPro");
  // Cmd_CadCarte_Click opens "Frm_CadBmp", so that dialog is registered together with this one.
  Register_Frm_CadBmp();
}

}  // namespace vx
