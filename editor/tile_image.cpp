#include "editor/tile_image.h"

#include <algorithm>
#include <cstring>

#include "core/state.h"
#include "editor/frm.h"
#include "imaging/bmp_format.h"
#include "imaging/file_io.h"
#include "imaging/texture.h"

namespace vx {

namespace {

// The bitmap at the start of `bytes`, or its top-left part no larger than `keep` (the whole
// of it when `keep` is empty); `size` receives its file size (bfSize) when it is one and
// `full` its whole size. When `file` maps `bytes`, only the rows kept are read in.
QImage Bmp_Image_Of(std::span<const uint8_t> bytes, QSize keep, uint64_t& size, QSize& full,
                    Mapped_File* file = nullptr, std::size_t at = 0) {
  size = 0;
  full = QSize();
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  if (!Bmp_Headers_Read(bytes, fh, ih) || fh.bfType != Bmp_Type_BM) return {};
  const unsigned bits = ih.biBitCount;
  if ((bits != 8 && bits != 24) || ih.biCompression != Bmp_Rgb) return {};
  Bmp_Pixels px;
  if (Bmp_Pixels_Check(bytes.size(), fh, ih, bits, px) != Bmp_Fault::None) return {};
  full = QSize(px.Width, px.Rows);
  const int32_t width = keep.isEmpty() ? px.Width : std::min(px.Width, keep.width());
  const int32_t rows = keep.isEmpty() ? px.Rows : std::min(px.Rows, keep.height());

  QImage img(width, rows, bits == 8 ? QImage::Format_Indexed8 : QImage::Format_BGR888);
  if (img.isNull()) return {};
  if (bits == 8) {
    const uint64_t entries = ih.biClrUsed == 0 ? 256 : ih.biClrUsed;
    const uint64_t table_at = Bmp_File_Header_Size + static_cast<uint64_t>(ih.biSize);
    if (entries > 256 || table_at + entries * 4 > bytes.size()) return {};
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (uint64_t i = 0; i < entries; ++i) {
      const uint8_t* e = bytes.data() + table_at + i * 4;
      table[static_cast<qsizetype>(i)] = qRgb(e[2], e[1], e[0]);
    }
    img.setColorTable(table);
  }
  if (file && rows > 0) {
    const uint64_t first = px.Top_Down ? 0 : static_cast<uint64_t>(px.Rows - rows);
    file->Populate(at + px.Offset + first * px.Stride, static_cast<std::size_t>(rows) * px.Stride);
  }
  const std::size_t row_bytes = static_cast<std::size_t>(width) * (bits / 8);
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t stored = px.Top_Down ? r : px.Rows - 1 - r;
    const uint8_t* src = bytes.data() + px.Offset + static_cast<uint64_t>(stored) * px.Stride;
    std::memcpy(img.scanLine(r), src, row_bytes);
  }
  size = fh.bfSize;
  return img;
}

}  // namespace

QImage Bmp_Image_Load(const std::string& path, QSize keep) {
  Mapped_File f;
  if (!f.Open(path)) return {};
  uint64_t size = 0;
  QSize whole;
  return Bmp_Image_Of(f.Bytes(), keep, size, whole, &f);
}

std::vector<QImage> Bmp_Images_Load(const std::string& path, std::span<const Bmp_Part> parts) {
  std::vector<QImage> images;
  Mapped_File f;
  if (!f.Open(path)) return images;
  std::span<const uint8_t> rest = f.Bytes();
  while (!rest.empty()) {
    const std::size_t i = images.size();
    if (!parts.empty() && i >= parts.size()) break;
    const QSize keep = parts.empty() ? QSize() : parts[i].Keep;
    uint64_t size = 0;
    QSize whole;
    QImage img = Bmp_Image_Of(rest, keep, size, whole, &f, f.Size() - rest.size());
    if (img.isNull() || (!parts.empty() && whole != parts[i].Full)) break;
    images.push_back(std::move(img));
    if (size == 0 || size > rest.size()) break;
    rest = rest.subspan(static_cast<std::size_t>(size));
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
