#pragma once
// The map bitmap is cut into square tile bitmaps in App_Dir/Temp, which the main
// window and the calibration view load. The owner of the progress
// display is any window with the four progress controls (platform/ui/progress.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "imaging/bmp_format.h"
#include "platform/ui/progress.h"

namespace vx {

struct File_Identity;

// Tile names. The suffix is the column, "_", the row (both from 0, decimal): without the
// separator, tiles of a map of 11 or more columns would share names. Every user of tile
// names goes through these.
std::string Tile_Suffix_Of(int32_t column, int32_t row);
// Suffix of tile number k (row by row from the top-left) in a grid tiles_per_row wide;
// tiles_down is passed by every caller and not used.
void Tile_Suffix(int16_t tiles_per_row, int16_t tiles_down, int16_t k, std::string& suffix);
// App_Dir/Temp/$$$_<suffix>.bmp
std::string Map_Tile_File(const std::string& suffix);
std::string Map_Tile_File(int16_t tiles_per_row, int16_t tiles_down, int16_t k);

// Reduced copies of each tile, cut with it, so that a view below zoom 1/2 is drawn from a
// small picture rather than from the full tile (a pyramid, as map viewers keep).
// Copy L (1, 2, ...) is 2^L times smaller each way, ceil(tile_size / 2^L) pixels square,
// in the tile's depth and colour table; its pixel (i, j) stands for the tile's block
// [i x 2^L, (i + 1) x 2^L) x [j x 2^L, (j + 1) x 2^L) and keeps the darkest of the block's
// pixels inside the map, so that thin dark lines of a scanned map show in every copy: in 24
// bits the minimum of each channel, in 8 bits the colour of least luminance (the lower
// index on a tie), which the colour table holds. 0 where the whole block lies beyond the
// map, as in the tile. The copies go down to the first that is at most
// Tile_Level_Smallest pixels wide; they add a third of the tiles' pixels.
inline constexpr int32_t Tile_Level_Smallest = 8;
int32_t Tile_Level_Count(int32_t tile_size);
int32_t Tile_Level_Side(int32_t tile_size, int32_t level);
// The one file of a tile's copies, named by the same builder as the tile: each copy is a
// whole bitmap file (bottom-up, as the tile), one after the other from copy 1 down.
// App_Dir/Temp/$$$_<suffix>_r.bmp
std::string Map_Tile_Copies_File(const std::string& suffix);
// Removes the tile file of `suffix` and the file of its copies (those that exist).
void Map_Tile_Files_Remove(const std::string& suffix);

// What the import reads of a map bitmap, after every check.
struct Map_Bmp_Info {
  T_Bmp_File_Header File;
  T_Bmp_Info_Header Info;
  Bmp_Pixels Pixels;
  std::array<uint8_t, 1024> Colour_Table{};  // 8 bits: blue, green, red, 0; unused entries 0
};

// Reads and checks the headers of a whole map file: "BM", 8 or 24 bits, no compression,
// a sane size, every pixel row and the colour table (at 14 + biSize, biClrUsed entries,
// 256 when 0) inside the file, and a tile grid of tile_size that 16-bit tile numbers can
// count. Nothing is read past the end of `file`.
Bmp_Fault Map_Bmp_Read_Headers(std::span<const uint8_t> file, int32_t tile_size, Map_Bmp_Info& info);

// err_flag 0 when every tile file was written; 1 when the bitmap was refused (any check of
// Map_Bmp_Read_Headers) or a tile could not be written. A refused map touches neither the
// owner nor any file. It touches no window but through `owner`, and may run on any thread:
// the caller shows the hourglass. A stop the owner asks for ends it
// within a few megabytes of the map, with err_flag 1; the tiles cut so far stay for the
// caller's clean-up (Tiles_Cut_Delete).
// The message a map file gets: 0 when it can be cut into tiles; File_Unreadable when it
// cannot be opened; Map_Not_8_Or_24 for another kind of file or depth; Map_Compressed;
// Map_Too_Large; File_Damaged for a truncated or inconsistent bitmap.
int16_t Map_Fault_Message(Bmp_Fault fault);
int16_t Map_File_Message(const std::string& map_path, int32_t tile_size);
// After a failed Map_Bmp_Import: the message to show and its detail lines. The map's own
// message with its path; when the map is sound and its tiles could not be written,
// Tiles_Not_Written with the folder and why.
int16_t Map_Import_Failure(const std::string& map_path, int32_t tile_size, std::string& detail);

// The tile grid a map is cut into at tile_size: false when its headers cannot be cut.
bool Map_Tile_Grid(const std::string& map_path, int32_t tile_size, int32_t& across, int32_t& down);

// A map's size in pixels: false when its headers cannot be cut at tile_size.
bool Map_Pixel_Size(const std::string& map_path, int32_t tile_size, int32_t& width, int32_t& height);

// Removes every tile file this run of the program has cut or taken that is still there: at the
// close of a project and at the end of the program, so that no tile of the run's own folder
// outlives it (a cancelled wizard, a grid that differed from the project's). The kept copies
// stay (imaging/tile_store.h), but for a cancelled open the copy its own cut kept goes too.
enum class Kept_Copy { Stays, Dropped_If_Own };
void Tiles_Cut_Delete(Kept_Copy kept = Kept_Copy::Stays);
// A tile this run cut or took is still there: Tiles_Cut_Delete has not removed it.
bool Tiles_Cut_Held();

// The tiles of the same map file (device, inode, size and time unchanged) at the same tile
// size, kept by an earlier open (imaging/tile_store.h), are taken as they are: nothing is cut
// and the progress frame does not show. A complete cut is kept for the next open.
void Map_Bmp_Import(Progress_Owner& owner, const std::string& map_path, int16_t& err_flag);
// The same cut at the tile size and in the language given rather than the state block's, for
// a cut that runs while the window's thread changes the state block. `cut_from`, when given,
// gets the map file's identity as the cut opened it (unset when the map was refused).
struct Map_Cut_Params {
  int32_t Tile_Size = 0;
  bool Us = false;  // the progress in English
};
void Map_Bmp_Import(Progress_Owner& owner, const std::string& map_path, const Map_Cut_Params& cut, int16_t& err_flag,
                    File_Identity* cut_from = nullptr);
// The most bytes of map rows a cut holds at once (128 MiB): a band of tile rows the map's
// width, or as many columns of tiles as fit in it. For the tests of narrow groups.
void Map_Cut_Band_Bytes(std::size_t bytes);
// The most pieces of rows one read of the map file fills (IOV_MAX, the most the system takes);
// for the tests of reads the system cuts short.
void Map_Cut_Read_Pieces(std::size_t pieces);
// Called for a cut's tile writer (0 or 1) each time its half of a band begins, off its lock;
// for the tests of a writer's work against the cutter's. Set before a cut, not during one.
using Map_Writer_Gate = std::function<void(int writer)>;
void Map_Cut_Writer_Gate(Map_Writer_Gate gate);

// Told, before the first tile of a band of map rows is cut and its rows are read, which rows
// (from the top) the band takes: `first` and `count`.
using Map_Rows_Wanted = std::function<void(int64_t first, int64_t count)>;

// The cutters, one per depth. Tiles are written row of tiles by row of tiles, each left to
// right, so that the map is read once, in order, a band at a time. `pixels` is the source pixel block, `stride` bytes per row;
// height > 0: bottom row first, height < 0: top row first. The headers are those of the
// tiles (Map_Tile_Headers_Make). false when a tile file could not be written, or when the
// owner asked to stop (Stop_Asked, looked at as often as the progress moves).
bool Map_Tiles_Cut_8(Progress_Owner& owner, int32_t width, int32_t stride, int32_t height, const uint8_t* pixels,
                     const T_Bmp_File_Header& tile_file_header, const T_Bmp_Info_Header& tile_info_header,
                     const std::array<uint8_t, 1024>& colour_table, const Map_Rows_Wanted& wanted = {});
bool Map_Tiles_Cut_24(Progress_Owner& owner, int32_t width, int32_t stride, int32_t height, const uint8_t* pixels,
                      const T_Bmp_File_Header& tile_file_header, const T_Bmp_Info_Header& tile_info_header,
                      const Map_Rows_Wanted& wanted = {});

// The headers of a tile of tile_size pixels and `bits` (8 or 24) per pixel.
void Map_Tile_Headers_Make(unsigned bits, int32_t tile_size, T_Bmp_File_Header& fh, T_Bmp_Info_Header& ih);

}  // namespace vx
