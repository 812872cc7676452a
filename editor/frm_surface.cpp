// The main window's map surface: Pic with its overlay controls and the hidden pictures,
// as the map layers see them.
#include <QLabel>

#include "editor/frm.h"
#include "imaging/qt/tile_image.h"
#include "platform/qt/picture_box.h"
#include "platform/qt/qt_text.h"

namespace vx {

namespace {

// Forwards each Line_Ctl call unchanged to the window's overlay line it was built with. It does
// not own that line, so the line must outlive it.
class Qt_Line final : public Line_Ctl {
 public:
  explicit Qt_Line(Overlay_Line* l) : l_(l) {}
  void Set_Kind(int16_t kind) override { l_->Set_Kind(kind); }
  void Set_Color(int32_t bgr) override { l_->Set_Color(bgr); }
  void Set_Draw_Mode(int16_t mode) override { l_->Set_Draw_Mode(mode); }
  void Set_X1(double v) override { l_->Set_X1(v); }
  void Set_Y1(double v) override { l_->Set_Y1(v); }
  void Set_X2(double v) override { l_->Set_X2(v); }
  void Set_Y2(double v) override { l_->Set_Y2(v); }
  void Set_Visible(bool visible) override { l_->Set_Visible(visible); }
  bool Visible() const override { return l_->Visible(); }

 private:
  Overlay_Line* l_;
};

// Forwards each Circle_Ctl call to the window's overlay circle, which it does not own.
class Qt_Circle final : public Circle_Ctl {
 public:
  explicit Qt_Circle(Overlay_Circle* c) : c_(c) {}
  void Set_Left(double v) override { c_->Set_Left(v); }
  void Set_Top(double v) override { c_->Set_Top(v); }
  void Set_Border_Color(int32_t bgr) override { c_->Set_Border_Color(bgr); }
  void Set_Visible(bool visible) override { c_->Set_Visible(visible); }
  bool Visible() const override { return c_->Visible(); }

 private:
  Overlay_Circle* c_;
};

class Qt_Label final : public Label_Ctl {
 public:
  explicit Qt_Label(QLabel* l) : l_(l) {}
  double Width() const override { return l_->width(); }
  double Height() const override { return l_->height(); }
  // Positions pass through View_Px, and the other coordinate is kept from where the label is now.
  // Setting left and then top therefore moves it twice.
  void Set_Left(double v) override { l_->move(View_Px(v), l_->y()); }
  void Set_Top(double v) override { l_->move(l_->x(), View_Px(v)); }
  void Set_Text(const std::string& text) override { l_->setText(To_Q(text)); }
  // A QLabel paints no background of its own; auto fill makes it fill with the palette's Window
  // colour, so without it the colour set here would not show.
  void Set_Back_Color(int32_t bgr) override {
    QPalette p = l_->palette();
    p.setColor(QPalette::Window, Win_Color(bgr));
    l_->setPalette(p);
    l_->setAutoFillBackground(true);
  }
  void Set_Visible(bool visible) override { l_->setVisible(visible); }

 private:
  QLabel* l_;
};

// Builds its control wrappers once, from the window's overlay pointers, so those must be set
// before construction. It holds f by reference, so the window must outlive it.
class Frm_Surface final : public Map_Surface {
 public:
  explicit Frm_Surface(Frm& f)
      : f_(f),
        ln1_(f.Ln1),
        ln2_(f.Ln2),
        hima1_(f.LnHIma1),
        hima2_(f.LnHIma2),
        vima1_(f.LnVIma1),
        vima2_(f.LnVIma2),
        cercle_(f.Cercle),
        label_(f.LPtGrid) {}
  Picture& Pic() override { return *f_.Pic; }
  int32_t Scale_Width() const override { return f_.Pic->Scale_Width(); }
  int32_t Scale_Height() const override { return f_.Pic->Scale_Height(); }
  // A redraw shows its picture once, whole, at its end: painted halfway, it would be painted twice.
  void Refresh() override {
    // During a map redraw, update() only schedules a paint; outside a redraw, Refresh paints now.
    if (f_.In_Map_Redraw())
      f_.Pic->update();
    else
      f_.Pic->Refresh();
  }
  void Set_Focus() override { f_.Pic->setFocus(); }
  void Set_Mouse_Pointer(int shape) override { f_.Pic->Set_Mouse_Pointer(shape); }
  Line_Ctl& Ln1() override { return ln1_; }
  Line_Ctl& Ln2() override { return ln2_; }
  Circle_Ctl& Cercle() override { return cercle_; }
  Line_Ctl& LnHIma1() override { return hima1_; }
  Line_Ctl& LnHIma2() override { return hima2_; }
  Line_Ctl& LnVIma1() override { return vima1_; }
  Line_Ctl& LnVIma2() override { return vima2_; }
  Label_Ctl& LPtGrid() override { return label_; }

  void Ima_Blit(int32_t element, const Rect32& dest, const Rect32& src) override {
    // An element outside WPicIma draws nothing: with three pictures, -1 and 3 are both ignored.
    if (element < 0 || static_cast<std::size_t>(element) >= f_.WPicIma.size()) return;
    f_.Pic->Stretch_Blt({dest.X, dest.Y, dest.W, dest.H}, f_.WPicIma[static_cast<std::size_t>(element)],
                        {src.X, src.Y, src.W, src.H});
  }
  bool Preview_Load(const std::string& bmp_path) override {
    // Replaces any earlier preview. The picture stays in the window until Preview_Clear; the
    // result is false when it loaded as a null image.
    f_.WPicLCWC = Bmp_Image_Load(bmp_path);
    return !f_.WPicLCWC.isNull();
  }
  void Preview_Blit(const Rect32& dest, const Rect32& src) override {
    f_.Pic->Stretch_Blt({dest.X, dest.Y, dest.W, dest.H}, f_.WPicLCWC, {src.X, src.Y, src.W, src.H});
  }
  void Preview_Clear() override { f_.WPicLCWC = QImage(); }

 private:
  Frm& f_;
  Qt_Line ln1_, ln2_, hima1_, hima2_, vima1_, vima2_;
  Qt_Circle cercle_;
  Qt_Label label_;
};

}  // namespace

// Sets the four texture-frame lines once, then creates the surface and registers it. surface_ owns
// it, and Set_Surface gets only the raw pointer.
void Frm::Surface_Install() {
  // The texture frame: red lines 3 pixels wide.
  for (Overlay_Line* l : {LnHIma1, LnHIma2, LnVIma1, LnVIma2}) {
    l->Set_Kind(1);
    l->Set_Width(3);
    l->Set_Color(Colour_Red);
  }
  surface_ = std::make_unique<Frm_Surface>(*this);
  Set_Surface(surface_.get());
}

void Frm::Surface_Uninstall() {
  // The registration is cleared only while this window's surface is still the one set, so a
  // surface installed since then stays. surface_ itself is kept.
  if (&Surface() == surface_.get()) Set_Surface(nullptr);
}

}  // namespace vx
