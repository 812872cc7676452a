// The picture box: back buffer, scaled copies, overlays and the Windows mouse codes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/qt/picture_box.h"
#include "platform/ui/line_raster.h"
#include "platform/ui/stretch_axis.h"
#include "platform/ui/win_codes.h"

namespace vx {
namespace {

QImage Grab(Picture_Box& pic) { return pic.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(PictureBoxTest, StretchCopiesTheNearestSourcePixelFromEachStoredDepth) {
  // A 4 x 2 source whose pixels are all different, in the three depths tiles come in.
  QImage rgb(4, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) rgb.setPixel(x, y, qRgb(40 * x + 10, 100 * y + 20, 7));
  QImage bgr = rgb.convertToFormat(QImage::Format_BGR888);
  QImage ind(4, 2, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < 8; ++i) table << rgb.pixel(i % 4, i / 4);
  ind.setColorTable(table);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) ind.setPixel(x, y, static_cast<uint>(y * 4 + x));

  for (const QImage* src : {&rgb, &bgr, &ind}) {
    Picture_Box pic;
    pic.resize(20, 10);
    pic.Cls();
    // Twice as large: source (1, 0) 2 x 2 onto (3, 2) 4 x 4.
    pic.Stretch_Blt({3, 2, 4, 4}, *src, {1, 0, 2, 2});
    const QImage& b = pic.Image();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(b.pixel(3 + x, 2 + y), rgb.pixel(1 + x / 2, y / 2)) << src->format() << " at " << x << "," << y;
    EXPECT_EQ(b.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(b.pixel(7, 2), qRgb(255, 255, 255));
    // Half as large: every other source pixel.
    pic.Cls();
    pic.Stretch_Blt({0, 0, 2, 1}, *src, {0, 0, 4, 2});
    EXPECT_EQ(b.pixel(0, 0), rgb.pixel(1, 1));
    EXPECT_EQ(b.pixel(1, 0), rgb.pixel(3, 1));
    // Clipped at the buffer's edges without moving the sampling.
    pic.Cls();
    pic.Stretch_Blt({-2, 8, 8, 4}, *src, {0, 0, 4, 2});
    EXPECT_EQ(b.pixel(0, 8), rgb.pixel(1, 0));
    EXPECT_EQ(b.pixel(5, 9), rgb.pixel(3, 0));
  }
}

TEST(PictureBoxTest, AReducedCopyIsReadAtTheBlockOfTheFullSizePick) {
  // A 37 x 23 source whose pixels tell their coordinates, and its copies reduced 2^s times
  // whose pixels tell theirs, in the depths tiles come in.
  QImage full(37, 23, QImage::Format_RGB32);
  for (int y = 0; y < full.height(); ++y)
    for (int x = 0; x < full.width(); ++x) full.setPixel(x, y, qRgb(x, y, 0));
  const Blit_Rect cases[][2] = {
      {{0, 0, 10, 7}, {0, 0, 37, 23}},    // the whole source, reduced
      {{-3, 2, 15, 9}, {5, 4, 30, 17}},   // clipped at the left
      {{3, 1, 9, 5}, {20, 10, 17, 13}},   // to the source's corner
      {{4, 4, 40, 30}, {33, 19, 4, 4}},   // enlarged
  };
  for (int shift : {1, 2, 3}) {
    const int w = (37 + (1 << shift) - 1) >> shift, h = (23 + (1 << shift) - 1) >> shift;
    QImage rgb(w, h, QImage::Format_RGB32);
    QImage ind(w, h, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        rgb.setPixel(i, j, qRgb(i, j, 1));
        table << qRgb(i, j, 1);
      }
    ind.setColorTable(table);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) ind.setPixel(i, j, static_cast<uint>(j * w + i));
    const QImage bgr = rgb.convertToFormat(QImage::Format_BGR888), r888 = rgb.convertToFormat(QImage::Format_RGB888);
    const QImage* sources[] = {&rgb, &ind, &bgr, &r888};
    for (const QImage* reduced : sources)
      for (const auto& c : cases) {
        Picture_Box a, b;
        a.resize(30, 20);
        b.resize(30, 20);
        a.Cls();
        b.Cls();
        a.Stretch_Blt(c[0], full, c[1]);
        b.Stretch_Blt(c[0], *reduced, c[1], shift);
        int drawn = 0;
        for (int y = 0; y < 20; ++y)
          for (int x = 0; x < 30; ++x) {
            const QRgb pick = a.Image().pixel(x, y);
            const QRgb want = pick == qRgb(255, 255, 255) ? pick : qRgb(qRed(pick) >> shift, qGreen(pick) >> shift, 1);
            drawn += pick != qRgb(255, 255, 255);
            ASSERT_EQ(b.Image().pixel(x, y), want) << "shift " << shift << " format " << reduced->format() << " at " << x
                                                     << "," << y;
          }
        EXPECT_GT(drawn, 0);
      }
  }
}

TEST(PictureBoxTest, ADarkestReductionTakesTheMinimumOfEachChannelOverItsSpans) {
  // 37 x 23 pixels of varied colours in every stored depth (rows that end on the last
  // pixel's bytes included), reduced by several ratios, clipped, and from reduced copies;
  // each destination pixel must be the per-channel minimum of its spans' pixels.
  QImage rgb(37, 23, QImage::Format_RGB32);
  QList<QRgb> table;
  for (int i = 0; i < 256; ++i) table << qRgb((i * 73) & 255, (i * 151 + 9) & 255, (i * 29 + 100) & 255);
  QImage ind(37, 23, QImage::Format_Indexed8);
  ind.setColorTable(table);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      const int i = (x * 31 + y * 17 + x * y) & 255;
      ind.setPixel(x, y, static_cast<uint>(i));
      rgb.setPixel(x, y, table[i]);
    }
  const QImage bgr = rgb.convertToFormat(QImage::Format_BGR888), r888 = rgb.convertToFormat(QImage::Format_RGB888);
  struct Case {
    Blit_Rect dest, from;
    int shift;
  } cases[] = {
      {{0, 0, 25, 16}, {0, 0, 37, 23}, 0},   // by two thirds
      {{2, 1, 10, 7}, {0, 0, 37, 23}, 0},    // by more than three
      {{-4, -2, 20, 12}, {3, 5, 30, 17}, 0}, // clipped at the top left
      {{3, 3, 30, 10}, {10, 0, 27, 23}, 0},  // to the source's right edge
      {{0, 0, 7, 5}, {2, 4, 52, 38}, 2},     // from a copy reduced 4 times
      {{1, 0, 12, 9}, {5, 1, 68, 44}, 1},    // from a copy reduced twice
  };
  const QImage* sources[] = {&rgb, &bgr, &r888, &ind};
  for (const QImage* src : sources)
    for (const Case& c : cases) {
      Picture_Box pic;
      pic.resize(40, 30);
      pic.Cls();
      pic.Stretch_Blt(c.dest, *src, c.from, c.shift, Stretch_Mode::Darkest);  // src as the copy
      std::vector<int32_t> cf, cl, rf, rl;
      Stretch_Axis(Stretch_Mode::Darkest, 0, c.dest.W, c.dest.W, c.from.X, c.from.W, c.shift, cf, cl);
      Stretch_Axis(Stretch_Mode::Darkest, 0, c.dest.H, c.dest.H, c.from.Y, c.from.H, c.shift, rf, rl);
      int drawn = 0;
      for (int j = 0; j < c.dest.H; ++j)
        for (int i = 0; i < c.dest.W; ++i) {
          const int x = c.dest.X + i, y = c.dest.Y + j;
          if (x < 0 || y < 0 || x >= 40 || y >= 30) continue;
          int r = 255, g = 255, b = 255, n = 0;
          for (int sy = std::max(rf[j], 0); sy <= std::min(rl[j], 22); ++sy)
            for (int sx = std::max(cf[i], 0); sx <= std::min(cl[i], 36); ++sx) {
              const QRgb p = rgb.pixel(sx, sy);
              r = std::min(r, qRed(p)), g = std::min(g, qGreen(p)), b = std::min(b, qBlue(p));
              ++n;
            }
          const QRgb want = n > 0 ? qRgb(r, g, b) : qRgb(255, 255, 255);
          ASSERT_EQ(pic.Image().pixel(x, y), want) << src->format() << " case " << (&c - cases) << " at " << x << "," << y;
          drawn += n > 0;
        }
      EXPECT_GT(drawn, 0);
    }
}

// A picture of every stored depth held in memory whose last byte is the last before a page
// that cannot be read: a read past the picture stops the test.
class Guarded_Picture {
 public:
  explicit Guarded_Picture(const QImage& from) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto bytes = static_cast<std::size_t>(from.sizeInBytes());
    size_ = (bytes + page - 1) / page * page + page;
    base_ = static_cast<uchar*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base_ == MAP_FAILED) throw std::runtime_error("mmap");
    mprotect(base_ + size_ - page, page, PROT_NONE);
    uchar* data = base_ + size_ - page - bytes;
    std::memcpy(data, from.constBits(), bytes);
    Img = QImage(static_cast<const uchar*>(data), from.width(), from.height(), from.bytesPerLine(), from.format());
    // A colour table set copies the pixels (an indexed picture is read a byte at a time).
    if (from.format() == QImage::Format_Indexed8) Img.setColorTable(from.colorTable());
  }
  ~Guarded_Picture() {
    Img = QImage();
    munmap(base_, size_);
  }
  Guarded_Picture(const Guarded_Picture&) = delete;
  Guarded_Picture& operator=(const Guarded_Picture&) = delete;
  QImage Img;

 private:
  uchar* base_ = nullptr;
  std::size_t size_ = 0;
};

