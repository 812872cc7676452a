// The project file reader. It fills a fresh project and swaps it in only when the whole file
// was read, so a damaged file leaves the open project as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "core/file_format.h"
#include "core/large_pages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/project_copy.h"
#include "core/project_file.h"
#include "core/project_paths.h"
#include "core/state.h"
#include "core/text_records.h"
#include "core/utils.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "platform/work_queue.h"

namespace vx {
namespace {

Preview_Sink preview_sink;
Read_Progress_Sink read_progress_sink;

// Slots of deleted points are gone after compaction; what record 0100 says about them only
// sets the capacity that later additions fill before the array takes a growth step. That
// room is allocated as points are added, not at the read, and a damaged count is capped.
constexpr int32_t Point_Spare_Max = 1 << 16;

using Calibration = T_Cal_Derived;

// A vertex line as the writer makes it: the record column, then two plain decimals within
// the pixel range, and nothing after them. The general reading gives the same values for it;
// every other line is left to that reading, which says what is wrong with it.
bool Plain_Point(std::string_view line, double& x, double& y) {
  if (line.size() < 4 || std::memchr(line.data(), Line_Damage_Byte, 4)) return false;
  const char* p = line.data() + 4;
  const char* end = line.data() + line.size();
  while (p < end && *p == ' ') ++p;
  if (!Plain_Decimal(p, end, x)) return false;
  while (p < end && *p == ' ') ++p;
  if (!Plain_Decimal(p, end, y)) return false;
  while (p < end && *p == ' ') ++p;
  return p == end && Pixel_Fits(x) && Pixel_Fits(y);
}

// Any other vertex line the reading takes: the record column, then two number fields as
// the general reading takes them (no NUL byte in the line, each field whole and finite, a
// double a file may carry, a pixel position), and no field after them. false for every line
// that reading refuses; it then says what is wrong.
bool General_Point(std::string_view line, double& x, double& y) {
  if (line.find(Line_Damage_Byte) != std::string_view::npos) return false;
  std::size_t pos = 4;
  double v[2];
  for (double& out : v) {
    const std::string_view f = Next_Field(line, pos);
    if (Val_Text_Not_Finite(f) || Number_Field_Damaged(f)) return false;
    out = Val(f);
    if (!File_Double_Fits(out)) return false;
  }
  if (!Pixel_Fits(v[0]) || !Pixel_Fits(v[1]) || !Next_Field(line, pos).empty()) return false;
  x = v[0];
  y = v[1];
  return true;
}

bool Point_Line(std::string_view line, double& x, double& y) {
  return Plain_Point(line, x, y) || General_Point(line, x, y);
}

// The vertex line from `p` (up to its line feed, or `end`), read in one pass where it is a
// line Plain_Point takes: its values, and where the next line begins. nullptr for any other
// line, which the general reading then takes.
const char* Plain_Point_Line(const char* p, const char* end, double& x, double& y) {
  // The record column: four bytes of the line, no NUL among them.
  if (end - p < 4) return nullptr;
  for (int i = 0; i < 4; ++i)
    if (p[i] == '\n' || p[i] == Line_Damage_Byte) return nullptr;
  p += 4;
  while (p < end && *p == ' ') ++p;
  if (!Plain_Decimal_Head(p, end, x) || p == end || *p != ' ') return nullptr;
  while (p < end && *p == ' ') ++p;
  if (!Plain_Decimal_Head(p, end, y)) return nullptr;
  while (p < end && *p == ' ') ++p;
  // Only the CRs of the line end may follow.
  while (p < end && *p == '\r') ++p;
  if (p < end && *p++ != '\n') return nullptr;
  return Pixel_Fits(x) && Pixel_Fits(y) ? p : nullptr;
}

// A class cell's line as the writer makes it: the record column, then five integers of plain
// digits (a minus sign before the first four perhaps) separated by blanks, the four keys
// within 16 bits and the class within 0..255, and nothing after but blanks. The general
// reading gives the same values for it; every other line is left to that reading, which says
// what is wrong with it.
bool Plain_Class_Cell(std::string_view line, T_Class_Cell& c) {
  if (line.size() < 4 || std::memchr(line.data(), Line_Damage_Byte, 4)) return false;
  const char* p = line.data() + 4;
  const char* const end = line.data() + line.size();
  int32_t v[5];
  for (int32_t& out : v) {
    while (p < end && *p == ' ') ++p;
    const bool neg = p < end && *p == '-';
    p += neg ? 1 : 0;
    const char* const digits = p;
    int32_t n = 0;
    // Six digits at most: a longer field is no key, and the general reading says why.
    while (p < end && p - digits < 6 && static_cast<unsigned char>(*p - '0') < 10) n = n * 10 + (*p++ - '0');
    if (p == digits || (p < end && *p != ' ')) return false;
    out = neg ? -n : n;
  }
  while (p < end && *p == ' ') ++p;
  if (p != end) return false;
  for (int k = 0; k < 4; ++k)
    if (v[k] < INT16_MIN || v[k] > INT16_MAX) return false;
  if (v[4] < 0 || v[4] > UINT8_MAX) return false;
  c.Key = {static_cast<int16_t>(v[0]), static_cast<int16_t>(v[1]), static_cast<int16_t>(v[2]), static_cast<int16_t>(v[3])};
  c.Class = static_cast<uint8_t>(v[4]);
  return true;
}

// The room reserved for a large array in large pages (see Large_Pages_Advise).
template <typename T>
void Large_Pages(Arr1<T>& arr, int32_t reserved) {
  if (reserved <= 0) return;
  arr.Redim_Preserve(0);
  Large_Pages_Advise(&arr[0], (static_cast<std::size_t>(reserved) + 1) * sizeof(T));
}

// The pages of a read's large arrays made present on another core while this one parses:
// the first touch of fresh memory, the system clearing it and mapping it, otherwise costs
// about as much as the parsing. Each range is made present in order, at most Ahead bytes
// past where the reader has come, so that room a file announces but does not fill costs
// little. Contents are never touched: the reader writes its elements as before.
class Pages_Ahead {
 public:
  static constexpr std::size_t Ahead = std::size_t{48} << 20, Batch = std::size_t{16} << 20,
                               Lead = std::size_t{2} << 20, Step = std::size_t{2} << 20;
  static constexpr int Max_Ranges = 2;

  Pages_Ahead() = default;
  Pages_Ahead(const Pages_Ahead&) = delete;
  Pages_Ahead& operator=(const Pages_Ahead&) = delete;
  ~Pages_Ahead() { Stop(); }

