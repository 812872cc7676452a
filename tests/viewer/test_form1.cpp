#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QImageReader>
#include <deque>
#include <sys/stat.h>
#include <filesystem>

#include "bmp_fixtures.h"
#include "tests/support/sparse_file.h"
#include "form1.h"

using namespace tekvue;
using namespace tekvue_test;
namespace fs = std::filesystem;

namespace {

const Rgb Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, Yellow{255, 255, 0};

class TekvueWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 100 x 50 picture: red with a blue top-left pixel.
    Write_File(dir / "pic100.bmp", Bmp24(100, 50, [](int x, int y) { return x == 0 && y == 0 ? Blue : Red; }));
    // 512 x 300: left half green, right half yellow.
    Write_File(dir / "big.bmp", Bmp24(512, 300, [](int x, int) { return x < 256 ? Green : Yellow; }));
    // Raw texture: index 1 in the top half of the stored rows, index 2 below.
    Bytes raw(65536);
    for (size_t k = 0; k < raw.size(); ++k) raw[k] = k < 32768 ? 1 : 2;
    Write_File(dir / "tex.r8", raw);
    Write_File(dir / "fs5.pal", Palette_Bytes({{0, 0, 0}, {255, 0, 0}, {0, 0, 255}}));
    Write_File(dir / "night.pal", Palette_Bytes({{0, 0, 0}, {0, 255, 0}, {255, 255, 0}}));
    Write_File(dir / "junk.dat", Bytes(100, 'x'));
    Write_File(dir / "fake.gif", Bytes(100, 'x'));
    fs::create_directory(dir / "sub");
    Write_File(dir / "sub/only.bmp", Bmp24(4, 4, [](int, int) { return Green; }));

    Form1_Seam seam;
    seam.Open_File = [this](const Open_File_Request& r, std::string& chosen) {
      dialogs.push_back(r);
      // What the list shows behind the dialog: the selected entries.
      QStringList shown;
      for (const QListWidgetItem* item : form->File1->selectedItems()) shown << item->text();
      selected_behind_dialog.push_back(shown);
      if (answers.empty()) {
        ADD_FAILURE() << "unexpected palette dialog";
        return false;
      }
      chosen = answers.front();
      answers.pop_front();
      return !chosen.empty();
    };
    seam.Message_Box = [this](const std::string& t) { messages.push_back(t); };
    form = std::make_unique<Form1>(dir.Path(), seam);
  }
  void TearDown() override { EXPECT_TRUE(answers.empty()) << "palette dialog answers left over"; }

  int Row_Of(const QString& name) const {
    const auto items = form->File1->findItems(name, Qt::MatchExactly);
    return items.isEmpty() ? -1 : form->File1->row(items.first());
  }
  // A left-button press and release on the entry, as the user clicks it.
  void Click(const QString& name) {
    const int row = Row_Of(name);
    ASSERT_GE(row, 0) << name.toStdString();
    QWidget* vp = form->File1->viewport();
    const QPoint at = form->File1->visualItemRect(form->File1->item(row)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(vp, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(vp, &release);
  }
  QColor Px(int x, int y) const { return form->Pic->Buffer().pixelColor(x, y); }
  static QColor C(Rgb c) { return QColor(c.r, c.g, c.b); }
  QColor Back() const { return form->Pic->Back_Color(); }
  QString Text() const { return form->LRes->text(); }
  QColor LRes_Back() const { return form->LRes->palette().color(QPalette::Window); }
  bool Pic_Empty() const {
    const QImage& b = form->Pic->Buffer();
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x)
        if (b.pixelColor(x, y) != Back()) return false;
    return true;
  }

  Temp_Folder dir;
  std::unique_ptr<Form1> form;
  std::deque<std::string> answers;  // "" = cancel
  std::vector<Open_File_Request> dialogs;
  std::vector<std::string> messages;
  std::vector<QStringList> selected_behind_dialog;
};

}  // namespace

