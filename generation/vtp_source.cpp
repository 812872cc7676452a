/*
 * Produces the VTP assembler source from a Vtp_Source_Plan and runs bglc.exe on it. Asm_Write
 * emits the header with bounds from Vtp_Header_Bounds, then each cell's data areas with datamark
 * labels between cells, the cell identifier equates, index entries spanning consecutive datamarks,
 * and the texture list between texturemark labels. The plan's Piece_Text and Piece_Lines callbacks
 * supply each piece's text, once per piece in block order. Vtp_Asm_Text keeps the whole text in
 * memory, while Vtp_Source_Write streams it in pieces of about a megabyte through a flush
 * callback. Vtp_Source_Compile turns the tool run's outcome into messages and a bool.
 */
#include "generation/vtp_source.h"

#include <algorithm>
#include <ctime>
#include <functional>

#include "core/file_format.h"
#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/gen_text.h"
#include "generation/tool_run.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text_file.h"

namespace vx {
namespace {

constexpr const char* Crlf = "\r\n";

void Line(std::string& out, const std::string& text) {
  out += text;
  out += Crlf;
}

std::string N(int32_t v) { return std::to_string(v); }

// hi is applied first and lo last, so lo wins if the bounds cross.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(hi, v)); }

// Called after each piece with the text so far; may write it out and empty it.
using Text_Flush = std::function<void(std::string&)>;

// Writes at most Vtp_Max_Layers layers and drops the rest without a word; the warning comes from
// Vtp_Source_Write. flush runs only between pieces, so one piece's lines are never split across
// writes.
void Write_Area(std::string& out, const Vtp_Source_Plan& plan, const Vtp_Area_Out& area, const Text_Flush& flush) {
  int32_t a = std::min<int32_t>(static_cast<int32_t>(area.Layers.size()), Vtp_Max_Layers);
  if (area.Whole_Lod8)
    Line(out, "        VTPDataArea " + N(a) + ", 1, 0, 0");
  else
    Line(out, "        VTPDataArea " + N(a) + ", 0, " + N(area.Col13) + ", " + N(area.Row13));
  for (int32_t l = 0; l < a; ++l) {
    const Vtp_Layer_Out& layer = area.Layers[static_cast<std::size_t>(l)];
    Line(out, "        VTPLayer " + N(layer.Layer) + (layer.Exclusion ? ", 1" : ", 0"));
    // An exclusion layer states 0 textures and gets no blocks, whatever its Blocks holds.
    Line(out, "        VTPNumTexturesInLayer " + N(layer.Exclusion ? 0 : static_cast<int32_t>(layer.Blocks.size())) +
                  ", 0");
    if (layer.Exclusion) continue;
    for (const Vtp_Block_Out& block : layer.Blocks) {
      // The texture number keeps the blank of a non-negative number.
      int32_t t = block.Tex_Number - 1;
      // Example: Tex_Number 1 gives t 0 and "VTPTextureId  0, 0 " with a leading blank; Tex_Number
      // 0 gives t -1 and no added blank.
      Line(out, "           VTPTextureId " + std::string(t < 0 ? "" : " ") + N(t) + ", 0 ");
      // First..Last is inclusive: First 5, Last 9 gives 5; the default First 0, Last -1 gives 0.
      Line(out, "            VTPPolyCount " + N(block.Last - block.First + 1) + ", 0");
      for (int32_t p = block.First; p <= block.Last; ++p) {
        Line(out, ";");
        // Without Piece_Text the middle comment line carries the comment form of an empty text.
        Line(out, ";" + Comment_Text(plan.Piece_Text ? plan.Piece_Text(p) : std::string()));
        Line(out, ";");
        if (plan.Piece_Lines) plan.Piece_Lines(p, out);
        if (flush) flush(out);
      }
    }
  }
}

}  // namespace

// Rows count down from latitude 90 in steps of 0.3515625 degrees and columns run east from
// longitude -180 in steps of 0.46875. An empty cell list gives all four bounds as 0.
Vtp_Bounds Vtp_Header_Bounds(const std::vector<Vtp_Cell_Out>& cells) {
  Vtp_Bounds b;
  if (cells.empty()) return b;
  int32_t min_row = cells.front().Row8, max_row = min_row, min_col = cells.front().Col8, max_col = min_col;
  for (const Vtp_Cell_Out& c : cells) {
    min_row = std::min<int32_t>(min_row, c.Row8);
    max_row = std::max<int32_t>(max_row, c.Row8);
    min_col = std::min<int32_t>(min_col, c.Col8);
    max_col = std::max<int32_t>(max_col, c.Col8);
  }
  // Example: min_row 100 gives 90 - 35.15625 = 54.84375 before Fix_Lng and the added degree; south
  // uses max_row + 1, the lower edge of the last row, and east uses max_col + 1.
  b.N = Clamp(Fix_Lng(90 - min_row * 0.3515625) + 1, -90, 90);
  b.S = Clamp(Fix_Lng(90 - (max_row + 1) * 0.3515625) - 1, -90, 90);
  b.E = Clamp(Fix_Lng((max_col + 1) * 0.46875 - 180) + 1, -180, 180);
  b.W = Clamp(Fix_Lng(min_col * 0.46875 - 180) - 1, -180, 180);
  return b;
}

namespace {

// flush reaches only Write_Area, so the header, index and texture lines build up in out until the
// caller takes what is left. date_time is joined to the title with no separator.
void Asm_Write(const Vtp_Source_Plan& plan, const std::string& date_time, int16_t sim_target,
               Vtp_Layer_Overflow* overflow, std::string& out, const Text_Flush& flush) {
  const std::string dashes46 = ";" + std::string(46, '-');
  Source_Head(out, plan.Title + date_time);
  Vtp_Bounds b = Vtp_Header_Bounds(plan.Cells);
  Line(out, "BGLHeader " + N(b.N) + ", " + N(b.S) + ", " + N(b.E) + ", " + N(b.W) + ", TerrainHeaderStart, VTPHeader");
  Line(out, "VTPHeader   label   word");
  Line(out, "    VTPFileHeader 256, VTPIndexStart, TextureStart, VTPEnd");
  Line(out, "VTPStart        label   word");
  Line(out, "    datamark_v0 label   word");
  const int32_t n = static_cast<int32_t>(plan.Cells.size());
  // datamark_v0 comes before cell 1 and datamark_vc after cell c, so cell c's data lies between
  // datamark_v(c-1) and datamark_vc, the pair that index entry c names.
  for (int32_t c = 1; c <= n; ++c) {
    const Vtp_Cell_Out& cell = plan.Cells[static_cast<std::size_t>(c) - 1];
    for (const Vtp_Area_Out& area : cell.Areas) {
      // Only the first oversized area is recorded, and only when the caller passed an overflow
      // record.
      if (overflow && !overflow->Found && static_cast<int32_t>(area.Layers.size()) > Vtp_Max_Layers) {
        *overflow = {true, cell.Col8, cell.Row8, area.Col13, area.Row13, static_cast<int32_t>(area.Layers.size())};
      }
      Write_Area(out, plan, area, flush);
    }
    Line(out, "    datamark_v" + N(c) + " label   word");
  }
  Line(out, dashes46);
  for (const Vtp_Cell_Out& cell : plan.Cells)
    Line(out, "Cellv_" + N(cell.Col8) + "_" + N(cell.Row8) + "    EQU  VTPCellID 0, " + N(cell.Col8) + ", " +
                  N(cell.Row8));
  Line(out, dashes46);
  Line(out, "    VTPIndexStart   label   word");
  Line(out, "    VTPIndexHeader " + N(n) + ", VTPIndexData, VTPStart");
  Line(out, "    VTPIndexData    label   word");
  for (int32_t c = 1; c <= n; ++c) {
    const Vtp_Cell_Out& cell = plan.Cells[static_cast<std::size_t>(c) - 1];
    Line(out, "    VTPIndexEntry Cellv_" + N(cell.Col8) + "_" + N(cell.Row8) + ", VTPStart, datamark_v" + N(c - 1) +
                  ", datamark_v" + N(c));
  }
  Line(out, ";" + std::string(29, '-'));
  Line(out, "TextureStart    label   word");
  const int32_t t_count = static_cast<int32_t>(plan.Textures.size());
  Line(out, "    VTPTextureListHeader " + N(t_count) + ", TextureIndexStart, TextureDataStart, TextureDataEnd");
  Line(out, "TextureIndexStart   label   word");
  // Entry k spans texturemark_(k-1) to texturemark_k; with no textures only texturemark_0 is
  // written and there are no entries.
  for (int32_t k = 1; k <= t_count; ++k)
    Line(out, "    VTPTextureListEntry TextureDataStart, texturemark_" + N(k - 1) + ", texturemark_" + N(k));
  Line(out, "TextureDataStart    label   word");
  Line(out, "    texturemark_0   label   word");
  for (int32_t k = 1; k <= t_count; ++k) {
    const Vtp_Texture_Out& t = plan.Textures[static_cast<std::size_t>(k) - 1];
    Line(out, "        VTPTextureName \"" + t.Name + "\"");
    // Type lines are written only when sim_target is 0.
    if (sim_target == 0)
      for (const std::string& type_line : t.Type_Lines) Line(out, type_line);
    Line(out, "    texturemark_" + N(k) + "   label   word");
  }
  Line(out, "TextureDataEnd  label   word");
  Line(out, "; " + std::string(30, '-'));
  Line(out, "VTPEnd      label   word");
}

}  // namespace

std::string Vtp_Asm_Text(const Vtp_Source_Plan& plan, const std::string& date_time, int16_t sim_target,
                         Vtp_Layer_Overflow* overflow) {
  std::string out;
  // No flush, so the whole source is returned as one string.
  Asm_Write(plan, date_time, sim_target, overflow, out, nullptr);
  return out;
}

// The layer check is done here, with Asm_Write given no overflow record, so the warning comes
// before anything is written and names the first oversized area: cell, LOD13 column and row, and
// its layer count.
bool Vtp_Source_Write(const std::string& path, const Vtp_Source_Plan& plan) {
  Vtp_Layer_Overflow overflow;
  for (const Vtp_Cell_Out& cell : plan.Cells)
    for (const Vtp_Area_Out& area : cell.Areas)
      if (!overflow.Found && static_cast<int32_t>(area.Layers.size()) > Vtp_Max_Layers)
        overflow = {true, cell.Col8, cell.Row8, area.Col13, area.Row13, static_cast<int32_t>(area.Layers.size())};
  if (overflow.Found) {
    Msg_Extra(msg::Layers_Capped, "Cellv_" + N(overflow.Col8) + "_" + N(overflow.Row8) + "  LOD13 " +
                                      N(overflow.Col13) + " " + N(overflow.Row13) + " : " +
                                      N(overflow.Layer_Count));
  }
  // One time stamp serves the whole file.
  const std::string date_time = File_Date_Text(std::time(nullptr));
  // Written a megabyte at a time: a source of a whole region is never held whole.
  constexpr std::size_t Chunk = 1 << 20;
  return Format_Text_Save_Pieces(path, [&](const std::function<bool(std::string_view)>& write) {
    bool ok = true;
    std::string out;
    // A quarter megabyte of room beyond the flush threshold holds the piece that carries the text
    // past it.
    out.reserve(Chunk + (Chunk >> 2));
    // After the first failed write, later text is still cleared but no longer written, so memory
    // stays bounded and the result stays false.
    auto put = [&](std::string& text) {
      if (ok) ok = write(text);
      text.clear();
    };
    Asm_Write(plan, date_time, St.Sim_Target, nullptr, out, [&](std::string& text) {
      // Text is written only once at least Chunk bytes have built up; a smaller amount carries
      // over to the next piece.
      if (text.size() >= Chunk) put(text);
    });
    // Writes the remainder, which includes every line after the last piece.
    put(out);
    return ok;
  });
}

std::string Bglc_Command(const std::string& source, const std::string& output, bool one_blank) {
  // The compiler's path is quoted too: a program folder may hold blanks.
  return Command_Line_Program(App_Path("bglc.exe")) + (one_blank ? " " : "  ") + Command_Line_Quote(source) + " " +
         Command_Line_Quote(output);
}

bool Vtp_Source_Compile(const std::string& source, const std::string& output, bool one_blank) {
  const Tool_Run_Record r = Tool_Run_Output(
      "BGLC.exe", [&](const std::string& written) { return Bglc_Command(source, written, one_blank); }, output);
  switch (r.Outcome) {
    case Tool_Outcome::Not_Started: Literal_Box("BGLC.exe not found"); return false;
    case Tool_Outcome::Stopped: return false;  // the generation's end says so
    case Tool_Outcome::Failed:
      // An output kept under its temporary name has been said already; a tool killed by a
      // signal is said by the end of the generation, with the signal.
      if (!r.Kept_Unnamed && r.Signal == 0)
        Msg_Extra(msg::Output_Missing, output + "  (code " + std::to_string(r.Exit_Code) + ")");
      // A failed run still returns true; only Not_Started and Stopped give false.
      return true;
    case Tool_Outcome::Done: Gen_Output_Written(output); return true;
  }
  // Reached only for an outcome outside the four handled cases.
  return true;
}

}  // namespace vx
