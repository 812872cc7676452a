#include "imaging/qt/tile_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/large_pages.h"
#include "imaging/bmp_format.h"
#include "platform/files.h"

namespace vx {

namespace {

// The pixels of a picture in their own mapping, unmapped when the last copy of the picture
// goes: the memory goes back to the system at once, whatever the allocator kept.
struct Mapped_Block {
  void* At;
  std::size_t Bytes;
};

void Mapped_Block_Free(void* info) {
  auto* b = static_cast<Mapped_Block*>(info);
  ::munmap(b->At, b->Bytes);
  delete b;
}

// Pictures at least this large are mapped; smaller ones come from the allocator.
constexpr std::size_t Mapped_From = 64 * 1024;

QImage New_Image(int32_t width, int32_t rows, QImage::Format format, bool mapped) {
  if (!mapped) return QImage(width, rows, format);
  const unsigned depth = format == QImage::Format_Indexed8 ? 8 : 24;
  const auto line = static_cast<qsizetype>(Bmp_Stride(static_cast<uint64_t>(width), depth));
  const std::size_t bytes = static_cast<std::size_t>(line) * static_cast<std::size_t>(rows);
  if (bytes < Mapped_From) return QImage(width, rows, format);
  void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return {};
  // A full tile's picture is read whole at once: on large pages its first touch costs a fault
  // per 2 MB rather than per 4 KB.
  Large_Pages_Advise(at, bytes);
  auto* block = new Mapped_Block{at, bytes};
  return QImage(static_cast<uchar*>(at), width, rows, line, format, Mapped_Block_Free, block);
}

// Where the rows of an edge tile's picture are read, a piece at a time, kept from one load to
// the next until the map goes. One per thread: the open reads tiles off the window's thread,
// and its thread's goes when the thread does.
constexpr uint64_t Rows_Read_Bytes = 512 * 1024;
// The most bytes of a picture read in one call, between two looks at the stop.
constexpr std::size_t Load_Piece_Bytes = std::size_t{1} << 20;
std::vector<uint8_t>& Rows_Read() {
  thread_local std::vector<uint8_t> rows;
  return rows;
}

}  // namespace

Bmp_File::Bmp_File(const std::string& path) : fd_(Open_User_File(path)) {
  struct stat st;
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<uint64_t>(st.st_size);
}

Bmp_File::~Bmp_File() {
  if (fd_ >= 0) ::close(fd_);
}

bool Bmp_File::Read(uint64_t at, uint8_t* dst, std::size_t n) const {
  if (fd_ < 0) return false;
  while (n > 0) {
    const ssize_t got = ::pread(fd_, dst, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    dst += got;
    at += static_cast<uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool Bmp_File::Find(uint64_t at, Bmp_Found& found) const {
  found = Bmp_Found{};
  if (at >= size_) return false;
  const uint64_t length = size_ - at;
  uint8_t head[Bmp_Headers_Size];
  if (length < Bmp_Headers_Size || !Read(at, head, Bmp_Headers_Size)) return false;
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  if (!Bmp_Headers_Read(head, fh, ih) || fh.bfType != Bmp_Type_BM) return false;
  const unsigned bits = ih.biBitCount;
  if ((bits != 8 && bits != 24) || ih.biCompression != Bmp_Rgb) return false;
  Bmp_Pixels px;
  if (Bmp_Pixels_Check(static_cast<std::size_t>(length), fh, ih, bits, px) != Bmp_Fault::None) return false;
  uint64_t entries = 0;
  const uint64_t table_at = Bmp_File_Header_Size + static_cast<uint64_t>(ih.biSize);
  if (bits == 8) {
    entries = ih.biClrUsed == 0 ? 256 : ih.biClrUsed;
    if (entries > 256 || table_at + entries * 4 > length) return false;
  }
  found.At = at;
  found.Size = fh.bfSize;
  found.Full = QSize(px.Width, px.Rows);
  found.Bits = bits;
  found.Px = px;
  found.Table_At = table_at;
  found.Table_Entries = static_cast<uint32_t>(entries);
  return true;
}

QImage Bmp_File::Load(const Bmp_Found& found, QSize keep, bool mapped, const std::function<bool()>& stop) const {
  const Bmp_Pixels& px = found.Px;
  const unsigned bits = found.Bits;
  if (bits != 8 && bits != 24) return {};
  const int32_t width = keep.isEmpty() ? px.Width : std::min(px.Width, keep.width());
  const int32_t rows = keep.isEmpty() ? px.Rows : std::min(px.Rows, keep.height());
  QImage img = New_Image(width, rows, bits == 8 ? QImage::Format_Indexed8 : QImage::Format_BGR888, mapped);
  if (img.isNull()) return {};
  if (bits == 8) {
    uint8_t entry_bytes[256 * 4];
    if (!Read(found.At + found.Table_At, entry_bytes, static_cast<std::size_t>(found.Table_Entries) * 4)) return {};
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (uint32_t i = 0; i < found.Table_Entries; ++i) {
      const uint8_t* e = entry_bytes + static_cast<std::size_t>(i) * 4;
      table[static_cast<qsizetype>(i)] = qRgb(e[2], e[1], e[0]);
    }
    img.setColorTable(table);
  }
  // The rows kept lie together in the file. Rows as long as the picture's go straight into it
  // in one read, turned the right way up in place; others (an edge tile's part) go through
  // memory kept from one picture to the next, then each row to its place.
  const std::size_t row_bytes = static_cast<std::size_t>(width) * (bits / 8);
  const uint64_t first_stored = px.Top_Down ? 0 : static_cast<uint64_t>(px.Rows - rows);
  const uint64_t from = found.At + px.Offset + first_stored * px.Stride;
  if (px.Stride == static_cast<uint64_t>(img.bytesPerLine())) {
    uchar* bits_at = img.bits();
    const auto total = static_cast<std::size_t>((rows - 1) * px.Stride + row_bytes);
    for (std::size_t done = 0; done < total; done += Load_Piece_Bytes) {
      if (done > 0 && stop && stop()) return {};
      if (!Read(from + done, bits_at + done, std::min(Load_Piece_Bytes, total - done))) return {};
    }
    if (!px.Top_Down) {
      std::vector<uint8_t> row(row_bytes);
      for (int32_t r = 0, s = rows - 1; r < s; ++r, --s) {
        uchar* a = img.scanLine(r);
        uchar* b = img.scanLine(s);
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
      }
    }
    return img;
  }
  // Rows longer than the picture's: read a few hundred kilobytes at a time.
  std::vector<uint8_t>& rows_read = Rows_Read();
  const uint64_t chunk_rows = std::clamp<uint64_t>(Rows_Read_Bytes / px.Stride, 1, static_cast<uint64_t>(rows));
  if (rows_read.size() < chunk_rows * px.Stride) rows_read.resize(static_cast<std::size_t>(chunk_rows * px.Stride));
  for (uint64_t done = 0; done < static_cast<uint64_t>(rows); done += chunk_rows) {
    if (done > 0 && stop && stop()) return {};
    const uint64_t n = std::min<uint64_t>(chunk_rows, static_cast<uint64_t>(rows) - done);
    if (!Read(from + done * px.Stride, rows_read.data(), static_cast<std::size_t>((n - 1) * px.Stride + row_bytes)))
      return {};
    for (uint64_t j = 0; j < n; ++j) {
      const uint64_t stored = first_stored + done + j;
      const auto r = static_cast<int32_t>(px.Top_Down ? stored : static_cast<uint64_t>(px.Rows) - 1 - stored);
      std::memcpy(img.scanLine(r), rows_read.data() + j * px.Stride, row_bytes);
    }
  }
  return img;
}

void Bmp_Read_Memory_Release() { std::vector<uint8_t>().swap(Rows_Read()); }

QImage Bmp_Image_Load(const std::string& path, QSize keep) {
  const Bmp_File f(path);
  Bmp_Found found;
  if (!f.Find(0, found)) return {};
  return f.Load(found, keep);
}

std::vector<QImage> Bmp_Images_Load(const std::string& path) {
  std::vector<QImage> images;
  const Bmp_File f(path);
  uint64_t at = 0;
  Bmp_Found found;
  while (at < f.Size() && f.Find(at, found)) {
    QImage img = f.Load(found);
    if (img.isNull()) break;
    images.push_back(std::move(img));
    if (found.Size == 0 || found.Size > f.Size() - at) break;
    at += found.Size;
  }
  return images;
}

}  // namespace vx