TEST(PictureBoxTest, EveryDepthReducesToTheMinimumOfItsColoursWhateverTheSpans) {
  // A picture of random colours in every stored depth, its 24-bit rows ending with their last
  // pixel and the picture with its last row: spans that follow each other (one or two pixels,
  // over one or two rows), the whole map's zoom on a tile's copy reduced 16 times, rectangles
  // starting inside a block or reaching past the picture, one axis enlarged while the other
  // is reduced, and reductions by more than two. Every pixel against the per-channel minimum
  // of its spans' colours, the pixels around the rectangle untouched.
  constexpr int Side = 132;
  std::mt19937 rng(46);
  QList<QRgb> colours;
  for (int i = 0; i < 256; ++i) colours << (0xFF000000u | (rng() & 0xFFFFFFu));
  QImage ind(Side, Side, QImage::Format_Indexed8);
  ind.setColorTable(colours);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) ind.setPixel(x, y, rng() & 255u);
  struct Reduction {
    Blit_Rect dest, from;
    int shift;
  } reductions[] = {
      {{0, 0, 100, 100}, {0, 0, Side, Side}, 0},      // spans of one or two pixels and rows
      {{-5, -3, 100, 100}, {0, 0, Side, Side}, 0},    // clipped at the top left
      {{7, 4, 100, 90}, {14, 7, 118, 125}, 0},        // to the picture's right and bottom edges
      {{0, 0, 70, 70}, {0, 0, Side, Side}, 0},        // by almost two
      {{0, 0, 100, 100}, {0, 0, 2000, 2000}, 4},      // the whole map's zoom on a tile
      {{3, 1, 70, 70}, {0, 0, 2000, 2000}, 4},        // and zoomed out a little more
      {{0, 0, 100, 100}, {40, 24, 2000, 2000}, 4},    // from inside a block
      {{0, 0, 100, 100}, {600, 1000, 2000, 2000}, 4}, // past the picture's right and bottom
      {{0, 0, 150, 60}, {0, 0, Side, Side}, 0},       // wider, and lower
      {{0, 0, 60, 150}, {0, 0, Side, Side}, 0},       // narrower, and higher
      {{0, 0, 100, 45}, {0, 0, Side, Side}, 0},       // two or three rows
      {{0, 0, 40, 40}, {0, 0, Side, Side}, 0},        // by more than three
  };
  for (QImage::Format format :
       {QImage::Format_Indexed8, QImage::Format_BGR888, QImage::Format_RGB888, QImage::Format_RGB32}) {
    const Guarded_Picture src(format == QImage::Format_Indexed8 ? ind : ind.convertToFormat(format));
    for (const Reduction& c : reductions) {
      Picture_Box pic;
      pic.resize(160, 160);
      pic.Cls();
      pic.Stretch_Blt(c.dest, src.Img, c.from, c.shift, Stretch_Mode::Darkest);
      std::vector<int32_t> cf, cl, rf, rl;
      Stretch_Axis(Stretch_Mode::Darkest, 0, c.dest.W, c.dest.W, c.from.X, c.from.W, c.shift, cf, cl);
      Stretch_Axis(Stretch_Mode::Darkest, 0, c.dest.H, c.dest.H, c.from.Y, c.from.H, c.shift, rf, rl);
      const QImage got = pic.Image();
      int drawn = 0;
      for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) {
          const int i = x - c.dest.X, j = y - c.dest.Y;
          QRgb want = qRgb(255, 255, 255);
          if (i >= 0 && j >= 0 && i < c.dest.W && j < c.dest.H) {
            int r = 255, g = 255, b = 255, n = 0;
            for (int sy = std::max(rf[j], 0); sy <= std::min(rl[j], Side - 1); ++sy)
              for (int sx = std::max(cf[i], 0); sx <= std::min(cl[i], Side - 1); ++sx) {
                const QRgb p = colours[ind.pixelIndex(sx, sy)];
                r = std::min(r, qRed(p)), g = std::min(g, qGreen(p)), b = std::min(b, qBlue(p));
                ++n;
              }
            if (n > 0) want = qRgb(r, g, b);
            drawn += n > 0;
          }
          ASSERT_EQ(got.pixel(x, y), want) << format << " case " << (&c - reductions) << " at " << x << "," << y;
        }
      EXPECT_GT(drawn, 0) << format << " case " << (&c - reductions);
    }
  }
}

