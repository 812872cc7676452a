/*
 * Edits the attributes of one line or polygon on five tabs: main, lines, LWM, VTP1 and VTP2. The
 * edits go into the working copy St.Attr_Edit. Form_Load starts that copy from new-object defaults
 * or from St.Attr_Exchange, can apply the last preset, and Frm_Route_PrepaDisplay fills every
 * control with St.Route_Filling set to 1 so that the option handlers ignore the filling. Changes
 * are written to Attr_Edit as they happen: check boxes at each toggle, options and lists through
 * their handlers, and text boxes when validated. The two VTP pages mirror each other's land-class
 * options, lists and texture boxes. OK copies Attr_Edit to Attr_Exchange, and every close runs
 * Form_Unload, which removes the preview files.
 */
#include "dialogs/frm_route.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/class_lists.h"
#include "core/file_format.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/own_lines.h"
#include "core/project_paths.h"
#include "core/ref_file.h"
#include "core/ref_list.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/utils.h"
#include "dialogs/frm_lbmp.h"
#include "dialogs/frm_ref.h"
#include "dialogs/preview.h"
#include "platform/files.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/validated_edit.h"
#include "platform/ui/ui.h"
#include "widgets/dialog_controls.h"

namespace vx {
namespace {

// Side in pixels of the square preview boxes.
constexpr int Preview_Size = 256;

// Runs `on_double_click` for a double-click on the watched widget.
class Dbl_Click_Filter final : public QObject {
 public:
  // The filter is a child of the watched widget, so it is deleted with it.
  Dbl_Click_Filter(QWidget* w, std::function<void()> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonDblClick) {
      f_();
      // The double-click is consumed, so the line edit does not also handle it.
      return true;
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  std::function<void()> f_;
};

QRadioButton* Radio(QWidget* parent, const char* name, int index, const char* text = "") {
  auto* r = new QRadioButton(QString::fromUtf8(text), parent);
  // Object names take the form name_index, for example "Opt_SurfShore_2".
  r->setObjectName(QString("%1_%2").arg(name).arg(index));
  return r;
}

QCheckBox* Check(QWidget* parent, const char* name) {
  auto* c = new QCheckBox(parent);
  c->setObjectName(name);
  return c;
}

Picture_Box* Preview_Box(QWidget* parent, const char* name) {
  auto* p = new Picture_Box(parent);
  p->setFocusPolicy(Qt::NoFocus);  // a preview: nothing to type into
  p->setObjectName(name);
  p->setFixedSize(Preview_Size, Preview_Size);
  p->Set_Back_Color(0xC0C0C0);
  return p;
}

bool Name_Exists(const std::string& name) {
  std::error_code ec;
  // The error_code overload throws nothing: a path that cannot be checked counts as absent.
  return std::filesystem::exists(std::filesystem::path(name), ec);
}

// This temporary file is shared by the land-class and texture previews of both VTP pages.
std::string Preview_LC_File() { return Temp_Path("$BmpLC$.bmp"); }

}  // namespace

Frm_Route::Frm_Route(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_Route");
  // The controls must exist before Form_Load fills them.
  Build_Pages();
  Form_Load();
}

// The unloaded_ flag makes this a no-op when done() has already unloaded.
Frm_Route::~Frm_Route() { Form_Unload(); }

void Frm_Route::Build_Pages() {
  SSTb = new QTabWidget(this);
  SSTb->setObjectName("SSTb");
  std::array<QWidget*, 5> page;
  for (QWidget*& p : page) p = new QWidget(SSTb);
  for (int i = 0; i < 5; ++i) {
    // The main page's buttons have plain names and the other pages' buttons are numbered 1 to 4.
    const char* suffix[] = {"", "1", "2", "3", "4"};
    Cmd_OK[i] = Button(page[i], (std::string("Cmd_OK") + suffix[i]).c_str(), "OK");
    Cmd_Cancel[i] = Button(page[i], (std::string("Cmd_Cancel") + suffix[i]).c_str(), "Cancel");
    Cmd_Help[i] = Button(page[i], (std::string("Cmd_Help") + suffix[i]).c_str());
    Cmd_Help[i]->setIcon(Help_Icon());
    // All five pages' OK, Cancel and Help buttons lead to the same three slots.
    connect(Cmd_OK[i], &QPushButton::clicked, this, &Frm_Route::Cmd_OK_Click);
    connect(Cmd_Cancel[i], &QPushButton::clicked, this, &Frm_Route::Cmd_Cancel_Click);
    connect(Cmd_Help[i], &QPushButton::clicked, this, &Frm_Route::Cmd_Help_Click);
  }
  auto buttons_row = [this](int i) {
    auto* h = new QHBoxLayout;
    h->addWidget(Cmd_OK[i]);
    h->addWidget(Cmd_Cancel[i]);
    h->addStretch(1);
    h->addWidget(Cmd_Help[i]);
    return h;
  };
  // Each button's id is its position in the vector, so the handler gets the value to store.
  // idToggled fires for the button turned off and the one turned on; only the second runs the
  // handler.
  auto group = [this](std::vector<QRadioButton*> buttons, QButtonGroup*& g, void (Frm_Route::*handler)(int)) {
    g = new QButtonGroup(this);
    for (std::size_t i = 0; i < buttons.size(); ++i) g->addButton(buttons[i], static_cast<int>(i));
    connect(g, &QButtonGroup::idToggled, this, [this, handler](int id, bool on) {
      if (on) (this->*handler)(id);
    });
  };

  // Main
  QWidget* p = page[Page_Main];
  Label11 = Label(p, "Label11", "Ref:");
  Text_Ref = Edit(p, "Text_Ref");
  Cmd_Read = Button(p, "Cmd_Read");
  Cmd_Save = Button(p, "Cmd_Save");
  LText_Rt = Label(p, "LText_Rt");
  Text_Rt = Edit(p, "Text_Rt");
  Lfrm_SurfShore = Group(p, "Lfrm_SurfShore");
  // The option index is the value stored in Surf_Shore.
  for (int i = 0; i < 4; ++i) Opt_SurfShore[i] = Radio(Lfrm_SurfShore, "Opt_SurfShore", i);
  group({Opt_SurfShore.begin(), Opt_SurfShore.end()}, grp_surf_, &Frm_Route::Opt_SurfShore_Click);
  LImbric = Label(Lfrm_SurfShore, "LImbric", "Imbrication :");
  Imbrication = Edit(Lfrm_SurfShore, "Imbrication");
  LAlt_Coast = Label(Lfrm_SurfShore, "LAlt_Coast", "Altitude (m) :");
  Alt_Coast = Edit(Lfrm_SurfShore, "Alt_Coast");
  {
    auto* g = new QGridLayout(Lfrm_SurfShore);
    for (int i = 0; i < 4; ++i) g->addWidget(Opt_SurfShore[i], i, 0, 1, 2);
    g->addWidget(LImbric, 4, 0);
    g->addWidget(Imbrication, 4, 1);
    g->addWidget(LAlt_Coast, 5, 0);
    g->addWidget(Alt_Coast, 5, 1);
  }
  Fram_Type_Poly = Group(p, "Fram_Type_Poly", "Type_Poly");
  const char* lwm_captions[] = {"LWM Poly", "VTP2 Poly", "VTP1 poly"};
  // The option index is the value stored in Lwm_Vtp2.
  for (int i = 0; i < 3; ++i) Opt_LWM_VTP2[i] = Radio(Fram_Type_Poly, "Opt_LWM_VTP2", i, lwm_captions[i]);
  group({Opt_LWM_VTP2.begin(), Opt_LWM_VTP2.end()}, grp_lwm_, &Frm_Route::Opt_LWM_VTP2_Click);
  Fram_Layer_VTP12 = Group(Fram_Type_Poly, "Fram_Layer_VTP12", "VTP1/VTP2");
  Label2 = Label(Fram_Layer_VTP12, "Label2", "Layer:");
  Layer_Vtp2 = Edit(Fram_Layer_VTP12, "Layer_Vtp2");
  {
    auto* h = new QHBoxLayout(Fram_Layer_VTP12);
    h->addWidget(Label2);
    h->addWidget(Layer_Vtp2);
    auto* v = new QVBoxLayout(Fram_Type_Poly);
    for (int i = 0; i < 3; ++i) v->addWidget(Opt_LWM_VTP2[i]);
    v->addWidget(Fram_Layer_VTP12);
    v->addStretch(1);
  }
  {
    auto* g = new QGridLayout(p);
    g->addWidget(Label11, 0, 0);
    g->addWidget(Text_Ref, 0, 1);
    g->addWidget(Cmd_Read, 0, 2);
    g->addWidget(Cmd_Save, 0, 3);
    g->addWidget(LText_Rt, 1, 0);
    g->addWidget(Text_Rt, 1, 1, 1, 3);
    g->addWidget(Lfrm_SurfShore, 2, 0, 1, 2);
    g->addWidget(Fram_Type_Poly, 2, 2, 1, 2);
    g->setRowStretch(3, 1);
    g->addLayout(buttons_row(0), 4, 0, 1, 4);
  }

  // Lines
  p = page[Page_Lines];
  Fram_Line = Group(p, "Fram_Line");
  Cmbo = new QComboBox(Fram_Line);
  Cmbo->setObjectName("Cmbo");
  Cmbo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Chk_LandOnRight = Check(Fram_Line, "Chk_LandOnRight");
  Chk_FermerLine = Check(Fram_Line, "Chk_FermerLine");
  LLargeur = Label(Fram_Line, "LLargeur");
  Largeur = Edit(Fram_Line, "Largeur");
  Label1 = Label(Fram_Line, "Label1", "Layer:");
  Layer = Edit(Fram_Line, "Layer");
  Chk_Vtp1_Line = Check(Fram_Line, "Chk_Vtp1_Line");
  Frame8 = Group(Fram_Line, "Frame8");
  Chk_Effil_Deb = Check(Frame8, "Chk_Effil_Deb");
  Chk_Effil_Fin = Check(Frame8, "Chk_Effil_Fin");
  {
    auto* v = new QVBoxLayout(Frame8);
    v->addWidget(Chk_Effil_Deb);
    v->addWidget(Chk_Effil_Fin);
  }
  LWaves = Label(Fram_Line, "LWaves");
  Label18 = Label(Fram_Line, "Label18", "Poly or Line !");
  {
    auto* g = new QGridLayout(Fram_Line);
    g->addWidget(Cmbo, 0, 0, 1, 4);
    g->addWidget(LWaves, 1, 0, 1, 2);
    g->addWidget(Label18, 1, 2, 1, 2);
    g->addWidget(Chk_LandOnRight, 2, 0, 1, 2);
    g->addWidget(Chk_FermerLine, 2, 2, 1, 2);
    g->addWidget(LLargeur, 3, 0);
    g->addWidget(Largeur, 3, 1);
    g->addWidget(Label1, 3, 2);
    g->addWidget(Layer, 3, 3);
    g->addWidget(Chk_Vtp1_Line, 4, 0, 1, 2);
    g->addWidget(Frame8, 5, 0, 1, 4);
  }
  Frame3 = Group(p, "Frame3");
  Chk_Line_Night = Check(Frame3, "Chk_Line_Night");
  Chk_Drive_Right = Check(Frame3, "Chk_Drive_Right");
  Label10 = Label(Frame3, "Label10", "Layer(Scasm)");
  LayerScasm = Edit(Frame3, "LayerScasm");
  {
    auto* g = new QGridLayout(Frame3);
    g->addWidget(Chk_Line_Night, 0, 0, 1, 2);
    g->addWidget(Chk_Drive_Right, 1, 0, 1, 2);
    g->addWidget(Label10, 2, 0);
    g->addWidget(LayerScasm, 2, 1);
  }
  PicLine = Preview_Box(p, "PicLine");
  {
    auto* g = new QGridLayout(p);
    g->addWidget(Fram_Line, 0, 0);
    g->addWidget(Frame3, 1, 0);
    g->addWidget(PicLine, 0, 1, 2, 1, Qt::AlignTop);
    g->setRowStretch(2, 1);
    g->addLayout(buttons_row(1), 3, 0, 1, 2);
  }

  // LWM
  p = page[Page_Lwm];
  Frame2 = Group(p, "Frame2", "LWM/Poly");
  Frame4 = Group(Frame2, "Frame4");
  Opt_Attrib[0] = Radio(Frame4, "Opt_Attrib", 0, "Water");
  Opt_Attrib[1] = Radio(Frame4, "Opt_Attrib", 1, "Land");
  // Option 0 stores Attrib 0 (water) and option 1 stores 1 (land).
  group({Opt_Attrib[0], Opt_Attrib[1]}, grp_attrib_, &Frm_Route::Opt_Attrib_Click);
  L_AltI = Label(Frame2, "L_AltI");
  Alti = Edit(Frame2, "Alti");
  {
    auto* h = new QHBoxLayout(Frame4);
    h->addWidget(Opt_Attrib[0]);
    h->addWidget(Opt_Attrib[1]);
    auto* g = new QGridLayout(Frame2);
    g->addWidget(Frame4, 0, 0, 1, 2);
    g->addWidget(L_AltI, 1, 0);
    g->addWidget(Alti, 1, 1);
    auto* v = new QVBoxLayout(p);
    v->addWidget(Frame2);
    v->addStretch(1);
    v->addLayout(buttons_row(2));
  }

  // The six texture-name boxes of a page: two columns, 0 2 4 on the left, 1 3 5 on the right.
  auto texture_boxes = [this](QGroupBox* frame, std::array<QLineEdit*, 6>& boxes, const char* name, int array) {
    // Box k goes to row k / 2, columns (k % 2) * 2 and the next one. For example, k = 3 gives row
    // 1 with the label in column 2 and the box in column 3. The labels read 1 to 6.
    auto* g = new QGridLayout(frame);
    for (int k = 0; k < 6; ++k) {
      boxes[k] = Edit(frame, (std::string(name) + "_" + std::to_string(k)).c_str());
      QLabel* l = Label(frame, (std::string(name) + "_Label_" + std::to_string(k)).c_str(), std::to_string(k + 1).c_str());
      g->addWidget(l, k / 2, (k % 2) * 2);
      g->addWidget(boxes[k], k / 2, (k % 2) * 2 + 1);
      QLineEdit* box = boxes[k];
      // Both box sets edit the same Textures[k]; array tells the handlers which box is the own one
      // and which is its twin.
      new Validated_Edit(box, {[box] { Validated_Edit::Select_All_Later(box); },
                               [this, array, k](int key) { Texture_Name_Key_Down(array, k, key); },
                               [this, array, k] { return Texture_Name_Validate(array, k); }});
      // A double-click on box k of either page opens the finder for texture k.
      new Dbl_Click_Filter(box, [this, k] { Texture_Name_DblClick(k); });
    }
  };

  // The land-class part of a VTP page (array 0: "VTP2 Polys", 1: "VTP1 Polys"): the two
  // options, the label, the list and the frame of the six texture-name boxes, from row 1 on.
  struct Names {
    const char *options, *label, *list, *frame, *boxes;
  };
  auto land_class_frame = [this, &group, &texture_boxes](QGroupBox* parent, Names n, int array,
                                                         void (Frm_Route::*handler)(int)) {
    // array 0 fills the VTP2 page's members and 1 fills the VTP1 page's. Row 0 of the returned
    // grid is left free for the caller.
    auto& opt = array == 0 ? Opt_LandClass : Opt_LandClass_1;
    opt[0] = Radio(parent, n.options, 0, "LandClass");
    opt[1] = Radio(parent, n.options, 1);
    group({opt[0], opt[1]}, array == 0 ? grp_lc_ : grp_lc_1_, handler);
    QLabel*& label = array == 0 ? LAutogen : LAutogen1;
    label = Label(parent, n.label);
    QComboBox*& list = array == 0 ? Cbo_LC : Cbo_LC_1;
    list = new QComboBox(parent);
    list->setObjectName(n.list);
    QGroupBox*& frame = array == 0 ? Frame5 : Frame10;
    frame = Group(parent, n.frame);
    texture_boxes(frame, array == 0 ? Texture_Name : Texture_Name_1, n.boxes, array);
    auto* g = new QGridLayout(parent);
    g->addWidget(opt[0], 1, 0);
    g->addWidget(opt[1], 1, 1);
    g->addWidget(label, 2, 0, 1, 2);
    g->addWidget(list, 3, 0, 1, 2);
    g->addWidget(frame, 4, 0, 1, 2);
    return g;
  };

  // VTP1 Polys
  p = page[Page_Vtp1];
  Opt_VTP1_SpecNor[0] = Radio(p, "Opt_VTP1_SpecNor", 0);
  Opt_VTP1_SpecNor[1] = Radio(p, "Opt_VTP1_SpecNor", 1);
  group({Opt_VTP1_SpecNor[0], Opt_VTP1_SpecNor[1]}, grp_spec_nor_, &Frm_Route::Opt_VTP1_SpecNor_Click);
  Frame9 = Group(p, "Frame9", "VTP1/Poly/Normal");
  Chk_Flip_VTP1Texture = Check(Frame9, "Chk_Flip_VTP1Texture");
  Chk_Flip_VTP1Texture->setText("Flip texture");
  // The VTP1 page puts its flip check box into the free row 0.
  land_class_frame(Frame9, {"Opt_LandClass_1", "LAutogen1", "Cbo_LC_1", "Frame10", "Texture_Name_1"}, 1,
                   &Frm_Route::Opt_LandClass_1_Click)
      ->addWidget(Chk_Flip_VTP1Texture, 0, 0, 1, 2);
  Frame6 = Group(p, "Frame6", "VTP1/Poly/Special");
  L_VTP1_Poly = Label(Frame6, "L_VTP1_Poly");
  L_VTP1_Poly->setWordWrap(true);
  (new QVBoxLayout(Frame6))->addWidget(L_VTP1_Poly);
  Pic_1 = Preview_Box(p, "Pic_1");
  {
    auto* g = new QGridLayout(p);
    // Option 1 stands beside the normal frame and option 0 beside the special frame.
    g->addWidget(Opt_VTP1_SpecNor[1], 0, 0, Qt::AlignTop);
    g->addWidget(Frame9, 0, 1);
    g->addWidget(Opt_VTP1_SpecNor[0], 1, 0, Qt::AlignTop);
    g->addWidget(Frame6, 1, 1);
    g->addWidget(Pic_1, 0, 2, 2, 1, Qt::AlignTop);
    g->setRowStretch(2, 1);
    g->addLayout(buttons_row(3), 3, 0, 1, 3);
  }

  // VTP2 Polys
  p = page[Page_Vtp2];
  Frame1 = Group(p, "Frame1", "VTP2/Poly");
  land_class_frame(Frame1, {"Opt_LandClass", "LAutogen", "Cbo_LC", "Frame5", "Texture_Name"}, 0,
                   &Frm_Route::Opt_LandClass_Click);
  Pic = Preview_Box(p, "Pic");
  {
    auto* g = new QGridLayout(p);
    g->addWidget(Frame1, 0, 0);
    g->addWidget(Pic, 0, 1, Qt::AlignTop);
    g->setRowStretch(1, 1);
    g->addLayout(buttons_row(4), 2, 0, 1, 2);
  }

  const char* tabs[] = {"Main", "Lines", "LWM", "VTP1 Polys", "VTP2 Polys"};
  // Tab i holds page[i], so the Page_ constants also work as tab indexes, as Cmd_OK_Click uses
  // them.
  for (int i = 0; i < 5; ++i) SSTb->addTab(page[i], tabs[i]);
  (new QVBoxLayout(this))->addWidget(SSTb);

  // Check boxes store their value at every change, also while the dialog fills them.
  auto check = [this](QCheckBox* c, int16_t T_Obj_Attr::*field) {
    // Unlike the option handlers, this ignores Route_Filling. During the fill it writes back the
    // value just read from Attr_Edit.
    connect(c, &QCheckBox::toggled, this, [field](bool on) { St.Attr_Edit.*field = on ? 1 : 0; });
  };
  check(Chk_LandOnRight, &T_Obj_Attr::Land_On_Right);
  check(Chk_FermerLine, &T_Obj_Attr::Fermer_Line);
  check(Chk_Vtp1_Line, &T_Obj_Attr::Vtp1_Line);
  check(Chk_Effil_Deb, &T_Obj_Attr::Effil_Deb);
  check(Chk_Effil_Fin, &T_Obj_Attr::Effil_Fin);
  check(Chk_Line_Night, &T_Obj_Attr::Line_Night);
  check(Chk_Drive_Right, &T_Obj_Attr::Drive_Right);
  check(Chk_Flip_VTP1Texture, &T_Obj_Attr::Flip_Vtp1_Texture);

  // Lists: selecting an entry, by the user or from code, runs the list's handler.
  connect(Cbo_LC, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) Cbo_LC_Click();
  });
  connect(Cbo_LC_1, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) Cbo_LC_1_Click();
  });
  connect(Cmbo, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) Cmbo_Click();
  });
  connect(Cmd_Read, &QPushButton::clicked, this, &Frm_Route::Cmd_Read_Click);
  connect(Cmd_Save, &QPushButton::clicked, this, &Frm_Route::Cmd_Save_Click);

  for (Route_Box box : {Route_Box::Alti, Route_Box::Alt_Coast, Route_Box::Largeur, Route_Box::Layer,
                        Route_Box::Layer_Vtp2, Route_Box::Layer_Scasm, Route_Box::Imbrication, Route_Box::Text_Rt,
                        Route_Box::Text_Ref}) {
    QLineEdit* e = Box_Edit(box);
    // Focus selects all, keys go to Box_Key_Down, and validation goes to Box_Validate for the nine
    // plain boxes.
    new Validated_Edit(e, {[e] { Validated_Edit::Select_All_Later(e); },
                           [this, box](int key) { Box_Key_Down(box, key); },
                           [this, box] { return Box_Validate(box); }});
  }
}