  // Range k: `bytes` of storage from `base`, none of it touched yet. Before Start.
  void Add(int k, const void* base, std::size_t bytes) {
    if (base == nullptr || k < 0 || k >= Max_Ranges) return;
    constexpr std::size_t page = 4096;
    const auto from = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t first = (from + page - 1) & ~(page - 1), end = (from + bytes) & ~(page - 1);
    if (end <= first) return;
    ranges_[k].base = reinterpret_cast<char*>(first);
    ranges_[k].skip = first - from;
    ranges_[k].bytes = end - first;
  }
  // Starts the work on another thread where there is enough of it and the system has the way.
  void Start() {
#ifdef MADV_POPULATE_WRITE
    std::size_t total = 0;
    for (const Range& r : ranges_) total += r.bytes;
    if (total < 4 * Step || thread_.joinable()) return;
    thread_ = std::thread([this] { Run(); });
#endif
  }
  // The reader has filled range k as far as `bytes` from its base.
  void Reached(int k, std::size_t bytes) {
    Range& r = ranges_[k];
    const std::size_t at = bytes > r.skip ? bytes - r.skip : 0;
    r.reached.store(at);
    // Woken only once a batch of work is due: a wake costs a system call.
    if (at >= r.wake_at.load()) {
      r.wake_at.store(SIZE_MAX);
      wake_.fetch_add(1);
      wake_.notify_one();
    }
  }
  // Ends the work; the ranges may then be freed.
  void Stop() {
    if (!thread_.joinable()) return;
    stop_.store(true);
    wake_.fetch_add(1);
    wake_.notify_one();
    thread_.join();
  }

 private:
  struct Range {
    char* base = nullptr;
    std::size_t skip = 0, bytes = 0, done = 0;
    std::atomic<std::size_t> reached{0};
    std::atomic<std::size_t> wake_at{SIZE_MAX};  // where the reader wakes the waiting thread
  };
  // The next piece of range r to make present: [from, to), empty when none is due yet.
  static void Due(const Range& r, std::size_t& from, std::size_t& to) {
    const std::size_t reached = r.reached.load();
    from = r.done;
    // Where the reader has caught up, it clears its own pages: this thread goes on a little
    // further, not into the pages the reader is touching.
    if (from < reached + Lead) from = Step_After(r, reached + Lead);
    // A whole 2 MB page at a time (the range's ends are whole 4 KB pages), once the reader
    // is near enough.
    to = Step_After(r, from + 1);
    if (to > reached + Ahead || from >= r.bytes) to = from;
  }
  // The first offset past `at` where a 2 MB page of the address space begins (or the end).
  static std::size_t Step_After(const Range& r, std::size_t at) {
    const auto base = reinterpret_cast<std::uintptr_t>(r.base);
    const std::uintptr_t next = (base + at + Step - 1) & ~(Step - 1);
    return std::min<std::size_t>(r.bytes, next - base);
  }
  void Run() {
    while (!stop_.load()) {
      bool worked = false, left = false;
      for (Range& r : ranges_) {
        if (r.done >= r.bytes) continue;
        left = true;
        std::size_t from = 0, to = 0;
        Due(r, from, to);
        if (from >= to) continue;
#ifdef MADV_POPULATE_WRITE
        if (::madvise(r.base + from, to - from, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) return;
#endif
        r.done = to;
        worked = true;
      }
      if (!left) return;
      if (worked) continue;
      // Nothing to do until the reader comes further: wait for it, not for a time, until a
      // batch of pages is due.
      const unsigned seen = wake_.load();
      for (Range& r : ranges_)
        if (r.done < r.bytes) r.wake_at.store(r.done + Batch > Ahead ? r.done + Batch - Ahead : 0);
      bool ready = stop_.load();
      for (const Range& r : ranges_) {
        std::size_t from = 0, to = 0;
        Due(r, from, to);
        if (r.done < r.bytes && from < to) ready = true;
      }
      if (!ready) wake_.wait(seen);
    }
  }

  Range ranges_[Max_Ranges];
  std::atomic<bool> stop_{false};
  std::atomic<unsigned> wake_{0};
  std::thread thread_;
};

// The vertex lines of a large project read on two threads. The reader takes every line in
// order as before, and hands each run of directly following vertex lines over as a job: the
// queue's thread and the reader parse the jobs, each vertex into its own element. A job only
// views the stream's buffer, so every job has ended before its bytes move (Finish). Any line that
// is not a vertex the reading takes makes the job fail: the read is then made again the
// single-thread way, which says what is wrong and where, as before.
class Points_Aside {
 public:
  struct Job {
    const char* begin = nullptr;  // the first line
    const char* end = nullptr;    // past the last one's line end (the file's end where it has none)
    T_Point* points = nullptr;    // element 0 of the points array
    int32_t first_n = 0, count = 0;
    int32_t first_k = 0, object_count = 0;  // the first line's place in its object
  };

  void Add(const Job& job) { queue_.Add(job); }
  // Every job given has ended (the reader parses what is left); true when all of them held
  // vertices only.
  bool Finish() { return queue_.Finish(); }
  bool Failed() { return queue_.Failed(); }

  // The vertices of one job: false at the first line that is not one. Each element is
  // written whole, its links 0 at its object's ends.
  static bool Parse_Lines(const Job& j) {
    const char* p = j.begin;
    for (int32_t c = 0; c < j.count; ++c) {
      double x = 0, y = 0;
      const char* next = Plain_Point_Line(p, j.end, x, y);
      if (next == nullptr) {
        const auto* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(j.end - p)));
        std::size_t len = static_cast<std::size_t>((nl ? nl : j.end) - p);
        while (len > 0 && p[len - 1] == '\r') --len;
        if (!General_Point(std::string_view(p, len), x, y)) return false;
        next = nl ? nl + 1 : j.end;
      }
      const int32_t n = j.first_n + c, k = j.first_k + c;
      j.points[n] = T_Point{k > 1 ? n - 1 : 0, k < j.object_count ? n + 1 : 0, x, y};
      p = next;
    }
    return true;
  }

 private:
  Work_Queue<Job> queue_{1, &Parse_Lines};
};

template <typename T>
struct Table {
  Arr1<T> Arr;
  int32_t Count = 0;
  int32_t Cap = 0;
};

// Everything a project file holds, read apart from the state block.
struct Project {
  T_Project_Params Params;
  Calibration Cal;
  Table<T_Object> Objects;
  Table<T_Point> Points;
  int32_t Object_Id_Counter = 0;
  Table<T_Lod_Area> Lod_Areas;
  Table<T_Excl_Area> Excl_Areas;
  Table<T_Lod8_Cell> Lod8_Cells;
  Table<T_Class_Cell> LC_Cells, WC_Cells;
  Table<T_Placed_Image> Images;
  Table<T_Alt_Point> Alt_Points;
  int16_t Mesh_Lod = 2;
  int16_t Mesh_Confirmed = 0;
  std::string Saved_As;  // the file's path as its header names it
};

enum class Read_Fault { None, Version, Record, Damaged, Unreadable, Stopped };

class Project_Reader {
 public:
  // `aside`: a large file's vertex lines are parsed on two threads (Points_Aside).
  Project_Reader(Text_Stream& f, const Project_Load_Progress& go_on, bool aside)
      : f_(f), go_on_(go_on), aside_wanted_(aside), size_(f.Size()) {}
  // A copy of the project's points being made: the points live in it, and it takes every
  // other line.
  void Copy_To(Project_Copy_Writer* w) { copy_ = w; }
  // The points come from a copy (its array, taken over); the stream holds the other lines.
  void Points_From(Project_Copy_Hit* hit) {
    given_ = hit;
    size_ = hit->file_size;
  }
  ~Project_Reader() { f_.Before_Move(nullptr); }
  Read_Fault Read(Project& p);
  // The header and the fixed records alone, into p.Params and p.Cal: true when they read.
  bool Read_Head(Project& p) { return Header(p) && Fixed_Records(p); }
  // The line where the damage was found; 0 when the file ended where a line should be.
  std::uint64_t Fault_Line() const { return fault_line_; }
  // A vertex line parsed aside was not one: the read must be made again without the aside,
  // which names what is wrong and where.
  bool Redo() const { return redo_; }

