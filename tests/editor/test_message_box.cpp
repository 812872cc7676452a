// The program's message boxes: a long path wraps inside the box, its file name whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/state.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_ui.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

// Sizes read off the box once it is on screen; label_needs is the label's minimum size hint width,
// so it exceeding label_width means the text does not fit.
struct Box_Shown {
  int box_width = 0, label_width = 0, label_needs = 0, screen_width = 0;
  QString text;
};

// Shows the prompt through the program's own box and measures it once it is on screen.
Box_Shown Show_And_Measure(const std::string& prompt) {
  Box_Shown shown;
  QTimer probe;
  probe.setInterval(5);
  // The box is modal, so Message_Box below does not return until it is closed; this 5 ms timer
  // runs inside the box's own event loop.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Ticks before the box is up and visible are skipped, so the sizes are taken after layout.
    if (!box || !box->isVisible()) return;
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    if (!label) return;
    shown.box_width = box->width();
    shown.label_width = label->width();
    shown.label_needs = label->minimumSizeHint().width();
    shown.screen_width = box->screen()->availableGeometry().width();
    shown.text = label->text();
    // Stopped before accept, so a later tick cannot measure a closing box; accept ends the modal
    // loop and lets Message_Box return.
    probe.stop();
    box->accept();
  });
  probe.start();
  Qt_Ui ui;
  // The Qt port replaces the current one only for this box and is put back afterwards.
  Ui_Port* previous = Set_Ui(&ui);
  ui.Message_Box(prompt, MB_ICONEXCLAMATION | MB_OK, "Erreur !!");
  Set_Ui(previous);
  return shown;
}

TEST(Message_Box, ALongPathWrapsInsideTheBoxWithItsFileNameWhole) {
  test::Temp_App_Dir app;
  St.Language = "FR";
  std::string title;
  int flags = 0;
  const std::string head = Msg_Prompt(msg::Tool_Path_Refused, title, flags);
  // A 152-character name with no space, so only inserted break points can wrap it.
  const std::string file = "Région_des_Alpes_du_Sud_" + std::string(120, 'x') + "_fin.bgl";
  const std::string folders[] = {
      "/home/utilisateur/Documents/Scènes de vol/Projets " + std::string(40, 'p') + "/sorties/",
      "C:\\Program Files\\Microsoft Games\\" + std::string(70, 'q') + "\\Addon Scenery\\",
      "",
  };
  // The empty folder leaves the file name alone on its line after the head.
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    const std::string prompt = head + "\r\n" + folder + file;
    const Box_Shown shown = Show_And_Measure(prompt);
    ASSERT_GT(shown.box_width, 0) << "the box was never shown";
    EXPECT_LE(shown.box_width, shown.screen_width) << "the box runs off the screen";
    EXPECT_LE(shown.label_needs, shown.label_width) << "the text runs off the box";
    QString text = shown.text;
    // Wrapping inserts zero-width spaces; with them removed the text must equal the prompt.
    text.remove(QChar(0x200B));
    EXPECT_EQ(From_Q(text), prompt) << "the text is not whole";
    EXPECT_TRUE(text.contains(To_Q(file)));
  }
}

TEST(Message_Box, OnlyLongRunsGetPlacesToWrap) {
  EXPECT_EQ(Wrappable_Text("Lat/Lon et C:\\a\\b"), "Lat/Lon et C:\\a\\b");
  const QString run = QString(45, 'a');
  const QString wrapped = Wrappable_Text("x " + run + " y");
  // A 45-letter run gets a break after its 40th letter.
  EXPECT_EQ(wrapped, "x " + QString(40, 'a') + QChar(0x200B) + QString(5, 'a') + " y");
  EXPECT_EQ(Wrappable_Text("/d/" + QString(40, 'b')), "/" + QString(QChar(0x200B)) + "d/" + QChar(0x200B) +
                                                          QString(40, 'b') + QChar(0x200B));
}

}  // namespace
}  // namespace vx
