/*
 * Each exclusion area's marked layers become one item per layer, sorted by 8-cell, then 13-cell,
 * then layer, so that one pass over neighbouring items can group them into cells, areas and layers
 * of a source plan. Exclusions_Generate writes that plan as source and compiles it.
 */
#include "generation/exclusions.h"

#include <algorithm>
#include <vector>

#include "core/state.h"
#include "core/utils.h"
#include "generation/generation_port.h"
#include "generation/tool_run.h"

namespace vx {
namespace {

struct T_Excl_Item {
  int16_t Col8 = 0, Row8 = 0, Col13 = 0, Row13 = 0;
  uint8_t Layer = 0;
};

// Row comes before column at each level, so the sort keeps every item of one 8-cell together, and
// within it every item of one 13-cell area.
bool Item_Before(const T_Excl_Item& a, const T_Excl_Item& b) {
  if (a.Row8 != b.Row8) return a.Row8 < b.Row8;
  if (a.Col8 != b.Col8) return a.Col8 < b.Col8;
  if (a.Row13 != b.Row13) return a.Row13 < b.Row13;
  if (a.Col13 != b.Col13) return a.Col13 < b.Col13;
  return a.Layer < b.Layer;
}

std::vector<T_Excl_Item> Excl_Items() {
  std::vector<T_Excl_Item> items;
  items.reserve(static_cast<std::size_t>(St.Excl_Area_Count) * 10);
  for (int32_t i = 1; i <= St.Excl_Area_Count; ++i) {
    const T_Excl_Area& area = St.Excl_Areas[i];
    // Layers run 0..100 inclusive, and a layer counts only where its entry is exactly 1.
    for (int k = 0; k <= 100; ++k)
      if (area.Excl_Layer[static_cast<std::size_t>(k)] == 1)
        items.push_back({area.Key.Col8, area.Key.Row8, area.Key.Col13, area.Key.Row13, static_cast<uint8_t>(k)});
  }
  // Items equal in every field are the same layer of the same cell, so any sort on the full
  // key gives the exchange sort's result.
  std::stable_sort(items.begin(), items.end(), Item_Before);
  return items;
}

}  // namespace

Vtp_Source_Plan Exclusion_Plan() {
  Vtp_Source_Plan plan;
  plan.Title = ";  Vexmoria (Exclude) : Generated on ";
  plan.Textures.push_back({"1162", {"        VTPTextureType 2, 0, 0, 4"}});
  std::vector<T_Excl_Item> items = Excl_Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const T_Excl_Item& it = items[i];
    if (i > 0) {
      const T_Excl_Item& prev = items[i - 1];
      bool same_cell = it.Col8 == prev.Col8 && it.Row8 == prev.Row8;
      bool same_area = same_cell && it.Col13 == prev.Col13 && it.Row13 == prev.Row13;
      // Sorting puts a repeated area and layer right after its first copy, so comparing with the
      // previous item is enough to drop it.
      if (same_area && it.Layer == prev.Layer) continue;
      if (same_area) {
        plan.Cells.back().Areas.back().Layers.push_back({it.Layer, true, {}});
        continue;
      }
      if (same_cell) {
        plan.Cells.back().Areas.push_back({false, it.Col13, it.Row13, {{it.Layer, true, {}}}});
        continue;
      }
    }
    // The first item, and any item in a new 8-cell, opens a cell holding one area and that layer.
    Vtp_Cell_Out cell;
    cell.Col8 = it.Col8;
    cell.Row8 = it.Row8;
    cell.Areas.push_back({false, it.Col13, it.Row13, {{it.Layer, true, {}}}});
    plan.Cells.push_back(std::move(cell));
  }
  return plan;
}

void Exclusions_Generate() {
  if (St.Excl_Area_Count == 0) return;
  Vtp_Source_Plan plan = Exclusion_Plan();
  // No area with a marked layer leaves an empty plan, and nothing is written.
  if (plan.Cells.empty()) return;
  Generation_Port& port = Gen_Port();
  port.Set_Compile_Name(St.Bgl_Name_Excl);
  port.Set_Compile_Step(Gen_Tool_Caption("Exclusions_Generate", "BGLC.exe"));
  port.Refresh();
  const std::string source = App_Path("Vexmoria$_Excl.ASM");
  // Compiling runs only after the source was written.
  if (!Vtp_Source_Write(source, plan)) return;
  Vtp_Source_Compile(source, St.Bgl_Name_Excl, true);
}

}  // namespace vx
