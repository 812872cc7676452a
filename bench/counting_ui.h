#pragma once
// The message boxes of a plain (windowless) benchmark: answered OK and counted, so a run
// can report how many it would have shown.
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
  void Set_Screen_Pointer(int) override {}
  int boxes = 0;
};

}  // namespace vx::bench
