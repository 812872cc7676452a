// A setting written while another program holds the settings lock: the window keeps
// answering (no blocking wait on its thread), and the setting is written once the lock is
// free, over what the other program wrote meanwhile.
#include <QProcess>
#include <QTimer>

#include <filesystem>
#include <string>

#include "core/settings.h"
#include "core/state.h"
#include "tests/editor/frm_fixture.h"

namespace vx {
namespace {

class Settings_Lock_Test : public test::Frm_Test {};

TEST_F(Settings_Lock_Test, WindowAnswersWhileAnotherProgramHoldsTheLock) {
  ASSERT_TRUE(Start());
  const std::string ini = St.Ini_File;
  ASSERT_TRUE(std::filesystem::exists(ini));
  const std::string folder = std::filesystem::path(ini).parent_path().string();

  // Another program's change of the file: it takes the lock, says so, waits until told (or
  // ten seconds at most), adds a key of its own and lets the lock go.
  QProcess other;
  other.setProgram("flock");
  other.setArguments({QString::fromStdString(folder), "sh", "-c",
                      "echo tenu; timeout 10 cat >/dev/null; printf 'Autre=oui\\r\\n' >> \"$0\"",
                      QString::fromStdString(ini)});
  other.start();
  ASSERT_TRUE(other.waitForStarted(10000));
  while (!other.canReadLine()) ASSERT_TRUE(other.waitForReadyRead(10000)) << "the other program never took the lock";
  ASSERT_EQ(other.readLine().trimmed(), "tenu");

  // The window's timers run while the setting waits; the fifth tick lets the other go.
  int ticks = 0;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (++ticks == 5) other.closeWriteChannel();
  });
  timer.start();

  EXPECT_TRUE(Setting_Write("DerRefLu", "/home/éloïse/références.ref"));
  timer.stop();
  EXPECT_GE(ticks, 5) << "the window did not answer while the setting waited for the lock";
  if (other.state() != QProcess::NotRunning) {
    ASSERT_TRUE(other.waitForFinished(15000));
  }
  EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(other.exitCode(), 0);

  const std::string text = test::Read_File(ini);
  EXPECT_NE(text.find("Autre=oui"), std::string::npos) << text;
  EXPECT_EQ(Setting_Read("DerRefLu", ""), "/home/éloïse/références.ref");
}

}  // namespace
}  // namespace vx
