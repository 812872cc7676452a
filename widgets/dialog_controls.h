#pragma once
// Small builders shared by every dialog: named controls (tests and the handlers find
// them by the names the dialogs give them) and the bilingual caption choice.
#include <QApplication>
#include <QIcon>
#include <QString>
#include <functional>
#include <string>

#include "platform/ui/ui.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vx {

bool Us();
// The English text when the language is "US", else the French one (both UTF-8).
QString Tr(const char* fr, const char* us);

// Buttons never become the default (Enter in a box validates the box); Enter on a focused
// button presses it.
QPushButton* Button(QWidget* parent, const char* name, const char* text = "");
QLabel* Label(QWidget* parent, const char* name, const char* text = "");
QLineEdit* Edit(QWidget* parent, const char* name);
QGroupBox* Group(QWidget* parent, const char* name, const char* title = "");
QIcon Help_Icon();

// The first character of `text` that the project file cannot hold (a double quote, a line
// break, one that Windows-1252 lacks, a byte that is no UTF-8) as a user can find it: a
// line break in words, a character beyond ASCII with its code. "" when there is none.
std::string Refused_Char_Name(const std::string& text);
// The one check of every box and chooser whose text or path goes into the project: true
// when the file can hold it, else message 1 (240 for a path, shown on its own line) naming
// the character, and false.
bool Project_Text_Check(const std::string& text);
bool Project_Path_Check(const std::string& path);

// Message 1 with the values the box takes ("0 to 15"), so that the user need not guess;
// returns false, for the validate handlers.
bool Number_Refused(const QString& allowed);
// The same for a latitude or longitude box, without the generic reasons of message 1.
bool Coord_Refused(const QString& allowed);
// "lo to hi" in the chosen language.
QString Whole_Range(long lo, long hi);

// A path field shown as a label that the keyboard reaches: Tab stops on it with a visible
// frame, and Space or Enter opens its chooser as a double-click does (not when disabled).
// An empty field shows, greyed, how it is filled (Chooser_Hint); typing in it shows the same
// as a tip, since a chosen path is never typed.
void Chooser_Field(QLabel* field, std::function<void()> open);
QString Chooser_Hint();

// Registers dialog D under `name` in the seam: shown modally over the active window.
template <typename D>
void Register_Modal(const char* name) {
  Register_Dialog(name, [] {
    D dlg(QApplication::activeWindow());
    dlg.exec();
  });
}

}  // namespace vx
