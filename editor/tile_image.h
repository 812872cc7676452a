#pragma once
// Bitmap files of the program's own making (map tiles, texture previews) as pictures.
#include <QImage>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx {

class Frm;

// An uncompressed 8-bit or 24-bit BMP, kept in its own depth (indexed with its colour
// table, or 3 bytes a pixel) so that a map's tiles take no more memory than their files.
// A null image when the file is missing or is not such a bitmap. With a `keep` size, only
// the top-left part of that size is kept (and read).
QImage Bmp_Image_Load(const std::string& path, QSize keep = {});

// Gives back the memory the loads read rows into, kept from one load to the next; the next
// load takes it again.
void Bmp_Read_Memory_Release();

// What is expected of one bitmap of a file that holds several: its size, and the top-left
// part of it that is kept (all of it when empty).
struct Bmp_Part {
  QSize Full;
  QSize Keep;
};
// The bitmaps of a file that holds several, each a whole bitmap file after the one before
// (the reduced copies of a map tile), up to the first that is not such a bitmap. With
// `parts`, at most one bitmap per part, up to the first whose size is not its part's.
std::vector<QImage> Bmp_Images_Load(const std::string& path, std::span<const Bmp_Part> parts = {});

// Builds the preview picture of placed image `image_index` into element image_index - 1 of
// the window's placed-texture pictures; false when none could be made.
bool Image_Preview_Load(Frm& frm, int32_t image_index, const std::string& texture_file);

}  // namespace vx
