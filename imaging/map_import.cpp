#include "imaging/map_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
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
#include <vector>

#include "core/file_format.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "imaging/file_io.h"
#include "imaging/tile_store.h"
#include "core/large_pages.h"
#include "platform/files.h"
#include "platform/ui/byte_min.h"
#include "platform/work_queue.h"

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
  // The bytes of the file of one tile's copies.
  static std::size_t File_Bytes(unsigned bytes_pp, int32_t tile_size) {
    std::size_t size = 0;
    for (int32_t level = 1; level <= Tile_Level_Count(tile_size); ++level) {
      T_Bmp_File_Header fh;
      T_Bmp_Info_Header ih;
      Map_Tile_Headers_Make(bytes_pp * 8, Tile_Level_Side(tile_size, level), fh, ih);
      size += fh.bfSize;
    }
    return size;
  }
  // The copies are made in `file`, File_Bytes long and not cleared: only what a tile leaves
  // unwritten is cleared, tile by tile.
  Tile_Copies(unsigned bytes_pp, const uint8_t* colour_table, int32_t tile_size, uint8_t* file)
      : bpp_(bytes_pp), levels_(Tile_Level_Count(tile_size)), file_(file) {
    if (colour_table) darker_.emplace(colour_table);
    // The file's layout and headers are the same for every tile: they are written once.
    std::size_t size = 0;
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
      std::fill_n(file_ + c.Start, fh.bfOffBits, uint8_t{0});
      Bmp_Headers_Put(file_ + c.Start, fh, ih);
      if (colour_table) std::copy_n(colour_table, 1024, file_ + c.Start + Bmp_Headers_Size);
    }
    size_ = size;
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
    return out.Write(file_, size_) && out.Commit();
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
    return file_ + c.Pixels + static_cast<std::size_t>(c.Side - 1 - j) * c.Row_Len;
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
  uint8_t* file_;
  std::size_t size_ = 0;
  std::vector<uint8_t> scratch_;
  std::optional<Darker_Of> darker_;
};

// The most pieces one read of the map's rows fills.
std::size_t Read_Pieces = IOV_MAX;

// A band's rows as the cutter takes them: rows [first, first + count) of the file's order,
// bytes [from, from + len) of each, spread over `pieces`, `per_row` of them a row, whose lengths
// add up to len. false when they cannot be had.
class Row_Source {
 public:
  virtual ~Row_Source() = default;
  // `stop`, looked at between rows read one by one, ends the read (false) when it is set.
  virtual bool Read(int64_t first, int64_t count, std::size_t from, std::size_t len, const iovec* pieces,
                    int per_row, const std::atomic<bool>& stop) = 0;
  // The rows the cutter takes after these: a source that reads a disk may ask for them now.
  virtual void Ahead(int64_t /*first*/, int64_t /*count*/) {}
};

// The pixels already in memory (the cutters' own callers).
class Block_Rows final : public Row_Source {
 public:
  Block_Rows(const uint8_t* pixels, std::size_t stride) : pixels_(pixels), stride_(stride) {}
  bool Read(int64_t first, int64_t count, std::size_t from, std::size_t, const iovec* pieces, int per_row,
            const std::atomic<bool>&) override {
    for (int64_t i = 0; i < count; ++i) {
      const uint8_t* src = pixels_ + static_cast<std::size_t>(first + i) * stride_ + from;
      for (int k = 0; k < per_row; ++k) {
        const iovec& p = pieces[i * per_row + k];
        std::memcpy(p.iov_base, src, p.iov_len);
        src += p.iov_len;
      }
    }
    return true;
  }

 private:
  const uint8_t* pixels_;
  std::size_t stride_;
};

// The map file, read by the kernel straight into the rows the writers take: a run of whole
// rows in one call. Its pages are never mapped into the program: on virtual machines a page's
// first touch through a mapping costs more than copying it, and the map is never held, not
// even a band of it. A file cut short under the cut ends it as a map that cannot be read.
class File_Rows final : public Row_Source {
 public:
  File_Rows(int fd, uint64_t offset, std::size_t stride) : fd_(fd), offset_(offset), stride_(stride) {}

