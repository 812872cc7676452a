// Record dialog benchmarks: opening the object dialog with full lists (300 land classes, 500
// line textures, previews on), the texture finder listing a folder of 5,000 textures, and
// its preview of a 1024 x 1024 DXT1 texture.
#include <benchmark/benchmark.h>

#include <QListWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/records.h"
#include "core/state.h"
#include "dialogs/frm_lbmp.h"
#include "dialogs/frm_route.h"
#include "imaging/bmp_format.h"
#include "platform/qt/file_lists.h"

namespace {

using namespace vx;
using vx::bench::Offscreen_App;

// A program folder with Resource/ and Temp/, removed at exit.
struct Work_Dir {
  std::string path;
  Work_Dir() {
    // mkdtemp fills the X's of tmpl's buffer in place, and path takes the resulting folder name.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vx_bench_dlg_XXXXXX").string();
    path = mkdtemp(tmpl.data());
    // Resource/ receives LC.txt and OwnLines.txt, the Texture folder two 256 x 256 bitmaps, many/
    // the 5,000 small textures and dxt/ the single DXT1 file.
    for (const char* d : {"/Resource", "/Temp", "/FS/Scenedb/world/Texture", "/many", "/dxt"})
      std::filesystem::create_directories(path + d);
  }
  ~Work_Dir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

void Write(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// A bitmap of the given bits, optional FourCC at offset 30 and `pixel_bytes` of pattern.
void Write_Bmp(const std::string& path, int32_t w, int32_t h, uint16_t bits, const char* fourcc, uint32_t pixel_bytes,
               std::vector<uint8_t> extra = {}) {
  // 54 bytes hold the 14-byte file header and the 40-byte info header.
  std::vector<uint8_t> head(54);
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  fh.bfType = Bmp_Type_BM;
  // Pixels start after the headers and any extra bytes: 54 + 20 = 74 for the DXT1 file.
  fh.bfOffBits = static_cast<uint32_t>(54 + extra.size());
  fh.bfSize = fh.bfOffBits + pixel_bytes;
  ih.biSize = 40;
  ih.biWidth = w;
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = bits;
  ih.biSizeImage = pixel_bytes;
  Bmp_Headers_Put(head.data(), fh, ih);
  // Overwrites the four bytes that Bmp_Headers_Put wrote at offset 30.
  if (fourcc) std::copy_n(fourcc, 4, head.begin() + 30);
  head.insert(head.end(), extra.begin(), extra.end());
  std::vector<uint8_t> pixels(pixel_bytes);
  // A fixed-seed linear congruential sequence, so every file gets the same bytes; each byte is
  // bits 16 to 23 of the state.
  uint32_t seed = 12345;
  for (uint8_t& b : pixels) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  head.insert(head.end(), pixels.begin(), pixels.end());
  Write(path, std::string(head.begin(), head.end()));
}

Work_Dir& Dir() {
  // The static lambda builds the folder and its files once per process, on the first call.
  static Work_Dir d = [] {
    Work_Dir w;
    std::string lc, own;
    char line[128];
    for (int i = 0; i < 300; ++i) {
      // 300 lines, the count that Route_Open_Full_Lists checks for.
      std::snprintf(line, sizeof line, "%03d %03d Classe %d\r\n", i % 252, i % 200, i);
      lc += line;
    }
    for (int i = 0; i < 500; ++i) {
      // Sections 4096 to 4595, 500 in all; every third one also gets an Effect line.
      std::snprintf(line, sizeof line, "[Texture.%04d] //Ligne %d\r\nType=2\r\nSize=4\r\n", 4096 + i, i);
      own += line;
      own += "Textures=l1.bmp|l2.bmp|l3.bmp|l4.bmp\r\n";
      if (i % 3 == 0) own += "Effect=wave\r\n";
    }
    Write(w.path + "/Resource/LC.txt", lc);
    Write(w.path + "/Resource/OwnLines.txt", own);
    const std::string tex = w.path + "/FS/Scenedb/world/Texture/";
    Write_Bmp(tex + "135b2su1.bmp", 256, 256, 24, nullptr, 256 * 256 * 3);
    Write_Bmp(tex + "l4.bmp", 256, 256, 24, nullptr, 256 * 256 * 3);
    for (int i = 0; i < 5000; ++i) {
      std::snprintf(line, sizeof line, "/many/tex%04d.bmp", i);
      // 4 x 4 pixels at 3 bytes each is 48 bytes, with rows of 12 bytes needing no padding.
      Write_Bmp(w.path + line, 4, 4, 24, nullptr, 48);
    }
    std::vector<uint8_t> fs70 = {'F', 'S', '7', '0'};
    fs70.resize(20, 0);
    // DXT1 stores 4 bits a pixel: 1024 * 1024 / 2 = 524288 bytes, after the 20 extra bytes that
    // begin with FS70.
    Write_Bmp(w.path + "/dxt/dxt1.bmp", 1024, 1024, 16, "DXT1", 1024 * 1024 / 2, fs70);
    return w;
  }();
  // Set on every call, not only when the folder is made.
  St.App_Dir = d.path;
  St.Fs_Dir = d.path + "/FS/";
  return d;
}

void Route_Open_Full_Lists(benchmark::State& state) {
  Offscreen_App();
  Dir();
  St.New_Object = 0;
  St.Attr_Exchange = New_Object_Attr();
  St.Attr_Exchange.Surf_Shore = 1;
  St.Attr_Exchange.Land_Class = 135;
  // 4096 + 499 is the last section written to OwnLines.txt.
  St.Attr_Exchange.Line_Texture = 4096 + 499;
  for (auto _ : state) {
    Frm_Route dlg;
    // Counts other than the 300 and 500 written mean the lists were not filled.
    if (dlg.Cbo_LC->count() != 300 || dlg.Cmbo->count() != 500) state.SkipWithError("lists not filled");
  }
}
BENCHMARK(Route_Open_Full_Lists)->Unit(benchmark::kMillisecond)->UseRealTime();

void Finder_List_5000(benchmark::State& state) {
  Offscreen_App();
  Work_Dir& d = Dir();
  St.LBmp_Folder = d.path + "/dxt";
  // The dialog is built once, so only the listing is timed.
  Frm_LBmp dlg;
  const QString many = QString::fromStdString(d.path + "/many");
  const QString other = QString::fromStdString(d.path + "/dxt");
  for (auto _ : state) {
    dlg.Dir1->Set_Path(many);
    if (dlg.File1->count() != 5000) state.SkipWithError("listing incomplete");
    // Switching back to /dxt outside the timing makes the next Set_Path(many) a real change of
    // folder.
    state.PauseTiming();
    dlg.Dir1->Set_Path(other);
    state.ResumeTiming();
  }
}
BENCHMARK(Finder_List_5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void Finder_Preview_Dxt1_1024(benchmark::State& state) {
  Offscreen_App();
  Work_Dir& d = Dir();
  St.LBmp_Folder = d.path + "/dxt";
  Frm_LBmp dlg;
  for (auto _ : state) {
    // The /dxt folder holds only dxt1.bmp, so a width of 1024 shows that its preview was made.
    dlg.File1_Click();
    if (St.LBmp_Width != 1024) state.SkipWithError("no preview");
  }
}
BENCHMARK(Finder_Preview_Dxt1_1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

}  // namespace
