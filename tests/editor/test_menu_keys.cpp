// The menus from the keyboard: Alt letters of the menu bar and of every entry, F10, and the
// map editor's Alt shortcuts that keep their keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTest>
#include <QWindow>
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