void Frm_Route::Apply_Captions() {
  setWindowTitle(Tr("Polygons/Lignes", "Polygons/Lines"));
  Cmd_Read->setText(Tr("Lire ref.", "Read ref."));
  Cmd_Save->setText(Tr("Enreg. ref. sous", "Save ref as ..."));
  LText_Rt->setText(Tr("Texte:", "Text:"));
  Lfrm_SurfShore->setTitle(Tr("Poly/Ligne/Rivage", "Poly/Line/Shore"));
  Opt_SurfShore[0]->setText(Tr("Poly sans rivage", "Poly without shore"));
  Opt_SurfShore[1]->setText(Tr("Poly avec rivage", "Poly with shore"));
  Opt_SurfShore[2]->setText(Tr("Lignes/rivage-lac", "Line/LakeShore"));
  Opt_SurfShore[3]->setText(Tr("Côtes (océan)", "Coastline"));
  Fram_Line->setTitle(Tr("Ligne/rivage", "Line/Shore"));
  Chk_LandOnRight->setText(Tr("Terrain sur la droite", "Land on the right"));
  Chk_FermerLine->setText(Tr("Joindre extrémités", "Join ends of line"));
  LLargeur->setText(Tr("Largeur:", "Width:"));
  Chk_Vtp1_Line->setText(Tr("Polys VTP1", "VTP1 polys"));
  Chk_Effil_Deb->setText(Tr("Amincir début de ligne", "Beg. thinner"));
  Chk_Effil_Fin->setText(Tr("Amincir fin de ligne", "End thinner"));
  LWaves->setText(Tr("Y : effet de vaques", "Y : waves effect"));
  Chk_Line_Night->setText(Tr("Lumières de nuit", "Night lights"));
  Chk_Drive_Right->setText(Tr("Conduite à droite", "Drive right side"));
  Opt_Attrib[0]->setText("Water");
  Opt_Attrib[1]->setText("Land");
  L_AltI->setText(Tr("Altitude mètres", "Altitude meters"));
  Opt_LandClass[1]->setText(Tr("Autres textures", "Other textures"));
  // The English caption of the VTP1 page keeps its two blanks.
  Opt_LandClass_1[1]->setText(Tr("Autres textures", "Other  textures"));
  LAutogen->setText(Tr("Y : Autogen actif", "Y : active Autogen"));
  L_VTP1_Poly->setText(Tr("Voir module de rattachement de poly à texture", "See module where to link textures and polys"));
  // LAutogen's caption must be set before it is copied here.
  LAutogen1->setText(LAutogen->text());
}

