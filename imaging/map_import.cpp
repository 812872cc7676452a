#include "imaging/map_import.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "core/file_format.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "imaging/file_io.h"
#include "platform/files.h"
#include "platform/ui/stand_out.h"
#include "platform/ui/ui.h"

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

// The colours of an 8-bit tile's table as Stand_Out reads pixels.
std::array<uint32_t, 256> Table_Colours(const uint8_t* colour_table) {
  std::array<uint32_t, 256> c{};
  for (std::size_t i = 0; i < 256; ++i) {
    const uint8_t* t = colour_table + 4 * i;  // blue, green, red, 0
    c[i] = t[0] | static_cast<uint32_t>(t[1]) << 8 | static_cast<uint32_t>(t[2]) << 16;
  }
  return c;
}

uint32_t Pixel_24(const uint8_t* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16; }

// Where a tile's rows lie in the mapped map.
struct Tile_Rows {
  const uint8_t* Pixels = nullptr;
  int64_t Stride = 0, Rows_Total = 0, First = 0, X_Bytes = 0;
  bool Top_Down = false;
  // Tile row y (from the top).
  const uint8_t* operator()(int64_t y) const {
    const int64_t map_y = First + y;
    const int64_t stored = Top_Down ? map_y : Rows_Total - 1 - map_y;
    return Pixels + stored * Stride + X_Bytes;
  }
};

// The reduced copies of a tile, in the one file they share. Copy 1 is made from the tile and
// each smaller copy from the one before it, every block through Stand_Out. Beside the
// pixels a copy shows, the map's own mean of each block is carried down (in memory only):
// the ground of every copy is the mean of the map, not of the lines a finer copy kept.
class Tile_Copies {
 public:
  Tile_Copies(int32_t tile_size, unsigned bytes_pp, const uint8_t* colour_table, const Palette_Nearest* palette)
      : bpp_(bytes_pp), levels_(Tile_Level_Count(tile_size)), palette_(palette) {
    if (colour_table) colours_ = Table_Colours(colour_table);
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
  }

  int32_t Levels() const { return levels_; }

  // Makes every copy of a tile whose part of the map is w x h pixels, row y at row(y).
  void Make(int64_t w, int64_t h, const Tile_Rows& row) {
    w_ = w, h_ = h;
    Clear();
    if (levels_ == 0) return;
    Level_One(row);
    for (int32_t level = 2; level <= levels_; ++level) Level_Down(level);
  }

  bool Write(const std::string& suffix) {
    if (levels_ == 0) return true;
    File_Out out;
    return out.Begin_In_Place(Map_Tile_Copies_File(suffix)) && out.Write(file_.data(), file_.size()) && out.Commit();
  }

 private:
  struct Copy {
    int32_t Side = 0;
    std::size_t Start = 0, Pixels = 0, Row_Len = 0;
  };
  // A copy in memory: what it shows, the map's mean of each block, and (8 bits) the entries.
  struct Plane {
    int32_t W = 0, H = 0;
    std::vector<uint32_t> Shown, Mean;
    std::vector<uint8_t> Index;
    void Size(int32_t w, int32_t h, bool indexed) {
      W = w, H = h;
      Shown.resize(static_cast<std::size_t>(w) * h);
      Mean.resize(Shown.size());
      if (indexed) Index.resize(Shown.size());
    }
    const uint32_t* Row(int32_t y) const { return Shown.data() + static_cast<std::size_t>(y) * W; }
  };

  const Copy& Of(int32_t level) const { return copies_[static_cast<std::size_t>(level - 1)]; }
  // Row j (from the top) of copy `level`; rows are stored bottom-up.
  uint8_t* Row(int32_t level, int64_t j) {
    const Copy& c = Of(level);
    return file_.data() + c.Pixels + static_cast<std::size_t>(c.Side - 1 - j) * c.Row_Len;
  }
  int64_t Across(int32_t level) const { return Ceil_Div(w_, int64_t{1} << level); }
  int64_t Down(int32_t level) const { return Ceil_Div(h_, int64_t{1} << level); }