  bool Read(int64_t first, int64_t count, std::size_t from, std::size_t len, const iovec* pieces, int per_row,
            const std::atomic<bool>& stop) override {
    const uint64_t at = offset_ + static_cast<uint64_t>(first) * stride_ + from;
    // Whole rows lie end to end: one run. Parts of rows: a run each.
    if (len == stride_) return Read_Run(pieces, static_cast<std::size_t>(count * per_row), at);
    for (int64_t i = 0; i < count; ++i)
      if (stop.load(std::memory_order_relaxed) ||
          !Read_Run(pieces + i * per_row, static_cast<std::size_t>(per_row), at + static_cast<uint64_t>(i) * stride_))
        return false;
    return true;
  }
  void Ahead(int64_t first, int64_t count) override {
    ::posix_fadvise(fd_, static_cast<off_t>(offset_ + static_cast<uint64_t>(first) * stride_),
                    static_cast<off_t>(static_cast<uint64_t>(count) * stride_), POSIX_FADV_WILLNEED);
  }

 private:
  // The file's bytes from `at` on into the pieces, in order, Read_Pieces pieces a call at most.
  bool Read_Run(const iovec* pieces, std::size_t n, uint64_t at) {
    // Each writer reads on its own thread.
    thread_local std::vector<iovec> left;
    left.assign(pieces, pieces + n);
    iovec* v = left.data();
    while (n > 0) {
      const ssize_t got = ::preadv(fd_, v, static_cast<int>(std::min(n, Read_Pieces)), static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // an error, or the file ends before its rows
      at += static_cast<uint64_t>(got);
      Iov_Step(v, n, static_cast<std::size_t>(got));
    }
    return true;
  }

  int fd_;
  uint64_t offset_;
  std::size_t stride_;
};

Map_Writer_Gate writer_gate;

// Where a tile of a band goes: its files (begun by the cutter, the tile's header written),
// its width on the map and the bytes of each of its rows that the map fills.
struct Band_Tile {
  std::shared_ptr<File_Out> out, copies_out;
  std::string path;
  int64_t w = 0;
  std::size_t data_len = 0;
};

// A band of map rows for one writer: tile row h high, its stored rows from `first` (bottom
// row first unless top-down), the bytes [from, from + len) of each, and the tiles they fill,
// side by side.
struct Band_Work {
  int64_t first = 0, h = 0;
  bool top_down = false;
  std::size_t from = 0, len = 0;
  std::vector<Band_Tile> tiles;
};

// The work of half of a cut's band, as a task of the writer's work queue (one thread of its
// own). The tiles of a band are cut side by side, each writer taking half of them: it reads a
// run of rows of its half of the band straight into one batch for each of its tiles, makes the
// rows of copy 1 from each batch and writes it, run after run, and at the band's end makes and
// writes each tile's smaller copies. The writers need nothing of each other; the cutter follows
// the rows they have done. A writer's memory is used by one task at a time: the cutter gives
// the next band once both halves are done.
class Tile_Writer {
 public:
  // Runs of `batch_rows` rows of row_len bytes; rows below the map are written from `zeros`.
  // `done` is notified (under `done_mutex`) as rows are done.
  Tile_Writer(int index, Row_Source& source, int64_t ts, std::size_t row_len, unsigned bytes_pp,
              const uint8_t* colour_table, const uint8_t* zeros, std::mutex& done_mutex,
              std::condition_variable& done)
      : index_(index),
        source_(source),
        ts_(ts),
        row_len_(row_len),
        batch_rows_(std::min<int64_t>(32, ts)),
        bytes_pp_(bytes_pp),
        colour_table_(colour_table),
        zeros_(zeros),
        done_mutex_(done_mutex),
        done_(done) {}
  Tile_Writer(const Tile_Writer&) = delete;
  Tile_Writer& operator=(const Tile_Writer&) = delete;

