// The map tiles of the main view: loaded once per open into the window's tile pictures.
#include "core/numbers.h"
#include "core/state.h"
#include "editor/frm.h"
#include "editor/tile_image.h"
#include "editor/imaging_calls.h"
#include "imaging/map_import.h"
#include "platform/files.h"
#include "platform/ui/progress.h"
#include "platform/ui/ui.h"

#include <cstdio>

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
  WPic[0] = Bmp_Image_Load(Tile_File(0));
  for (int32_t i = 1; i < St.Tile_Count; ++i) {
    pr.Set_Count(" " + std::to_string(i + 1));
    pr.Set_Percent(std::to_string(Round_Sym(i * 100.0 / (St.Tile_Count - 1))) + "%");
    pr.Repaint();
    WPic[static_cast<std::size_t>(i)] = Bmp_Image_Load(Tile_File(i));
  }
  pr.Set_Frame_Visible(false);
}

void Frm::Map_Tiles_Delete() {
  WPic[0] = QImage();
  WPic.resize(1);
  for (int32_t k = 0; k < St.Tile_Count; ++k) {
    std::string f = Tile_File(k);
    if (File_Exists(f)) std::remove(f.c_str());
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
