#include "editor/frm.h"
#include "open/early_read.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

#include "core/project_file.h"
#include "core/settings.h"
#include "core/state.h"
#include "editor/icons.h"
#include "editor/imaging_calls.h"
#include "editor/menu_letters.h"
#include "imaging/qt/tile_image.h"
#include "platform/qt/job_wait.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/progress_frame.h"
#include "platform/qt/qt_text.h"

namespace vx {
namespace {

Frm* main_frm = nullptr;
Qt_Job_Waiter window_waiter;
Job_Waiter* waiter_before = nullptr;

QLabel* Make_Label(QWidget* parent, const char* name, int w, int h) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->resize(w, h);
  return l;
}

void Set_Back(QWidget* w, int32_t bgr) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, Win_Color(bgr));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

// A toolbar button that paints as QToolButton does, with one palette object shared by all
// buttons of equal palette. Every child of a window with a palette of its own gets its own
// palette object, and the style's cache of drawn bevels is keyed on that object: shared,
// the bevel of a size and state is drawn once instead of once per button.
class Toolbar_Button final : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    static QPalette shared;
    if (!(shared == opt.palette)) shared = opt.palette;
    const QPalette::ColorGroup group = opt.palette.currentColorGroup();  // disabled or not
    opt.palette = shared;
    opt.palette.setCurrentColorGroup(group);
    p.drawComplexControl(QStyle::CC_ToolButton, opt);
  }
};

void Set_Text_Colour(QWidget* w, int32_t bgr) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, Win_Color(bgr));
  w->setPalette(p);
}

// Widens (and heightens) a read-out so that the longest texts it can show fit in its own
// font. In the patterns '#' stands for the font's widest digit and '~' for either decimal
// separator, since the locale chooses it. A pattern without '~' is measured once.
void Fit_Longest(QLabel* l, std::initializer_list<const char*> patterns) {
  const QFontMetrics fm = l->fontMetrics();
  QChar widest('0');
  for (char d = '1'; d <= '9'; ++d)
    if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(widest)) widest = QChar(d);
  const QString kept = l->text();
  QSize need = l->size();
  for (const char* p : patterns)
    for (QChar sep : {QChar(','), QChar('.')}) {
      QString t = QString::fromLatin1(p);
      if (sep == '.' && !t.contains('~')) continue;
      t.replace('#', widest);
      t.replace('~', sep);
      l->setText(t);
      need = need.expandedTo(l->sizeHint());
    }
  l->setText(kept);
  l->resize(need);
}

}  // namespace

std::string Caption_Project_Open(const std::string& path) { return std::string(Caption_No_Project) + "  " + path; }

Frm* Frm::Main() { return main_frm; }

Frm::Frm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Frm");
  // Every wait on the outside (a save, a tool) keeps the window painting, taking no input.
  if (main_frm == nullptr) waiter_before = Set_Job_Waiter(&window_waiter);
  main_frm = this;
  Client = new QWidget(this);
  Client->setObjectName("Client");
  Set_Back(Client, 0xC0C0C0);
  // The window's controls were drawn for a small dialog font.
  QFont small = Client->font();
  small.setPixelSize(11);
  Client->setFont(small);
  setCentralWidget(Client);
  setWindowIcon(Window_Icon());
  setWindowTitle(Caption_No_Project);

  Build_Menus();
  Build_Toolbar();
  Build_Status_Row();
  Build_Picture();
  Surface_Install();
  Build_Progress_Frames();
  Connect_Handlers();

  progress_ = std::make_unique<Progress_Frame>(Fram_Creat_2500, LTex2500, LPourCent, LNbTex);
  Set_Main_Progress(progress_.get());
  Set_Recent_Caption_Sink([this](int i, const std::string& caption) { Recent_Caption(i, caption); });
  Set_Preview_Sink([this](int32_t i, const std::string& texture) { return Image_Preview_Load(*this, i, texture); });
  Client->installEventFilter(this);
  qApp->installEventFilter(this);
}

