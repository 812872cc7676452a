/*
 * Draws the LOD13 grid and marks the cells of the active land-class or water-class list with grey
 * hatching or with a preview of the class's texture. Class_Cells_Draw indexes the list's records
 * by cell key and lets Marked_Cells_Walk match the visible cells against them. When textures are
 * shown, Class_Preview_Draw finds the class's file under the simulator folder, converts it to a
 * BMP in a temp file, and stretches it over the cell. A cell is hatched only when its preview
 * fails.
 */
#include "map/layer_class_cells.h"

#include <cstdio>
#include <optional>
#include <sstream>

#include "core/file_format.h"
#include "core/grid.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/utils.h"
#include "map/layer_grid.h"
#include "map/map_surface.h"
#include "imaging/texture.h"
#include "platform/files.h"
#include "platform/text_file.h"

namespace vx {

namespace {

// The first and only preview copy takes the texture's top-left 256 x 256 pixels.
constexpr int32_t Preview_Source_Size = 256;
// Land classes above this number get no preview, so their cells are hatched.
constexpr int32_t Last_Previewed_Land_Class = 251;

// The record of a drawn cell is found from the cell's own grid line numbers: its centre in
// degrees lies in exactly one LOD13 cell, whatever the zoom and scroll. Rows give the row
// part of the key, columns the column part.
Cell_Axis_Key Drawn_Row_Key(const Visible_Cell& c) {
  int16_t row8 = 0, row13 = 0, col8 = 0, col13 = 0;
  // This is the centre of the drawn row: Row_Line 1 gives Grid_North_Lat less half a cell. The
  // longitude is just the grid's west edge, because only the row parts are kept.
  LatLon_To_LOD8_LOD13(St.Grid_North_Lat - (c.Row_Line - 1 + 0.5) * Lod13_Height, St.Grid_West_Lon, row8, row13,
                       col8, col13);
  return {row8, row13};
}

Cell_Axis_Key Drawn_Col_Key(const Visible_Cell& c) {
  int16_t row8 = 0, row13 = 0, col8 = 0, col13 = 0;
  LatLon_To_LOD8_LOD13(St.Grid_North_Lat, St.Grid_West_Lon + (c.Col_Line - 1 + 0.5) * Lod13_Width, row8, row13,
                       col8, col13);
  return {col8, col13};
}

void Preview_File_Reset() {
  St.Tmp_Preview_File = Temp_Path("$BmpLCWC.bmp");
  // The previous cell's preview file is deleted before the new conversion writes it.
  if (File_Exists(St.Tmp_Preview_File)) std::remove(St.Tmp_Preview_File.c_str());
}

}  // namespace

bool Land_Class_Texture(const std::string& lc_list_path, int32_t cls, int32_t& texture) {
  // The catalogue is one of the format's text files: read through the one text boundary.
  const std::optional<std::string> text = Read_Text_File(lc_list_path, nullptr, Class_List_Max);
  if (!text) return false;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // The first matching line decides: a line "007 123" gives class 7 texture 123. Later lines are
    // not read, even when the conversion fails.
    if (Val(line.substr(0, 3)) != cls) continue;
    const double t = Val(line.size() > 4 ? std::string_view(line).substr(4, 3) : std::string_view());
    return Dbl_To_I32(t, texture);
  }
  return false;
}

std::string Class_Texture_File(int32_t number, bool water) {
  char digits[16];
  if (number < 0)
    std::snprintf(digits, sizeof digits, "-%03lld", -static_cast<long long>(number));
  else
    std::snprintf(digits, sizeof digits, "%03d", number);
  // 12 gives "012b2su1.bmp", and 1234 keeps all four digits.
  return std::string(digits) + (water ? "b2wa1.bmp" : "b2su1.bmp");
}

