/*
 * Holds the program's single state block and the routines that give project records their starting
 * values, empty the project arrays and add or remove elements. Adders call Arr1_Add with the
 * array's count, capacity and growth step from state.h, then fill the new slot with a fresh
 * record. Removing an object and changing its points are passed to the geometry cache in
 * St.Object_Geometry, so the map view's derived data follows the arrays.
 */
#include "core/state.h"

#include <algorithm>

namespace vx {

State St;

// Image_Delete puts Linked_Image, Lwm_Vtp2 and Vtp1_Spec_Nor back to these same values when the
// linked image goes.
T_Obj_Attr New_Object_Attr() {
  T_Obj_Attr a;
  a.Attrib = 0;
  a.Alti = -9999;
  a.Surf_Shore = 0;
  a.Largeur = 64;
  a.Line_Texture = 1024;
  a.Land_On_Right = 0;
  a.Fermer_Line = 1;
  a.Layer = 8;
  a.Alt_Coast = 0;
  a.Linked_Image = 0;
  a.Lwm_Vtp2 = 0;
  a.Land_Class_Opt = 0;
  a.Land_Class = 135;
  a.Layer_Vtp2 = 7;
  a.Drive_Right = 1;
  a.Line_Night = 0;
  a.Layer_Scasm = 16;
  a.Vtp1_Line = 0;
  a.Effil_Deb = 0;
  a.Effil_Fin = 0;
  a.Vtp1_Spec_Nor = 1;
  a.Flip_Vtp1_Texture = 1;
  return a;
}

T_Lod_Area New_Lod_Area(const T_Cell_Key& key) {
  T_Lod_Area a;
  a.Key = key;
  a.Fill_1x1 = 1;
  a.Attrib = 0;
  a.Alti = -9999;
  a.Invert_Mask = 0;
  a.Invert_Mask_Value = 2;
  a.Custom = 0;
  a.Land_Class_Opt = 1;
  a.Land_Class = 253;
  a.Layer = 7;
  return a;
}

T_Excl_Area New_Excl_Area(const T_Cell_Key& key) {
  T_Excl_Area a;
  a.Key = key;
  for (int k : {4, 8, 16, 31, 32}) a.Excl_Layer[static_cast<std::size_t>(k)] = 1;
  return a;
}

T_Lod8_Cell New_Lod8_Cell(int16_t col8, int16_t row8) {
  T_Lod8_Cell c;
  c.Col8 = col8;
  c.Row8 = row8;
  c.Attrib = 0;
  c.Alti = -9999;
  return c;
}

namespace {

// The array emptied to elements 1..cap: its storage, however large it grew, goes back to
// the heap (assigning alone would keep it).
template <typename T>
void Array_Fresh(Arr1<T>& arr, int32_t cap) {
  arr = Arr1<T>{};
  arr.Redim(cap);
}

}  // namespace

// The cache is dropped first, as it was made from the arrays being replaced.
void Project_Arrays_Reset() {
  St.Object_Geometry.Cache.reset();
  // Unlike the other counts this starts at 1, so slot 1 is counted from the start; Image_Delete
  // scans objects from 2.
  St.Object_Count = 1;
  St.Object_Cap = 10;
  Array_Fresh(St.Objects, St.Object_Cap);

  St.Points_Used = 0;
  St.Point_Cap = 5;
  Array_Fresh(St.Points, St.Point_Cap);

  // Back to 0, so the first Object_Add after a reset hands out Object_Id 1.
  St.Object_Id_Counter = 0;
  St.Object_Selected = 0;
  St.Point_Selected = 0;
  St.Sel_Object = 0;
  St.Sel_Point = 0;

  St.Lod_Area_Count = 0;
  St.Lod_Area_Cap = 10;
  Array_Fresh(St.Lod_Areas, St.Lod_Area_Cap);
  St.Lod8_Cell_Count = 0;
  St.Lod8_Cell_Cap = 10;
  Array_Fresh(St.Lod8_Cells, St.Lod8_Cell_Cap);
  St.Excl_Area_Count = 0;
  St.Excl_Area_Cap = 5;
  Array_Fresh(St.Excl_Areas, St.Excl_Area_Cap);
  St.LC_Cell_Count = 0;
  St.LC_Cell_Cap = 1;
  Array_Fresh(St.LC_Cells, St.LC_Cell_Cap);
  St.WC_Cell_Count = 0;
  St.WC_Cell_Cap = 1;
  Array_Fresh(St.WC_Cells, St.WC_Cell_Cap);
  St.Image_Count = 0;
  St.Image_Cap = 2;
  Array_Fresh(St.Images, St.Image_Cap);
  St.Alt_Point_Count = 0;
  St.Alt_Point_Cap = 50;
  Array_Fresh(St.Alt_Points, St.Alt_Point_Cap);

  St.Mesh_Lod = 2;
  St.Mesh_Confirmed = 0;
  St.Last_Alt_Value = 0;
  St.Alt_Tooltip_On = 0;
}

int32_t Object_Add() {
  int32_t i = Arr1_Add(St.Objects, St.Object_Count, St.Object_Cap, Step_Objects);
  St.Objects[i] = T_Object{};
  // Object_Delete does not lower the counter, so a deleted object's id is not handed out again
  // before a reset.
  ++St.Object_Id_Counter;
  St.Objects[i].Object_Id = St.Object_Id_Counter;
  return i;
}

int32_t Point_Add() {
  int32_t i = Arr1_Add(St.Points, St.Points_Used, St.Point_Cap, Step_Points);
  St.Points[i] = T_Point{};
  return i;
}

int32_t Lod_Area_Add() { return Arr1_Add(St.Lod_Areas, St.Lod_Area_Count, St.Lod_Area_Cap, Step_Lod_Areas); }
int32_t Lod8_Cell_Add() {
  return Arr1_Add(St.Lod8_Cells, St.Lod8_Cell_Count, St.Lod8_Cell_Cap, Step_Lod8_Cells);
}
int32_t Excl_Area_Add() {
  return Arr1_Add(St.Excl_Areas, St.Excl_Area_Count, St.Excl_Area_Cap, Step_Excl_Areas);
}
int32_t LC_Cell_Add() { return Arr1_Add(St.LC_Cells, St.LC_Cell_Count, St.LC_Cell_Cap, Step_Class_Cells); }
int32_t WC_Cell_Add() { return Arr1_Add(St.WC_Cells, St.WC_Cell_Count, St.WC_Cell_Cap, Step_Class_Cells); }

int32_t Image_Add() {
  int16_t max_id = 0;
  // Unused slots count too, since Image_Delete only clears In_Use: with ids 1, 2, 3 and 2 deleted,
  // the new image gets 4. This runs before Arr1_Add, so the new slot is not included.
  for (int32_t k = 1; k <= St.Image_Count; ++k) max_id = std::max(max_id, St.Images[k].Image_Id);
  int32_t i = Arr1_Add(St.Images, St.Image_Count, St.Image_Cap, Step_Images);
  St.Images[i] = T_Placed_Image{};
  St.Images[i].Image_Id = static_cast<int16_t>(max_id + 1);
  return i;
}

int32_t Alt_Point_Add() {
  int32_t i = Arr1_Add(St.Alt_Points, St.Alt_Point_Count, St.Alt_Point_Cap, Step_Alt_Points);
  St.Alt_Points[i] = T_Alt_Point{};
  return i;
}

void Object_Geometry_Changed(int32_t obj) {
  if (St.Object_Geometry.Cache) St.Object_Geometry.Cache->Object_Changed(obj);
}

void Object_Delete(int32_t s) {
  // Passed on before Arr1_Remove, while s still names the object leaving; indexes outside
  // 1..Object_Count are not passed on.
  if (s >= 1 && s <= St.Object_Count && St.Object_Geometry.Cache) St.Object_Geometry.Cache->Object_Removed(s);
  Arr1_Remove(St.Objects, St.Object_Count, s);
}

void Image_Delete(int32_t i) {
  if (i < 1 || i > St.Image_Count) return;
  const int16_t id = St.Images[i].Image_Id;
  for (int32_t k = 2; k <= St.Object_Count; ++k) {
    T_Obj_Attr& a = St.Objects[k].Attr;
    if (a.Linked_Image == id) {
      a.Linked_Image = 0;
      a.Lwm_Vtp2 = 0;
      a.Vtp1_Spec_Nor = 1;
    }
  }
  // The slot stays, only flagged unused, so the indexes of the later images do not change.
  St.Images[i].In_Use = 0;
}

void Alt_Point_Delete(int32_t i) {
  // Out-of-range indexes are ignored; as with images, the point is only flagged unused.
  if (i >= 1 && i <= St.Alt_Point_Count) St.Alt_Points[i].In_Use = 0;
}

void Lod_Area_Delete(int32_t i) { Arr1_Remove(St.Lod_Areas, St.Lod_Area_Count, i); }
void Lod8_Cell_Delete(int32_t i) { Arr1_Remove(St.Lod8_Cells, St.Lod8_Cell_Count, i); }
void Excl_Area_Delete(int32_t i) { Arr1_Remove(St.Excl_Areas, St.Excl_Area_Count, i); }
void LC_Cell_Delete(int32_t i) { Arr1_Remove(St.LC_Cells, St.LC_Cell_Count, i); }
void WC_Cell_Delete(int32_t i) { Arr1_Remove(St.WC_Cells, St.WC_Cell_Count, i); }

}  // namespace vx