Frm::~Frm() {
  Surface_Uninstall();
  if (&Main_Progress() == progress_.get()) Set_Main_Progress(nullptr);
  if (main_frm != this) return;
  main_frm = nullptr;
  Set_Job_Waiter(waiter_before);
  Set_Recent_Caption_Sink(nullptr);
  Set_Preview_Sink(nullptr);
}

void Frm::Build_Menus() {
  auto act = [this](QMenu* menu, const char* name) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(name);
    return a;
  };
  Mnu_File = menuBar()->addMenu(QString());
  Mnu_File->setObjectName("Mnu_File");
  Mnu_File_New = act(Mnu_File, "Mnu_File_New");
  Mnu_File_Open = act(Mnu_File, "Mnu_File_Open");
  Mnu_File_Enreg = act(Mnu_File, "Mnu_File_Enreg");
  Mnu_File_Enreg_Sous = act(Mnu_File, "Mnu_File_Enreg_Sous");
  Mnu_File_Close = act(Mnu_File, "Mnu_File_Close");
  Mnu_File_Sep1 = Mnu_File->addSeparator();
  Mnu_File_Sep1->setObjectName("Mnu_File_Sep1");
  for (int i = 0; i < 4; ++i) {
    Mnu_File_Prec[static_cast<std::size_t>(i)] = act(Mnu_File, "Mnu_File_Prec");
    Mnu_File_Prec[static_cast<std::size_t>(i)]->setData(i);
    // Shown once it names a project.
    Mnu_File_Prec[static_cast<std::size_t>(i)]->setVisible(false);
  }
  Mnu_File_Sep2 = Mnu_File->addSeparator();
  Mnu_File_Sep2->setObjectName("Mnu_File_Sep2");
  Mnu_File_Quit = act(Mnu_File, "Mnu_File_Quit");
  Mnu_File_New->setShortcut(QKeySequence("Ctrl+N"));
  Mnu_File_Enreg->setShortcut(QKeySequence("Ctrl+S"));
  Mnu_File_Close->setShortcut(QKeySequence("Ctrl+O"));
  Mnu_File_Quit->setShortcut(QKeySequence("Ctrl+Q"));
  // F10 opens the first menu, as on other desktops; the arrows then go on from there.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(f10, &QShortcut::activated, this, [this] {
    if (menuBar()->isEnabled() && Mnu_File->menuAction()->isEnabled()) menuBar()->setActiveAction(Mnu_File->menuAction());
  });

  Mnu_Param = menuBar()->addMenu(QString());
  Mnu_Param->setObjectName("Mnu_Param");
  Mnu_Param_File = act(Mnu_Param, "Mnu_Param_File");
  Mnu_Param_Gene = act(Mnu_Param, "Mnu_Param_Gene");
  Mnu_par_Remesh = act(Mnu_Param, "Mnu_par_Remesh");
  Mnu_ModCad = act(Mnu_Param, "Mnu_ModCad");
  Mnu_Reinit = act(Mnu_Param, "Mnu_Reinit");

  Mnu_Tools = menuBar()->addMenu(QString());
  Mnu_Tools->setObjectName("Mnu_Tools");
  Mnu_Tool_CvLL = act(Mnu_Tools, "Mnu_Tool_CvLL");
  Mnu_Tools->addSeparator();
  Mnu_Tool_AffBmp = act(Mnu_Tools, "Mnu_Tool_AffBmp");
  Mnu_Tool_AffTexture = act(Mnu_Tools, "Mnu_Tool_AffTexture");
  Mnu_Tool_Grid = act(Mnu_Tools, "Mnu_Tool_Grid");
  Mnu_Tools->addSeparator();
  Mnu_Tool_TrtIma = act(Mnu_Tools, "Mnu_Tool_TrtIma");
  Mnu_Tool_New_Ima = act(Mnu_Tools, "Mnu_Tool_New_Ima");
  Mnu_Tool_Sel_Ima = act(Mnu_Tools, "Mnu_Tool_Sel_Ima");
  Mnu_Tool_Sel_Crb_Ima = act(Mnu_Tools, "Mnu_Tool_Sel_Crb_Ima");
  // Their letters show while Alt is held or a menu is worked from the keyboard.
  new Menu_Letters(menuBar());
}

