#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "form1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tekvue");
  // The program is French only, Qt's own dialog buttons included (when Qt's
  // translations are installed; otherwise they stay in English).
  QTranslator qt_fr;
  if (qt_fr.load("qtbase_fr", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) app.installTranslator(&qt_fr);
  tekvue::Form1 w(tekvue::S_Path(QCoreApplication::applicationDirPath()));
  w.show();
  return app.exec();
}
