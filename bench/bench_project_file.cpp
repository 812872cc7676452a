// Saving and reading a large project: 20,000 objects of 50 points, 2,000 exclusion areas and
// 10,000 class cells (about 41 MB of text), each beside its baseline in the same run: a plain
// reader and a plain writer of the same text, the least that reading or writing it can cost.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

#include "bench/large_project.h"
#include "bench/temp_folder.h"
#include "core/project_file.h"
#include "core/state.h"
#include "platform/atomic_file.h"
#include "platform/files.h"

namespace vx {
namespace {

// The program folder of the run (about 40 MB once saved), removed when the program ends.
std::string Bench_Dir() {
  static bench::Temp_Folder folder("vx_bench_", {"Temp"});
  return folder.path;
}

void Make_Full_Size() { bench::Make_Full_Size_Project(Bench_Dir(), Bench_Dir() + "/large.LWM"); }

double Seconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Wall and CPU time of one call: of the calling thread, and of every thread of the program
// (the helpers the call starts and joins, such as the reader's hashing thread).
struct Timing {
  double wall = 0, cpu = 0, all_cpu = 0;
  template <typename F>
  void Add(F&& f) {
    const double w0 = Seconds(CLOCK_MONOTONIC), c0 = Seconds(CLOCK_THREAD_CPUTIME_ID), p0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    f();
    cpu += Seconds(CLOCK_THREAD_CPUTIME_ID) - c0;
    all_cpu += Seconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
    wall += Seconds(CLOCK_MONOTONIC) - w0;
  }
};

// The baseline's times per iteration (ms) and our ratios to them, wall and CPU.
void Report(benchmark::State& state, const Timing& ours, const Timing& plain) {
  const auto n = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = plain.wall / n * 1e3;
  state.counters["plain_cpu_ms"] = plain.cpu / n * 1e3;
  state.counters["cpu_ms"] = ours.cpu / n * 1e3;
  state.counters["x_plain"] = ours.wall / plain.wall;
  state.counters["x_plain_cpu"] = ours.cpu / plain.cpu;
}

std::string Read_Whole(const std::string& path) {
  std::string data;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
  data.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return data;
}

// The plain reader: the whole file, lines split with memchr, fields with blanks, every
// number through std::from_chars, quoted fields kept as views. It keeps nothing: the sum
// and the count only stop the compiler from leaving work out.
[[gnu::noinline]] double Plain_Read(const std::string& path, std::size_t& fields) {
  const std::string data = Read_Whole(path);
  double sum = 0;
  fields = 0;
  const char* p = data.data();
  const char* const end = p + data.size();
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* q = nl ? nl : end;
    while (q > p && q[-1] == '\r') --q;
    for (const char* f = p; f < q;) {
      if (*f == ' ') {
        ++f;
        continue;
      }
      ++fields;
      if (*f == '"') {
        const char* c = static_cast<const char*>(std::memchr(f + 1, '"', static_cast<std::size_t>(q - f - 1)));
        std::string_view text(f + 1, static_cast<std::size_t>((c ? c : q) - f - 1));
        sum += static_cast<double>(text.size());
        f = c ? c + 1 : q;
        continue;
      }
      const char* e = f;
      while (e < q && *e != ' ') ++e;
      double v = 0;
      if (std::from_chars(f, e, v).ec == std::errc()) sum += v;
      f = e;
    }
    p = nl ? nl + 1 : end;
  }
  return sum;
}

// The plain writer: the same numbers in the format's layout, each the shortest text of one
// std::to_chars call after its sign position, the lines in one buffer, one write and fsync.
class Plain_Writer {
 public:
  [[gnu::noinline]] std::string Text() {
    t_.clear();
    t_.reserve(48u << 20);
    Put("0000 V4.0  (4.10) 01/01/2000 00:00:00 ");
    Put(St.Project_File);
    End();
    Put("0002         ");
    End();
    Put("0010 ");
    for (double v : {St.Map_North_Lat, St.Map_West_Lon, St.Map_South_Lat, St.Map_East_Lon, St.Cal_NW_Lat,
                     St.Cal_NW_Lon, St.Cal_SE_Lat, St.Cal_SE_Lon, St.Grid_North_Lat, St.Grid_West_Lon,
                     St.Grid_South_Lat, St.Grid_East_Lon})
      Nj(v);
    End();
    Line("0017 ", St.Use_Raw_Files, St.Reuse_Raw_Files);
    for (const std::string* str : {&St.Raw_Dir, &St.Class_Bgl_Dir, &St.Map_Bitmap}) Q_Line("0018 ", *str);
    Line("0021 ", St.Map_Width, St.Map_Height);
    for (const std::string* str : {&St.Bgl_Name, &St.Bgl_Name_Excl}) Q_Line("0030 ", *str);
    Put("0040 ");
    for (int16_t v : {St.NW_Row8, St.NW_Col8, St.SE_Row8, St.SE_Col8, St.NW_Row13, St.NW_Col13, St.SE_Row13,
                      St.SE_Col13, St.Grid_North_Row13, St.Grid_North_Row8, St.Grid_West_Col13, St.Grid_West_Col8,
                      St.Grid_South_Row13, St.Grid_South_Row8, St.Grid_East_Col13, St.Grid_East_Col8})
      Nj(v);
    End();
    Line("0060 ", St.Cal_NW_X, St.Cal_NW_Y, St.Cal_SE_X, St.Cal_SE_Y, St.Grid_West_X, St.Grid_North_Y, St.Grid_East_X,
         St.Grid_South_Y);
    Line("0061 ", St.Cal_NW_Set, St.Cal_SE_Set);
    Line("0062 ", St.Tile_Count, St.Tiles_Down, St.Tiles_Across);
    Line("0063 ", St.Alt_Unit, St.Delta_Alt, St.Sim_Target);
    Line("0100 ", St.Object_Count, St.Object_Id_Counter, St.Points_Used);
    for (int32_t i = 1; i <= St.Object_Count; ++i) {
      const T_Object& o = St.Objects[i];
      const T_Obj_Attr& a = o.Attr;
      Q_Line("      ", a.Text);
      Q_Line("      ", a.Imbrication);
      Line("      ", o.Object_Id, o.Point_Count, a.Alti, a.Attrib, a.Land_On_Right, a.Line_Texture, a.Largeur,
           a.Surf_Shore, a.Fermer_Line, a.Layer, a.Linked_Image, a.Lwm_Vtp2, a.Land_Class_Opt, a.Land_Class,
           a.Layer_Vtp2, a.Alt_Coast, a.Line_Night, a.Drive_Right, a.Layer_Scasm, a.Vtp1_Line, a.Effil_Deb,
           a.Effil_Fin, a.Vtp1_Spec_Nor, a.Flip_Vtp1_Texture);
      for (const std::string& tex : a.Textures) Q_Line("     ", tex);
      for (int32_t p = o.First_Point, k = 0; k < o.Point_Count; ++k, p = St.Points[p].Next)
        Line("      ", St.Points[p].X, St.Points[p].Y);
    }
    Line("0120 ", St.Lod_Area_Count);
    for (int32_t i = 1; i <= St.Lod_Area_Count; ++i) {
      const T_Lod_Area& a = St.Lod_Areas[i];
      Line("      ", a.Alti, a.Attrib, a.Key.Col13, a.Key.Row13, a.Key.Col8, a.Key.Row8, a.Fill_1x1, a.Invert_Mask,
           a.Invert_Mask_Value, a.Custom, a.Land_Class_Opt, a.Land_Class, a.Layer);
      for (const std::string& tex : a.Textures) Q_Line("     ", tex);
      Q_Line("     ", a.Texte);
    }
    Line("0140 ", St.Excl_Area_Count);
    for (int32_t i = 1; i <= St.Excl_Area_Count; ++i) {
      const T_Excl_Area& a = St.Excl_Areas[i];
      Line("      ", a.Key.Col8, a.Key.Row8, a.Key.Col13, a.Key.Row13);
      for (uint8_t layer : a.Excl_Layer) Line("     ", layer);
    }
    Line("0150 ", St.Lod8_Cell_Count);
    for (int32_t i = 1; i <= St.Lod8_Cell_Count; ++i) {
      const T_Lod8_Cell& c = St.Lod8_Cells[i];
      Line("      ", c.Alti, c.Attrib, c.Col8, c.Row8);
    }
    for (const auto* cells : {&St.LC_Cells, &St.WC_Cells}) {
      const int32_t count = cells == &St.LC_Cells ? St.LC_Cell_Count : St.WC_Cell_Count;
      Line("0160 ", count);
      for (int32_t i = 1; i <= count; ++i) {
        const T_Class_Cell& c = (*cells)[i];
        Line("     ", c.Key.Col8, c.Key.Row8, c.Key.Col13, c.Key.Row13, c.Class);
      }
    }
    Line("0180 ", St.Image_Count);
    for (int32_t i = 1; i <= St.Image_Count; ++i) {
      const T_Placed_Image& im = St.Images[i];
      Q_Line("      ", im.Texture_File);
      for (const std::string& str : im.Season_Textures) Q_Line("      ", str);
      Line("      ", im.Image_Id, im.X1, im.Y1, im.X2, im.Y2, im.Bmp_Width, im.Bmp_Height);
    }
    Line("0200 ", St.Mesh_Lod, St.Mesh_Confirmed, St.Alt_Point_Count);
    for (int32_t i = 1; i <= St.Alt_Point_Count; ++i) {
      const T_Alt_Point& a = St.Alt_Points[i];
      Line("     ", a.Alt, a.X, a.Y);
    }
    Put("End");
    End();
    return std::move(t_);
  }

