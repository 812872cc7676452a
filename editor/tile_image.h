#pragma once
// Bitmap files of the program's own making (map tiles, texture previews) as pictures.
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

class Frm;

// An uncompressed 8-bit or 24-bit BMP, kept in its own depth (indexed with its colour
// table, or 3 bytes a pixel) so that a map's tiles take no more memory than their files.
// A null image when the file is missing or is not such a bitmap.
QImage Bmp_Image_Load(const std::string& path);
// The bitmaps of a file that holds several, each a whole bitmap file after the one before
// (the reduced copies of a map tile), up to the first that is not such a bitmap.
std::vector<QImage> Bmp_Images_Load(const std::string& path);

// Builds the preview picture of placed image `image_index` into element image_index - 1 of
// the window's placed-texture pictures; false when none could be made.
bool Image_Preview_Load(Frm& frm, int32_t image_index, const std::string& texture_file);

}  // namespace vx