  // The size from which the vertices are parsed aside.
  static constexpr std::uint64_t Aside_From = std::uint64_t{2} << 20;
  // The most lines of one job: a long object is shared out too.
  static constexpr int32_t Job_Lines = 1024;

 private:
  bool Fail(Read_Fault f) {
    if (fault_ == Read_Fault::None) {
      fault_ = f;
      fault_line_ = in_line_ ? f_.Line_Number() : 0;
    }
    return false;
  }
  // Damage when `fits` is false (a value the record cannot mean), naming the current line.
  bool Check(bool fits) { return fits || Fail(Read_Fault::Damaged); }
  // The next non-empty line, its fields searched from column 5 on as Line_Read_Next sets
  // them. The line is a view into the stream's piece until the next one: no field is copied.
  bool Line() {
    if (!Raw_Line()) return false;
    pos_ = 4;
    // What a crash often leaves: no line of the format holds a NUL byte.
    return Check(line_.find(Line_Damage_Byte) == std::string_view::npos);
  }
  // The next non-empty line, not yet looked at.
  bool Raw_Line() {
    if (!Rest_Empty()) return false;
    in_line_ = false;
    if (!f_.Read_Non_Empty_Line(line_)) return Fail(Read_Fault::Damaged);
    in_line_ = true;
    if (copy_ && !vertex_lines_) copy_->Line(line_);
    return true;
  }
  // The line where record `code` must stand. One that the file's end cut short is damage.
  bool Code(std::string_view code) {
    if (!Line()) return false;
    return line_.substr(0, 4) == code || Fail(f_.Last_Line_Cut() ? Read_Fault::Damaged : Read_Fault::Record);
  }
  // A line whose numbers were read holds nothing after them: a field more is damage, not
  // something to pass over (no version writes more fields than it reads).
  bool Rest_Empty() {
    if (!numbers_) return true;
    numbers_ = false;
    std::size_t p = pos_;
    return Check(Next_Field(line_, p).empty());
  }
  // The next field; "nan" or "inf" is no number that a file may carry, whatever its type,
  // nor is a field without digits, one a Windows runtime wrote for infinity, or a number
  // with anything after it.
  std::string_view Field() {
    numbers_ = true;
    const std::string_view f = Next_Field(line_, pos_);
    if (Val_Text_Not_Finite(f) || Number_Field_Damaged(f)) Fail(Read_Fault::Damaged);
    return f;
  }
  bool Num(double& out) {
    double v = Val(Field());
    if (!File_Double_Fits(v) || fault_ != Read_Fault::None) return Fail(Read_Fault::Damaged);
    out = v;
    return true;
  }
  bool Num(float& out) { return Field_Into(Val_To_F32, out); }
  bool Num(int32_t& out) { return Field_Into(Val_To_I32, out); }
  bool Num(int16_t& out) { return Field_Into(Val_To_I16, out); }
  bool Num(uint8_t& out) { return Field_Into(Val_To_U8, out); }
  template <typename Conv, typename T>
  bool Field_Into(Conv conv, T& out) {
    return (conv(Field(), out) && fault_ == Read_Fault::None) || Fail(Read_Fault::Damaged);
  }
  template <typename... T>
  bool Nums(T&... out) {
    return (Num(out) && ...);
  }
  // The quoted field of the current line.
  bool Str_Here(std::string& out) {
    out.assign(Next_Quoted_Field(line_, pos_));
    return true;
  }
  bool Str(std::string& out) { return Line() && Str_Here(out); }
  // A count of items of at least `lines_each` lines: not negative, and not more than the
  // file could hold (every line takes a character and a line end, the last one perhaps none).
  bool Count(int32_t& n, int64_t lines_each) {
    if (!Num(n)) return false;
    if (n < 0 || n * lines_each * 2 - 1 > static_cast<int64_t>(size_)) return Fail(Read_Fault::Damaged);
    return true;
  }
  // Element i of a table whose elements up to `last` are still to be read. The table doubles
  // towards `last`, at most a megabyte at a time, so a damaged count costs no more than that
  // and a small file no megabyte to clear.
  template <typename T>
  static T& Grow(Table<T>& t, int32_t i, int32_t last) {
    if (i > t.Arr.Allocated()) {
      constexpr int32_t step = std::max<int32_t>(1, (1 << 20) / static_cast<int32_t>(sizeof(T)));
      const int64_t doubled = std::max<int64_t>(16, int64_t{t.Arr.Allocated()} * 2);
      t.Arr.Redim_Preserve(
          std::max(i, static_cast<int32_t>(std::min<int64_t>({last, doubled, int64_t{i} + step - 1}))));
    }
    return t.Arr[i];
  }

  bool Header(Project& p);
  bool Fixed_Records(Project& p);
  bool Objects(Project& p);
  bool Object(Project& p, T_Object& o);
  bool Points_Handed(Project& p, T_Object& o);
  bool Points_Given(Project& p, T_Object& o);
  void Hand_Job();
  bool Aside_End(bool ok);
  bool Lod_Areas(Project& p);
  bool Excl_Areas(Project& p);
  bool Lod8_Cells(Project& p);
  bool Class_Cells(const char* code, Table<T_Class_Cell>& t);
  bool Images(Project& p);
  bool Alt_Points(Project& p);
  bool Whole();

  // Set while the lines taken are vertex lines: a copy being made does not take them.
  struct Vertex_Lines {
    explicit Vertex_Lines(bool& on) : on_(on) { on_ = true; }
    ~Vertex_Lines() { on_ = false; }
    bool& on_;
  };