  // Under the cutter's done_mutex, before the band's task is queued: a band to cut; the one
  // before is done.
  void Give(Band_Work work) {
    work_ = std::move(work);
    rows_done_ = 0;
    band_done_ = false;
  }
  // Before the queue's threads are waited for: a band in hand is dropped (its reads end), and
  // its files are removed as the cutter's failed ones are.
  void Drop() {
    dropped_ = true;
    const std::lock_guard lock(done_mutex_);
    ending_ = true;
  }
  // The queue's task: the band given last is cut. false when it failed or was dropped.
  bool Band_Task() {
    if (writer_gate) writer_gate(index_);
    Band_Work work;
    {
      const std::lock_guard lock(done_mutex_);
      if (ending_) return false;
      work = std::move(work_);
    }
    unreadable_ = false;
    const bool ok = Cut(work);
    const int err = errno;
    // What is left of a band not done (its files) goes here, before the cutter hears of it.
    work = {};
    const std::lock_guard lock(done_mutex_);
    if (!ok && !ending_ && !unreadable_) {
      failed_ = true;
      failed_path_ = path_;
      failed_errno_ = err;
    }
    band_done_ = ok;
    ended_ = !ok;
    done_.notify_all();
    return ok;
  }
  // Under done_mutex: the rows of the band given last that are written, whether it is done,
  // and whether a write failed.
  int64_t Rows_Done() const { return rows_done_; }
  bool Band_Done() const { return band_done_; }
  bool Failed() const { return failed_; }
  // The tile that could not be written, and why.
  const std::string& Failed_Path() const { return failed_path_; }
  int Failed_Errno() const { return failed_errno_; }

 private:
  // The batches and copies of `tiles` tiles, from one block of memory on large pages: fresh
  // small pages cost a fault each, which on virtual machines costs more than the rows they hold.
  void Room_For(std::size_t tiles) {
    if (tiles <= copies_.size()) return;
    const std::size_t batch = static_cast<std::size_t>(batch_rows_) * row_len_;
    const std::size_t copies = Tile_Copies::File_Bytes(bytes_pp_, static_cast<int32_t>(ts_));
    const std::size_t each = (batch + copies + 63) / 64 * 64;
    copies_.clear();
    block_.reset(new uint8_t[each * tiles]);
    Large_Pages_Advise(block_.get(), each * tiles);
    batches_.clear();
    clear_from_.assign(tiles, 0);
    for (std::size_t i = 0; i < tiles; ++i) {
      uint8_t* at = block_.get() + i * each;
      batches_.push_back(at);
      copies_.push_back(std::make_unique<Tile_Copies>(bytes_pp_, colour_table_, static_cast<int32_t>(ts_), at + batch));
    }
  }
  // false when a write failed (its tile named) or the band was dropped.
  bool Cut(Band_Work& work) {
    const std::size_t n_tiles = work.tiles.size();
    Room_For(n_tiles);
    for (std::size_t i = 0; i < n_tiles; ++i) {
      Band_Tile& t = work.tiles[i];
      path_ = t.path;
      // Only the ends of the rows a narrower tile leaves are cleared.
      if (t.data_len < row_len_ && clear_from_[i] != t.data_len) {
        for (int64_t k = 0; k < batch_rows_; ++k)
          std::memset(batches_[i] + static_cast<std::size_t>(k) * row_len_ + t.data_len, 0, row_len_ - t.data_len);
      }
      clear_from_[i] = t.data_len;
      copies_[i]->Begin(t.w, work.h);
      // The file holds the tile bottom row first: the rows below the map come first.
      zero_rows_.assign(static_cast<std::size_t>(ts_ - work.h), iovec{const_cast<uint8_t*>(zeros_), row_len_});
      if (!zero_rows_.empty() && !t.out->Write_V(zero_rows_.data(), static_cast<int>(zero_rows_.size()))) return false;
    }
    // Tile rows `top` down to `bottom` a run, the tile's file order; a run ends on an even tile
    // row, so that the two rows of a block of copy 1 are in it. Batch row k holds tile row top - k.
    for (int64_t top = work.h - 1; top >= 0;) {
      if (Dropped()) return false;
      const int64_t low = std::max<int64_t>(top - batch_rows_ + 1, 0);
      const int64_t bottom = low + low % 2;
      const int64_t n = top - bottom + 1;
      const int64_t first_stored = work.top_down ? bottom : work.h - 1 - top;
      pieces_.clear();
      for (int64_t i = 0; i < n; ++i) {
        const int64_t t = work.top_down ? bottom + i : top - i;
        const auto k = static_cast<std::size_t>(top - t);
        for (std::size_t j = 0; j < n_tiles; ++j) pieces_.push_back({batches_[j] + k * row_len_, work.tiles[j].data_len});
      }
      if (!source_.Read(work.first + first_stored, n, work.from, work.len, pieces_.data(), static_cast<int>(n_tiles),
                        dropped_)) {
        unreadable_ = !dropped_;
        return false;
      }
      for (std::size_t j = 0; j < n_tiles; ++j) {
        path_ = work.tiles[j].path;
        const uint8_t* const batch = batches_[j];
        copies_[j]->Rows_From(bottom, [&](int64_t y) { return batch + static_cast<std::size_t>(top - y) * row_len_; });
        if (!work.tiles[j].out->Write(batch, static_cast<std::size_t>(n) * row_len_)) return false;
      }
      {
        const std::lock_guard lock(done_mutex_);
        rows_done_ += n;
        done_.notify_all();
      }
      top = bottom - 1;
    }
    for (std::size_t j = 0; j < n_tiles; ++j) {
      Band_Tile& t = work.tiles[j];
      path_ = t.path;
      const bool ok = t.out->Commit();
      t.out.reset();
      if (!ok || (t.copies_out && !copies_[j]->Write(*t.copies_out))) return false;
      t.copies_out.reset();
    }
    return true;
  }
  bool Dropped() {
    const std::lock_guard lock(done_mutex_);
    return ending_;
  }
 public:
  // Under done_mutex: the writer stopped (a failed write, an unreadable map).
  bool Ended() const { return ended_; }