void Frm_Route::Form_Load() {
  // The preset name shown is cleared at each opening; only a preset read below or later with Read
  // shows it again.
  St.Ref_Name = "";
  Text_Ref->clear();
  Apply_Captions();
  // The temporary folder must exist before any preview file is written into it.
  Make_Dirs(Temp_Dir());
  Load_Lists();
  // An existing object is edited on a copy, so Cancel leaves Attr_Exchange as it was.
  if (St.New_Object == 1) St.Attr_Edit = New_Object_Attr();
  else St.Attr_Edit = St.Attr_Exchange;
  // A new object gets the last preset applied over the defaults, if that file still exists.
  if (St.New_Object == 1 && !St.Last_Ref_File.empty() && File_Exists(St.Last_Ref_File)) {
    Read_Ref_File(St.Last_Ref_File);
    Text_Ref->setText(To_Q(St.Ref_Name));
  }
  Frm_Route_PrepaDisplay();
  // Frm_Route_PrepaDisplay leaves Route_Filling at 1, so each caller resets it.
  St.Route_Filling = 0;
}

void Frm_Route::Load_Lists() {
  // Both land-class lists are filled with signals blocked, so no Cbo_LC_Click runs until
  // Select_From_Record picks the record's class.
  const std::vector<std::string> lc = LC_Table_Load(Class_Line_Rule::Below_254);
  for (QComboBox* c : {Cbo_LC, Cbo_LC_1}) {
    QSignalBlocker block(c);
    c->clear();
    for (const std::string& item : lc) c->addItem(To_Q(item));
    c->setCurrentIndex(-1);  // nothing selected until the record selects its class
    c->setEnabled(St.LC_File_Found == 1);
  }

  Own_Lines_Catalogue cat = Own_Lines_Read(Own_Lines_File_Path());
  St.Own_Lines = std::move(cat.Entries);
  // The result is -1 for an empty catalogue.
  St.Own_Line_Last = static_cast<int16_t>(static_cast<int>(St.Own_Lines.size()) - 1);
  St.Own_Lines_Found = cat.Found ? 1 : 0;
  St.Own_Line_Index = 0;
  QSignalBlocker block(Cmbo);
  Cmbo->clear();
  for (const T_Own_Line& e : St.Own_Lines) Cmbo->addItem(To_Q(Own_Line_Item(e)));
  Cmbo->setCurrentIndex(-1);
  Cmbo->setEnabled(cat.Found);
}

