/*
 * Plans and writes the LWM source for land and water polygons and coast polygons, arranged by LOD8
 * cell and, within each one, by the LOD13 blocks of a 32 by 32 grid. Lwm_Plan copies the LOD areas
 * into working entries and Mark_Cells ties each entry to its run of cell polygons and coast
 * polygons. LOD8 cells holding any output are marked used and visited by row, then column; in each
 * used cell, empty row bands merge into larger blocks before the fill and polygon lines are
 * written. Lwm_Polygons_Generate prepares the polygons and the coast, builds the plan and releases
 * the shared arrays. It then writes and compiles the source, and goes on to the shorelines unless
 * the compile reports failure.
 */
#include "generation/lwm_polygons.h"

#include "core/msg_numbers.h"

#include "core/messages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/state.h"
#include "core/utils.h"
#include "generation/cell_polys.h"
#include "generation/coast.h"
#include "generation/exchange_order.h"
#include "generation/gen_state.h"
#include "generation/gen_text.h"
#include "generation/generation_port.h"
#include "generation/generators.h"
#include "generation/polygon_prep.h"
#include "generation/shorelines.h"
#include "generation/tool_run.h"
#include "platform/ui/ui.h"

namespace vx {
namespace {

// One LOD13 area, with the 1-based index runs of its polygons in Gs.Cell_Polys and of its coast
// polygons in Cs.Coast_Polys.
struct T_Lod_Area_Work {
  T_Cell_Key Key;
  int16_t Fill_1x1 = 0;
  uint8_t Attrib = 0;
  double Alti = 0;
  int16_t Invert_Mask = 0;
  int16_t Invert_Mask_Value = 0;
  uint8_t Has_Polys = 0;
  int32_t Poly_First = 0, Poly_Last = 0;
  uint8_t Has_Coast = 0;
  int32_t Coast_First = 0, Coast_Last = 0;
  // An area writes something when it has polygons, coast, or a fill of its own 1x1 block.
  bool Produces() const { return Has_Polys == 1 || Has_Coast == 1 || Fill_1x1 == 1; }
};

struct T_Lod8_Cell_Work {
  int16_t Col8 = 0, Row8 = 0;
  // An attribute of 3 means no fill: Lwm_Plan writes no fill line for it.
  uint8_t Attrib = 3;
  uint8_t Used = 0;
};

struct T_Lwm_Block {
  // A block size of 1 means the block is not merged, and an Entry of -1 means no working entry
  // lies there.
  int16_t Block_Size = 1;
  int32_t Entry = -1;
};

T_Cell_Key Key_Of(const T_Cell_Poly& p) { return {p.Col8, p.Row8, p.Col13, p.Row13}; }

uint64_t Packed(const T_Cell_Key& k) {
  auto u = [](int16_t v) { return static_cast<uint64_t>(static_cast<uint16_t>(v)); };
  // Going through uint16_t keeps each field in its own 16 bits. For example, Col8 = -1 fills only
  // the top 16 bits with 0xFFFF, with no sign bits spread into the other fields.
  return u(k.Col8) << 48 | u(k.Row8) << 32 | u(k.Col13) << 16 | u(k.Row13);
}

// Marks the working entries of the cells of `polys` (appending entries for new cells), then
// gives each marked entry its run of polygons: from the first polygon of its cell on, while
// the cell stays the same. Cells are found through their packed keys (the first entry of a
// key, as a search from the front finds it).
void Mark_Cells(std::vector<T_Lod_Area_Work>& work, const Gen_Arr<T_Cell_Poly>& polys, int32_t count, bool coast) {
  std::unordered_map<uint64_t, std::size_t> entry;
  entry.reserve(work.size() + 64);
  for (std::size_t w = 0; w < work.size(); ++w) entry.emplace(Packed(work[w].Key), w);
  std::unordered_map<uint64_t, int32_t> first_poly;
  for (int32_t i = 1; i <= count; ++i) {
    const T_Cell_Key key = Key_Of(polys[i]);
    // emplace never overwrites, so the map keeps the first polygon index of each cell.
    first_poly.emplace(Packed(key), i);
    // A key that is not yet known gets a new entry at the end of work, which is then marked like
    // the others.
    auto [it, added] = entry.emplace(Packed(key), work.size());
    if (added) {
      T_Lod_Area_Work w;
      w.Key = key;
      work.push_back(w);
    }
    (coast ? work[it->second].Has_Coast : work[it->second].Has_Polys) = 1;
  }
  for (T_Lod_Area_Work& w : work) {
    if ((coast ? w.Has_Coast : w.Has_Polys) != 1) continue;
    auto found = first_poly.find(Packed(w.Key));
    int32_t first = found == first_poly.end() ? count + 1 : found->second;
    int32_t last = first;
    while (last + 1 <= count && Key_Of(polys[last + 1]) == w.Key) ++last;
    (coast ? w.Coast_First : w.Poly_First) = first;
    (coast ? w.Coast_Last : w.Poly_Last) = last;
  }
}

// One polygon block of a LOD13 cell: the draw-polygons line and each polygon with its
// comment block and points.
void Write_Block(std::string& out, const Gen_Arr<T_Cell_Poly>& polys, const Gen_Arr<T_Cell_Point>& pts, int32_t first,
                 int32_t last, int32_t mask, const T_Cell_Key& key, bool coast) {
  const bool cfs2 = St.Sim_Target == 1;
  // The draw line carries the number of polygons in the run, last - first + 1.
  Lwm_Draw_Polygons(out, last - first + 1, mask, key.Col13, key.Row13);
  for (int32_t i = first; i <= last; ++i) {
    const T_Cell_Poly& p = polys[i];
    const T_Obj_Attr& a = *p.Attr;
    // With Sim_Target 1, a polygon above 62 points is reported in a box, yet it is still written.
    if (cfs2 && p.Point_Count > 62) Literal_Box("LWM poly/CFS : more than 62 points");
    Lwm_Comment_Block(out, a.Text);
    // Coast polygons are written with attribute 0 and the coast altitude; other polygons use their
    // own attribute and altitude.
    Lwm_Poly_Line(out, p.Point_Count, coast ? 0 : a.Attrib, coast ? a.Alt_Coast : a.Alti, cfs2);
    for (int32_t k = p.First_Point; k <= p.Last_Point; ++k) Lwm_Point(out, pts[k].Cell_X, pts[k].Cell_Y);
  }
}

}  // namespace

Lwm_Source_Plan Lwm_Plan(bool& has_output) {
  Lwm_Source_Plan plan;
  plan.Title = ";  Vexmoria : LWM Generated on ";
  plan.Header_Value = St.Sim_Target == 1 ? "256" : "513";
  has_output = false;

  std::vector<T_Lod_Area_Work> work;
  for (int32_t i = 1; i <= St.Lod_Area_Count; ++i) {
    const T_Lod_Area& a = St.Lod_Areas[i];
    T_Lod_Area_Work w;
    w.Key = a.Key;
    w.Fill_1x1 = a.Fill_1x1;
    w.Attrib = a.Attrib;
    w.Alti = a.Alti;
    w.Invert_Mask = a.Invert_Mask;
    w.Invert_Mask_Value = a.Invert_Mask_Value;
    work.push_back(w);
  }
  // Polygons are marked first and coast second. Entries added by the first call are found by the
  // second, so each cell keeps a single entry.
  Mark_Cells(work, Gs.Cell_Polys, Gs.Cell_Poly_Count, false);
  Mark_Cells(work, Cs.Coast_Polys, Cs.Coast_Poly_Count, true);

  std::vector<T_Lod8_Cell_Work> lod8;
  for (int32_t i = 1; i <= St.Lod8_Cell_Count; ++i)
    lod8.push_back({St.Lod8_Cells[i].Col8, St.Lod8_Cells[i].Row8, St.Lod8_Cells[i].Attrib, 0});
  for (const T_Lod_Area_Work& w : work) {
    if (!w.Produces()) continue;
    auto it = std::find_if(lod8.begin(), lod8.end(),
                           [&](const T_Lod8_Cell_Work& c) { return c.Col8 == w.Key.Col8 && c.Row8 == w.Key.Row8; });
    if (it != lod8.end())
      it->Used = 1;
    else
      lod8.push_back({w.Key.Col8, w.Key.Row8, 3, 1});
  }
  const std::vector<int32_t> order =
      Exchange_Sort_Order(static_cast<int32_t>(lod8.size()), [&](int32_t a, int32_t b) {
        const T_Lod8_Cell_Work &x = lod8[static_cast<std::size_t>(a)], &y = lod8[static_cast<std::size_t>(b)];
        return x.Row8 != y.Row8 ? x.Row8 < y.Row8 : x.Col8 < y.Col8;
      });

  for (int32_t k : order) {
    const T_Lod8_Cell_Work& c = lod8[static_cast<std::size_t>(k)];
    Lwm_Cell_Out cell;
    cell.Col8 = c.Col8;
    cell.Row8 = c.Row8;
    cell.Has_Data = c.Used == 1;
    cell.Attrib = c.Attrib;
    if (c.Used == 1) {
      // Value-initialising the grid gives every block size 1 and no entry.
      std::array<std::array<T_Lwm_Block, 32>, 32> grid{};
      for (std::size_t w = 0; w < work.size(); ++w) {
        if (!work[w].Produces() || work[w].Key.Col8 != c.Col8 || work[w].Key.Row8 != c.Row8) continue;
        // A cell's 32 by 32 blocks: a key outside them (a damaged area record) is said, not indexed.
        if (work[w].Key.Row13 < 0 || work[w].Key.Row13 >= 32 || work[w].Key.Col13 < 0 || work[w].Key.Col13 >= 32) {
          Msg_Extra(msg::Cells_Off_World, std::to_string(work[w].Key.Col8) + "," + std::to_string(work[w].Key.Row8) + "," +
                                              std::to_string(work[w].Key.Col13) + "," + std::to_string(work[w].Key.Row13));
          continue;
        }
        grid[static_cast<std::size_t>(work[w].Key.Row13)][static_cast<std::size_t>(work[w].Key.Col13)].Entry =
              static_cast<int32_t>(w);
      }
      // Larger sizes come first. A band of l whole rows, starting at a multiple of l, becomes
      // blocks of l by l when none of its blocks has an entry or already belongs to a larger
      // block. For example, if rows 16..31 are empty and row 3 is not, size 16 makes two 16 by 16
      // blocks of rows 16..31. Size 8 then takes rows 8..15, and the larger-size check leaves rows
      // 16..31 alone.
      for (int16_t l : {16, 8, 4, 2}) {
        for (int r0 = 0; r0 <= 32 - l; r0 += l) {
          bool empty = true;
          for (int r = r0; r < r0 + l && empty; ++r)
            for (const T_Lwm_Block& b : grid[static_cast<std::size_t>(r)])
              if (b.Block_Size > l || b.Entry != -1) empty = false;
          if (!empty) continue;
          for (int r = r0; r < r0 + l; ++r)
            for (T_Lwm_Block& b : grid[static_cast<std::size_t>(r)]) b.Block_Size = l;
        }
      }
      for (int16_t r = 0; r < 32; ++r) {
        for (int16_t col = 0; col < 32; ++col) {
          const T_Lwm_Block& b = grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)];
          // Only the top-left block of a merged square is written; the blocks it covers are
          // skipped.
          if (b.Block_Size != 1 && (r % b.Block_Size != 0 || col % b.Block_Size != 0)) continue;
          const T_Lod_Area_Work* w = b.Entry >= 0 ? &work[static_cast<std::size_t>(b.Entry)] : nullptr;
          const bool own = b.Block_Size == 1 && w != nullptr;
          // An own 1x1 entry fills with its attribute only when it asks for a 1x1 fill, and
          // otherwise not at all. Merged blocks and blocks without entries take the LOD8 cell's
          // attribute.
          const int32_t fill = own ? (w->Fill_1x1 == 1 ? w->Attrib : 3) : c.Attrib;
          if (fill != 3) {
            Lwm_Area_Fill(cell.Lines, b.Block_Size, fill, col / b.Block_Size, r / b.Block_Size);
            // A height goes out only outside Sim_Target 1, for an own block whose fill is not 1.
            if (St.Sim_Target != 1 && own && fill != 1) Lwm_Area_Height(cell.Lines, w->Alti);
          }
          if (own && w->Has_Coast == 1)
            Write_Block(cell.Lines, Cs.Coast_Polys, Cs.Coast_Points, w->Coast_First, w->Coast_Last, 3, w->Key, true);
          if (own && w->Has_Polys == 1)
            Write_Block(cell.Lines, Gs.Cell_Polys, Gs.Cell_Points, w->Poly_First, w->Poly_Last,
                        w->Invert_Mask == 1 ? w->Invert_Mask_Value : 3, w->Key, false);
        }
      }
    }
    // A cell described by its attribute alone is content worth compiling too.
    if (!cell.Has_Data || !cell.Lines.empty()) has_output = true;
    plan.Cells.push_back(std::move(cell));
  }
  return plan;
}

