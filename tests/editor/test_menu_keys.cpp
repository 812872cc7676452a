// The menus from the keyboard: Alt letters of the menu bar and of every entry, F10, and the
// map editor's Alt shortcuts that keep their keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QStyle>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/state.h"
#include "editor/frm.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/ui.h"
#include "tests/editor/frm_fixture.h"
#include "tests/support/events_until.h"

namespace vx {
namespace {

using test::Frm_Test;
using test::Shown;

// The letter "&" marks in a caption, upper case; 0 when there is none.
QChar Letter_Of(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return text[i + 1].toUpper();
    ++i;
  }
  return QChar();
}

class Menu_Keys : public Frm_Test {
 protected:
  void Open_Window() {
    for (const char* name : {"Frm_PGen", "Frm_CvLL1", "Frm_ColourGrid", "Frm_MeshParams"})
      Register_Dialog(name, [this, name] { shown.push_back(name); });
    frm->show();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    QApplication::setActiveWindow(frm.get());
    w = frm->windowHandle();
    ASSERT_NE(w, nullptr);
  }
  // Presses a key in the main window, as the window system delivers it.
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(w, key, mods); }
  bool Popup_Is(QMenu* menu) {
    return test::Events_Until([menu] { return QApplication::activePopupWidget() == menu; });
  }

  QWindow* w = nullptr;
  std::vector<std::string> shown;
};

// Every entry has a letter of its own within its menu, and the menu bar's letters are none
// of the map editor's Alt shortcuts, which keep their keys.
TEST_F(Menu_Keys, EveryEntryHasALetterOfItsOwnInBothLanguages) {
  // The recent projects too, whatever their names.
  Settings("[Vexmoria]\r\nFl1Fois=1\r\nDerApt1=/a/Nord.LWM\r\nDerApt2=/b/Nord.LWM\r\nDerApt3=/c/&&.LWM\r\n"
           "DerApt4=/d/Ouest.LWM\r\n");
  ASSERT_TRUE(Start());
  const QString alt_shortcuts = "CGLWEDRNSTOIAUM";
  for (const char* language : {"FR", "US"}) {
    St.Language = language;
    frm->Apply_Language_Captions();
    std::set<QChar> bar;
    for (QMenu* menu : {frm->Mnu_File, frm->Mnu_Param}) {
      const QChar l = Letter_Of(menu->title());
      ASSERT_FALSE(l.isNull()) << language << " " << menu->title().toStdString();
      EXPECT_FALSE(alt_shortcuts.contains(l)) << language << " " << menu->title().toStdString();
      EXPECT_TRUE(bar.insert(l).second) << language;
    }
    for (QMenu* menu : {frm->Mnu_File, frm->Mnu_Param, frm->Mnu_Tools}) {
      std::set<QChar> letters;
      for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->text().isEmpty()) continue;
        const QChar l = Letter_Of(a->text());
        EXPECT_FALSE(l.isNull()) << language << " " << a->text().toStdString();
        EXPECT_TRUE(letters.insert(l).second) << language << " " << a->text().toStdString() << " repeats a letter";
      }
    }
  }
  // The paths still read as they are.
  EXPECT_EQ(Shown(frm->Mnu_File_Prec[2]->text()), "/c/&&.LWM");
  EXPECT_EQ(Shown(frm->Mnu_File_Prec[1]->text()), "/b/Nord.LWM");
}

