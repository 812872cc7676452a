#pragma once
// Straight lines straight into a 32-bit pixel buffer: the fast path of the picture box for
// the plain pens the map layers use (copy pen, 1 or 2 pixels wide, solid or dotted).
// Both end points are drawn; a line of no length draws nothing.
#include <cstddef>
#include <cstdint>

#include "platform/ui/picture.h"

namespace vx {

struct Raster_Target {
  uint32_t* Bits = nullptr;  // first pixel of the top row
  int64_t Stride = 0;        // pixels from one row to the next
  int32_t Width = 0, Height = 0;
};

// width 1 or 2; a 2-pixel line covers the pixel of the 1-pixel line and its neighbours to
// the left, above and above-left. dotted (width 1 only): every third pixel from the first
// point on. Any coordinates may be given: only what falls inside the buffer is visited.
void Raster_Line(const Raster_Target& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel, int width,
                 bool dotted);

// The same pixels as Raster_Line for each line in turn: a polyline joins each point to the
// next; segments take the points in pairs (an odd last point is ignored).
void Raster_Polyline(const Raster_Target& t, const Point32* pts, int count, uint32_t pixel, int width, bool dotted);
void Raster_Segments(const Raster_Target& t, const Point32* pts, int count, uint32_t pixel, int width, bool dotted);

// Lines held before they reach the picture, a byte a pixel (see below). Cleared to 0 before
// the first line.
struct Raster_Plane {
  uint8_t* Bits = nullptr;
  int64_t Stride = 0;
  int32_t Width = 0, Height = 0;
};

// Lines of one colour drawn with the 2-pixel pen, held as the 1-pixel lines they widen, in a
// plane one column and one row larger than the picture (a 1-pixel line just beyond the
// picture's right or bottom edge widens into it).
// The polyline as Raster_Polyline draws it with the 2-pixel solid pen: its lines with both
// ends inside the plane are set there, the others drawn on the picture now.
void Raster_Plane_Polyline(const Raster_Plane& plane, const Raster_Target& t, const Point32* pts, int count,
                           uint32_t pixel);

// Every pixel of the picture that the 2-pixel pen covers from the plane's lines set to pixel:
// the same pixels as the lines drawn wide, in any order.
void Raster_Plane_Widen(const Raster_Plane& plane, const Raster_Target& t, uint32_t pixel);

// Lines of the 1-pixel solid pen in several colours, held in a plane of the picture's size as
// the index of the colour drawn last at each pixel (0: none): the polyline's pixels as
// Raster_Polyline gives them set to `index` (1 .. 255).
void Raster_Plane_Thin_Polyline(const Raster_Plane& plane, const Point32* pts, int count, uint8_t index);

// The same pixels set to a 16-bit value (1 .. 65535) in a plane of 16-bit pixels.
struct Raster_Plane16 {
  uint16_t* Bits = nullptr;
  int64_t Stride = 0;
  int32_t Width = 0, Height = 0;
};
void Raster_Plane_Thin_Polyline(const Raster_Plane16& plane, const Point32* pts, int count, uint16_t value);

// Each pixel of the picture the plane holds an index for set to colours[index]; the plane
// holds indexes below `count` only.
void Raster_Plane_Put(const Raster_Plane& plane, const Raster_Target& t, const uint32_t* colours, std::size_t count);

}  // namespace vx
