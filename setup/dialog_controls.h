#pragma once
// Small builders shared by the setup dialogs: named controls (tests and the handlers find
// them by the names the dialogs give them) and the bilingual caption choice.
#include <QApplication>
#include <QIcon>
#include <QString>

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

// Buttons never become the default: Enter validates the box it is typed in.
QPushButton* Button(QWidget* parent, const char* name, const char* text = "");
QLabel* Label(QWidget* parent, const char* name, const char* text = "");
QLineEdit* Edit(QWidget* parent, const char* name);
QGroupBox* Group(QWidget* parent, const char* name, const char* title = "");
QIcon Help_Icon();

// Registers dialog D under `name` in the seam: shown modally over the active window.
template <typename D>
void Register_Modal(const char* name) {
  Register_Dialog(name, [] {
    D dlg(QApplication::activeWindow());
    dlg.exec();
  });
}

}  // namespace vx
