// Test main for widget tests: Qt's offscreen platform, one application object.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/blocking_wait_check.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // The window's thread is this one: no blocking wait may run on it.
  vx::test::Install_Blocking_Wait_Check();
  return RUN_ALL_TESTS();
}
