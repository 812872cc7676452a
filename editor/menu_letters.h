#pragma once
// The Alt letters of the menus ("&" in their captions) are underlined only while Alt is held
// or a menu is worked from the keyboard: otherwise the captions read as they always did.
#include <QProxyStyle>

class QMenuBar;

namespace vx {

class Menu_Letters final : public QProxyStyle {
 public:
  // Styles the bar and its menus; lives as long as the bar.
  explicit Menu_Letters(QMenuBar* bar);
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool Shown() const;
  void Repaint();
  QMenuBar* bar_;
  bool alt_ = false;           // Alt is held
  bool last_was_key_ = false;  // the last input was a key, not the mouse
  bool key_menu_ = false;      // the open menu was opened from the keyboard
};

}  // namespace vx
