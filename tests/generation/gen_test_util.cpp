#include "tests/generation/gen_test_util.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/state.h"

namespace vx::test {

void Recording_Gen_Port::Edit_Leave() {
  log.push_back("edit_leave");
  // Cleared first so that each call reports only its own outcome; with vertex_outside set, the
  // message text goes to St.Msg_Answer and the count to 1.
  St.Objects_Outside_Image = 0;
  if (vertex_outside) {
    St.Msg_Answer = Msg(msg::Vertex_Outside_Image);
    St.Objects_Outside_Image = 1;
  }
}


void Reset_Project() { Project_Arrays_Reset(); }


int32_t Add_Polygon(const Ring& pts, int16_t lwm_vtp2, const std::string& nesting) {
  T_Obj_Attr a = New_Object_Attr();
  a.Lwm_Vtp2 = lwm_vtp2;
  a.Imbrication = nesting;
  return Add_Object(pts, a);
}

void Fill_Work_A(const std::vector<Ring>& rings, const std::string& nesting) {
  // Set A is sized from the ring count and the total point count before any append; a square and a
  // two-point segment give 2 objects and 6 points.
  int32_t total = 0;
  for (const Ring& r : rings) total += static_cast<int32_t>(r.size());
  Work_A_Reset(static_cast<int32_t>(rings.size()), total);
  T_Obj_Attr attr = New_Object_Attr();
  attr.Imbrication = nesting;
  // All objects share one attribute record, so every ring carries the same nesting code.
  auto shared = std::make_shared<const T_Obj_Attr>(attr);
  for (std::size_t k = 0; k < rings.size(); ++k) {
    std::vector<T_Work_Point> pts;
    for (const Pt& p : rings[k]) pts.push_back({p.first, p.second});
    T_Work_Object o;
    // Ids follow ring order from 1, so the second ring's pieces all carry Object_Id 2.
    o.Object_Id = static_cast<int32_t>(k) + 1;
    o.Attr = shared;
    Work_A_Append(o, pts.data(), static_cast<int32_t>(pts.size()));
  }
}

Ring Work_A_Ring(int32_t k) {
  Ring r;
  const T_Work_Object& o = Gs.Work_Objects[k];
  // An object's points are the inclusive index range First_Point..Last_Point of Gs.Work_Points.
  for (int32_t p = o.First_Point; p <= o.Last_Point; ++p) r.push_back({Gs.Work_Points[p].X, Gs.Work_Points[p].Y});
  return r;
}

double Ring_Area(const Ring& r) {
  double s = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const Pt& a = r[i];
    // Shoelace sum, the index wrapping to close the ring; square (0,0) (10,0) (10,10) (0,10) sums
    // 0 + 100 + 100 + 0, giving 100. Empty or two-point rings give 0.
    const Pt& b = r[(i + 1) % r.size()];
    s += a.first * b.second - b.first * a.second;
  }
  return s / 2;
}

