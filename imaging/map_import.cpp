#include "imaging/map_import.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "core/file_format.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "imaging/file_io.h"
#include "imaging/tile_store.h"
#include "platform/files.h"
#include "platform/ui/byte_min.h"

namespace vx {

std::string Tile_Suffix_Of(int32_t column, int32_t row) {
  return std::to_string(column) + "_" + std::to_string(row);
}

void Tile_Suffix(int16_t tiles_per_row, int16_t /*tiles_down*/, int16_t k, std::string& suffix) {
  // In 32 bits: k + 1 overflows 16 bits for the last tile number. A grid with no columns
  // is a caller's fault; it is read as one column rather than divided by.
  const int32_t across = std::max<int32_t>(tiles_per_row, 1);
  const int32_t n = static_cast<int32_t>(k) + 1;
  const int32_t m = n % across;
  int32_t q = (n - m) / across;
  int32_t column = m;
  if (m == 0) {
    column = across;
    q -= 1;
  }
  suffix = Tile_Suffix_Of(column - 1, q);
}

std::string Map_Tile_File(const std::string& suffix) { return Temp_Path("$$$_" + suffix + ".bmp"); }

std::string Map_Tile_File(int16_t tiles_per_row, int16_t tiles_down, int16_t k) {
  std::string suffix;
  Tile_Suffix(tiles_per_row, tiles_down, k, suffix);
  return Map_Tile_File(suffix);
}

int32_t Tile_Level_Count(int32_t tile_size) {
  int32_t n = 0;
  for (int64_t side = tile_size; side > Tile_Level_Smallest; side = (side + 1) / 2) ++n;
  return n;
}

int32_t Tile_Level_Side(int32_t tile_size, int32_t level) {
  const int64_t block = int64_t{1} << level;
  return static_cast<int32_t>((tile_size + block - 1) / block);
}

std::string Map_Tile_Copies_File(const std::string& suffix) { return Map_Tile_File(suffix + "_r"); }

void Map_Tile_Files_Remove(const std::string& suffix) {
  ::unlink(Map_Tile_File(suffix).c_str());
  ::unlink(Map_Tile_Copies_File(suffix).c_str());
}

void Map_Tile_Headers_Make(unsigned bits, int32_t tile_size, T_Bmp_File_Header& fh, T_Bmp_Info_Header& ih) {
  const bool eight = bits == 8;
  // Rows are whole 32-bit words in both depths: Tile_Size bytes for 8 bits is the same for
  // the 2000 in use, but no longer a valid bitmap for other sizes.
  const uint64_t row = Bmp_Stride(static_cast<uint64_t>(tile_size), eight ? 8 : 24);
  const auto image = static_cast<uint32_t>(row * static_cast<uint64_t>(tile_size));
  ih = {};
  ih.biSize = Bmp_Info_Header_Size;
  ih.biWidth = tile_size;
  ih.biHeight = tile_size;
  ih.biPlanes = 1;
  ih.biBitCount = static_cast<uint16_t>(eight ? 8 : 24);
  ih.biCompression = Bmp_Rgb;
  ih.biSizeImage = image;
  ih.biXPelsPerMeter = Bmp_Pels_Per_Meter;
  ih.biYPelsPerMeter = Bmp_Pels_Per_Meter;
  ih.biClrUsed = eight ? 256 : 0;
  ih.biClrImportant = eight ? 256 : 0;
  fh = {};
  fh.bfType = Bmp_Type_BM;
  fh.bfOffBits = static_cast<uint32_t>(Bmp_Headers_Size + (eight ? 1024 : 0));
  fh.bfSize = fh.bfOffBits + image;
}

namespace {

int64_t Ceil_Div(int64_t a, int64_t b) { return (a + b - 1) / b; }

bool Tile_Size_Usable(int32_t tile_size) {
  if (tile_size <= 0) return false;
  const uint64_t image = Bmp_Stride(static_cast<uint64_t>(tile_size), 24) * static_cast<uint64_t>(tile_size);
  return image <= std::numeric_limits<uint32_t>::max() - (Bmp_Headers_Size + 1024);
}

// Hides the progress frame on every way out of a cutter.
struct Frame_Shown {
  Progress_Owner& owner;
  explicit Frame_Shown(Progress_Owner& o) : owner(o) { owner.Set_Frame_Visible(true); }
  ~Frame_Shown() { owner.Set_Frame_Visible(false); }
};

// Where the latest cut could not write, and why (errno).
struct Tile_Write_Failure {
  std::string Folder;
  int Errno = 0;
};
Tile_Write_Failure tile_write_failure;

bool Tile_Write_Failed(const std::string& path) {
  tile_write_failure = {path.substr(0, path.rfind('/')), errno};
  return false;
}

std::set<std::string>& Tiles_Cut() {
  static std::set<std::string> tiles;
  return tiles;
}

// How an 8-bit copy combines the pixels of a block: it keeps the one whose colour is darkest
// (by luminance, the lower index on a tie), so that the copy stays in the tile's colour table
// and a dark line on a light map survives as the line's own colour.
class Darker_Of {
 public:
  explicit Darker_Of(const uint8_t* colour_table) : pick_(65536) {
    std::array<uint32_t, 256> key{};
    bool ordered = true;
    for (uint32_t i = 0; i < 256; ++i) {
      const uint8_t* c = colour_table + 4 * i;  // blue, green, red, 0
      key[i] = (299u * c[2] + 587u * c[1] + 114u * c[0]) << 8 | i;
      ordered = ordered && (i == 0 || key[i] > key[i - 1]);
    }
    // A table whose colours darken with the index (a grey ramp) needs no look-up.
    by_index_ = ordered;
    for (uint32_t a = 0; a < 256; ++a)
      for (uint32_t b = 0; b < 256; ++b) pick_[a | b << 8] = static_cast<uint8_t>(key[a] <= key[b] ? a : b);
  }
  bool By_Index() const { return by_index_; }
  // Entry p: the darker of the two pixels p & 255 and p >> 8.
  const uint8_t* Table() const { return pick_.data(); }