void Frm_Route::Select(QButtonGroup* group, int index) {
  if (QAbstractButton* b = group->button(index)) {
    b->setChecked(true);
    return;
  }
  // A stored value that names no button (a damaged file): no button is shown selected.
  group->setExclusive(false);
  for (QAbstractButton* b : group->buttons()) b->setChecked(false);
  group->setExclusive(true);
}

void Frm_Route::Frm_Route_PrepaDisplay() {
  // The Select calls below check buttons and fire idToggled; with Route_Filling at 1 the handlers
  // return without writing.
  St.Route_Filling = 1;
  const T_Obj_Attr& a = St.Attr_Edit;
  Select(grp_attrib_, a.Attrib);
  Alti->setText(To_Q(Trim_Var(a.Alti)));
  Select(grp_surf_, a.Surf_Shore);
  Largeur->setText(To_Q(Trim_Var(static_cast<int32_t>(a.Largeur))));
  Chk_LandOnRight->setChecked(a.Land_On_Right != 0);
  Chk_FermerLine->setChecked(St.Attr_Edit.Fermer_Line != 0);
  Text_Rt->setText(To_Q(a.Text));
  Layer->setText(To_Q(Trim_Var(static_cast<int32_t>(a.Layer))));
  Imbrication->setText(To_Q(a.Imbrication));
  Alt_Coast->setText(To_Q(Trim_Var(a.Alt_Coast)));
  Select(grp_lwm_, a.Lwm_Vtp2);
  // Both VTP pages show the same Land_Class_Opt.
  Select(grp_lc_, a.Land_Class_Opt);
  Select(grp_lc_1_, a.Land_Class_Opt);
  Layer_Vtp2->setText(To_Q(Trim_Var(static_cast<int32_t>(a.Layer_Vtp2))));
  Chk_Line_Night->setChecked(St.Attr_Edit.Line_Night != 0);
  Chk_Vtp1_Line->setChecked(St.Attr_Edit.Vtp1_Line != 0);
  Chk_Drive_Right->setChecked(St.Attr_Edit.Drive_Right != 0);
  Chk_Effil_Deb->setChecked(St.Attr_Edit.Effil_Deb != 0);
  Chk_Effil_Fin->setChecked(St.Attr_Edit.Effil_Fin != 0);
  Select(grp_spec_nor_, St.Attr_Edit.Vtp1_Spec_Nor);
  Chk_Flip_VTP1Texture->setChecked(St.Attr_Edit.Flip_Vtp1_Texture != 0);
  LayerScasm->setText(To_Q(Trim_Var(static_cast<int32_t>(St.Attr_Edit.Layer_Scasm))));
  for (int k = 0; k < 6; ++k) {
    // Both pages' boxes show the same six stored texture paths.
    Texture_Name[k]->setText(To_Q(St.Attr_Edit.Textures[k]));
    Texture_Name_1[k]->setText(To_Q(St.Attr_Edit.Textures[k]));
  }
  Select_From_Record();
  Frm_Route_Display_Line(PicLine, St.Attr_Edit.Line_Texture);
  // Pages and frames are enabled last, from the values already shown.
  Frm_Route_EnableDisable();
}

