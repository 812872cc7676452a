#include "generation/generation_command.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/file_format.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/project_paths.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/gen_state.h"
#include "generation/generation_lock.h"
#include "generation/generators.h"
#include "generation/tool_preflight.h"
#include "generation/tool_run.h"
#include "platform/process.h"
#include "platform/ui/ui.h"

namespace vx {
namespace {

bool running = false;

// Whether the calibration and the grid lie on the world and on a bitmap that can exist:
// every generator takes cell numbers, indexes and sizes from them.
bool Calibration_On_The_World() {
  for (double lat : {St.Cal_NW_Lat, St.Cal_SE_Lat, St.Grid_North_Lat, St.Grid_South_Lat, St.Map_North_Lat,
                     St.Map_South_Lat})
    if (!Latitude_Fits(lat)) return false;
  for (double lon : {St.Cal_NW_Lon, St.Cal_SE_Lon, St.Grid_West_Lon, St.Grid_East_Lon, St.Map_West_Lon,
                     St.Map_East_Lon})
    if (!Longitude_Fits(lon)) return false;
  for (double px : {static_cast<double>(St.Cal_NW_X), static_cast<double>(St.Cal_NW_Y), static_cast<double>(St.Cal_SE_X),
                    static_cast<double>(St.Cal_SE_Y), St.Grid_West_X, St.Grid_North_Y, St.Grid_East_X, St.Grid_South_Y})
    if (!Pixel_Fits(px)) return false;
  return Map_Size_Fits(St.Map_Width, St.Map_Height);
}

// The objects the generators leave out, holding a value none of them can write (an
// altitude beyond Altitude_Limit, a negative width, a vertex beyond any bitmap): "#id text"
// each, one per line.
std::string Objects_Left_Out() {
  std::string names;
  for (int32_t i = 2; i <= St.Object_Count; ++i) {
    const T_Object& o = St.Objects[i];
    if (Object_Generable(o)) continue;
    names += (names.empty() ? "#" : "\r\n#") + std::to_string(o.Object_Id) + (o.Attr.Text.empty() ? "" : " " + o.Attr.Text);
  }
  return names;
}

namespace fs = std::filesystem;

// A VTP1 polygon that takes its texture from its linked image but has no image linked.
bool Link_Missing() {
  for (int32_t i = 2; i <= St.Object_Count; ++i) {
    const T_Obj_Attr& a = St.Objects[i].Attr;
    if (a.Surf_Shore <= 1 && a.Lwm_Vtp2 == 2 && a.Vtp1_Spec_Nor == 0 && a.Linked_Image == 0) return true;
  }
  return false;
}

// The base of the output names: Bgl_Name without its four-character extension.
bool Output_Names_Usable() { return St.Bgl_Name.size() > 4 && !Trim(St.Bgl_Name_Excl).empty(); }

std::string Output_Base() { return St.Bgl_Name.substr(0, St.Bgl_Name.size() - 4); }

bool Entry_Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// A night-light output: base's name, "_9", three digits or more, ".bgl".
bool Is_Night_Light_Name(const std::string& name, const std::string& stem) {
  const std::string head = stem + "_9", tail = ".bgl";
  if (name.size() < head.size() + 3 + tail.size()) return false;
  if (name.compare(0, head.size(), head) != 0) return false;
  if (name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return false;
  for (std::size_t i = head.size(); i < name.size() - tail.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// The first path that one of the outside tools could not be given (under wine, a folder named
// with characters it cannot spell and no link to stand in for it): one message then, before
// any tool runs, rather than a failure of every tool.
Tool_Path Tool_Paths_Refused() {
  // The compiled outputs' names are the longest a tool is given ("_2" to "_9" after the base).
  std::vector<std::string> paths{St.App_Dir + "/", Temp_Dir() + "/", St.Bgl_Name, St.Bgl_Name_Excl,
                                 Output_Base() + "_9.bgl"};
  if (!Trim(St.Class_Bgl_Dir).empty()) paths.push_back(St.Class_Bgl_Dir + "/");
  for (const std::string& tool : Tool_Names()) {
    Tool_Path refused = Tool_Paths_Refusal(App_Path(tool), paths);
    if (!refused.Ok()) return refused;
  }
  return {};
}

}  // namespace

std::vector<Generator_Entry> Generator_Plan(int16_t sim_target) {
  std::vector<Generator_Entry> plan;
  plan.push_back({"Exclusions_Generate", Exclusions_Generate});
  if (sim_target == 0) plan.push_back({"Remesh_Generate", Remesh_Generate});
  plan.push_back({"Lwm_Polygons_Generate", Lwm_Polygons_Generate});
  plan.push_back({"Land_Classes_Generate", Land_Classes_Generate});
  plan.push_back({"Water_Classes_Generate", Water_Classes_Generate});
  plan.push_back({"Vtp1_Polys_Generate", Vtp1_Polys_Generate});
  if (sim_target == 0) plan.push_back({"Vtp2_Polys_Generate", Vtp2_Polys_Generate});
  plan.push_back({"Night_Lights_Generate", Night_Lights_Generate});
  plan.push_back({"Vtp1_Lines_Generate", Vtp1_Lines_Generate});
  return plan;
}

bool Generation_Running() { return running; }

std::vector<std::string> Previous_Outputs() {
  std::vector<std::string> names;
  auto add = [&](const std::string& path) {
    if (Entry_Exists(path) && std::find(names.begin(), names.end(), path) == names.end()) names.push_back(path);
  };
  add(St.Bgl_Name_Excl);
  const std::string base = Output_Base();
  for (const char* suffix : {"_2", "_3", "_5", "_7", "_8", "_9"}) add(base + suffix + ".bgl");
  // "\\" is a character of a name here, as the tools write it.
  const std::size_t sep = base.rfind('/');
  const std::string folder = sep == std::string::npos ? std::string() : base.substr(0, sep == 0 ? 1 : sep);
  const std::string stem = sep == std::string::npos ? base : base.substr(sep + 1);
  std::error_code ec;
  std::vector<std::string> lights;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (Is_Night_Light_Name(name, stem)) lights.push_back(sep == std::string::npos ? name : base.substr(0, sep + 1) + name);
  }
  std::sort(lights.begin(), lights.end());
  for (const std::string& l : lights) add(l);
  return names;
}

bool Previous_Outputs_Delete(std::string& failed) {
  for (const std::string& path : Previous_Outputs()) {
    std::error_code ec;
    bool removed = !fs::is_directory(fs::symlink_status(path, ec)) && fs::remove(path, ec) && !ec;
    if (!removed || Entry_Exists(path)) {
      failed = path;
      return false;
    }
  }
  return true;
}

void Generation_Command(Generation_Port& port) { Generation_Command_With(port, Generator_Plan(St.Sim_Target)); }

void Generation_Command_With(Generation_Port& port, const std::vector<Generator_Entry>& generators) {
  // The class and night-light generators let window events run: no second run from there.
  if (running || Long_Operation_Running()) return;
  running = true;
  struct Running_Reset {
    ~Running_Reset() {
      running = false;
      Gen_Run_Begin();  // a stop asked of this run ends with it
      Tool_Links_Remove();  // the links made for the tools live as long as the run
    }
  } running_reset;
  Gen_Port_Scope scope(port);

  port.Edit_Leave();
  // A renamed project folder still holds the files named relative to it.
  Project_Paths_Follow();
  if (St.Objects_Outside_Image == 1) return;
  if (St.Object_Count != 1 && Link_Missing()) {
    St.Msg_Answer = Msg(msg::Link_Missing);
    return;
  }
  if (!Output_Names_Usable()) {
    St.Msg_Answer = Msg(msg::Bgl_Names_Missing);
    return;
  }
  // The tools' sources have fixed names in the program folder: one generation at a time there.
  const Generation_Lock lock(St.App_Dir, St.Project_File);
  if (lock.Busy()) {
    Msg_Extra(msg::Generation_Elsewhere, lock.Holder().empty() ? std::string("?") : lock.Holder());
    return;
  }
  if (const Preflight_Refusal refusal = Tool_Preflight(); refusal.Refused()) {
    Msg_Extra(refusal.Msg, refusal.Extra);
    return;
  }
  Output_Folders_Sweep();
  if (const Tool_Path refused = Tool_Paths_Refused(); !refused.Ok()) {
    Msg_Extra(msg::Tool_Path_Refused, refused.Refused);
    return;
  }
  // Values a project read from a file cannot hold, but typed ones or an older build's might.
  // A calibration or grid off the world concerns every object: nothing is generated. An
  // object with such a value is left out by every generator, and named; the others are.
  if (!Calibration_On_The_World()) {
    St.Msg_Answer = Msg(msg::Cells_Off_World);
    return;
  }
  if (const std::string names = Objects_Left_Out(); !names.empty()) Msg_Extra(msg::Objects_Left_Out, names);
  port.Map_Redraw();

  Long_Operation busy;
  port.Set_Generate_Enabled(false);
  port.Set_Compile_Name("");
  port.Show_Compile_Frame(true);
  port.Refresh();

  std::string failed;
  Gen_Run_Begin();
  const bool deleted = Previous_Outputs_Delete(failed);
  if (deleted) {
    Gs.Vtp1_Segment_Counter = 0;
    for (const Generator_Entry& g : generators) {
      if (Generation_Stop_Requested()) break;
      Gen_Step_Begin(g.Name);
      g.Run();
    }
  } else {
    Msg_Extra(msg::Output_Not_Deleted, failed);
  }

  Ui().Set_Screen_Pointer(Pointer_Default);
  port.Show_Compile_Frame(false);
  port.Refresh();
  port.Set_Generate_Enabled(true);
  if (deleted) {
    std::vector<std::string> steps;
    for (const Generator_Entry& g : generators) steps.push_back(g.Name);
    const Gen_End end = Gen_End_Summary(steps);
    port.Show_End(end.Message, end.Text);
  }
}

}  // namespace vx