  [[gnu::noinline]] static void Write(const std::string& path, std::string_view text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < text.size();) {
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) std::abort();
    ::close(fd);
  }

 private:
  void Put(std::string_view s) {
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  void End() {
    *p_++ = '\r';
    *p_++ = '\n';
    t_.append(line_, static_cast<std::size_t>(p_ - line_));
    p_ = line_;
  }
  template <typename T>
  void N(T v) {
    if (!(v < 0)) *p_++ = ' ';
    p_ = std::to_chars(p_, line_ + sizeof line_, v).ptr;
  }
  template <typename T>
  void Nj(T v) {
    *p_++ = ' ';
    N(v);
  }
  template <typename T, typename... More>
  void Line(const char* start, T first, More... more) {
    Put(start);
    N(first);
    (Nj(more), ...);
    End();
  }
  void Q_Line(const char* start, const std::string& s) {
    Put(start);
    t_.append(line_, static_cast<std::size_t>(p_ - line_));
    p_ = line_;
    t_ += '"';
    t_ += s;
    t_ += '"';
    End();
  }

  std::string t_;
  char line_[1024];
  char* p_ = line_;
};

// The format rules alone: the whole file text built in memory, beside the plain writer's text.
void BM_Project_File_Text(benchmark::State& state) {
  Make_Full_Size();
  std::string text, problem, plain_text;
  Timing ours, plain;
  for (auto _ : state) {
    double before = ours.wall;
    plain.Add([&] { plain_text = Plain_Writer().Text(); });
    ours.Add([&] { Project_File_Text(St.Project_File, "", 0, text, problem); });
    benchmark::DoNotOptimize(text.data());
    benchmark::DoNotOptimize(plain_text.data());
    state.SetIterationTime(ours.wall - before);
  }
  Report(state, ours, plain);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["plain_MB"] = static_cast<double>(plain_text.size()) / 1e6;
}
BENCHMARK(BM_Project_File_Text)->Unit(benchmark::kMillisecond)->UseManualTime();

// A whole save (text, temporary file, fsync and rename), beside the plain writer's text,
// write and fsync of the same numbers into a file of the same folder.
void BM_Project_Save(benchmark::State& state) {
  Make_Full_Size();
  const std::string plain_path = Bench_Dir() + "/plain.LWM";
  Timing ours, plain;
  for (auto _ : state) {
    double before = ours.wall;
    plain.Add([&] { Plain_Writer::Write(plain_path, Plain_Writer().Text()); });
    ours.Add([&] {
      if (!Project_Save(0, "")) state.SkipWithError("save failed");
    });
    state.SetIterationTime(ours.wall - before);
  }
  Report(state, ours, plain);
  auto size = static_cast<int64_t>(std::filesystem::file_size(St.Project_File));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  state.counters["MB"] = static_cast<double>(size) / 1e6;
}
// Wall-clock time: a save waits on the disk, which CPU time leaves out.
BENCHMARK(BM_Project_Save)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Project_Read(benchmark::State& state) {
  Make_Full_Size();
  if (!Project_Save(0, "")) state.SkipWithError("save failed");
  const std::string path = St.Project_File;
  auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  Timing ours, plain;
  std::size_t fields = 0;
  for (auto _ : state) {
    double before = ours.wall;
    plain.Add([&] { benchmark::DoNotOptimize(Plain_Read(path, fields)); });
    ours.Add([&] { Project_Read(path); });
    if (St.Project_Read_Failed) state.SkipWithError("read failed");
    state.SetIterationTime(ours.wall - before);
  }
  Report(state, ours, plain);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_Project_Read)->Unit(benchmark::kMillisecond)->UseManualTime();

// A project of the user's (VX_BENCH_PROJECT: say the region that bench/region_files writes,
// 155 MB and millions of vertices) read as the open reads it, into an empty state block as a
// program that has just started; skipped when the variable names no file. Without the plain
// reader: its own large buffer would change what memory the read finds.
void BM_Project_Read_File(benchmark::State& state) {
  const char* env = std::getenv("VX_BENCH_PROJECT");
  const std::string path = env ? env : "";
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    state.SkipWithError("VX_BENCH_PROJECT names no file");
    return;
  }
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  Timing ours;
  for (auto _ : state) {
    St = State{};  // the project read before goes untimed
    St.App_Dir = Bench_Dir();
    const double before = ours.wall;
    ours.Add([&] { Project_Read(path); });
    if (St.Project_Read_Failed) state.SkipWithError("read failed");
    state.SetIterationTime(ours.wall - before);
  }
  state.counters["cpu_ms"] = ours.cpu / static_cast<double>(state.iterations()) * 1e3;
  state.counters["all_cpu_ms"] = ours.all_cpu / static_cast<double>(state.iterations()) * 1e3;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_Project_Read_File)->Unit(benchmark::kMillisecond)->UseManualTime();

