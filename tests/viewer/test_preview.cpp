/*
 * Tests the preview helpers against tables of expected values. Preview_Place fits a w x h picture
 * into a 256-pixel square and centres it there, and the text functions give fixed French messages
 * and picture descriptions. Each failure message names the row's size or input.
 */
#include <gtest/gtest.h>

#include "preview.h"

using namespace tekvue;

// In the 512x300 row, the larger side scales to 256 with a factor of 0.5, giving 256x150; the
// picture is then centred with y = 128 - 75 = 53 and x = 0.
TEST(TekvuePreview, Placement) {
  struct Case {
    int32_t w, h;
    int32_t x, y, width, height;
  } cases[] = {
      {100, 50, 78, 103, 100, 50},
      {255, 255, 0, 0, 255, 255},  // 128 - 127.5 rounds to the even 0
      {256, 256, 0, 0, 256, 256},
      {1, 1, 128, 128, 1, 1},      // 127.5 rounds to 128
      {3, 3, 126, 126, 3, 3},      // 126.5 rounds to 126
      {256, 10, 0, 123, 256, 10},
      {512, 300, 0, 53, 256, 150},
      {300, 512, 53, 0, 150, 256},
      {300, 300, 0, 0, 256, 256},  // equal sides scale by the height
      {257, 256, 0, 0, 256, 255},  // 255.0039 -> 255, 128 - 127.5 -> 0
      {1000, 3, 0, 128, 256, 1},   // 0.768 -> 1
      {4000, 2, 0, 128, 256, 0},   // too thin to show a row
  };
  for (const auto& c : cases) {
    const Preview_Rect r = Preview_Place(c.w, c.h);
    EXPECT_EQ(r.X, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.Y, c.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.Width, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(r.Height, c.height) << c.w << "x" << c.h;
  }
}

// Err_Text gives an empty string for a number that has no message, such as 8.
TEST(TekvueTexts, Errors) {
  EXPECT_EQ(Err_Text(2), "Err.(2) sur nom du fichier");
  EXPECT_EQ(Err_Text(3), "Err.(3) pas d'extension");
  EXPECT_EQ(Err_Text(5), "Err.(5) Entete BMP anormale");
  EXPECT_EQ(Err_Text(7), "Err.(7) ce n'est pas une image ?");
  EXPECT_EQ(Err_Text(8), "");
  EXPECT_STREQ(Text_Not_Image, "Ce n'est pas un fichier image !!!!");
  EXPECT_STREQ(Text_No_Palette, "Selectionner une palette");
}

TEST(TekvueTexts, Descriptions) {
  struct Direct {
    int16_t depth, conv;
    std::string text;
  } direct[] = {
      {1, 0, "texture 256x256  256 couleurs"},
      {8, 0, "Bmp 256x256 8 bits"},
      {24, 0, "Bmp 256x256 24 bits"},
      {16, 4, "Bmp 256x256 16 bits 4-4-4"},
      {16, 5, "Bmp 256x256 16 bits 5-5-5"},
      {16, 6, "Bmp 256x256 16 bits 5-6-5"},
  };
  // Depth 1 is described as a texture. Depth 16 names its channel layout from conv 4, 5 or 6.
  for (const auto& c : direct) EXPECT_EQ(Text_Shown_Direct(c.depth, c.conv), c.text);

  struct Loaded {
    int32_t w, h;
    int16_t depth, conv;
    std::string text;
  } loaded[] = {
      {256, 256, 2, 2, "Texture 256x256 en format BMP !!!"},
      {256, 256, 2, 0, "Image 256x256"},
      {256, 256, 16, 6, "Image 256x256 16 bits 5-6-5"},
      {256, 256, 24, 0, "Image 256x256"},
      {640, 480, 24, 0, "Image 640x480 24 bits"},
      {100, 50, 8, 0, "Image 100x50 8 bits"},
      {512, 300, 16, 5, "Image 512x300 16 bits 5-5-5"},
      {32, 32, 2, 0, "Image 32x32"},      // loader pictures carry no bit depth
      {200, 100, 2, 2, "Image 200x100"},  // "BM" copies of other sizes too
  };
  // A 256x256 picture of depth 2 with conv 2 is told as a BMP texture. A 256x256 picture of 24
  // bits, and every depth-2 picture, show no bit depth, while 16-bit pictures keep theirs.
  for (const auto& c : loaded) EXPECT_EQ(Text_Loaded(c.w, c.h, c.depth, c.conv), c.text);
}