  Text_Stream& f_;
  const Project_Load_Progress& go_on_;
  Pages_Ahead pages_;
  int32_t points_room_ = 0;  // elements the points array holds without moving
  const bool aside_wanted_;
  std::uint64_t size_;  // the project file's size, which bounds the counts it may hold
  Project_Copy_Writer* copy_ = nullptr;
  Project_Copy_Hit* given_ = nullptr;
  bool vertex_lines_ = false;
  std::unique_ptr<Points_Aside> aside_;
  Points_Aside::Job job_;           // the run of vertex lines not yet handed over
  Arr1<T_Point>* points_ = nullptr;  // the array the jobs fill
  bool aside_failed_ = false, redo_ = false;
  std::string_view line_;
  std::size_t pos_ = 0;
  Read_Fault fault_ = Read_Fault::None;
  std::uint64_t fault_line_ = 0;
  bool in_line_ = false;
  bool numbers_ = false;  // numbers were read from the current line
  double version_ = 0;
};

bool Project_Reader::Header(Project& p) {
  if (!Line()) return false;
  if (!File_Version(Next_Field(line_, pos_), version_) || version_ > 4.0) return Fail(Read_Fault::Version);
  p.Saved_As = Header_Saved_Path(std::string(line_));
  return Line();  // record 0002: where a Save As came from
}

bool Project_Reader::Fixed_Records(Project& p) {
  T_Project_Params& pr = p.Params;
  Calibration& c = p.Cal;
  bool ok = Code("0010") &&
            Nums(c.Map_North_Lat, c.Map_West_Lon, c.Map_South_Lat, c.Map_East_Lon, pr.Cal_NW_Lat, pr.Cal_NW_Lon,
                 pr.Cal_SE_Lat, pr.Cal_SE_Lon, c.Grid_North_Lat, c.Grid_West_Lon, c.Grid_South_Lat, c.Grid_East_Lon) &&
            Check(Latitude_Fits(c.Map_North_Lat) && Latitude_Fits(c.Map_South_Lat) && Latitude_Fits(pr.Cal_NW_Lat) &&
                  Latitude_Fits(pr.Cal_SE_Lat) && Latitude_Fits(c.Grid_North_Lat) && Latitude_Fits(c.Grid_South_Lat) &&
                  Longitude_Fits(c.Map_West_Lon) && Longitude_Fits(c.Map_East_Lon) && Longitude_Fits(pr.Cal_NW_Lon) &&
                  Longitude_Fits(pr.Cal_SE_Lon) && Longitude_Fits(c.Grid_West_Lon) && Longitude_Fits(c.Grid_East_Lon)) &&
            Code("0017") && Nums(pr.Use_Raw_Files, pr.Reuse_Raw_Files) &&  //
            Code("0018") && Str_Here(pr.Raw_Dir) &&                            //
            Code("0019") && Str_Here(pr.Class_Bgl_Dir) &&                      //
            Code("0020") && Str_Here(pr.Map_Bitmap) &&                         //
            Code("0021") && Nums(pr.Map_Width, pr.Map_Height) &&               //
            Check(Map_Size_Fits(pr.Map_Width, pr.Map_Height)) &&
            Code("0030") && Str_Here(pr.Bgl_Name) &&                           //
            Code("0031") && Str_Here(pr.Bgl_Name_Excl) &&                      //
            Code("0040") &&
            Nums(c.NW_Row8, c.NW_Col8, c.SE_Row8, c.SE_Col8, c.NW_Row13, c.NW_Col13, c.SE_Row13, c.SE_Col13,
                 c.Grid_North_Row13, c.Grid_North_Row8, c.Grid_West_Col13, c.Grid_West_Col8, c.Grid_South_Row13,
                 c.Grid_South_Row8, c.Grid_East_Col13, c.Grid_East_Col8) &&
            Code("0060") &&
            Nums(pr.Cal_NW_X, pr.Cal_NW_Y, pr.Cal_SE_X, pr.Cal_SE_Y, c.Grid_West_X, c.Grid_North_Y, c.Grid_East_X,
                 c.Grid_South_Y) &&
            Check(Pixel_Fits(pr.Cal_NW_X) && Pixel_Fits(pr.Cal_NW_Y) && Pixel_Fits(pr.Cal_SE_X) &&
                  Pixel_Fits(pr.Cal_SE_Y) && Pixel_Fits(c.Grid_West_X) && Pixel_Fits(c.Grid_North_Y) &&
                  Pixel_Fits(c.Grid_East_X) && Pixel_Fits(c.Grid_South_Y)) &&
            Check(Cal_Pixel_Fits(pr.Cal_NW_X, pr.Map_Width) && Cal_Pixel_Fits(pr.Cal_SE_X, pr.Map_Width) &&
                  Cal_Pixel_Fits(pr.Cal_NW_Y, pr.Map_Height) && Cal_Pixel_Fits(pr.Cal_SE_Y, pr.Map_Height)) &&
            Code("0061") && Nums(pr.Cal_NW_Set, pr.Cal_SE_Set) &&  //
            Code("0062") && Nums(pr.Tile_Count, pr.Tiles_Down, pr.Tiles_Across);
  if (!ok) return false;
  pr.Alt_Unit = 0;
  pr.Delta_Alt = 0;
  pr.Sim_Target = 0;
  if (version_ >= 2.1) {
    if (!Code("0063") || !Nums(pr.Alt_Unit, pr.Delta_Alt) || !Check(Altitude_Fits(pr.Delta_Alt))) return false;
    if (version_ >= 4.0 && !Num(pr.Sim_Target)) return false;
  }
  // Every conversion between pixels and degrees divides by these spans.
  if (pr.Cal_NW_X == pr.Cal_SE_X || pr.Cal_NW_Y == pr.Cal_SE_Y || pr.Cal_NW_Lat == pr.Cal_SE_Lat ||
      pr.Cal_NW_Lon == pr.Cal_SE_Lon)
    return Fail(Read_Fault::Damaged);
  return true;
}

bool Project_Reader::Object(Project& p, T_Object& o) {
  T_Obj_Attr& a = o.Attr;
  if (!Str(a.Text) || !Str(a.Imbrication) || !Line()) return false;
  if (!Nums(o.Object_Id, o.Point_Count, a.Alti, a.Attrib, a.Land_On_Right, a.Line_Texture, a.Largeur,
            a.Surf_Shore, a.Fermer_Line, a.Layer, a.Linked_Image, a.Lwm_Vtp2, a.Land_Class_Opt, a.Land_Class,
            a.Layer_Vtp2))
    return false;
  a.Alt_Coast = 0;
  a.Line_Night = 0;
  a.Drive_Right = 1;
  a.Layer_Scasm = 16;
  a.Vtp1_Line = a.Effil_Deb = a.Effil_Fin = a.Vtp1_Spec_Nor = a.Flip_Vtp1_Texture = 0;
  if (version_ >= 2.2 && !Num(a.Alt_Coast)) return false;
  if (version_ >= 3.0 && !Nums(a.Line_Night, a.Drive_Right, a.Layer_Scasm)) return false;
  if (version_ >= 4.0 && !Nums(a.Vtp1_Line, a.Effil_Deb, a.Effil_Fin, a.Vtp1_Spec_Nor, a.Flip_Vtp1_Texture))
    return false;
  if (!Check(Altitude_Fits(a.Alti) && Altitude_Fits(a.Alt_Coast) && a.Largeur >= 0)) return false;
  for (std::string& tex : a.Textures)
    if (!Str(tex)) return false;

  if (o.Point_Count < 0 || o.Point_Count * int64_t{2} - 1 > static_cast<int64_t>(size_))
    return Fail(Read_Fault::Damaged);
  // Vertices are renumbered in file order: one contiguous run per object.
  o.First_Point = o.Last_Point = 0;
  if (given_) return Points_Given(p, o);
  Vertex_Lines vertex(vertex_lines_);
  if (aside_) return Points_Handed(p, o);
  int32_t& n = p.Points.Count;
  const int32_t last = n + o.Point_Count;
  if (int64_t{n} + o.Point_Count > points_room_) pages_.Stop();
  for (int32_t k = 1; k <= o.Point_Count; ++k) {
    // A line of many points tells its progress on the way, not only at its end.
    if ((k & 0xFFFF) == 0 && go_on_ && !go_on_(f_.Pos(), f_.Size())) return Fail(Read_Fault::Stopped);
    if ((k & 0xFFF) == 0) pages_.Reached(0, (static_cast<std::size_t>(n) + 1) * sizeof(T_Point));
    if (!Raw_Line()) return false;
    ++n;
    T_Point& pt = Grow(p.Points, n, last);
    if (!Point_Line(line_, pt.X, pt.Y)) {
      pos_ = 4;
      if (!Check(line_.find(Line_Damage_Byte) == std::string_view::npos) || !Nums(pt.X, pt.Y) ||
          !Check(Pixel_Fits(pt.X) && Pixel_Fits(pt.Y)))
        return false;
    }
    if (k == 1) {
      o.First_Point = n;
    } else {
      pt.Prev = n - 1;
      p.Points.Arr[n - 1].Next = n;
    }
    o.Last_Point = n;
  }
  pages_.Reached(0, (static_cast<std::size_t>(n) + 1) * sizeof(T_Point));
  return true;
}

// The vertex lines of one object taken in order, as Object takes them, and handed over in
// runs of lines that follow one another directly, to be parsed on two threads. The usual
// lines are taken many at a time without being looked into; any other line is taken alone.
bool Project_Reader::Points_Handed(Project& p, T_Object& o) {
  int32_t& n = p.Points.Count;
  if (int64_t{n} + o.Point_Count > points_room_) pages_.Stop();
  for (int32_t k = 1; k <= o.Point_Count;) {
    if ((k & 0xFFFF) == 0 && go_on_ && !go_on_(f_.Pos(), f_.Size())) return Fail(Read_Fault::Stopped);
    if ((k & 0xFFF) == 0) pages_.Reached(0, (static_cast<std::size_t>(n) + 1) * sizeof(T_Point));
    // At most the lines of this object up to the next of the checks above, and of this job.
    const int32_t most = std::min({o.Point_Count - k + 1, 0x1000 - (k & 0xFFF), Job_Lines - job_.count});
    if (!Rest_Empty()) return false;
    const char* start = f_.Next_Byte();
    auto taken = static_cast<int32_t>(f_.Take_Usual_Lines(static_cast<std::size_t>(most)));
    if (taken > 0) {
      // Taken as Raw_Line takes a line; none is looked at here.
      in_line_ = true;
      line_ = {};
    } else {
      if (!Raw_Line()) return false;
      start = line_.data();
      taken = 1;
    }
    // An empty line between two vertex lines, or the buffer moved: a new run.
    if (job_.count > 0 && start != job_.end) Hand_Job();
    if (job_.count == 0) {
      job_.begin = start;
      job_.first_n = n + 1;
      job_.first_k = k;
      job_.object_count = o.Point_Count;
    }
    job_.count += taken;
    job_.end = f_.Next_Byte();
    n += taken;
    k += taken;
    if (job_.count == Job_Lines) Hand_Job();
  }
  Hand_Job();
  if (o.Point_Count > 0) {
    o.First_Point = n - o.Point_Count + 1;
    o.Last_Point = n;
  }
  pages_.Reached(0, (static_cast<std::size_t>(n) + 1) * sizeof(T_Point));
  return true;
}

// An object's vertices taken from a copy: they follow the earlier objects' in the array, as
// they did in the file whose read made the copy.
bool Project_Reader::Points_Given(Project& p, T_Object& o) {
  int32_t& n = p.Points.Count;
  if (int64_t{n} + o.Point_Count > p.Points.Arr.Allocated()) return Fail(Read_Fault::Damaged);
  if (o.Point_Count > 0) {
    o.First_Point = n + 1;
    o.Last_Point = n + o.Point_Count;
  }
  n += o.Point_Count;
  return true;
}

// The run of lines taken is handed over, its elements made first. Where they do not fit
// the array's room, the array moves: every job handed before ends first.
void Project_Reader::Hand_Job() {
  if (job_.count == 0) return;
  const int32_t last = job_.first_n + job_.count - 1;
  if (last > points_room_ && last > points_->Allocated() && !aside_->Finish()) aside_failed_ = true;
  points_->Redim_Preserve(last);
  job_.points = &(*points_)[0];
  aside_->Add(job_);
  job_ = {};
}

// The jobs ended, and the read's outcome with theirs: a vertex line they refused makes the
// read one to make again, unless it was stopped. The lines taken before a line the reader
// refused itself (the file's end among the vertices, say) are parsed too: where one of them is
// no vertex, the single-thread reading names that one.
bool Project_Reader::Aside_End(bool ok) {
  if (!aside_) return ok;
  if (fault_ != Read_Fault::Stopped) Hand_Job();
  const bool jobs_ok = aside_->Finish() && !aside_failed_;
  f_.Before_Move(nullptr);
  aside_.reset();
  job_ = {};
  if (jobs_ok || fault_ == Read_Fault::Stopped) return ok;
  redo_ = true;
  return Fail(Read_Fault::Damaged);
}

bool Project_Reader::Objects(Project& p) {
  int32_t written_slots = 0;
  if (!Code("0100") || !Count(p.Objects.Count, 9) || !Nums(p.Object_Id_Counter, written_slots)) return false;
  // Element 1 is the blank object that every file carries.
  if (p.Objects.Count < 1 || written_slots < 0) return Fail(Read_Fault::Damaged);
  // Room for what the counts announce, as far as the file can hold it in the writer's
  // shortest lines (an object block takes 153 bytes, a vertex line 13): the arrays are then
  // filled without being moved, and a damaged count reserves no more than the file's size.
  // The reservation is capped as well: beyond it the arrays grow as the records are read, so
  // a count that a huge file could hold costs no more than what its records bring.
  const int64_t size = static_cast<int64_t>(size_);
  constexpr int64_t reserve_max = int64_t{256} << 20;
  const auto objects_room = static_cast<int32_t>(
      std::min({int64_t{p.Objects.Count}, size / 153, reserve_max / static_cast<int64_t>(sizeof(T_Object))}));
  const auto points_room = static_cast<int32_t>(
      std::min({int64_t{written_slots}, size / 13, reserve_max / static_cast<int64_t>(sizeof(T_Point))}));
  p.Objects.Arr.Reserve(objects_room);
  Large_Pages(p.Objects.Arr, objects_room);
  void* region = nullptr;
  std::size_t region_bytes = 0;
  if (given_) {
    // The copy's points, as the read that made it left them.
    p.Points.Arr.Adopt(given_->points, given_->points_bytes, given_->points_cap, given_->points_last);
    given_->points = nullptr;
  } else if (copy_ && copy_->Points_Region(std::max(points_room, 0), region, region_bytes)) {
    p.Points.Arr.Adopt(region, region_bytes, std::max(points_room, 0), 0);
  } else {
    p.Points.Arr.Reserve(points_room);
    Large_Pages(p.Points.Arr, points_room);
  }
  // The arrays stay where they are up to their room: their pages are made present ahead.
  points_room_ = given_ ? given_->points_cap : points_room;
  p.Objects.Arr.Redim_Preserve(0);
  p.Points.Arr.Redim_Preserve(0);
  if (!given_)
    pages_.Add(0, &p.Points.Arr[0], (static_cast<std::size_t>(std::max(points_room, 0)) + 1) * sizeof(T_Point));
  pages_.Add(1, &p.Objects.Arr[0], (static_cast<std::size_t>(std::max(objects_room, 0)) + 1) * sizeof(T_Object));
  pages_.Start();
  if (aside_wanted_ && f_.Size() >= Aside_From) {
    aside_ = std::make_unique<Points_Aside>();
    points_ = &p.Points.Arr;
    // The lines handed over view the buffer: their jobs end before it changes.
    f_.Before_Move([this] {
      Hand_Job();
      if (!aside_->Finish()) aside_failed_ = true;
    });
  }
  bool ok = true;
  for (int32_t i = 1; ok && i <= p.Objects.Count; ++i) {
    // A growth past the room moves the array (a count beyond the room lets a doubling reach
    // past it before i does): the pages ahead are no longer looked after.
    if (i > p.Objects.Arr.Allocated() && p.Objects.Count > objects_room) pages_.Stop();
    ok = Object(p, Grow(p.Objects, i, p.Objects.Count));
    pages_.Reached(1, (static_cast<std::size_t>(i) + 1) * sizeof(T_Object));
    if (ok && go_on_ && !go_on_(f_.Pos(), f_.Size())) ok = Fail(Read_Fault::Stopped);
    // A vertex refused aside ends the read early: it is made again.
    if (ok && aside_ && (aside_failed_ || aside_->Failed())) ok = false;
  }
  pages_.Stop();
  if (!Aside_End(ok)) return false;
  // A copy holds exactly the points its file's objects take.
  if (given_ && p.Points.Count != p.Points.Arr.Allocated()) return Fail(Read_Fault::Damaged);
  p.Objects.Cap = p.Objects.Count;
  const int32_t n = p.Points.Count;
  int64_t cap = written_slots == 0 ? 10 : std::min<int64_t>(written_slots, int64_t{n} + Point_Spare_Max);
  p.Points.Cap = static_cast<int32_t>(std::max<int64_t>(cap, n));
  p.Points.Arr.Redim_Preserve(n);  // slot 0 even when no point was read
  return true;
}

bool Project_Reader::Lod_Areas(Project& p) {
  Table<T_Lod_Area>& t = p.Lod_Areas;
  if (!Code("0120") || !Count(t.Count, 8)) return false;
  for (int32_t i = 1; i <= t.Count; ++i) {
    T_Lod_Area& a = Grow(t, i, t.Count);
    if (!Line() || !Nums(a.Alti, a.Attrib, a.Key.Col13, a.Key.Row13, a.Key.Col8, a.Key.Row8, a.Fill_1x1,
                         a.Invert_Mask, a.Invert_Mask_Value, a.Custom, a.Land_Class_Opt, a.Land_Class, a.Layer) ||
        !Check(Altitude_Fits(a.Alti)))
      return false;
    for (std::string& tex : a.Textures)
      if (!Str(tex)) return false;
    if (!Str(a.Texte)) return false;
  }
  t.Cap = t.Count + 3;
  t.Arr.Redim_Preserve(t.Cap);
  return true;
}

bool Project_Reader::Excl_Areas(Project& p) {
  Table<T_Excl_Area>& t = p.Excl_Areas;
  const int layers = version_ >= 4.0 ? 101 : 64;
  if (!Code("0140") || !Count(t.Count, 1 + layers)) return false;
  for (int32_t i = 1; i <= t.Count; ++i) {
    T_Excl_Area& a = Grow(t, i, t.Count);
    if (!Line() || !Nums(a.Key.Col8, a.Key.Row8, a.Key.Col13, a.Key.Row13)) return false;
    for (int k = 0; k < layers; ++k)
      if (!Line() || !Num(a.Excl_Layer[static_cast<std::size_t>(k)])) return false;
  }
  t.Cap = t.Count + 2;
  t.Arr.Redim_Preserve(t.Cap);
  return true;
}

bool Project_Reader::Lod8_Cells(Project& p) {
  Table<T_Lod8_Cell>& t = p.Lod8_Cells;
  if (!Code("0150") || !Count(t.Count, 1)) return false;
  for (int32_t i = 1; i <= t.Count; ++i) {
    T_Lod8_Cell& c = Grow(t, i, t.Count);
    if (!Line() || !Nums(c.Alti, c.Attrib, c.Col8, c.Row8) || !Check(Altitude_Fits(c.Alti))) return false;
  }
  t.Cap = t.Count + 3;
  t.Arr.Redim_Preserve(t.Cap);
  return true;
}

bool Project_Reader::Class_Cells(const char* code, Table<T_Class_Cell>& t) {
  if (!Code(code) || !Count(t.Count, 1)) return false;
  // Room for the cells the file can hold at the shortest line a cell takes (14 bytes), so
  // that the array is filled without being moved.
  t.Arr.Reserve(static_cast<int32_t>(std::min<int64_t>(t.Count, static_cast<int64_t>(size_ / 14) + 1)));
  for (int32_t i = 1; i <= t.Count; ++i) {
    T_Class_Cell& c = Grow(t, i, t.Count);
    if (!Raw_Line()) return false;
    if (!Plain_Class_Cell(line_, c)) {
      pos_ = 4;
      if (!Check(line_.find(Line_Damage_Byte) == std::string_view::npos) ||
          !Nums(c.Key.Col8, c.Key.Row8, c.Key.Col13, c.Key.Row13, c.Class))
        return false;
    }
  }
  t.Cap = t.Count + 1;
  t.Arr.Redim_Preserve(t.Cap);
  return true;
}

bool Project_Reader::Images(Project& p) {
  Table<T_Placed_Image>& t = p.Images;
  if (!Code("0180") || !Count(t.Count, 7)) return false;
  for (int32_t i = 1; i <= t.Count; ++i) {
    T_Placed_Image& im = Grow(t, i, t.Count);
    im.In_Use = 1;
    if (!Str(im.Texture_File)) return false;
    for (std::string& s : im.Season_Textures)
      if (!Str(s)) return false;
    if (!Line() || !Nums(im.Image_Id, im.X1, im.Y1, im.X2, im.Y2, im.Bmp_Width) ||
        !Check(Pixel_Fits(im.X1) && Pixel_Fits(im.Y1) && Pixel_Fits(im.X2) && Pixel_Fits(im.Y2)))
      return false;
    if (version_ >= 1.1) {
      if (!Num(im.Bmp_Height)) return false;
    } else {
      im.Bmp_Height = im.Bmp_Width;
    }
  }
  t.Cap = t.Count + 3;
  t.Arr.Redim_Preserve(t.Cap);
  return true;
}

bool Project_Reader::Alt_Points(Project& p) {
  Table<T_Alt_Point>& t = p.Alt_Points;
  p.Mesh_Lod = 2;
  p.Mesh_Confirmed = 0;
  t.Count = 0;
  if (version_ >= 1.5) {
    if (!Code("0200") || !Nums(p.Mesh_Lod, p.Mesh_Confirmed) || !Count(t.Count, 1)) return false;
    for (int32_t i = 1; i <= t.Count; ++i) {
      T_Alt_Point& pt = Grow(t, i, t.Count);
      pt.In_Use = 1;
      if (!Line() || !Nums(pt.Alt, pt.X, pt.Y) || !Check(Altitude_Fits(pt.Alt) && Pixel_Fits(pt.X) && Pixel_Fits(pt.Y)))
        return false;
    }
  }
  t.Cap = t.Count + 50;
  t.Arr.Redim_Preserve(t.Cap);
  return true;
}

// After the last record: a file whose last record's line was cut short, or that ends inside
// the line where "End" belongs, is damaged. Only that one line is looked at: what follows
// "End", or stands in its place with a line end, is not read.
bool Project_Reader::Whole() {
  if (!Rest_Empty()) return false;
  if (f_.Last_Line_Cut()) return Fail(Read_Fault::Damaged);
  std::string_view next;
  if (!f_.Read_Non_Empty_Line(next)) return true;
  if (copy_) copy_->Line(next);
  return next.substr(0, 3) == "End" || !f_.Last_Line_Cut() || Fail(Read_Fault::Damaged);
}

Read_Fault Project_Reader::Read(Project& p) {
  bool ok = Header(p) && Fixed_Records(p) && Objects(p) && Lod_Areas(p) && Excl_Areas(p) && Lod8_Cells(p) &&
            Class_Cells("0160", p.LC_Cells) && Class_Cells("0170", p.WC_Cells) && Images(p) && Alt_Points(p) &&
            Whole();
  if (ok) return Read_Fault::None;
  // A line the format cannot hold is damage; a disk that fails is not.
  return f_.Failed() && f_.Line_Too_Long() ? Read_Fault::Damaged : f_.Failed() ? Read_Fault::Unreadable : fault_;
}

// The texts of the project as UTF-8, decided from every line that was read.
void Decode_Params(T_Project_Params& pr, const Text_Encoding_Scan& enc) {
  if (enc.Unchanged()) return;
  for (std::string* s : {&pr.Raw_Dir, &pr.Class_Bgl_Dir, &pr.Map_Bitmap, &pr.Bgl_Name, &pr.Bgl_Name_Excl})
    enc.Decode(*s);
}

void Decode_Texts(Project& p, const Text_Encoding_Scan& enc) {
  if (enc.Unchanged()) return;
  enc.Decode(p.Saved_As);
  Decode_Params(p.Params, enc);
  for (int32_t i = 1; i <= p.Objects.Count; ++i) {
    T_Obj_Attr& a = p.Objects.Arr[i].Attr;
    enc.Decode(a.Text);
    enc.Decode(a.Imbrication);
    for (std::string& t : a.Textures) enc.Decode(t);
  }
  for (int32_t i = 1; i <= p.Lod_Areas.Count; ++i) {
    T_Lod_Area& a = p.Lod_Areas.Arr[i];
    for (std::string& t : a.Textures) enc.Decode(t);
    enc.Decode(a.Texte);
  }
  for (int32_t i = 1; i <= p.Images.Count; ++i) {
    T_Placed_Image& im = p.Images.Arr[i];
    enc.Decode(im.Texture_File);
    for (std::string& t : im.Season_Textures) enc.Decode(t);
  }
}

template <typename T>
void Take(Table<T>& from, Arr1<T>& arr, int32_t& count, int32_t& cap) {
  std::swap(arr, from.Arr);
  count = from.Count;
  cap = from.Cap;
}

void Commit(Project& p) {
  const std::string project_file = St.Project_File;
  static_cast<T_Project_Params&>(St) = p.Params;
  St.Project_File = project_file;
  static_cast<T_Cal_Derived&>(St) = p.Cal;

  Take(p.Objects, St.Objects, St.Object_Count, St.Object_Cap);
  Take(p.Points, St.Points, St.Points_Used, St.Point_Cap);
  St.Object_Geometry.Cache.reset();
  St.Object_Id_Counter = p.Object_Id_Counter;
  Take(p.Lod_Areas, St.Lod_Areas, St.Lod_Area_Count, St.Lod_Area_Cap);
  // An empty record 0140 keeps the exclusion array and its capacity as they were.
  if (p.Excl_Areas.Count == 0)
    St.Excl_Area_Count = 0;
  else
    Take(p.Excl_Areas, St.Excl_Areas, St.Excl_Area_Count, St.Excl_Area_Cap);
  Take(p.Lod8_Cells, St.Lod8_Cells, St.Lod8_Cell_Count, St.Lod8_Cell_Cap);
  Take(p.LC_Cells, St.LC_Cells, St.LC_Cell_Count, St.LC_Cell_Cap);
  Take(p.WC_Cells, St.WC_Cells, St.WC_Cell_Count, St.WC_Cell_Cap);
  Take(p.Images, St.Images, St.Image_Count, St.Image_Cap);
  Take(p.Alt_Points, St.Alt_Points, St.Alt_Point_Count, St.Alt_Point_Cap);
  St.Mesh_Lod = p.Mesh_Lod;
  St.Mesh_Confirmed = p.Mesh_Confirmed;
}

void Remove_If_Exists(const std::string& path) {
  if (File_Exists(path)) std::remove(path.c_str());
}

void Build_Previews() {
  for (int32_t i = 1; i <= St.Image_Count; ++i) Image_Preview_Build(i);
}

}  // namespace