// The hash a re-open takes of the whole region's project (155 MB), fed in the reader's
// 1 MB pieces. The buffer is made once and stays in memory, as the piece a reader has just read.
void BM_Content_Hash(benchmark::State& state) {
  constexpr std::size_t size = std::size_t{155} << 20, piece = std::size_t{1} << 20;
  static const std::string text = [] {
    std::string t(size, '\0');
    std::mt19937_64 rng(155);
    for (std::size_t at = 0; at + 8 <= t.size(); at += 8) {
      const std::uint64_t w = rng();
      std::memcpy(t.data() + at, &w, 8);
    }
    return t;
  }();
  for (auto _ : state) {
    Content_Hash h;
    for (std::size_t at = 0; at < text.size(); at += piece) h.Add(std::string_view(text).substr(at, piece));
    benchmark::DoNotOptimize(h.Value());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_Content_Hash)->Unit(benchmark::kMillisecond);

// One of this process's memory figures from /proc/self/status, in kB; -1 when missing.
long Status_Kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return -1;
}

// What a read takes at its peak beyond what was in use before it, into a state block that
// holds no project: the file's text and the arrays it fills.
void BM_Project_Read_Memory(benchmark::State& state) {
  Make_Full_Size();
  if (!Project_Save(0, "")) state.SkipWithError("save failed");
  const std::string path = St.Project_File;
  const auto size = static_cast<double>(std::filesystem::file_size(path));
  long peak = 0, kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    St = State{};
    St.App_Dir = Bench_Dir();
    malloc_trim(0);  // freed memory goes back, so that reusing it shows as growth
    std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak (VmHWM) from here
    const long before = Status_Kb("VmRSS");
    state.ResumeTiming();
    Project_Read(path);
    state.PauseTiming();
    peak = Status_Kb("VmHWM") - before;
    kept = Status_Kb("VmRSS") - before;
    if (St.Project_Read_Failed) state.SkipWithError("read failed");
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = static_cast<double>(peak) * 1024 / 1e6;
  state.counters["kept_MB"] = static_cast<double>(kept) * 1024 / 1e6;
  state.counters["peak_x_file"] = static_cast<double>(peak) * 1024 / size;
}
BENCHMARK(BM_Project_Read_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

// What a save takes at its peak beyond the project it holds: range(0) times the full-size
// project (8: about 330 MB of text). The text is written as it is built, so the peak stays a
// few pieces of it, whatever the project's size.
void BM_Project_Save_Memory(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  bench::Make_Large_Project(Bench_Dir(), Bench_Dir() + "/large.LWM", 20000 * k, 50, 2000 * k, 10000 * k);
  long peak = 0, held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak (VmHWM) from here
    const long before = Status_Kb("VmRSS");
    held = before;
    state.ResumeTiming();
    if (!Project_Save(0, "")) state.SkipWithError("save failed");
    state.PauseTiming();
    peak = Status_Kb("VmHWM") - before;
    state.ResumeTiming();
  }
  const auto size = static_cast<double>(std::filesystem::file_size(St.Project_File));
  state.counters["file_MB"] = size / 1e6;
  state.counters["held_MB"] = static_cast<double>(held) * 1024 / 1e6;
  state.counters["peak_over_held_MB"] = static_cast<double>(peak) * 1024 / 1e6;
  std::filesystem::remove(St.Project_File);
  St = State{};
}
BENCHMARK(BM_Project_Save_Memory)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