  // Only what this tile leaves unwritten is cleared: the blocks beyond the map and the ends
  // of the rows.
  void Clear() {
    for (int32_t level = 1; level <= levels_; ++level) {
      const Copy& c = Of(level);
      const std::size_t used = static_cast<std::size_t>(Across(level)) * bpp_;
      const int64_t down = Down(level);
      for (int64_t j = 0; j < c.Side; ++j) {
        uint8_t* r = Row(level, j);
        if (j < down)
          std::memset(r + used, 0, c.Row_Len - used);
        else
          std::memset(r, 0, c.Row_Len);
      }
    }
  }

  // Block (i, j) of `out` shows `pick` (a line's pixel of `shown`, `index` its entries) or
  // the ground `mean`.
  template <class Shown_At, class Index_At>
  void Put(Plane& out, uint8_t* file_row, int32_t i, int32_t j, const Stand_Out_Pick& pick, uint32_t mean,
           const Shown_At& shown, const Index_At& index, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    const std::size_t at = static_cast<std::size_t>(j) * out.W + i;
    out.Mean[at] = mean;
    if (bpp_ == 3) {
      const uint32_t v = pick.Line ? shown(pick.Y)[pick.X] : mean;
      out.Shown[at] = v;
      std::memcpy(file_row + 3 * static_cast<std::size_t>(i), &v, 3);
      return;
    }
    uint8_t e;
    if (pick.Line) {
      e = index(pick.Y)[pick.X];
    } else {
      uint8_t own[4];
      int n = 0;
      for (int32_t y = y0; y < y1 && n < 4; ++y)
        for (int32_t x = x0; x < x1 && n < 4; ++x) own[n++] = index(y)[x];
      e = palette_->Nearest(mean, own, n);
    }
    out.Index[at] = e;
    out.Shown[at] = colours_[e];
    file_row[i] = e;
  }

  // Per-channel sums of each block of a row of blocks, for the block's mean and for the mean
  // around it (its ring of two pixels is the eight blocks around it).
  struct Block_Sums {
    std::vector<uint32_t> C0, C1, C2, N;
    std::vector<uint32_t> H0, H1, H2, HN;  // of each block and its left and right neighbours
  };

