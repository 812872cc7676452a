#pragma once
// Loads a picture at its own size for the preview. Bitmaps are read by their own header and
// decoded here, at any size the memory allows: the system's picture loader gives up on
// large ones without saying why. Other formats go to the system's loader.
#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace tekvue {

enum class Picture_Load_Result { Ok, Not_Picture, Too_Big, Stopped };

// The memory a picture of that size takes once loaded (four bytes a pixel at most).
uint64_t Picture_Bytes(int32_t width, int32_t height);
// What a picture may take: half of the memory still available.
uint64_t Picture_Memory_Budget();

// What a bitmap's own header says; Valid is false for anything that is not a bitmap this
// module can decode (the system's loader is tried then).
struct Bmp_Layout {
  bool Valid = false;
  int32_t Width = 0;
  int32_t Height = 0;  // rows, always positive
  bool Top_Down = false;
  uint16_t Bits = 0;
  uint32_t Compression = 0;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
  uint32_t Data_Offset = 0;
  uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha (bit fields and 16/32 bits)
  std::vector<uint32_t> Colours;     // 0xAARRGGBB, for 1, 4 and 8 bits
};
// Reads the header of an open file; Size_Known tells whether width and height were read
// even when the bitmap cannot be decoded here.
Bmp_Layout Bmp_Layout_Read(int fd, uint64_t file_size, bool& Size_Known, QSize& Size);

struct Picture_Load_Control {
  const std::atomic<bool>* Stop = nullptr;        // set by another thread to give up
  std::function<void(int percent)> Progress;      // from the loading thread
};

// Fills img with the picture of path (a regular file only). size receives the picture's
// size whenever it is known, also when the result is Too_Big or Not_Picture.
Picture_Load_Result Picture_Load(const std::string& path, uint64_t budget, QImage& img, QSize& size,
                                 const Picture_Load_Control& control = {});

}  // namespace tekvue