// A small project (500 objects of 50 points, about 1 MB) followed by range(0) MB of zeros, as
// a copy that went wrong leaves it: the read stops at its last record, so the zeros cost
// nothing. Time and peak memory beyond what was in use before the read.
void BM_Project_Read_Trailing_Zeros(benchmark::State& state) {
  const std::string path = Bench_Dir() + "/trailing.LWM";
  bench::Make_Large_Project(Bench_Dir(), path, 500, 50, 0, 0);
  if (!Project_Save(0, "")) state.SkipWithError("save failed");
  const auto project_size = static_cast<off_t>(std::filesystem::file_size(path));
  if (::truncate(path.c_str(), project_size + (static_cast<off_t>(state.range(0)) << 20)) != 0)
    state.SkipWithError("cannot extend the file");
  long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    St = State{};
    St.App_Dir = Bench_Dir();
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = Status_Kb("VmRSS");
    state.ResumeTiming();
    Project_Read(path);
    state.PauseTiming();
    peak = std::max(peak, Status_Kb("VmHWM") - before);
    if (St.Project_Read_Failed) state.SkipWithError("read failed");
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = static_cast<double>(peak) * 1024 / 1e6;
  state.counters["project_MB"] = static_cast<double>(project_size) / 1e6;
}
BENCHMARK(BM_Project_Read_Trailing_Zeros)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);

// Class cells grow one element at a time while editing: reading many of them stays linear.
void BM_Project_Read_Class_Cells(benchmark::State& state) {
  bench::Make_Large_Project(Bench_Dir(), Bench_Dir() + "/large.LWM", 0, 0, 0, static_cast<int>(state.range(0)));
  if (!Project_Save(0, "")) state.SkipWithError("save failed");
  const std::string path = St.Project_File;
  for (auto _ : state) {
    Project_Read(path);
    if (St.Project_Read_Failed) state.SkipWithError("read failed");
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Project_Read_Class_Cells)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace vx
