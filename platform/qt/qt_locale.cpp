/*
 * Reads a locale's decimal separator and swaps Qt's own translation. The one installed translator
 * lives in a function-local static, so each call can remove it before loading another.
 */
#include "platform/qt/qt_locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

#include <memory>

namespace vx {

char Locale_Decimal_Separator(const QLocale& locale) {
  const QString point = locale.decimalPoint();
  if (point == QStringLiteral(",")) return ',';
  return '.';
}

bool Use_Qt_Translation(bool french) {
  static std::unique_ptr<QTranslator> installed;
  if (installed) {
    // Removal comes first, so a failed French load leaves Qt's English texts rather than the
    // translation loaded before.
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  if (!french) return true;  // Qt's own texts are English
  auto t = std::make_unique<QTranslator>();
  if (!t->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
  QCoreApplication::installTranslator(t.get());
  installed = std::move(t);
  return true;
}

}  // namespace vx
