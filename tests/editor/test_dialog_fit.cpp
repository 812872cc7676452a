// Every window of the program on a small, scaled screen: 1024 x 768 at a scale factor of
// 1.5 (683 x 512 in the windows' own units). Each opens inside the screen and every field
// and button of it can be reached: in view, or scrolled into view.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "dialogs/frm_class_cell.h"
#include "dialogs/frm_excl.h"
#include "dialogs/frm_ima.h"
#include "dialogs/frm_lbmp.h"
#include "dialogs/frm_lod.h"
#include "dialogs/frm_lod8.h"
#include "dialogs/frm_ptgrid.h"
#include "dialogs/frm_ref.h"
#include "dialogs/frm_route.h"
#include "editor/frm.h"
#include "editor/frm_fsuipc.h"
#include "platform/qt/screen_fit.h"
#include "setup/frm_cadbmp.h"
#include "setup/frm_colourgrid.h"
#include "setup/frm_cvll1.h"
#include "setup/frm_dir.h"
#include "setup/frm_mesh.h"
#include "setup/frm_modcad.h"
#include "setup/frm_pgen.h"
#include "setup/frm_ppro.h"
#include "tests/editor/frm_fixture.h"
#include "tests/support/drain_events.h"

namespace vx {
namespace {

using test::Frm_Test;

class Dialog_Fit : public Frm_Test {
 protected:
  void SetUp() override {
    Screen_Fit_Dialogs();
    app.Write("Resource/LC.txt", "135 072 Forêt mixte\n007 007 Prairie\n252 000 Eau\n");
    app.Write("Resource/WC.txt", "001 Mer\n002 Lac\n");
  }

  // Shows `w` as the program does and checks that it lies within the screen's free area and
  // that each of its controls can be brought into view.
  void Check(QWidget* w, const std::string& name) {
    SCOPED_TRACE(name);
    w->show();
    test::Drain_Events();
    const QRect room = w->screen()->availableGeometry();
    EXPECT_LE(room.width(), 700) << "the screen is the small scaled one";
    const QRect g = w->geometry();
    EXPECT_TRUE(room.contains(g)) << name << ": " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height()
                                  << " on a screen of " << room.width() << "x" << room.height();
    int controls = 0;
    for (QWidget* c : w->findChildren<QWidget*>()) {
      if (!c->isVisibleTo(w) || c->focusPolicy() == Qt::NoFocus) continue;
      if (!qobject_cast<QAbstractButton*>(c) && !qobject_cast<QLineEdit*>(c) && !qobject_cast<QListWidget*>(c))
        continue;
      ++controls;
      QScrollArea* area = nullptr;
      for (QWidget* p = c->parentWidget(); p && p != w; p = p->parentWidget())
        if (auto* a = qobject_cast<QScrollArea*>(p); a && a->widget() && a->widget()->isAncestorOf(c)) area = a;
      QWidget* frame = w;
      if (area) {
        // Once the area has settled its scroll bars, as it has when a user scrolls.
        for (int i = 0; i < 2; ++i) {
          area->ensureWidgetVisible(c, 0, 0);
          test::Drain_Events();
        }
        frame = area->viewport();
      }
      QRect r(c->mapTo(frame, QPoint(0, 0)), c->size());
      // A text box is in view when its text cursor is, as the scroll area takes it.
      if (qobject_cast<QLineEdit*>(c)) {
        const QRect cursor = c->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        r = QRect(c->mapTo(frame, cursor.topLeft()), cursor.size());
      }
      // Big lists only need a part in view.
      const bool seen = qobject_cast<QListWidget*>(c) ? frame->rect().intersects(r) : frame->rect().contains(r);
      EXPECT_TRUE(seen) << name << ": " << c->objectName().toStdString() << " cannot be brought into view: at "
                        << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " in "
                        << frame->width() << "x" << frame->height() << (area ? " (scrolled)" : "");
    }
    EXPECT_GT(controls, 0) << name;
    if (auto* box = qobject_cast<QMessageBox*>(w)) Check_Text_Readable(box, name);
    Check_Tab_Reaches_Everything(w, name);
    w->close();
  }

  // The message can be read: its text is shown at least some lines high and 300 pixels
  // wide (or whole where it is smaller), in the box or in the area that scrolls it.
  void Check_Text_Readable(QMessageBox* box, const std::string& name) {
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr) << name;
    QWidget* frame = box;
    for (QWidget* p = label->parentWidget(); p && p != box; p = p->parentWidget())
      if (auto* a = qobject_cast<QScrollArea*>(p)) frame = a->viewport();
    const QRect shown = frame->rect().intersected(QRect(label->mapTo(frame, QPoint(0, 0)), label->size()));
    const int lines = 3 * label->fontMetrics().lineSpacing();
    const std::string seen = name + ": the text shows " + std::to_string(shown.width()) + "x" +
                             std::to_string(shown.height()) + " of " + std::to_string(label->width()) + "x" +
                             std::to_string(label->height()) + " in a box of " + std::to_string(box->width()) + "x" +
                             std::to_string(box->height());
    EXPECT_GE(shown.width(), std::min(label->width(), 300)) << seen;
    EXPECT_GE(shown.height(), std::min(label->height(), lines)) << seen;
  }

