#pragma once
// The one-line description under the preview and where a picture goes in the 256 x 256 box.
#include <cstdint>
#include <string>

namespace tekvue {

// Text of an analysis error (codes 2, 3, 5, 7, 9); "" for the others.
std::string Err_Text(int16_t Err_Code);
extern const char* const Text_Not_Image;    // a picture that cannot be loaded
extern const char* const Text_No_Palette;   // message box for error 8
// A valid picture too large for the memory there is.
std::string Text_Too_Big(int32_t W, int32_t H);

// " 4-4-4", " 5-6-5", " 5-5-5" or "".
std::string Conv_Suffix(int16_t Conv_Kind);

// A 256 x 256 file shown as it is: raw texture (depth 1) or bitmap.
std::string Text_Shown_Direct(int16_t Bit_Depth, int16_t Conv_Kind);

// A picture loaded at its own size W x H.
std::string Text_Loaded(int32_t W, int32_t H, int16_t Bit_Depth, int16_t Conv_Kind);

struct Preview_Rect {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};

// Centred 1:1 when it fits, else scaled so the longer side is 256; halves to even.
Preview_Rect Preview_Place(int32_t W, int32_t H);

}  // namespace tekvue