 private:
  std::vector<uint8_t> pick_;
  bool by_index_ = false;
};

uint16_t Load_16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// One row of a copy from rows a and b (b null: the block's second row lies beyond the map) of
// the picture it halves, n pixels long. Pixel i is the minimum of pixels 2i and 2i + 1 of
// both rows, those inside the row. `scratch` holds 3n + 16 bytes.
void Halve_Row_24(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t n, uint8_t* scratch) {
  const auto len = static_cast<std::size_t>(3 * n);
  const uint8_t* v = a;
  if (b) {
    Bytes_Min(scratch, a, b, len);
    v = scratch;
  }
  const int64_t m = n / 2;
  uint8_t odd[3];
  if (n % 2) std::memcpy(odd, v + 3 * (n - 1), 3);
  if (m > 0) {
    // Pixel i's channels end up at 6i .. 6i + 2.
    Bytes_Min(scratch, v, v + 3, static_cast<std::size_t>(6 * m - 3));
    // Four bytes a step: the fourth is the next pixel's first, written again after.
#pragma GCC unroll 4
    for (int64_t i = 0; i < m - 1; ++i) std::memcpy(out + 3 * i, scratch + 6 * i, 4);
    std::memcpy(out + 3 * (m - 1), scratch + 6 * (m - 1), 3);
  }
  if (n % 2) std::memcpy(out + 3 * m, odd, 3);
}

void Halve_Row_8(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t n, uint8_t* scratch,
                 const Darker_Of& darker) {
  const int64_t m = n / 2;
  if (darker.By_Index()) {
    const uint8_t* v = a;
    if (b) {
      Bytes_Min(scratch, a, b, static_cast<std::size_t>(n));
      v = scratch;
    }
    const uint8_t odd = v[n - 1];
    if (m > 0) {
      Bytes_Min(scratch, v, v + 1, static_cast<std::size_t>(2 * m - 1));
#pragma GCC unroll 8
      for (int64_t i = 0; i < m; ++i) out[i] = scratch[2 * i];
    }
    if (n % 2) out[m] = odd;
    return;
  }
  // A local pointer: the stores through `out` could otherwise alias the table's own.
  const uint8_t* darker_of = darker.Table();
  if (b) {
    // Maps are mostly areas of one colour: eight pixels of both rows alike make four
    // pixels of that colour without a look-up.
    int64_t i = 0;
    for (; i + 4 <= m; i += 4) {
      uint64_t x, y;
      std::memcpy(&x, a + 2 * i, 8);
      std::memcpy(&y, b + 2 * i, 8);
      if (x == y && x == (x & 255) * 0x0101010101010101ull) {
        std::memcpy(out + i, &x, 4);
        continue;
      }
      // The four pairs of each row from the two words already read.
      const uint32_t x0 = darker_of[x & 0xFFFF], x1 = darker_of[(x >> 16) & 0xFFFF], x2 = darker_of[(x >> 32) & 0xFFFF],
                     x3 = darker_of[x >> 48];
      const uint32_t y0 = darker_of[y & 0xFFFF], y1 = darker_of[(y >> 16) & 0xFFFF], y2 = darker_of[(y >> 32) & 0xFFFF],
                     y3 = darker_of[y >> 48];
      out[i] = darker_of[x0 | y0 << 8];
      out[i + 1] = darker_of[x1 | y1 << 8];
      out[i + 2] = darker_of[x2 | y2 << 8];
      out[i + 3] = darker_of[x3 | y3 << 8];
    }
    for (; i < m; ++i)
      out[i] = darker_of[darker_of[Load_16(a + 2 * i)] | darker_of[Load_16(b + 2 * i)] << 8];
    if (n % 2) out[m] = darker_of[a[n - 1] | b[n - 1] << 8];
  } else {
#pragma GCC unroll 4
    for (int64_t i = 0; i < m; ++i) out[i] = darker_of[Load_16(a + 2 * i)];
    if (n % 2) out[m] = a[n - 1];
  }
}

// The reduced copies of the tile being cut, in the one file they share. Copy 1 is made from
// the tile's rows in the band just read, which are in memory anyway (a second pass
// over the map would cost as much memory traffic as the tile itself); each smaller copy
// from the one before it. A copy's pixel is the minimum of its block, so thin dark lines on
// a light map show in every copy.
class Tile_Copies {
 public:
  Tile_Copies(unsigned bytes_pp, const uint8_t* colour_table, int32_t tile_size)
      : bpp_(bytes_pp), levels_(Tile_Level_Count(tile_size)) {
    if (colour_table) darker_.emplace(colour_table);
    // The file's layout and headers are the same for every tile: they are written once.
    std::size_t size = 0;
    std::vector<std::vector<uint8_t>> heads;
    for (int32_t level = 1; level <= levels_; ++level) {
      Copy c;
      c.Side = Tile_Level_Side(tile_size, level);
      T_Bmp_File_Header fh;
      T_Bmp_Info_Header ih;
      Map_Tile_Headers_Make(bpp_ * 8, c.Side, fh, ih);
      c.Start = size;
      c.Pixels = size + fh.bfOffBits;
      c.Row_Len = ih.biSizeImage / static_cast<std::size_t>(c.Side);
      size += fh.bfSize;
      copies_.push_back(c);
      heads.emplace_back(fh.bfOffBits, 0);
      Bmp_Headers_Put(heads.back().data(), fh, ih);
      if (colour_table) std::copy_n(colour_table, 1024, heads.back().begin() + Bmp_Headers_Size);
    }
    file_.resize(size);
    for (int32_t level = 1; level <= levels_; ++level) {
      const std::vector<uint8_t>& head = heads[static_cast<std::size_t>(level - 1)];
      std::copy(head.begin(), head.end(), file_.begin() + static_cast<std::ptrdiff_t>(Of(level).Start));
    }
    scratch_.resize(3 * static_cast<std::size_t>(std::max(tile_size, 1)) + 16);
  }

  // A new tile whose part of the map is w x h pixels. Only what this tile leaves unwritten
  // is cleared: the blocks beyond the map and the ends of the rows.
  void Begin(int64_t w, int64_t h) {
    w_ = w, h_ = h;
    for (int32_t level = 1; level <= levels_; ++level) {
      const Copy& c = Of(level);
      const std::size_t used = static_cast<std::size_t>(Across(level)) * bpp_;
      const int64_t down = Down(level);
      for (int64_t j = 0; j < c.Side; ++j) {
        uint8_t* row = Row(level, j);
        if (j < down)
          std::memset(row + used, 0, c.Row_Len - used);
        else
          std::memset(row, 0, c.Row_Len);
      }
    }
    next_ = Down(1) - 1;
  }

