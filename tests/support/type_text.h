#pragma once
// Types a text into a widget key by key, as a user does: ASCII through its keys, any other
// character as the key event an input method sends (text and no key code).
#include <QString>
#include <QTest>
#include <QWidget>

namespace vx::test {

inline void Type_Text(QWidget* w, const QString& text) {
  for (const char32_t c : text.toUcs4()) {
    if (c >= 0x20 && c < 0x7F) {
      QTest::keyClick(w, static_cast<char>(c));
    } else {
      const QString one = QString::fromUcs4(&c, 1);
      QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, one, Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, one, Qt::NoModifier);
    }
  }
}

}  // namespace vx::test
