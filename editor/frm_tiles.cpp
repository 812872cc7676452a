// The map tiles of the main view: loaded once per open into the window's tile pictures.
#include <algorithm>

#include "core/numbers.h"
#include "core/state.h"
#include "editor/frm.h"
#include "editor/tile_image.h"
#include "editor/imaging_calls.h"
#include "imaging/map_import.h"
#include "platform/ui/progress.h"
#include "platform/ui/ui.h"

namespace vx {

void Frm::Map_Tiles_Load() {
  Progress_Owner& pr = Main_Progress();
  pr.Set_Title(St.Language == "US" ? " Image Map loading" : "Chargement de la carte");
  pr.Set_Percent("0%");
  pr.Set_Count("1");
  pr.Set_Frame_Visible(true);
  pr.Repaint();
  Hourglass hourglass;

  const int32_t count = std::max<int32_t>(St.Tile_Count, 1);
  WPic.assign(static_cast<std::size_t>(count), QImage());
  WPic_Levels.assign(static_cast<std::size_t>(count), {});
  Map_Tile_Load(0);
  for (int32_t i = 1; i < St.Tile_Count; ++i) {
    pr.Set_Count(" " + std::to_string(i + 1));
    pr.Set_Percent(std::to_string(Round_Sym(i * 100.0 / (St.Tile_Count - 1))) + "%");
    pr.Repaint();
    Map_Tile_Load(i);
  }
  // Every tile is loaded: the rows' memory is not held through the session.
  Bmp_Read_Memory_Release();
  pr.Set_Frame_Visible(false);
}

// Tile k and its reduced copies, as far as they load: a missing or damaged copy ends the
// chain, and the views it would serve are drawn from the largest copy before it. Each is held
// only as large as the part of the map it carries: the rest of an edge tile is never drawn.
void Frm::Map_Tile_Load(int32_t k) {
  const auto at = static_cast<std::size_t>(k);
  const int32_t ts = St.Tile_Size;
  const int32_t across = std::max<int32_t>(St.Tiles_Across, 1);
  const int64_t left = static_cast<int64_t>(k % across) * ts, top = static_cast<int64_t>(k / across) * ts;
  auto carried = [ts](int64_t map_side, int64_t from) {
    return static_cast<int32_t>(std::clamp<int64_t>(map_side - from, 1, std::max(ts, 1)));
  };
  const QSize part(carried(St.Map_Width, left), carried(St.Map_Height, top));
  WPic[at] = Bmp_Image_Load(Tile_File(k), part);
  std::vector<QImage>& levels = WPic_Levels[at];
  levels.clear();
  if (WPic[at].isNull()) return;
  std::string suffix;
  Tile_Suffix(St.Tiles_Across, St.Tiles_Down, static_cast<int16_t>(k), suffix);
  std::vector<Bmp_Part> parts;
  for (int32_t level = 1; level <= Tile_Level_Count(ts); ++level) {
    const int32_t side = Tile_Level_Side(ts, level);
    parts.push_back({QSize(side, side), QSize(Tile_Level_Side(part.width(), level), Tile_Level_Side(part.height(), level))});
  }
  for (QImage& img : Bmp_Images_Load(Map_Tile_Copies_File(suffix), parts)) {
    if (img.format() != WPic[at].format()) break;
    levels.push_back(std::move(img));
  }
}

void Frm::Map_Tiles_Delete() {
  WPic[0] = QImage();
  WPic.resize(1);
  WPic_Levels.clear();
  Bmp_Read_Memory_Release();
  for (int32_t k = 0; k < St.Tile_Count; ++k) {
    std::string suffix;
    Tile_Suffix(St.Tiles_Across, St.Tiles_Down, static_cast<int16_t>(k), suffix);
    Map_Tile_Files_Remove(suffix);
  }
  // Tiles of another grid (a cancelled wizard, a map that changed) go too.
  Tiles_Cut_Delete();
  St.Tile_Count = 0;
  St.Tiles_Across = 0;
  St.Tiles_Down = 0;
  if (St.Image_Count != 0) {
    WPicIma[0] = QImage();
    WPicIma.resize(1);
  }
}

}  // namespace vx
