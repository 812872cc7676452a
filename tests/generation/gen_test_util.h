#pragma once
// Helpers of the generation tests: a scripted main window, a calibrated test map, projects
// built from point lists, working sets filled directly, and the stand-in compilers.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/records.h"
#include "generation/gen_state.h"
#include "tests/generation/gen_map.h"
#include "generation/generation_port.h"
#include "tests/support/scripted_ui.h"

namespace vx::test {


// Records what the generation shows on the main window, one line per call.
class Recording_Picture final : public Picture {
 public:
  void Set_Fore_Color(int32_t bgr) override { colour = bgr; }
  void Set_Draw_Width(int16_t) override {}
  void Set_Draw_Style(int16_t) override {}
  void Set_Draw_Mode(int16_t) override {}
  void Polyline(const Point32* pts, int count) override {
    if (count == 2) lines.push_back({colour, pts[0].x, pts[0].y, pts[1].x, pts[1].y});
  }
  struct Line {
    int32_t Colour, X1, Y1, X2, Y2;
  };
  int32_t colour = 0;
  std::vector<Line> lines;
};

class Recording_Gen_Port final : public Generation_Port {
 public:
  // Edit_Leave finds a linked polygon outside its image when this is set.
  bool vertex_outside = false;

  void Edit_Leave() override;
  void Map_Redraw() override { log.push_back("redraw"); }
  void Set_Generate_Enabled(bool e) override { log.push_back(e ? "enable" : "disable"); }
  void Show_Compile_Frame(bool v) override { log.push_back(v ? "frame:show" : "frame:hide"); }
  void Set_Compile_Name(const std::string& c) override { log.push_back("name:" + c); }
  void Set_Compile_Step(const std::string& c) override { steps.push_back(c); }
  void Refresh() override { ++refreshes; }
  void Img_To_Screen(double x, double y, double& sx, double& sy) override {
    sx = x / 2;
    sy = y / 2;
  }
  Picture& Pic() override { return pic; }
  void Pic_Refresh() override { ++pic_refreshes; }
  void Show_End(int, const std::string& text) override { end_text = text; }

  std::vector<std::string> log;
  std::string end_text;  // what the end of the last generation said
  std::vector<std::string> steps;
  int refreshes = 0;
  int pic_refreshes = 0;
  Recording_Picture pic;
};

// A fresh project: the blank object 1 and no other record.
void Reset_Project();

// A polygon of the given Lwm_Vtp2 kind (0 LWM, 1 VTP2, 2 VTP1) and nesting code.
int32_t Add_Polygon(const Ring& pts, int16_t lwm_vtp2 = 0, const std::string& nesting = "");

// Set A holding the given rings, each a fresh object (Object_Id = its index, no code).
void Fill_Work_A(const std::vector<Ring>& rings, const std::string& nesting = "");

// The points of object k of set A.
Ring Work_A_Ring(int32_t k);

// Signed area of a ring (positive when clockwise on the map, y down).
double Ring_Area(const Ring& r);

// One object of every kind a generator writes, each with a name of its own.
struct Kind_Object {
  const char* text;
  Ring pts;
  std::function<void(T_Obj_Attr&)> kind;
};
std::vector<Kind_Object> Objects_Of_Every_Kind();
// Adds them to the project (map of 6400 pixels).
void Add_Objects_Of_Every_Kind();

// Copies the stand-in compiler into the program folder under `name`.
void Install_Standin(const Temp_App_Dir& app, const std::string& name = "bglc.exe");
// Makes the stand-in write no output and exit with `code`.
void Standin_Mode(const Temp_App_Dir& app, const std::string& mode, const std::string& name = "bglc.exe");
// The arguments of each run of the stand-in, in run order. An output written under a fresh
// name beside its own (to take its place on success) reads as Written_Beside(that output).
// The name the arguments show for an output written beside `output` before taking its place.
std::string Written_Beside(const std::string& output);
std::vector<std::vector<std::string>> Standin_Runs(const Temp_App_Dir& app, const std::string& name = "bglc.exe");

// Lines joined with CR LF after each.
std::string Crlf(const std::vector<std::string>& lines);

}  // namespace vx::test
