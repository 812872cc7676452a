#pragma once
// Bitmap files of the program's own making (map tiles, texture previews) as pictures.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/bmp_format.h"

namespace vx {

// One uncompressed 8-bit or 24-bit bitmap inside a file, its headers checked against the
// file's length: every row and the colour table lie inside the file.
struct Bmp_Found {
  uint64_t At = 0;    // where the bitmap begins in its file
  uint64_t Size = 0;  // its file size (bfSize)
  QSize Full;         // its width and rows
  unsigned Bits = 0;
  Bmp_Pixels Px;
  uint64_t Table_At = 0;  // from At
  uint32_t Table_Entries = 0;
};

// A bitmap file of the program's own, read rather than mapped: its pages are not held beside
// the pictures they fill.
class Bmp_File {
 public:
  explicit Bmp_File(const std::string& path);
  ~Bmp_File();
  Bmp_File(const Bmp_File&) = delete;
  Bmp_File& operator=(const Bmp_File&) = delete;

  uint64_t Size() const { return size_; }
  // The bitmap whose headers begin at `at`; false when there is none such.
  bool Find(uint64_t at, Bmp_Found& found) const;
  // Its picture, or its top-left part no larger than `keep` (the whole of it when empty): only
  // the rows kept are read. A null picture when the file no longer holds them. `mapped`:
  // the pixels get their own memory mapping, given back to the system when the picture goes.
  // The rows are read a piece at a time, `stop` looked at between: a slow disk keeps no
  // Cancel waiting for a whole tile. A null picture when it said to stop.
  QImage Load(const Bmp_Found& found, QSize keep = {}, bool mapped = false,
              const std::function<bool()>& stop = {}) const;

 private:
  // The n bytes at `at`; false when the file does not hold them all.
  bool Read(uint64_t at, uint8_t* dst, std::size_t n) const;
  int fd_ = -1;
  uint64_t size_ = 0;
};

// An uncompressed 8-bit or 24-bit BMP, kept in its own depth (indexed with its colour
// table, or 3 bytes a pixel) so that a map's tiles take no more memory than their files.
// A null image when the file is missing or is not such a bitmap. With a `keep` size, only
// the top-left part of that size is kept (and read).
QImage Bmp_Image_Load(const std::string& path, QSize keep = {});

// Gives back the memory the loads read rows into, kept from one load to the next; the next
// load takes it again.
void Bmp_Read_Memory_Release();

// The bitmaps of a file that holds several, each a whole bitmap file after the one before
// (the reduced copies of a map tile), up to the first that is not such a bitmap.
std::vector<QImage> Bmp_Images_Load(const std::string& path);

}  // namespace vx
