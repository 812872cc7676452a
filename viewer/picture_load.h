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

#include "bmp_header.h"

namespace tekvue {

// Short_File: the file ends before what its header says it holds (cut short, still written).
enum class Picture_Load_Result { Ok, Not_Picture, Too_Big, Stopped, Short_File };

// The memory a picture of that size takes once loaded (four bytes a pixel at most).
uint64_t Picture_Bytes(int32_t width, int32_t height);
// What a picture may take: half of the memory still available.
uint64_t Picture_Memory_Budget();

struct Picture_Load_Control {
  const std::atomic<bool>* Stop = nullptr;        // set by another thread to give up
  std::function<void(int percent)> Progress;      // from the loading thread
};

// Fills img with the picture of path (a regular file only). size receives the picture's
// size whenever it is known, also when the result is Too_Big or Not_Picture.
Picture_Load_Result Picture_Load(const std::string& path, uint64_t budget, QImage& img, QSize& size,
                                 const Picture_Load_Control& control = {});

}  // namespace tekvue