TEST(PictureBoxTest, The24BitRowsAreReadToTheirLastPixel) {
  // Rows of 5 and 6 pixels: the last pixel ends at the row's end or 2 bytes before it.
  for (int width : {5, 6}) {
    QImage rgb(width, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) rgb.setPixel(x, y, qRgb(40 * x + 3, 70 * y + 5, 200 - 30 * x));
    for (QImage::Format f : {QImage::Format_BGR888, QImage::Format_RGB888}) {
      const QImage src = rgb.convertToFormat(f);
      for (int scale : {1, 3}) {
        Picture_Box pic;
        pic.resize(20, 10);
        pic.Cls();
        pic.Stretch_Blt({0, 0, width * scale, 3 * scale}, src, {0, 0, width, 3});
        for (int y = 0; y < 3 * scale; ++y)
          for (int x = 0; x < width * scale; ++x)
            ASSERT_EQ(pic.Image().pixel(x, y), rgb.pixel(x / scale, y / scale)) << f << " " << scale << " " << x << "," << y;
      }
    }
  }
}

// The copy says whether it wrote every pixel of its rectangle within the buffer (the redraw
// clears only the pixels the map's pieces leave), in both modes, and the clears leave or
// clear the rectangles they are given.
TEST(PictureBoxTest, AStretchSaysWhetherItWroteEveryPixelAndTheClearsKeepTheirRectangles) {
  QImage src(8, 6, QImage::Format_RGB32);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) src.setPixel(x, y, qRgb(20 * x, 30 * y, 100));
  const QRgb stray = qRgb(7, 250, 3);
  struct Case {
    Blit_Rect dest, from;
    Stretch_Mode mode;
    bool all;
  } cases[] = {
      {{2, 1, 8, 6}, {0, 0, 8, 6}, Stretch_Mode::Nearest, true},
      {{-3, -2, 30, 30}, {1, 1, 6, 4}, Stretch_Mode::Nearest, true},  // cut by the buffer
      {{2, 1, 8, 6}, {4, 0, 8, 6}, Stretch_Mode::Nearest, false},     // beyond the source's right
      {{2, 1, 8, 6}, {0, 3, 8, 6}, Stretch_Mode::Nearest, false},     // beyond its bottom
      {{2, 1, 8, 6}, {-2, 0, 8, 6}, Stretch_Mode::Nearest, false},    // before its left
      {{1, 1, 3, 2}, {0, 0, 8, 6}, Stretch_Mode::Darkest, true},
      {{-1, -1, 4, 4}, {0, 0, 8, 6}, Stretch_Mode::Darkest, true},
      {{1, 1, 3, 2}, {4, 0, 8, 6}, Stretch_Mode::Darkest, false},
      {{1, 1, 3, 2}, {0, 3, 8, 9}, Stretch_Mode::Darkest, false},
      {{1, 1, 3, 2}, {-6, 0, 8, 6}, Stretch_Mode::Darkest, false},
  };
  QImage fill(20, 12, QImage::Format_RGB32);
  fill.fill(stray);
  for (const Case& c : cases) {
    Picture_Box pic;
    pic.resize(20, 12);
    pic.Cls();
    ASSERT_TRUE(pic.Buffer_Set(fill));
    const bool all = pic.Stretch_Blt(c.dest, src, c.from, 0, c.mode);
    const QRect in = QRect(c.dest.X, c.dest.Y, c.dest.W, c.dest.H).intersected(QRect(0, 0, 20, 12));
    int left = 0, written = 0;
    for (int y = in.top(); y <= in.bottom(); ++y)
      for (int x = in.left(); x <= in.right(); ++x) (pic.Image().pixel(x, y) == stray ? left : written) += 1;
    EXPECT_EQ(all, c.all) << (&c - cases);
    EXPECT_EQ(left == 0, c.all) << (&c - cases);
    EXPECT_GT(written, 0) << (&c - cases);
  }
  // The clears: outside a rectangle (cut by the buffer; what is inside is left to be drawn),
  // and inside one.
  Picture_Box pic;
  pic.resize(20, 12);
  pic.Set_Back_Color(0x0000FF);
  for (Blit_Rect keep : {Blit_Rect{3, 2, 5, 4}, Blit_Rect{-4, 5, 9, 20}, Blit_Rect{0, 0, 0, 0}}) {
    ASSERT_TRUE(pic.Buffer_Set(fill));
    pic.Cls_Outside(keep);
    const QRect k(keep.X, keep.Y, keep.W, keep.H);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 20; ++x)
        if (!k.contains(x, y)) {
          ASSERT_EQ(pic.Image().pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
        }
    pic.Cls_Rect(keep);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 20; ++x) ASSERT_EQ(pic.Image().pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
  }
}