  // Tab, pressed in the window, comes round to every control that takes the keyboard (of an
  // option group, the one that is set).
  void Check_Tab_Reaches_Everything(QWidget* w, const std::string& name) {
    QApplication::setActiveWindow(w);
    test::Drain_Events();
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != w) QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
    QWidget* const start = QApplication::focusWidget();
    ASSERT_NE(start, nullptr) << name;
    std::set<QWidget*> reached{start};
    for (int i = 0; i < 200; ++i) {
      QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
      QWidget* f = QApplication::focusWidget();
      if (!f || f == start) break;
      reached.insert(f);
    }
    for (QWidget* c : w->findChildren<QWidget*>()) {
      if (!c->isVisibleTo(w) || !c->isEnabled() || !(c->focusPolicy() & Qt::TabFocus) || c->focusProxy()) continue;
      if (auto* r = qobject_cast<QRadioButton*>(c); r && !r->isChecked()) continue;
      if (qobject_cast<QScrollBar*>(c)) continue;
      EXPECT_TRUE(reached.count(c)) << name << ": Tab never reaches " << c->metaObject()->className() << " "
                                    << c->objectName().toStdString();
    }
  }
};

TEST_F(Dialog_Fit, EveryWindowFitsASmallScaledScreenOrScrolls) {
  ASSERT_TRUE(Start());
  const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> windows[] = {
      {"Frm_PPro new", [] { St.New_Project = 1; return std::make_unique<Frm_PPro>(); }},
      {"Frm_PPro modify", [] { St.New_Project = 0; return std::make_unique<Frm_PPro>(); }},
      {"Frm_Dir", [] { return std::make_unique<Frm_Dir>(); }},
      {"Frm_PGen", [] { return std::make_unique<Frm_PGen>([] {}); }},
      {"Frm_CadBmp", [] { return std::make_unique<Frm_CadBmp>(); }},
      {"Frm_ModCad", [] { return std::make_unique<Frm_ModCad>(); }},
      {"Frm_CvLL1", [] { return std::make_unique<Frm_CvLL1>(); }},
      {"Frm_Mesh", [] { return std::make_unique<Frm_Mesh>(); }},
      {"Frm_ColourGrid", [] { return std::make_unique<Frm_ColourGrid>(); }},
      {"Frm_Route", [] { return std::make_unique<Frm_Route>(); }},
      {"Frm_Ref", [] { return std::make_unique<Frm_Ref>(); }},
      {"Frm_LOD", [] { return std::make_unique<Frm_LOD>(); }},
      {"Frm_Excl", [] { return std::make_unique<Frm_Excl>(); }},
      {"Frm_LOD8", [] { return std::make_unique<Frm_LOD8>(); }},
      {"Frm_LC", [] { return std::make_unique<Frm_LC>(); }},
      {"Frm_WC", [] { return std::make_unique<Frm_WC>(); }},
      {"Frm_Ima", [] { return std::make_unique<Frm_Ima>(); }},
      {"Frm_LBmp", [] { return std::make_unique<Frm_LBmp>(); }},
      {"Frm_PtGrid", [] { return std::make_unique<Frm_PtGrid>(); }},
      {"Frm_FSUIPC", [this] { return std::make_unique<Frm_FSUIPC>(*frm); }},
      {"QMessageBox", [] {
         QString many;
         for (int i = 0; i < 60; ++i) many += QString("/un/chemin/assez/long/vers/le/fichier_%1.bmp\n").arg(i);
         return std::make_unique<QMessageBox>(QMessageBox::Warning, "Vexmoria", many, QMessageBox::Ok);
       }},
      // One long paragraph, as most of the program's notices are: wider than the screen
      // until the box breaks it into lines.
      {"QMessageBox paragraph", [] {
         QString text;
         for (int i = 0; i < 12; ++i)
           text += QString::fromUtf8("Les fichiers qu'il nommait dans cet ancien dossier sont pris dans le sien (%1). ").arg(i);
         return std::make_unique<QMessageBox>(QMessageBox::Information, "Information", text, QMessageBox::Ok);
       }},
  };
  for (const auto& [name, make] : windows) {
    std::unique_ptr<QWidget> w = make();
    Check(w.get(), name);
  }
}

}  // namespace
}  // namespace vx

// A screen of 1024 x 768 pixels shown at a scale factor of 1.5, set before the application
// starts, as a user's environment sets it.
int main(int argc, char** argv) {
  QTemporaryDir dir;
  const QString config = dir.filePath("screen.json");
  QFile f(config);
  if (!f.open(QIODevice::WriteOnly)) return 2;
  f.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768,
                            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  f.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
  qputenv("QT_SCALE_FACTOR", "1.5");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
