#pragma once
// The map tiles of a view as pictures: each read from its file when a view first draws it,
// and kept in a cache of the recently drawn ones, bounded in bytes. Any thread may use it (the
// open reads the first view's tiles off the window's thread); a picture is read under its lock.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vx {

class Tile_Pictures {
 public:
  // Room for the views of a large screen at full tiles (16 tiles of 2000 x 2000 at 24 bits),
  // while the open's whole-map view needs only the small copies.
  static constexpr std::size_t Default_Bound = std::size_t{192} << 20;

  // A grid of tiles over a map.
  struct Grid {
    int32_t Tile_Size = 0, Across = 1, Down = 1, Map_Width = 0, Map_Height = 0;
  };
  // The tiles of the open project's grid (the state block's tile grid and map size), none read
  // yet; what was held goes.
  void Reset(int32_t count);
  // The same for another grid (the map of a project being set up).
  void Reset(int32_t count, const Grid& grid);
  // No tile, nothing held, and the memory given back to the system.
  void Release();
  int32_t Count() const;

  struct Picture {
    QImage Img;         // null when the tile cannot be read
    int32_t Level = 0;  // the copy it is: 0 the tile, n its copy reduced 2^n times each way
  };
  // Tile k for a view drawn from copy `level`: the largest copy up to `level` that the tile
  // has, read now unless held. Each picture is as large as the part of the map it carries.
  // `stop` is looked at while a picture is read: when it says to stop, a null picture and
  // nothing held, the tile still taken as readable.
  Picture Get(int32_t k, int32_t level, const std::function<bool()>& stop = {});
  // What Get(k, level) gives, without reading its pixels: the same number as long as it
  // would give the same picture; -1 when the tile cannot be read.
  int64_t Identity(int32_t k, int32_t level);
  bool Held(int32_t k, int32_t level) const;

  // Holds `img` as copy `level` of tile k in place of what its file holds, until the cache
  // lets it go or the next Reset (for tests of the drawing).
  void Put(int32_t k, int32_t level, QImage img);

  std::size_t Bytes() const;
  std::size_t Bound() const;
  // The bound applies from the next picture read; one picture is held whatever its size.
  void Set_Bound(std::size_t bytes);
  // Pictures read from files since the last Reset; and since the cache was made.
  int64_t Reads() const;
  int64_t Reads_Ever() const;

  // The file of the first tile that could not be read since the last Reset, given once; empty
  // afterwards and while every tile read.
  std::string Unreadable_Unsaid();

 private:
  struct Tile {
    int8_t State = 0;  // 0 not looked at, 1 readable, 2 not
    unsigned Bits = 0;
    int64_t Serial = 0;
    std::vector<uint64_t> Copy_At;  // where each copy found sound lies in the copies file
  };
  struct Entry {
    int64_t Key;
    QImage Img;
  };
  void Reset_Locked(int32_t count, const Grid& grid);
  Tile& Look(int32_t k);
  void Failed(int32_t k, Tile& t);
  int32_t Level_Of(const Tile& t, int32_t level) const;
  void Forget(int32_t k, int32_t level);
  void Hold(int64_t key, QImage img);
  QSize Carried(int32_t k, int32_t level) const;

  std::vector<Tile> tiles_;
  std::list<Entry> recent_;  // most recently drawn first
  std::unordered_map<int64_t, std::list<Entry>::iterator> held_;
  std::size_t bytes_ = 0;
  std::size_t bound_ = Default_Bound;
  int64_t reads_ = 0, reads_ever_ = 0;
  int64_t serials_ = 0;
  // The grid the tiles belong to, as at the Reset.
  int32_t tile_size_ = 0, across_ = 1, down_ = 1, map_width_ = 0, map_height_ = 0, levels_ = 0;
  std::string unreadable_;
  bool said_ = false;
  mutable std::mutex mutex_;
};

}  // namespace vx
