#include "editor/tile_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/state.h"
#include "editor/frm.h"
#include "imaging/bmp_format.h"
#include "platform/files.h"
#include "imaging/texture.h"

namespace vx {

namespace {

// A bitmap file of the program's own, read rather than mapped: its pages are not held beside
// the picture they fill.
class Bmp_Reader {
 public:
  explicit Bmp_Reader(const std::string& path) : fd_(Open_User_File(path)) {
    struct stat st;
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<uint64_t>(st.st_size);
  }
  ~Bmp_Reader() {
    if (fd_ >= 0) ::close(fd_);
  }
  Bmp_Reader(const Bmp_Reader&) = delete;
  Bmp_Reader& operator=(const Bmp_Reader&) = delete;

  uint64_t Size() const { return size_; }
  // The n bytes at `at`; false when the file does not hold them all.
  bool Read(uint64_t at, uint8_t* dst, std::size_t n) const {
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

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Where the rows of a picture are read, kept from one tile to the next (the window's thread
// loads them all) until the map goes.
std::vector<uint8_t>& Rows_Read() {
  static std::vector<uint8_t> rows;
  return rows;
}

// The bitmap at `at` in `file`, or its top-left part no larger than `keep` (the whole of it
// when `keep` is empty); `size` receives its file size (bfSize) when it is one and `full` its
// whole size. Only the rows kept are read.
QImage Bmp_Image_Of(const Bmp_Reader& file, uint64_t at, QSize keep, uint64_t& size, QSize& full) {
  size = 0;
  full = QSize();
  if (at >= file.Size()) return {};
  const uint64_t length = file.Size() - at;
  uint8_t head[Bmp_Headers_Size];
  if (length < Bmp_Headers_Size || !file.Read(at, head, Bmp_Headers_Size)) return {};
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  if (!Bmp_Headers_Read(head, fh, ih) || fh.bfType != Bmp_Type_BM) return {};
  const unsigned bits = ih.biBitCount;
  if ((bits != 8 && bits != 24) || ih.biCompression != Bmp_Rgb) return {};
  Bmp_Pixels px;
  if (Bmp_Pixels_Check(static_cast<std::size_t>(length), fh, ih, bits, px) != Bmp_Fault::None) return {};
  full = QSize(px.Width, px.Rows);
  const int32_t width = keep.isEmpty() ? px.Width : std::min(px.Width, keep.width());
  const int32_t rows = keep.isEmpty() ? px.Rows : std::min(px.Rows, keep.height());

  QImage img(width, rows, bits == 8 ? QImage::Format_Indexed8 : QImage::Format_BGR888);
  if (img.isNull()) return {};
  if (bits == 8) {
    const uint64_t entries = ih.biClrUsed == 0 ? 256 : ih.biClrUsed;
    const uint64_t table_at = Bmp_File_Header_Size + static_cast<uint64_t>(ih.biSize);
    uint8_t entry_bytes[256 * 4];
    if (entries > 256 || table_at + entries * 4 > length ||
        !file.Read(at + table_at, entry_bytes, static_cast<std::size_t>(entries * 4)))
      return {};
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (uint64_t i = 0; i < entries; ++i) {
      const uint8_t* e = entry_bytes + i * 4;
      table[static_cast<qsizetype>(i)] = qRgb(e[2], e[1], e[0]);
    }
    img.setColorTable(table);
  }
  // The rows kept lie together in the file: one read into memory kept from one picture to
  // the next (its pages are not faulted in again), then each row to its place.
  const std::size_t row_bytes = static_cast<std::size_t>(width) * (bits / 8);
  const uint64_t first_stored = px.Top_Down ? 0 : static_cast<uint64_t>(px.Rows - rows);
  const uint64_t block = static_cast<uint64_t>(rows - 1) * px.Stride + row_bytes;
  std::vector<uint8_t>& rows_read = Rows_Read();
  if (rows_read.size() < block) rows_read.resize(static_cast<std::size_t>(block));
  if (!file.Read(at + px.Offset + first_stored * px.Stride, rows_read.data(), static_cast<std::size_t>(block))) return {};
  for (int32_t r = 0; r < rows; ++r) {
    const uint64_t stored = px.Top_Down ? static_cast<uint64_t>(r) : static_cast<uint64_t>(px.Rows - 1 - r);
    std::memcpy(img.scanLine(r), rows_read.data() + (stored - first_stored) * px.Stride, row_bytes);
  }
  size = fh.bfSize;
  return img;
}

}  // namespace

void Bmp_Read_Memory_Release() { std::vector<uint8_t>().swap(Rows_Read()); }

QImage Bmp_Image_Load(const std::string& path, QSize keep) {
  const Bmp_Reader f(path);
  uint64_t size = 0;
  QSize whole;
  return Bmp_Image_Of(f, 0, keep, size, whole);
}

std::vector<QImage> Bmp_Images_Load(const std::string& path, std::span<const Bmp_Part> parts) {
  std::vector<QImage> images;
  const Bmp_Reader f(path);
  uint64_t at = 0;
  while (at < f.Size()) {
    const std::size_t i = images.size();
    if (!parts.empty() && i >= parts.size()) break;
    const QSize keep = parts.empty() ? QSize() : parts[i].Keep;
    uint64_t size = 0;
    QSize whole;
    QImage img = Bmp_Image_Of(f, at, keep, size, whole);
    if (img.isNull() || (!parts.empty() && whole != parts[i].Full)) break;
    images.push_back(std::move(img));
    if (size == 0 || size > f.Size() - at) break;
    at += size;
  }
  return images;
}

bool Image_Preview_Load(Frm& frm, int32_t image_index, const std::string& texture_file) {
  if (image_index < 1) return false;
  if (frm.WPicIma.size() < static_cast<std::size_t>(image_index)) frm.WPicIma.resize(static_cast<std::size_t>(image_index));
  QImage& slot = frm.WPicIma[static_cast<std::size_t>(image_index - 1)];
  slot = QImage();
  std::string description;
  int16_t err = 0;
  Texture_To_Bmp24(texture_file, St.Palette.data(), St.Tmp_Preview_File, description, err);
  if (err != 0) return false;
  slot = Bmp_Image_Load(St.Tmp_Preview_File);
  return !slot.isNull();
}

}  // namespace vx