 private:
  const int index_;
  Row_Source& source_;
  const int64_t ts_;
  const std::size_t row_len_;
  const int64_t batch_rows_;
  const unsigned bytes_pp_;
  const uint8_t* const colour_table_;
  const uint8_t* const zeros_;
  std::mutex& done_mutex_;
  std::condition_variable& done_;
  // The writer's own.
  std::unique_ptr<uint8_t[]> block_;
  std::vector<uint8_t*> batches_;
  std::vector<std::size_t> clear_from_;  // each batch's rows are zero from this byte on
  std::vector<std::unique_ptr<Tile_Copies>> copies_;
  std::vector<iovec> pieces_, zero_rows_;
  std::string path_;  // of the tile in hand
  bool unreadable_ = false;
  std::atomic<bool> dropped_{false};  // the band in hand is dropped: its reads end
  // Under done_mutex.
  Band_Work work_;
  int64_t rows_done_ = 0;
  bool band_done_ = true, ending_ = false, failed_ = false, ended_ = false;
  std::string failed_path_;
  int failed_errno_ = 0;
};

// The most bytes of map rows held at once: a band of tile rows as wide as the map, or, for a
// map wider than that allows, as many columns of tiles as fit (at least one).
std::size_t Band_Bytes = std::size_t{128} << 20;

}  // namespace

void Map_Cut_Band_Bytes(std::size_t bytes) { Band_Bytes = bytes; }
void Map_Cut_Read_Pieces(std::size_t pieces) { Read_Pieces = std::clamp<std::size_t>(pieces, 1, IOV_MAX); }
void Map_Cut_Writer_Gate(Map_Writer_Gate gate) { writer_gate = std::move(gate); }

