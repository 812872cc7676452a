/*
 * Builds the text of an LWM assembler source and compiles it. Writers fill the cells of a
 * Lwm_Source_Plan with data lines, using the line-form helpers. Lwm_Asm_Text then wraps those
 * lines in the header, data marks, cell identifiers and index. Lwm_Source_Write takes the header
 * bounds from the project grid in St and saves the text, which Lwm_Source_Compile then hands to
 * BGLC.exe. Bgl_Base derives output names from St.Bgl_Name.
 */
#include "generation/lwm_source.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/file_format.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/gen_text.h"
#include "generation/tool_run.h"
#include "generation/vtp_source.h"
#include "platform/files.h"
#include "platform/text_file.h"

namespace vx {
namespace {

void Line(std::string& out, const std::string& text) {
  out += text;
  out += "\r\n";
}

std::string N(int32_t v) { return std::to_string(v); }

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(hi, v)); }

std::string Cell_Label(const Lwm_Cell_Out& c) { return "Cell_" + N(c.Col8) + "_" + N(c.Row8); }

}  // namespace

Lwm_Bounds Lwm_Header_Bounds(double north_lat, double south_lat, double east_lon, double west_lon) {
  // Each bound is widened by one degree, truncated toward zero, then clamped; for example north
  // 45.7 gives 46.7 then 46, and south -10.3 gives -11.3 then -11.
  return {Clamp(Fix_Lng(north_lat + 1), -90, 90), Clamp(Fix_Lng(south_lat - 1), -90, 90),
          Clamp(Fix_Lng(east_lon + 1), -180, 180), Clamp(Fix_Lng(west_lon - 1), -180, 180)};
}

std::string Lwm_Asm_Text(const Lwm_Source_Plan& plan, const Lwm_Bounds& b, const std::string& date_time) {
  std::string out;
  Source_Head(out, plan.Title + date_time);
  Line(out, "BGLHeader " + N(b.N) + ", " + N(b.S) + ", " + N(b.E) + ", " + N(b.W) + ", LWMHeader , TerrainHeaderStart");
  Line(out, "LWMHeader   label   word");
  Line(out, "    LWMFileHeader " + plan.Header_Value + ", LWMIndexStart, LWMStart, LWMEnd");
  Line(out, "LWMStart    label   word");
  Line(out, "    datamark_0  label   word");
  const int32_t k_count = static_cast<int32_t>(plan.Cells.size());
  // The mark numbered k follows cell k's lines, so cell k's data lies between datamark_(k-1) and
  // datamark_k, which the index entries below rely on. A cell without data adds no lines, so its
  // two marks coincide.
  for (int32_t k = 1; k <= k_count; ++k) {
    const Lwm_Cell_Out& c = plan.Cells[static_cast<std::size_t>(k) - 1];
    if (c.Has_Data) out += c.Lines;
    Line(out, "    datamark_" + N(k) + "  label   word");
  }
  Line(out, ";" + std::string(41, '-'));
  for (const Lwm_Cell_Out& c : plan.Cells)
    Line(out, "    " + Cell_Label(c) + "    EQU    LWMCellID 0,0," + N(c.Has_Data ? 3 : c.Attrib) + "," + N(c.Col8) + "," +
                  N(c.Row8));
  Line(out, "    LWMIndexStart       Label   Word");
  Line(out, "         LWMIndexHeader " + N(k_count) + ",LWMIndexData");
  Line(out, "    LWMIndexData       Label   Word");
  for (int32_t k = 1; k <= k_count; ++k) {
    const Lwm_Cell_Out& c = plan.Cells[static_cast<std::size_t>(k) - 1];
    // A cell without data gets LWMStart in all three fields instead of a mark range.
    Line(out, "        LWMIndexEntry   " + Cell_Label(c) + "," +
                  (c.Has_Data ? "LWMStart,datamark_" + N(k - 1) + ",datamark_" + N(k) : "LWMStart,LWMStart,LWMStart"));
  }
  Line(out, "LWMEnd          Label   Word");
  return out;
}

void Lwm_Height(double h, int32_t& m, int32_t& f) {
  m = Fix_Lng(h);
  // The fraction is the part after the whole metres in 128ths: h = 12.75 gives m = 12 and f =
  // |0.75 * 128| = 96.
  f = std::abs(Fix_Lng((h - m) * 128));
}

