/*
 * Loads a picture file into a QImage within a memory budget. Picture_Load opens the file by its
 * bytes, accepts only a regular file, and reads its header with Bmp_Layout_Read. A bitmap that
 * layout marks valid is decoded here, row by row or run-length, into an image from Big_Image;
 * anything else goes to Qt's image reader. The decoders poll the optional Stop flag and report
 * percentages through Progress_Report, and the caller receives the image only when decoding ends
 * Ok. Picture_Bytes and Picture_Memory_Budget give the size test that runs before any allocation.
 */
#include "picture_load.h"

#include "image_analyse.h"

#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <fstream>
#include <new>
#include <utility>
#include <vector>

namespace tekvue {

namespace {

// Little-endian: bytes 0x34, 0x12 give 0x1234.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// One channel of a bit-field pixel scaled to 0..255.
struct Channel_Mask {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;
  // Shift is the mask's lowest set bit and Max the field's largest value: mask 0x7C00 gives Shift
  // 10 and Max 31. A zero mask leaves Max 0, so that channel always reads 0.
  explicit Channel_Mask(uint32_t mask) : Mask(mask) {
    if (mask == 0) return;
    Shift = std::countr_zero(mask);
    Max = mask >> Shift;
  }
  uint8_t Of(uint32_t v) const {
    if (Max == 0) return 0;
    // Rounded scaling to 0..255: with Max 31, a field of 16 gives (4080 + 15) / 31 = 132 and 31
    // gives 255. The 64-bit product cannot overflow for a 32-bit field.
    return static_cast<uint8_t>((uint64_t{(v & Mask) >> Shift} * 255 + Max / 2) / Max);
  }
};

bool Stopped(const Picture_Load_Control& c) { return c.Stop && c.Stop->load(std::memory_order_relaxed); }

class Progress_Report {
 public:
  // A total of at least 1, so an empty picture does not divide by zero.
  Progress_Report(const Picture_Load_Control& c, uint64_t total) : c_(c), total_(std::max<uint64_t>(total, 1)) {}
  void Done(uint64_t done) {
    if (!c_.Progress) return;
    const int percent = static_cast<int>(std::min<uint64_t>(done, total_) * 100 / total_);
    // Progress is called only when the percentage changes, so at most 101 times per load.
    if (percent != last_) {
      last_ = percent;
      c_.Progress(percent);
    }
  }