void Lwm_Polygons_Generate() {
  Generation_Port& port = Gen_Port();
  const std::string out = Bgl_Base() + "_3.bgl";
  port.Set_Compile_Name(out);
  // The coast must exist before Lwm_Plan runs, since the plan reads Cs.Coast_Polys.
  Coast_Build();
  port.Set_Compile_Step(Gen_Tool_Caption("Lwm_Polygons_Generate", "BGLC.exe"));
  port.Refresh();
  bool has_polygon = false;
  // The search stops at the first generable object with Surf_Shore below 2. Object 1 is not
  // examined.
  for (int32_t i = 2; i <= St.Object_Count && !has_polygon; ++i)
    if (St.Objects[i].Attr.Surf_Shore < 2 && Object_Generable(St.Objects[i])) has_polygon = true;
  Hourglass busy;
  // Resetting the count first means Lwm_Plan sees no cell polygons when none are prepared.
  Gs.Cell_Poly_Count = 0;
  if (has_polygon) {
    Poly_Prepare(0);
    // Cell polygons are built only when the preparation found rings of either kind.
    if (Gs.Has_Rings == 1 || Gs.Has_Named_Rings == 1) Cell_Polys_Build(0);
  }
  bool has_output = false;
  const Lwm_Source_Plan plan = Lwm_Plan(has_output);
  // The plan already holds its lines as text, so the coast and the cell arrays can be released
  // before writing.
  Coast_Release();
  Gs.Cell_Polys.Release();
  Gs.Cell_Points.Release();
  Gs.Cell_Poly_Count = Gs.Cell_Point_Count = 0;
  const std::string source = App_Path("Vexmoria$_Poly_LWM.asm");
  // The preparation named its own stages in the frame: the tool's run names this step again.
  port.Set_Compile_Name(out);
  port.Set_Compile_Step(Gen_Tool_Caption("Lwm_Polygons_Generate", "BGLC.exe"));
  port.Refresh();
  // A source that cannot be written is reported; the shorelines are a file of their own.
  if (Lwm_Source_Write(source, plan) && has_output && !Lwm_Source_Compile(source, out, "pb Vexmor generation 2"))
    return;
  Shorelines_Generate();
}

}  // namespace vx
