#include "generation/class_rasters.h"

#include <algorithm>
#include <cstdio>

#include "core/grid.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/exchange_order.h"
#include "generation/gen_text.h"
#include "generation/generation_port.h"
#include "generation/night_lights.h"
#include "generation/tool_files.h"
#include "generation/tool_run.h"
#include "platform/files.h"
#include "platform/job_runner.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "platform/ui/ui.h"

namespace vx {

const Class_Twin Land_Twin{"Land_Classes_Generate", "LC_", "TmpLC.Inf", "Type = ClassU8", "Error BGL lC generation"};
const Class_Twin Water_Twin{"Water_Classes_Generate", "WC_", "TmpWC.Inf", "Type = WaterClassU8", "Error BGL WC generation"};

namespace {

constexpr std::size_t Raster_Bytes = static_cast<std::size_t>(Class_Raster_Side) * Class_Raster_Side;

// The general raster of the area in the user's folder, found as Windows would (names that
// differ only in case match); empty when there is none.
std::string General_Raster_Find(const std::string& raw_dir, const std::string& name) {
  if (raw_dir.empty()) return {};
  std::optional<std::string> found = Find_Case_Insensitive(raw_dir, name);
  return found && File_Exists(*found) ? *found : std::string{};
}

// One tool of the chain; false when it cannot be started or leaves no output.
bool Tool_Run(const std::string& tool, const std::string& cmd, const std::string& output) {
  return Tool_Run_For(tool, cmd, output).Outcome == Tool_Outcome::Done;
}

// What an area's tools read, written before they run: its raster (the merged one into the
// user's folder too, when asked) and the control file. The work of a job: it shows nothing.
struct Class_Area_Inputs {
  // Given.
  const std::vector<T_Class_Sample>* Samples = nullptr;
  std::size_t First = 0, Last = 0;
  std::string Area, Raw, Control, Resampled, Compressed, Temp, Control_Text;
  bool Use_Raw = false, Reuse_Raw = false;
  std::string Raw_Dir;
  // Found.
  bool Rasters_Written = false;  // the control file's turn came
  bool Written = false;
};

void Class_Area_Inputs_Write(Class_Area_Inputs& in) {
  const std::vector<T_Class_Sample>& s = *in.Samples;
  std::string grid(Raster_Bytes, static_cast<char>(Class_None));

  const std::string general = General_Raster_Find(in.Raw_Dir, in.Area + ".Raw");
  bool general_read = false;
  if (in.Use_Raw && !general.empty()) {
    if (std::optional<std::string> bytes = Read_File_Bytes(general)) {
      // A short raster fills the rows it holds; the rest stays without class.
      std::copy_n(bytes->begin(), std::min(bytes->size(), Raster_Bytes), grid.begin());
      general_read = true;
    }
  }

  // Every intermediate of an earlier area goes first, so none can pass for this area's.
  for (const std::string& f : {in.Raw, in.Temp + "/FicTemp.Tmf", in.Temp + "/Compress.Tmf", in.Control,
                               in.Resampled, in.Compressed})
    if (!Delete_If_Exists(f)) return;

  for (std::size_t k = in.First; k <= in.Last; ++k)
    grid[static_cast<std::size_t>(s[k].Row13In5) * Class_Raster_Side + static_cast<std::size_t>(s[k].Col13In5)] =
        static_cast<char>(s[k].Class);

  std::string error;
  Make_Dirs(in.Temp);
  if (!Write_File_Atomic(in.Raw, grid, &error)) return;

  // The merged raster replaces the general one only when that one was read into it (or
  // there was none): a raster that was not read is the user's data, never overwritten.
  if (in.Reuse_Raw && (general_read || general.empty()) && !in.Raw_Dir.empty()) {
    const std::string target = general.empty() ? in.Raw_Dir + "/" + in.Area + ".Raw" : general;
    Write_File_Atomic(target, grid, &error);
  }

  in.Rasters_Written = true;
  if (in.Control_Text.empty()) return;  // refused: said by the caller
  in.Written = Write_Text_File(in.Control, in.Control_Text, &error);
}

// Writes the area's raster and control file and runs the chain; false on a failed tool.
bool Class_Area_Generate(const Class_Twin& twin, const std::vector<T_Class_Sample>& s, std::size_t first,
                         std::size_t last) {
  const int16_t col5 = s[first].Col5, row5 = s[first].Row5;
  Class_Area_Inputs in;
  in.Samples = &s;
  in.First = first;
  in.Last = last;
  in.Area = Class_Area_Name(twin, col5, row5);
  in.Temp = Temp_Dir();
  in.Raw = Temp_Path("FicRaw.Raw");
  in.Control = Temp_Path(twin.Control);
  in.Resampled = Temp_Path("landclass.tmf");
  in.Compressed = Temp_Path("LWCcompress.tmf");
  in.Use_Raw = St.Use_Raw_Files != 0;
  in.Reuse_Raw = St.Reuse_Raw_Files != 0;
  in.Raw_Dir = St.Raw_Dir;
  // Made here: naming the folder for the tool may make a link for the run.
  std::string refused;
  in.Control_Text = Resample_Control_Text(twin, col5, row5, &refused);
  // The files are written off the window's thread; a stop is seen at the first tool.
  Gen_Work_Run([&in](Job&) { Class_Area_Inputs_Write(in); });
  if (!in.Written) {
    if (in.Rasters_Written && in.Control_Text.empty()) Msg_Extra(msg::Tool_Path_Refused, refused);
    return false;
  }
  const std::string& resampled = in.Resampled;
  const std::string& compressed = in.Compressed;
  const std::string& control = in.Control;

  // The frame names the area's file and each of the three tools as it runs.
  const std::string output = St.Class_Bgl_Dir + "/" + in.Area + ".bgl";
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Name(output);
  auto shown = [&](const char* tool) {
    port.Set_Compile_Step(Gen_Tool_Caption(twin.Step, tool));
    port.Refresh();
    return true;
  };
  bool ok = shown("ResampleV11.exe") &&
            Tool_Run("ResampleV11.exe", Quoted_Command(App_Path("ResampleV11.exe"), {control}), resampled) &&
            shown("tmfcompress.exe") &&
            Tool_Run("tmfcompress.exe", Quoted_Command(App_Path("tmfcompress.exe"), {resampled, compressed}), compressed) &&
            shown("tmf2bgl.exe") &&
            Tool_Run_Output(
                "tmf2bgl.exe",
                [&](const std::string& written) {
                  return Quoted_Command(App_Path("tmf2bgl.exe"), {compressed, written});
                },
                output)
                    .Outcome == Tool_Outcome::Done;
  if (ok) Gen_Output_Written(output);
  else Gen_Output_Not_Replaced(output);
  Delete_If_Exists(resampled);
  Delete_If_Exists(compressed);
  return ok;
}

}  // namespace

std::vector<T_Class_Sample> Class_Samples_Build(const T_Class_Cell* cells, int32_t count) {
  std::vector<T_Class_Sample> in;
  in.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 1; i <= count; ++i) {
    const T_Class_Cell& c = cells[i];
    T_Class_Sample s;
    LOD13_Centre_To_LOD5(c.Key.Col8, c.Key.Row8, c.Key.Col13, c.Key.Row13, s.Col5, s.Row5, s.Col13In5, s.Row13In5);
    s.Class = c.Class;
    in.push_back(s);
  }
  std::vector<int32_t> order = Exchange_Sort_Order(static_cast<int32_t>(in.size()), [&](int32_t a, int32_t b) {
    const T_Class_Sample& x = in[static_cast<std::size_t>(a)];
    const T_Class_Sample& y = in[static_cast<std::size_t>(b)];
    return x.Row5 != y.Row5 ? x.Row5 < y.Row5 : x.Col5 < y.Col5;
  });
  std::vector<T_Class_Sample> out;
  out.reserve(in.size());
  for (int32_t k : order) out.push_back(in[static_cast<std::size_t>(k)]);
  return out;
}

