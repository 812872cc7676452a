// The generation button: the main window lends the generation its progress frame, its map
// picture and its end-of-edit check.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

#include "editor/frm.h"
#include "map/view.h"
#include "generation/generation_command.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_text.h"

namespace vx {
namespace {

class Frm_Generation_Port final : public Generation_Port {
 public:
  explicit Frm_Generation_Port(Frm& frm) : frm_(frm) {}
  void Edit_Leave() override { frm_.Edit_Leave(); }
  void Map_Redraw() override { frm_.Map_Redraw(); }
  void Set_Generate_Enabled(bool enabled) override { frm_.Cmd_API->setEnabled(enabled); }
  void Show_Compile_Frame(bool visible) override {
    frm_.Fram_Compile->setVisible(visible);
    if (visible) frm_.Fram_Compile->raise();
  }
  void Set_Compile_Name(const std::string& caption) override { frm_.LCompileNom->setText(To_Q(caption)); }
  void Set_Compile_Step(const std::string& caption) override { frm_.LCompile->setText(To_Q(caption)); }
  void Refresh() override {
    frm_.repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void Img_To_Screen(double x, double y, double& sx, double& sy) override { vx::Img_To_Screen(x, y, sx, sy); }
  Picture& Pic() override { return *frm_.Pic; }
  void Pic_Refresh() override { frm_.Pic->Refresh(); }

 private:
  Frm& frm_;
};

}  // namespace

void Frm::Cmd_API_Click() {
  Frm_Generation_Port port(*this);
  Generation_Command(port);
}

}  // namespace vx