  // Makes the rows of copy 1 whose blocks begin at tile row `from` or below (the tile is
  // written from its last row up). `row(y)` is the first byte of tile row y.
  template <class Row_At>
  void Rows_From(int64_t from, Row_At row) {
    for (; next_ >= 0 && 2 * next_ >= from; --next_) {
      const int64_t y = 2 * next_;
      Halve(Row(1, next_), row(y), y + 1 < h_ ? row(y + 1) : nullptr, w_);
    }
  }

  // Whether the tile has copies (and so a file of them).
  bool Any() const { return levels_ > 0; }

  // Makes the smaller copies and writes the file to `out` (begun, empty).
  bool Write(File_Out& out) {
    for (int32_t level = 2; level <= levels_; ++level) {
      const int64_t up_down = Down(level - 1), up_across = Across(level - 1);
      for (int64_t j = 0; j < Down(level); ++j)
        Halve(Row(level, j), Row(level - 1, 2 * j), 2 * j + 1 < up_down ? Row(level - 1, 2 * j + 1) : nullptr,
              up_across);
    }
    return out.Write(file_.data(), file_.size()) && out.Commit();
  }

 private:
  struct Copy {
    int32_t Side = 0;
    std::size_t Start = 0, Pixels = 0, Row_Len = 0;
  };
  const Copy& Of(int32_t level) const { return copies_[static_cast<std::size_t>(level - 1)]; }
  // Row j (from the top) of copy `level`; rows are stored bottom-up.
  uint8_t* Row(int32_t level, int64_t j) {
    const Copy& c = Of(level);
    return file_.data() + c.Pixels + static_cast<std::size_t>(c.Side - 1 - j) * c.Row_Len;
  }
  // The pixels of copy `level` whose blocks begin inside the map, each way.
  int64_t Across(int32_t level) const { return Ceil_Div(w_, int64_t{1} << level); }
  int64_t Down(int32_t level) const { return levels_ < level ? 0 : Ceil_Div(h_, int64_t{1} << level); }
  void Halve(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t n) {
    if (darker_)
      Halve_Row_8(out, a, b, n, scratch_.data(), *darker_);
    else
      Halve_Row_24(out, a, b, n, scratch_.data());
  }

  unsigned bpp_;
  int32_t levels_;
  int64_t w_ = 0, h_ = 0, next_ = -1;
  std::vector<Copy> copies_;
  std::vector<uint8_t> file_, scratch_;
  std::optional<Darker_Of> darker_;
};

// Copies `n` rows of `len` bytes from the band into the batch. The rows of a tile lie far
// apart in the band; read through the mapping, each page costs the processor a first touch
// that on virtual machines costs more than copying the page. The kernel copies them in one
// call for the batch; where that call is refused (a sandbox), the rows are copied here.
bool Rows_By_Kernel = true;

class Row_Reader {
 public:
  void Read(const uint8_t* const* rows, uint8_t* const* to, int n, std::size_t len) {
    if (kernel_) {
      remote_.clear();
      local_.clear();
      for (int i = 0; i < n; ++i) {
        remote_.push_back({const_cast<uint8_t*>(rows[i]), len});
        local_.push_back({to[i], len});
      }
      const ssize_t got = ::process_vm_readv(::getpid(), local_.data(), static_cast<unsigned long>(n),
                                             remote_.data(), static_cast<unsigned long>(n), 0);
      if (got == static_cast<ssize_t>(len * static_cast<std::size_t>(n))) return;
      kernel_ = false;
    }
    for (int i = 0; i < n; ++i) std::memcpy(to[i], rows[i], len);
  }

 private:
  bool kernel_ = Rows_By_Kernel;
  std::vector<iovec> remote_, local_;
};


// A band of the map's stored rows as the cutter takes it: rows [first, first + count) of the
// file's order, bytes [from, from + len) of each, `pitch` bytes apart. Null when they cannot be
// had, or when `stop` (looked at between pieces of a long read) said to stop.
class Row_Source {
 public:
  virtual ~Row_Source() = default;
  virtual const uint8_t* Band(int64_t first, int64_t count, std::size_t from, std::size_t len, std::size_t& pitch,
                              const std::function<bool()>& stop) = 0;
  // The band the cutter takes next, told as soon as it has the one before: a source that reads
  // may begin it now.
  virtual void Ahead(int64_t /*first*/, int64_t /*count*/, std::size_t /*from*/, std::size_t /*len*/) {}
};

// The pixels already in memory (the cutters' own callers).
class Block_Rows final : public Row_Source {
 public:
  Block_Rows(const uint8_t* pixels, std::size_t stride) : pixels_(pixels), stride_(stride) {}
  const uint8_t* Band(int64_t first, int64_t, std::size_t from, std::size_t, std::size_t& pitch,
                      const std::function<bool()>&) override {
    pitch = stride_;
    return pixels_ + static_cast<std::size_t>(first) * stride_ + from;
  }

 private:
  const uint8_t* pixels_;
  std::size_t stride_;
};

// The map file itself, mapped: each band's pages are read in as the band begins, in sequential
// reads by the kernel, and dropped from the program's memory once its tiles are written, so
// that the map is never held whole. The tiles are written straight from the mapped rows.
// A band (up to Band_Bytes) is read a few megabytes at a time, the stop looked at between, so
// that a Cancel acts at once rather than after the whole band. While the tiles of a band of
// whole rows are cut, the next one (which the cutter names with Ahead) is read in on a thread
// of its own, in the same order: the map is still read once, in order, and at most two bands
// are held.
// The most bytes of a band read between two looks at the stop.
constexpr std::size_t Read_Piece_Bytes = std::size_t{4} << 20;

class File_Rows final : public Row_Source {
 public:
  File_Rows(Mapped_File& map, uint64_t offset, std::size_t stride) : map_(map), offset_(offset), stride_(stride) {}
  ~File_Rows() override {
    Ahead_End();
    Release(held_);
  }

