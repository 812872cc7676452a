/*
 * Keeps the pictures of one tile grid's tiles, read from the tile files and their copies files, in
 * a byte-bounded cache ordered by last use, all under one mutex. Reset sets the grid and drops
 * every picture. Look reads a tile's headers once, recording its depth and where each sound copy
 * lies. Get then takes the largest copy the tile has up to the level asked, from the cache or read
 * from disk, and falls back down the chain when a copy file has gone bad. Identity gives a number
 * that changes whenever the picture Get would give changes, because every such change takes a new
 * serial.
 */
#include "imaging/qt/tile_picture_cache.h"

#include <malloc.h>

#include <algorithm>

#include "core/state.h"
#include "imaging/qt/tile_image.h"
#include "imaging/map_import.h"

namespace vx {

namespace {

// One key per tile and copy; keys stay distinct only while level is below 64.
int64_t Key_Of(int32_t k, int32_t level) { return static_cast<int64_t>(k) * 64 + level; }

}  // namespace

void Tile_Pictures::Reset(int32_t count) {
  Reset(count, Grid{St.Tile_Size, St.Tiles_Across, St.Tiles_Down, St.Map_Width, St.Map_Height});
}

void Tile_Pictures::Reset(int32_t count, const Grid& grid) {
  std::lock_guard<std::mutex> lock(mutex_);
  Reset_Locked(count, grid);
}

// Keeps bound_, reads_ever_ and serials_, so identities given before a Reset are never given again
// after it. Across and down are at least 1 so that k % across_ in Carried cannot divide by zero.
void Tile_Pictures::Reset_Locked(int32_t count, const Grid& grid) {
  recent_.clear();
  held_.clear();
  bytes_ = 0;
  reads_ = 0;
  unreadable_.clear();
  said_ = false;
  tiles_.assign(static_cast<std::size_t>(std::max<int32_t>(count, 0)), Tile{});
  tile_size_ = grid.Tile_Size;
  across_ = std::max<int32_t>(grid.Across, 1);
  down_ = std::max<int32_t>(grid.Down, 1);
  map_width_ = grid.Map_Width;
  map_height_ = grid.Map_Height;
  levels_ = tile_size_ > 0 ? Tile_Level_Count(tile_size_) : 0;
}

void Tile_Pictures::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  Reset_Locked(0, Grid{});
  // assign keeps the vector's capacity, so the swap is what gives the memory back.
  std::vector<Tile>().swap(tiles_);
  // Rows_Read is thread_local, so only the calling thread's buffer goes.
  Bmp_Read_Memory_Release();
  // The pictures were their own mappings; what else the map took goes back too.
  malloc_trim(0);
}

// Size of the map part tile k carries, at least 1 pixel each way. Example: tile size 2000, map
// width 4500, across 3, k 2: left is 4000, so w is 500; at level 1 it is Tile_Level_Side(500, 1),
// 250.
QSize Tile_Pictures::Carried(int32_t k, int32_t level) const {
  const int32_t ts = tile_size_;
  const int64_t left = static_cast<int64_t>(k % across_) * ts, top = static_cast<int64_t>(k / across_) * ts;
  auto carried = [ts](int64_t map_side, int64_t from) {
    return static_cast<int32_t>(std::clamp<int64_t>(map_side - from, 1, std::max(ts, 1)));
  };
  const int32_t w = carried(map_width_, left), h = carried(map_height_, top);
  if (level == 0) return QSize(w, h);
  return QSize(Tile_Level_Side(w, level), Tile_Level_Side(h, level));
}

// The tile's file and its copies are looked at once: their headers say which pictures the
// tile has (a missing or damaged copy ends the chain, and the views it would serve are drawn
// from the largest copy before it; a tile that cannot be read has none).
Tile_Pictures::Tile& Tile_Pictures::Look(int32_t k) {
  Tile& t = tiles_[static_cast<std::size_t>(k)];
  // Only the first call per Reset reads headers; a failed tile stays at state 2 until the next
  // Reset.
  if (t.State != 0) return t;
  t.Serial = ++serials_;
  Bmp_Found found;
  const std::string file = Map_Tile_File(static_cast<int16_t>(across_), static_cast<int16_t>(down_), static_cast<int16_t>(k));
  if (!Bmp_File(file).Find(0, found)) {
    Failed(k, t);
    return t;
  }
  t.State = 1;
  t.Bits = found.Bits;
  std::string suffix;
  Tile_Suffix(static_cast<int16_t>(across_), static_cast<int16_t>(down_), static_cast<int16_t>(k), suffix);
  const Bmp_File copies(Map_Tile_Copies_File(suffix));
  uint64_t at = 0;
  for (int32_t level = 1; level <= levels_ && at < copies.Size(); ++level) {
    const int32_t side = Tile_Level_Side(tile_size_, level);
    // A copy must be full-tile side at its level and in the tile's depth; the first that is not
    // ends the chain.
    if (!copies.Find(at, found) || found.Full != QSize(side, side) || found.Bits != t.Bits) break;
    t.Copy_At.push_back(at);
    // A zero or overrunning bfSize means no next copy can be found after this one.
    if (found.Size == 0 || found.Size > copies.Size() - at) break;
    at += found.Size;
  }
  return t;
}