namespace {

// Both cutters. Tiles are cut row of tiles by row of tiles, left to right, the tiles of a
// band side by side, half of them by each writer: the map is read once, in order, each run of
// rows going straight to the tiles it belongs to. Each tile is written once, a run at a time,
// and its reduced copies made from the same rows.
bool Map_Tiles_Cut(Progress_Owner& owner, unsigned bytes_pp, int32_t width, int32_t height, Row_Source& source, const T_Bmp_File_Header& fh, const T_Bmp_Info_Header& ih,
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
  // Rows below the map come from one row of zeros.
  const std::vector<uint8_t> zeros(tile_row_len, 0);
  const std::size_t tile_bytes = static_cast<std::size_t>(ts) * static_cast<std::size_t>(ts) * bytes_pp;
  // The tiles of a group are written side by side, each with its files open: at most
  // Group_Most of them, well within the files a process may hold open.
  constexpr int64_t Group_Most = 64;
  const int64_t group = std::clamp<int64_t>(static_cast<int64_t>(Band_Bytes / std::max<std::size_t>(tile_bytes, 1)),
                                            1, std::min(columns, Group_Most));
  const bool copies = Tile_Level_Count(cut.Tile_Size) > 0;
  std::mutex done_mutex;
  std::condition_variable done;
  std::array<std::unique_ptr<Tile_Writer>, 2> writers;
  for (std::size_t i = 0; i < writers.size(); ++i)
    writers[i] = std::make_unique<Tile_Writer>(static_cast<int>(i), source, ts, tile_row_len, bytes_pp, colour_table,
                                               zeros.data(), done_mutex, done);
  // Each writer's halves of the bands, in turn, as the tasks of a queue of its own with one
  // thread: a writer's memory stays with one thread. After the writers: the threads end
  // before what their work uses goes. A writer's failure is its own to say (the cutter looks
  // at it): the other writer's half still begins, and sees the drop.
  using Band_Queue = Work_Queue<int>;
  std::array<std::unique_ptr<Band_Queue>, 2> queues;
  for (std::size_t i = 0; i < queues.size(); ++i)
    queues[i] = std::make_unique<Band_Queue>(1, [&writer = *writers[i]](const int&) {
      writer.Band_Task();
      return true;
    });
  // On every way out: a band in hand is dropped, so that the wait for it is short, and a half
  // not begun yet begins and ends at once.
  struct Drop_Bands {
    std::array<std::unique_ptr<Tile_Writer>, 2>& writers;
    std::array<std::unique_ptr<Band_Queue>, 2>& queues;
    ~Drop_Bands() {
      for (const auto& w : writers) w->Drop();
      for (const auto& q : queues) q->Finish();
    }
  } drop_bands{writers, queues};
  // After a writer stopped: why, said as the cutter's own failures are.
  const auto writer_stopped = [&] {
    const std::lock_guard lock(done_mutex);
    for (const auto& w : writers)
      if (w->Failed()) {
        tile_write_failure = {w->Failed_Path().substr(0, w->Failed_Path().rfind('/')), w->Failed_Errno()};
        return false;
      }
    tile_write_failure = {};  // the map could not be read: not a fault of the folder
    return false;
  };
  int64_t tile_no = 0;
  // The percentage shows once it has changed and another Shown_Step bytes of rows are taken:
  // a large band moves on the screen, a small one costs no more paints.
  constexpr int64_t Shown_Step = int64_t{4} << 20;
  constexpr auto Stop_Look = std::chrono::milliseconds(20);
  // The first band is asked of the disk at once; each next one as the one before begins.
  source.Ahead(top_down ? 0 : rows_total - std::min(ts, rows_total), std::min(ts, rows_total));
  for (int64_t r = 0; r < tile_rows; ++r) {
    const int64_t h = std::min(ts, rows_total - r * ts);
    const int64_t first = top_down ? r * ts : rows_total - r * ts - h;
    for (int64_t c0 = 0; c0 < columns; c0 += group) {
      const int64_t c1 = std::min(columns, c0 + group);
      std::vector<Band_Tile> tiles;
      for (int64_t c = c0; c < c1; ++c) {
        if (owner.Stop_Asked()) return false;
        owner.Set_Percent("0%");
        owner.Set_Count(" " + std::to_string(++tile_no));
        owner.Repaint();
        if (c == 0 && wanted) wanted(r * ts, h);
        Band_Tile t;
        t.w = std::min(ts, width - c * ts);
        t.data_len = static_cast<std::size_t>(t.w) * bytes_pp;
        const std::string suffix = Tile_Suffix_Of(static_cast<int32_t>(c), static_cast<int32_t>(r));
        t.path = Map_Tile_File(suffix);
        t.out = std::make_shared<File_Out>();
        if (!t.out->Begin_In_Place(t.path)) return Tile_Write_Failed(t.path);
        Tiles_Cut().insert(t.path);
        if (!t.out->Write(head.data(), head.size())) return Tile_Write_Failed(t.path);
        if (copies) {
          t.copies_out = std::make_shared<File_Out>();
          const std::string copies_path = Map_Tile_Copies_File(suffix);
          if (!t.copies_out->Begin_In_Place(copies_path)) return Tile_Write_Failed(copies_path);
          Tiles_Cut().insert(copies_path);
        }
        tiles.push_back(std::move(t));
      }
      if (c1 < columns || r + 1 < tile_rows) {
        const int64_t next_r = c1 < columns ? r : r + 1;
        const int64_t next_h = std::min(ts, rows_total - next_r * ts);
        if (next_r != r) source.Ahead(top_down ? next_r * ts : rows_total - next_r * ts - next_h, next_h);
      }
      // Half of the band's tiles to each writer, the first half to writer 0: each reads one
      // piece of each row.
      const auto half = static_cast<std::ptrdiff_t>((tiles.size() + 1) / 2);
      std::array<Band_Work, 2> work;
      for (std::size_t w = 0; w < 2; ++w) {
        Band_Work& b = work[w];
        b.first = first;
        b.h = h;
        b.top_down = top_down;
        const auto from = w == 0 ? tiles.begin() : tiles.begin() + half;
        const auto to = w == 0 ? tiles.begin() + half : tiles.end();
        b.from = static_cast<std::size_t>((c0 + (from - tiles.begin())) * ts) * bytes_pp;
        for (auto it = from; it != to; ++it) {
          b.len += it->data_len;
          b.tiles.push_back(std::move(*it));
        }
      }
      const bool both = !work[1].tiles.empty();
      int64_t shown = 0, shown_at = 0;
      auto looked = std::chrono::steady_clock::now();
      const auto span = static_cast<int64_t>(work[0].len + work[1].len);
      {
        {
          const std::lock_guard lock(done_mutex);
          writers[0]->Give(std::move(work[0]));
          if (both) writers[1]->Give(std::move(work[1]));
        }
        queues[0]->Add(0);
        if (both) queues[1]->Add(0);
        std::unique_lock lock(done_mutex);
        for (;;) {
          // The stop is looked at as the percentage shows every few megabytes, and between, at
          // least every Stop_Look: rows read from a slow disk may take long to come that far.
          const bool woken = done.wait_for(lock, Stop_Look, [&] {
            const int64_t rows = std::min(writers[0]->Rows_Done(), both ? writers[1]->Rows_Done() : h);
            return writers[0]->Ended() || writers[1]->Ended() ||
                   (writers[0]->Band_Done() && (!both || writers[1]->Band_Done())) || rows / step > shown / step;
          });
          if (std::chrono::steady_clock::now() - looked >= Stop_Look) {
            lock.unlock();
            if (owner.Stop_Asked()) return false;
            looked = std::chrono::steady_clock::now();
            lock.lock();
          }
          if (!woken) continue;
          if (writers[0]->Ended() || writers[1]->Ended()) {
            lock.unlock();
            return writer_stopped();
          }
          const int64_t rows = std::min(writers[0]->Rows_Done(), both ? writers[1]->Rows_Done() : h);
          const bool band_done = writers[0]->Band_Done() && (!both || writers[1]->Band_Done());
          // The percentage counts the band's rows written by both writers, each step shown.
          lock.unlock();
          for (int64_t at = (shown / step + 1) * step; at <= rows; at += step) {
            owner.Set_Percent(std::to_string(Round_Sym(static_cast<double>(at) * 100.0 / ts)) + "%");
            if (at * span >= shown_at + Shown_Step) {
              if (owner.Stop_Asked()) return false;
              looked = std::chrono::steady_clock::now();
              owner.Repaint();
              shown_at = at * span;
            }
          }
          shown = rows;
          lock.lock();
          if (band_done) break;
        }
      }
    }
  }
  return true;
}

}  // namespace

