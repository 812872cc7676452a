// Writes the bytes that the project and reference writers give for fixed inputs, so that
// two builds can be compared byte for byte (bench/compare_project_bytes.sh): the benchmark's
// large project, the same with accented texts through a whole save, a project of numbers of
// every kind, the example project read and saved again, an accented project through the
// Windows-1252 writer, and a reference file.
// Usage: project_bytes OUT_DIR SOURCE_DIR
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "bench/large_project.h"
#include "core/project_file.h"
#include "core/ref_file.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/text_file.h"

using namespace vx;

namespace {

std::string out_dir;

void Put(const std::string& name, const std::string& bytes) {
  std::ofstream(out_dir + "/" + name, std::ios::binary) << bytes;
}

std::string Text_Of_State(const std::string& target) {
  std::string text, problem;
  if (!Project_File_Text(target, "", 0, text, problem)) {
    std::fprintf(stderr, "%s cannot be written: %s\n", target.c_str(), problem.c_str());
    std::exit(1);
  }
  return text;
}

// Doubles of every kind a file can carry: any bit pattern, decimals of 1 to 17 digits
// from 1E-12 to 1E+20, neighbours of powers of ten, and values read from 16-digit text.
double Any_Double(std::mt19937_64& rng) {
  for (;;) {
    double v = 0;
    switch (rng() % 4) {
      case 0: {
        const uint64_t bits = rng();
        std::memcpy(&v, &bits, sizeof v);
        break;
      }
      case 1: {
        const int digits = 1 + static_cast<int>(rng() % 17), e = -12 + static_cast<int>(rng() % 33);
        v = std::floor(static_cast<double>(rng() % 100000000000000000ull) / std::pow(10.0, 17 - digits)) *
            std::pow(10.0, e - digits);
        break;
      }
      case 2: {
        const double p = std::pow(10.0, -6 + static_cast<int>(rng() % 24));
        v = rng() % 3 == 0 ? p : std::nextafter(p, rng() % 2 ? 0.0 : 1e300);
        break;
      }
      default: {
        char t[48];
        std::snprintf(t, sizeof t, "%llu5e-%d", static_cast<unsigned long long>(rng() % 1000000000000000ull),
                      static_cast<int>(rng() % 20));
        v = std::strtod(t, nullptr);
      }
    }
    if (rng() % 2) v = -v;
    if (std::isfinite(v) && std::fabs(v) < 1e300) return v;
  }
}

void Numbers_Project(const std::string& app) {
  bench::Make_Large_Project(app, "/p/numbers.LWM", 2000, 50, 20, 20, 7);
  std::mt19937_64 rng(2024);
  for (int32_t p = 1; p <= St.Points_Used; ++p) {
    St.Points[p].X = Any_Double(rng);
    St.Points[p].Y = Any_Double(rng);
  }
  for (int32_t o = 1; o <= St.Object_Count; ++o) {
    St.Objects[o].Attr.Alti = Any_Double(rng);
    St.Objects[o].Attr.Alt_Coast = Any_Double(rng);
  }
  for (int i = 0; i < 5000; ++i) {
    const int32_t a = Alt_Point_Add();
    St.Alt_Points[a].In_Use = 1;
    double alt = Any_Double(rng);
    while (std::fabs(alt) > 1e38) alt = Any_Double(rng);
    St.Alt_Points[a].Alt = static_cast<float>(alt);
    St.Alt_Points[a].X = Any_Double(rng);
    St.Alt_Points[a].Y = Any_Double(rng);
  }
  St.Delta_Alt = -0.25f;
  St.Map_North_Lat = Any_Double(rng);
  St.Grid_West_X = Any_Double(rng);
}

// The open project through a whole save to `path`: the file's bytes after its header line,
// which holds the date of the save.
std::string Saved_Body(const std::string& path) {
  St.Project_File = path;
  St.Project_Is_Open = 1;
  if (!Project_Save(0, "")) std::exit(1);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes.substr(bytes.find("\r\n"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: project_bytes OUT_DIR SOURCE_DIR\n");
    return 2;
  }
  out_dir = argv[1];
  const std::string source = argv[2];
  char tmpl[] = "/tmp/vx-bytes-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string app = tmpl;
  Make_Dirs(app + "/Temp");
  Set_App_Dir(app);

  bench::Make_Full_Size_Project(app, "/p/large.LWM");
  Put("large.LWM", Text_Of_State("/p/large.LWM"));
  // Accented texts all through the file, so that every piece a save writes is converted.
  for (int32_t i = 2; i <= St.Object_Count; i += 500) St.Objects[i].Attr.Text = "Chemin \xc3\xa9toil\xc3\xa9";
  Put("saved.LWM", Saved_Body(app + "/saved.LWM"));

  Numbers_Project(app);
  Put("numbers.LWM", Text_Of_State("/p/numbers.LWM"));

  St = State{};
  St.App_Dir = app;
  Project_Read(source + "/examples/demo/Demo.LWM");
  if (St.Project_Read_Failed) return 1;
  Put("Demo.LWM", Text_Of_State("/p/Demo.LWM"));

  St.Objects[1].Attr.Text = "Route d\xc3\xa9partementale \xc5\x93uvre \xe2\x82\xac";
  if (!Write_Text_File(out_dir + "/accents.LWM", Text_Of_State("/p/accents.LWM"), nullptr)) return 1;

  T_Obj_Attr a = New_Object_Attr();
  a.Text = "pr\xc3\xa9r\xc3\xa9glage";
  a.Alti = -152.125;
  a.Alt_Coast = 0.1 + 0.2;
  if (!Ref_File_Write(out_dir + "/ref.Ref", a, "Route", 0)) return 1;

  std::string cleanup = "rm -rf '" + app + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
