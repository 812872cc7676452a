// Menu captions and button tips in the two languages, and the two window states.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "core/state.h"
#include "editor/frm.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_locale.h"

namespace vx {

// Chooses English only when St.Language is exactly "US"; any other value gives the French texts.
// Qt's own translation is asked for in the French case.
void Frm::Apply_Language_Captions() {
  const bool en = St.Language == "US";
  Use_Qt_Translation(!en);
  // Each caption is given in both languages and the lambda picks one; the texts are read as UTF-8
  // because the French ones carry accented letters.
  auto t = [en](const char* fr, const char* us) { return QString::fromUtf8(en ? us : fr); };
  // Alt letters: "&" marks them. The menu bar takes no letter that an Alt shortcut of the
  // map editor uses (the tools menu has none left: F10 or Alt+F and the arrows reach it).
  Mnu_File->setTitle(t("&Fichiers", "&Files"));
  // The progress frames' captions are set here as well, so they follow the language like the
  // menus.
  Fram_Compile->setTitle(t("Génération", "Generation"));
  Cmd_Compile_Stop->setText(t("Arrêter", "Stop"));
  Cmd_Open_Cancel->setText(t("Annuler", "Cancel"));
  Mnu_File_Close->setText(t("&Fermer", "&Close"));
  Mnu_File_Enreg->setText(t("&Enregistrer", "&Save"));
  Mnu_File_Enreg_Sous->setText(t("Enregistrer &sous", "Save &as ..."));
  Mnu_File_New->setText(t("&Nouveau", "&New"));
  Mnu_File_Open->setText(t("&Ouvrir", "&Open"));
  Mnu_File_Quit->setText(t("&Quitter", "&Quit"));
  Mnu_Param->setTitle(t("&Paramètres", "&Parameters"));
  Mnu_Param_File->setText(t("&Paramètres du projet", "&File parameters"));
  // Re-Mesh has the same caption and letter in both languages.
  Mnu_par_Remesh->setText(t("&Re-Mesh", "&Re-Mesh"));
  Mnu_ModCad->setText(t("&Coordonnées de la carte", "&Coordinates of the map"));
  Mnu_Param_Gene->setText(t("Paramètres &généraux", "&General parameters"));
  Mnu_Tools->setTitle(t("Outils", "Tools"));
  Mnu_Tool_CvLL->setText(t("&Conversion Lat/Lon", "&Lat/Lon conversion"));
  Mnu_Tool_AffBmp->setText(t("Montrer/cacher l'&image", "Show/hide &image"));
  Mnu_Tool_AffTexture->setText(t("Montrer/cacher les &textures", "Show/hide &textures"));
  Mnu_Tool_Grid->setText(t("Montrer/cacher la &grille", "Show/hide &grid"));
  Mnu_Tool_TrtIma->setText(t("Te&xtures et polys liés (VTP1)", "Te&xtures and linked polys (VTP1)"));
  Mnu_Tool_New_Ima->setText(t("&Nouvelle texture (VTP1)", "&New texture (VTP1)"));
  Mnu_Tool_Sel_Ima->setText(t("&Sélectionner une texture (VTP1)", "&Select a texture (VTP1)"));
  // The English entry marks k, not the L that starts it.
  Mnu_Tool_Sel_Crb_Ima->setText(
      t("&Lier un poly à la texture sélectionnée (VTP1)", "Lin&k a poly to the selected texture (VTP1)"));
  Mnu_Reinit->setText(t("&Initialiser le projet", "&Initialize project"));

  // Toolbar buttons have no letters, so only their tips change with the language.
  Cmd_New->setToolTip(t("Nouveau", "New project"));
  Cmd_Save->setToolTip(t("Enregistrer", "Save"));
  Cmd_AffBmp->setToolTip(t("Montrer/cacher image", "Show/hide image"));
  Cmd_AffTexture->setToolTip(t("Montrer/cacher textures", "Show/hide textures"));
  Cmd_TrtCell->setToolTip(t("Attributs de Cell", "Cell attributes"));
  Cmd_ColourGrid->setToolTip(t("Couleur de la grille", "Grid colour"));
  Cmd_ZPlus->setToolTip(t("Zoom +", "Zoom +"));
  Cmd_ZMoins->setToolTip(t("Zoom -", "Zoom -"));
  Cmd_API->setToolTip(t("Generation BGL", "BGL generation"));
  Cmd_Help->setToolTip(t("Aide", "Help"));
  Cmd_Grid->setToolTip(t("Montrer/cacher grille", "Show/hide grid"));
  Cmd_Tabul->setToolTip(t("Rechercher objet", "Find objects"));
  Cmd_Extr_Pt_Route->setToolTip(t("Continuer sur extrémité", "Go on with end of line"));
  Cmd_Ins_Pt_Route->setToolTip(t("Insérer un point", "Point insertion"));
  Cmd_Sel_Pt_Route->setToolTip(t("Sélectionner un point", "Point selection"));
  Cmd_Sel_Route->setToolTip(t("Sélectionner un objet", "Object selection"));
  Cmd_New_Route->setToolTip(t("Nouvel objet", "New object"));
  Cmd_Saisie_Routes->setToolTip(t("Aller à saisie route/lac/rivère", "Road/river/lake"));
  Cmd_TrtArea->setToolTip(t("Attributs d'Area", "Area attributes"));
  Cmd_Excl_Areas->setToolTip(t("Exclusion dans Area", "Exclude in Areas"));
  Cmd_TrtIma->setToolTip(t("Textures et polys liés (VTP1)", "Textures and linked polys (VTP1)"));
  Cmd_New_Ima->setToolTip(t("Nouvelle texture (VTP1)", "New texture (VTP1)"));
  Cmd_Sel_Ima->setToolTip(t("Selectionner une texture (VTP1)", "Select a texture (VTP1)"));
  Cmd_Sel_Crb_Ima->setToolTip(
      t("Lier un poly à le texture sélectionnée (VTP1)", "Link a poly to the selected texture (VTP1)"));
  Cmd_Sup_Route_Ou_Pt->setToolTip(t("Supprimer l'objet sélectionner", "Delete selected object"));
}

// Disables the project menu entries and every toolbar button except New and Help, and blanks the
// picture. New, Open, Quit and the recent-file entries are not touched, so another project can
// still be reached.
void Frm::UI_Project_Closed() {
  Pic->Set_Empty_Picture();
  for (QAction* a : {Mnu_File_Close, Mnu_File_Enreg, Mnu_File_Enreg_Sous, Mnu_Reinit, Mnu_Param_File, Mnu_par_Remesh,
                     Mnu_ModCad})
    a->setEnabled(false);
  // Runs over toolbar_, so a button added to the toolbar is disabled here without being named.
  for (QToolButton* b : toolbar_)
    if (b != Cmd_New && b != Cmd_Help) b->setEnabled(false);
  HScroll->setEnabled(false);
  VScroll->setEnabled(false);
}

// Does not undo UI_Project_Closed: it enables one list of buttons and disables another. Buttons in
// neither list keep their state, for example New Route, Select Route, Tabul and the three point
// tools. The picture is not changed here.
void Frm::UI_Project_Open() {
  for (QAction* a : {Mnu_File_Close, Mnu_File_Enreg, Mnu_File_Enreg_Sous, Mnu_Reinit, Mnu_Param_File, Mnu_par_Remesh,
                     Mnu_ModCad})
    a->setEnabled(true);
  for (QToolButton* b : {Cmd_Save, Cmd_ZPlus, Cmd_ZMoins, Cmd_AffBmp, Cmd_TrtCell, Cmd_ColourGrid, Cmd_Grid, Cmd_API,
                         Cmd_Excl_Areas, Cmd_Saisie_Routes, Cmd_LandClass, Cmd_WaterClass, Cmd_TrtIma, Cmd_FSUIPC,
                         Cmd_TrtMesh})
    b->setEnabled(true);
  // These buttons stay disabled when a project is first shown, including Show Textures and the
  // placed-texture tools after Cmd_TrtIma.
  for (QToolButton* b : {Cmd_TrtArea, Cmd_Sup_Route_Ou_Pt, Cmd_AffTexture, Cmd_New_Ima, Cmd_Sel_Ima, Cmd_Sel_Crb_Ima})
    b->setEnabled(false);
  // Hides the grid point label so that none stays over the new map.
  LPtGrid->setVisible(false);
  HScroll->setEnabled(true);
  VScroll->setEnabled(true);
}

// Changes only the state values: zoom 1 and the view at the top left corner. The scroll bars and
// the picture stay as they were until a later step follows them.
void Frm::Zoom_Scroll_Reset() {
  St.Zoom = 1.0;
  St.Scroll_X = 0;
  St.Scroll_Y = 0;
}

// The caption without a project is the fixed Caption_No_Project text.
void Frm::Set_Caption_No_Project() { setWindowTitle(Caption_No_Project); }

}  // namespace vx
