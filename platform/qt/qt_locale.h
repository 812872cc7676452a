#pragma once
// What the program takes from the user's environment at start-up: the decimal separator
// of text boxes and labels, and Qt's own texts in the chosen language.
#include <QLocale>

namespace vx {

// The locale's decimal separator when it is "," or "."; "." for any other.
char Locale_Decimal_Separator(const QLocale& locale = QLocale::system());

// Loads Qt's translation of its own texts (message-box buttons, file dialogs) for French
// or English and replaces the one loaded before. A missing translation leaves Qt's English
// texts: false then, and the program goes on.
bool Use_Qt_Translation(bool french);

}  // namespace vx