  const uint8_t* Band(int64_t first, int64_t count, std::size_t from, std::size_t len, std::size_t& pitch,
                      const std::function<bool()>& stop) override {
    const Rows want{first, count, from, len};
    pitch = stride_;
    if (ahead_.joinable() && ahead_rows_ == want) {
      // Read in ahead: the rest of it is waited for, a piece at a time, the stop looked at between.
      std::unique_lock lock(mutex_);
      std::size_t seen = ahead_done_;
      while (!ahead_ended_) {
        moved_.wait(lock, [&] { return ahead_ended_ || ahead_done_ != seen; });
        seen = ahead_done_;
        if (ahead_ended_) break;
        lock.unlock();
        const bool stopped = stop && stop();
        lock.lock();
        if (stopped) return nullptr;
      }
      lock.unlock();
      ahead_.join();
      Release(held_);
      held_ = want;
    } else {
      Ahead_End();
      Release(held_);
      held_ = want;
      const std::size_t band_at = At(want), band_len = static_cast<std::size_t>(count) * stride_;
      if (from == 0 && len == stride_) {
        for (std::size_t done = 0; done < band_len; done += Read_Piece_Bytes) {
          if (done > 0 && stop && stop()) return nullptr;
          map_.Populate(band_at + done, std::min(Read_Piece_Bytes, band_len - done));
        }
      } else {
        // A group of columns of a very wide map: each row's part of the group.
        std::size_t since_look = 0;
        for (int64_t i = 0; i < count; ++i) {
          if (since_look >= Read_Piece_Bytes) {
            if (stop && stop()) return nullptr;
            since_look = 0;
          }
          map_.Populate(band_at + static_cast<std::size_t>(i) * stride_ + from, len);
          since_look += len;
        }
      }
    }
    if (At(want) + static_cast<std::size_t>(count) * stride_ > map_.Size()) return nullptr;
    return map_.Bytes().data() + At(want) + from;
  }

  // Bands of whole rows only: a group of columns shares its rows with the next group.
  void Ahead(int64_t first, int64_t count, std::size_t from, std::size_t len) override {
    Ahead_End();
    if (from != 0 || len != stride_) return;
    ahead_rows_ = {first, count, from, len};
    ahead_done_ = 0;
    ahead_ended_ = false;
    abandon_ = false;
    ahead_ = std::thread([this] {
      const std::size_t band_at = At(ahead_rows_), band_len = static_cast<std::size_t>(ahead_rows_.count) * stride_;
      for (std::size_t done = 0; done < band_len && !abandon_.load(std::memory_order_relaxed);) {
        const std::size_t n = std::min(Read_Piece_Bytes, band_len - done);
        map_.Populate(band_at + done, n);
        done += n;
        const std::lock_guard lock(mutex_);
        ahead_done_ = done;
        moved_.notify_all();
      }
      const std::lock_guard lock(mutex_);
      ahead_ended_ = true;
      moved_.notify_all();
    });
  }

 private:
  struct Rows {
    int64_t first = 0, count = 0;
    std::size_t from = 0, len = 0;
    bool operator==(const Rows&) const = default;
  };
  std::size_t At(const Rows& r) const { return static_cast<std::size_t>(offset_ + static_cast<uint64_t>(r.first) * stride_); }
  void Release(Rows& r) {
    if (r.count > 0) map_.Release(At(r), static_cast<std::size_t>(r.count) * stride_);
    r = {};
  }
  // An abandoned read-ahead's pages go too.
  void Ahead_End() {
    if (!ahead_.joinable()) return;
    abandon_ = true;
    ahead_.join();
    Release(ahead_rows_);
  }

  Mapped_File& map_;
  uint64_t offset_;
  std::size_t stride_;
  Rows held_;
  std::thread ahead_;
  Rows ahead_rows_;
  std::mutex mutex_;
  std::condition_variable moved_;
  std::size_t ahead_done_ = 0;
  bool ahead_ended_ = false;
  std::atomic<bool> abandon_{false};
};

Map_Writer_Gate writer_gate;

// The work of a cut's tiles, on threads of their own, the tiles dealt to them in turn: each
// takes the rows of its tile out of the band a batch at a time, makes copy 1 from them,
// writes them, and makes and writes the tile's smaller copies, while another writer works on
// another tile of the band. The cutter names the rows and begins the files (and so names them
// in the folder), in order; each writer does its tasks in order. A failed write ends the
// writes; the cutter hears of it as it waits for the band's tiles.
class Tile_Writer {
 public:
  // Rows of row_len bytes go through a batch of `batch_rows`; rows beyond the map are `zeros`.
  Tile_Writer(int index, std::size_t row_len, int64_t batch_rows, const uint8_t* zeros, unsigned bytes_pp,
              const uint8_t* colour_table, int32_t tile_size)
      : index_(index),
        row_len_(row_len),
        batch_(static_cast<std::size_t>(batch_rows) * row_len),
        clear_from_(row_len),
        zeros_(zeros),
        copies_(bytes_pp, colour_table, tile_size) {
    thread_ = std::thread([this] { Run(); });
  }
  // Pending tasks are dropped: their files are removed as the cutter's failed ones are.
  ~Tile_Writer() {
    {
      const std::lock_guard lock(mutex_);
      ending_ = true;
      tasks_.clear();
      changed_.notify_all();
    }
    thread_.join();
  }
  Tile_Writer(const Tile_Writer&) = delete;
  Tile_Writer& operator=(const Tile_Writer&) = delete;

  // A new tile of w x h map pixels, w x bytes_pp bytes of each row, written to `out` (begun,
  // its header written); `path` is named when a write of it fails.
  void Tile_Begin(std::shared_ptr<File_Out> out, int64_t w, int64_t h, std::size_t data_len, std::string path) {
    Task t;
    t.kind = Task::Begin;
    t.out = std::move(out);
    t.top = w;
    t.h = h;
    t.len = data_len;
    t.path = std::move(path);
    Add(std::move(t));
  }
  // The tile rows `top` down to `bottom` (file order): those past the map's last row as zeros,
  // the others taken from the band at `from`, in order.
  void Rows(int64_t top, int64_t bottom, std::vector<const uint8_t*> from) {
    Task t;
    t.kind = Task::Rows;
    t.top = top;
    t.bottom = bottom;
    t.from = std::move(from);
    Add(std::move(t));
  }
  // The tile ends; its smaller copies are made and written to `copies_out` (begun) if any.
  void Tile_End(std::shared_ptr<File_Out> copies_out) {
    Task t;
    t.kind = Task::End;
    t.out = std::move(copies_out);
    Add(std::move(t));
  }
  bool Has_Copies() const { return copies_.Any(); }

