#include "generation/generation_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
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
#include "platform/files.h"
#include "platform/process.h"
#include "platform/wine_session.h"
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

// The outside tools, as the generation runs them.
std::vector<std::string> Tool_Programs() {
  std::vector<std::string> programs;
  for (const std::string& tool : Tool_Names()) programs.push_back(App_Path(tool));
  return programs;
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

namespace {

// The generator that writes output `path` (one of Previous_Outputs).
std::string Output_Step(const std::string& path) {
  if (path == St.Bgl_Name_Excl) return "Exclusions_Generate";
  const std::string base = Output_Base();
  static const std::pair<const char*, const char*> steps[] = {
      {"_2", "Remesh_Generate"},     {"_3", "Lwm_Polygons_Generate"}, {"_9", "Lwm_Polygons_Generate"},
      {"_7", "Vtp1_Polys_Generate"}, {"_5", "Vtp2_Polys_Generate"},   {"_8", "Vtp1_Lines_Generate"}};
  for (const auto& [suffix, step] : steps)
    if (path == base + suffix + ".bgl") return step;
  return "Night_Lights_Generate";
}

// Removes a previous output that its generator, run to its end, no longer writes: the file
// itself, or the one its link leads to (the link stays, for the next output). Only a ".bgl"
// file; true when none is left.
bool Obsolete_Output_Remove(const std::string& path) {
  const std::optional<std::string> target = Resolve_Final_Links(path);
  if (!target) return false;
  struct stat st;
  if (::lstat(target->c_str(), &st) != 0) return errno == ENOENT;
  std::string name = fs::path(*target).filename().string();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!S_ISREG(st.st_mode) || !name.ends_with(".bgl")) return false;
  return ::unlink(target->c_str()) == 0 || errno == ENOENT;
}

// Counts the message boxes shown, passing each on: a step that said something (a refusal, a
// failure) keeps what it did not replace.
class Counting_Ui final : public Ui_Port {
 public:
  explicit Counting_Ui(Ui_Port& inner) : inner_(inner) {}
  int Message_Box(const std::string& prompt, int flags, const std::string& title) override {
    ++Shown;
    return inner_.Message_Box(prompt, flags, title);
  }
  bool File_Dialog(File_Dialog_Request& req) override { return inner_.File_Dialog(req); }
  void Set_Screen_Pointer(int shape) override { inner_.Set_Screen_Pointer(shape); }
  int Shown = 0;

 private:
  Ui_Port& inner_;
};

}  // namespace

std::vector<std::string> Obsolete_Outputs_Remove(const std::vector<std::string>& previous,
                                                 const std::vector<Generator_Entry>& generators,
                                                 const std::set<std::string>& settled) {
  std::vector<std::string> kept;
  const std::vector<std::pair<std::string, std::string>>& written = Gen_Run_Outputs();
  for (const std::string& path : previous) {
    if (std::any_of(written.begin(), written.end(), [&](const auto& w) { return w.second == path; })) continue;
    const std::string step = Output_Step(path);
    const bool planned =
        std::any_of(generators.begin(), generators.end(), [&](const Generator_Entry& g) { return g.Name == step; });
    // A generator this plan has not (re-mesh and VTP2 for Combat Flight Simulator 2) writes
    // nothing any more; one that ran to its end quietly had nothing to write there.
    const bool obsolete = planned ? settled.count(step) != 0 : !Generation_Stop_Requested();
    if (!obsolete || !Obsolete_Output_Remove(path)) kept.push_back(path);
  }
  return kept;
}

void Generation_Command(Generation_Port& port) { Generation_Command_With(port, Generator_Plan(St.Sim_Target)); }

void Generation_Command_With(Generation_Port& port, const std::vector<Generator_Entry>& generators) {
  // The window answers while the generation waits for its jobs: no second run from there.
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
  // A project names its outputs: what stands there must be of the kinds the generation
  // writes before anything is replaced or removed. All of them at once.
  const std::vector<std::string> previous = Previous_Outputs();
  if (const std::vector<std::string> others = Places_Not_Own(previous); !others.empty()) {
    std::string list;
    for (const std::string& o : others) list += (list.empty() ? "" : "\r\n") + o;
    Msg_Extra(msg::Places_Not_Own, list);
    return;
  }
  Output_Folders_Sweep(previous);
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

  // Begun before the frame shows: its Stop is taken from the first event the frame answers.
  Gen_Run_Start();
  Long_Operation busy;
  port.Set_Generate_Enabled(false);
  port.Set_Compile_Name("");
  port.Show_Compile_Frame(true);
  port.Refresh();

  // Each output is replaced by its tool only when that succeeds; what a generator that ran
  // to its end without a word no longer writes is removed after it.
  std::set<std::string> settled;
  {
    Counting_Ui counting(Ui());
    Ui_Port* const outer = Set_Ui(&counting);
    Gs.Vtp1_Segment_Counter = 0;
    const Wine_Session wine_session(Tool_Programs());  // one wineserver for every tool of the run
    for (const Generator_Entry& g : generators) {
      if (Generation_Stop_Requested()) break;
      Gen_Step_Begin(g.Name);
      const int shown = counting.Shown;
      g.Run();
      const bool failed = std::any_of(Gen_Run_Tools().begin(), Gen_Run_Tools().end(), [&](const Tool_Run_Record& t) {
        return t.Step == g.Name && t.Outcome != Tool_Outcome::Done;
      });
      if (!Generation_Stop_Requested() && !failed && counting.Shown == shown && Gen_Step_Notices(g.Name) == 0)
        settled.insert(g.Name);
    }
    Set_Ui(outer);
  }
  std::vector<std::string> kept = Obsolete_Outputs_Remove(previous, generators, settled);
  // An output whose tool failed or was stopped (a class area's too) is still the previous one.
  // So is any other output this run has not written: a class area after a failed one, a step
  // after a stop.
  const std::vector<std::pair<std::string, std::string>>& written = Gen_Run_Outputs();
  std::vector<std::string> others = Gen_Run_Not_Replaced();
  for (const std::string& path : Generation_Output_Names()) others.push_back(path);
  for (const std::string& path : others)
    if (Entry_Exists(path) && std::find(kept.begin(), kept.end(), path) == kept.end() &&
        std::none_of(written.begin(), written.end(), [&](const auto& w) { return w.second == path; }))
      kept.push_back(path);

  Ui().Set_Screen_Pointer(Pointer_Default);
  port.Show_Compile_Frame(false);
  port.Refresh();
  port.Set_Generate_Enabled(true);
  std::vector<std::string> steps;
  for (const Generator_Entry& g : generators) steps.push_back(g.Name);
  const Gen_End end = Gen_End_Summary(steps, kept);
  port.Show_End(end.Message, end.Text);
}

}  // namespace vx
