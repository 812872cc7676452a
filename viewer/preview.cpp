/*
 * Builds the French texts of the preview's description line and places a picture in the 256 x 256
 * preview box. Error codes and conversion kinds map to fixed strings, with "" for any other value,
 * and Text_Loaded joins size, depth and conversion suffix. Preview_Place keeps the picture 1:1
 * when both sides fit, else scales the longer side to 256, then centres it.
 */
#include "preview.h"

#include <cmath>

namespace tekvue {

const char* const Text_Not_Image = "Ce n'est pas un fichier image !!!!";
const char* const Text_No_Palette = "Selectionner une palette";

std::string Text_Too_Big(int32_t W, int32_t H) {
  return "Image " + std::to_string(W) + "x" + std::to_string(H) + " trop grande pour la mémoire";
}

std::string Err_Text(int16_t Err_Code) {
  switch (Err_Code) {
    case 2: return "Err.(2) sur nom du fichier";
    case 3: return "Err.(3) pas d'extension";
    case 5: return "Err.(5) Entete BMP anormale";
    case 7: return "Err.(7) ce n'est pas une image ?";
    case 9: return "Err.(9) fichier incomplet : plus court que son entête ne l'annonce";
    default: return "";
  }
}

std::string Conv_Suffix(int16_t Conv_Kind) {
  switch (Conv_Kind) {
    case 4: return " 4-4-4";
    case 6: return " 5-6-5";
    case 5: return " 5-5-5";
    default: return "";
  }
}

std::string Text_Shown_Direct(int16_t Bit_Depth, int16_t Conv_Kind) {
  if (Bit_Depth == 1) return std::string("texture 256x256 ") + " 256 couleurs";
  return "Bmp 256x256 " + std::to_string(Bit_Depth) + " bits" + Conv_Suffix(Conv_Kind);
}

std::string Text_Loaded(int32_t W, int32_t H, int16_t Bit_Depth, int16_t Conv_Kind) {
  // The conversion suffix is only shown for 16-bit pictures.
  const std::string suffix = Bit_Depth == 16 ? Conv_Suffix(Conv_Kind) : "";
  if (W == 256 && H == 256) {
    // Conversion kind 2 at 256 x 256 gives the texture text whatever the depth.
    if (Conv_Kind == 2) return "Texture 256x256 en format BMP !!!";
    return std::string("Image 256x256") + (Bit_Depth == 16 ? " 16 bits" + suffix : "");
  }
  std::string t = "Image " + std::to_string(W) + "x" + std::to_string(H);
  // Depth 2 only marks "left to the picture loader": it is not a bit depth.
  if (Bit_Depth != 2) t += " " + std::to_string(Bit_Depth) + " bits" + suffix;
  return t;
}

namespace {
// nearbyint under the default rounding mode sends halves to the even neighbour: 102.5 gives 102,
// 103.5 gives 104.
int32_t Round_Even(double x) { return static_cast<int32_t>(std::nearbyint(x)); }
}  // namespace

Preview_Rect Preview_Place(int32_t W, int32_t H) {
  Preview_Rect r;
  // A square larger than 256 falls to the last branch and becomes 256 x 256.
  if (W <= 256 && H <= 256) {
    r.Width = W;
    r.Height = H;
  } else if (W > H) {
    r.Width = 256;
    r.Height = Round_Even(256.0 / W * H);
  } else {
    r.Width = Round_Even(256.0 / H * W);
    r.Height = 256;
  }
  // Example 100 x 51: it fits, so X = 128 - 50 = 78 and Y = 128 - 25.5 = 102.5, which rounds to
  // 102; 512 x 300 gives 256 x 150 at X 0, Y 53.
  r.X = Round_Even(128.0 - r.Width / 2.0);
  r.Y = Round_Even(128.0 - r.Height / 2.0);
  return r;
}

}  // namespace tekvue
