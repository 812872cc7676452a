// The user's decimal separator in boxes and labels, files in their fixed form whatever
// the locale, and Qt's own texts in the chosen language.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>

#include <clocale>
#include <string>

#include "core/numbers.h"
#include "core/project_file.h"
#include "core/state.h"
#include "platform/qt/qt_locale.h"
#include "tests/core/project_test_util.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

// Restores the C library's locale and the separator after a test changed them.
class Locale_Guard {
 public:
  // The locale name is copied into a std::string because the pointer setlocale returns may be
  // overwritten by the next setlocale call, including the one the test itself makes.
  Locale_Guard() : saved_(std::setlocale(LC_ALL, nullptr)), sep_(Decimal_Separator()) {}
  ~Locale_Guard() {
    // Both the C library locale and the separator come back, so later tests parse and print as
    // they did before.
    std::setlocale(LC_ALL, saved_.c_str());
    Set_Decimal_Separator(sep_);
  }

 private:
  std::string saved_;
  char sep_;
};

// Only the separator is installed here; the C library locale is left alone. Under ',' a point is
// still read ("45.5" gives 45.5), but a second separator ("1,5,5") and a grouping space ("1 000")
// are refused. Under '.' a comma is refused.
TEST(Locale_Numbers, TypedAndShownWithTheLocaleSeparator) {
  Locale_Guard guard;
  struct Case {
    const char* locale;
    char sep;
    const char* typed;
    std::optional<double> value;
  } cases[] = {
      {"fr_FR", ',', "12,5", 12.5},     {"fr_FR", ',', "45.5", 45.5},  {"fr_FR", ',', "-0,25", -0.25},
      {"fr_FR", ',', "1,5,5", {}},      {"fr_FR", ',', "1 000", {}},   {"fr_FR", ',', "3,4E+38", 3.4e38},
      {"de_DE", ',', "7,75", 7.75},     {"C", '.', "12.5", 12.5},      {"C", '.', "12,5", {}},
      {"en_US", '.', "-0.25", -0.25},   {"en_US", '.', "1,5", {}},
  };
  for (const Case& c : cases) {
    const char sep = Locale_Decimal_Separator(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(sep, c.sep) << c.locale;
    Set_Decimal_Separator(sep);
    EXPECT_EQ(Str_To_Dbl(c.typed), c.value) << c.locale << " " << c.typed;
  }
  struct Shown {
    char sep;
    double value;
    const char* text;
  } shown[] = {
      {',', 12.5, "12,5"}, {',', -0.25, "-0,25"}, {',', 1000, "1000"},
      {'.', 12.5, "12.5"}, {'.', -0.25, "-0.25"},
  };
  // Each value goes through the double and the float overload and must give the same text. 1000
  // shows as "1000", with no grouping and no trailing ",0".
  for (const Shown& s : shown) {
    Set_Decimal_Separator(s.sep);
    EXPECT_EQ(Trim_Var(s.value), s.text);
    EXPECT_EQ(Trim_Var(static_cast<float>(s.value)), s.text);
  }
}

// Under a comma locale (C library and our separator both) the project file keeps ".".
TEST(Locale_Numbers, ProjectFilesKeepTheirPointUnderACommaLocale) {
  Locale_Guard guard;
  test::Temp_App_Dir app;
  const std::string path = app.File("sample.LWM");
  test::Make_Sample_Project(path);
  std::string c_text, problem;
  ASSERT_TRUE(Project_File_Text(path, "", test::Sample_Date(), c_text, problem)) << problem;

  // setlocale returns nullptr when fr_FR.UTF-8 is not installed, and the test stops there.
  ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.UTF-8"), nullptr) << "scripts/setup-deps makes this locale";
  Set_Decimal_Separator(Locale_Decimal_Separator(QLocale(QStringLiteral("fr_FR"))));
  ASSERT_EQ(Decimal_Separator(), ',');
  std::string fr_text;
  ASSERT_TRUE(Project_File_Text(path, "", test::Sample_Date(), fr_text, problem)) << problem;
  EXPECT_EQ(fr_text, c_text);
  // A record line of the sample keeps "12.5" and its CRLF ending even under the comma locale.
  EXPECT_NE(fr_text.find("0063  1  12.5  1\r\n"), std::string::npos);
}

// The true/false/true sequence checks that translation can be switched back and forth and not only
// loaded once. The last call leaves later tests in the same process with the untranslated texts.
TEST(Qt_Translation, FollowsTheChosenLanguage) {
  auto yes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes"); };
  auto open = [] { return QCoreApplication::translate("QFileDialog", "Open"); };
  ASSERT_TRUE(Use_Qt_Translation(true)) << "scripts/setup-deps installs Qt's translations";
  EXPECT_EQ(yes(), QStringLiteral("&Oui"));
  EXPECT_EQ(open(), QStringLiteral("Ouvrir"));
  EXPECT_TRUE(Use_Qt_Translation(false));
  EXPECT_EQ(yes(), QStringLiteral("&Yes"));
  EXPECT_TRUE(Use_Qt_Translation(true));
  EXPECT_EQ(yes(), QStringLiteral("&Oui"));
  Use_Qt_Translation(false);
}

}  // namespace
}  // namespace vx
