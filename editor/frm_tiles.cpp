// The map tiles of the main view: read as views draw them, and deleted with the map.
#include <algorithm>

#include "core/numbers.h"
#include "core/state.h"
#include "editor/frm.h"
#include "imaging/qt/tile_image.h"
#include "editor/imaging_calls.h"
#include "imaging/map_import.h"
#include "map/redraw.h"
#include "platform/qt/picture_box.h"
#include "platform/ui/progress.h"
#include "platform/ui/ui.h"

namespace vx {

void Frm::Map_Tiles_Loading_Shown(Progress_Owner& pr, bool us) {
  pr.Set_Title(us ? " Image Map loading" : "Chargement de la carte");
  pr.Set_Percent("0%");
  pr.Set_Count("1");
}

Frm::Tiles_Wanted Frm::Map_Tiles_Begin() {
  WPic.Reset(St.Tile_Count);
  // The tiles the view shows now are read; the others when a view first draws them.
  Tiles_Wanted wanted;
  for (const Tile_Piece& p : Tile_Pieces(Pic->Scale_Width(), Pic->Scale_Height())) wanted.Tiles.push_back(p.K);
  wanted.Level = Tile_Level_Of_Zoom(St.Zoom);
  wanted.Us = St.Language == "US";
  return wanted;
}

// On any thread: it touches only the tile pictures, which have their own lock.
void Frm::Map_Tiles_Read(const Tiles_Wanted& wanted, Progress_Owner& pr) {
  const auto n = static_cast<int32_t>(wanted.Tiles.size());
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) {
      pr.Set_Count(" " + std::to_string(i + 1));
      pr.Set_Percent(std::to_string(Round_Sym(i * 100.0 / (n - 1))) + "%");
      pr.Repaint();
    }
    // A cancelled open takes its tiles away again: none more is read.
    if (pr.Stop_Asked()) break;
    WPic.Get(wanted.Tiles[static_cast<std::size_t>(i)], wanted.Level, [&pr] { return pr.Stop_Asked(); });
  }
}

void Frm::Map_Tiles_Load() {
  Progress_Owner& pr = Main_Progress();
  Map_Tiles_Loading_Shown(pr, St.Language == "US");
  pr.Set_Frame_Visible(true);
  pr.Repaint();
  Hourglass hourglass;
  Map_Tiles_Read(Map_Tiles_Begin(), pr);
  pr.Set_Frame_Visible(false);
}

void Frm::Map_Tiles_Delete(bool cancelled_open) {
  // The map's pictures, and the view's kept copy of them, go back to the system.
  WPic.Release();
  tiles_drawn_ = QImage();
  tiles_drawn_for_.clear();
  tiles_seen_for_.clear();
  for (int32_t k = 0; k < St.Tile_Count; ++k) {
    std::string suffix;
    Tile_Suffix(St.Tiles_Across, St.Tiles_Down, static_cast<int16_t>(k), suffix);
    Map_Tile_Files_Remove(suffix);
  }
  // Tiles of another grid (a cancelled wizard, a map that changed) go too.
  Tiles_Cut_Delete(cancelled_open ? Kept_Copy::Dropped_If_Own : Kept_Copy::Stays);
  St.Tile_Count = 0;
  St.Tiles_Across = 0;
  St.Tiles_Down = 0;
  if (St.Image_Count != 0) {
    WPicIma[0] = QImage();
    WPicIma.resize(1);
  }
}

}  // namespace vx