TEST_F(TekvueWindow, StartsInProgramFolder) {
  EXPECT_EQ(form->windowTitle(), "Affichage Bmp/Textures");
  EXPECT_EQ(form->Label1->text(), "Palette: ");
  EXPECT_EQ(form->Dir1->Path(), Q_Path(dir.Path()));
  EXPECT_EQ(form->File1->Path(), form->Dir1->Path());
  QStringList names;
  for (int k = 0; k < form->File1->count(); ++k) names << form->File1->item(k)->text();
  EXPECT_EQ(names, (QStringList{"big.bmp", "fake.gif", "fs5.pal", "junk.dat", "night.pal", "pic100.bmp", "tex.r8"}));
  EXPECT_EQ(form->DirNomPal->text(), "");
  EXPECT_TRUE(form->V.Palette_Path.empty());
  EXPECT_EQ(form->V.Temp_Base.substr(form->V.Temp_Base.size() - 7), "/$TBmp$");
  EXPECT_EQ(form->Pic->Buffer().size(), QSize(256, 256));
  EXPECT_TRUE(Pic_Empty());
}

TEST_F(TekvueWindow, SmallBitmapDrawnOneToOneInTheMiddle) {
  Click("pic100.bmp");
  EXPECT_EQ(Text(), "Image 100x50 24 bits");
  EXPECT_EQ(LRes_Back(), form->LRes_Back_Color());
  EXPECT_EQ(Px(78, 103), C(Blue));  // the top-left pixel lands at (78, 103)
  EXPECT_EQ(Px(79, 103), C(Red));
  EXPECT_EQ(Px(177, 152), C(Red));
  EXPECT_EQ(Px(77, 103), Back());
  EXPECT_EQ(Px(78, 102), Back());
  EXPECT_EQ(Px(178, 152), Back());
  EXPECT_EQ(Px(177, 153), Back());
}

TEST_F(TekvueWindow, LargeBitmapScaledToFit) {
  Click("big.bmp");
  EXPECT_EQ(Text(), "Image 512x300 24 bits");
  // 256 x 150 at (0, 53).
  EXPECT_EQ(Px(0, 53), C(Green));
  EXPECT_EQ(Px(127, 202), C(Green));
  EXPECT_EQ(Px(128, 53), C(Yellow));
  EXPECT_EQ(Px(255, 202), C(Yellow));
  EXPECT_EQ(Px(0, 52), Back());
  EXPECT_EQ(Px(255, 203), Back());
}