TEST(PictureBoxTest, ANullImageOrAnEmptyRectangleDrawsNothing) {
  Picture_Box pic;
  pic.resize(10, 10);
  pic.Set_Back_Color(0x00FF00);
  pic.Cls();
  QImage before = pic.Image().copy();
  pic.Stretch_Blt({0, 0, 10, 10}, QImage(), {0, 0, 10, 10});
  QImage one(1, 1, QImage::Format_RGB32);
  one.fill(Qt::red);
  pic.Stretch_Blt({0, 0, 0, 10}, one, {0, 0, 1, 1});
  pic.Stretch_Blt({0, 0, 10, 10}, one, {0, 0, 0, 1});
  EXPECT_EQ(pic.Image(), before);
  EXPECT_EQ(before.pixel(4, 4), qRgb(0, 255, 0));
}

TEST(PictureBoxTest, LinesGoIntoTheBufferAndOverlaysStayOutOfIt) {
  Picture_Box pic;
  pic.resize(40, 30);
  pic.Cls();
  pic.Set_Fore_Color(0x0000FF);  // red in Windows byte order
  Point32 pts[2] = {{0, 5}, {39, 5}};
  pic.Polyline(pts, 2);
  EXPECT_EQ(pic.Image().pixel(20, 5), qRgb(255, 0, 0));

  Overlay_Line* band = pic.Add_Line();
  band->Set_Color(0xFF0000);  // blue
  band->Set_X1(10);
  band->Set_Y1(0);
  band->Set_X2(10);
  band->Set_Y2(29);
  Overlay_Circle* circle = pic.Add_Circle();
  circle->Set_Left(20);
  circle->Set_Top(15);
  QImage buffer = pic.Image().copy();
  EXPECT_EQ(Grab(pic).pixel(10, 20), qRgb(255, 255, 255)) << "hidden overlays are not shown";
  band->Set_Visible(true);
  circle->Set_Visible(true);
  QImage shown = Grab(pic);
  EXPECT_EQ(shown.pixel(10, 20), qRgb(0, 0, 255));
  EXPECT_EQ(shown.pixel(20, 20), qRgb(255, 0, 0)) << "circle border on its left edge";
  EXPECT_EQ(pic.Image(), buffer) << "overlays never touch the back buffer";
  pic.Cls();
  EXPECT_TRUE(band->Visible()) << "clearing the picture does not hide overlays";
  EXPECT_EQ(Grab(pic).pixel(10, 20), qRgb(0, 0, 255));
}

TEST(PictureBoxTest, InvertModeTogglesWhatIsUnderTheLine) {
  Picture_Box pic;
  pic.resize(20, 20);
  pic.Cls();
  pic.Set_Draw_Mode(Draw_Mode_Invert);
  Point32 pts[2] = {{0, 3}, {19, 3}};
  pic.Polyline(pts, 2);
  EXPECT_EQ(pic.Image().pixel(7, 3), qRgb(0, 0, 0));
  pic.Polyline(pts, 2);
  EXPECT_EQ(pic.Image().pixel(7, 3), qRgb(255, 255, 255));
}