void Image_Preview_Build(int32_t i) {
  St.Tmp_Preview_File = Temp_Path("$BmpIma$.bmp");
  St.Tmp_Tex_File = Temp_Path("$Tex$.bmp");
  Remove_If_Exists(St.Tmp_Preview_File);
  Remove_If_Exists(St.Tmp_Tex_File);
  bool shown = preview_sink && preview_sink(i, St.Images[i].Texture_File);
  // A failed conversion leaves its files for inspection; the picture stays empty.
  if (shown) {
    Remove_If_Exists(St.Tmp_Preview_File);
    Remove_If_Exists(St.Tmp_Tex_File);
  }
}

Preview_Sink Set_Preview_Sink(Preview_Sink sink) {
  std::swap(preview_sink, sink);
  return sink;
}

Read_Progress_Sink Set_Read_Progress_Sink(Read_Progress_Sink sink) {
  std::swap(read_progress_sink, sink);
  return sink;
}

// What Project_Load read, apart from the state block until Project_Load_Finish.
struct Project_Load_Result {
  Project p;
  Read_Fault fault = Read_Fault::None;
  Header_Fault head = Header_Fault::None;
  bool unopened = false;
  std::uint64_t fault_line = 0;
  File_Stamp stamp;
  Content_Hash hash;
  Text_Encoding_Scan encoding;  // how the whole file reads as text
  // Read through a copy: the file's hash is the copy's.
  bool hash_given = false;
  std::uint64_t given_hash = 0, given_hashed_bytes = 0;
};