  // Copy `level` of w x h from the picture it halves: what it shows (`shown`), the map's means
  // (`means`) and, in 8 bits, its entries (`index`), row by row; prepare(j) is called before
  // the rows of block row j and the rings around it are read.
  template <class Shown_At, class Mean_At, class Index_At, class Prepare>
  void Make_Level(int32_t level, int32_t w, int32_t h, const Shown_At& shown, const Mean_At& means,
                  const Index_At& index, const Prepare& prepare) {
    Plane& out = planes_[(level - 1) % 2];
    out.Size(static_cast<int32_t>(Across(level)), static_cast<int32_t>(Down(level)), bpp_ == 1);
    int32_t tag[3] = {-1, -1, -1};
    for (Block_Sums& s : sums_)
      for (std::vector<uint32_t>* v : {&s.C0, &s.C1, &s.C2, &s.N, &s.H0, &s.H1, &s.H2, &s.HN})
        v->resize(static_cast<std::size_t>(out.W));
    auto sums_of = [&](int32_t jj) -> const Block_Sums& {
      Block_Sums& s = sums_[jj % 3];
      if (tag[jj % 3] == jj) return s;
      tag[jj % 3] = jj;
      std::fill(s.C0.begin(), s.C0.end(), 0u);
      std::fill(s.C1.begin(), s.C1.end(), 0u);
      std::fill(s.C2.begin(), s.C2.end(), 0u);
      std::fill(s.N.begin(), s.N.end(), 0u);
      for (int32_t y = 2 * jj; y < std::min(2 * jj + 2, h); ++y) {
        const uint32_t* r = means(y);
        for (int32_t x = 0; x < w; ++x) {
          const auto i = static_cast<std::size_t>(x >> 1);
          const uint32_t p = r[x];
          s.C0[i] += p & 255, s.C1[i] += p >> 8 & 255, s.C2[i] += p >> 16 & 255, ++s.N[i];
        }
      }
      const std::size_t last = s.C0.size() - 1;
      for (std::size_t i = 0; i <= last; ++i) {
        const std::size_t l = i > 0 ? i - 1 : i, r = std::min(i + 1, last);
        s.H0[i] = s.C0[i] + (l < i ? s.C0[l] : 0) + (r > i ? s.C0[r] : 0);
        s.H1[i] = s.C1[i] + (l < i ? s.C1[l] : 0) + (r > i ? s.C1[r] : 0);
        s.H2[i] = s.C2[i] + (l < i ? s.C2[l] : 0) + (r > i ? s.C2[r] : 0);
        s.HN[i] = s.N[i] + (l < i ? s.N[l] : 0) + (r > i ? s.N[r] : 0);
      }
      return s;
    };
    for (int32_t j = 0; j < out.H; ++j) {
      prepare(j);
      const int32_t y0 = 2 * j, y1 = std::min(y0 + 2, h);
      const Block_Sums& here = sums_of(j);
      const Block_Sums* above = j > 0 ? &sums_of(j - 1) : nullptr;
      const Block_Sums* below = j + 1 < out.H ? &sums_of(j + 1) : nullptr;
      const uint32_t* a = shown(y0);
      const uint32_t* b = y1 - y0 == 2 ? shown(y0 + 1) : nullptr;
      uint8_t* file_row = Row(level, j);
      for (int32_t i = 0; i < out.W; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const int32_t x0 = 2 * i, x1 = std::min(x0 + 2, w);
        Channel_Sums block;
        block.C0 = here.C0[k], block.C1 = here.C1[k], block.C2 = here.C2[k], block.N = here.N[k];
        const uint32_t mean = block.Mean();
        bool any;
        if (b && x1 - x0 == 2) {
          any = !Stand_Out_None_Of_Four(a[x0], a[x0 + 1], b[x0], b[x0 + 1], mean);
        } else {
          any = false;
          for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) any = any || Colour_Distance(shown(y)[x], mean) >= Stand_Out_Contrast;
        }
        Stand_Out_Pick pick;
        if (any) {
          Channel_Sums around;
          for (const Block_Sums* s : {above, &here, below})
            if (s) around.C0 += s->H0[k], around.C1 += s->H1[k], around.C2 += s->H2[k], around.N += s->HN[k];
          pick = Stand_Out_Judged(shown, w, h, x0, x1, y0, y1, around.Mean());
        } else if (level == 1 && bpp_ == 1 && b && x1 - x0 == 2) {
          // A flat block of one entry keeps it (its mean is that entry's colour).
          const uint8_t* ia = index(y0) + x0;
          const uint8_t* ib = index(y0 + 1) + x0;
          if (ia[0] == ia[1] && ia[0] == ib[0] && ia[0] == ib[1]) {
            const std::size_t at = static_cast<std::size_t>(j) * out.W + k;
            out.Mean[at] = mean;
            out.Index[at] = ia[0];
            out.Shown[at] = colours_[ia[0]];
            file_row[i] = ia[0];
            continue;
          }
        }
        Put(out, file_row, i, j, pick, mean, shown, index, x0, x1, y0, y1);
      }
    }
  }

  // Copy 1 from the tile's rows, converted as they are reached and kept eight at a time (a
  // block's two and the rings of two rows above and below it).
  void Level_One(const Tile_Rows& tile_row) {
    const auto w = static_cast<int32_t>(w_), h = static_cast<int32_t>(h_);
    ring_.resize(8 * static_cast<std::size_t>(w));
    int32_t tag[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    auto shown = [&](int32_t y) -> const uint32_t* {
      uint32_t* r = ring_.data() + static_cast<std::size_t>(y & 7) * w;
      if (tag[y & 7] != y) {
        tag[y & 7] = y;
        const uint8_t* p = tile_row(y);
        if (bpp_ == 3) {
          for (int32_t x = 0; x < w; ++x) r[x] = Pixel_24(p + 3 * static_cast<std::size_t>(x));
        } else {
          for (int32_t x = 0; x < w; ++x) r[x] = colours_[p[x]];
        }
      }
      return r;
    };
    auto index = [&](int32_t y) { return tile_row(y); };
    Make_Level(1, w, h, shown, shown, index, [&](int32_t j) {
      for (int32_t y = std::max(2 * j - Stand_Out_Ring, 0); y < std::min(2 * j + 2 + Stand_Out_Ring, h); ++y) shown(y);
    });
  }

  // Copy `level` from the copy before it: its blocks judged against the map's means.
  void Level_Down(int32_t level) {
    const Plane& in = planes_[(level - 2) % 2];
    auto shown = [&in](int32_t y) { return in.Row(y); };
    auto means = [&in](int32_t y) { return in.Mean.data() + static_cast<std::size_t>(y) * in.W; };
    auto index = [&in](int32_t y) { return in.Index.data() + static_cast<std::size_t>(y) * in.W; };
    Make_Level(level, in.W, in.H, shown, means, index, [](int32_t) {});
  }

  unsigned bpp_;
  int32_t levels_;
  const Palette_Nearest* palette_;
  std::array<uint32_t, 256> colours_{};
  int64_t w_ = 0, h_ = 0;
  std::vector<Copy> copies_;
  std::vector<uint8_t> file_;
  std::vector<uint32_t> ring_;
  Plane planes_[2];
  Block_Sums sums_[3];
};