// Many lines in one call draw what one Polyline call per line draws, with every pen: the
// plain pens straight into the buffer, the others (wide, dashed, XOR and invert, where a
// pixel drawn twice comes back) through the painter, line by line as before.
TEST(PictureBoxTest, PolylinesAndSegmentsDrawWhatEachPolylineDraws) {
  const std::vector<Point32> pts = {{2, 3},   {5, 4},   {5, 4},  {30, 4},  {29, 20}, {29, 20}, {-7, 25},
                                    {12, 12}, {13, 13}, {13, 11}, {60, 2},  {40, 26}, {41, 26}, {41, 27}};
  const std::vector<int32_t> counts = {3, 1, 4, 0, 6};
  struct Pen {
    const char* name;
    int16_t width, style, mode;
  } pens[] = {{"solid", 1, Draw_Style_Solid, Draw_Mode_Copy_Pen},    {"dotted", 1, Draw_Style_Dot, Draw_Mode_Copy_Pen},
              {"two wide", 2, Draw_Style_Dot, Draw_Mode_Copy_Pen},    {"three wide", 3, Draw_Style_Solid, Draw_Mode_Copy_Pen},
              {"dashed", 1, Draw_Style_Dash, Draw_Mode_Copy_Pen},     {"XOR", 1, Draw_Style_Solid, Draw_Mode_Xor_Pen},
              {"invert, wide", 2, Draw_Style_Solid, Draw_Mode_Invert}};
  for (const Pen& pen : pens) {
    auto fresh = [&pen](Picture_Box& pic) {
      pic.resize(48, 30);
      pic.Cls();
      pic.Set_Fore_Color(0x2080FF);
      pic.Set_Draw_Width(pen.width);
      pic.Set_Draw_Style(pen.style);
      pic.Set_Draw_Mode(pen.mode);
    };
    Picture_Box one, many;
    fresh(one);
    fresh(many);
    const Point32* at = pts.data();
    for (int32_t n : counts) {
      one.Polyline(at, n);
      at += n;
    }
    many.Polylines(pts.data(), counts.data(), static_cast<int>(counts.size()));
    EXPECT_EQ(many.Image(), one.Image()) << pen.name << ": polylines";
    QImage blank(48, 30, QImage::Format_RGB32);
    blank.fill(qRgb(255, 255, 255));
    EXPECT_NE(many.Image(), blank) << pen.name << ": something is drawn";

    fresh(one);
    fresh(many);
    for (std::size_t i = 0; i + 1 < pts.size(); i += 2) one.Polyline(&pts[i], 2);
    many.Segments(pts.data(), static_cast<int>(pts.size()));
    EXPECT_EQ(many.Image(), one.Image()) << pen.name << ": segments";
  }
}