  // Waits until `tiles` tiles in all have ended, or a write failed; false then.
  bool Wait_Tiles(int64_t tiles) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failed_ || tiles_done_ >= tiles; });
    return !failed_;
  }
  bool Failed() {
    const std::lock_guard lock(mutex_);
    return failed_;
  }
  // The tile that could not be written, and why.
  const std::string& Failed_Path() const { return failed_path_; }
  int Failed_Errno() const { return failed_errno_; }

 private:
  struct Task {
    enum Kind { Begin, Rows, End } kind = Begin;
    std::shared_ptr<File_Out> out;
    int64_t top = 0, bottom = 0, h = 0;
    std::size_t len = 0;
    std::string path;
    std::vector<const uint8_t*> from;
  };
  void Add(Task t) {
    const std::lock_guard lock(mutex_);
    // After a failed write the tile in hand is gone, and the Begin of a tile whose rows come
    // now may have been dropped: rows taken then would go to the wrong file, as wide as the
    // tile before.
    if (failed_) return;
    tasks_.push_back(std::move(t));
    changed_.notify_all();
  }
  // One task, off the lock; false when a write failed.
  bool Do(Task& t) {
    switch (t.kind) {
      case Task::Begin:
        tile_ = std::move(t.out);
        path_ = std::move(t.path);
        h_ = t.h;
        data_len_ = t.len;
        copies_.Begin(t.top, t.h);
        return true;
      case Task::Rows: {
        uint8_t* const batch = batch_.data();
        const int64_t batch_rows = static_cast<int64_t>(batch_.size() / row_len_);
        if (data_len_ < clear_from_)
          for (int64_t i = 0; i < batch_rows; ++i)
            std::memset(batch + static_cast<std::size_t>(i) * row_len_ + data_len_, 0, clear_from_ - data_len_);
        // A wider tile writes over what is clear now.
        clear_from_ = data_len_;
        pieces_.clear();
        to_.clear();
        for (int64_t r = t.top; r >= t.bottom; --r) {
          uint8_t* dst = batch + static_cast<std::size_t>(t.top - r) * row_len_;
          if (r >= h_) {
            pieces_.push_back({const_cast<uint8_t*>(zeros_), row_len_});
          } else {
            pieces_.push_back({dst, row_len_});
            to_.push_back(dst);
          }
        }
        reader_.Read(t.from.data(), to_.data(), static_cast<int>(to_.size()), data_len_);
        copies_.Rows_From(t.bottom, [&](int64_t y) -> const uint8_t* {
          return batch + static_cast<std::size_t>(t.top - y) * row_len_;
        });
        return tile_->Write_V(pieces_.data(), static_cast<int>(pieces_.size()));
      }
      case Task::End: {
        const bool ok = tile_->Commit();
        tile_.reset();
        return ok && (!t.out || copies_.Write(*t.out));
      }
    }
    return false;
  }
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (writer_gate) {
        lock.unlock();
        writer_gate(index_);
        lock.lock();
      }
      changed_.wait(lock, [&] { return ending_ || !tasks_.empty(); });
      if (ending_) break;
      Task t = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      const bool ok = Do(t);
      const int err = errno;
      t.out.reset();
      lock.lock();
      if (!ok && !failed_) {
        failed_ = true;
        failed_path_ = path_;
        failed_errno_ = err;
        tasks_.clear();
      }
      // The cutter waits for tiles only.
      if (t.kind == Task::End || failed_) {
        if (ok) ++tiles_done_;
        changed_.notify_all();
      }
    }
    tile_.reset();
  }

  const int index_;
  const std::size_t row_len_;
  std::vector<uint8_t> batch_;
  std::size_t clear_from_;  // the batch's rows are clear (zero) from this byte on
  const uint8_t* zeros_;
  Tile_Copies copies_;
  Row_Reader reader_;
  std::vector<iovec> pieces_;
  std::vector<uint8_t*> to_;
  std::shared_ptr<File_Out> tile_;  // the tile being written
  std::string path_;
  int64_t h_ = 0;
  std::size_t data_len_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Task> tasks_;
  int64_t tiles_done_ = 0;
  bool ending_ = false, failed_ = false;
  std::string failed_path_;
  int failed_errno_ = 0;
  std::thread thread_;
};

// The most bytes of map rows held at once: a band of tile rows as wide as the map, or, for a
// map wider than that allows, as many columns of tiles as fit (at least one).
std::size_t Band_Bytes = std::size_t{128} << 20;

}  // namespace

void Map_Cut_Band_Bytes(std::size_t bytes) { Band_Bytes = bytes; }
void Map_Rows_By_Kernel(bool on) { Rows_By_Kernel = on; }
void Map_Cut_Writer_Gate(Map_Writer_Gate gate) { writer_gate = std::move(gate); }