void Frm::Build_Toolbar() {
  struct Control_Def {
    QToolButton** member;
    const char* name;
    int width;
    const char* caption;  // nullptr: the button shows its picture
  };
  const Control_Def defs[] = {
      {&Cmd_New, "Cmd_New", 21, nullptr},
      {&Cmd_Save, "Cmd_Save", 21, nullptr},
      {&Cmd_AffBmp, "Cmd_AffBmp", 21, nullptr},
      {&Cmd_ZPlus, "Cmd_ZPlus", 21, nullptr},
      {&Cmd_ZMoins, "Cmd_ZMoins", 21, nullptr},
      {&Cmd_Grid, "Cmd_Grid", 21, nullptr},
      {&Cmd_ColourGrid, "Cmd_ColourGrid", 21, nullptr},
      {&Cmd_API, "Cmd_API", 21, nullptr},
      {&Cmd_Help, "Cmd_Help", 21, nullptr},
      {&Cmd_LandClass, "Cmd_LandClass", 23, "LC"},
      {&Cmd_AffTexture, "Cmd_AffTexture", 23, nullptr},
      {&Cmd_WaterClass, "Cmd_WaterClass", 31, "WC"},
      {&Cmd_Excl_Areas, "Cmd_Excl_Areas", 21, nullptr},
      {&Cmd_TrtCell, "Cmd_TrtCell", 21, nullptr},
      {&Cmd_TrtArea, "Cmd_TrtArea", 21, "F1"},
      {&Cmd_Saisie_Routes, "Cmd_Saisie_Routes", 21, nullptr},
      {&Cmd_New_Route, "Cmd_New_Route", 21, nullptr},
      {&Cmd_Sel_Route, "Cmd_Sel_Route", 21, nullptr},
      {&Cmd_Tabul, "Cmd_Tabul", 21, nullptr},
      {&Cmd_Sel_Pt_Route, "Cmd_Sel_Pt_Route", 21, nullptr},
      {&Cmd_Ins_Pt_Route, "Cmd_Ins_Pt_Route", 21, nullptr},
      {&Cmd_Extr_Pt_Route, "Cmd_Extr_Pt_Route", 21, nullptr},
      {&Cmd_TrtIma, "Cmd_TrtIma", 21, nullptr},
      {&Cmd_New_Ima, "Cmd_New_Ima", 23, nullptr},
      {&Cmd_Sel_Ima, "Cmd_Sel_Ima", 23, nullptr},
      {&Cmd_Sel_Crb_Ima, "Cmd_Sel_Crb_Ima", 23, nullptr},
      {&Cmd_Sup_Route_Ou_Pt, "Cmd_Sup_Route_Ou_Pt", 21, nullptr},
      {&Cmd_FSUIPC, "Cmd_FSUIPC", 21, nullptr},
      {&Cmd_TrtMesh, "Cmd_TrtMesh", 21, nullptr},
  };
  for (const Control_Def& s : defs) {
    auto* b = new Toolbar_Button(Client);
    b->setObjectName(s.name);
    b->resize(s.width, 21);
    b->setFocusPolicy(Qt::NoFocus);
    if (s.caption) {
      b->setText(s.caption);
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
      b->setIcon(Toolbar_Icon(s.name));
      b->setIconSize(QSize(16, 16));
    }
    *s.member = b;
    toolbar_.push_back(b);
  }
  // The tips that stay the same in both languages.
  Cmd_LandClass->setToolTip("LandClass");
  Cmd_WaterClass->setToolTip("WaterClass");
  Cmd_TrtMesh->setToolTip("Re-Mesh");
  Cmd_FSUIPC->setToolTip("FSUIPC");
  Cmd_Help->setEnabled(false);
}