// Lines drawn while held reach the picture when the hold ends, or before anything else is
// drawn or the picture is read: each sequence of drawings gives, held, the picture it gives
// drawn at once. Chains of wide lines of every length, in the picture, on its edges and
// beyond them, with drawings of other kinds between.
TEST(PictureBoxTest, HeldLinesGiveThePictureOfLinesDrawnAtOnce) {
  constexpr int W = 97, H = 61;
  std::mt19937 rng(41);
  std::uniform_int_distribution<int32_t> x_at(-6, W + 6), y_at(-6, H + 6), short_step(-9, 9), long_step(-70, 70),
      pick(0, 4);
  auto chains = [&] {
    std::vector<Point32> pts;
    std::vector<int32_t> counts;
    for (int c = 0; c < 12; ++c) {
      const int n = 2 + pick(rng) * 6;
      pts.push_back({x_at(rng), y_at(rng)});
      for (int k = 1; k < n; ++k) {
        const bool far = pick(rng) == 0;
        pts.push_back({pts.back().x + (far ? long_step(rng) : short_step(rng)),
                       pts.back().y + (far ? long_step(rng) : short_step(rng))});
      }
      counts.push_back(n);
    }
    // On the right and bottom edges and just beyond, where a 1-pixel line widens inward.
    for (const Point32 p : {Point32{W, 3}, Point32{W, 40}, Point32{W - 1, H}, Point32{5, H}, Point32{W, H}, Point32{0, 0}})
      pts.push_back(p);
    counts.push_back(6);
    return std::make_pair(pts, counts);
  };
  const auto red = chains(), red_more = chains(), green = chains();
  // Alone along the last column and the last row, and along the column and row beyond.
  const std::pair<std::vector<Point32>, std::vector<int32_t>> edges = {
      {{W - 1, 10}, {W - 1, 30}, {3, H - 1}, {40, H - 1}, {W, 33}, {W, 50}, {50, H}, {80, H}}, {2, 2, 2, 2}};
  QImage tile(9, 7, QImage::Format_RGB32);
  tile.fill(qRgb(10, 200, 30));
  using Step = std::function<void(Picture_Box&)>;
  auto wide = [](int32_t colour, const std::pair<std::vector<Point32>, std::vector<int32_t>>& c, int16_t mode) {
    return [colour, &c, mode](Picture_Box& pic) {
      pic.Set_Fore_Color(colour);
      pic.Set_Draw_Width(2);
      pic.Set_Draw_Mode(mode);
      pic.Polylines(c.first.data(), c.second.data(), static_cast<int>(c.second.size()));
      pic.Set_Draw_Mode(Draw_Mode_Copy_Pen);
    };
  };
  const Step red_lines = wide(0x0000FF, red, Draw_Mode_Copy_Pen), more_red = wide(0x0000FF, red_more, Draw_Mode_Copy_Pen),
             green_lines = wide(0x00FF00, green, Draw_Mode_Copy_Pen), xor_lines = wide(0x00FF00, green, Draw_Mode_Xor_Pen),
             edge_lines = wide(0x0000FF, edges, Draw_Mode_Copy_Pen);
  const Step thin = [&](Picture_Box& pic) {
    pic.Set_Fore_Color(0xFF0000);
    pic.Set_Draw_Width(1);
    pic.Polylines(green.first.data(), green.second.data(), static_cast<int>(green.second.size()));
  };
  auto thin_of = [](int32_t colour, const std::pair<std::vector<Point32>, std::vector<int32_t>>& c, int16_t style) {
    return [colour, &c, style](Picture_Box& pic) {
      pic.Set_Fore_Color(colour);
      pic.Set_Draw_Width(1);
      pic.Set_Draw_Style(style);
      pic.Polylines(c.first.data(), c.second.data(), static_cast<int>(c.second.size()));
      pic.Set_Draw_Style(Draw_Style_Solid);
    };
  };
  const Step thin_yellow = thin_of(0x00FFFF, red, Draw_Style_Solid), thin_magenta = thin_of(0xFF00FF, red_more, Draw_Style_Solid),
             thin_edges = thin_of(0x00FFFF, edges, Draw_Style_Solid), dotted = thin_of(0x000000, red_more, Draw_Style_Dot);
  const Step one_thin_line = [&](Picture_Box& pic) {
    pic.Set_Fore_Color(0x808080);
    pic.Set_Draw_Width(1);
    pic.Polyline(red.first.data() + 3, 4);
  };
  // A dotted line over a held line of its own path.
  const std::pair<std::vector<Point32>, std::vector<int32_t>> across = {{{5, 20}, {90, 25}, {50, 55}}, {3}};
  const Step thin_across = thin_of(0xFF0000, across, Draw_Style_Solid);
  const Step one_dotted_line = [&](Picture_Box& pic) {
    pic.Set_Fore_Color(0x000000);
    pic.Set_Draw_Width(1);
    pic.Set_Draw_Style(Draw_Style_Dot);
    pic.Polyline(across.first.data(), 3);
    pic.Set_Draw_Style(Draw_Style_Solid);
  };
  // More colours than a byte can tell apart, each a short chain over the others.
  const Step many_colours = [&](Picture_Box& pic) {
    pic.Set_Draw_Width(1);
    for (int k = 0; k < 300; ++k) {
      pic.Set_Fore_Color(0x010203 * (k + 1));
      pic.Polyline(green.first.data() + k % 40, 3);
    }
  };
  const Step one_line = [&](Picture_Box& pic) {
    pic.Set_Fore_Color(0xFF0000);
    pic.Set_Draw_Width(2);
    pic.Polyline(green.first.data(), 5);
  };
  const Step segments = [&](Picture_Box& pic) {
    pic.Set_Fore_Color(0xFF00FF);
    pic.Set_Draw_Width(2);
    pic.Segments(green.first.data(), 12);
  };
  const Step blit = [&](Picture_Box& pic) { pic.Stretch_Blt({20, 10, 40, 30}, tile, {0, 0, 9, 7}); };
  const Step cls = [](Picture_Box& pic) { pic.Cls(); };
  const Step read = [](Picture_Box& pic) { (void)pic.Image(); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {{"one colour", {red_lines}},
               {"on the edges", {edge_lines, edge_lines}},
               {"two calls of one colour", {red_lines, more_red}},
               {"another colour between", {red_lines, green_lines, more_red}},
               {"a 1-pixel pen between", {red_lines, thin, more_red}},
               {"one polyline between", {red_lines, one_line, more_red}},
               {"segments between", {red_lines, segments, more_red}},
               {"a picture copied between", {red_lines, blit, more_red}},
               {"cleared between", {red_lines, cls, more_red}},
               {"an XOR pen between", {red_lines, xor_lines, more_red}},
               {"read between", {red_lines, read, more_red}},
               {"1-pixel lines of three colours over each other", {thin, thin_yellow, thin_magenta, thin, thin_yellow}},
               {"1-pixel lines on the edges", {thin_edges, thin_magenta}},
               {"1-pixel and wide lines in turn", {thin, red_lines, thin_yellow, more_red, thin_magenta}},
               {"one 1-pixel polyline between", {thin, one_thin_line, thin_yellow}},
               {"one dotted polyline between", {thin_across, one_dotted_line, thin_yellow}},
               {"a dotted pen between", {thin_yellow, dotted, thin_magenta}},
               {"more colours than a byte holds", {thin, many_colours, thin_yellow, many_colours}},
               {"1-pixel lines cleared", {thin, cls, thin_yellow}}};
  for (const Case& c : cases) {
    Picture_Box held, at_once;
    for (Picture_Box* pic : {&held, &at_once}) {
      pic->resize(W, H);
      pic->Cls();
    }
    held.Lines_Hold(true);
    for (const Step& step : c.steps) {
      step(held);
      step(at_once);
    }
    const QImage want = at_once.Image();
    auto differ = [&](const QImage& got) {
      int n = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) n += got.pixel(x, y) != want.pixel(x, y) ? 1 : 0;
      return n;
    };
    // Read while still held, then after the hold.
    EXPECT_EQ(differ(held.Image()), 0) << c.name << ", read while held";
    held.Lines_Hold(false);
    EXPECT_EQ(differ(held.Image()), 0) << c.name;
    int drawn = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) drawn += want.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_GT(drawn, 80) << c.name;
  }
}

