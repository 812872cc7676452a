#pragma once
// What start-up asks of the display before it builds anything.

namespace vx {

// Colour bits per pixel of the primary screen; 0 when there is no screen.
int Display_Bits_Per_Pixel();
// Non-zero when bitmaps can be copied to the screen (a screen exists to draw on).
int Display_Raster_Caps();

}  // namespace vx
