#pragma once
// The colour of the map's grid lines: seven greys from white to black, shown under the
// main window's grid-colour button; a click chooses and closes. The choice lasts until the
// program ends.
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

class QRadioButton;

namespace vx {

class Frm_ColourGrid : public QDialog {
  Q_OBJECT
 public:
  // anchor: the button the dialog opens under (none: it stays where the system puts it).
  explicit Frm_ColourGrid(QWidget* anchor = nullptr, QWidget* parent = nullptr);

  std::array<QRadioButton*, 7> Opt_ColourGrid{};

  void Form_Load();
  void Opt_ColourGrid_Click(int index);

  // The Windows colour value (0x00BBGGRR) of option `index`.
  static int32_t Option_Colour(int index);

 private:
  QWidget* anchor_;
};

// Registers the dialog as "Frm_ColourGrid" of the seam, opening under anchor().
void Register_Frm_ColourGrid(std::function<QWidget*()> anchor);

}  // namespace vx