TEST_F(TekvueWindow, RawTextureNeedsPaletteAndChoosingOneRedraws) {
  Click("pic100.bmp");
  answers = {""};  // the user cancels the palette dialog
  Click("tex.r8");
  EXPECT_EQ(messages, std::vector<std::string>{"Selectionner une palette"});
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(selected_behind_dialog.back(), QStringList{"tex.r8"});
  EXPECT_TRUE(Pic_Empty());
  EXPECT_EQ(LRes_Back(), QColor(255, 0, 0));
  EXPECT_EQ(Text(), "Image 100x50 24 bits");  // the previous text stays

  // A second click on the same entry offers the dialog again.
  answers = {dir / "fs5.pal"};
  Click("tex.r8");
  EXPECT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(form->DirNomPal->text(), Q_Path(dir / "fs5.pal"));
  EXPECT_EQ(Text(), "texture 256x256  256 couleurs");
  EXPECT_EQ(LRes_Back(), form->LRes_Back_Color());
  // Stored rows are bottom-up: the first half of the file is the lower half of the picture.
  EXPECT_EQ(Px(10, 250), C(Red));
  EXPECT_EQ(Px(10, 5), C(Blue));

  // Another palette from the palette box: the selected texture is drawn again at once.
  answers = {dir / "night.pal"};
  form->DirNomPal_DblClick();
  EXPECT_EQ(dialogs.back().Start_Name, "fs5.pal");
  EXPECT_EQ(form->DirNomPal->text(), Q_Path(dir / "night.pal"));
  EXPECT_EQ(Px(10, 250), C(Green));
  EXPECT_EQ(Px(10, 5), C(Yellow));
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(TekvueWindow, PaletteBoxCancelKeepsEverything) {
  answers = {""};
  form->DirNomPal_DblClick();
  EXPECT_EQ(form->DirNomPal->text(), "");
  EXPECT_TRUE(form->V.Palette_Path.empty());
  EXPECT_TRUE(Pic_Empty());
}

TEST_F(TekvueWindow, Bitmap16ConvertedAndShown) {
  // 256 x 256 5-6-5 with the FS70 block, stored top-down: the first row is the top.
  std::vector<std::vector<uint16_t>> rows(256, std::vector<uint16_t>(256, 0x001F));
  rows[0].assign(256, 0xF800);
  Write_File(dir / "fs16.bmp", Bmp16(256, -256, 86, 0xF800, 0x7E0, 0x1F, rows));
  // 5-5-5 masks in a bit-field file, 20 x 10, bottom-up: the first row is the bottom.
  std::vector<std::vector<uint16_t>> rows555(10, std::vector<uint16_t>(20, 0x03E0));
  rows555[0].assign(20, 0x7C00);
  Write_File(dir / "w555.bmp", Bmp16(20, 10, 66, 0x7C00, 0x3E0, 0x1F, rows555));
  form->Dir1_Change();

  Click("fs16.bmp");
  EXPECT_EQ(Text(), "Bmp 256x256 16 bits 5-6-5");
  EXPECT_EQ(Px(0, 0), QColor(248, 0, 0));
  EXPECT_EQ(Px(255, 1), QColor(0, 0, 248));
  EXPECT_EQ(Px(100, 255), QColor(0, 0, 248));

  Click("w555.bmp");
  EXPECT_EQ(Text(), "Image 20x10 16 bits 5-5-5");
  // 20 x 10 at (118, 123).
  EXPECT_EQ(Px(118, 132), QColor(248, 0, 0));
  EXPECT_EQ(Px(137, 123), QColor(0, 248, 0));
  EXPECT_EQ(Px(117, 123), Back());
}

TEST_F(TekvueWindow, ErrorsAndUnloadablePictures) {
  struct Case {
    std::string name;
    Bytes content;
    QString text;
  } cases[] = {
      {"junk.dat", Bytes(100, 'x'), "Err.(7) ce n'est pas une image ?"},
      {"short.bmp", Bytes(40, 'B'), "Err.(5) Entete BMP anormale"},
      {"giant.bmp", [] { Bytes b = Bmp_Header(90000, 90000, 24, 0, 54); b.resize(300); return b; }(),
       "Err.(5) Entete BMP anormale"},
      {"fake.gif", Bytes(100, 'x'), "Ce n'est pas un fichier image !!!!"},
      {"a+b.bmp", Bytes(100, 'x'), "Err.(2) sur nom du fichier"},
      {"noext", Bytes(100, 'x'), "Err.(2) sur nom du fichier"},
  };
  for (const auto& c : cases) Write_File(dir / c.name, c.content);
  form->Dir1_Change();
  for (const auto& c : cases) {
    Click("pic100.bmp");
    ASSERT_FALSE(Pic_Empty());
    Click(Q_Path(c.name));
    EXPECT_EQ(Text(), c.text) << c.name;
    EXPECT_EQ(LRes_Back(), QColor(255, 0, 0)) << c.name;
    EXPECT_TRUE(Pic_Empty()) << c.name;
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(TekvueWindow, AnyFileGivesAText) {
  Bytes rle = Bmp_Header(64, 64, 8, 1, 1078);
  rle.resize(1078, 0);
  for (int k = 0; k < 300; ++k) rle.push_back(static_cast<uint8_t>(k * 31));
  Bytes colours = Bmp_Header(4, 4, 8, 0, 54);
  Put32(colours, 46, 0xFFFFFFF0);  // colours used far beyond the table
  colours.resize(54 + 16, 7);
  Bytes bits32 = Bmp_Header(4000, 4000, 32, 3, 66);
  bits32.resize(200, 0xFF);
  const Bytes contents[] = {
      {},
      {'B', 'M'},
      Bytes(65536, 0xFF),
      rle,
      colours,
      bits32,
      [] { Bytes b{'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0xF7}; b.resize(64, 0xAB); return b; }(),
      [] { Bytes b{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0xFF, 0xFF, 0xFF, 0xFF}; b.resize(64, 0); return b; }(),
      [] { Bytes b{0, 0, 1, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 22, 0, 0, 0}; b.resize(90, 1); return b; }(),
  };
  Write_File(dir / "fs5.pal", Palette_Bytes({}));
  form->V.Palette_Path = dir / "fs5.pal";
  int n = 0;
  for (const std::string ext : {"bmp", "gif", "jpg", "ico", "cur", "tex"}) {
    for (const Bytes& c : contents) {
      const std::string name = "h" + std::to_string(n++) + "." + ext;
      Write_File(dir / name, c);
      form->Dir1_Change();
      Click("pic100.bmp");
      Click(Q_Path(name));
      EXPECT_FALSE(Text().isEmpty()) << name;
    }
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(TekvueWindow, BmFileUnderAnotherNameIsCopiedAndShown) {
  Write_File(dir / "tile.tex", Bmp24(256, 256, [](int, int) { return Blue; }));
  Write_File(dir / "odd.tex", Bmp24(30, 20, [](int, int) { return Green; }));
  form->Dir1_Change();
  Click("tile.tex");
  EXPECT_EQ(Text(), "Texture 256x256 en format BMP !!!");
  EXPECT_EQ(Px(0, 0), C(Blue));
  EXPECT_EQ(Px(255, 255), C(Blue));
  Click("odd.tex");
  EXPECT_EQ(Text(), "Image 30x20");
  EXPECT_EQ(Px(113, 118), C(Green));
}

TEST_F(TekvueWindow, FoldersAndDrives) {
  // Opening a subfolder lists its files.
  QListWidgetItem* sub = nullptr;
  for (int k = 0; k < form->Dir1->count(); ++k)
    if (form->Dir1->item(k)->data(Qt::UserRole).toString() == Q_Path(dir / "sub")) sub = form->Dir1->item(k);
  ASSERT_NE(sub, nullptr);
  emit form->Dir1->itemActivated(sub);
  EXPECT_EQ(form->Dir1->Path(), Q_Path(dir / "sub"));
  ASSERT_EQ(form->File1->count(), 1);
  Click("only.bmp");
  EXPECT_EQ(Text(), "Image 4x4 24 bits");

  // A folder that cannot be opened leaves both lists as they were.
  EXPECT_FALSE(form->Dir1->Set_Path(Q_Path(dir / "missing")));
  EXPECT_EQ(form->Dir1->Path(), Q_Path(dir / "sub"));
  EXPECT_EQ(form->File1->count(), 1);

  // The root is one of the drives; choosing it opens the root folder.
  const int root = form->Drive1->findData("/");
  ASSERT_GE(root, 0);
  if (form->Drive1->currentIndex() == root) form->Drive1_Change();
  else form->Drive1->setCurrentIndex(root);
  EXPECT_EQ(form->Dir1->Path(), "/");
  EXPECT_EQ(form->File1->Path(), "/");
  EXPECT_EQ(form->Dir1->item(0)->text(), "/");
}

TEST_F(TekvueWindow, ClosingDeletesTheTemporaryBitmap) {
  answers = {dir / "fs5.pal"};
  Click("tex.r8");
  const std::string tmp = Temp_File_Name(form->V.Temp_Base, 1);
  EXPECT_TRUE(fs::exists(tmp));
  EXPECT_NE(tmp.find("1.Bmp"), std::string::npos);
  form->close();
  EXPECT_FALSE(fs::exists(tmp));
}

// Its temporary folder is named after the run, and goes with the window.
TEST_F(TekvueWindow, TheTemporaryFolderIsTheRunsOwn) {
  const std::string folder = fs::path(form->V.Temp_Base).parent_path().string();
  EXPECT_EQ(fs::path(folder).filename().string().rfind("tekvue-" + std::to_string(::getpid()), 0), 0u) << folder;
  EXPECT_TRUE(fs::is_directory(folder));
  form.reset();
  EXPECT_FALSE(fs::exists(folder));
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

TEST_F(TekvueWindow, OnlyFoldersAndRegularFilesAreListed) {
  ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero");
  fs::create_symlink("/dev/null", dir / "null.bmp");
  fs::create_symlink(dir / "pipe.bmp", dir / "to_pipe.bmp");
  fs::create_symlink(dir / "sub", dir / "to_sub");
  fs::create_symlink(dir / "pic100.bmp", dir / "to_pic.bmp");
  ASSERT_TRUE(form->Dir1->Set_Path(Q_Path(dir.Path())));
  ASSERT_TRUE(form->File1->Set_Path(Q_Path(dir.Path())));
  QStringList folders;
  for (int k = 0; k < form->Dir1->count(); ++k) {
    const QString at = form->Dir1->item(k)->data(Qt::UserRole).toString();
    if (at.startsWith(Q_Path(dir.Path()) + "/")) folders << at.mid(Q_Path(dir.Path()).size() + 1);
  }
  EXPECT_EQ(folders, (QStringList{"sub", "to_sub"}));
  QStringList names;
  for (int k = 0; k < form->File1->count(); ++k) names << form->File1->item(k)->text();
  EXPECT_EQ(names, (QStringList{"big.bmp", "fake.gif", "fs5.pal", "junk.dat", "night.pal", "pic100.bmp", "tex.r8",
                                "to_pic.bmp"}));
}

// A name written by a Windows tool: "été.bmp" in Windows-1252 bytes, not UTF-8.
TEST_F(TekvueWindow, AWindows1252NameIsListedShownAndOpened) {
  const std::string bytes = "\xE9t\xE9.bmp";
  Write_File(dir / bytes, Bmp24(100, 50, [](int x, int y) { return x == 0 && y == 0 ? Blue : Red; }));
  Write_File(dir / "prix \x80.dat", Bytes(10, 'x'));
  ASSERT_TRUE(form->File1->Set_Path(Q_Path(dir.Path())));
  EXPECT_GE(Row_Of(QString::fromUtf8("prix €.dat")), 0) << "shown in Windows-1252";
  const QString shown = QString::fromUtf8("été.bmp");
  ASSERT_GE(Row_Of(shown), 0) << "not listed";
  Click(shown);
  EXPECT_EQ(form->File1->File_Name_Bytes(), bytes);
  EXPECT_EQ(Text(), "Image 100x50 24 bits");
  EXPECT_EQ(Px(78, 103), C(Blue));
  EXPECT_EQ(Px(177, 152), C(Red));
  // A UTF-8 name still shows as it is.
  Write_File(dir / "cr\xC3\xAAte.bmp", Bmp24(4, 4, [](int, int) { return Green; }));
  ASSERT_TRUE(form->File1->Set_Path(Q_Path(dir.Path())));
  Click(QString::fromUtf8("crête.bmp"));
  EXPECT_EQ(Text(), "Image 4x4 24 bits");
}

// Bitmaps whose pixels pass Qt's default limit on a picture's memory; zeros on disk, so
// they take no room there. One at the real limit; the other depths under a lowered
// default, which the viewer must not depend on either.
TEST_F(TekvueWindow, BigBitmapsAreShownAndTooBigIsSaidInWords) {
  struct Case {
    const char* name;
    int32_t w, h;
    uint16_t bits;
    int default_limit_mb;  // 0: Qt's own
    const char* text;
  };
  const Case cases[] = {
      {"big24.bmp", 5800, 5800, 24, 0, "Image 5800x5800 24 bits"},
      {"big8.bmp", 2000, 2000, 8, 1, "Image 2000x2000 8 bits"},
      {"big16.bmp", 1000, 1000, 16, 1, "Image 1000x1000 16 bits 5-6-5"},
  };
  const int qt_default = QImageReader::allocationLimit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImageReader::setAllocationLimit(c.default_limit_mb == 0 ? qt_default : c.default_limit_mb);
    const uint32_t offset = c.bits == 8 ? 54 + 1024 : c.bits == 16 ? 66 : 54;
    Bytes head = Bmp_Header(c.w, c.h, c.bits, c.bits == 16 ? 3 : 0, offset);
    head.resize(offset, 0);
    if (c.bits == 8)
      for (int k = 0; k < 256; ++k) head[54 + 4 * k + 1] = 255;  // every index green
    if (c.bits == 16) {  // the simulator's 5-6-5 bit fields
      Put32(head, 54, 0xF800);
      Put32(head, 58, 0x07E0);
      Put32(head, 62, 0x001F);
    }
    const uint64_t data = Stride(c.w, c.bits) * static_cast<uint64_t>(c.h);
    Put32(head, 2, static_cast<uint32_t>(offset + data));
    vx::test::Sparse_File(dir / c.name, std::string(head.begin(), head.end()), static_cast<off_t>(data));
    ASSERT_TRUE(form->File1->Set_Path(Q_Path(dir.Path())));
    Click(c.name);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(LRes_Back(), form->LRes_Back_Color());
    EXPECT_EQ(Px(128, 128), c.bits == 8 ? C(Green) : QColor(0, 0, 0));
    form->WPic = QImage();
  }
  QImageReader::setAllocationLimit(qt_default);
  // Beyond the memory there is: said so, not "not a picture".
  form->Memory_Budget = 512 * 300 * 4 - 1;
  Click("big.bmp");
  EXPECT_EQ(Text().toStdString(), "Image 512x300 trop grande pour la mémoire");
  EXPECT_EQ(LRes_Back(), QColor(255, 0, 0));
  form->Memory_Budget = 512 * 300 * 4;
  Click("pic100.bmp");
  Click("big.bmp");
  EXPECT_EQ(Text(), "Image 512x300 24 bits");
}
