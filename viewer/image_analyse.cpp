#include "image_analyse.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "paths.h"

namespace tekvue {
namespace {

constexpr uint64_t Raw_Texture_Size = 65536;
constexpr uint64_t Palette_File_Size = 768;
constexpr uint32_t Header_Size = 54;

// A regular file opened for positioned reads. Anything else (a FIFO, a device, a file
// that vanished) counts as unreadable, so a click never blocks or reads without end.
class Byte_File {
 public:
  explicit Byte_File(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    size_ = static_cast<uint64_t>(st.st_size);
  }
  ~Byte_File() {
    if (fd_ >= 0) ::close(fd_);
  }
  Byte_File(const Byte_File&) = delete;
  Byte_File& operator=(const Byte_File&) = delete;

  bool Ok() const { return fd_ >= 0; }
  uint64_t Size() const { return size_; }

  // Reads exactly n bytes at offset; never past the size found at opening.
  bool Read(uint64_t offset, void* dst, size_t n) const {
    if (fd_ < 0 || offset > size_ || n > size_ - offset) return false;
    return Read_At(fd_, offset, dst, n);
  }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

uint16_t Get_U16_Le(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get_U32_Le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
int32_t Get_I32_Le(const uint8_t* p) { return static_cast<int32_t>(Get_U32_Le(p)); }
void Put_U16_Le(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put_U32_Le(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

uint64_t Row_Bytes(uint64_t bytes) { return (bytes + 3) / 4 * 4; }

struct Bmp24_Header_Fields {
  uint32_t File_Size;
  uint32_t Data_Offset;
  int32_t Width;
  int32_t Height;
  uint16_t Bit_Count;
  uint32_t Image_Size;
  uint32_t Ppm_X;
  uint32_t Ppm_Y;
};

std::array<uint8_t, Header_Size> Bmp_Header(const Bmp24_Header_Fields& f) {
  std::array<uint8_t, Header_Size> h{};
  h[0] = 'B';
  h[1] = 'M';
  Put_U32_Le(&h[2], f.File_Size);
  Put_U32_Le(&h[10], f.Data_Offset);
  Put_U32_Le(&h[14], 40);
  Put_U32_Le(&h[18], static_cast<uint32_t>(f.Width));
  Put_U32_Le(&h[22], static_cast<uint32_t>(f.Height));
  Put_U16_Le(&h[26], 1);
  Put_U16_Le(&h[28], f.Bit_Count);
  Put_U32_Le(&h[34], f.Image_Size);
  Put_U32_Le(&h[38], f.Ppm_X);
  Put_U32_Le(&h[42], f.Ppm_Y);
  return h;
}

// Removes what it wrote unless Close succeeds.
class Temp_Writer {
 public:
  explicit Temp_Writer(const std::string& path) : path_(path) {
    f_ = std::fopen(path.c_str(), "wb");
    ok_ = f_ != nullptr;
  }
  ~Temp_Writer() {
    if (f_) std::fclose(f_);
    if (!ok_) std::remove(path_.c_str());
  }
  Temp_Writer(const Temp_Writer&) = delete;
  Temp_Writer& operator=(const Temp_Writer&) = delete;

  void Write(const void* p, size_t n) {
    if (ok_ && n > 0 && std::fwrite(p, 1, n, f_) != n) ok_ = false;
  }
  bool Close() {
    if (f_ && std::fclose(f_) != 0) ok_ = false;
    f_ = nullptr;
    return ok_;
  }
  void Fail() { ok_ = false; }

 private:
  std::string path_;
  std::FILE* f_ = nullptr;
  bool ok_ = false;
};

bool Write_Raw_Texture_Bmp(const Byte_File& src, const std::array<uint8_t, 1024>& table, const std::string& out) {
  std::vector<uint8_t> pixels(Raw_Texture_Size);
  if (!src.Read(0, pixels.data(), pixels.size())) return false;
  Temp_Writer w(out);
  Bmp24_Header_Fields f{};
  f.File_Size = 66614;
  f.Data_Offset = 1078;
  f.Width = 256;
  f.Height = 256;
  f.Bit_Count = 8;
  f.Image_Size = 65536;
  f.Ppm_X = 3890;
  f.Ppm_Y = 3800;
  const auto h = Bmp_Header(f);
  w.Write(h.data(), h.size());
  w.Write(table.data(), table.size());
  w.Write(pixels.data(), pixels.size());
  return w.Close();
}

struct Bmp16_Source {
  uint32_t Data_Offset;
  int32_t Width;
  int32_t Height;  // negative: rows stored top-down
  uint32_t Ppm_X;
  uint32_t Ppm_Y;
  int16_t Is_Bitfields;
  uint32_t Red_Mask;
  uint32_t Green_Mask;
  uint32_t Blue_Mask;
};

// Rows counted from the header's height; negative heights are top-down bitmaps.
bool Rows_Of(int32_t height, uint64_t& rows) {
  if (height == 0 || height == std::numeric_limits<int32_t>::min()) return false;
  rows = static_cast<uint64_t>(height < 0 ? -static_cast<int64_t>(height) : height);
  return true;
}

// Checks a header's pixel rows against the file before anything is allocated or written.
bool Rows_Fit(uint64_t file_size, uint32_t data_offset, int32_t width, uint64_t rows, uint64_t bits_per_pixel) {
  if (width <= 0) return false;
  const uint64_t row = Row_Bytes(static_cast<uint64_t>(width) * bits_per_pixel / 8);
  if (data_offset > file_size) return false;
  return rows <= (file_size - data_offset) / row;
}

// Rows and output size of a 16-bit conversion, checked against the file first.
struct Bmp16_Plan {
  uint64_t Rows;
  uint64_t In_Row;
  uint64_t Out_Row;
  uint64_t Out_Size;
};

bool Bmp16_Plan_Of(uint64_t file_size, const Bmp16_Source& s, Bmp16_Plan& p) {
  if (!Rows_Of(s.Height, p.Rows) || !Rows_Fit(file_size, s.Data_Offset, s.Width, p.Rows, 16)) return false;
  const auto w = static_cast<uint64_t>(s.Width);
  p.In_Row = Row_Bytes(2 * w);
  p.Out_Row = Row_Bytes(3 * w);
  p.Out_Size = p.Out_Row * p.Rows + Header_Size;
  return p.Out_Size <= std::numeric_limits<uint32_t>::max();
}

bool Convert_Bmp16(const Byte_File& src, const Bmp16_Source& s, const Bmp16_Plan& p, const std::string& out,
                   const std::function<bool()>& stop) {
  const auto w = static_cast<uint64_t>(s.Width);
  Temp_Writer wr(out);
  Bmp24_Header_Fields f{};
  f.File_Size = static_cast<uint32_t>(p.Out_Size);
  f.Data_Offset = Header_Size;
  f.Width = s.Width;
  f.Height = s.Height;
  f.Bit_Count = 24;
  f.Image_Size = static_cast<uint32_t>(p.Out_Row * p.Rows);
  f.Ppm_X = s.Ppm_X;
  f.Ppm_Y = s.Ppm_Y;
  const auto h = Bmp_Header(f);
  wr.Write(h.data(), h.size());

  // Pixels go through in bounded chunks: one row of a wide picture may be large.
  constexpr uint64_t Chunk = 16384;
  std::vector<uint8_t> in(2 * Chunk);
  std::vector<uint8_t> rgb(3 * Chunk);
  const uint8_t pad[3] = {0, 0, 0};
  uint64_t in_pos = s.Data_Offset;
  for (uint64_t r = 0; r < p.Rows; ++r) {
    if (stop && (r & 63) == 0 && stop()) {
      wr.Fail();
      return false;
    }
    for (uint64_t j = 0; j < w; j += Chunk) {
      const uint64_t n = std::min(Chunk, w - j);
      if (!src.Read(in_pos + 2 * j, in.data(), static_cast<size_t>(2 * n))) {
        wr.Fail();
        return false;
      }
      for (uint64_t k = 0; k < n; ++k) {
        uint8_t red = 0, green = 0, blue = 0;
        Pixel16_To_Rgb(s.Is_Bitfields, s.Red_Mask, s.Green_Mask, s.Blue_Mask, in[2 * k + 1], in[2 * k], red, green,
                       blue);
        rgb[3 * k] = blue;
        rgb[3 * k + 1] = green;
        rgb[3 * k + 2] = red;
      }
      wr.Write(rgb.data(), static_cast<size_t>(3 * n));
    }
    wr.Write(pad, static_cast<size_t>(p.Out_Row - 3 * w));
    in_pos += p.In_Row;
  }
  return wr.Close();
}

// The file is removed at once: whatever fails later, the window never shows an older picture.
std::string Next_Temp_Path(Viewer_State& V) {
  ++V.Temp_Counter;
  const std::string path = Temp_File_Name(V.Temp_Base, V.Temp_Counter);
  std::remove(path.c_str());
  return path;
}

bool Copy_File(const Byte_File& src, const std::string& out, const std::function<bool()>& stop) {
  Temp_Writer w(out);
  std::vector<uint8_t> buf(1 << 20);
  for (uint64_t pos = 0; pos < src.Size();) {
    const auto n = static_cast<size_t>(std::min<uint64_t>(buf.size(), src.Size() - pos));
    if ((stop && stop()) || !src.Read(pos, buf.data(), n)) {
      w.Fail();
      return false;
    }
    w.Write(buf.data(), n);
    pos += n;
  }
  return w.Close();
}

void Analyse_Raw_Texture(const Byte_File& f, Viewer_State& V, const Analyse_Hooks& Hooks, Analyse_Result& R) {
  if (V.Palette_Path.empty()) {
    std::string chosen;
    int16_t cancelled = 1;
    if (Hooks.Palette_Choose) Hooks.Palette_Choose(V.Palette_Path, chosen, cancelled);
    if (cancelled != 0) {
      R.Err_Code = Err_No_Palette;
      return;
    }
    V.Palette_Path = chosen;
    if (Hooks.Palette_Box_Show) Hooks.Palette_Box_Show(V.Palette_Path);
  }
  if (Byte_File(V.Palette_Path).Size() != Palette_File_Size) {
    R.Err_Code = Err_No_Palette;
    return;
  }
  if (V.Palette_Loaded == 0) {
    if (!Viewer_Palette_Load(V.Palette_Path, V.Palette_Table)) {
      R.Err_Code = Err_No_Palette;
      return;
    }
    V.Palette_Loaded = 1;
  }
  // A failed write leaves no file: the window then reports the picture as unloadable.
  R.Out_Path = Next_Temp_Path(V);
  Write_Raw_Texture_Bmp(f, V.Palette_Table, R.Out_Path);
  R.Is_256 = 1;
  R.Bit_Depth = 1;
  R.Img_Width = 256;
  R.Img_Height = 256;
}

void Analyse_Other(const std::string& File_Path, Viewer_State& V, const Analyse_Hooks& Hooks, Analyse_Result& R) {
  const Byte_File f(File_Path);
  if (f.Size() == Raw_Texture_Size) {
    Analyse_Raw_Texture(f, V, Hooks, R);
    return;
  }
  uint8_t head[2] = {0, 0};
  if (f.Read(0, head, 2) && head[0] == 'B' && head[1] == 'M') {
    R.Conv_Kind = Conv_Bm_Copy;
    R.Out_Path = Next_Temp_Path(V);
    Copy_File(f, R.Out_Path, Hooks.Stop);
    R.Bit_Depth = 2;
    return;
  }
  R.Err_Code = Err_Not_Picture;
}

void Set_Size(Analyse_Result& R, int32_t width, uint64_t rows) {
  R.Img_Width = width;
  R.Img_Height = static_cast<int32_t>(rows);
  R.Is_256 = (width == 256 && rows == 256) ? 1 : 0;
}

void Analyse_Bmp(const std::string& File_Path, Viewer_State& V, const Analyse_Hooks& Hooks, Analyse_Result& R) {
  const Byte_File f(File_Path);
  uint8_t h[70] = {};
  if (f.Size() <= 14 || !f.Read(0, h, 2) || h[0] != 'B' || h[1] != 'M' || f.Size() <= Header_Size ||
      !f.Read(0, h, Header_Size)) {
    R.Err_Code = Err_Bad_Bmp_Header;
    return;
  }
  const uint32_t data_offset = Get_U32_Le(&h[10]);
  const int32_t width = Get_I32_Le(&h[18]);
  const int32_t height = Get_I32_Le(&h[22]);
  const uint16_t bit_count = Get_U16_Le(&h[28]);
  const uint32_t compression = Get_U32_Le(&h[30]);

  Bmp16_Source s{};
  s.Data_Offset = data_offset;
  s.Width = width;
  s.Height = height;
  s.Ppm_X = Get_U32_Le(&h[38]);
  s.Ppm_Y = Get_U32_Le(&h[42]);

  if (compression == 0 && (bit_count == 8 || bit_count == 24)) {
    uint64_t rows = 0;
    if (!Rows_Of(height, rows) || !Rows_Fit(f.Size(), data_offset, width, rows, bit_count)) {
      R.Err_Code = Err_Bad_Bmp_Header;
      return;
    }
    R.Bit_Depth = static_cast<int16_t>(bit_count);
    Set_Size(R, width, rows);
    return;
  }

  bool convert = false;
  if (compression == 0 && bit_count == 16 && data_offset == 74) {
    s.Is_Bitfields = 0;
    s.Red_Mask = 0x7C00;
    s.Green_Mask = 0x3E0;
    s.Blue_Mask = 0x1F;
    convert = true;
  } else if (compression == 3 && bit_count == 16 && (data_offset == 66 || data_offset == 86)) {
    // The masks (and the "FS70" block) lie inside the file's own header area.
    if (!f.Read(0, h, data_offset == 66 ? 66 : 70)) {
      R.Err_Code = Err_Bad_Bmp_Header;
      return;
    }
    convert = data_offset == 66 || std::memcmp(&h[66], "FS70", 4) == 0;
    s.Is_Bitfields = 1;
    s.Red_Mask = Get_U32_Le(&h[54]);
    s.Green_Mask = Get_U32_Le(&h[58]);
    s.Blue_Mask = Get_U32_Le(&h[62]);
  }
  if (!convert) {
    R.Bit_Depth = 2;
    return;
  }

  Bmp16_Plan plan{};
  if (!Bmp16_Plan_Of(f.Size(), s, plan)) {
    R.Err_Code = Err_Bad_Bmp_Header;
    return;
  }
  R.Out_Path = Next_Temp_Path(V);
  Convert_Bmp16(f, s, plan, R.Out_Path, Hooks.Stop);
  R.Bit_Depth = 16;
  switch (Pixel16_Layout_Of(s.Is_Bitfields, s.Red_Mask, s.Green_Mask, s.Blue_Mask)) {
    case Pixel16_Layout::L555: R.Conv_Kind = Conv_555; break;
    case Pixel16_Layout::L4444: R.Conv_Kind = Conv_4444; break;
    case Pixel16_Layout::L565: R.Conv_Kind = Conv_565; break;
  }
  Set_Size(R, width, plan.Rows);
}

uint8_t Channel(double v) {
  const double r = std::nearbyint(v);  // halves to even
  return static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
}

}  // namespace

bool Read_At(int fd, uint64_t offset, void* dst, size_t n) {
  auto* p = static_cast<uint8_t*>(dst);
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    offset += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return true;
}

std::string Temp_File_Name(const std::string& Temp_Base, int16_t Temp_Counter) {
  return Temp_Base + std::to_string(Temp_Counter) + ".Bmp";
}

Analyse_Result Image_Analyse(const std::string& File_Path, Viewer_State& V, const Analyse_Hooks& Hooks) {
  Analyse_Result R;
  R.Out_Path = File_Path;

  std::string folder, name;
  uint8_t err = 0;
  Path_Split(File_Path, folder, name, err);
  if (err != 0) {
    R.Err_Code = Err_Bad_Name;
    return R;
  }
  std::string base, ext;
  File_Ext_Split(name, base, ext);
  if (ext.empty()) {
    R.Err_Code = Err_No_Ext;
    return R;
  }
  static const char* const loader_exts[] = {"CUR", "ICO", "RLE", "WMF", "EMF", "GIF", "JPG"};
  if (std::find(std::begin(loader_exts), std::end(loader_exts), ext) != std::end(loader_exts)) {
    R.Bit_Depth = 2;
    return R;
  }
  if (ext != "BMP")
    Analyse_Other(File_Path, V, Hooks, R);
  else
    Analyse_Bmp(File_Path, V, Hooks, R);
  return R;
}

bool Viewer_Palette_Load(const std::string& Palette_File, std::array<uint8_t, 1024>& Palette_Table) {
  const Byte_File f(Palette_File);
  std::array<uint8_t, Palette_File_Size> rgb{};
  if (f.Size() != Palette_File_Size || !f.Read(0, rgb.data(), rgb.size())) return false;
  for (size_t k = 0; k < 256; ++k) {
    Palette_Table[4 * k] = rgb[3 * k + 2];
    Palette_Table[4 * k + 1] = rgb[3 * k + 1];
    Palette_Table[4 * k + 2] = rgb[3 * k];
    Palette_Table[4 * k + 3] = 0;
  }
  return true;
}

Pixel16_Layout Pixel16_Layout_Of(int16_t Is_Bitfields, uint32_t Red_Mask, uint32_t Green_Mask, uint32_t Blue_Mask) {
  // Bit-field files may carry the 5-5-5 masks too; only the blue mask cannot tell them apart.
  if (Is_Bitfields == 0 || (Red_Mask == 0x7C00 && Green_Mask == 0x3E0 && Blue_Mask == 0x1F))
    return Pixel16_Layout::L555;
  return Blue_Mask <= 15 ? Pixel16_Layout::L4444 : Pixel16_Layout::L565;
}

void Pixel16_To_Rgb(int16_t Is_Bitfields, uint32_t Red_Mask, uint32_t Green_Mask, uint32_t Blue_Mask,
                    uint8_t High_Byte, uint8_t Low_Byte, uint8_t& Red, uint8_t& Green, uint8_t& Blue) {
  const uint32_t v = uint32_t{High_Byte} * 256 + Low_Byte;
  const double r = v & Red_Mask;
  const double g = v & Green_Mask;
  const double b = v & Blue_Mask;
  // Fixed divisors per layout; odd masks may overshoot, hence the clamp in Channel.
  switch (Pixel16_Layout_Of(Is_Bitfields, Red_Mask, Green_Mask, Blue_Mask)) {
    case Pixel16_Layout::L555:
      Red = Channel(r / 128);
      Green = Channel(g / 4);
      Blue = Channel(b * 8);
      break;
    case Pixel16_Layout::L4444:
      Red = Channel(r / 16);
      Green = Channel(g);
      Blue = Channel(b * 16);
      break;
    case Pixel16_Layout::L565:
      Red = Channel(r / 256);
      Green = Channel(g / 8);
      Blue = Channel(b * 8);
      break;
  }
}

void Palette_Choose(const std::string& Current_Path, const std::string& App_Dir, const Palette_Dialog& Dlg,
                    std::string& Chosen_Path, int16_t& Cancelled) {
  Cancelled = 0;
  Open_File_Request req;
  req.Title = "Recherche palette associée à texture";
  req.Filter = "Palette (*.Pal)";
  req.Start_Dir = App_Dir;
  uint8_t err = 1;
  std::string folder, name;
  if (!Current_Path.empty()) Path_Split(Current_Path, folder, name, err);
  if (err == 0) {
    req.Start_Dir = folder;
    req.Start_Name = name;
  }
  for (;;) {
    std::string chosen;
    if (!Dlg.Open_File || !Dlg.Open_File(req, chosen)) {
      Cancelled = 1;
      return;
    }
    const auto slash = chosen.rfind('/');
    const std::string title = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    const std::string chosen_dir =
        slash == std::string::npos ? req.Start_Dir : (slash == 0 ? std::string("/") : chosen.substr(0, slash));
    if (File_Name_Valid_Lower(title) == 0) {
      if (Dlg.Message_Box) Dlg.Message_Box("Erreur sur Palette");
      req.Start_Dir = chosen_dir;
      req.Start_Name.clear();
      continue;
    }
    Chosen_Path = chosen;
    req.Start_Dir = chosen_dir;
    req.Start_Name = title;
    if (Byte_File(chosen).Size() == Palette_File_Size) return;
    if (Dlg.Message_Box) Dlg.Message_Box("Ce fichier n'est pas une palette");
  }
}

}  // namespace tekvue
