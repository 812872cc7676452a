// libFuzzer target for the viewer's file analysis and conversion.
// Input: byte 0 picks the file's extension, byte 1 options, the rest is the file.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "image_analyse.h"
#include "paths.h"
#include "preview.h"

namespace {

// Built once per process through the static in the target: a temporary folder holding a 768-byte
// palette file, removed with the folder at exit.
struct Setup {
  std::string dir;
  std::string palette;
  Setup() {
    char tmpl[] = "/tmp/tekvue-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    dir = tmpl;
    palette = dir + "/fs5.pal";
    std::vector<uint8_t> pal(768);
    // Each byte is k times 13 kept to its low 8 bits: k = 20 gives 260, stored as 4.
    for (size_t k = 0; k < pal.size(); ++k) pal[k] = static_cast<uint8_t>(k * 13);
    Write(palette, pal.data(), pal.size());
  }
  ~Setup() { std::filesystem::remove_all(dir); }
  static void Write(const std::string& path, const uint8_t* p, size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) abort();
    if (n && std::fwrite(p, 1, n, f) != n) abort();
    std::fclose(f);
  }
};

// A file that cannot be examined counts as 0 bytes.
uint64_t Size_Of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Four bytes from `at`, least significant first: 0x36 0 0 0 gives 54. The caller keeps at + 3
// inside the vector.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  using namespace tekvue;

  // Name routines on the raw bytes.
  const std::string as_text(reinterpret_cast<const char*>(data), size);
  std::string folder = "x", name = "y", base, ext;
  uint8_t err = 0;
  Path_Split(as_text, folder, name, err);
  File_Name_Valid_Lower(as_text);
  File_Ext_Split(as_text, base, ext);

  // Without an extension byte and an options byte, only the name routines above run.
  if (size < 2) return 0;
  static const char* const exts[] = {"bmp", "BMP", "r8", "tex", "gif", "jpg", "dat", "Bmp"};
  // Byte 0 modulo 8 picks the extension, mixed case included: 10 gives "r8".
  const std::string path = setup.dir + "/f." + exts[data[0] % 8];
  const uint8_t opts = data[1];
  std::vector<uint8_t> file(data + 2, data + size);
  // Bit 0 pads the file to 65536 bytes with the options byte, or cuts a longer one down to that
  // length.
  if (opts & 1) file.resize(65536, opts);  // raw-texture length
  Setup::Write(path, file.data(), file.size());

  Viewer_State V;
  V.App_Dir = setup.dir;
  V.Temp_Base = setup.dir + "/$TBmp$";
  // Bit 1 hands over the palette; bit 2 makes the palette chooser answer as cancelled.
  V.Palette_Path = (opts & 2) ? setup.palette : "";
  Analyse_Hooks hooks;
  hooks.Palette_Choose = [&](const std::string&, std::string& chosen, int16_t& cancelled) {
    cancelled = (opts & 4) ? 1 : 0;
    chosen = setup.palette;
  };
  const Analyse_Result R = Image_Analyse(path, V, hooks);

  // Any error code outside this list ends the run.
  switch (R.Err_Code) {
    case 0: case 2: case 3: case 5: case 7: case 8: case 9: break;
    default: abort();
  }
  if (R.Img_Width < 0 || R.Img_Height < 0) abort();
  // A different output path means a temporary conversion was written: its size is bounded, and
  // unless Conv_Kind is 2, a file of at least the 54-byte bitmap header must start with "BM" and
  // give its own size at offset 2.
  if (R.Out_Path != path) {
    const uint64_t out = Size_Of(R.Out_Path);
    // No temporary file may grow beyond what its source can justify.
    if (out > 2 * file.size() + 66614) abort();
    if (out >= 54 && R.Conv_Kind != 2) {
      std::FILE* f = std::fopen(R.Out_Path.c_str(), "rb");
      std::vector<uint8_t> h(54);
      if (!f || std::fread(h.data(), 1, 54, f) != 54) abort();
      std::fclose(f);
      if (h[0] != 'B' || h[1] != 'M' || U32(h, 2) != out) abort();
    }
    // Removed so that the next input starts without it.
    std::remove(R.Out_Path.c_str());
  }
  (void)Err_Text(R.Err_Code);
  (void)Text_Loaded(R.Img_Width, R.Img_Height, R.Bit_Depth, R.Conv_Kind);
  (void)Preview_Place(R.Img_Width, R.Img_Height);
  std::remove(path.c_str());
  return 0;
}
