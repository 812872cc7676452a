// The disk work the open of a map and its project cannot do without, for bench/region_open.sh:
// the map's pixels read once, every file its cut makes (the tiles and their copies, the count
// and sizes the map's header gives) written fresh by two threads, each taking half of a band's
// tiles as the cut's two writers do, and the project read beside them, as the open reads it
// beside its cut. Nothing is computed: the files hold the bytes just read.
// Usage: region_floor MAP PROJECT DIR   (DIR is made; the files stay for the caller to remove)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "imaging/bmp_format.h"
#include "imaging/file_io.h"
#include "imaging/map_import.h"

using namespace vx;

namespace {

constexpr int32_t Tile_Size = 2000;  // the program's
constexpr std::size_t Chunk = std::size_t{4} << 20;

std::atomic<bool> failed{false};

void Fail(const std::string& what) {
  std::fprintf(stderr, "region_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  failed = true;
}

bool Read_At(int fd, uint8_t* to, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, to, n, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    n -= static_cast<std::size_t>(got);
    at += got;
  }
  return true;
}

bool Write_All(int fd, const uint8_t* from, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, from, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    from += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// A new file of `size` bytes, written in chunks from `data`.
bool File_Make(const std::string& path, uint64_t size, const std::vector<uint8_t>& data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (uint64_t done = 0; ok && done < size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(data.size(), size - done));
    ok = Write_All(fd, data.data(), n);
    done += n;
  }
  return ::close(fd) == 0 && ok;
}

struct Cut_Shape {
  uint64_t Pixels_At = 0, Band_Bytes = 0, Pixel_Bytes = 0;
  int64_t Columns = 0, Bands = 0;
  uint64_t Tile_Bytes = 0, Copies_Bytes = 0;
};

// Thread `half` of 2: for each band, its half of the band's bytes read, then its half of the
// band's tiles written, each tile and its copies in a file of its own.
void Writer(int half, int map_fd, const Cut_Shape& s, const std::string& dir) {
  std::vector<uint8_t> buf(Chunk);
  const int64_t first = half == 0 ? 0 : s.Columns / 2, end = half == 0 ? s.Columns / 2 : s.Columns;
  for (int64_t band = 0; band < s.Bands && !failed; ++band) {
    const uint64_t band_at = static_cast<uint64_t>(band) * s.Band_Bytes;
    const uint64_t band_n = std::min(s.Band_Bytes, s.Pixel_Bytes - band_at);
    const uint64_t from = band_at + (half == 0 ? 0 : band_n / 2), to = band_at + (half == 0 ? band_n / 2 : band_n);
    for (uint64_t at = from; at < to;) {
      const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(Chunk, to - at));
      if (!Read_At(map_fd, buf.data(), n, static_cast<off_t>(s.Pixels_At + at))) return Fail("map read");
      at += n;
    }
    for (int64_t c = first; c < end && !failed; ++c) {
      const std::string name = dir + "/" + std::to_string(c) + "_" + std::to_string(band);
      if (!File_Make(name + ".bmp", s.Tile_Bytes, buf)) return Fail(name + ".bmp");
      if (s.Copies_Bytes > 0 && !File_Make(name + "_r.bmp", s.Copies_Bytes, buf)) return Fail(name + "_r.bmp");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: region_floor MAP PROJECT DIR\n");
    return 2;
  }
  const std::string dir = argv[3];
  // Mapped as the cut maps it, for its header: the pixels are read with pread.
  Mapped_File map;
  const int project_fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
  if (!map.Open(argv[1]) || project_fd < 0 || ::mkdir(dir.c_str(), 0755) != 0) {
    Fail("open");
    return 1;
  }
  const int map_fd = map.Fd();
  Map_Bmp_Info info;
  if (Map_Bmp_Read_Headers(map.Bytes(), Tile_Size, info) != Bmp_Fault::None) {
    std::fprintf(stderr, "region_floor: %s is no map the cut takes\n", argv[1]);
    return 1;
  }
  Cut_Shape s;
  s.Pixels_At = info.Pixels.Offset;
  s.Band_Bytes = static_cast<uint64_t>(info.Pixels.Stride) * Tile_Size;
  s.Pixel_Bytes = static_cast<uint64_t>(info.Pixels.Stride) * static_cast<uint64_t>(info.Pixels.Rows);
  s.Columns = (info.Pixels.Width + Tile_Size - 1) / Tile_Size;
  s.Bands = (info.Pixels.Rows + Tile_Size - 1) / Tile_Size;
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  Map_Tile_Headers_Make(info.Info.biBitCount, Tile_Size, fh, ih);
  s.Tile_Bytes = fh.bfSize;
  for (int32_t level = 1; level <= Tile_Level_Count(Tile_Size); ++level) {
    Map_Tile_Headers_Make(info.Info.biBitCount, Tile_Level_Side(Tile_Size, level), fh, ih);
    s.Copies_Bytes += fh.bfSize;
  }
  std::thread a(Writer, 0, map_fd, std::cref(s), std::cref(dir)), b(Writer, 1, map_fd, std::cref(s), std::cref(dir));
  std::vector<uint8_t> buf(std::size_t{1} << 20);
  for (;;) {
    const ssize_t n = ::read(project_fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("project read");
    if (n <= 0) break;
  }
  a.join();
  b.join();
  return failed ? 1 : 0;
}