void Frm::Build_Status_Row() {
  struct Control_Def {
    QLabel** member;
    const char* name;
    int width;
    const char* caption;
    int32_t back;  // -1: the dialog colour
  };
  const Control_Def defs[] = {
      {&L_MouseBmp, "L_MouseBmp", 92, "Mouse", -1},
      {&LLat, "LLat", 93, "", 0xC0C0C0},
      {&LLon, "LLon", 89, "", 0xC0C0C0},
      {&L_LLatDec, "L_LLatDec", 24, "  Lat:", 0xC0C0C0},
      {&LLatDec, "LLatDec", 65, "", 0xC0C0C0},
      {&L_LLonDec, "L_LLonDec", 24, "Lon:", 0xC0C0C0},
      {&LLonDec, "LLonDec", 65, "", 0xC0C0C0},
      {&L_NumCell_Area, "L_NumCell_Area", 174, "", 0xE0E0E0},
      {&L_CustomBmp, "L_CustomBmp", 134, "", -1},
  };
  for (const Control_Def& s : defs) {
    QLabel* l = Make_Label(Client, s.name, s.width, 16);
    l->setText(s.caption);
    Set_Back(l, s.back >= 0 ? s.back : static_cast<int32_t>(0xF0F0F0));
    *s.member = l;
  }
  L_CustomBmp->setAlignment(Qt::AlignCenter);
  // The row's widths were made for a narrow dialog font.
  QFont narrow = L_MouseBmp->font();
  narrow.setPixelSize(10);
  for (const Control_Def& s : defs) (*s.member)->setFont(narrow);
  // Map pixels of six digits and a sign cover the grid's margin round the largest maps.
  Fit_Longest(L_MouseBmp, {"Mouse -######x-######"});
  Fit_Longest(LLat, {"N##:##:##.####", "S##:##:##.####"});
  Fit_Longest(LLon, {"E###:##:##.####", "W###:##:##.####"});
  Fit_Longest(LLatDec, {"-##~#######"});
  Fit_Longest(LLonDec, {"-###~#######"});
  Fit_Longest(L_NumCell_Area, {"C: ###-###  A: ##-##  x,y ###-###"});
  Fit_Longest(L_CustomBmp, {"###############xx.Bmp"});

  HScroll = new QScrollBar(Qt::Horizontal, Client);
  HScroll->setObjectName("HScroll");
  HScroll->resize(100, 16);
  VScroll = new QScrollBar(Qt::Vertical, Client);
  VScroll->setObjectName("VScroll");
  VScroll->resize(16, 100);
  for (QScrollBar* bar : {HScroll, VScroll}) {
    // Change fires when the thumb is let go, not on every step of a drag.
    bar->setTracking(false);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setVisible(false);
    bar->setEnabled(false);
  }
}

void Frm::Build_Picture() {
  Pic = new Picture_Box(Client);
  Pic->setObjectName("Pic");
  Pic->Set_Back_Color(0xFFFFFF);
  Pic->Set_Mouse_Pointer(2);
  Pic->setVisible(false);

  auto line = [this](int32_t colour, int16_t kind) {
    Overlay_Line* l = Pic->Add_Line();
    l->Set_Color(colour);
    l->Set_Kind(kind);
    return l;
  };
  Ln1 = line(0x0000FF, 1);
  Ln2 = line(0x0000FF, 1);
  Cercle = Pic->Add_Circle();
  Cercle->Set_Size(11, 11);
  Cercle->Set_Border_Color(0x0000FF);
  LnHIma1 = line(0x0000FF, 3);
  LnHIma2 = line(0x0000FF, 3);
  LnVIma1 = line(0x0000FF, 3);
  LnVIma2 = line(0x0000FF, 3);
  Croix1 = line(0xFF00FF, 1);
  Croix2 = line(0xFF00FF, 1);

  LPtGrid = Make_Label(Pic, "LPtGrid", 81, 12);
  Set_Back(LPtGrid, 0xC0FFFF);
  // The longest forms of a single-precision altitude: 7 significant digits, small or large.
  Fit_Longest(LPtGrid, {"Altitude= -0~000#######", "Altitude= -#~######E-##", "Altitude= -#~######E+##",
                        "Altitude= -######~#", "Altitude= -#######"});
  // It follows just beside the pointer: every move, press and release belongs to the map.
  LPtGrid->setAttribute(Qt::WA_TransparentForMouseEvents);
  LPtGrid->setVisible(false);

  WPicIma.resize(1);
}