bool Map_Tiles_Cut_8(Progress_Owner& owner, int32_t width, int32_t stride, int32_t height, const uint8_t* pixels,
                     const T_Bmp_File_Header& tile_file_header, const T_Bmp_Info_Header& tile_info_header,
                     const std::array<uint8_t, 1024>& colour_table, const Map_Rows_Wanted& wanted) {
  Block_Rows rows(pixels, static_cast<std::size_t>(stride));
  return Map_Tiles_Cut(owner, 1, width, height, rows, tile_file_header, tile_info_header,
                       colour_table.data(), wanted, {St.Tile_Size, St.Language == "US"});
}

bool Map_Tiles_Cut_24(Progress_Owner& owner, int32_t width, int32_t stride, int32_t height, const uint8_t* pixels,
                      const T_Bmp_File_Header& tile_file_header, const T_Bmp_Info_Header& tile_info_header,
                      const Map_Rows_Wanted& wanted) {
  Block_Rows rows(pixels, static_cast<std::size_t>(stride));
  return Map_Tiles_Cut(owner, 3, width, height, rows, tile_file_header, tile_info_header, nullptr, wanted,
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
  const int32_t height = info.Pixels.Top_Down ? -info.Pixels.Rows : info.Pixels.Rows;
  File_Rows rows(map.Fd(), info.Pixels.Offset, info.Pixels.Stride);
  const bool ok = Map_Tiles_Cut(owner, bits / 8, info.Pixels.Width, height, rows, tile_fh, tile_ih,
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