void Class_Preview_Draw(int16_t kind, int32_t cell, int32_t x1, int32_t x2, int32_t y1, int32_t y2, int16_t& err) {
  // err stays 1 through every early return below.
  err = 1;
  // No simulator folder: no preview (never a folder relative to the current one).
  if (St.Fs_Dir.empty()) return;
  const std::optional<std::string> tex = Find_Case_Insensitive(St.Fs_Dir, "Scenedb/world/Texture");
  if (!tex || !Folder_Exists(*tex)) return;

  std::string name;
  if (kind == 1) {
    if (cell < 1 || cell > St.WC_Cells.Allocated()) return;
    Preview_File_Reset();
    // A water class names its texture directly, while a land class goes through LC.txt.
    name = Class_Texture_File(St.WC_Cells[cell].Class, true);
  } else {
    if (cell < 1 || cell > St.LC_Cells.Allocated()) return;
    const int32_t c = St.LC_Cells[cell].Class;
    if (c > Last_Previewed_Land_Class) return;
    const std::string list = Resource_Dir() + "/LC.txt";
    if (!File_Exists(list)) return;
    int32_t texture = 0;
    if (!Land_Class_Texture(list, c, texture)) return;
    Preview_File_Reset();
    name = Class_Texture_File(texture, false);
  }

  const std::optional<std::string> src = Find_Case_Insensitive(*tex, name);
  if (!src || !File_Exists(*src)) return;
  std::string description;
  int16_t code = 0;
  Texture_To_Bmp24(*src, St.Palette.data(), St.Tmp_Preview_File, description, code);
  if (code != 0) return;
  Map_Surface& s = Surface();
  if (!s.Preview_Load(St.Tmp_Preview_File)) return;
  // The destination bounds are inclusive: x1 10 and x2 49 give a stretch 40 pixels wide.
  s.Preview_Blit({x1, y1, x2 - x1 + 1, y2 - y1 + 1}, {0, 0, Preview_Source_Size, Preview_Source_Size});
  err = 0;
}

void Class_Cells_Draw() {
  Map_Surface& s = Surface();
  // The window is computed before the Show_Grid test because it also stores the visible rows and
  // columns in St.
  const Grid_Window g = Grid_View_Window(s.Scale_Width(), s.Scale_Height());
  if (St.Show_Grid == 0) return;
  Grid_Lines_Draw(g);

  const bool land = St.Mode_LC == 1;
  const int32_t count = land ? std::min(St.LC_Cell_Count, St.LC_Cells.Allocated())
                             : std::min(St.WC_Cell_Count, St.WC_Cells.Allocated());
  if ((St.Mode_LC == 1 || St.Mode_WC == 1) && count > 0 && St.Grid_First_Col != 0 && St.Grid_First_Row != 0 &&
      g.Cw >= 5) {
    // The index is kept across draws and rebuilt from the active list on every call.
    static Cell_Key_Index index;
    const Arr1<T_Class_Cell>& cells = land ? St.LC_Cells : St.WC_Cells;
    index.Build(count, [&](int32_t i) { return cells[i].Key; });
    const int16_t n = Hatch_Count(g.Cw);
    Segment_Run run(s.Pic());
    Marked_Cells_Walk(g, index, Drawn_Row_Key, Drawn_Col_Key, [&](const Visible_Cell& c, int32_t rec) {
      if (St.Show_Textures != 0) {
        // The preview covers what was hatched before it.
        run.Flush();
        int16_t err = 1;
        Class_Preview_Draw(land ? 0 : 1, rec, c.Left, c.Right, c.Top, c.Bottom, err);
        if (err == 0) return;
      }
      // The n hatches split the cell evenly: Cw 20 gives n 2, with lines at Left+6.7 and Left+13.3
      // before rounding.
      for (int16_t m = 1; m <= n; ++m) Hatch_Line(run, c, View_Px(c.Left + m * g.Cw / (n + 1)), Colour_Grey);
    });
  }
  s.Refresh();
  s.Preview_Clear();
}

}  // namespace vx