namespace {

// Both cutters. The map is taken a band of tile rows at a time, read in one sequential piece;
// each tile of the band is then written once, through a small batch of rows, and its reduced
// copies made from the same rows.
// Tiles are cut row of tiles by row of tiles, left to right: the map is read once, in order.
bool Map_Tiles_Cut(Progress_Owner& owner, unsigned bytes_pp, int32_t width, int32_t stride, int32_t height,
                   Row_Source& source, const T_Bmp_File_Header& fh, const T_Bmp_Info_Header& ih,
                   const uint8_t* colour_table, const Map_Rows_Wanted& wanted, const Map_Cut_Params& cut) {
  const int64_t ts = cut.Tile_Size;
  if (!Tile_Size_Usable(cut.Tile_Size) || width <= 0 || height == 0 ||
      height == std::numeric_limits<int32_t>::min())
    return false;
  const bool top_down = height < 0;
  const int64_t rows_total = top_down ? -static_cast<int64_t>(height) : height;
  const int64_t columns = Ceil_Div(width, ts);
  const int64_t tile_rows = Ceil_Div(rows_total, ts);
  const int64_t step = bytes_pp == 1 ? 10 : 100;

  const std::string count = " " + std::to_string(columns * tile_rows);
  owner.Set_Title(cut.Us ? "Creation of" + count + " temporary .bmp" : "Création de" + count + " .bmp temporaires");
  owner.Set_Percent("0%");
  owner.Set_Count("");
  Frame_Shown frame(owner);

  std::vector<uint8_t> head(fh.bfOffBits, 0);
  Bmp_Headers_Put(head.data(), fh, ih);
  if (colour_table) std::copy_n(colour_table, 1024, head.begin() + Bmp_Headers_Size);
  const std::size_t tile_row_len = ih.biSizeImage / static_cast<std::size_t>(ts);
  // Rows below the map and the ends of rows right of it come from one row of zeros.
  const std::vector<uint8_t> zeros(tile_row_len, 0);
  const std::size_t tile_bytes = static_cast<std::size_t>(ts) * static_cast<std::size_t>(ts) * bytes_pp;
  const int64_t group = std::clamp<int64_t>(static_cast<int64_t>(Band_Bytes / std::max<std::size_t>(tile_bytes, 1)),
                                            1, columns);
  constexpr int64_t Batch_Rows = 32;
  // Last: their threads end before what their work uses goes. Tile n goes to writer n % 2.
  std::array<std::unique_ptr<Tile_Writer>, 2> writers;
  for (std::size_t i = 0; i < writers.size(); ++i)
    writers[i] = std::make_unique<Tile_Writer>(static_cast<int>(i), tile_row_len, Batch_Rows, zeros.data(), bytes_pp,
                                               colour_table, cut.Tile_Size);
  const auto write_failed = [&] {
    for (const auto& w : writers)
      if (w->Failed()) {
        tile_write_failure = {w->Failed_Path().substr(0, w->Failed_Path().rfind('/')), w->Failed_Errno()};
        break;
      }
    return false;
  };
  // Waits for the tiles given up to tile `last`, in order, the stop looked at as each is
  // written: 0 when they are, 1 when a write failed, 2 on a stop.
  int64_t written = 0;
  const auto wait_tiles = [&](int64_t last) {
    for (; written < last; ++written) {
      const int64_t n = written + 1;
      if (!writers[static_cast<std::size_t>(n % 2)]->Wait_Tiles(n % 2 == 1 ? (n + 1) / 2 : n / 2)) return 1;
      if (owner.Stop_Asked()) return 2;
    }
    return 0;
  };
  int64_t tile_no = 0;
  // Within a tile the percentage shows once it has changed and another Shown_Step bytes of
  // rows are taken: a large tile moves on the screen, a small one costs no more paints.
  constexpr int64_t Shown_Step = int64_t{4} << 20;
  // The band of tile row r and the group of columns from c0: its first stored row (the file
  // holds the map bottom row first unless top-down), its rows, and the bytes of each it takes.
  struct Band_Rows {
    int64_t first = 0, count = 0;
    std::size_t from = 0, len = 0;
  };
  const auto band_of = [&](int64_t r, int64_t c0) {
    Band_Rows b;
    b.count = std::min(ts, rows_total - r * ts);
    b.first = top_down ? r * ts : rows_total - r * ts - b.count;
    const int64_t c1 = std::min(columns, c0 + group);
    b.from = static_cast<std::size_t>(c0 * ts) * bytes_pp;
    b.len = c1 == columns && c0 == 0
                ? static_cast<std::size_t>(stride)
                : static_cast<std::size_t>(std::min<int64_t>(c1 * ts, width) - c0 * ts) * bytes_pp;
    return b;
  };
  for (int64_t r = 0; r < tile_rows; ++r) {
    const int64_t h = std::min(ts, rows_total - r * ts);
    for (int64_t c0 = 0; c0 < columns; c0 += group) {
      const int64_t c1 = std::min(columns, c0 + group);
      const Band_Rows rows = band_of(r, c0);
      const uint8_t* band = nullptr;
      std::size_t pitch = 0;
      for (int64_t c = c0; c < c1; ++c) {
        const int64_t x0 = c * ts;
        const auto w = static_cast<std::size_t>(std::min(ts, width - x0));
        if (owner.Stop_Asked()) return false;
        owner.Set_Percent("0%");
        owner.Set_Count(" " + std::to_string(++tile_no));
        owner.Repaint();
        if (c == c0) {
          if (c == 0 && wanted) wanted(r * ts, h);
          // The band before goes once every row taken from it is written.
          if (const int waited = wait_tiles(tile_no - 1); waited != 0) return waited == 1 && write_failed();
          bool stopped = false;
          band = source.Band(rows.first, rows.count, rows.from, rows.len, pitch,
                             [&] { return stopped = owner.Stop_Asked(); });
          if (stopped) return false;
          if (!band) {
            tile_write_failure = {};  // the map could not be read: not a fault of the folder
            return false;
          }
          if (c1 < columns || r + 1 < tile_rows) {
            const Band_Rows next = c1 < columns ? band_of(r, c1) : band_of(r + 1, 0);
            source.Ahead(next.first, next.count, next.from, next.len);
          }
          if (owner.Stop_Asked()) return false;
        }
        // Map row y of the band (from its top) at this tile's first pixel.
        auto row_at = [&](int64_t y) {
          const int64_t stored = top_down ? y : h - 1 - y;
          return band + static_cast<std::size_t>(stored) * pitch + static_cast<std::size_t>(x0 - c0 * ts) * bytes_pp;
        };

        const auto out = std::make_shared<File_Out>();
        const std::string suffix = Tile_Suffix_Of(static_cast<int32_t>(c), static_cast<int32_t>(r));
        const std::string path = Map_Tile_File(suffix);
        if (!out->Begin_In_Place(path)) return Tile_Write_Failed(path);
        Tiles_Cut().insert(path);
        if (!out->Write(head.data(), head.size())) return Tile_Write_Failed(path);
        Tile_Writer& writer = *writers[static_cast<std::size_t>(tile_no % 2)];
        if (writers[0]->Failed() || writers[1]->Failed()) return write_failed();
        const std::size_t data_len = w * bytes_pp;
        writer.Tile_Begin(out, static_cast<int64_t>(w), h, data_len, path);
        int64_t copied = 0, shown_at = 0;
        // Rows go through a batch of at most Batch_Rows tile rows in file order, small enough
        // to stay in the cache: written with one write and read for copy 1 while there. A
        // batch ends on an even tile row, so that the two rows of a block of copy 1 are in it.
        // File order is bottom-up: tile row t (from the top) is file row ts - 1 - t.
        for (int64_t top = ts - 1; top >= 0;) {
          const int64_t low = std::max<int64_t>(top - Batch_Rows + 1, 0);
          const int64_t bottom = low + low % 2;
          std::vector<const uint8_t*> from_rows;
          for (int64_t t = std::min(top, h - 1); t >= bottom; --t) {
            from_rows.push_back(row_at(t));
            // The percentage counts rows taken into the tile.
            if (++copied % step == 0) {
              owner.Set_Percent(std::to_string(Round_Sym(static_cast<double>(copied) * 100.0 / ts)) + "%");
              const int64_t taken = copied * static_cast<int64_t>(data_len);
              if (taken >= shown_at + Shown_Step) {
                if (owner.Stop_Asked()) return false;
                owner.Repaint();
                shown_at = taken;
              }
            }
          }
          writer.Rows(top, bottom, std::move(from_rows));
          top = bottom - 1;
        }
        std::shared_ptr<File_Out> copies_out;
        if (writer.Has_Copies()) {
          copies_out = std::make_shared<File_Out>();
          const std::string copies_path = Map_Tile_Copies_File(suffix);
          if (!copies_out->Begin_In_Place(copies_path)) return Tile_Write_Failed(path);
          Tiles_Cut().insert(copies_path);
        }
        writer.Tile_End(std::move(copies_out));
      }
    }
  }
  const int waited = wait_tiles(tile_no);
  return waited == 0 || (waited == 1 && write_failed());
}

}  // namespace

