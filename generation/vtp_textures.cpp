/*
 * Holds a writer's texture list, puts Gs.Cell_Polys into output order and builds the output plan
 * from the sorted polygons. Vtp_Texture_Find_Add gives each texture request a list position,
 * avoiding duplicates through a key map. Vtp_Polys_Order then sorts, cuts long texture runs into
 * blocks marked in Out_Tex_Index, sorts again and trims the list. Vtp_Plan_Build groups each
 * polygon by comparing it with the one before, and Vtp_Plan_Source flattens those groups into the
 * source skeleton's cells, areas, layers and blocks. Gs.Cell_Polys and the plan arrays are
 * 1-based, while the exchange sort works on 0-based indexes. Texture_File_Parts gathers refused
 * texture paths for a single report.
 */
#include "generation/vtp_textures.h"

#include <algorithm>

#include "core/messages.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/utils.h"
#include "generation/exchange_order.h"
#include "generation/gen_state.h"
#include "generation/gen_text.h"

namespace vx {
namespace {

// The four fields as one text: the numbers first, so no name can make two keys alike.
std::string Texture_Key(const T_Vtp_Texture& t) {
  // Example: kind 1, code 0, type 4 and name "a.bmp" give "1|0|4|a.bmp".
  return std::to_string(t.Tex_Kind) + '|' + std::to_string(t.Tex_Code) + '|' + std::to_string(t.Tex_Type) + '|' +
         t.Tex_Name;
}

// A polygon without attributes counts as layer 0.
int32_t Poly_Layer(const T_Cell_Poly& p) { return p.Attr ? p.Attr->Layer_Vtp2 : 0; }

// True when polygon a comes strictly before polygon b.
bool Poly_Before(const T_Cell_Poly& a, const T_Cell_Poly& b) {
  if (a.Row8 != b.Row8) return a.Row8 < b.Row8;
  if (a.Col8 != b.Col8) return a.Col8 < b.Col8;
  if (a.Row13 != b.Row13) return a.Row13 < b.Row13;
  if (a.Col13 != b.Col13) return a.Col13 < b.Col13;
  int32_t la = Poly_Layer(a), lb = Poly_Layer(b);
  if (la != lb) return la < lb;
  if (a.Tex_Index != b.Tex_Index) return a.Tex_Index < b.Tex_Index;
  if (a.Out_Tex_Index != b.Out_Tex_Index) return a.Out_Tex_Index < b.Out_Tex_Index;
  if (a.Work_B != b.Work_B) return a.Work_B < b.Work_B;
  // Work_A is the one key sorted descending.
  if (a.Work_A != b.Work_A) return a.Work_A > b.Work_A;
  return a.Order_Key < b.Order_Key;
}

bool Same_Cell(const T_Cell_Poly& a, const T_Cell_Poly& b) { return a.Col8 == b.Col8 && a.Row8 == b.Row8; }
bool Same_Area(const T_Cell_Poly& a, const T_Cell_Poly& b) {
  return Same_Cell(a, b) && a.Col13 == b.Col13 && a.Row13 == b.Row13;
}
bool Same_Layer(const T_Cell_Poly& a, const T_Cell_Poly& b) { return Same_Area(a, b) && Poly_Layer(a) == Poly_Layer(b); }
// Each predicate extends the one before it. Out_Tex_Index is left out of Same_Run, so the blocks
// cut from one run still count as one run.
bool Same_Run(const T_Cell_Poly& a, const T_Cell_Poly& b) { return Same_Layer(a, b) && a.Tex_Index == b.Tex_Index; }

// The last index of a plan array whose slot 0 is unused: size 3 gives 2.
int32_t Last(std::size_t size) { return static_cast<int32_t>(size) - 1; }

}  // namespace

int32_t Vtp_Texture_List::Append(T_Vtp_Texture t) {
  // Cap only tracks a capacity figure; Entries grows through push_back either way.
  if (Count == Cap) Cap += 3;
  ++Count;
  // Count is raised first, so the stored position is the new entry's 1-based index.
  First_Of.emplace(Texture_Key(t), Count);  // keeps an earlier entry of the same texture
  Entries.push_back(std::move(t));
  return Count;
}

void Vtp_Texture_List::Cut_Back(int32_t count) {
  // A count outside 0..Count-1 changes nothing; count 0 leaves only the unused slot 0.
  if (count < 0 || count >= Count) return;
  Entries.resize(static_cast<std::size_t>(count) + 1);
  Count = count;
  // Keys pointing past count are dropped so Vtp_Texture_Find_Add cannot return a cut position.
  for (auto it = First_Of.begin(); it != First_Of.end();) {
    if (it->second > count)
      it = First_Of.erase(it);
    else
      ++it;
  }
}

std::string Vtp_Texture_Name(const T_Vtp_Texture_Spec& spec) {
  // Example: slots "a", "", "c" and three empty ones give last 2 and "a;a;c". An empty slot 0
  // gives the default name and ignores the other slots.
  if (spec.Tex_Kind == 0) return "";
  if (spec.Tex_Names[0].empty()) return Vtp_Default_Texture;
  int last = 0;
  for (int k = 1; k < 6; ++k)
    if (!spec.Tex_Names[static_cast<std::size_t>(k)].empty()) last = k;
  std::string name = spec.Tex_Names[0];
  std::string previous = spec.Tex_Names[0];
  for (int k = 1; k <= last; ++k) {
    const std::string& slot = spec.Tex_Names[static_cast<std::size_t>(k)];
    if (!slot.empty()) previous = slot;
    name += ';';
    name += previous;
  }
  return name;
}

int32_t Vtp_Texture_Find_Add(const T_Vtp_Texture_Spec& spec, Vtp_Texture_List& list) {
  // The joined name is built before the lookup, so requests whose slots differ but join alike
  // share one entry.
  T_Vtp_Texture candidate{spec.Tex_Kind, spec.Tex_Code, Vtp_Texture_Name(spec), spec.Tex_Type};
  auto found = list.First_Of.find(Texture_Key(candidate));
  if (found != list.First_Of.end()) return found->second;
  return list.Append(candidate);
}

void Cell_Polys_Sort() {
  const int32_t n = Gs.Cell_Poly_Count;
  if (n < 2) return;
  if (n == Gs.Cell_Poly_Cap) {
    // The exchange procedure's swap slot after the last record.
    ++Gs.Cell_Poly_Cap;
    Gs.Cell_Polys.Redim_Preserve(Gs.Cell_Poly_Cap);
  }
  std::vector<int32_t> order =
      Exchange_Sort_Order(n, [](int32_t a, int32_t b) { return Poly_Before(Gs.Cell_Polys[a + 1], Gs.Cell_Polys[b + 1]); });
  bool moved = false;
  // The scan stops at the first position that differs; an unchanged order leaves the records
  // untouched.
  for (int32_t i = 0; i < n && !moved; ++i) moved = order[static_cast<std::size_t>(i)] != i;
  if (!moved) return;
  std::vector<T_Cell_Poly> sorted;
  sorted.reserve(static_cast<std::size_t>(n));
  // order[i] names the record that goes to slot i + 1; moving them into a separate vector first
  // means no record is overwritten before it is read.
  for (int32_t i : order) sorted.push_back(std::move(Gs.Cell_Polys[i + 1]));
  for (int32_t i = 0; i < n; ++i) Gs.Cell_Polys[i + 1] = std::move(sorted[static_cast<std::size_t>(i)]);
}

// Example: a run of 300 polygons from slot 1 keeps 1..127 as they are, marks 128..254 with one
// appended copy and 255..300 with a second. Runs are found by comparing with the run's first
// polygon, so the polygons must already be sorted.
void Texture_Runs_Split(Vtp_Texture_List& list) {
  const int32_t n = Gs.Cell_Poly_Count;
  int32_t start = 1;
  while (start <= n) {
    int32_t end = start;
    while (end < n && Same_Run(Gs.Cell_Polys[end + 1], Gs.Cell_Polys[start])) ++end;
    // A copy: appending may move the entries.
    const T_Vtp_Texture run_texture = list[Gs.Cell_Polys[start].Tex_Index];
    for (int32_t first = start + Vtp_Block_Size; first <= end; first += Vtp_Block_Size) {
      int32_t mark = list.Append(run_texture);
      int32_t last = std::min(end, first + Vtp_Block_Size - 1);
      for (int32_t p = first; p <= last; ++p) Gs.Cell_Polys[p].Out_Tex_Index = mark;
    }
    start = end + 1;
  }
}

bool Vtp_Polys_Order(Vtp_Texture_List& list, const std::string& too_many) {
  if (Gs.Cell_Poly_Count == 0) return false;
  const int32_t remembered = list.Count;
  Cell_Polys_Sort();
  // A single polygon cannot form a run longer than a block.
  if (Gs.Cell_Poly_Count >= 2) Texture_Runs_Split(list);
  // The second sort brings the new Out_Tex_Index values into play, so each run's blocks line up by
  // their marks.
  Cell_Polys_Sort();
  // The count includes the block marks, which is what can push a writer over the limit.
  if (list.Count > Vtp_Max_Textures) {
    Literal_Box(too_many);
    return false;
  }
  // The copies are removed, but polygons keep the marks in Out_Tex_Index; the plan uses them only
  // to tell blocks apart, and each group writes the run's Tex_Index.
  list.Cut_Back(remembered);
  return true;
}

// Example: polygons 1 to 3 in one run with one mark; 1 opens a cell, area, layer, group and block,
// and 2 and 3 only raise the block's Last_Poly. A polygon with a new mark in the same run opens a
// new block in the same group. A First_* of 0 means unset, which is safe because real indexes
// start at 1.
Vtp_Plan Vtp_Plan_Build() {
  Vtp_Plan plan;
  const int32_t n = Gs.Cell_Poly_Count;
  for (int32_t i = 1; i <= n; ++i) {
    const T_Cell_Poly& p = Gs.Cell_Polys[i];
    // The deepest level that stays open: 5 block, 4 group, 3 layer, 2 area, 1 cell, 0 none.
    int level = 0;
    if (i > 1) {
      const T_Cell_Poly& q = Gs.Cell_Polys[i - 1];
      if (Same_Run(p, q) && p.Out_Tex_Index == q.Out_Tex_Index)
        level = 5;
      else if (Same_Run(p, q))
        level = 4;
      else if (Same_Layer(p, q))
        level = 3;
      else if (Same_Area(p, q))
        level = 2;
      else if (Same_Cell(p, q))
        level = 1;
    }
    if (level == 5) {
      plan.Plan_Blocks.back().Last_Poly = i;
      continue;
    }
    if (level < 1) {
      plan.Plan_Cells.push_back({p.Col8, p.Row8, 0, 0});
    }
    if (level < 2) {
      plan.Plan_Areas.push_back({p.Col13, p.Row13, 0, 0});
      T_Plan_Cell& cell = plan.Plan_Cells.back();
      cell.Last_Area = Last(plan.Plan_Areas.size());
      if (cell.First_Area == 0) cell.First_Area = cell.Last_Area;
    }
    if (level < 3) {
      plan.Plan_Layers.push_back({static_cast<int16_t>(Poly_Layer(p)), 0, 0, 0});
      T_Plan_Area& area = plan.Plan_Areas.back();
      area.Last_Layer = Last(plan.Plan_Layers.size());
      if (area.First_Layer == 0) area.First_Layer = area.Last_Layer;
    }
    if (level < 4) {
      plan.Plan_Groups.push_back({p.Tex_Index, 0, 0});
      T_Plan_Layer& layer = plan.Plan_Layers.back();
      layer.Last_Group = Last(plan.Plan_Groups.size());
      if (layer.First_Group == 0) layer.First_Group = layer.Last_Group;
    }
    plan.Plan_Blocks.push_back({i, i});
    T_Plan_Group& group = plan.Plan_Groups.back();
    group.Last_Block = Last(plan.Plan_Blocks.size());
    if (group.First_Block == 0) group.First_Block = group.Last_Block;
    // Counts the blocks of the current layer across all its groups.
    ++plan.Plan_Layers.back().Block_Count;
  }
  return plan;
}

Vtp_Source_Plan Vtp_Plan_Source(const Vtp_Plan& plan, const Vtp_Texture_List& list, bool whole_lod8) {
  Vtp_Source_Plan out;
  // Starts at 1 to skip the unused slot 0.
  for (std::size_t c = 1; c < plan.Plan_Cells.size(); ++c) {
    const T_Plan_Cell& cell = plan.Plan_Cells[c];
    Vtp_Cell_Out cell_out{cell.Col8, cell.Row8, {}};
    for (int32_t a = cell.First_Area; a <= cell.Last_Area; ++a) {
      const T_Plan_Area& area = plan.Plan_Areas[static_cast<std::size_t>(a)];
      Vtp_Area_Out area_out{whole_lod8, area.Col13, area.Row13, {}};
      for (int32_t l = area.First_Layer; l <= area.Last_Layer; ++l) {
        const T_Plan_Layer& layer = plan.Plan_Layers[static_cast<std::size_t>(l)];
        Vtp_Layer_Out layer_out{layer.Layer, false, {}};
        for (int32_t g = layer.First_Group; g <= layer.Last_Group; ++g) {
          const T_Plan_Group& group = plan.Plan_Groups[static_cast<std::size_t>(g)];
          for (int32_t b = group.First_Block; b <= group.Last_Block; ++b) {
            const T_Plan_Block& block = plan.Plan_Blocks[static_cast<std::size_t>(b)];
            // Every block takes its group's Tex_Index, so all blocks cut from one run name the
            // same texture entry.
            layer_out.Blocks.push_back({group.Tex_Index, block.First_Poly, block.Last_Poly});
          }
        }
        area_out.Layers.push_back(std::move(layer_out));
      }
      cell_out.Areas.push_back(std::move(area_out));
    }
    out.Cells.push_back(std::move(cell_out));
  }
  for (int32_t k = 1; k <= list.Count; ++k) {
    const T_Vtp_Texture& t = list[k];
    if (t.Tex_Kind == 0)
      out.Textures.push_back({std::to_string(t.Tex_Code), {"        VTPTextureType 0, 0, 0, 0"}});
    else
      out.Textures.push_back({t.Tex_Name, {"        VTPTextureType 0, 0, 0, " + std::to_string(t.Tex_Type)}});
  }
  // The lambda reads Gs.Cell_Polys when it is called, so the polygons must stay in this order
  // until the source has been written.
  out.Piece_Text = [](int32_t p) {
    const T_Cell_Poly& poly = Gs.Cell_Polys[p];
    return poly.Attr ? poly.Attr->Text : std::string();
  };
  return out;
}

std::string Texture_File_Parts::File_Part(const std::string& path) {
  // A blank path gives "" without counting as refused.
  if (Trim(path).empty()) return "";
  std::string folder, file;
  uint8_t err = 0;
  Path_Split(path, folder, file, err);
  if (err == 0) return file;
  // Each refused path is recorded once, however often it comes back.
  if (std::find(refused_.begin(), refused_.end(), path) == refused_.end()) refused_.push_back(path);
  return "";
}

void Texture_File_Parts::Report() {
  if (refused_.empty()) return;
  // Example: 13 refused paths list the first ten, then "(+3)".
  constexpr std::size_t shown = 10;
  std::string extra;
  for (std::size_t i = 0; i < refused_.size() && i < shown; ++i) extra += (i ? "\r\n" : "") + refused_[i];
  if (refused_.size() > shown) extra += "\r\n(+" + std::to_string(refused_.size() - shown) + ")";
  // The list is cleared before the message, so the next run starts with none.
  refused_.clear();
  Msg_Extra(msg::Texture_Name_Refused, extra);
}

}  // namespace vx