// Makes the tiles' copies on the other cores while the cut goes on. At most two tiles a
// worker wait their turn, so memory stays bounded; each worker keeps its own buffers.
class Copies_Pool {
 public:
  struct Job {
    int64_t W = 0, H = 0;
    Tile_Rows Rows;
    std::string Suffix;
    std::size_t Id = 0;
  };

  Copies_Pool(int32_t tile_size, unsigned bytes_pp, const uint8_t* colour_table) {
    if (colour_table) palette_.emplace(Table_Colours(colour_table));
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
      workers_.emplace_back([this, tile_size, bytes_pp, colour_table] {
        Tile_Copies copies(tile_size, bytes_pp, colour_table, palette_ ? &*palette_ : nullptr);
        Work(copies);
      });
    limit_ = 2 * n;
  }
  ~Copies_Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.clear();
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void Add(Job job) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < limit_; });
    job.Id = ended_.size();
    ended_.push_back(false);
    queue_.push_back(std::move(job));
    changed_.notify_all();
  }

  // Waits for the jobs in the order they were added, telling `shown` as each has ended (the
  // ones already done at once); false when a file could not be written (its path and errno
  // in failed_path, failed_errno).
  bool Finish(const std::function<void(int64_t done, int64_t all)>& shown, std::string& failed_path,
              int& failed_errno) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto all = static_cast<int64_t>(ended_.size());
    for (int64_t k = 0; k < all; ++k) {
      changed_.wait(lock, [this, k] { return ended_[static_cast<std::size_t>(k)]; });
      lock.unlock();
      shown(k + 1, all);
      lock.lock();
    }
    failed_path = failed_path_;
    failed_errno = failed_errno_;
    return failed_path_.empty();
  }

 private:
  void Work(Tile_Copies& copies) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      changed_.notify_all();
      lock.unlock();
      copies.Make(job.W, job.H, job.Rows);
      const bool ok = copies.Write(job.Suffix);
      const int err = errno;
      lock.lock();
      if (!ok && failed_path_.empty()) failed_path_ = Map_Tile_Copies_File(job.Suffix), failed_errno_ = err;
      ended_[job.Id] = true;
      changed_.notify_all();
    }
  }

  std::optional<Palette_Nearest> palette_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  std::size_t limit_ = 2;
  std::vector<bool> ended_;  // by job, in the order added
  bool stop_ = false;
  std::string failed_path_;
  int failed_errno_ = 0;
  std::vector<std::thread> workers_;
};