 private:
  const Picture_Load_Control& c_;
  uint64_t total_;
  int last_ = -1;
};

QImage::Format Format_Of(const Bmp_Layout& b) {
  // 1, 4 and 8-bit pixels all become one index byte. A 24-bit file keeps its blue, green, red
  // bytes, and any other depth gets the red, green, blue bytes the 16-bit decoder writes.
  if (b.Bits <= 8) return QImage::Format_Indexed8;
  if (b.Bits == 32) return QImage::Format_RGB32;
  if (b.Bits == 24) return QImage::Format_BGR888;
  return QImage::Format_RGB888;
}

// Plain rows, read in large pieces in the file's own order.
Picture_Load_Result Decode_Rows(int fd, uint64_t file_size, const Bmp_Layout& b, QImage& img,
                                const Picture_Load_Control& control) {
  const uint64_t w = static_cast<uint64_t>(b.Width);
  const uint64_t stride = Bmp_Stride(w, b.Bits);
  const uint64_t rows = static_cast<uint64_t>(b.Height);
  // The file may have shrunk since its header was read.
  if (b.Data_Offset > file_size || rows > (file_size - b.Data_Offset) / stride) return Picture_Load_Result::Short_File;
  // About 8 MiB per read and at least one row: stride 4096 gives 2048 rows.
  const uint64_t rows_per_read = std::max<uint64_t>(1, (8u << 20) / stride);
  std::vector<uint8_t> buf;
  try {
    // Never larger than the whole picture; a failed allocation reports Too_Big.
    buf.resize(static_cast<size_t>(std::min(rows_per_read, rows) * stride));
  } catch (const std::bad_alloc&) {
    return Picture_Load_Result::Too_Big;
  }
  const Channel_Mask red(b.Masks[0]), green(b.Masks[1]), blue(b.Masks[2]);
  Progress_Report progress(control, rows);
  for (uint64_t r0 = 0; r0 < rows; r0 += rows_per_read) {
    if (Stopped(control)) return Picture_Load_Result::Stopped;
    const uint64_t n = std::min(rows_per_read, rows - r0);
    if (!Read_At(fd, b.Data_Offset + r0 * stride, buf.data(), static_cast<size_t>(n * stride))) {
      // Cut short while it is read (a copy still being written, a file replaced): said so.
      struct stat now {};
      // The file now being smaller than the picture needs means Short_File; any other read failure
      // is Not_Picture.
      if (::fstat(fd, &now) == 0 && static_cast<uint64_t>(now.st_size) < b.Data_Offset + rows * stride)
        return Picture_Load_Result::Short_File;
      return Picture_Load_Result::Not_Picture;
    }
    for (uint64_t k = 0; k < n; ++k) {
      const uint64_t file_row = r0 + k;
      const int y = static_cast<int>(b.Top_Down ? file_row : rows - 1 - file_row);
      const uint8_t* s = buf.data() + k * stride;
      uint8_t* d = img.scanLine(y);
      switch (b.Bits) {
        case 1:
          // Most significant bit first: x 10 reads bit 5 of byte 1.
          for (uint64_t x = 0; x < w; ++x) d[x] = (s[x >> 3] >> (7 - (x & 7))) & 1;
          break;
        case 4:
          // The high nibble is the left pixel.
          for (uint64_t x = 0; x < w; ++x) d[x] = (x & 1) ? (s[x >> 1] & 15) : (s[x >> 1] >> 4);
          break;
        case 8:
          std::copy(s, s + w, d);
          break;
        case 16:
          for (uint64_t x = 0; x < w; ++x) {
            const uint32_t v = U16(s + 2 * x);
            d[3 * x] = red.Of(v);
            d[3 * x + 1] = green.Of(v);
            d[3 * x + 2] = blue.Of(v);
          }
          break;
        case 24:  // stored as the file has it: blue, green, red
          std::copy(s, s + 3 * w, d);
          break;
        case 32: {
          // RGB32 lines hold QRgb words; qRgb sets alpha to 255.
          auto* out = reinterpret_cast<QRgb*>(d);
          for (uint64_t x = 0; x < w; ++x) {
            const uint32_t v = U32(s + 4 * x);
            out[x] = qRgb(red.Of(v), green.Of(v), blue.Of(v));
          }
          break;
        }
      }
    }
    progress.Done(r0 + n);
  }
  return Picture_Load_Result::Ok;
}

// Bytes of a run-length bitmap, read through a buffer of large reads.
class Byte_Stream {
 public:
  Byte_Stream(int fd, uint64_t from, uint64_t end) : fd_(fd), pos_(from), end_(end) {}
  bool Next(uint8_t& v) {
    // Refills up to 1 MiB at pos_ once the buffer is used up; false at end or on a failed read.
    if (at_ == buf_.size()) {
      if (pos_ >= end_) return false;
      const uint64_t n = std::min<uint64_t>(end_ - pos_, 1u << 20);
      buf_.resize(static_cast<size_t>(n));
      if (!Read_At(fd_, pos_, buf_.data(), buf_.size())) return false;
      pos_ += n;
      at_ = 0;
    }
    v = buf_[at_++];
    // Counts bytes handed out, the unit Decode_Rle's progress uses.
    ++used_;
    return true;
  }
  uint64_t Used() const { return used_; }

