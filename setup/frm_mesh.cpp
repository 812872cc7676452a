/*
 * Lets the user pick one of five re-mesh levels, LOD12 down to LOD8, and commits the choice to
 * St.Mesh_Lod on OK. Form_Load shows the level advised from the calibration and, while no choice
 * has been confirmed, preselects it. The radio buttons only record a pending index, which OK
 * copies and marks as confirmed. The pending index lives in a file-level variable, read through
 * Mesh_Lod_Pending.
 */
#include "setup/frm_mesh.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "core/calibration.h"
#include "core/state.h"
#include "widgets/dialog_controls.h"

namespace vx {
namespace {

// Index 0 to 4 of the option held for OK. It is kept between openings, and a cancelled dialog
// leaves it at the last option clicked.
int16_t Pending = 0;
int16_t Guard = 0;  // 1 while the dialog selects its option itself

constexpr const char* Option_Texts[5] = {"Lod12 (9.6 m)", "Lod11 (19.1 m)", "Lod10 (38.2 m)", "Lod9 (76.4 m)",
                                         "Lod8 (152.9 m)"};

}  // namespace

int16_t Mesh_Lod_Pending() { return Pending; }

Frm_Mesh::Frm_Mesh(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_Mesh");
  setWindowTitle("Re-Mesh");
  Frame1 = Group(this, "Frame1");
  auto* options = new QVBoxLayout(Frame1);
  // Button i stands for LOD(12 - i), so index 0 is LOD12 and index 4 is LOD8.
  for (int i = 0; i < 5; ++i) {
    auto* o = new QRadioButton(QString::fromUtf8(Option_Texts[i]), Frame1);
    o->setObjectName("Opt_LodMesh");
    Opt_LodMesh[static_cast<std::size_t>(i)] = o;
    options->addWidget(o);
    connect(o, &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) Opt_LodMesh_Click(i);
    });
  }
  L_Info = Label(this, "L_Info");
  L_Info_Cons = Label(this, "L_Info_Cons");
  QFont f = L_Info_Cons->font();
  f.setBold(true);
  L_Info_Cons->setFont(f);
  Cmd_OK = Button(this, "Cmd_OK", "OK");
  Cmd_Cancel = Button(this, "Cmd_Cancel", "Cancel");
  auto* info = new QVBoxLayout;
  info->addWidget(L_Info);
  info->addWidget(L_Info_Cons);
  info->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(Frame1);
  top->addLayout(info);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Cmd_OK);
  buttons->addWidget(Cmd_Cancel);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addLayout(buttons);
  connect(Cmd_OK, &QPushButton::clicked, this, [this] { Cmd_OK_Click(); });
  connect(Cmd_Cancel, &QPushButton::clicked, this, [this] { Cmd_Cancel_Click(); });
  Form_Load();
}

void Frm_Mesh::Form_Load() {
  L_Info->setText(Tr("Valeur minimum conseillée", "Advised minimum value"));
  const std::optional<int16_t> level = Remesh_Advised_Level();
  if (level) {
    L_Info_Cons->setText(QString::fromStdString("Lod" + std::to_string(*level)));
    // The stored value is an option index, not the level: an advised Lod10 gives 12 - 10 = 2, the
    // third button. Once OK has confirmed a level, the advice no longer replaces it.
    if (St.Mesh_Confirmed == 0) St.Mesh_Lod = static_cast<int16_t>(12 - *level);
  } else {
    // Even LOD8 is finer than 7 map pixels: no advice, and the current level stays chosen.
    L_Info_Cons->setText("-");
  }
  const int16_t shown = std::clamp<int16_t>(St.Mesh_Lod, 0, 4);
  // Checking the button raises toggled, whose handler is muted here. Pending is then set directly,
  // which also covers a button that was already checked and so emits no toggled signal.
  Guard = 1;
  Opt_LodMesh[static_cast<std::size_t>(shown)]->setChecked(true);
  Guard = 0;
  Pending = shown;
}

void Frm_Mesh::Opt_LodMesh_Click(int index) {
  if (Guard == 1) return;
  Pending = static_cast<int16_t>(index);
}

void Frm_Mesh::Cmd_OK_Click() {
  St.Mesh_Confirmed = 1;
  St.Mesh_Lod = Pending;
  accept();
}

void Frm_Mesh::Cmd_Cancel_Click() { reject(); }

void Register_Frm_Mesh() { Register_Modal<Frm_Mesh>("Frm_Mesh"); }

}  // namespace vx