std::vector<Kind_Object> Objects_Of_Every_Kind() {
  // Thirteen points 40 pixels apart from x 250 to 730, every other one 15 pixels lower, so each
  // line zigzags.
  auto line = [](double y) {
    Ring r;
    for (int k = 0; k <= 12; ++k) r.push_back({250.0 + 40 * k, y + (k % 2) * 15});
    return r;
  };
  // A 90 by 70 rectangle from its north-west corner, clockwise with y down, so its area is
  // positive.
  auto ring = [](double x, double y) { return Ring{{x, y}, {x + 90, y}, {x + 90, y + 70}, {x, y + 70}}; };
  return {
      {"Lac", ring(120, 120), [](T_Obj_Attr& a) { a.Surf_Shore = 1, a.Alti = 640, a.Largeur = 12, a.Line_Texture = 4101; }},
      {"Champ VTP1", ring(420, 120), [](T_Obj_Attr& a) { a.Attrib = 1, a.Lwm_Vtp2 = 2, a.Land_Class = 10; }},
      {"Bois VTP2", ring(720, 120), [](T_Obj_Attr& a) { a.Attrib = 1, a.Lwm_Vtp2 = 1, a.Land_Class = 40, a.Layer_Vtp2 = 6; }},
      {"Côte", line(400), [](T_Obj_Attr& a) { a.Surf_Shore = 3, a.Fermer_Line = 0, a.Land_On_Right = 1, a.Line_Texture = 4106, a.Largeur = 12; }},
      {"Rivière", line(600), [](T_Obj_Attr& a) { a.Surf_Shore = 2, a.Fermer_Line = 0, a.Line_Texture = 4101, a.Largeur = 30; }},
      {"Route éclairée", line(800), [](T_Obj_Attr& a) { a.Surf_Shore = 2, a.Fermer_Line = 0, a.Line_Night = 1, a.Line_Texture = 1140, a.Largeur = 10; }},
      {"Route VTP1", line(1000), [](T_Obj_Attr& a) { a.Surf_Shore = 2, a.Fermer_Line = 0, a.Vtp1_Line = 1, a.Line_Texture = 4096, a.Largeur = 20; }},
  };
}

void Add_Objects_Of_Every_Kind() {
  St.Map_Width = St.Map_Height = 6400;
  for (const Kind_Object& k : Objects_Of_Every_Kind()) {
    T_Obj_Attr a = New_Object_Attr();
    k.kind(a);
    a.Text = k.text;
    Add_Object(k.pts, a);
  }
}

void Install_Standin(const Temp_App_Dir& app, const std::string& name) {
  namespace fs = std::filesystem;
  // Overwrites an earlier copy, and the owner execute bit lets the program folder run it.
  fs::copy_file(VX_COMPILER_STANDIN, app.File(name), fs::copy_options::overwrite_existing);
  fs::permissions(app.File(name), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

void Standin_Mode(const Temp_App_Dir& app, const std::string& mode, const std::string& name) {
  app.Write(name + ".mode", mode + "\n");
}

namespace {

std::string Extension_Of(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // A dot at index 0 is not an extension: "a.bgl" gives ".bgl", ".log" and "readme" give "".
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

// "vexmoria-out-<digits>-<digits>" and perhaps an extension.
bool Is_Written_Name(const std::string& name) {
  // regex_match needs the whole name to match: "vexmoria-out-12-3.bgl" does, "x-vexmoria-out-1-2"
  // does not.
  static const std::regex form("vexmoria-out-[0-9]+-[0-9]+(\\.[^/]*)?");
  return std::regex_match(name, form);
}

}  // namespace

std::string Written_Beside(const std::string& output) {
  const std::size_t sep = output.rfind('/');
  const std::string folder = sep == std::string::npos ? std::string(".") : output.substr(0, sep);
  const std::string name = sep == std::string::npos ? output : output.substr(sep + 1);
  // "/tmp/p/vexmoria-out-5-7.bgl" gives "/tmp/p/<written>.bgl"; a name without a folder gets "./".
  return folder + "/<written>" + Extension_Of(name);
}

std::vector<std::vector<std::string>> Standin_Runs(const Temp_App_Dir& app, const std::string& name) {
  std::vector<std::vector<std::string>> runs;
  std::istringstream in(Read_File(app.File(name + ".log")));
  std::vector<std::string> cur;
  for (std::string line; std::getline(in, line);) {
    // Each "--" closes a run; argument lines after the last one belong to no closed run and are
    // dropped.
    if (line == "--") {
      runs.push_back(cur);
      cur.clear();
    } else {
      const std::size_t sep = line.rfind('/');
      const std::string base = sep == std::string::npos ? line : line.substr(sep + 1);
      // Only the last path component is tested, so a written output's changing digits never reach
      // a comparison.
      cur.push_back(Is_Written_Name(base) ? Written_Beside(line) : line);
    }
  }
  return runs;
}

std::string Crlf(const std::vector<std::string>& lines) {
  std::string s;
  // The last line gets CR LF too; no lines give an empty string.
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

}  // namespace vx::test