// Copies `n` rows of `len` bytes from the mapped map into the batch. The rows of a tile lie
// far apart in the map; read through the mapping, each page costs the processor a first
// touch that on virtual machines costs more than copying the page. The kernel reads them
// through its own mapping of the file's pages, in one call for the batch; where that call is
// refused (a sandbox), the rows are copied here.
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

}  // namespace

void Map_Rows_By_Kernel(bool on) { Rows_By_Kernel = on; }

namespace {

// Both cutters. Each tile goes to its file through a small batch of rows rather than a
// whole tile buffer, so memory stays at the mapped map; its reduced copies are made from
// the map on the other cores (Copies_Pool) while the next tiles are cut.
bool Map_Tiles_Cut(Progress_Owner& owner, unsigned bytes_pp, int32_t width, int32_t stride, int32_t height,
                   const uint8_t* pixels, const T_Bmp_File_Header& fh, const T_Bmp_Info_Header& ih,
                   const uint8_t* colour_table, const Map_Rows_Wanted& wanted) {
  const int64_t ts = St.Tile_Size;
  if (!Tile_Size_Usable(St.Tile_Size) || width <= 0 || height == 0 ||
      height == std::numeric_limits<int32_t>::min())
    return false;
  const bool top_down = height < 0;
  const int64_t rows_total = top_down ? -static_cast<int64_t>(height) : height;
  const int64_t columns = Ceil_Div(width, ts);
  const int64_t tile_rows = Ceil_Div(rows_total, ts);
  const int64_t step = bytes_pp == 1 ? 10 : 100;

  const std::string count = " " + std::to_string(columns * tile_rows);
  owner.Set_Title(St.Language == "US" ? "Creation of" + count + " temporary .bmp"
                                      : "Création de" + count + " .bmp temporaires");
  owner.Set_Percent("0%");
  owner.Set_Count("");
  Frame_Shown frame(owner);

  std::vector<uint8_t> head(fh.bfOffBits, 0);
  Bmp_Headers_Put(head.data(), fh, ih);
  if (colour_table) std::copy_n(colour_table, 1024, head.begin() + Bmp_Headers_Size);
  const std::size_t tile_row_len = ih.biSizeImage / static_cast<std::size_t>(ts);

  // Map row y (from the top) in the source block.
  auto row_ptr = [&](int64_t y) {
    const int64_t stored = top_down ? y : rows_total - 1 - y;
    return pixels + stored * static_cast<int64_t>(stride);
  };

  // Rows go through a batch of at most 32 tile rows in file order, written with one write.
  constexpr int64_t Batch_Rows = 32;
  std::vector<uint8_t> batch(static_cast<std::size_t>(Batch_Rows) * tile_row_len);
  // Rows below the map are written from one row of zeros; the ends of the rows right of it
  // are cleared in the batch only when a narrower tile needs more of them than are clear.
  const std::vector<uint8_t> zeros(tile_row_len, 0);
  std::size_t clear_from = tile_row_len;
  std::vector<iovec> pieces;
  std::vector<const uint8_t*> from;
  std::vector<uint8_t*> to;
  Row_Reader reader;
  std::optional<Copies_Pool> pool;
  if (Tile_Level_Count(St.Tile_Size) > 0) pool.emplace(St.Tile_Size, bytes_pp, colour_table);
  int64_t tile_no = 0;
  // Within a tile the percentage shows once it has changed and another Shown_Step bytes of
  // rows are taken: a large tile moves on the screen, a small one costs no more paints.
  constexpr int64_t Shown_Step = int64_t{4} << 20;
  int64_t shown_at = 0;
  for (int64_t c = 0; c < columns; ++c) {
    for (int64_t r = 0; r < tile_rows; ++r) {
      const int64_t x0 = c * ts;
      const auto w = static_cast<std::size_t>(std::min(ts, width - x0));
      const int64_t h = std::min(ts, rows_total - r * ts);
      owner.Set_Percent("0%");
      owner.Set_Count(" " + std::to_string(++tile_no));
      owner.Repaint();
      shown_at = 0;
      if (c == 0 && wanted) wanted(r * ts, h);

      File_Out out;
      const std::string suffix = Tile_Suffix_Of(static_cast<int32_t>(c), static_cast<int32_t>(r));
      const std::string path = Map_Tile_File(suffix);
      if (!out.Begin_In_Place(path)) return Tile_Write_Failed(path);
      Tiles_Cut().insert(path);
      if (!out.Write(head.data(), head.size())) return Tile_Write_Failed(path);
      const std::size_t data_len = w * bytes_pp;
      int64_t copied = 0;
      // File order is bottom-up: tile row t (from the top) is file row ts - 1 - t.
      for (int64_t top = ts - 1; top >= 0;) {
        const int64_t bottom = std::max<int64_t>(top - Batch_Rows + 1, 0) + (std::max<int64_t>(top - Batch_Rows + 1, 0) % 2);
        from.clear();
        to.clear();
        pieces.clear();
        if (data_len < clear_from) {
          for (int64_t i = 0; i < Batch_Rows; ++i)
            std::memset(batch.data() + static_cast<std::size_t>(i) * tile_row_len + data_len, 0,
                        clear_from - data_len);
          clear_from = data_len;
        }
        for (int64_t t = top; t >= bottom; --t) {
          uint8_t* dst = batch.data() + static_cast<std::size_t>(top - t) * tile_row_len;
          if (t >= h) {
            pieces.push_back({const_cast<uint8_t*>(zeros.data()), tile_row_len});
            continue;
          }
          pieces.push_back({dst, tile_row_len});
          from.push_back(row_ptr(r * ts + t) + x0 * bytes_pp);
          to.push_back(dst);
          // The percentage counts rows taken into the tile.
          if (++copied % step == 0) {
            owner.Set_Percent(std::to_string(Round_Sym(static_cast<double>(copied) * 100.0 / ts)) + "%");
            const int64_t taken = copied * static_cast<int64_t>(data_len);
            if (taken >= shown_at + Shown_Step) {
              owner.Repaint();
              shown_at = taken;
            }
          }
        }
        reader.Read(from.data(), to.data(), static_cast<int>(from.size()), data_len);
        if (!out.Write_V(pieces.data(), static_cast<int>(pieces.size()))) return Tile_Write_Failed(path);
        top = bottom - 1;
      }
      if (!out.Commit()) return Tile_Write_Failed(path);
      if (pool) {
        // The copies are read from the map itself, which stays mapped until they are made.
        Tiles_Cut().insert(Map_Tile_Copies_File(suffix));
        pool->Add({static_cast<int64_t>(w), h,
                   Tile_Rows{pixels, stride, rows_total, r * ts, x0 * bytes_pp, top_down}, suffix});
      }
    }
  }
  if (!pool) return true;
  std::string failed;
  int failed_errno = 0;
  const bool made = pool->Finish(
      [&](int64_t done, int64_t all) {
        // The last tiles' copies: the percentage goes on to their end.
        owner.Set_Percent(std::to_string(Round_Sym(static_cast<double>(done) * 100.0 / static_cast<double>(all))) + "%");
        owner.Repaint();
      },
      failed, failed_errno);
  if (made) return true;
  errno = failed_errno;
  return Tile_Write_Failed(failed);
}

}  // namespace

