/*
 * Holds the single port that generation steps report to: a pointer that starts at a built-in port
 * which shows nothing, draws nothing and leaves map coordinates as they are. Gen_Port reads
 * whichever is installed. Set_Gen_Port swaps it, and a nullptr brings the silent port back.
 */
#include "generation/generation_port.h"

#include "core/state.h"

namespace vx {
namespace {

class Silent_Picture final : public Picture {
 public:
  void Set_Fore_Color(int32_t) override {}
  void Set_Draw_Width(int16_t) override {}
  void Set_Draw_Style(int16_t) override {}
  void Set_Draw_Mode(int16_t) override {}
  void Polyline(const Point32*, int) override {}
};

// Without a main window: nothing is shown and every linked polygon counts as inside.
class Silent_Port final : public Generation_Port {
 public:
  void Edit_Leave() override { St.Objects_Outside_Image = 0; }
  void Map_Redraw() override {}
  void Set_Generate_Enabled(bool) override {}
  void Show_Compile_Frame(bool) override {}
  void Set_Compile_Name(const std::string&) override {}
  void Set_Compile_Step(const std::string&) override {}
  void Refresh() override {}
  // The identity conversion, so debug drawings keep map-pixel coordinates: (12.5, 3) stays (12.5,
  // 3).
  void Img_To_Screen(double x, double y, double& sx, double& sy) override {
    sx = x;
    sy = y;
  }
  Picture& Pic() override { return picture_; }
  void Pic_Refresh() override {}

 private:
  Silent_Picture picture_;
};

Silent_Port silent_port;
Generation_Port* current = &silent_port;

}  // namespace

Generation_Port& Gen_Port() { return *current; }

Generation_Port* Set_Gen_Port(Generation_Port* port) {
  // The silent port is reported as nullptr, so a caller restoring it passes nullptr back and never
  // holds the internal object.
  Generation_Port* prev = current == &silent_port ? nullptr : current;
  current = port ? port : &silent_port;
  return prev;
}

}  // namespace vx