void Tile_Pictures::Failed(int32_t k, Tile& t) {
  t.State = 2;
  t.Copy_At.clear();
  for (int32_t level = 0; level <= levels_; ++level) Forget(k, level);
  // Only the first unreadable tile since the Reset is kept, and none once it has been told.
  if (unreadable_.empty() && !said_)
    unreadable_ = Map_Tile_File(static_cast<int16_t>(across_), static_cast<int16_t>(down_), static_cast<int16_t>(k));
}

int32_t Tile_Pictures::Level_Of(const Tile& t, int32_t level) const {
  // A view asking for a smaller copy than the tile has gets its smallest one.
  return std::clamp<int32_t>(level, 0, static_cast<int32_t>(t.Copy_At.size()));
}

int32_t Tile_Pictures::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int32_t>(tiles_.size());
}
std::size_t Tile_Pictures::Bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}
std::size_t Tile_Pictures::Bound() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bound_;
}
void Tile_Pictures::Set_Bound(std::size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  bound_ = bytes;
}
int64_t Tile_Pictures::Reads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reads_;
}
int64_t Tile_Pictures::Reads_Ever() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reads_ever_;
}

int64_t Tile_Pictures::Identity(int32_t k, int32_t level) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (k < 0 || k >= static_cast<int32_t>(tiles_.size())) return -1;
  const Tile& t = Look(k);
  if (t.State != 1) return -1;
  // The serial changes on Put and when the chain is cut short, so the same number means the same
  // picture.
  return t.Serial * 64 + Level_Of(t, level);
}

bool Tile_Pictures::Held(int32_t k, int32_t level) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_.count(Key_Of(k, level)) != 0;
}

Tile_Pictures::Picture Tile_Pictures::Get(int32_t k, int32_t level, const std::function<bool()>& stop) {
  std::lock_guard<std::mutex> lock(mutex_);
  Picture p;
  if (k < 0 || k >= static_cast<int32_t>(tiles_.size())) return p;
  // Each pass that fails on a copy shortens Copy_At, so the loop ends at the tile itself at worst.
  // Example: level 3 asked and copy 2 damaged: the chain is cut to 1 and the next pass reads copy
  // 1.
  for (;;) {
    Tile& t = Look(k);
    if (t.State != 1) return p;
    p.Level = Level_Of(t, level);
    const int64_t key = Key_Of(k, p.Level);
    if (const auto it = held_.find(key); it != held_.end()) {
      recent_.splice(recent_.begin(), recent_, it->second);
      p.Img = it->second->Img;
      return p;
    }
    Bmp_Found found;
    QImage img;
    const std::string file =
        p.Level == 0 ? Map_Tile_File(static_cast<int16_t>(across_), static_cast<int16_t>(down_), static_cast<int16_t>(k))
                     : [&] {
                         std::string suffix;
                         Tile_Suffix(static_cast<int16_t>(across_), static_cast<int16_t>(down_), static_cast<int16_t>(k),
                                     suffix);
                         return Map_Tile_Copies_File(suffix);
                       }();
    const Bmp_File f(file);
    const uint64_t at = p.Level == 0 ? 0 : t.Copy_At[static_cast<std::size_t>(p.Level - 1)];
    if (f.Find(at, found) && found.Bits == t.Bits) {
      ++reads_;
      ++reads_ever_;
      // Reads only the part of the tile inside the map, into its own mapping.
      img = f.Load(found, Carried(k, p.Level), true, stop);
      if (img.isNull() && stop && stop()) {
        // Stopped, not read: the tile stays readable and unread.
        --reads_;
        --reads_ever_;
        return Picture{};
      }
    }
    if (!img.isNull()) {
      p.Img = img;
      Hold(key, std::move(img));
      return p;
    }
    // The file went or changed since it was looked at: a copy ends the chain there, and the
    // views it served take the copy before; the tile itself shows as missing.
    if (p.Level == 0) {
      Failed(k, t);
      return Picture{};
    }
    // Drops the failed copy and all after it; a new serial makes earlier identities stale.
    t.Copy_At.resize(static_cast<std::size_t>(p.Level - 1));
    t.Serial = ++serials_;
  }
}

void Tile_Pictures::Put(int32_t k, int32_t level, QImage img) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (k < 0 || k >= static_cast<int32_t>(tiles_.size())) return;
  Tile& t = Look(k);
  t.Serial = ++serials_;
  // Forgetting first keeps Hold from being given a key already held, which would leave the old
  // entry in recent_ and counted in bytes_.
  Forget(k, level);
  Hold(Key_Of(k, level), std::move(img));
}

void Tile_Pictures::Forget(int32_t k, int32_t level) {
  const auto it = held_.find(Key_Of(k, level));
  if (it == held_.end()) return;
  bytes_ -= static_cast<std::size_t>(it->second->Img.sizeInBytes());
  recent_.erase(it->second);
  held_.erase(it);
}

void Tile_Pictures::Hold(int64_t key, QImage img) {
  const auto bytes = static_cast<std::size_t>(img.sizeInBytes());
  // The least recently drawn go first, until the new one fits.
  while (!recent_.empty() && bytes_ + bytes > bound_) {
    const Entry& last = recent_.back();
    bytes_ -= static_cast<std::size_t>(last.Img.sizeInBytes());
    held_.erase(last.Key);
    recent_.pop_back();
  }
  recent_.push_front(Entry{key, std::move(img)});
  held_[key] = recent_.begin();
  bytes_ += bytes;
}

std::string Tile_Pictures::Unreadable_Unsaid() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (said_ || unreadable_.empty()) return {};
  // Given once per Reset; Reset_Locked clears said_.
  said_ = true;
  return unreadable_;
}

}  // namespace vx
