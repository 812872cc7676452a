#include <gtest/gtest.h>

#include "core/preview_place.h"

namespace vx {
namespace {

TEST(PreviewPlacement, CentresAndScalesByTheLongerSide) {
  struct Case {
    int32_t w, h;
    Preview_Place p;
  };
  const Case cases[] = {
      {256, 256, {true, 0, 0, 256, 256}},
      {128, 128, {false, 64, 64, 128, 128}},
      {128, 64, {false, 64, 96, 128, 64}},
      {255, 255, {false, 0, 0, 255, 255}},  // 128 - 127.5 = .5 rounds to 0
      {3, 5, {false, 126, 126, 3, 5}},      // 126.5 and 125.5 round to even
      {256, 128, {false, 0, 64, 256, 128}},
      {512, 512, {false, 0, 0, 256, 256}},  // square: scaled, not taken whole
      {1024, 512, {false, 0, 64, 256, 128}},
      {512, 1024, {false, 64, 0, 128, 256}},
      {300, 100, {false, 0, 85, 256, 85}},  // 85.33 high, at 128 - 42.67
      {100, 300, {false, 85, 0, 85, 256}},
      {257, 1, {false, 0, 128, 256, 1}},    // .996 high rounds to 1, placed at 127.5 -> 128
      {1, 1, {false, 128, 128, 1, 1}},      // 127.5 rounds to 128
  };
  for (const Case& c : cases) EXPECT_EQ(Preview_Placement(c.w, c.h), c.p) << c.w << " x " << c.h;
}

}  // namespace
}  // namespace vx
