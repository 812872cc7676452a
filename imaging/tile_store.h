#pragma once
// The tiles of the maps last opened, kept between runs in App_Dir/Temp/Tiles so that opening
// a map again cuts nothing. One folder per cut, named after what the tiles depend on: the map
// file (device, inode, size, modification time to the nanosecond) and the tile size. A cut is
// kept only once complete: its files are moved into a private folder, the manifest (every
// file with its size, inode, modification and change times) is written last, and the folder
// is renamed into place, so no reader ever sees half a set. The run reads the tiles through
// symbolic links in its own Temp folder (a hard link would change the files' change time),
// short ones through a link there to the set's folder, and holds the set's manifest locked meanwhile so that no other run removes it. Temp/Tiles
// may be a link to a folder of the user's: only the sets' folders and the program's private
// ones there are ever removed.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/file_io.h"

namespace vx {

struct Tile_Set_Key {
  File_Identity Map;
  int32_t Tile_Size = 0;
};

// A file of a cut: its name (in the run's Temp folder and in the kept set) and its size.
struct Tile_Set_File {
  std::string Name;
  uint64_t Size = 0;
  bool operator==(const Tile_Set_File&) const = default;
};

// The folder of the kept sets: App_Dir/Temp/Tiles.
std::string Kept_Tiles_Dir();

// The budget of the kept sets, in bytes: the setting "TuilesGardeesMo" (mebibytes; 4096 by
// default, 0 keeps none).
uint64_t Kept_Tiles_Budget();

// When the set of `key` is kept whole, as `files` says (names and sizes) and as its manifest
// says (each file's size, inode and time): links every file into `run_dir` (replacing what is
// there under those names) and returns true; the set is then the open map's (Kept_Tiles_Hold).
// Otherwise links nothing and returns false.
bool Kept_Tiles_Take(const Tile_Set_Key& key, const std::vector<Tile_Set_File>& files, const std::string& run_dir);

// After a complete cut of `key` into `run_dir`: keeps its files as the set of `key` (unless
// they alone exceed the budget), then removes the sets used longest ago until the rest fit
// the budget, never the open map's set nor one another run has open. Nothing is said when
// the files cannot be kept: the next open cuts again.
void Kept_Tiles_Keep(const Tile_Set_Key& key, const std::vector<Tile_Set_File>& files, const std::string& run_dir);

// The open map's set is no longer in use (its project is closed).
void Kept_Tiles_Release();

// The open was cancelled: as Kept_Tiles_Release, and the set this run's own cut kept for it
// is removed (unless another run has it open); a set taken from an earlier open stays.
void Kept_Tiles_Release_Dropping_Own();

}  // namespace vx