// Lines given as their pixels draw what the lines they come from draw, held or not: each
// pixel in its colour, widened as the 2-pixel pen widens a line; lines held before them go
// under them. An XOR pen does not take them.
TEST(PictureBoxTest, LinesGivenAsTheirPixelsDrawWhatTheLinesDraw) {
  constexpr int W = 48, H = 36;
  struct Line {
    std::vector<Point32> pts;
    int32_t colour;
  };
  const std::vector<Line> lines = {{{{0, 0}, {47, 35}}, 0x0000FF},
                                   {{{5, 30}, {20, 3}, {46, 22}, {30, 35}}, 0x00FF00},
                                   {{{0, 35}, {47, 0}}, 0xFF0000},
                                   {{{47, 6}, {0, 6}, {0, 20}}, 0x0000FF},
                                   {{{-5, 12}, {60, 14}}, 0x00FF00}};
  const std::vector<Point32> under = {{3, 1}, {3, 34}, {44, 34}};
  for (const int width : {1, 2}) {
    for (const bool held : {false, true}) {
      Picture_Box drawn, given;
      for (Picture_Box* pic : {&drawn, &given}) {
        pic->resize(W, H);
        pic->Cls();
        pic->Lines_Hold(held);
        // A line of another colour first, under the others.
        pic->Set_Draw_Width(width);
        pic->Set_Fore_Color(0x00FFFF);
        pic->Polyline(under.data(), static_cast<int>(under.size()));
      }
      // The wide pen's lines are of one colour.
      const int more = width == 2 ? 1 : 0;
      std::vector<uint8_t> plane(static_cast<std::size_t>(W + more) * (H + more), 0);
      const Raster_Plane at{plane.data(), W + more, W + more, H + more};
      std::vector<int32_t> colours{0};
      for (const Line& l : lines) {
        const int32_t colour = width == 2 ? 0x0000FF : l.colour;
        drawn.Set_Fore_Color(colour);
        drawn.Polyline(l.pts.data(), static_cast<int>(l.pts.size()));
        auto k = std::find(colours.begin() + 1, colours.end(), colour);
        if (k == colours.end()) k = colours.insert(colours.end(), colour);
        Raster_Plane_Thin_Polyline(at, l.pts.data(), static_cast<int>(l.pts.size()),
                                   static_cast<uint8_t>(k - colours.begin()));
      }
      ASSERT_TRUE(given.Line_Pixels(plane.data(), W + more, H + more, colours.data(), static_cast<int>(colours.size())));
      drawn.Lines_Hold(false);
      given.Lines_Hold(false);
      const QImage want = drawn.Image(), got = given.Image();
      int differ = 0, set = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          differ += got.pixel(x, y) != want.pixel(x, y) ? 1 : 0;
          set += want.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        }
      EXPECT_EQ(differ, 0) << "width " << width << (held ? ", held" : "");
      EXPECT_GT(set, 150) << "width " << width;
      // An XOR pen takes nothing and leaves the picture as it was.
      given.Set_Draw_Mode(Draw_Mode_Xor_Pen);
      EXPECT_FALSE(given.Takes_Line_Pixels());
      std::vector<uint8_t> all(plane.size(), 1);
      EXPECT_FALSE(given.Line_Pixels(all.data(), W + more, H + more, colours.data(), 2));
      EXPECT_EQ(given.Image(), got);
    }
  }
}

// Lines given as their pixels, from an empty plane to one with every pixel set, a few
// indexes to many in a group of pixels: each pixel set takes its index's colour, each other
// keeps what the picture held (lines of several colours under them), to the rows' last
// pixels.
TEST(PictureBoxTest, LinesGivenAsTheirPixelsSetOnlyTheirPixels) {
  constexpr int W = 83, H = 21;
  std::mt19937 rng(67);
  struct Plane_Kind {
    double set;  // the share of pixels set
    int indexes;
  };
  const Plane_Kind kinds[] = {{0, 2},   {0.05, 2}, {0.5, 1}, {0.5, 2}, {0.8, 3}, {0.97, 3},
                              {1, 2},   {1, 3},    {0.7, 4}, {1, 4},   {0.9, 5}, {0.9, 40}};
  for (const Plane_Kind& kind : kinds) {
    Picture_Box pic;
    pic.resize(W, H);
    pic.Cls();
    const int32_t under[] = {0x00FFFF, 0x808000, 0x123456};
    for (int k = 0; k < 30; ++k) {
      pic.Set_Fore_Color(under[k % 3]);
      const Point32 pts[2] = {{static_cast<int32_t>(rng() % W), static_cast<int32_t>(rng() % H)},
                              {static_cast<int32_t>(rng() % W), static_cast<int32_t>(rng() % H)}};
      pic.Polyline(pts, 2);
    }
    const QImage before = pic.Image().copy();
    std::vector<int32_t> colours{0};
    for (int k = 1; k <= kind.indexes; ++k) colours.push_back(static_cast<int32_t>(0x010203 * k + 0x200000 * (k % 5)));
    std::uniform_real_distribution<double> share(0, 1);
    std::vector<uint8_t> plane(static_cast<std::size_t>(W) * H, 0);
    for (uint8_t& px : plane)
      if (share(rng) < kind.set) px = static_cast<uint8_t>(1 + rng() % static_cast<unsigned>(kind.indexes));
    pic.Set_Draw_Width(1);
    ASSERT_TRUE(pic.Line_Pixels(plane.data(), W, H, colours.data(), static_cast<int>(colours.size())));
    const QImage got = pic.Image();
    int differ = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint8_t index = plane[static_cast<std::size_t>(y) * W + x];
        const int32_t c = colours[index];
        const QRgb want = index != 0 ? qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) : before.pixel(x, y);
        differ += got.pixel(x, y) != want ? 1 : 0;
      }
    EXPECT_EQ(differ, 0) << "share set " << kind.set << ", indexes " << kind.indexes;
  }
}