std::string Class_Area_Name(const Class_Twin& twin, int16_t col5, int16_t row5) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%03d_%03d", twin.Prefix, static_cast<int>(col5), static_cast<int>(row5));
  return buf;
}

std::string Resample_Control_Text(const Class_Twin& twin, int16_t col5, int16_t row5, std::string* refused) {
  const double N = 90 - row5 * Lod5_Height, S = N - Lod5_Height, W = col5 * Lod5_Width - 180, E = W + Lod5_Width;
  // The folder as the resampling tool itself is given paths (Windows form under wine).
  const Tool_Path folder = Path_For_Program(App_Path("ResampleV11.exe"), Temp_Dir() + "/");
  if (!folder.Ok()) {
    if (refused) *refused = folder.Refused;
    return {};
  }
  const std::string temp = "\"" + folder.Path + "\"";
  std::string t;
  auto line = [&t](const std::string& l) { t += l + "\r\n"; };
  line("[Destination]");
  line("LOD = 5");
  line("DestDir = " + temp);
  line("DestBaseFileName = landclass");
  line("UseSourceDimensions = 0");
  line("NorthLat = " + Script_Num(N));
  line("SouthLat = " + Script_Num(S));
  line("WestLong = " + Script_Num(W));
  line("EastLong = " + Script_Num(E));
  line(" ");
  line("[Source]");
  line(twin.Type_Line);
  line("SourceDir = " + temp);
  line("SourceFile = \"FicRaw.raw\"");
  line("Lat = " + Script_Num(N));
  line("Lon = " + Script_Num(W));
  line("NumOfCellsPerLine = 257");
  line("NumOfLines = 257");
  line("CellXdimensionDeg = " + Script_Num(Lod5_Width / 256));
  line("CellYdimensionDeg = " + Script_Num(Lod5_Height / 256));
  return t;
}