bool Map_Tiles_Cut_8(Progress_Owner& owner, int32_t width, int32_t stride, int32_t height, const uint8_t* pixels,
                     const T_Bmp_File_Header& tile_file_header, const T_Bmp_Info_Header& tile_info_header,
                     const std::array<uint8_t, 1024>& colour_table, const Map_Rows_Wanted& wanted) {
  Block_Rows rows(pixels, static_cast<std::size_t>(stride));
  return Map_Tiles_Cut(owner, 1, width, stride, height, rows, tile_file_header, tile_info_header,
                       colour_table.data(), wanted, {St.Tile_Size, St.Language == "US"});
}

bool Map_Tiles_Cut_24(Progress_Owner& owner, int32_t width, int32_t stride, int32_t height, const uint8_t* pixels,
                      const T_Bmp_File_Header& tile_file_header, const T_Bmp_Info_Header& tile_info_header,
                      const Map_Rows_Wanted& wanted) {
  Block_Rows rows(pixels, static_cast<std::size_t>(stride));
  return Map_Tiles_Cut(owner, 3, width, stride, height, rows, tile_file_header, tile_info_header, nullptr, wanted,
                       {St.Tile_Size, St.Language == "US"});
}

Bmp_Fault Map_Bmp_Read_Headers(std::span<const uint8_t> file, int32_t tile_size, Map_Bmp_Info& info) {
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  if (!Bmp_Headers_Read(file, fh, ih)) return Bmp_Fault::Too_Short;
  if (fh.bfType != Bmp_Type_BM) return Bmp_Fault::Not_Bmp;
  if (ih.biBitCount != 8 && ih.biBitCount != 24) return Bmp_Fault::Bad_Bit_Count;
  if (ih.biCompression != Bmp_Rgb) return Bmp_Fault::Compressed;
  Bmp_Pixels px;
  if (Bmp_Fault f = Bmp_Pixels_Check(file.size(), fh, ih, ih.biBitCount, px); f != Bmp_Fault::None) return f;
  // The cutters take 32-bit sizes and tiles are numbered in 16 bits.
  if (!Tile_Size_Usable(tile_size)) return Bmp_Fault::Too_Large;
  if (px.Stride > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return Bmp_Fault::Too_Large;
  const int64_t tiles = Ceil_Div(px.Width, tile_size) * Ceil_Div(px.Rows, tile_size);
  if (tiles > std::numeric_limits<int16_t>::max()) return Bmp_Fault::Too_Large;

  info.Colour_Table.fill(0);
  if (ih.biBitCount == 8) {
    const uint32_t entries = ih.biClrUsed == 0 ? 256 : ih.biClrUsed;
    if (entries > 256) return Bmp_Fault::Bad_Colour_Table;
    const uint64_t at = Bmp_File_Header_Size + static_cast<uint64_t>(ih.biSize);
    const uint64_t end = at + entries * 4ull;
    if (end > fh.bfOffBits) return Bmp_Fault::Bad_Colour_Table;  // the offset is inside the file
    std::copy_n(file.data() + at, entries * 4, info.Colour_Table.begin());
  }
  info.File = fh;
  info.Info = ih;
  info.Pixels = px;
  return Bmp_Fault::None;
}

int16_t Map_Fault_Message(Bmp_Fault fault) {
  switch (fault) {
    case Bmp_Fault::None: return 0;
    case Bmp_Fault::Not_Bmp:
    case Bmp_Fault::Bad_Bit_Count: return msg::Map_Not_8_Or_24;
    case Bmp_Fault::Compressed: return msg::Map_Compressed;
    case Bmp_Fault::Too_Large: return msg::Map_Too_Large;
    case Bmp_Fault::Bad_Colour_Table:
    case Bmp_Fault::Too_Short:
    case Bmp_Fault::Bad_Size:
    case Bmp_Fault::Bad_Layout:
    case Bmp_Fault::Pixels_Beyond_File: return msg::File_Damaged;
  }
  return msg::File_Damaged;
}

bool Tiles_Cut_Held() { return !Tiles_Cut().empty(); }

void Tiles_Cut_Delete(Kept_Copy kept) {
  for (const std::string& t : Tiles_Cut()) ::unlink(t.c_str());
  Tiles_Cut().clear();
  // The kept copy of the tiles stays for the next open; another run may remove it now. A
  // cancelled open leaves none of its own, even when its cut ended just before the cancel.
  if (kept == Kept_Copy::Dropped_If_Own)
    Kept_Tiles_Release_Dropping_Own();
  else
    Kept_Tiles_Release();
}

bool Map_Tile_Grid(const std::string& map_path, int32_t tile_size, int32_t& across, int32_t& down) {
  Mapped_File f;
  Map_Bmp_Info info;
  if (!f.Open(map_path) || Map_Bmp_Read_Headers(f.Bytes(), tile_size, info) != Bmp_Fault::None) return false;
  across = static_cast<int32_t>(Ceil_Div(info.Pixels.Width, tile_size));
  down = static_cast<int32_t>(Ceil_Div(info.Pixels.Rows, tile_size));
  return true;
}

bool Map_Pixel_Size(const std::string& map_path, int32_t tile_size, int32_t& width, int32_t& height) {
  Mapped_File f;
  Map_Bmp_Info info;
  if (!f.Open(map_path) || Map_Bmp_Read_Headers(f.Bytes(), tile_size, info) != Bmp_Fault::None) return false;
  width = static_cast<int32_t>(info.Pixels.Width);
  height = static_cast<int32_t>(info.Pixels.Rows);
  return true;
}

int16_t Map_File_Message(const std::string& map_path, int32_t tile_size) {
  Mapped_File f;
  if (!f.Open(map_path)) return msg::File_Unreadable;
  Map_Bmp_Info info;
  return Map_Fault_Message(Map_Bmp_Read_Headers(f.Bytes(), tile_size, info));
}

int16_t Map_Import_Failure(const std::string& map_path, int32_t tile_size, std::string& detail) {
  const int16_t n = Map_File_Message(map_path, tile_size);
  if (n != 0 || tile_write_failure.Folder.empty()) {
    detail = map_path;
    return n != 0 ? n : msg::Save_Failed;
  }
  // The map is sound: its tiles could not be written.
  detail = Folder_Write_Failure_Text(tile_write_failure.Folder, tile_write_failure.Errno);
  return msg::Tiles_Not_Written;
}

namespace {

std::string Base_Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Every file a cut of the map writes, with its size.
std::vector<Tile_Set_File> Cut_Files(const Map_Bmp_Info& info, int32_t tile_size) {
  const unsigned bits = info.Info.biBitCount;
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  Map_Tile_Headers_Make(bits, tile_size, fh, ih);
  uint64_t copies = 0;
  for (int32_t level = 1; level <= Tile_Level_Count(tile_size); ++level) {
    T_Bmp_File_Header lfh;
    T_Bmp_Info_Header lih;
    Map_Tile_Headers_Make(bits, Tile_Level_Side(tile_size, level), lfh, lih);
    copies += lfh.bfSize;
  }
  std::vector<Tile_Set_File> files;
  const int64_t columns = Ceil_Div(info.Pixels.Width, tile_size), rows = Ceil_Div(info.Pixels.Rows, tile_size);
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t c = 0; c < columns; ++c) {
      const std::string suffix = Tile_Suffix_Of(static_cast<int32_t>(c), static_cast<int32_t>(r));
      files.push_back({Base_Name(Map_Tile_File(suffix)), fh.bfSize});
      if (copies > 0) files.push_back({Base_Name(Map_Tile_Copies_File(suffix)), copies});
    }
  return files;
}

// A map written while it was cut, or so shortly before that a later change could carry the
// same time (file times move in steps of a few milliseconds), cannot be told from its next
// state: its tiles are not kept.
constexpr int64_t Settled_Seconds = 2;

bool Settled(const File_Identity& map, const timespec& cut_start) {
  const int64_t map_ns = map.Mtime_Sec * 1000000000 + map.Mtime_Nsec;
  const int64_t start_ns = static_cast<int64_t>(cut_start.tv_sec) * 1000000000 + cut_start.tv_nsec;
  return map_ns < start_ns - Settled_Seconds * 1000000000;
}

}  // namespace

