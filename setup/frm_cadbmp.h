#pragma once
// The map calibration: the map at full resolution (one bitmap pixel per screen pixel) over
// its tile files (only those in view read, as the main window reads them), the NW and SE reference points fixed by a click and given their degrees
// in either notation. Works on the points of Project_Params_Edit; OK writes the derived
// calibration into the committed state and clears Map_Not_Calibrated.
#include <QDialog>
#include <QImage>
#include <array>
#include <cstdint>
#include <vector>

#include "core/records.h"
#include "setup/coord_box.h"
#include "imaging/qt/tile_picture_cache.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace vx {

class Overlay_Circle;
class Overlay_Line;
class Picture_Box;
class Validated_Edit;

class Frm_CadBmp : public QDialog {
  Q_OBJECT
 public:
  // The size of the view picture in pixels.
  static constexpr int Pic_Width = 760, Pic_Height = 540;
  // The scroll bars' range.
  static constexpr int Scroll_Max = 10000;

  explicit Frm_CadBmp(QWidget* parent = nullptr);
  ~Frm_CadBmp() override;

  QPushButton* Cmd_CadNW;
  QPushButton* Cmd_CadSE;
  QLabel* LPoint_NWSE;
  QLineEdit* NWLatDec;
  QLineEdit* NWLonDec;
  QLineEdit* SELatDec;
  QLineEdit* SELonDec;
  QLabel* LNWLat;
  QLabel* LNWLon;
  QLabel* LSELat;
  QLabel* LSELon;
  QLabel* LNWxy;
  QLabel* LSExy;
  QLabel* Label3;  // "Lat:" of the NW point
  QLabel* Label4;  // "Lon:" of the NW point
  QLabel* Label1;  // "Lat:" of the SE point
  QLabel* Label2;  // "Lon:" of the SE point
  QLabel* LMousePos;
  Picture_Box* Pic;
  QScrollBar* HScroll;
  QScrollBar* VScroll;
  Tile_Pictures WPic;  // the map's tiles, each read when the view first shows it
  Overlay_Line* L1NW;
  Overlay_Line* L2NW;
  Overlay_Circle* RdNW;
  Overlay_Line* L1SE;
  Overlay_Line* L2SE;
  Overlay_Circle* RDSE;
  QPushButton* Cmd_OK;
  QPushButton* Cmd_Cancel;
  QPushButton* Cmd_Help;

  void Form_Load();
  void Form_Unload();
  void Cmd_CadNW_Click();
  void Cmd_CadSE_Click();
  void Pic_Click();
  void Pic_MouseMove(double x, double y);
  void HScroll_Change();
  void VScroll_Change();
  void NWLatDec_GotFocus();
  void NWLatDec_KeyDown(int key_code);
  bool NWLatDec_Validate();
  void NWLonDec_GotFocus();
  void NWLonDec_KeyDown(int key_code);
  bool NWLonDec_Validate();
  void SELatDec_GotFocus();
  void SELatDec_KeyDown(int key_code);
  bool SELatDec_Validate();
  void SELonDec_GotFocus();
  void SELonDec_KeyDown(int key_code);
  bool SELonDec_Validate();
  void Cmd_OK_Click();
  void Cmd_Cancel_Click();
  void Cmd_Help_Click();

  // The view: the map of Project_Params_Edit (w x h) with the centred offsets.
  void Cal_View_Draw(int32_t w, int32_t h, double off_x, double off_y);
  void Cal_Marks_Draw(int32_t left, int32_t top);
  void Cal_Coords_Show();
  // The map pixel under a position in the picture.
  void Map_Pixel_At(double x, double y, int32_t& column, int32_t& row) const;
  // The view's top-left map pixel.
  void View_Origin(int32_t& left, int32_t& top) const;

 protected:
  // Every way of closing (OK, Cancel, the close box, Escape) goes through here.
  void done(int r) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  enum Coord { NW_Lat, NW_Lon, SE_Lat, SE_Lon };
  void Coord_Got_Focus(Coord c);
  void Coord_Key_Down(Coord c, int key_code);
  bool Coord_Validate(Coord c);
  void Scroll_Setup();
  // The view took the window's new size: the same map corner, the bars over the new span.
  void View_Resized();
  void Tiles_Load();
  void Mark_Place(int16_t set, int32_t x, int32_t y, Overlay_Line* l1, Overlay_Line* l2, Overlay_Circle* rd,
                  int32_t left, int32_t top);

  std::array<Coord_Box, 4> coords_{};
  bool pressed_ = false;       // a left press on the map that may become a click
  bool skip_release_ = false;  // the release that ends a double-click is no second click
  bool unloaded_ = false;
  bool loaded_ = false;  // Form_Load has set the view up
  bool mouse_on_map_ = false;   // the last mouse position lay on the map
  T_Project_Params at_open_{};  // the edited copy as it was when the window opened
};

// Registers the dialog as "Frm_CadBmp" of the seam.
void Register_Frm_CadBmp();

}  // namespace vx