TEST(PictureBoxTest, ResizingKeepsWhatWasPaintedAndEmptyPictureClearsIt) {
  Picture_Box pic;
  pic.resize(10, 10);
  pic.Cls();
  QImage red(1, 1, QImage::Format_RGB32);
  red.fill(Qt::red);
  pic.Stretch_Blt({2, 2, 1, 1}, red, {0, 0, 1, 1});
  pic.resize(30, 30);
  QApplication::sendPostedEvents();
  EXPECT_EQ(pic.Image().size(), QSize(30, 30));
  EXPECT_EQ(pic.Image().pixel(2, 2), qRgb(255, 0, 0));
  EXPECT_EQ(pic.Image().pixel(25, 25), qRgb(255, 255, 255));
  pic.Set_Empty_Picture();
  EXPECT_EQ(pic.Image().pixel(2, 2), qRgb(255, 255, 255));
}

TEST(PictureBoxTest, DoubleClickReachesOnlyTheDoubleClickHandler) {
  Picture_Box pic;
  pic.resize(100, 100);
  pic.show();
  std::vector<std::string> log;
  pic.Mouse_Down = [&](int b, int s, double x, double y) {
    log.push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(int(x)) + "," +
                  std::to_string(int(y)));
  };
  pic.Mouse_Up = [&](int b, int, double, double) { log.push_back("up " + std::to_string(b)); };
  pic.Dbl_Click = [&] { log.push_back("dbl"); };
  pic.Mouse_Move = [&](int b, int, double x, double) {
    log.push_back("move " + std::to_string(b) + " " + std::to_string(int(x)));
  };
  // What the window system delivers for a double-click: press, release, double-click, release.
  auto send = [&](QEvent::Type type, Qt::MouseButton b, Qt::KeyboardModifiers mods, QPointF at) {
    QMouseEvent e(type, at, pic.mapToGlobal(at), b, type == QEvent::MouseButtonRelease ? Qt::NoButton : b, mods);
    QApplication::sendEvent(&pic, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, {12, 34});
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoModifier, {12, 34});
  send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::NoModifier, {12, 34});
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoModifier, {12, 34});
  send(QEvent::MouseButtonPress, Qt::RightButton, Qt::AltModifier, {5, 6});
  send(QEvent::MouseMove, Qt::RightButton, Qt::NoModifier, {7, 6});
  EXPECT_EQ(log, std::vector<std::string>({"down 1 3 12,34", "up 1", "dbl", "up 1", "down 2 4 5,6", "move 2 7"}));
  EXPECT_TRUE(pic.hasMouseTracking());
}

TEST(PictureBoxTest, WindowsCodes) {
  EXPECT_EQ(Windows_Button(Qt::LeftButton | Qt::MiddleButton), Button_Left | Button_Middle);
  EXPECT_EQ(Windows_Shift(Qt::ShiftModifier | Qt::AltModifier), Shift_Shift | Shift_Alt);
  constexpr Qt::KeyboardModifiers Main{}, Pad = Qt::KeypadModifier;
  struct Case {
    int qt;
    Qt::KeyboardModifiers mods;
    int vk;
  } cases[] = {
      {Qt::Key_A, Main, 65},       {Qt::Key_Z, Main, 90},          {Qt::Key_5, Main, 53},
      {Qt::Key_Escape, Main, 27},  {Qt::Key_Return, Main, 13},     {Qt::Key_Enter, Pad, 13},
      {Qt::Key_Tab, Main, 9},      {Qt::Key_Delete, Main, 46},     {Qt::Key_Left, Main, 37},
      {Qt::Key_Down, Main, 40},    {Qt::Key_F1, Main, 112},        {Qt::Key_Eacute, Main, 0},
      // The keypad's keys have codes of their own; its arrows and Delete do not.
      {Qt::Key_Plus, Pad, 107},    {Qt::Key_Minus, Pad, 109},      {Qt::Key_Asterisk, Pad, 106},
      {Qt::Key_Slash, Pad, 111},   {Qt::Key_0, Pad, 96},           {Qt::Key_9, Pad, 105},
      {Qt::Key_Period, Pad, 110},  {Qt::Key_Comma, Pad, 110},      {Qt::Key_Left, Pad, 37},
      {Qt::Key_Delete, Pad, 46},
      // The main keyboard's plus and minus are other keys than the keypad's.
      {Qt::Key_Plus, Main, 187},   {Qt::Key_Minus, Main, 189},     {Qt::Key_Minus, Qt::AltModifier, 189},
      {Qt::Key_Minus, Pad | Qt::AltModifier, 109},
  };
  for (const Case& c : cases) EXPECT_EQ(Windows_Key_Code(c.qt, c.mods), c.vk) << c.qt << " " << c.mods.toInt();
}

}  // namespace
}  // namespace vx