void Frm_Route::Select_From_Record() {
  // Any earlier land-class preview is removed before a new one is drawn.
  St.Tmp_Preview_File = Preview_LC_File();
  Preview_File_Remove(St.Tmp_Preview_File);

  St.Own_Line_Index = 0;
  if (St.Own_Lines_Found == 1) {
    int found = -1;
    for (std::size_t i = 0; i < St.Own_Lines.size(); ++i)
      if (St.Own_Lines[i].Number == St.Attr_Edit.Line_Texture) {
        found = static_cast<int>(i);
        break;
      }
    if (found < 0) {
      // A code the catalogue does not hold (night lights, say) keeps its value: the list
      // stays unusable for this opening.
      St.Own_Lines_Found = 0;
      Cmbo->setEnabled(false);
    } else {
      St.Own_Line_Index = static_cast<int16_t>(found);
      // This fires Cmbo_Click, which writes the same number back and draws PicLine.
      Cmbo->setCurrentIndex(found);
    }
  }

  // Option 1 previews the first texture file and option 0 previews the class from the list. Any
  // other value previews nothing.
  if (St.Attr_Edit.Land_Class_Opt == 1) {
    Preview_Texture(St.Attr_Edit.Textures[0], St.Tmp_Preview_File, Pic, Pic_1);
  } else if (St.Attr_Edit.Land_Class_Opt == 0) {
    // A class not in the table falls back to entry 0.
    St.LC_List_Index = 0;
    if (St.LC_File_Found == 1)
      for (std::size_t i = 0; i < St.LC_Table.size(); ++i)
        if (St.LC_Table[i].Class == St.Attr_Edit.Land_Class) {
          St.LC_List_Index = static_cast<int16_t>(i);
          break;
        }
    if (St.LC_File_Found == 1) {
      // The change fires Cbo_LC_Click, which moves Cbo_LC_1 and writes the entry's class into
      // Land_Class. A fallback to entry 0 therefore stores that entry's class.
      Cbo_LC->setCurrentIndex(St.LC_List_Index);
      Cbo_LC_1->setCurrentIndex(St.LC_List_Index);
    }
    // The preview needs both the class file and the texture folder.
    if (St.LC_Tex_Dir_Found == 1 && St.LC_File_Found == 1) LC_Preview(St.LC_List_Index);
  }
}

