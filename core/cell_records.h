#pragma once
// What every cell dialog does with its record: the key of the double-clicked cell, the
// search for the cell's record, and OK (overwrite or append with the array's growth step)
// and delete (later records move down). The dialogs add only their own fields and checks.
#include <cstdint>
#include <string>

#include "core/arrays.h"
#include "core/records.h"
#include "core/state.h"

namespace vx {

// "C: 395-128  A: 4-31"; an LOD8 cell: "C: 395-128".
std::string Cell_Key_Text(const T_Cell_Key& k);
std::string Lod8_Key_Text(int16_t col8, int16_t row8);

// The LOD13 cell holding the double-clicked map pixel (Click_Map_X, Click_Map_Y).
T_Cell_Key Click_Cell_Key();
// The LOD13 grid node nearest to it (the class cells' samples).
T_Cell_Key Click_Node_Key();

// One cell-keyed array of the state block with its count, capacity and growth step.
template <typename Rec>
struct Cell_Array {
  Arr1<Rec>& Arr;
  int32_t& Count;
  int32_t& Cap;
  int32_t Step;
};

inline Cell_Array<T_Lod_Area> Lod_Area_Array() { return {St.Lod_Areas, St.Lod_Area_Count, St.Lod_Area_Cap, Step_Lod_Areas}; }
inline Cell_Array<T_Excl_Area> Excl_Area_Array() {
  return {St.Excl_Areas, St.Excl_Area_Count, St.Excl_Area_Cap, Step_Excl_Areas};
}
inline Cell_Array<T_Lod8_Cell> Lod8_Cell_Array() {
  return {St.Lod8_Cells, St.Lod8_Cell_Count, St.Lod8_Cell_Cap, Step_Lod8_Cells};
}
inline Cell_Array<T_Class_Cell> LC_Cell_Array() { return {St.LC_Cells, St.LC_Cell_Count, St.LC_Cell_Cap, Step_Class_Cells}; }
inline Cell_Array<T_Class_Cell> WC_Cell_Array() { return {St.WC_Cells, St.WC_Cell_Count, St.WC_Cell_Cap, Step_Class_Cells}; }

// Opening: the first record that `same_cell` accepts becomes the edit record (mode "M",
// true); without one the edit record is `fresh` (mode "C", false). `index` holds the
// position the search reached.
template <typename Rec, typename Same_Cell>
bool Cell_Record_Open(const Cell_Array<Rec>& a, Same_Cell same_cell, const Rec& fresh, Rec& edit, int32_t& index) {
  for (index = 1; index <= a.Count; ++index) {
    if (same_cell(a.Arr[index])) {
      edit = a.Arr[index];
      St.Cell_Edit_Mode = "M";
      return true;
    }
  }
  edit = fresh;
  St.Cell_Edit_Mode = "C";
  return false;
}

// OK: in mode "M" the record at `index` becomes `edit`, otherwise `edit` is appended.
template <typename Rec>
void Cell_Record_Store(const Cell_Array<Rec>& a, int32_t index, const Rec& edit) {
  if (St.Cell_Edit_Mode == "M" && index >= 1 && index <= a.Count) {
    a.Arr[index] = edit;
    return;
  }
  const int32_t i = Arr1_Add(a.Arr, a.Count, a.Cap, a.Step);
  a.Arr[i] = edit;
}

// Delete: the record at `index` goes and the later ones move down; the capacity stays.
template <typename Rec>
void Cell_Record_Delete(const Cell_Array<Rec>& a, int32_t index) {
  Arr1_Remove(a.Arr, a.Count, index);
}

}  // namespace vx
