#include "platform/qt/picture_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstring>

#include "platform/ui/byte_min.h"
#include "platform/ui/win_codes.h"

namespace vx {

QColor Win_Color(int32_t bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

namespace {

Qt::PenStyle Pen_Style_Of_Draw_Style(int16_t style) {
  switch (style) {
    case Draw_Style_Dash: return Qt::DashLine;
    case Draw_Style_Dot: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

Qt::PenStyle Pen_Style_Of_Kind(int16_t kind) {
  switch (kind) {
    case 0: return Qt::NoPen;
    case 2: return Qt::DashLine;
    case 3: return Qt::DotLine;
    case 4: return Qt::DashDotLine;
    case 5: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
  }
}

// Copy pen draws the colour; the two raster modes the program uses combine with the buffer.
void Apply_Draw_Mode(QPainter& p, int16_t mode) {
  switch (mode) {
    case Draw_Mode_Invert: p.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    case Draw_Mode_Xor_Pen: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    default: p.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
  }
}

Qt::CursorShape Cursor_Of(int shape) {
  switch (shape) {
    case Pointer_Cross: return Qt::CrossCursor;
    case Pointer_Move: return Qt::SizeAllCursor;
    case Pointer_Size_NESW: return Qt::SizeBDiagCursor;
    case Pointer_Size_NS: return Qt::SizeVerCursor;
    case Pointer_Size_NWSE: return Qt::SizeFDiagCursor;
    case Pointer_Size_WE: return Qt::SizeHorCursor;
    case Pointer_Hourglass: return Qt::WaitCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

void Overlay_Line::Changed() {
  if (owner_) owner_->Overlay_Changed();
}
void Overlay_Line::Set_X1(double v) { x1_ = v; Changed(); }
void Overlay_Line::Set_Y1(double v) { y1_ = v; Changed(); }
void Overlay_Line::Set_X2(double v) { x2_ = v; Changed(); }
void Overlay_Line::Set_Y2(double v) { y2_ = v; Changed(); }
void Overlay_Line::Set_Color(int32_t bgr) { color_ = bgr; Changed(); }
void Overlay_Line::Set_Kind(int16_t kind) { kind_ = kind; Changed(); }
void Overlay_Line::Set_Width(int16_t width) { width_ = width < 1 ? 1 : width; Changed(); }
void Overlay_Line::Set_Draw_Mode(int16_t mode) { mode_ = mode; Changed(); }
void Overlay_Line::Set_Visible(bool visible) { visible_ = visible; Changed(); }

void Overlay_Circle::Changed() {
  if (owner_) owner_->Overlay_Changed();
}
void Overlay_Circle::Set_Left(double v) { left_ = v; Changed(); }
void Overlay_Circle::Set_Top(double v) { top_ = v; Changed(); }
void Overlay_Circle::Set_Size(double w, double h) { w_ = w; h_ = h; Changed(); }
void Overlay_Circle::Set_Border_Color(int32_t bgr) { color_ = bgr; Changed(); }
void Overlay_Circle::Set_Visible(bool visible) { visible_ = visible; Changed(); }

Picture_Box::Picture_Box(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

Picture_Box::~Picture_Box() = default;

void Picture_Box::Ensure_Buffer() const {
  QSize want = size().expandedTo(QSize(1, 1));
  if (buffer_.size() == want) return;
  QImage grown(want, QImage::Format_RGB32);
  grown.fill(Win_Color(back_));
  if (!buffer_.isNull()) {
    QPainter p(&grown);
    p.drawImage(0, 0, buffer_);
  }
  buffer_ = std::move(grown);
}

void Picture_Box::resizeEvent(QResizeEvent*) { Ensure_Buffer(); }

void Picture_Box::Set_Back_Color(int32_t bgr) { back_ = bgr; }

void Picture_Box::Lines_Hold(bool hold) {
  if (!hold) Lines_Put();
  holding_ = hold;
}

void Picture_Box::Lines_Put() const {
  if (!plane_used_) return;
  plane_used_ = false;
  if (buffer_.format() != QImage::Format_RGB32) return;
  const Raster_Target t{reinterpret_cast<uint32_t*>(buffer_.bits()), buffer_.bytesPerLine() / 4, buffer_.width(),
                        buffer_.height()};
  if (plane_wide_)
    Raster_Plane_Widen(plane_at_, t, plane_pixel_);
  else
    Raster_Plane_Put(plane_at_, t, plane_colours_.data(), plane_colours_.size());
}

namespace {

// n pixels of one value, 16 bytes a store (the compiler leaves std::fill at 4 bytes a store).
void Pixels_Fill(uint32_t* row, std::ptrdiff_t n, uint32_t v) {
  using V = uint32_t __attribute__((vector_size(16)));
  const V four = {v, v, v, v};
  std::ptrdiff_t i = 0;
#pragma GCC unroll 4
  for (; i + 4 <= n; i += 4) std::memcpy(row + i, &four, 16);
  for (; i < n; ++i) row[i] = v;
}

// What a scaled copy works in, kept from one copy to the next: a redraw of the whole map
// makes one for each of a hundred tiles.
struct Stretch_Scratch {
  std::vector<int32_t> cols, cols_last, rows, rows_last, pick;
  std::vector<uchar> merged, more;
  std::vector<uint8_t> two;
};

Stretch_Scratch& Scratch() {
  thread_local Stretch_Scratch s;
  return s;
}

// v with at least n elements; those it held are left as they were.
template <class T>
T* At_Least(std::vector<T>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

}  // namespace

void Picture_Box::Cls() { Cls_Outside({}); }

void Picture_Box::Cls_Outside(const Blit_Rect& keep) {
  // Held lines are cleared with the rest.
  plane_used_ = false;
  Ensure_Buffer();
  // A buffer shared with a kept picture is replaced, not copied only to be cleared.
  if (!buffer_.isDetached()) buffer_ = QImage(buffer_.size(), buffer_.format());
  const int32_t w = buffer_.width(), h = buffer_.height();
  const int32_t kx0 = std::clamp<int64_t>(keep.X, 0, w), kx1 = std::clamp<int64_t>(int64_t{keep.X} + keep.W, kx0, w);
  const int32_t ky0 = std::clamp<int64_t>(keep.Y, 0, h), ky1 = std::clamp<int64_t>(int64_t{keep.Y} + keep.H, ky0, h);
  // Cleared with plain stores: the library's fill of a whole picture at once leaves it out
  // of the cache, and every pixel the layers then draw on a hidden map missed it (the
  // redraw took half as long again as with the map copied in first).
  if (buffer_.format() == QImage::Format_RGB32) {
    const uint32_t back = Win_Color(back_).rgb();
    for (int y = 0; y < h; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(buffer_.scanLine(y));
      if (y >= ky0 && y < ky1 && kx0 < kx1) {
        Pixels_Fill(row, kx0, back);
        Pixels_Fill(row + kx1, w - kx1, back);
      } else {
        Pixels_Fill(row, w, back);
      }
    }
  } else {
    buffer_.fill(Win_Color(back_));
  }
  Update_All();
}

void Picture_Box::Cls_Rect(const Blit_Rect& r) {
  Lines_Put();
  Ensure_Buffer();
  const QRect clipped = QRect(r.X, r.Y, r.W, r.H).intersected(buffer_.rect());
  if (clipped.isEmpty()) return;
  const uint32_t back = Win_Color(back_).rgb();
  if (buffer_.format() == QImage::Format_RGB32) {
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(buffer_.scanLine(y));
      std::fill(row + clipped.left(), row + clipped.right() + 1, back);
    }
  } else {
    QPainter p(&buffer_);
    p.fillRect(clipped, Win_Color(back_));
  }
  update(clipped);
}

bool Picture_Box::Buffer_Set(const QImage& img) {
  Lines_Put();
  Ensure_Buffer();
  if (img.size() != buffer_.size() || img.format() != buffer_.format()) return false;
  buffer_ = img;
  Update_All();
  return true;
}

void Picture_Box::Set_Empty_Picture() {
  plane_used_ = false;
  buffer_ = QImage();
  Ensure_Buffer();
  Update_All();
}

namespace {

// Win_Color(bgr).rgb(), opaque.
uint32_t Pen_Pixel(int32_t bgr) {
  return 0xFF000000u | (static_cast<uint32_t>(bgr & 0xFF) << 16) | (static_cast<uint32_t>(bgr) & 0xFF00u) |
         ((static_cast<uint32_t>(bgr) >> 16) & 0xFF);
}

}  // namespace

bool Picture_Box::Takes_Line_Pixels() const {
  return draw_mode_ != Draw_Mode_Invert && draw_mode_ != Draw_Mode_Xor_Pen && draw_width_ <= 2;
}

bool Picture_Box::Line_Pixels(const uint8_t* plane, int32_t w, int32_t h, const int32_t* colours, int n) {
  const bool wide = draw_width_ == 2;
  if (!plane || !colours || w <= 0 || h <= 0 || n < 2 || n > 256 || (wide && n != 2) || !Takes_Line_Pixels())
    return false;
  Ensure_Buffer();
  if (buffer_.format() != QImage::Format_RGB32) return false;
  // Lines held before these are put first: the later ones cover them.
  Lines_Put();
  const Raster_Target t{reinterpret_cast<uint32_t*>(buffer_.bits()), buffer_.bytesPerLine() / 4, buffer_.width(),
                        buffer_.height()};
  const Raster_Plane p{const_cast<uint8_t*>(plane), w, w, h};
  if (wide) {
    Raster_Plane_Widen(p, t, Pen_Pixel(colours[1]));
  } else {
    uint32_t pixels[256] = {};
    for (int k = 1; k < n; ++k) pixels[k] = Pen_Pixel(colours[k]);
    Raster_Plane_Put(p, t, pixels, 256);
  }
  Update_All();
  return true;
}

bool Picture_Box::Raster_Pen(Raster_Target& t, uint32_t& pixel, bool& dotted) {
  const bool plain_mode = draw_mode_ != Draw_Mode_Invert && draw_mode_ != Draw_Mode_Xor_Pen;
  const bool plain_style = draw_width_ > 1 || draw_style_ == Draw_Style_Solid || draw_style_ == Draw_Style_Dot;
  if (!plain_mode || !plain_style || draw_width_ > 2) return false;
  Ensure_Buffer();
  if (buffer_.format() != QImage::Format_RGB32) return false;
  t = {reinterpret_cast<uint32_t*>(buffer_.bits()), buffer_.bytesPerLine() / 4, buffer_.width(), buffer_.height()};
  pixel = Pen_Pixel(fore_);
  dotted = draw_width_ == 1 && draw_style_ == Draw_Style_Dot;
  return true;
}

void Picture_Box::Polylines(const Point32* pts, const int32_t* counts, int n) {
  Raster_Target t;
  uint32_t pixel = 0;
  bool dotted = false;
  if (!pts || n <= 0 || !Raster_Pen(t, pixel, dotted)) {
    Lines_Put();
    Picture::Polylines(pts, counts, n);
    return;
  }
  if (holding_ && !dotted) {
    const bool wide = draw_width_ == 2;
    // Wide lines are held as 1-pixel lines and widened when put: one colour's wide lines give
    // the same pixels in any order. 1-pixel lines keep the index of the colour drawn last.
    uint8_t index = 0;
    if (plane_used_ && plane_wide_ == wide) {
      if (wide && pixel != plane_pixel_) Lines_Put();
      if (!wide) {
        const auto at = std::find(plane_colours_.begin() + 1, plane_colours_.end(), pixel);
        if (at != plane_colours_.end())
          index = static_cast<uint8_t>(at - plane_colours_.begin());
        else if (plane_colours_.size() == 256)
          Lines_Put();
      }
    } else {
      Lines_Put();
    }
    if (!plane_used_) {
      const int32_t more = wide ? 1 : 0;
      const std::size_t w = static_cast<std::size_t>(t.Width + more), h = static_cast<std::size_t>(t.Height + more);
      plane_.assign(w * h, 0);
      plane_at_ = {plane_.data(), static_cast<int64_t>(w), static_cast<int32_t>(w), static_cast<int32_t>(h)};
      plane_wide_ = wide;
      plane_pixel_ = pixel;
      plane_colours_.assign(1, 0);
      plane_used_ = true;
    }
    if (wide) {
      for (int i = 0; i < n; pts += counts[i], ++i) Raster_Plane_Polyline(plane_at_, t, pts, counts[i], pixel);
    } else {
      if (index == 0) {
        index = static_cast<uint8_t>(plane_colours_.size());
        plane_colours_.push_back(pixel);
      }
      for (int i = 0; i < n; pts += counts[i], ++i) Raster_Plane_Thin_Polyline(plane_at_, pts, counts[i], index);
    }
    Update_All();
    return;
  }
  Lines_Put();
  bool drawn = false;
  for (int i = 0; i < n; pts += counts[i], ++i) {
    if (counts[i] < 2) continue;
    Raster_Polyline(t, pts, counts[i], pixel, draw_width_, dotted);
    drawn = true;
  }
  if (drawn) Update_All();
}

void Picture_Box::Segments(const Point32* pts, int count) {
  Raster_Target t;
  uint32_t pixel = 0;
  bool dotted = false;
  Lines_Put();
  if (!pts || count < 2 || !Raster_Pen(t, pixel, dotted)) {
    Picture::Segments(pts, count);
    return;
  }
  Raster_Segments(t, pts, count, pixel, draw_width_, dotted);
  Update_All();
}

void Picture_Box::Polyline(const Point32* pts, int count) {
  if (!pts || count < 2) return;
  if (holding_) {
    // A pen the plane holds goes there, in turn with the others.
    Raster_Target t;
    uint32_t pixel = 0;
    bool dotted = false;
    if (Raster_Pen(t, pixel, dotted) && !dotted) {
      const int32_t counts[1] = {count};
      Polylines(pts, counts, 1);
      return;
    }
  }
  Lines_Put();
  // The plain pens of the map layers go straight into the buffer: a painter per call
  // would cost more than the line.
  Raster_Target t;
  uint32_t pixel = 0;
  bool dotted = false;
  if (Raster_Pen(t, pixel, dotted)) {
    Raster_Polyline(t, pts, count, pixel, draw_width_, dotted);
    Update_All();
    return;
  }
  Ensure_Buffer();
  QPainter p(&buffer_);
  Apply_Draw_Mode(p, draw_mode_);
  QPen pen(Win_Color(fore_));
  pen.setWidth(draw_width_);
  // Windows draws wide lines solid whatever the style.
  pen.setStyle(draw_width_ > 1 ? Qt::SolidLine : Pen_Style_Of_Draw_Style(draw_style_));
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  std::vector<QPoint> q;
  q.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) q.emplace_back(pts[i].x, pts[i].y);
  p.drawPolyline(q.data(), count);
  Update_All();
}

bool Picture_Box::Stretch_Blt(const Blit_Rect& dest, const QImage& src, const Blit_Rect& from, int32_t src_shift,
                              Stretch_Mode mode) {
  if (src.isNull() || dest.W <= 0 || dest.H <= 0 || from.W <= 0 || from.H <= 0) return false;
  if (src_shift < 0 || src_shift > 30) return false;
  Lines_Put();
  Ensure_Buffer();
  // Clip the destination to the buffer; the sampling keeps the unclipped geometry.
  int32_t x0 = std::max(dest.X, 0), y0 = std::max(dest.Y, 0);
  int32_t x1 = std::min<int64_t>(static_cast<int64_t>(dest.X) + dest.W, buffer_.width());
  int32_t y1 = std::min<int64_t>(static_cast<int64_t>(dest.Y) + dest.H, buffer_.height());
  if (x0 >= x1 || y0 >= y1) return false;
  Stretch_Scratch& scratch = Scratch();
  std::vector<int32_t>&cols = scratch.cols, &cols_last = scratch.cols_last, &rows = scratch.rows,
                       &rows_last = scratch.rows_last;
  Stretch_Axis(mode, x0 - dest.X, x1 - x0, dest.W, from.X, from.W, src_shift, cols, cols_last);
  Stretch_Axis(mode, y0 - dest.Y, y1 - y0, dest.H, from.Y, from.H, src_shift, rows, rows_last);

  const int sw = src.width(), sh = src.height();
  QRgb table[256];
  const QImage::Format fmt = src.format();
  const bool indexed = fmt == QImage::Format_Indexed8;
  const bool rgb888 = fmt == QImage::Format_RGB888;
  const bool bgr888 = fmt == QImage::Format_BGR888;
  const bool rgb32 = fmt == QImage::Format_RGB32 || fmt == QImage::Format_ARGB32 ||
                     fmt == QImage::Format_ARGB32_Premultiplied;
  QImage converted;
  const QImage* s = &src;
  if (!indexed && !rgb888 && !bgr888 && !rgb32) {
    // Rare formats: one converted copy rather than a per-pixel slow path.
    converted = src.convertToFormat(QImage::Format_RGB32);
    s = &converted;
  }
  if (indexed) {
    const QList<QRgb> ct = src.colorTable();
    const auto entries = std::min<qsizetype>(ct.size(), 256);
    std::fill(std::copy_n(ct.constData(), entries, table), table + 256, 0u);
    for (QRgb& t : table) t |= 0xFF000000u;
  }
  const qsizetype in_bpl = s->bytesPerLine();
  const uchar* in_bits = s->constBits();
  uchar* out_bits = buffer_.bits();
  const qsizetype out_bpl = buffer_.bytesPerLine();

  if (cols != cols_last || rows != rows_last) {
    const bool all = Stretch_Darkest(x0, y0, *s, indexed ? table : nullptr, cols, cols_last, rows, rows_last);
    update(QRect(x0, y0, x1 - x0, y1 - y0));
    return all;
  }

  // The columns never go down: the destination columns with a source column inside the
  // source are one run, drawn without a test per pixel; the others are left as they are.
  const auto lo = std::partition_point(cols.begin(), cols.end(), [](int32_t c) { return c < 0; });
  const auto hi = std::partition_point(lo, cols.end(), [sw](int32_t c) { return c < sw; });
  const int32_t first = static_cast<int32_t>(lo - cols.begin());
  const int32_t n = static_cast<int32_t>(hi - lo);
  const int32_t* c = cols.data() + first;
  bool all = n == x1 - x0;
  if (n > 0) {
    // One source pixel after another (a copy at the source's own scale): every step is one.
    const bool straight = std::adjacent_find(c, c + n, [](int32_t a, int32_t b) { return b != a + 1; }) == c + n;
    // 24-bit pixels are read 4 bytes at a time while the 4th byte is still in the row.
    const int32_t fast = static_cast<int32_t>(
        std::partition_point(c, c + n, [in_bpl](int32_t x) { return 3 * static_cast<qsizetype>(x) + 4 <= in_bpl; }) - c);
    const QRgb* prev_out = nullptr;
    int32_t prev_sy = -1;
    for (int32_t j = 0; j < y1 - y0; ++j) {
      const int32_t sy = rows[static_cast<std::size_t>(j)];
      if (sy < 0 || sy >= sh) {
        all = false;
        continue;
      }
      QRgb* out = reinterpret_cast<QRgb*>(out_bits + (y0 + j) * out_bpl) + x0 + first;
      if (sy == prev_sy) {
        // An enlarged source row: the same pixels as the row above.
        std::memcpy(out, prev_out, static_cast<std::size_t>(n) * sizeof(QRgb));
        continue;
      }
      prev_sy = sy;
      prev_out = out;
      const uchar* line = in_bits + sy * in_bpl;
      // The loops take four pixels a step: their own count and test cost as much as a pixel.
      if (indexed) {
        if (straight) {
          const uchar* p = line + c[0];
#pragma GCC unroll 4
          for (int32_t i = 0; i < n; ++i) out[i] = table[p[i]];
        } else {
#pragma GCC unroll 4
          for (int32_t i = 0; i < n; ++i) out[i] = table[line[c[i]]];
        }
      } else if (rgb888 || bgr888) {
        auto px = [line](int32_t x) {
          uint32_t v;
          std::memcpy(&v, line + 3 * static_cast<qsizetype>(x), 4);
          return v;
        };
        if (bgr888) {
#pragma GCC unroll 4
          for (int32_t i = 0; i < fast; ++i) out[i] = px(c[i]) | 0xFF000000u;
        } else {
#pragma GCC unroll 4
          for (int32_t i = 0; i < fast; ++i) out[i] = (__builtin_bswap32(px(c[i])) >> 8) | 0xFF000000u;
        }
        for (int32_t i = fast; i < n; ++i) {
          const uchar* p = line + 3 * static_cast<qsizetype>(c[i]);
          out[i] = rgb888 ? qRgb(p[0], p[1], p[2]) : qRgb(p[2], p[1], p[0]);
        }
      } else {
        const QRgb* in = reinterpret_cast<const QRgb*>(line);
        if (straight) {
          std::memcpy(out, in + c[0], static_cast<std::size_t>(n) * sizeof(QRgb));
          for (int32_t i = 0; i < n; ++i) out[i] |= 0xFF000000u;
        } else {
#pragma GCC unroll 4
          for (int32_t i = 0; i < n; ++i) out[i] = in[c[i]] | 0xFF000000u;
        }
      }
    }
  }
  update(QRect(x0, y0, x1 - x0, y1 - y0));
  return all;
}

namespace {

// How Stretch_Darkest reads a stored source pixel as 0xAARRGGBB (the alpha is set after).
enum class Stored { Indexed, Bgr, Rgb, Rgb32 };

template <Stored K>
QRgb Stored_Pixel(const uchar* row, int32_t x) {
  if constexpr (K == Stored::Rgb32) {
    QRgb v;
    std::memcpy(&v, row + 4 * static_cast<qsizetype>(x), 4);
    return v;
  } else {
    // Four bytes: the caller makes sure the fourth is still readable.
    uint32_t v;
    std::memcpy(&v, row + 3 * static_cast<qsizetype>(x), 4);
    return K == Stored::Bgr ? v : __builtin_bswap32(v) >> 8;
  }
}

// Destination pixels [i0, i1) of one row from one source row `row` (columns counted from the
// span's first): the minimum of each span's pixels.
template <Stored K>
void Spans_Min(QRgb* out, const uchar* row, const int32_t* f, const int32_t* l, std::size_t i0, std::size_t i1) {
  for (std::size_t i = i0; i < i1; ++i) {
    QRgb v = Stored_Pixel<K>(row, f[i]);
    for (int32_t k = f[i] + 1; k <= l[i]; ++k) v = Pixel_Min(v, Stored_Pixel<K>(row, k));
    out[i] = v | 0xFF000000u;
  }
}

}  // namespace

bool Picture_Box::Stretch_Darkest(int32_t x0, int32_t y0, const QImage& src, const QRgb* table,
                                  std::vector<int32_t>& cols, std::vector<int32_t>& cols_last,
                                  const std::vector<int32_t>& rows, const std::vector<int32_t>& rows_last) {
  const int32_t sw = src.width(), sh = src.height();
  // The destination columns that meet the source are one run (the spans never go down);
  // their spans are cut to the source.
  const auto a = static_cast<std::size_t>(
      std::partition_point(cols_last.begin(), cols_last.end(), [](int32_t c) { return c < 0; }) - cols_last.begin());
  const auto b = static_cast<std::size_t>(
      std::partition_point(cols.begin() + static_cast<std::ptrdiff_t>(a), cols.end(), [sw](int32_t c) { return c < sw; }) -
      cols.begin());
  if (a >= b) return false;
  bool all = a == 0 && b == cols.size();
  const QImage::Format fmt = src.format();
  const Stored kind = table                               ? Stored::Indexed
                      : fmt == QImage::Format_BGR888 ? Stored::Bgr
                      : fmt == QImage::Format_RGB888 ? Stored::Rgb
                                                     : Stored::Rgb32;
  const int32_t bpp = kind == Stored::Indexed ? 1 : kind == Stored::Rgb32 ? 4 : 3;
  const int32_t from = std::max(cols[a], 0), len = std::min(cols_last[b - 1], sw - 1) - from + 1;
  // The spans as places in the run of source columns from `from` on. A reduction by less
  // than half has spans of one or two pixels, drawn without a loop per pixel.
  bool wide = false;
  for (std::size_t i = a; i < b; ++i) {
    cols[i] = std::max(cols[i], 0) - from;
    cols_last[i] = std::min(cols_last[i], sw - 1) - from;
    wide = wide || cols_last[i] - cols[i] > 1;
  }
  const std::size_t n = b - a;
  const int32_t* f = cols.data() + a;
  const int32_t* l = cols_last.data() + a;
  const qsizetype in_bpl = src.bytesPerLine();
  const uchar* in_bits = src.constBits() + static_cast<qsizetype>(from) * bpp;
  // Each destination row works on `merged`: the per-channel minimum of its source rows
  // (for an indexed source, of their colours, as 32-bit pixels), followed by the minimum of
  // every pixel and its right neighbour. A span of one or two pixels is then one pixel of
  // one of the two, picked by `pick` without a test per pixel.
  const Stored k = kind == Stored::Indexed ? Stored::Rgb32 : kind;
  const int32_t m_bpp = kind == Stored::Indexed ? 4 : bpp;
  const auto row_bytes = static_cast<std::size_t>(len) * m_bpp;
  Stretch_Scratch& scratch = Scratch();
  uchar* const merged = At_Least(scratch.merged, 2 * row_bytes + 4);
  uchar* const more = At_Least(scratch.more, row_bytes);
  // An indexed source whose spans follow each other, one or two pixels each, is walked.
  bool walk = kind == Stored::Indexed && !wide;
  for (std::size_t i = 1; walk && i < n; ++i) walk = f[i] == l[i - 1] + 1;
  uint8_t* const two = walk ? At_Least(scratch.two, n) : nullptr;
  int32_t* const pick = wide ? nullptr : At_Least(scratch.pick, n);
  for (std::size_t i = 0; walk && i < n; ++i) two[i] = static_cast<uint8_t>(l[i] - f[i]);
  for (std::size_t i = 0; !wide && i < n; ++i) pick[i] = l[i] == f[i] ? f[i] : len + f[i];
  auto colours = [&](const uchar* row, uchar* out) {
    QRgb* o = reinterpret_cast<QRgb*>(out);
#pragma GCC unroll 4
    for (int32_t i = 0; i < len; ++i) o[i] = table[row[i]];
  };
  uchar* out_bits = buffer_.bits();
  const qsizetype out_bpl = buffer_.bytesPerLine();
  for (std::size_t j = 0; j < rows.size(); ++j) {
    const int32_t r0 = std::max(rows[j], 0), r1 = std::min(rows_last[j], sh - 1);
    if (r0 > r1) {
      all = false;
      continue;
    }
    QRgb* out = reinterpret_cast<QRgb*>(out_bits + (y0 + static_cast<int64_t>(j)) * out_bpl) + x0 + a;
    if (walk && r1 - r0 <= 1) {
      // One or two source rows: each source pixel is looked up once, straight into its
      // destination pixel, rather than into a row of colours read back after.
      const uchar* p0 = in_bits + r0 * in_bpl;
      if (r0 == r1) {
        for (std::size_t i = 0; i < n; ++i) {
          QRgb v = table[*p0];
          if (two[i]) v = Pixel_Min(v, table[p0[1]]);
          out[i] = v | 0xFF000000u;
          p0 += 1 + two[i];
        }
      } else {
        const std::ptrdiff_t down = in_bpl;
        for (std::size_t i = 0; i < n; ++i) {
          QRgb v = Pixel_Min(table[p0[0]], table[p0[down]]);
          if (two[i]) v = Pixel_Min(v, Pixel_Min(table[p0[1]], table[p0[down + 1]]));
          out[i] = v | 0xFF000000u;
          p0 += 1 + two[i];
        }
      }
      continue;
    }
    for (int32_t y = r0; y <= r1; ++y) {
      const uchar* row = in_bits + y * in_bpl;
      uchar* to = y == r0 ? merged : more;
      if (kind == Stored::Indexed)
        colours(row, to);
      else if (y == r0)
        std::memcpy(to, row, row_bytes);
      else
        to = const_cast<uchar*>(row);
      if (y > r0) Bytes_Min(merged, merged, to, row_bytes);
    }
    if (wide) {
      switch (k) {
        case Stored::Bgr: Spans_Min<Stored::Bgr>(out, merged, f, l, 0, n); break;
        case Stored::Rgb: Spans_Min<Stored::Rgb>(out, merged, f, l, 0, n); break;
        default: Spans_Min<Stored::Rgb32>(out, merged, f, l, 0, n); break;
      }
      continue;
    }
    if (len > 1) Bytes_Min(merged + row_bytes, merged, merged + m_bpp, row_bytes - m_bpp);
    const uchar* both = merged;
    const int32_t* g = pick;
    switch (k) {
      case Stored::Bgr:
#pragma GCC unroll 4
        for (std::size_t i = 0; i < n; ++i) out[i] = Stored_Pixel<Stored::Bgr>(both, g[i]) | 0xFF000000u;
        break;
      case Stored::Rgb:
#pragma GCC unroll 4
        for (std::size_t i = 0; i < n; ++i) out[i] = Stored_Pixel<Stored::Rgb>(both, g[i]) | 0xFF000000u;
        break;
      default:
#pragma GCC unroll 4
        for (std::size_t i = 0; i < n; ++i) out[i] = Stored_Pixel<Stored::Rgb32>(both, g[i]) | 0xFF000000u;
        break;
    }
  }
  return all;
}

void Picture_Box::Refresh() { repaint(); }

void Picture_Box::Set_Mouse_Pointer(int shape) {
  pointer_ = shape;
  setCursor(Cursor_Of(shape));
}

Overlay_Line* Picture_Box::Add_Line() {
  lines_.push_back(std::make_unique<Overlay_Line>(this));
  return lines_.back().get();
}

Overlay_Circle* Picture_Box::Add_Circle() {
  circles_.push_back(std::make_unique<Overlay_Circle>(this));
  return circles_.back().get();
}

void Picture_Box::Update_All() {
  // Thousands of drawing calls make one redraw: one request stands for them all until the
  // paint that serves it.
  if (update_all_pending_) return;
  update_all_pending_ = true;
  update();
}

void Picture_Box::paintEvent(QPaintEvent* e) {
  update_all_pending_ = false;
  Lines_Put();
  Ensure_Buffer();
  QPainter p(this);
  p.drawImage(e->rect(), buffer_, e->rect());
  for (const auto& l : lines_) {
    if (!l->visible_) continue;
    QPen pen(Win_Color(l->color_));
    pen.setWidth(l->width_);
    pen.setStyle(Pen_Style_Of_Kind(l->kind_));
    p.setPen(pen);
    Apply_Draw_Mode(p, l->mode_);
    p.drawLine(QPointF(l->x1_, l->y1_), QPointF(l->x2_, l->y2_));
  }
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setBrush(Qt::NoBrush);
  for (const auto& c : circles_) {
    if (!c->visible_) continue;
    p.setPen(QPen(Win_Color(c->color_), 1));
    p.drawEllipse(QRectF(c->left_, c->top_, c->w_ - 1, c->h_ - 1));
  }
}

void Picture_Box::mousePressEvent(QMouseEvent* e) {
  if (Mouse_Down)
    Mouse_Down(Windows_Button(e->button()), Windows_Shift(e->modifiers()), e->position().x(), e->position().y());
}

void Picture_Box::mouseReleaseEvent(QMouseEvent* e) {
  if (Mouse_Up)
    Mouse_Up(Windows_Button(e->button()), Windows_Shift(e->modifiers()), e->position().x(), e->position().y());
}

void Picture_Box::mouseMoveEvent(QMouseEvent* e) {
  if (Mouse_Move)
    Mouse_Move(Windows_Button(e->buttons()), Windows_Shift(e->modifiers()), e->position().x(), e->position().y());
}

void Picture_Box::mouseDoubleClickEvent(QMouseEvent*) {
  if (Dbl_Click) Dbl_Click();
}

void Picture_Box::keyPressEvent(QKeyEvent* e) {
  int code = Windows_Key_Code(e->key(), e->modifiers());
  if (Key_Down && code != 0) {
    Key_Down(code, Windows_Shift(e->modifiers()));
    return;
  }
  QWidget::keyPressEvent(e);
}

int Windows_Button(Qt::MouseButtons buttons) {
  int b = 0;
  if (buttons & Qt::LeftButton) b |= Button_Left;
  if (buttons & Qt::RightButton) b |= Button_Right;
  if (buttons & Qt::MiddleButton) b |= Button_Middle;
  return b;
}

int Windows_Shift(Qt::KeyboardModifiers mods) {
  int s = 0;
  if (mods & Qt::ShiftModifier) s |= Shift_Shift;
  if (mods & Qt::ControlModifier) s |= Shift_Ctrl;
  if (mods & Qt::AltModifier) s |= Shift_Alt;
  return s;
}

int Windows_Key_Code(int k, Qt::KeyboardModifiers mods) {
  if (mods & Qt::KeypadModifier) {
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return VK_NUMPAD0 + (k - Qt::Key_0);
    switch (k) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Period:
      case Qt::Key_Comma: return VK_DECIMAL;
      case Qt::Key_Slash: return VK_DIVIDE;
      default: break;  // Enter, arrows and the rest share the main keyboard's codes
    }
  }
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;  // 'A'..'Z' share their codes
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return k;
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    // The main keyboard's signs; "*" and "/" lie on keys that differ between layouts.
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Minus: return VK_OEM_MINUS;
    default: return 0;
  }
}

}  // namespace vx