void Frm_Route::Frm_Route_EnableDisable() {
  // Route_Availability_Of decides, from Surf_Shore and Lwm_Vtp2 alone, which pages, frames and
  // check boxes are available.
  const Route_Availability r = Route_Availability_Of(St.Attr_Edit.Surf_Shore, St.Attr_Edit.Lwm_Vtp2);
  for (int i = 0; i < 5; ++i) SSTb->setTabEnabled(i, r.Pages[static_cast<std::size_t>(i)]);
  Fram_Type_Poly->setVisible(r.Fram_Type_Poly);
  Fram_Layer_VTP12->setVisible(r.Fram_Layer_VTP12);
  Chk_FermerLine->setEnabled(r.Chk_FermerLine);
  // A disabled "join ends" is also cleared in the record, so a hidden value cannot stay set.
  if (!r.Chk_FermerLine) {
    St.Attr_Edit.Fermer_Line = 0;
    Chk_FermerLine->setChecked(false);
  }
  update();
}

void Frm_Route::Frm_Route_Display_Line(Picture_Box* pic, int16_t n) {
  const std::string name = Own_Line_Preview_Name(Own_Lines_File_Path(), n);
  if (name.empty()) {
    Preview_Clear(pic);
    return;
  }
  // The line preview uses its own temporary file, separate from the land-class one.
  St.Tmp_Preview_File = Temp_Path("$BmpEffet$.bmp");
  Preview_File_Remove(St.Tmp_Preview_File);
  const std::string dir = Sim_Texture_Dir();
  std::string path;
  if (!dir.empty()) {
    // The file is looked up without regard to case. If it is not found, the plain joined path is
    // tried. With no texture folder, the path stays empty.
    std::optional<std::string> found = Find_Case_Insensitive(dir, name);
    path = found ? *found : dir + "/" + name;
  }
  Preview_Texture(path, St.Tmp_Preview_File, pic);
}

// ---- Option groups

void Frm_Route::Opt_Attrib_Click(int index) {
  // This is the same guard as in every option handler: the fill must not write back.
  if (St.Route_Filling == 1) return;
  St.Attr_Edit.Attrib = static_cast<int16_t>(index);
}

void Frm_Route::Opt_VTP1_SpecNor_Click(int index) {
  if (St.Route_Filling == 1) return;
  St.Attr_Edit.Vtp1_Spec_Nor = static_cast<int16_t>(index);
}

void Frm_Route::Opt_LWM_VTP2_Click(int index) {
  if (St.Route_Filling == 1) return;
  St.Attr_Edit.Lwm_Vtp2 = static_cast<int16_t>(index);
  Frm_Route_EnableDisable();
}

void Frm_Route::Opt_SurfShore_Click(int index) {
  if (St.Route_Filling == 1) return;
  St.Attr_Edit.Surf_Shore = static_cast<int16_t>(index);
  // Options 2 and 3 (line or lake shore, and coastline) also clear Linked_Image.
  if (index > 1) St.Attr_Edit.Linked_Image = 0;
  Frm_Route_EnableDisable();
}

void Frm_Route::Land_Class_Option(int index, std::array<QRadioButton*, 2>& other) {
  if (St.Route_Filling == 1) return;
  // The twin page's option is checked with Route_Filling at 1 so its handler does not recurse. The
  // whole dialog is then refilled, so the lists and previews follow the new option. The second
  // reset is needed because the refill leaves Route_Filling at 1.
  St.Attr_Edit.Land_Class_Opt = static_cast<int16_t>(index);
  St.Route_Filling = 1;
  other[static_cast<std::size_t>(index)]->setChecked(true);
  St.Route_Filling = 0;
  Frm_Route_PrepaDisplay();
  St.Route_Filling = 0;
}

void Frm_Route::Opt_LandClass_Click(int index) { Land_Class_Option(index, Opt_LandClass_1); }
void Frm_Route::Opt_LandClass_1_Click(int index) { Land_Class_Option(index, Opt_LandClass); }

// ---- Lists

void Frm_Route::LC_Preview(int index) {
  if (St.LC_Tex_Dir_Found != 1 || index < 0 || index >= static_cast<int>(St.LC_Table.size())) return;
  const T_LC_Entry& e = St.LC_Table[static_cast<std::size_t>(index)];
  // An entry whose class is 252 or more has no preview; both boxes are cleared.
  if (e.Class >= 252) {
    Preview_Clear(Pic);
    Preview_Clear(Pic_1);
    return;
  }
  Preview_Texture(LC_Texture_File(Sim_Texture_Dir(), e.Tex_Number), St.Tmp_Preview_File, Pic, Pic_1);
}