void Frm::Build_Progress_Frames() {
  Fram_Creat_2500 = new QFrame(Client);
  Fram_Creat_2500->setObjectName("Fram_Creat_2500");
  Fram_Creat_2500->setFrameShape(QFrame::Box);
  Fram_Creat_2500->setGeometry(268, 108, 355, 61);
  Set_Back(Fram_Creat_2500, 0xE0E0E0);
  LTex2500 = Make_Label(Fram_Creat_2500, "LTex2500", 237, 16);
  LTex2500->move(16, 16);
  LPourCent = Make_Label(Fram_Creat_2500, "LPourCent", 77, 16);
  LPourCent->move(137, 39);
  LPourCent->setAlignment(Qt::AlignCenter);
  Set_Back(LPourCent, 0xFF0000);
  Set_Text_Colour(LPourCent, 0xFFFFFF);
  LNbTex = Make_Label(Fram_Creat_2500, "LNbTex", 32, 16);
  LNbTex->move(282, 16);
  LNbTex->setAlignment(Qt::AlignCenter);
  Set_Text_Colour(LNbTex, 0xFF0000);
  Cmd_Open_Cancel = new QPushButton("Annuler", Fram_Creat_2500);
  Cmd_Open_Cancel->setObjectName("Cmd_Open_Cancel");
  Cmd_Open_Cancel->setGeometry(254, 35, 90, 22);
  Cmd_Open_Cancel->setAutoDefault(false);
  Cmd_Open_Cancel->setVisible(false);
  Fram_Creat_2500->setVisible(false);

  Fram_Compile = new QGroupBox("Generation", Client);
  Fram_Compile->setObjectName("Fram_Compile");
  // Taller than the two captions need: the tool's time and its Stop sit below them.
  Fram_Compile->setGeometry(206, 151, 355, 97);
  Set_Back(Fram_Compile, 0xC0C0C0);
  LCompile = Make_Label(Fram_Compile, "LCompile", 331, 15);
  LCompile->move(9, 18);
  LCompile->setAlignment(Qt::AlignCenter);
  Set_Back(LCompile, 0xFFFFFF);
  Set_Text_Colour(LCompile, 0xFF0000);
  LCompileNom = Make_Label(Fram_Compile, "LCompileNom", 333, 14);
  LCompileNom->move(10, 44);
  LCompileNom->setAlignment(Qt::AlignCenter);
  LCompileTime = Make_Label(Fram_Compile, "LCompileTime", 236, 16);
  LCompileTime->move(10, 68);
  Cmd_Compile_Stop = new QPushButton("Arrêter", Fram_Compile);
  Cmd_Compile_Stop->setObjectName("Cmd_Compile_Stop");
  Cmd_Compile_Stop->setGeometry(254, 64, 90, 25);
  Cmd_Compile_Stop->setAutoDefault(false);
  Fram_Compile->setVisible(false);
}