void Project_Load_Deleter::operator()(Project_Load_Result* r) const { delete r; }

bool Project_Load_Stopped(const Project_Load_Result& loaded) { return loaded.fault == Read_Fault::Stopped; }

const T_Project_Params& Project_Load_Params(const Project_Load_Result& loaded) { return loaded.p.Params; }

namespace {

// The project read through a valid copy of its points: true when that read ended (whole, or
// stopped), false when the file is to be read itself.
bool Load_From_Copy(Project_Load_Result& r, Project_Copy_Hit& hit, const T_Project_Params& params,
                    const Project_Load_Progress& go_on) {
  Text_Stream f;
  if (!f.Open(hit.path, Project_Line_Max, hit.lines_offset)) return false;
  bool whole = false;
  if (File_Header_Check(f.Head(File_Head_Size, whole), whole, 4.0) != Header_Fault::None) return false;
  r.p = Project{};
  r.p.Params = params;
  // The points are checked on another thread while the other lines are read.
  const void* const points = hit.points;
  std::atomic<bool> intact{false};
  std::thread check([&] { intact.store(Project_Copy_Points_Intact(points, hit.points_last, hit.points_check)); });
  Read_Fault fault = Read_Fault::Damaged;
  try {
    Project_Reader reader(f, go_on, false);
    reader.Points_From(&hit);
    fault = reader.Read(r.p);
  } catch (const std::bad_alloc&) {
    fault = Read_Fault::Damaged;
  }
  check.join();
  const Content_Hash& lines = f.Hash();
  if (fault == Read_Fault::Stopped) {
    r.p = Project{};
    r.fault = fault;
    return true;
  }
  if (fault != Read_Fault::None || !intact.load() || lines.Bytes() != hit.lines_bytes || lines.Value() != hit.lines_check) {
    r.p = Project{};
    return false;
  }
  r.encoding = f.Encoding();
  Decode_Texts(r.p, r.encoding);
  r.fault = Read_Fault::None;
  r.hash_given = true;
  r.given_hash = hit.hash;
  r.given_hashed_bytes = hit.hashed_bytes;
  return true;
}

// The read alone, the file's stamp taken before it.
Project_Load_Ptr Load(const std::string& Path, const T_Project_Params& params, const Project_Load_Progress& go_on,
                      const File_Stamp& stamp) {
  Project_Load_Ptr r(new Project_Load_Result);
  r->stamp = stamp;
  // A large file read before may have left a copy of its points (project_copy.h).
  struct stat before {};
  const bool copies = !Project_Copies_Dir().empty() && ::stat(Path.c_str(), &before) == 0 &&
                      static_cast<std::uint64_t>(before.st_ino) == r->stamp.Ino &&
                      static_cast<std::int64_t>(before.st_size) == r->stamp.Size;
  if (copies) {
    Project_Copy_Hit hit;
    if (Project_Copy_Find(before, hit) && Load_From_Copy(*r, hit, params, go_on)) return r;
  }
  // A large file's vertices are parsed on two threads; where that found a line that is no
  // vertex, the file is read again the single-thread way, which says what and where.
  for (const bool aside : {true, false}) {
    // Read a piece at a time, as far as the last record: a project has no size limit, and
    // what follows it costs nothing.
    Text_Stream f;
    if (!f.Open(Path, Project_Line_Max)) {
      r->unopened = true;
      return r;
    }
    // What is no project is refused on its first line.
    bool whole = false;
    r->head = File_Header_Check(f.Head(File_Head_Size, whole), whole, 4.0);
    if (r->head != Header_Fault::None) return r;
    r->p = Project{};
    r->p.Params = params;  // keeps Project_File; every field the file carries is replaced
    bool redo = false;
    Project_Copy_Writer copy;
    const bool copying = copies && aside && copy.Begin(Path, before);
    // Memory that cannot be had for what the file says it holds ends the read, not the program.
    try {
      Project_Reader reader(f, go_on, aside);
      if (copying) reader.Copy_To(&copy);
      r->fault = reader.Read(r->p);
      r->fault_line = reader.Fault_Line();
      redo = reader.Redo();
    } catch (const std::bad_alloc&) {
      r->p = Project{};
      r->fault = Read_Fault::Damaged;
    }
    if (redo) continue;
    if (r->fault != Read_Fault::None) {
      // Nothing of a read that did not end is kept.
      r->p = Project{};
      return r;
    }
    r->encoding = f.Encoding();
    r->hash = f.Hash();
    if (copying) copy.Finish(r->p.Points.Arr, r->p.Points.Count, r->hash, r->encoding);
    Decode_Texts(r->p, r->encoding);
    return r;
  }
  return r;
}

}  // namespace