void Frm_Route::LC_Clicked(QComboBox* clicked, QComboBox* other) {
  const int index = clicked->currentIndex();
  if (index < 0 || index >= static_cast<int>(St.LC_Table.size())) return;
  St.LC_List_Index = static_cast<int16_t>(index);
  // The other list's handler calls back here and finds this list already at the index, so the
  // mirroring stops after one bounce.
  other->setCurrentIndex(index);
  St.Tmp_Preview_File = Preview_LC_File();
  Preview_File_Remove(St.Tmp_Preview_File);
  LC_Preview(index);
  // The stored class is the table's class at that row, not the row index.
  St.Attr_Edit.Land_Class = St.LC_Table[static_cast<std::size_t>(index)].Class;
}

void Frm_Route::Cbo_LC_Click() { LC_Clicked(Cbo_LC, Cbo_LC_1); }
void Frm_Route::Cbo_LC_1_Click() { LC_Clicked(Cbo_LC_1, Cbo_LC); }

void Frm_Route::Cmbo_Click() {
  const int index = Cmbo->currentIndex();
  // Any index outside the catalogue, such as -1, is ignored.
  if (index < 0 || index >= static_cast<int>(St.Own_Lines.size())) return;
  St.Own_Line_Index = static_cast<int16_t>(index);
  St.Attr_Edit.Line_Texture = St.Own_Lines[static_cast<std::size_t>(index)].Number;
  Frm_Route_Display_Line(PicLine, St.Attr_Edit.Line_Texture);
}

// ---- Text boxes

QLineEdit* Frm_Route::Box_Edit(Route_Box box) const {
  switch (box) {
    case Route_Box::Alti: return Alti;
    case Route_Box::Alt_Coast: return Alt_Coast;
    case Route_Box::Largeur: return Largeur;
    case Route_Box::Layer: return Layer;
    case Route_Box::Layer_Vtp2: return Layer_Vtp2;
    case Route_Box::Layer_Scasm: return LayerScasm;
    case Route_Box::Imbrication: return Imbrication;
    case Route_Box::Text_Rt: return Text_Rt;
    case Route_Box::Text_Ref: return Text_Ref;
  }
  // Only reached for a value outside the enum.
  return nullptr;
}

bool Frm_Route::Refuse() {
  // This always returns false, so validators can return its result directly.
  St.Msg_Answer = Msg(msg::Value_Refused);
  return false;
}

bool Frm_Route::Box_Validate(Route_Box box) {
  QLineEdit* e = Box_Edit(box);
  const std::string text = Trim(From_Q(e->text()));
  // The free texts keep their blanks on screen.
  if (box != Route_Box::Text_Rt && box != Route_Box::Text_Ref) e->setText(To_Q(text));
  if (box == Route_Box::Text_Rt || box == Route_Box::Imbrication || box == Route_Box::Text_Ref)
    if (!Project_Text_Check(text)) return false;
  // Route_Box_Accept parses the text and stores it into Attr_Edit or Ref_Name; a refused value
  // leaves the stored one unchanged.
  if (!Route_Box_Accept(box, text, St.Attr_Edit, St.Ref_Name)) {
    // A number box says which values it takes.
    switch (box) {
      case Route_Box::Alti: return Number_Refused(Tr("de -9999 à moins de 10000", "from -9999 to less than 10000"));
      case Route_Box::Alt_Coast:
        return Number_Refused(Tr("plus de -10000 et moins de 10000", "more than -10000 and less than 10000"));
      // The width takes whole numbers from 2 to 255, and the three layers take 0 to 63.
      case Route_Box::Largeur: return Number_Refused(Whole_Range(2, 255));
      case Route_Box::Layer:
      case Route_Box::Layer_Vtp2:
      case Route_Box::Layer_Scasm: return Number_Refused(Whole_Range(0, 63));
      default: return Refuse();
    }
  }
  return true;
}

// Message 1 with the character named, so that the user need not search the text for it.
bool Frm_Route::Refuse_Char(const std::string& text) { return Project_Text_Check(text); }

void Frm_Route::Box_Key_Down(Route_Box box, int key) {
  // Enter validates. Escape shows again the value stored for this box and drops the typing.
  if (key == 13) Box_Validate(box);
  else if (key == 27) Box_Edit(box)->setText(To_Q(Route_Box_Stored_Text(box, St.Attr_Edit, St.Ref_Name)));
}

bool Frm_Route::Texture_Name_Validate(int array, int k) {
  QLineEdit* own = array == 0 ? Texture_Name[k] : Texture_Name_1[k];
  QLineEdit* twin = array == 0 ? Texture_Name_1[k] : Texture_Name[k];
  const std::string text = Trim(From_Q(own->text()));
  own->setText(To_Q(text));
  // The twin box shows the text before the checks, so a refused name appears on both pages while
  // Textures[k] keeps its old path.
  twin->setText(To_Q(text));
  std::string path;
  if (!text.empty()) {
    if (!Project_Path_Check(text)) return false;
    // A texture is a file; a name relative to the project is found beside the project file.
    path = Project_Path_Typed(text);
    if (!File_Exists(path)) return Refuse();
  }
  // An empty box clears the texture. Otherwise, the resolved path is stored, not the text as
  // typed.
  St.Attr_Edit.Textures[static_cast<std::size_t>(k)] = path;
  return true;
}

void Frm_Route::Texture_Name_Key_Down(int array, int k, int key) {
  if (key == 13) {
    Texture_Name_Validate(array, k);
  } else if (key == 27) {
    // Escape restores the stored path in both pages' boxes.
    const QString stored = To_Q(Trim_Var(St.Attr_Edit.Textures[static_cast<std::size_t>(k)]));
    (array == 0 ? Texture_Name : Texture_Name_1)[k]->setText(stored);
    (array == 0 ? Texture_Name_1 : Texture_Name)[k]->setText(stored);
  }
}