void Map_Bmp_Import(Progress_Owner& owner, const std::string& map_path, int16_t& err_flag) {
  Map_Bmp_Import(owner, map_path, {St.Tile_Size, St.Language == "US"}, err_flag);
}

void Map_Bmp_Import(Progress_Owner& owner, const std::string& map_path, const Map_Cut_Params& cut, int16_t& err_flag,
                    File_Identity* cut_from) {
  err_flag = 0;
  Mapped_File map;
  Map_Bmp_Info info;
  tile_write_failure = {};
  if (!map.Open(map_path) || Map_Bmp_Read_Headers(map.Bytes(), cut.Tile_Size, info) != Bmp_Fault::None) {
    err_flag = 1;
    return;
  }
  if (cut_from) *cut_from = map.Identity();
  Make_Dirs(Temp_Dir());
  // The tiles of this very map and tile size, kept by an earlier open: nothing to cut.
  const Tile_Set_Key key{map.Identity(), cut.Tile_Size};
  const std::vector<Tile_Set_File> files = Cut_Files(info, cut.Tile_Size);
  if (Kept_Tiles_Take(key, files, Temp_Dir())) {
    for (const Tile_Set_File& f : files) Tiles_Cut().insert(Temp_Path(f.Name));
    return;
  }
  timespec cut_start{};
  ::clock_gettime(CLOCK_REALTIME, &cut_start);
  T_Bmp_File_Header tile_fh;
  T_Bmp_Info_Header tile_ih;
  const unsigned bits = info.Info.biBitCount;
  Map_Tile_Headers_Make(bits, cut.Tile_Size, tile_fh, tile_ih);
  const auto stride = static_cast<int32_t>(info.Pixels.Stride);
  const int32_t height = info.Pixels.Top_Down ? -info.Pixels.Rows : info.Pixels.Rows;
  File_Rows rows(map, info.Pixels.Offset, info.Pixels.Stride);
  const bool ok = Map_Tiles_Cut(owner, bits / 8, info.Pixels.Width, stride, height, rows, tile_fh, tile_ih,
                                bits == 8 ? info.Colour_Table.data() : nullptr, {}, cut);
  if (!ok) {
    err_flag = 1;
    return;
  }
  struct stat after;
  const bool unchanged = ::fstat(map.Fd(), &after) == 0 && static_cast<uint64_t>(after.st_size) == key.Map.Size &&
                         after.st_mtim.tv_sec == key.Map.Mtime_Sec && after.st_mtim.tv_nsec == key.Map.Mtime_Nsec;
  if (unchanged && Settled(key.Map, cut_start)) Kept_Tiles_Keep(key, files, Temp_Dir());
}

}  // namespace vx