void Frm::Connect_Handlers() {
  auto menu = [this](QAction* a, void (Frm::*handler)()) {
    connect(a, &QAction::triggered, this, [this, handler] {
      Command_Start();
      (this->*handler)();
    });
  };
  menu(Mnu_File_New, &Frm::Mnu_File_New_Click);
  menu(Mnu_File_Open, &Frm::Mnu_File_Open_Click);
  menu(Mnu_File_Enreg, &Frm::Mnu_File_Enreg_Click);
  menu(Mnu_File_Enreg_Sous, &Frm::Mnu_File_Enreg_Sous_Click);
  menu(Mnu_File_Close, &Frm::Mnu_File_Close_Click);
  for (int i = 0; i < 4; ++i)
    connect(Mnu_File_Prec[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] {
      Command_Start();
      Mnu_File_Prec_Click(i);
    });
  menu(Mnu_File_Quit, &Frm::Mnu_File_Quit_Click);
  menu(Mnu_Param_File, &Frm::Mnu_Param_File_Click);
  menu(Mnu_Param_Gene, &Frm::Mnu_Param_Gene_Click);
  menu(Mnu_par_Remesh, &Frm::Mnu_par_Remesh_Click);
  menu(Mnu_ModCad, &Frm::Mnu_ModCad_Click);
  menu(Mnu_Reinit, &Frm::Mnu_Reinit_Click);
  menu(Mnu_Tool_CvLL, &Frm::Mnu_Tool_CvLL_Click);
  tool_entries_ = {{Mnu_Tool_AffBmp, Cmd_AffBmp},       {Mnu_Tool_AffTexture, Cmd_AffTexture},
                   {Mnu_Tool_Grid, Cmd_Grid},           {Mnu_Tool_TrtIma, Cmd_TrtIma},
                   {Mnu_Tool_New_Ima, Cmd_New_Ima},     {Mnu_Tool_Sel_Ima, Cmd_Sel_Ima},
                   {Mnu_Tool_Sel_Crb_Ima, Cmd_Sel_Crb_Ima}};
  // The same press as a click on the button: a disabled button does nothing.
  for (const auto& [entry, button] : tool_entries_)
    connect(entry, &QAction::triggered, button, &QToolButton::click);
  connect(Mnu_Tools, &QMenu::aboutToShow, this, [this] {
    for (const auto& [entry, button] : tool_entries_) entry->setEnabled(button->isEnabled());
  });

  auto on = [this](QToolButton* b, void (Frm::*handler)()) {
    connect(b, &QToolButton::clicked, this, [this, handler] {
      Command_Start();
      (this->*handler)();
    });
  };
  on(Cmd_New, &Frm::Cmd_New_Click);
  on(Cmd_Save, &Frm::Cmd_Save_Click);
  on(Cmd_AffBmp, &Frm::Cmd_AffBmp_Click);
  on(Cmd_ZPlus, &Frm::Cmd_ZPlus_Click);
  on(Cmd_ZMoins, &Frm::Cmd_ZMoins_Click);
  on(Cmd_Grid, &Frm::Cmd_Grid_Click);
  on(Cmd_ColourGrid, &Frm::Cmd_ColourGrid_Click);
  on(Cmd_API, &Frm::Cmd_API_Click);
  on(Cmd_LandClass, &Frm::Cmd_LandClass_Click);
  on(Cmd_AffTexture, &Frm::Cmd_AffTexture_Click);
  on(Cmd_WaterClass, &Frm::Cmd_WaterClass_Click);
  on(Cmd_Excl_Areas, &Frm::Cmd_Excl_Areas_Click);
  on(Cmd_TrtCell, &Frm::Cmd_TrtCell_Click);
  on(Cmd_TrtArea, &Frm::Cmd_TrtArea_Click);
  on(Cmd_Saisie_Routes, &Frm::Cmd_Saisie_Routes_Click);
  on(Cmd_New_Route, &Frm::Cmd_New_Route_Click);
  on(Cmd_Sel_Route, &Frm::Cmd_Sel_Route_Click);
  on(Cmd_Tabul, &Frm::Cmd_Tabul_Click);
  on(Cmd_Sel_Pt_Route, &Frm::Cmd_Sel_Pt_Route_Click);
  on(Cmd_Ins_Pt_Route, &Frm::Cmd_Ins_Pt_Route_Click);
  on(Cmd_Extr_Pt_Route, &Frm::Cmd_Extr_Pt_Route_Click);
  on(Cmd_TrtIma, &Frm::Cmd_TrtIma_Click);
  on(Cmd_New_Ima, &Frm::Cmd_New_Ima_Click);
  on(Cmd_Sel_Ima, &Frm::Cmd_Sel_Ima_Click);
  on(Cmd_Sel_Crb_Ima, &Frm::Cmd_Sel_Crb_Ima_Click);
  on(Cmd_Sup_Route_Ou_Pt, &Frm::Cmd_Sup_Route_Ou_Pt_Click);
  on(Cmd_FSUIPC, &Frm::Cmd_FSUIPC_Click);
  on(Cmd_TrtMesh, &Frm::Cmd_TrtMesh_Click);

  connect(HScroll, &QScrollBar::valueChanged, this, [this] { HScroll_Change(); });
  connect(VScroll, &QScrollBar::valueChanged, this, [this] { VScroll_Change(); });

  Pic->Mouse_Down = [this](int b, int s, double x, double y) { Pic_MouseDown(b, s, x, y); };
  Pic->Mouse_Up = [this](int b, int s, double x, double y) { Pic_MouseUp(b, s, x, y); };
  Pic->Mouse_Move = [this](int b, int s, double x, double y) { Pic_MouseMove(b, s, x, y); };
  Pic->Dbl_Click = [this] { Pic_DblClick(); };
  Pic->Key_Down = [this](int key, int shift) { Pic_KeyDown(key, shift); };
}