// Alt+P then G opens the general parameters; F10 opens the first menu and the arrows reach
// the tools, whose C (French) or L (English) opens the conversion tool.
TEST_F(Menu_Keys, AltLettersAndF10OpenTheMenusAndTheirEntries) {
  ASSERT_TRUE(Start());
  Open_Window();
  struct Case {
    const char* language;
    Qt::Key tool_letter;
  } cases[] = {{"FR", Qt::Key_C}, {"US", Qt::Key_L}};
  for (const Case& c : cases) {
    St.Language = c.language;
    frm->Apply_Language_Captions();
    shown.clear();
    Key(Qt::Key_P, Qt::AltModifier);
    ASSERT_TRUE(Popup_Is(frm->Mnu_Param)) << c.language;
    Key(Qt::Key_G);
    ASSERT_TRUE(test::Events_Until([this] { return !shown.empty(); })) << c.language;
    EXPECT_EQ(shown, std::vector<std::string>{"Frm_PGen"});

    shown.clear();
    Key(Qt::Key_F10);
    ASSERT_TRUE(Popup_Is(frm->Mnu_File)) << c.language;
    Key(Qt::Key_Right);
    ASSERT_TRUE(Popup_Is(frm->Mnu_Param)) << c.language;
    Key(Qt::Key_Right);
    ASSERT_TRUE(Popup_Is(frm->Mnu_Tools)) << c.language;
    Key(c.tool_letter);
    ASSERT_TRUE(test::Events_Until([this] { return !shown.empty(); })) << c.language;
    EXPECT_EQ(shown, std::vector<std::string>{"Frm_CvLL1"});

    Key(Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(Popup_Is(frm->Mnu_File)) << c.language;
    Key(Qt::Key_Escape);
    ASSERT_TRUE(test::Events_Until([] { return QApplication::activePopupWidget() == nullptr; }));
  }
  EXPECT_TRUE(ui.boxes.empty());
}

// The recent projects' rows of the Fichiers menu are only those that name a project: the
// arrows land on no blank row, and a project found gone leaves the menu.
TEST_F(Menu_Keys, TheFilesMenuListsOnlyRealRecentProjects) {
  const std::string demo = Demo_Copy();
  Settings("[Vexmoria]\r\nFl1Fois=1\r\nDerApt1=" + demo + "\r\nDerApt2=" + app.File("parti/Été.LWM") + "\r\n");
  ASSERT_TRUE(Start());
  Open_Window();
  QMenu* menu = frm->Mnu_File;
  Key(Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(Popup_Is(menu));
  // Every row the arrows reach, once round the menu.
  std::vector<QAction*> reached;
  for (int k = 0; k < 12; ++k) {
    Key(Qt::Key_Down);
    QAction* a = menu->activeAction();
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->text().isEmpty()) << "a blank row at step " << k;
    if (std::find(reached.begin(), reached.end(), a) == reached.end()) reached.push_back(a);
  }
  const auto rows = std::count(reached.begin(), reached.end(), frm->Mnu_File_Prec[0]) +
                    std::count(reached.begin(), reached.end(), frm->Mnu_File_Prec[1]);
  EXPECT_EQ(rows, 2);
  for (QAction* a : reached) EXPECT_NE(a, frm->Mnu_File_Prec[2]);
  for (QAction* a : reached) EXPECT_NE(a, frm->Mnu_File_Prec[3]);
  // Enter on the project that is gone: message 33, and its row leaves the menu.
  for (int k = 0; k < 12 && menu->activeAction() != frm->Mnu_File_Prec[1]; ++k) Key(Qt::Key_Down);
  ASSERT_EQ(menu->activeAction(), frm->Mnu_File_Prec[1]);
  ui.Answer(IDOK);
  Key(Qt::Key_Return);
  ASSERT_TRUE(test::Events_Until([this] { return !ui.boxes.empty(); }));
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(33) ");
  EXPECT_FALSE(frm->Mnu_File_Prec[1]->isVisible());
  EXPECT_TRUE(frm->Mnu_File_Prec[0]->isVisible());
  ASSERT_TRUE(test::Events_Until([] { return QApplication::activePopupWidget() == nullptr; }));
  if (frm->menuBar()->activeAction()) Key(Qt::Key_Escape);
  Key(Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(Popup_Is(menu));
  for (int k = 0; k < 12; ++k) {
    Key(Qt::Key_Down);
    EXPECT_FALSE(menu->activeAction()->text().isEmpty()) << "a blank row at step " << k;
  }
  Key(Qt::Key_Escape);
}

// The show/hide buttons and the placed-texture tools are reached from the keyboard: F10, the
// arrows to Outils, then the entry's letter. An entry is enabled only while its button is.
TEST_F(Menu_Keys, TheToolsMenuPressesTheShowHideButtonsAndTheTextureTools) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  ASSERT_EQ(St.Project_Is_Open, 1);
  Open_Window();
  // Opens Outils as a user does from the keyboard, and presses the key there.
  auto tools_key = [this](Qt::Key key) {
    Key(Qt::Key_F10);
    ASSERT_TRUE(Popup_Is(frm->Mnu_File));
    Key(Qt::Key_Right);
    ASSERT_TRUE(Popup_Is(frm->Mnu_Param));
    Key(Qt::Key_Right);
    ASSERT_TRUE(Popup_Is(frm->Mnu_Tools));
    Key(key);
    // The letter of a disabled entry leaves the menu open.
    while (QApplication::activePopupWidget() != nullptr) Key(Qt::Key_Escape);
    if (frm->menuBar()->activeAction()) Key(Qt::Key_Escape);
    ASSERT_TRUE(test::Events_Until([this] { return QApplication::activePopupWidget() == nullptr && !frm->menuBar()->activeAction(); }));
  };
  St.Language = "FR";
  frm->Apply_Language_Captions();
  struct Toggle {
    Qt::Key key;
    int16_t* flag;
  } toggles[] = {{Qt::Key_G, &St.Show_Grid}, {Qt::Key_I, &St.Show_Map_Bmp}};
  for (const Toggle& t : toggles) {
    const int16_t before = *t.flag;
    tools_key(t.key);
    EXPECT_EQ(*t.flag, before != 0 ? 0 : 1) << t.key;
    tools_key(t.key);
    EXPECT_EQ(*t.flag, before) << t.key;
  }
  // Textures can be shown only in the land and water class modes, as their button says.
  const int16_t textures = St.Show_Textures;
  tools_key(Qt::Key_T);
  EXPECT_FALSE(frm->Mnu_Tool_AffTexture->isEnabled());
  EXPECT_EQ(St.Show_Textures, textures);
  frm->Pic->setFocus();
  Key(Qt::Key_L, Qt::AltModifier);
  ASSERT_EQ(St.Mode_LC, 1);
  tools_key(Qt::Key_T);
  EXPECT_EQ(St.Show_Textures, textures != 0 ? 0 : 1);
  // The placed-texture tools, each in turn.
  tools_key(Qt::Key_X);
  EXPECT_EQ(St.Mode_Images, 1);
  EXPECT_EQ(St.Mode_LC, 0);
  tools_key(Qt::Key_N);
  EXPECT_EQ(St.Image_Dialog_Mode, 1);
  tools_key(Qt::Key_S);
  EXPECT_EQ(St.Image_Pick_Pending, 1);
  // Linking a poly wants a selected texture first.
  tools_key(Qt::Key_L);
  EXPECT_FALSE(frm->Mnu_Tool_Sel_Crb_Ima->isEnabled());
  EXPECT_EQ(St.Link_Pick, 0);
  // The English letters reach the same buttons.
  St.Language = "US";
  frm->Apply_Language_Captions();
  const int16_t grid = St.Show_Grid;
  tools_key(Qt::Key_G);
  EXPECT_EQ(St.Show_Grid, grid != 0 ? 0 : 1);
  EXPECT_TRUE(ui.boxes.empty());
}

// The captions read as before: their letters are underlined only while Alt is held or in a
// menu opened from the keyboard, not in one opened with the mouse.
TEST_F(Menu_Keys, LettersAreUnderlinedOnlyForTheKeyboard) {
  ASSERT_TRUE(Start());
  Open_Window();
  QMenuBar* bar = frm->menuBar();
  auto underlined = [bar](const QWidget* w) { return bar->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, w); };
  EXPECT_EQ(underlined(bar), 0);
  QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
  EXPECT_NE(underlined(bar), 0) << "Alt held";
  QTest::keyRelease(w, Qt::Key_Alt, Qt::NoModifier);
  Key(Qt::Key_Escape);  // leaves the bar that a lone Alt may have highlighted
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, bar->mapTo(frm.get(), QPoint(bar->width() - 5, bar->height() / 2)));
  EXPECT_EQ(underlined(bar), 0);
  Key(Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(Popup_Is(frm->Mnu_File));
  EXPECT_NE(underlined(frm->Mnu_File), 0) << "a menu opened from the keyboard";
  Key(Qt::Key_Escape);
  Key(Qt::Key_Escape);
  ASSERT_TRUE(test::Events_Until([] { return QApplication::activePopupWidget() == nullptr; }));
  const QRect item = bar->actionGeometry(frm->Mnu_Param->menuAction());
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, bar->mapTo(frm.get(), item.center()));
  ASSERT_TRUE(Popup_Is(frm->Mnu_Param));
  EXPECT_EQ(underlined(frm->Mnu_Param), 0) << "a menu opened with the mouse";
  Key(Qt::Key_Escape);
}

// With a project open, Alt+C still opens the grid colour and Alt+O still takes the point
// tool: no menu opens on them.
TEST_F(Menu_Keys, TheMapEditorsAltShortcutsKeepTheirKeys) {
  const std::string demo = Demo_Copy();
  ASSERT_TRUE(Start("\"" + demo + "\""));
  ASSERT_EQ(St.Project_Is_Open, 1);
  Open_Window();
  frm->Pic->setFocus();
  Key(Qt::Key_C, Qt::AltModifier);
  ASSERT_TRUE(test::Events_Until([this] { return !shown.empty(); }));
  EXPECT_EQ(shown, std::vector<std::string>{"Frm_ColourGrid"});
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  Key(Qt::Key_O, Qt::AltModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Alt+O is the point tool's, not a menu's";
}

}  // namespace
}  // namespace vx
