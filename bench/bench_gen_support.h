#pragma once
// What the generation benchmarks share: a window seam that answers every box with OK and
// counts them, so that a benchmark can report the messages a run would have shown.
#include <string>

#include "platform/ui/ui.h"

namespace vx::bench {

class Counting_Ui final : public Ui_Port {
 public:
  int Message_Box(const std::string&, int, const std::string&) override {
    ++boxes;
    return IDOK;
  }
  bool File_Dialog(File_Dialog_Request&) override { return false; }
  void Pump_Events() override {}
  void Set_Screen_Pointer(int) override {}
  int boxes = 0;
};

}  // namespace vx::bench
