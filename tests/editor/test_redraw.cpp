// The tile copy of the map redraw as pieces: which part of which tile goes where.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/state.h"
#include "map/redraw.h"
#include "map/view.h"

namespace vx {
namespace {

// One view of a map: the map's size, its tile grid, the picture's size in screen pixels, the zoom,
// and where the picture's corner falls on the map.
struct View {
  int32_t map_w, map_h, tiles_across, tiles_down;
  int32_t pic_w, pic_h;
  double zoom;
  double left_x, top_y;  // map point at the picture's top-left corner
};

// Resets the global state with 2000-pixel tiles and solves the scroll from left_x, top_y. For
// example, map 4000, picture 1000, zoom 1, left 1500 gives Scroll_X = 2000 - 500 - 1500 = 0.
// Tile_Pieces then reads only that state.
std::vector<Tile_Piece> Pieces(const View& v) {
  St = State{};
  St.Tile_Size = 2000;
  St.Map_Width = v.map_w;
  St.Map_Height = v.map_h;
  St.Tiles_Across = static_cast<int16_t>(v.tiles_across);
  St.Tiles_Down = static_cast<int16_t>(v.tiles_down);
  St.Tile_Count = static_cast<int16_t>(v.tiles_across * v.tiles_down);
  St.Zoom = v.zoom;
  St.View_Centre_X = v.pic_w / 2.0;
  St.View_Centre_Y = v.pic_h / 2.0;
  St.Scroll_X = v.map_w / 2.0 - St.View_Centre_X / v.zoom - v.left_x;
  St.Scroll_Y = v.map_h / 2.0 - St.View_Centre_Y / v.zoom - v.top_y;
  return Tile_Pieces(v.pic_w, v.pic_h);
}

// Each case is worked out by hand. With left 1500 on a 1000-wide picture, tile 0 gives its columns
// 1500..2000 to screen 0..500, and tile 1 fills 500..1000. At zoom 2 with left -100, map column 0
// lands on screen 200, and the 500 map columns shown are cut to the 400 that exist.
TEST(TilePiecesTest, WorkedExamples) {
  struct Case {
    const char* name;
    View view;
    std::vector<Tile_Piece> want;  // K, source x y w h, destination x y w h
  } cases[] = {
      {"one piece from the first tile", {4000, 4000, 2, 2, 1000, 800, 1, 0, 0}, {{0, 0, 0, 1000, 800, 0, 0, 1000, 800}}},
      {"a tile column boundary inside the view",
       {4000, 4000, 2, 2, 1000, 800, 1, 1500, 0},
       {{0, 1500, 0, 500, 800, 0, 0, 500, 800}, {1, 0, 0, 500, 800, 500, 0, 500, 800}}},
      {"four tiles around a corner",
       {4000, 4000, 2, 2, 1000, 800, 1, 1500, 1600},
       {{0, 1500, 1600, 500, 400, 0, 0, 500, 400},
        {1, 0, 1600, 500, 400, 500, 0, 500, 400},
        {2, 1500, 0, 500, 400, 0, 400, 500, 400},
        {3, 0, 0, 500, 400, 500, 400, 500, 400}}},
      {"the view begins left of the map at zoom 2",
       {4000, 4000, 2, 2, 1000, 800, 2, -100, 0},
       {{0, 0, 0, 400, 400, 200, 0, 800, 800}}},
      {"the map ends inside the view", {2500, 900, 2, 1, 1001, 801, 1, 1800, 0},
       {{0, 1800, 0, 200, 801, 0, 0, 200, 801}, {1, 0, 0, 500, 801, 200, 0, 500, 801}}},
      {"only the part inside the map is copied", {2500, 900, 2, 1, 1001, 1001, 1, 0, 0},
       {{0, 0, 0, 1001, 900, 0, 0, 1001, 900}}},
      {"the view right of the map", {4000, 4000, 2, 2, 1000, 800, 1, 4000.5, 0}, {}},
      {"the view below the map", {4000, 4000, 2, 2, 1000, 800, 1, 0, 4100}, {}},
      {"the map right of the view", {4000, 4000, 2, 2, 1000, 800, 1, -1000, 0}, {}},
      {"a tile grid that does not hold the first pixel", {4000, 4000, 1, 1, 1000, 800, 1, 2500, 0}, {}},
      {"no project", {0, 0, 0, 0, 1000, 800, 1, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Tile_Piece> got = Pieces(c.view);
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const Tile_Piece& g = got[i];
      EXPECT_EQ(g, c.want[i]) << c.name << " piece " << i << ": K " << g.K << " src " << g.Src_X << "," << g.Src_Y
                              << " " << g.Src_W << "x" << g.Src_H << " dst " << g.Dst_X << "," << g.Dst_Y << " "
                              << g.Dst_W << "x" << g.Dst_H;
    }
  }
}

TEST(TilePiecesTest, PiecesTileTheVisibleMapWithoutGapsOrOverlaps) {
  std::mt19937 rng(42);
  // The zoom is drawn as its logarithm so that small and large zooms are tried equally often.
  std::uniform_real_distribution<double> zoom_of(-2.5, 3.1);  // log of zoom: about 0.08 .. 22
  std::uniform_real_distribution<double> frac(-0.3, 1.1);
  for (int run = 0; run < 500; ++run) {
    // A 5 x 4 grid of 2000-pixel tiles spans 10000 x 8000, so the last column and the last row of
    // tiles only partly hold the 9000 x 7000 map.
    View v{9000, 7000, 5, 4, 1583, 945, std::exp(zoom_of(rng)), 0, 0};
    v.left_x = frac(rng) * v.map_w;
    v.top_y = frac(rng) * v.map_h;
    std::vector<Tile_Piece> got = Pieces(v);
    // The corner can fall up to 30% before or 10% past the map, so some views show nothing and
    // yield no pieces.
    if (got.empty()) continue;
    // Row by row, each piece starts where the previous one ended, on the map and on screen.
    int32_t map_w_sum = 0, first_row_y = got.front().Dst_Y;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const Tile_Piece& p = got[i];
      ASSERT_GE(p.K, 0);
      ASSERT_LT(p.K, 20);
      ASSERT_GE(p.Src_X, 0);
      ASSERT_GE(p.Src_Y, 0);
      ASSERT_LE(p.Src_X + p.Src_W, 2000);
      ASSERT_LE(p.Src_Y + p.Src_H, 2000);
      const int32_t col = p.K % 5, row = p.K / 5;
      ASSERT_LE(col * 2000 + p.Src_X + p.Src_W, v.map_w) << "copies beyond the map's right edge";
      ASSERT_LE(row * 2000 + p.Src_Y + p.Src_H, v.map_h) << "copies beyond the map's bottom edge";
      // An equal Dst_Y marks the same row of tiles. The next piece is then the next tile, read
      // from its left edge and drawn right after the previous one.
      if (i > 0 && got[i - 1].Dst_Y == p.Dst_Y) {
        const Tile_Piece& q = got[i - 1];
        EXPECT_EQ(q.Dst_X + q.Dst_W, p.Dst_X);
        EXPECT_EQ(q.K + 1, p.K);
        EXPECT_EQ(p.Src_X, 0);
      } else if (i > 0) {
        EXPECT_EQ(got[i - 1].Dst_Y + got[i - 1].Dst_H, p.Dst_Y);
        EXPECT_EQ(p.Src_Y, 0);
      }
      // Only the first row's source widths are summed, to show that some part of the map is
      // copied.
      if (p.Dst_Y == first_row_y) map_w_sum += p.Src_W;
      // No piece is rounded to more than one screen pixel off its map size.
      EXPECT_LE(std::abs(p.Dst_W - p.Src_W * v.zoom), 0.5 + 1e-9);
      EXPECT_LE(std::abs(p.Dst_H - p.Src_H * v.zoom), 0.5 + 1e-9);
    }
    // The copy does not reach past the picture by more than a piece's rounding.
    const Tile_Piece& last = got.back();
    // The allowance covers a few rounded piece widths plus one zoomed map pixel.
    EXPECT_LE(last.Dst_X + last.Dst_W, 1583 + 3 + v.zoom);
    EXPECT_LE(last.Dst_Y + last.Dst_H, 945 + 3 + v.zoom);
    EXPECT_GT(map_w_sum, 0);
  }
}

// Corners 1e15 pixels away must fall outside the map without overflowing the integer fields.
TEST(TilePiecesTest, ExtremeViewsStayInsideIntegerRange) {
  // A vertex far outside the map can centre the view anywhere; tiny zooms shrink the map.
  for (double left : {-1e15, 1e15}) {
    for (double zoom : {Zoom_Min, 1.0, 23.0}) {
      std::vector<Tile_Piece> got = Pieces({20000, 20000, 10, 10, 1600, 1000, zoom, left, left});
      EXPECT_TRUE(got.empty());
    }
  }
  // At Zoom_Min the whole 10 x 10 grid is visible, and each 2000-pixel tile is drawn two screen
  // pixels wide.
  std::vector<Tile_Piece> tiny = Pieces({20000, 20000, 10, 10, 1600, 1000, Zoom_Min, -100, -100});
  ASSERT_EQ(tiny.size(), 100u);
  for (const Tile_Piece& p : tiny) EXPECT_EQ(p.Dst_W, 2);
}

// The level is floor(log2(1/zoom)). At zoom 0.05, level 4 (1/16) fits but level 5 (1/32) does not.
// A zoom of zero, a negative zoom or NaN gives level 0, and the level is capped at 30.
TEST(TileLevelTest, TheSmallestCopyWhosePixelsAreNoLargerThanAScreenPixel) {
  const struct {
    double zoom;
    int32_t level;
  } rows[] = {
      {23, 0},     {1, 0},          {0.5000001, 0},      {0.5, 1},     {0.3, 1},
      {0.25, 2},   {1 / 16.0, 4},   {0.0624, 4},         {0.05, 4},    {Zoom_Min, 9},
      {1e-300, 30},  // no copy that small exists; the tiles' own count limits it
      {0, 0},      {-1, 0},         {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& row : rows) EXPECT_EQ(Tile_Level_Of_Zoom(row.zoom), row.level) << row.zoom;
}

}  // namespace
}  // namespace vx