void Class_Generate(const Class_Twin& twin, const T_Class_Cell* cells, int32_t count) {
  bool any = false;
  for (int32_t i = 1; i <= count && !any; ++i) any = cells[i].Class != Class_None;
  if (!any) return;
  // Without a class folder the outputs would land in the root of the file system.
  if (Trim(St.Class_Bgl_Dir).empty()) {
    Msg_Extra(msg::Class_Dir_Missing, Gen_Step_Caption(twin.Step));
    return;
  }
  Hourglass hourglass;
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Name(Gen_Step_Caption(twin.Step));
  port.Set_Compile_Step("ResampleV11.exe");
  port.Refresh();
  const std::vector<T_Class_Sample> s = Class_Samples_Build(cells, count);
  for (std::size_t k = 0; k < s.size();) {
    std::size_t e = k;
    while (e + 1 < s.size() && s[e + 1].Row5 == s[k].Row5 && s[e + 1].Col5 == s[k].Col5) ++e;
    if (!Class_Area_Generate(twin, s, k, e)) {
      // A stop is said at the end; an output kept under its temporary name is said already.
      if (!Generation_Stop_Requested() && !Last_Tool_Kept_Unnamed() && !Last_Tool_Killed()) Literal_Box(twin.Failure);
      break;
    }
    k = e + 1;
  }
}

void Land_Classes_Generate() {
  if (St.LC_Cell_Count > 0) Class_Generate(Land_Twin, &St.LC_Cells[0], St.LC_Cell_Count);
}
void Water_Classes_Generate() {
  if (St.WC_Cell_Count > 0) Class_Generate(Water_Twin, &St.WC_Cells[0], St.WC_Cell_Count);
}

}  // namespace vx