 private:
  int fd_;
  uint64_t pos_, end_;
  std::vector<uint8_t> buf_;
  size_t at_ = 0;
  uint64_t used_ = 0;
};

Picture_Load_Result Decode_Rle(int fd, uint64_t file_size, const Bmp_Layout& b, QImage& img,
                               const Picture_Load_Control& control) {
  // Unlike plain rows, an offset past the end counts as no picture.
  if (b.Data_Offset > file_size) return Picture_Load_Result::Not_Picture;
  // Pixels that deltas, line ends or an early end skip keep colour index 0.
  img.fill(0);
  const bool four = b.Compression == 2;
  const int64_t w = b.Width, h = b.Height;
  Byte_Stream in(fd, b.Data_Offset, file_size);
  // Progress is measured in compressed bytes, since the rows decoded are not known ahead.
  Progress_Report progress(control, file_size - b.Data_Offset);
  int64_t x = 0, row = 0;  // row counted from the bottom
  auto put = [&](uint8_t v) {
    // Only pixels inside the picture are written; x still advances, so a run past the width is
    // dropped.
    if (x < w && row < h) img.scanLine(static_cast<int>(h - 1 - row))[x] = v;
    ++x;
  };
  uint8_t count = 0, value = 0;
  uint64_t steps = 0;
  while (row < h) {
    // Stop and progress are checked once every 65536 commands.
    if ((++steps & 0xFFFF) == 0) {
      if (Stopped(control)) return Picture_Load_Result::Stopped;
      progress.Done(in.Used());
    }
    // A bitmap that ends without its end mark keeps what it has, as the system shows it.
    if (!in.Next(count) || !in.Next(value)) break;
    if (count > 0) {
      // A repeated run; in 4-bit data the nibbles alternate: count 5, value 0x12 gives 1, 2, 1, 2,
      // 1.
      for (int k = 0; k < count; ++k) put(four ? ((k & 1) ? (value & 15) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      // A delta moves dx pixels right and dy rows up.
      uint8_t dx = 0, dy = 0;
      if (!in.Next(dx) || !in.Next(dy)) break;
      x += dx;
      row += dy;
    } else {
      const int n = value;
      // A literal run of n pixels packed two per byte in 4-bit data: n 5 reads 3 bytes, and an odd
      // byte count is followed by a pad byte.
      const int bytes = four ? (n + 1) / 2 : n;
      uint8_t v = 0;
      for (int k = 0; k < bytes; ++k) {
        if (!in.Next(v)) return Picture_Load_Result::Ok;
        if (four) {
          put(v >> 4);
          if (2 * k + 1 < n) put(v & 15);
        } else {
          put(v);
        }
      }
      if (bytes & 1) in.Next(v);  // padded to a word
    }
  }
  progress.Done(file_size - b.Data_Offset);
  return Picture_Load_Result::Ok;
}

Picture_Load_Result System_Load(int fd, uint64_t budget, QImage& img, QSize& size) {
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return Picture_Load_Result::Not_Picture;
  QImageReader reader(&file);
  reader.setAutoTransform(false);
  // The size from Qt's reader wins when it knows one; otherwise the header's size, if known,
  // stays.
  const QSize s = reader.size();
  if (s.isValid()) size = s;
  if (size.isValid() && Picture_Bytes(size.width(), size.height()) > budget) return Picture_Load_Result::Too_Big;
  // Qt's own limit on a picture's memory is far below what a large map needs.
  QImageReader::setAllocationLimit(static_cast<int>(std::min<uint64_t>(budget / (1024 * 1024) + 1, INT_MAX)));
  img = reader.read();
  return img.isNull() ? Picture_Load_Result::Not_Picture : Picture_Load_Result::Ok;
}

// Cleanup for Big_Image's mapped pictures: unmaps the memory and frees the pair allocated with it.
void Unmap(void* info) {
  const auto* m = static_cast<std::pair<void*, size_t>*>(info);
  ::munmap(m->first, m->second);
  delete m;
}

// A picture in memory of its own, in large pages where the system has them: a big bitmap
// otherwise spends more time taking its pages one by one than reading the file.
QImage Big_Image(int32_t w, int32_t h, QImage::Format format) {
  // Indexed8 is 8 bits, RGB32 32, and the 24-bit formats 24.
  const int depth = format == QImage::Format_Indexed8 ? 8 : format == QImage::Format_RGB32 ? 32 : 24;
  // Lines rounded up to 4 bytes: 1001 pixels at 24 bits take 3004 bytes.
  const uint64_t line = (static_cast<uint64_t>(w) * depth + 31) / 32 * 4;
  const uint64_t bytes = line * static_cast<uint64_t>(h);
  if (bytes < (8u << 20)) return QImage(w, h, format);
  // Rounded up to a multiple of 2 MiB; the anonymous mapping starts zero-filled.
  const size_t size = static_cast<size_t>((bytes + (2u << 20) - 1) & ~uint64_t{(2u << 20) - 1});
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // A null image makes Picture_Load report Too_Big.
  if (p == MAP_FAILED) return QImage();
  ::madvise(p, size, MADV_HUGEPAGE);
  return QImage(static_cast<uchar*>(p), w, h, static_cast<qsizetype>(line), format, Unmap,
                new std::pair<void*, size_t>(p, size));
}

}  // namespace

uint64_t Picture_Bytes(int32_t width, int32_t height) {
  // Four bytes per pixel whatever the format, so 1000 x 1000 costs 4,000,000; a non-positive side
  // gives 0.
  if (width <= 0 || height <= 0) return 0;
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
}

uint64_t Picture_Memory_Budget() {
  // Half of the memory the system can still give without swapping.
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kb = 0;
  std::string unit;
  while (meminfo >> key >> kb >> unit)
    if (key == "MemAvailable:") return kb * 1024 / 2;
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  // Without /proc/meminfo, a quarter of physical memory; failing that, 1 GiB.
  if (pages > 0 && page > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) / 4;
  return uint64_t{1} << 30;
}

Picture_Load_Result Picture_Load(const std::string& path, uint64_t budget, QImage& img, QSize& size,
                                 const Picture_Load_Control& control) {
  // Cleared first, so each failure leaves no stale picture behind.
  img = QImage();
  size = QSize();
  // Opened by its bytes (a Windows-1252 name has no QString form that leads back to it);
  // regular files only: a FIFO put in place after the listing would block the reader.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Picture_Load_Result::Not_Picture;
  // Closes the descriptor on every return, System_Load included, since that reader does not close
  // it.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Picture_Load_Result::Not_Picture;
  const uint64_t file_size = static_cast<uint64_t>(st.st_size);

  const Bmp_Layout b = Bmp_Layout_Read(fd, file_size);
  // The size is given even when the load fails later, as Too_Big or Short_File.
  if (b.Size_Known) size = QSize(b.Width, b.Height);
  if (b.Short) return Picture_Load_Result::Short_File;
  if (b.Size_Known && Picture_Bytes(b.Width, b.Height) > budget) return Picture_Load_Result::Too_Big;
  // Anything the header reader does not take as a valid bitmap goes to Qt's reader.
  if (!b.Valid) return System_Load(fd, budget, img, size);

  QImage out = Big_Image(b.Width, b.Height, Format_Of(b));
  // The allocation is what fails when memory runs short below the allowance.
  if (out.isNull()) return Picture_Load_Result::Too_Big;
  if (b.Bits <= 8) out.setColorTable(QList<QRgb>(b.Colours.begin(), b.Colours.end()));
  // Compression 1 and 2 are run-length; every other value is decoded as plain rows.
  const Picture_Load_Result r = b.Compression == 1 || b.Compression == 2 ? Decode_Rle(fd, file_size, b, out, control)
                                                                         : Decode_Rows(fd, file_size, b, out, control);
  // Only a finished decode is handed over; a stopped or failed one leaves img null.
  if (r == Picture_Load_Result::Ok) img = std::move(out);
  return r;
}

}  // namespace tekvue