QString Frm::Recent_With_Letter(int index, const QString& path) const {
  // The fixed entries' letters in either language, then those of the entries above.
  QString taken = "NOESFQAC";
  for (int i = 0; i < index; ++i) {
    const QString t = Mnu_File_Prec[static_cast<std::size_t>(i)]->text();
    for (qsizetype k = 0; k + 1 < t.size(); ++k) {
      if (t[k] != '&') continue;
      if (t[k + 1] != '&') taken += t[k + 1].toUpper();
      ++k;
    }
  }
  const qsizetype name_at = path.lastIndexOf('/') + 1;
  qsizetype letter = -1;
  for (qsizetype k = name_at; k < path.size() && letter < 0; ++k)
    if (path[k].isLetterOrNumber() && path[k] != '&' && !taken.contains(path[k].toUpper())) letter = k;
  QString out;
  for (qsizetype k = 0; k < path.size(); ++k) {
    if (k == letter) out += '&';
    out += path[k];
    if (path[k] == '&') out += '&';
  }
  return out;
}

void Frm::Recent_Caption(int index, const std::string& caption) {
  if (index < 0 || index > 3) return;
  // A path is shown as it is ("&" would otherwise mark a menu letter); its letter is the
  // first one of its file name that no other entry of the menu takes.
  QAction* entry = Mnu_File_Prec[static_cast<std::size_t>(index)];
  entry->setText(Recent_With_Letter(index, To_Q(caption)));
  // An empty row would only lead to "this recent project no longer exists".
  entry->setVisible(!caption.empty());
}

bool Frm::eventFilter(QObject* watched, QEvent* e) {
  // The window manager settles the maximised size after start-up: follow it.
  if (watched == Client && e->type() == QEvent::Resize && laid_out_) {
    const QSize drawn = Pic->size();
    Place_Controls();
    // The map depends on the picture's size only: a move of the other controls keeps it.
    if (St.Map_Displayed == 1 && Pic->size() != drawn) {
      Scroll_Bars_Follow();
      Map_Redraw();
    }
  }
  // Key preview: the window sees the key first; the focused control still gets it.
  if (Key_Preview && e->type() == QEvent::KeyPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == this && w->isWidgetType() && QApplication::activeModalWidget() == nullptr) {
      auto* k = static_cast<QKeyEvent*>(e);
      // Each press reaches the filter once per receiver on its way up; take it at the focus.
      if (w == QApplication::focusWidget() || (QApplication::focusWidget() == nullptr && w == this)) {
        int code = Windows_Key_Code(k->key(), k->modifiers());
        if (code != 0) Form_KeyDown(code, Windows_Shift(k->modifiers()));
      }
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void Frm::closeEvent(QCloseEvent* e) {
  if (unloaded_) {
    e->accept();
    return;
  }
  Command_Start();
  int16_t cancel = 0;
  Form_Unload(cancel);
  if (cancel != 0) {
    e->ignore();
    return;
  }
  unloaded_ = true;
  e->accept();
}

}  // namespace vx
