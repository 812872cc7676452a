/*
 * Classifies a clicked file for the viewer and fills an Analyse_Result whose Out_Path names the
 * file to decode. Names with a loader extension pass on with Bit_Depth 2. Names ending "BMP" go
 * through the header reader to pick the layouts the window names. Other names are checked for a
 * 65536-byte raw texture or a "BM" file. A raw texture needs a 768-byte palette: it is chosen
 * through the hooks when none is set, loaded once into Viewer_State's table, and written with the
 * pixels as a 256 x 256 8-bit bitmap in a numbered temporary file that becomes Out_Path. Byte_File
 * bounds every read by the size seen when the file was opened.
 */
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

#include "bmp_header.h"
#include "paths.h"

namespace tekvue {
namespace {

constexpr uint64_t Raw_Texture_Size = 65536;
constexpr uint64_t Palette_File_Size = 768;
// A 14-byte file header plus a 40-byte info header.
constexpr uint32_t Header_Size = 54;

// A regular file opened for positioned reads. Anything else (a FIFO, a device, a file
// that vanished) counts as unreadable, so a click never blocks or reads without end.
class Byte_File {
 public:
  explicit Byte_File(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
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
  // An unopened file gives a layout with every flag false.
  Bmp_Layout Layout() const { return fd_ >= 0 ? Bmp_Layout_Read(fd_, size_) : Bmp_Layout{}; }
  uint64_t Size() const { return size_; }

  // Reads exactly n bytes at offset; never past the size found at opening.
  bool Read(uint64_t offset, void* dst, size_t n) const {
    // offset is checked first, so size_ - offset cannot wrap.
    if (fd_ < 0 || offset > size_ || n > size_ - offset) return false;
    return Read_At(fd_, offset, dst, n);
  }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

void Put_U16_Le(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put_U32_Le(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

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

// Compression at 30 and the colour count at 46 stay zero: a plain layout whose table is full for
// its depth.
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
    // A failed write, or a Close never called, leaves no partial file.
    if (!ok_) std::remove(path_.c_str());
  }
  Temp_Writer(const Temp_Writer&) = delete;
  Temp_Writer& operator=(const Temp_Writer&) = delete;

  void Write(const void* p, size_t n) {
    // After one failure every later write is skipped.
    if (ok_ && n > 0 && std::fwrite(p, 1, n, f_) != n) ok_ = false;
  }
  bool Close() {
    if (f_ && std::fclose(f_) != 0) ok_ = false;
    f_ = nullptr;
    return ok_;
  }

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
  // 1078 = 54 header bytes + the 1024-byte table, and 66614 = 1078 + 65536 pixel bytes.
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

// The file is removed at once: whatever fails later, the window never shows an older picture.
std::string Next_Temp_Path(Viewer_State& V) {
  // With Temp_Counter 0 the first path is Temp_Base followed by "1.Bmp", the name Form1's unload
  // removes.
  ++V.Temp_Counter;
  const std::string path = Temp_File_Name(V.Temp_Base, V.Temp_Counter);
  std::remove(path.c_str());
  return path;
}

void Analyse_Raw_Texture(const Byte_File& f, Viewer_State& V, const Analyse_Hooks& Hooks, Analyse_Result& R) {
  // The hooks are asked only while no palette path is set; once chosen, the path serves every
  // later texture.
  if (V.Palette_Path.empty()) {
    std::string chosen;
    // Starting at 1, a missing Palette_Choose hook counts as cancelled.
    int16_t cancelled = 1;
    if (Hooks.Palette_Choose) Hooks.Palette_Choose(V.Palette_Path, chosen, cancelled);
    if (cancelled != 0) {
      R.Err_Code = Err_No_Palette;
      return;
    }
    V.Palette_Path = chosen;
    if (Hooks.Palette_Box_Show) Hooks.Palette_Box_Show(V.Palette_Path);
  }
  // Checked on every texture, so a palette file gone or resized since is refused even with a table
  // already loaded.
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
  // Depth 1 with Is_256 makes Load_Finish draw the picture unscaled.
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
  // Read fails for a file under 2 bytes, which then is no picture.
  if (f.Read(0, head, 2) && head[0] == 'B' && head[1] == 'M') {
    // Read in place by the window's decoder, whatever the name's ending.
    R.Conv_Kind = Conv_Bm_File;
    // Depth 2 leaves decoding to the picture loader, which scales it into the preview.
    R.Bit_Depth = 2;
    return;
  }
  R.Err_Code = Err_Not_Picture;
}

void Set_Size(Analyse_Result& R, int32_t width, int32_t rows) {
  R.Img_Width = width;
  R.Img_Height = rows;
  // Only exactly 256 x 256 counts, and Is_256 is what lets Load_Finish draw the picture unscaled.
  R.Is_256 = (width == 256 && rows == 256) ? 1 : 0;
}

// The layouts this window names: 8 and 24 bits, and the simulator's 16-bit bitmaps (plain
// with its pixels at 74, bit fields at 66, or at 86 behind an "FS70" block). The window's
// decoder reads every one of them in place; the rest is left to the picture loader.
void Analyse_Bmp(const std::string& File_Path, Analyse_Result& R) {
  const Byte_File f(File_Path);
  // 70 bytes reach the "FS70" mark at 66 to 69.
  uint8_t h[70] = {};
  // A file of 14 bytes or fewer holds at most the file header.
  if (f.Size() <= 14 || !f.Read(0, h, 2) || h[0] != 'B' || h[1] != 'M') {
    R.Err_Code = Err_Bad_Bmp_Header;
    return;
  }
  const Bmp_Layout b = f.Layout();
  // Checked before Size_Known: a header cut short sets Short without a size and is reported as a
  // short file.
  if (b.Short) {
    R.Err_Code = Err_Short_File;
    return;
  }
  if (!b.Size_Known) {
    R.Err_Code = Err_Bad_Bmp_Header;
    return;
  }
  if (b.Valid && b.Compression == 0 && (b.Bits == 8 || b.Bits == 24)) {
    R.Bit_Depth = static_cast<int16_t>(b.Bits);
    Set_Size(R, b.Width, b.Height);
    return;
  }
  bool named = false;
  int16_t Is_Bitfields = 0;
  if (b.Valid && b.Bits == 16 && b.Compression == 0 && b.Data_Offset == 74) {
    named = true;
  } else if (b.Valid && b.Bits == 16 && b.Compression == 3 && b.Info_Size == 40 &&
             (b.Data_Offset == 66 || b.Data_Offset == 86)) {
    // Offset 66 is enough; at 86 the four bytes at 66 must read "FS70".
    named = b.Data_Offset == 66 || (f.Read(0, h, 70) && std::memcmp(&h[66], "FS70", 4) == 0);
    Is_Bitfields = 1;
  }
  if (!named) {
    R.Bit_Depth = 2;
    return;
  }
  R.Bit_Depth = 16;
  // A plain layout always gives 5-5-5; the masks decide only for bit fields.
  switch (Pixel16_Layout_Of(Is_Bitfields, b.Masks[0], b.Masks[1], b.Masks[2])) {
    case Pixel16_Layout::L555: R.Conv_Kind = Conv_555; break;
    case Pixel16_Layout::L4444: R.Conv_Kind = Conv_4444; break;
    case Pixel16_Layout::L565: R.Conv_Kind = Conv_565; break;
  }
  Set_Size(R, b.Width, b.Height);
}

}  // namespace

// pread may return fewer bytes, so it loops, retrying on EINTR; a return of 0 at end of file fails
// rather than looping forever.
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
  // A counter of 1 appends "1.Bmp" to Temp_Base.
  return Temp_Base + std::to_string(Temp_Counter) + ".Bmp";
}

Analyse_Result Image_Analyse(const std::string& File_Path, Viewer_State& V, const Analyse_Hooks& Hooks) {
  Analyse_Result R;
  R.Out_Path = File_Path;

  std::string folder, name;
  uint8_t err = 0;
  Path_Split(File_Path, folder, name, err);
  if (err != 0) {
    // The name check wants an extension: a name refused for that alone has none.
    R.Err_Code = Name_Lacks_Extension(File_Path) ? Err_No_Ext : Err_Bad_Name;
    return R;
  }
  std::string base, ext;
  File_Ext_Split(name, base, ext);
  if (ext.empty()) {
    R.Err_Code = Err_No_Ext;
    return R;
  }
  // Extensions sent straight to the picture loader with depth 2, without opening the file.
  static const char* const loader_exts[] = {"CUR", "ICO", "RLE", "WMF", "EMF", "GIF", "JPG"};
  if (std::find(std::begin(loader_exts), std::end(loader_exts), ext) != std::end(loader_exts)) {
    R.Bit_Depth = 2;
    return R;
  }
  if (ext != "BMP")
    Analyse_Other(File_Path, V, Hooks, R);
  else
    Analyse_Bmp(File_Path, R);
  return R;
}

bool Viewer_Palette_Load(const std::string& Palette_File, std::array<uint8_t, 1024>& Palette_Table) {
  const Byte_File f(Palette_File);
  std::array<uint8_t, Palette_File_Size> rgb{};
  if (f.Size() != Palette_File_Size || !f.Read(0, rgb.data(), rgb.size())) return false;
  // Palette files hold red, green, blue triples and the table holds blue, green, red, 0 quads:
  // triple k at 3k goes to bytes 4k to 4k + 3.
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
  // A blue mask of 0xF (4 bits) gives 4-4-4-4; a 5-bit 0x1F with other than the 5-5-5 masks gives
  // 5-6-5.
  return Blue_Mask <= 15 ? Pixel16_Layout::L4444 : Pixel16_Layout::L565;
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
  // err stays 1 for an empty Current_Path, so the dialog opens in App_Dir.
  if (!Current_Path.empty()) Path_Split(Current_Path, folder, name, err);
  if (err == 0) {
    req.Start_Dir = folder;
    req.Start_Name = name;
  }
  // Asks again until the dialog is cancelled or a 768-byte file is chosen; an invalid name or a
  // wrong size shows a message and reopens in the chosen file's folder.
  for (;;) {
    std::string chosen;
    if (!Dlg.Open_File || !Dlg.Open_File(req, chosen)) {
      Cancelled = 1;
      return;
    }
    const auto slash = chosen.rfind('/');
    const std::string title = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    // A file right under the root, as "/a.pal", gives "/" as its folder.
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
