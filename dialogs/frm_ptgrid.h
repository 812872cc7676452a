#pragma once
// The altitude of one re-mesh point, asked for beside the clicked point of the map.
#include <QDialog>
#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;

namespace vx {

class Frm_PtGrid : public QDialog {
  Q_OBJECT
 public:
  // map_view: the main window's map picture, whose clicked position the box sits beside.
  explicit Frm_PtGrid(QWidget* map_view = nullptr, QWidget* parent = nullptr);

  // The client area in pixels.
  static constexpr int Client_Width = 131, Client_Height = 33;

  QLabel* Label1;
  QLineEdit* Alt;

  void Form_Load();
  void Alt_KeyDown(int key_code);
  bool Alt_Validate();

  // The box's top-left corner in map-view pixels, beside (mx, my) and inside a view of
  // view_w x view_h, for a window of w x h.
  static QPoint Placement(int w, int h, int view_w, int view_h, double mx, double my);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QWidget* map_view_;
};

void Register_Frm_PtGrid(std::function<QWidget*()> map_view);

}  // namespace vx