void Frm_Route::Texture_Name_DblClick(int k) {
  std::string& tex = St.Attr_Edit.Textures[static_cast<std::size_t>(k)];
  if (!tex.empty()) {
    std::string folder, name;
    uint8_t err = 0;
    Path_Split(tex, folder, name, err);
    // The finder opens in the current texture's folder when that folder exists; an empty folder is
    // passed on as well.
    if (folder.empty() || Name_Exists(folder)) St.LBmp_Folder = folder;
  }
  // The finder changes LBmp_Result from 1 only when a file is chosen, so 1 after the call means
  // cancelled and nothing changes.
  St.LBmp_Result = 1;
  Show_Dialog("Frm_LBmp");
  if (St.LBmp_Result == 1) return;
  tex = St.LBmp_File;
  Texture_Name[k]->setText(To_Q(tex));
  Texture_Name_1[k]->setText(To_Q(tex));
  St.Tmp_Preview_File = Preview_LC_File();
  Preview_File_Remove(St.Tmp_Preview_File);
  if (tex.empty()) {
    Preview_Clear(Pic);
    Preview_Clear(Pic_1);
    return;
  }
  Preview_Texture(tex, St.Tmp_Preview_File, Pic, Pic_1);
}

// ---- Presets

void Frm_Route::Cmd_Read_Click() {
  Ref_Listing list = Ref_List(Resource_Dir());
  // With no preset files, the chooser is not shown.
  if (list.Files.empty()) return;
  Ref_Chooser.Ref_Files = std::move(list.Files);
  Ref_Chooser.Ref_Names = std::move(list.Names);
  Ref_Chooser.Ref_Count = static_cast<int32_t>(Ref_Chooser.Ref_Files.size());
  Ref_Chooser.Ref_Result = 1;
  Show_Dialog("Frm_Ref");
  // Frm_Ref's OK sets 0 after reading the preset into Attr_Edit and Ref_Name, so the whole display
  // is refilled from it.
  if (Ref_Chooser.Ref_Result != 1) {
    Frm_Route_PrepaDisplay();
    St.Route_Filling = 0;
    Text_Ref->setText(To_Q(St.Ref_Name));
  }
  // The lists are emptied and the result is set back to 1 for the next read.
  Ref_Chooser = Ref_Choice{};
}

void Frm_Route::Cmd_Save_Click() {
  // An empty name shows the missing-name message and stops before the file dialog.
  if (Text_Ref->text().isEmpty()) {
    St.Msg_Answer = Msg(msg::Ref_Name_Missing);
    return;
  }
  if (!Project_Text_Check(From_Q(Text_Ref->text()))) {
    Text_Ref->setFocus(Qt::OtherFocusReason);
    return;
  }
  File_Dialog_Request req;
  req.Action = Dialog_Save_As;
  req.Title = From_Q(Tr("Reférence de ligne/Poly", "Line/Poly Reference"));
  req.Init_Dir = Resource_Dir();
  req.Filter = "Ref (*.Ref)|*.Ref";
  // A cancelled dialog, or one with no name, saves nothing.
  if (!Ui().File_Dialog(req) || req.File_Name.empty()) return;
  // A name that differs from an existing preset's only in case is the same preset.
  const std::string same = Ref_File_Same_Name(req.File_Name);
  const std::string path = same.empty() ? req.File_Name : same;
  if (!same.empty()) {
    const int answer = Ui().Message_Box(
        From_Q(Tr("Le fichier existe déjà, voulez-vous le remplacer ? ",
                  "The file already exists, do you want to replace it ?")),
        MB_YESNO + MB_ICONQUESTION, "Vexmoria");
    if (answer != IDYES) return;
  }
  // The previous file stays until the new one is complete; the last preset changes only
  // once it is written.
  const std::string name = From_Q(Text_Ref->text());
  const std::time_t now = std::time(nullptr);
  // If writing fails, the date, the last preset and the name stay as they were.
  if (!Ref_File_Write(path, St.Attr_Edit, name, now)) return;
  St.Save_Date = now;
  St.Last_Ref_File = path;
  St.Ref_Name = name;
  // The path is kept in the DerRefLu setting. Form_Load applies St.Last_Ref_File to new objects.
  Setting_Write("DerRefLu", St.Last_Ref_File);
}

// ---- Closing

void Frm_Route::Cmd_OK_Click() {
  // A text that the project file cannot hold would make every later save fail.
  for (Route_Box box : {Route_Box::Text_Rt, Route_Box::Imbrication}) {
    // The stored values are checked, not the boxes' current text.
    const std::string& value = box == Route_Box::Text_Rt ? St.Attr_Edit.Text : St.Attr_Edit.Imbrication;
    if (!Text_Refused_Char(value).empty()) {
      Refuse_Char(value);
      // Both boxes are on the main page, so that page is shown before focusing the box.
      SSTb->setCurrentIndex(Page_Main);
      Box_Edit(box)->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  // OK is refused while Route_Texture_Missing reports a missing texture for these attributes.
  if (Route_Texture_Missing(St.Attr_Edit)) {
    St.Msg_Answer = Msg(msg::Texture_Name_Required);
    return;
  }
  // Only here does the edit reach the exchange record; every other close leaves it unchanged.
  St.Attr_Exchange = St.Attr_Edit;
  St.Route_Result = 0;
  accept();
}

void Frm_Route::Cmd_Cancel_Click() { reject(); }

void Frm_Route::done(int r) {
  // accept, reject, Escape and the close button all pass through done, so unloading happens before
  // the dialog ends.
  Form_Unload();
  QDialog::done(r);
}

void Frm_Route::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  // The finder, cancelled, leaves Tmp_Preview_File naming its own file: this dialog's two
  // preview files go as well, so that no preview outlives the dialog.
  Preview_File_Remove(St.Tmp_Preview_File);
  // The land-class preview file is removed whether or not Tmp_Preview_File names it at this point.
  Preview_File_Remove(Preview_LC_File());
  Preview_File_Remove(Temp_Path("$BmpEffet$.bmp"));
  Pic->Set_Empty_Picture();
  // The catalogue is cleared, and Load_Lists reads it again at the next opening.
  St.Own_Lines.clear();
  St.Own_Line_Last = -1;
}

void Register_Frm_Route() {
  Register_Modal<Frm_Route>("Frm_Route");
  // Frm_Ref is registered here so that Show_Dialog("Frm_Ref") in Cmd_Read_Click finds it.
  Register_Modal<Frm_Ref>("Frm_Ref");
}

}  // namespace vx