Project_Load_Ptr Project_Load(const std::string& Path, const T_Project_Params& params,
                              const Project_Load_Progress& go_on) {
  // What a save of this project killed before its rename left beside it goes now, not at
  // the next save only (a save in progress holds its file locked and keeps it).
  Remove_Save_Leftovers(Path);
  // Taken before the file is opened: a file replaced meanwhile differs from it, so that a
  // save asks rather than replace what it never read.
  return Load(Path, params, go_on, File_Stamp_Of(Path));
}

Project_Load_Ptr Project_Load_Ahead(const std::string& Path, const File_Stamp& stamp,
                                   const Project_Load_Progress& go_on) {
  return Load(Path, T_Project_Params{}, go_on, stamp);
}

bool Project_Head_Read(const std::string& Path, const T_Project_Params& params, Project_Head& head) {
  head.Stamp = File_Stamp_Of(Path);
  // The parameters as the usual read makes them: `params`, then every field the file carries
  // read over them.
  Text_Stream f;
  if (!f.Open(Path, Project_Line_Max)) return false;
  Project p;
  p.Params = params;
  const Project_Load_Progress no_progress;
  Project_Reader reader(f, no_progress, false);
  if (!reader.Read_Head(p)) return false;
  head.Params = std::move(p.Params);
  // Of one state of the file.
  return File_Stamp_Of(Path) == head.Stamp;
}