void Lwm_Area_Fill(std::string& out, int16_t s, int32_t a, int32_t x, int32_t y) {
  // Sizes other than 1 take an extra "0," before x and before y: s = 2, a = 5, x = 3, y = 4 gives
  // "0,5,0,1,3,0,4".
  const std::string extra = s != 1 ? "0," : "";
  Line(out, "      LWMDataAreaFill" + N(s) + "x" + N(s) + "        0," + N(a) + "," + extra + "1," + N(x) + "," + extra +
                N(y));
}

void Lwm_Area_Height(std::string& out, double h) {
  int32_t m = 0, f = 0;
  Lwm_Height(h, m, f);
  Line(out, "      LWMDataAreaHeight        " + N(m) + "," + N(f));
}

void Lwm_Draw_Polygons(std::string& out, int32_t n, int32_t v, int32_t c, int32_t r) {
  // Counts up to 6 use the short form; larger counts put 7 in the first field and the rest at the
  // end, so n = 10 writes 7 and then 3.
  if (n <= 6)
    Line(out, "        LWMDataAreaDrawPolygons " + N(n) + "," + N(v) + ",1," + N(c) + "," + N(r));
  else
    Line(out, "        LWMDataAreaDrawPolygonsEx 7," + N(v) + ",1," + N(c) + "," + N(r) + "," + N(n - 7));
}

void Lwm_Comment_Block(std::string& out, const std::string& text) {
  Line(out, "; ");
  Line(out, "; " + Comment_Text(text));
  Line(out, "; ");
}

void Lwm_Poly_Line(std::string& out, int32_t p, int32_t t, double h, bool cfs2) {
  if (cfs2) {
    Line(out, "          LWMPoly1 " + N(p) + ",0," + N(t));
    return;
  }
  int32_t m = 0, f = 0;
  Lwm_Height(h, m, f);
  // Up to 62 the count is written directly; from 63 the Ex form writes 63 plus the remainder, so p
  // = 70 ends with 7.
  if (p <= 62)
    Line(out, "          LWMPoly2   " + N(p) + ",0," + N(t) + "," + N(m) + "," + N(f));
  else
    Line(out, "          LWMPoly2Ex 63,0," + N(t) + "," + N(m) + "," + N(f) + "," + N(p - 63));
}

void Lwm_Point(std::string& out, int32_t x, int32_t y) { Line(out, "            LWMPoint " + N(x) + "," + N(y)); }

std::string Bgl_Base() {
  const std::string& name = St.Bgl_Name;
  // Drops the last four characters, so "area.bgl" gives "area".
  return name.size() >= 4 ? name.substr(0, name.size() - 4) : name;
}

bool Lwm_Source_Write(const std::string& path, const Lwm_Source_Plan& plan) {
  const Lwm_Bounds b = Lwm_Header_Bounds(St.Grid_North_Lat, St.Grid_South_Lat, St.Grid_East_Lon, St.Grid_West_Lon);
  const std::string text = Lwm_Asm_Text(plan, b, File_Date_Text(std::time(nullptr)));
  return Format_Text_Save(path, text);
}

bool Lwm_Source_Compile(const std::string& source, const std::string& output, const std::string& not_started) {
  const Tool_Run_Record r = Tool_Run_Output(
      "BGLC.exe", [&](const std::string& written) { return Bglc_Command(source, written, false); }, output);
  // Returns false only when the tool was not started or was stopped; a failed run still returns
  // true after its message.
  switch (r.Outcome) {
    case Tool_Outcome::Not_Started: Literal_Box(not_started); return false;
    case Tool_Outcome::Stopped: return false;  // the generation's end says so
    case Tool_Outcome::Failed:
      // An output kept under its temporary name has been said already; a tool killed by a
      // signal is said by the end of the generation, with the signal.
      if (!r.Kept_Unnamed && r.Signal == 0)
        Msg_Extra(msg::Output_Missing, output + "  (code " + std::to_string(r.Exit_Code) + ")");
      return true;
    case Tool_Outcome::Done: Gen_Output_Written(output); return true;
  }
  return true;
}

}  // namespace vx
