#pragma once
// What the window asks of the imaging besides the map import itself: tile files and the
// previews of placed textures.
#include <cstdint>
#include <string>

namespace vx {

class Frm;

// Tile file of tile k of the open project's tile grid.
std::string Tile_File(int32_t k);

// Builds the preview picture of placed image `image_index` into element image_index - 1 of
// the window's placed-texture pictures; false when none could be made.
bool Image_Preview_Load(Frm& frm, int32_t image_index, const std::string& texture_file);

}  // namespace vx