bool Map_Tiles_Cut_8(Progress_Owner& owner, int32_t width, int32_t stride, int32_t height, const uint8_t* pixels,
                     const T_Bmp_File_Header& tile_file_header, const T_Bmp_Info_Header& tile_info_header,
                     const std::array<uint8_t, 1024>& colour_table, const Map_Rows_Wanted& wanted) {
  return Map_Tiles_Cut(owner, 1, width, stride, height, pixels, tile_file_header, tile_info_header,
                       colour_table.data(), wanted);
}

bool Map_Tiles_Cut_24(Progress_Owner& owner, int32_t width, int32_t stride, int32_t height, const uint8_t* pixels,
                      const T_Bmp_File_Header& tile_file_header, const T_Bmp_Info_Header& tile_info_header,
                      const Map_Rows_Wanted& wanted) {
  return Map_Tiles_Cut(owner, 3, width, stride, height, pixels, tile_file_header, tile_info_header, nullptr, wanted);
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

void Tiles_Cut_Delete() {
  for (const std::string& t : Tiles_Cut()) ::unlink(t.c_str());
  Tiles_Cut().clear();
}

bool Map_Tile_Grid(const std::string& map_path, int32_t tile_size, int32_t& across, int32_t& down) {
  Mapped_File f;
  Map_Bmp_Info info;
  if (!f.Open(map_path) || Map_Bmp_Read_Headers(f.Bytes(), tile_size, info) != Bmp_Fault::None) return false;
  across = static_cast<int32_t>(Ceil_Div(info.Pixels.Width, tile_size));
  down = static_cast<int32_t>(Ceil_Div(info.Pixels.Rows, tile_size));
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

void Map_Bmp_Import(Progress_Owner& owner, const std::string& map_path, int16_t& err_flag) {
  Hourglass hourglass;
  err_flag = 0;
  Mapped_File map;
  Map_Bmp_Info info;
  tile_write_failure = {};
  if (!map.Open(map_path) || Map_Bmp_Read_Headers(map.Bytes(), St.Tile_Size, info) != Bmp_Fault::None) {
    err_flag = 1;
    return;
  }
  Make_Dirs(Temp_Dir());
  T_Bmp_File_Header tile_fh;
  T_Bmp_Info_Header tile_ih;
  const unsigned bits = info.Info.biBitCount;
  Map_Tile_Headers_Make(bits, St.Tile_Size, tile_fh, tile_ih);
  const uint8_t* pixels = map.Bytes().data() + info.Pixels.Offset;
  const auto stride = static_cast<int32_t>(info.Pixels.Stride);
  const int32_t height = info.Pixels.Top_Down ? -info.Pixels.Rows : info.Pixels.Rows;
  // Each band of pixel rows at once, as its first tile begins: the cut's progress shows before
  // a large map is read in.
  const Map_Rows_Wanted wanted = [&](int64_t first, int64_t count) {
    const int64_t rows = info.Pixels.Rows;
    const int64_t stored = info.Pixels.Top_Down ? first : rows - first - count;
    map.Populate(static_cast<std::size_t>(info.Pixels.Offset + static_cast<uint64_t>(stored) * info.Pixels.Stride),
                 static_cast<std::size_t>(static_cast<uint64_t>(count) * info.Pixels.Stride));
  };
  const bool ok = bits == 8 ? Map_Tiles_Cut_8(owner, info.Pixels.Width, stride, height, pixels, tile_fh, tile_ih,
                                              info.Colour_Table, wanted)
                            : Map_Tiles_Cut_24(owner, info.Pixels.Width, stride, height, pixels, tile_fh, tile_ih,
                                               wanted);
  if (!ok) err_flag = 1;
}

}  // namespace vx