bool Project_Load_Adopt(Project_Load_Result& ahead, Project_Head head, const std::string& Path) {
  if (ahead.unopened || ahead.head != Header_Fault::None || ahead.fault != Read_Fault::None) return false;
  if (!(head.Stamp == ahead.stamp) || !(File_Stamp_Of(Path) == ahead.stamp)) return false;
  // Its texts as the whole file reads.
  Decode_Params(head.Params, ahead.encoding);
  ahead.p.Params = std::move(head.Params);
  return true;
}

void Project_Load_Finish(Project_Load_Ptr loaded, const std::string& Path) {
  Project_Load_Result& r = *loaded;
  St.Project_Read_Failed = 1;
  if (r.unopened) {
    File_Msg(msg::File_Unreadable, Path);
    return;
  }
  if (r.head != Header_Fault::None) {
    if (r.head == Header_Fault::Version) File_Msg(msg::Bad_Version);
    else File_Msg(msg::File_Damaged, Path);
    return;
  }
  switch (r.fault) {
    case Read_Fault::None: break;
    case Read_Fault::Stopped: return;  // asked for: nothing to say
    case Read_Fault::Version: File_Msg(msg::Bad_Version); return;
    case Read_Fault::Record: File_Msg(msg::Record_Missing); return;
    case Read_Fault::Unreadable: File_Msg(msg::File_Unreadable, Path); return;
    default:
      File_Msg(msg::File_Damaged, r.fault_line == 0 ? Path
                                                    : Path + "\r\n" + (St.Language != "US" ? "ligne " : "line ") +
                                                          std::to_string(r.fault_line));
      return;
  }
  St.Project_Read_Failed = 0;
  Commit(r.p);
  if (r.hash_given) {
    r.stamp.Has_Hash = true;
    r.stamp.Hash = r.given_hash;
    r.stamp.Hashed_Bytes = r.given_hashed_bytes;
  } else {
    r.stamp.Set_Hash(r.hash);
  }
  Project_File_Stamp() = r.stamp;
  Project_Paths_Resolve(Path);
  Project_Paths_From_Saved_Folder(r.p.Saved_As, Path);
  Build_Previews();
}

void Project_Read(const std::string& Path) {
  Project_Load_Progress go_on;
  if (read_progress_sink)
    go_on = [](std::size_t done, std::size_t total) {
      read_progress_sink(done, total);
      return true;
    };
  Project_Load_Finish(Project_Load(Path, St, go_on), Path);
}

}  // namespace vx
