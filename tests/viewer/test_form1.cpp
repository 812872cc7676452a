#include <gtest/gtest.h>

#include <QApplication>
#include <QtTest/qtestspontaneevent.h>
#include <QDeadlineTimer>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <bit>
#include <fstream>
#include <random>
#include <QElapsedTimer>
#include <QImageReader>
#include <deque>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <filesystem>

#include "bmp_fixtures.h"
#include "tests/support/peak_memory.h"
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
  // A click, then the window's own events until the chosen file is shown.
  void Click(const QString& name) {
    Click_No_Wait(name);
    Wait_Loaded();
  }
  void Wait_Loaded() {
    QElapsedTimer t;
    t.start();
    while (form->Loading() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(form->Loading()) << "still loading after a minute";
  }
  // The window shown, so that input reaches it as the window system's does.
  QWindow* Window() {
    if (!form->isVisible()) {
      form->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    return form->windowHandle();
  }
  // Where a point of one of the window's widgets lies in the window.
  QPoint In_Window(QWidget* w, QPoint at) const { return w->mapTo(form.get(), at); }
  // A left-button press and release on the entry, given to the top-level window as the user
  // clicks it.
  void Click_No_Wait(const QString& name) {
    const int row = Row_Of(name);
    ASSERT_GE(row, 0) << name.toStdString();
    QWindow* window = Window();
    form->File1->scrollToItem(form->File1->item(row));
    const QPoint at = In_Window(form->File1->viewport(), form->File1->visualItemRect(form->File1->item(row)).center());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
  }
  // A double-click on the palette box, given to the top-level window.
  void Double_Click_Palette_Box() {
    QWindow* window = Window();
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, In_Window(form->DirNomPal, form->DirNomPal->rect().center()));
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
  Double_Click_Palette_Box();
  Wait_Loaded();
  EXPECT_EQ(dialogs.back().Start_Name, "fs5.pal");
  EXPECT_EQ(form->DirNomPal->text(), Q_Path(dir / "night.pal"));
  EXPECT_EQ(Px(10, 250), C(Green));
  EXPECT_EQ(Px(10, 5), C(Yellow));
  EXPECT_EQ(messages.size(), 1u);
}

// The palette box opens from the keyboard: Tab from the file list, then Enter or Space; the
// keys go through the window.
TEST_F(TekvueWindow, PaletteBoxOpensOnEnterAndSpace) {
  Click("pic100.bmp");
  QWindow* window = Window();
  QApplication::setActiveWindow(form.get());
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter}) {
    ASSERT_EQ(QApplication::focusWidget(), form->File1);
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->DirNomPal);
    const size_t before = dialogs.size();
    answers = {""};
    QTest::keyClick(window, key);
    EXPECT_EQ(dialogs.size(), before + 1) << key;
    EXPECT_EQ(form->DirNomPal->text(), "");
  }
  QTest::keyClick(window, Qt::Key_Tab);
  answers = {dir / "fs5.pal"};
  QTest::keyClick(window, Qt::Key_Space);
  Wait_Loaded();
  EXPECT_EQ(form->DirNomPal->text(), Q_Path(dir / "fs5.pal"));
  EXPECT_EQ(form->V.Palette_Path, dir / "fs5.pal");
  // Other keys type nothing into it.
  QTest::keyClick(window, Qt::Key_Tab);
  QTest::keyClick(window, Qt::Key_A);
  EXPECT_EQ(form->DirNomPal->text(), Q_Path(dir / "fs5.pal"));
}

// File names with the accents of French are read; a name without extension says so; the error
// line of a file does not stay once another folder is open.
TEST_F(TekvueWindow, AccentedNamesNoExtensionAndTheErrorLineAfterAFolderChange) {
  Write_File(dir / "forêt_côté_à_Noël.bmp", Bmp24(4, 4, [](int, int) { return Green; }));
  Write_File(dir / "sans extension", Bytes(100, 'x'));
  form->Dir1_Change();
  Click(Q_Path(dir / "forêt_côté_à_Noël.bmp").section('/', -1));
  EXPECT_EQ(Text(), "Image 4x4 24 bits");
  EXPECT_EQ(LRes_Back(), form->LRes_Back_Color());
  Click("sans extension");
  EXPECT_EQ(Text(), "Err.(3) pas d'extension");
  EXPECT_EQ(LRes_Back(), QColor(255, 0, 0));
  form->Dir1->Set_Path(Q_Path(dir / "sub"));
  ASSERT_EQ(form->File1->Path(), Q_Path(dir / "sub"));
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(LRes_Back(), form->LRes_Back_Color());
  // A picture's own line is no error: it stays with the picture.
  Click("only.bmp");
  form->Dir1->Set_Path(dir.Path().c_str());
  EXPECT_EQ(Text(), "Image 4x4 24 bits");
}

TEST_F(TekvueWindow, PaletteBoxCancelKeepsEverything) {
  answers = {""};
  Double_Click_Palette_Box();
  EXPECT_EQ(form->DirNomPal->text(), "");
  EXPECT_TRUE(form->V.Palette_Path.empty());
  EXPECT_TRUE(Pic_Empty());
}

TEST_F(TekvueWindow, Bitmap16ShownInItsTrueColours) {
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
  // A full channel is full: 31 of 31 is 255, not 248.
  EXPECT_EQ(Px(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(Px(255, 1), QColor(0, 0, 255));
  EXPECT_EQ(Px(100, 255), QColor(0, 0, 255));

  Click("w555.bmp");
  EXPECT_EQ(Text(), "Image 20x10 16 bits 5-5-5");
  // 20 x 10 at (118, 123).
  EXPECT_EQ(Px(118, 132), QColor(255, 0, 0));
  EXPECT_EQ(Px(137, 123), QColor(0, 255, 0));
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
       "Err.(9) fichier incomplet : plus court que son entête ne l'annonce"},
      {"zero.bmp", [] { Bytes b = Bmp_Header(0, 4, 24, 0, 54); b.resize(300); return b; }(),
       "Err.(5) Entete BMP anormale"},
      {"fake.gif", Bytes(100, 'x'), "Ce n'est pas un fichier image !!!!"},
      {"a+b.bmp", Bytes(100, 'x'), "Err.(2) sur nom du fichier"},
      {"noext", Bytes(100, 'x'), "Err.(3) pas d'extension"},
      {"a.b.c", Bytes(100, 'x'), "Err.(2) sur nom du fichier"},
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

TEST_F(TekvueWindow, BmFileUnderAnotherNameIsShown) {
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

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {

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

namespace {

// A bitmap header with its palette (for 8 bits and less) and room up to the pixels.
Bytes Header_With(int32_t w, int32_t h, uint16_t bits, uint32_t compression, const std::vector<Rgb>& colours,
                  uint64_t data) {
  const uint32_t offset = 54 + 4 * static_cast<uint32_t>(colours.size()) + (compression == 3 ? 12 : 0);
  Bytes b = Bmp_Header(w, h, bits, compression, offset);
  b.resize(offset, 0);
  for (size_t k = 0; k < colours.size(); ++k) {
    b[54 + 4 * k] = colours[k].b;
    b[54 + 4 * k + 1] = colours[k].g;
    b[54 + 4 * k + 2] = colours[k].r;
  }
  Put32(b, 2, static_cast<uint32_t>(std::min<uint64_t>(offset + data, UINT32_MAX)));
  Put32(b, 46, static_cast<uint32_t>(colours.size()));
  return b;
}

}  // namespace

// Beyond the system loader's own limit of 16384 pixels a side, up to 65535: each is shown,
// or said too big for the memory in words, never "not a picture".
TEST_F(TekvueWindow, BitmapsBeyondTheSystemLoadersLimitAreShownOrSaidTooBig) {
  struct Case {
    const char* name;
    int32_t w, h;
    uint16_t bits;
    uint64_t budget;
    const char* text;
    bool red_background;
  };
  const uint64_t plenty = uint64_t{4} << 30;
  const Case cases[] = {
      {"w8.bmp", 16385, 16384, 8, plenty, "Image 16385x16384 8 bits", false},
      {"w24.bmp", 20000, 64, 24, plenty, "Image 20000x64 24 bits", false},
      {"h24.bmp", 64, 20000, 24, plenty, "Image 64x20000 24 bits", false},
      {"huge24.bmp", 65535, 65535, 24, plenty, "Image 65535x65535 trop grande pour la mémoire", true},
      {"huge8.bmp", 60000, 60000, 8, plenty, "Image 60000x60000 trop grande pour la mémoire", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Rgb> colours;
    if (c.bits == 8) colours.assign(256, Green);
    const uint64_t data = Stride(c.w, c.bits) * static_cast<uint64_t>(c.h);
    const Bytes head = Header_With(c.w, c.h, c.bits, 0, colours, data);
    vx::test::Sparse_File(dir / c.name, std::string(head.begin(), head.end()), static_cast<off_t>(data));
    ASSERT_TRUE(form->File1->Set_Path(Q_Path(dir.Path())));
    form->Memory_Budget = c.budget;
    Click(c.name);
    EXPECT_EQ(Text().toStdString(), c.text);
    EXPECT_EQ(LRes_Back(), c.red_background ? QColor(255, 0, 0) : form->LRes_Back_Color());
    if (!c.red_background) {
      EXPECT_EQ(Px(128, 128), c.bits == 8 ? C(Green) : QColor(0, 0, 0));
    }
    form->WPic = QImage();
  }
}

// Every bitmap layout decoded here gives the pixels the system's own loader gives.
TEST_F(TekvueWindow, EveryBitmapLayoutIsDecodedAsTheSystemLoaderDoes) {
  const std::vector<Rgb> colours = {Red, Green, Blue, Yellow, {10, 20, 30}, {200, 100, 50}, {1, 2, 3},
                                    {250, 250, 250}, {0, 0, 0}, {7, 8, 9}, {90, 0, 90}, {0, 90, 90},
                                    {33, 66, 99}, {99, 66, 33}, {128, 128, 128}, {255, 255, 255}};
  auto value = [](int x, int y) { return static_cast<uint32_t>((x * 7 + y * 13 + x * y) * 2654435761u); };
  struct Case {
    const char* name;
    uint16_t bits;
    uint32_t compression;
    bool top_down;
    uint32_t masks[3];
  };
  const Case cases[] = {
      {"b1.bmp", 1, 0, false, {}},         {"b4.bmp", 4, 0, false, {}},
      {"b8.bmp", 8, 0, true, {}},          {"b16.bmp", 16, 0, false, {}},
      {"b16f.bmp", 16, 3, true, {0xF800, 0x07E0, 0x001F}},
      {"b32.bmp", 32, 0, false, {}},       {"b32f.bmp", 32, 3, false, {0x00FF0000, 0x0000FF00, 0x000000FF}},
      {"b24.bmp", 24, 0, true, {}},
  };
  const int32_t w = 37, h = 11;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Rgb> pal;
    if (c.bits <= 8) pal.assign(colours.begin(), colours.begin() + std::min<size_t>(colours.size(), size_t{1} << c.bits));
    const size_t stride = (static_cast<size_t>(w) * c.bits + 31) / 32 * 4;
    Bytes b = Header_With(w, c.top_down ? -h : h, c.bits, c.compression, pal, stride * h);
    if (c.compression == 3)
      for (int k = 0; k < 3; ++k) Put32(b, 54 + 4 * k, c.masks[k]);
    for (int32_t row = 0; row < h; ++row) {
      Bytes line(stride, 0);
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t v = value(x, row);
        switch (c.bits) {
          case 1: line[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8)); break;
          case 4: line[x / 2] |= static_cast<uint8_t>((v % pal.size()) << (x % 2 ? 0 : 4)); break;
          case 8: line[x] = static_cast<uint8_t>(v % pal.size()); break;
          case 16: Put16(line, 2 * x, static_cast<uint16_t>(v)); break;
          case 24:
            for (int k = 0; k < 3; ++k) line[3 * x + k] = static_cast<uint8_t>(v >> (8 * k));
            break;
          case 32: Put32(line, 4 * x, v); break;
        }
      }
      b.insert(b.end(), line.begin(), line.end());
    }
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Write_File(dir / c.name, b);
    QImage mine, theirs = QImageReader(Q_Path(dir / c.name)).read();
    QSize size;
    ASSERT_FALSE(theirs.isNull());
    ASSERT_EQ(Picture_Load(dir / c.name, uint64_t{1} << 30, mine, size), Picture_Load_Result::Ok);
    ASSERT_EQ(mine.size(), theirs.size());
    // Five or six bits a channel have no one way to become eight: within a step of them.
    const int slack = c.bits == 16 ? 8 : 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const QRgb m = mine.pixel(x, y), t = theirs.pixel(x, y);
        ASSERT_LE(std::abs(qRed(m) - qRed(t)), slack) << x << "," << y;
        ASSERT_LE(std::abs(qGreen(m) - qGreen(t)), slack) << x << "," << y;
        ASSERT_LE(std::abs(qBlue(m) - qBlue(t)), slack) << x << "," << y;
      }
  }
}

// Run-length bitmaps: runs, absolute stretches with their padding, a jump, and an early end.
TEST_F(TekvueWindow, RunLengthBitmapsAreDecoded) {
  const std::vector<Rgb> colours = {{0, 0, 0}, Red, Green, Blue, Yellow};
  // RLE8, 6 x 3, bottom-up: row 0 (bottom) = 1 1 1 2 3 4; row 1 = jump 2 right then 4 4;
  // row 2 = nothing (stays index 0), then the end.
  const Bytes rle8 = {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 2, 0, 2, 4, 0, 0, 0, 1};
  Bytes b = Header_With(6, 3, 8, 1, colours, rle8.size());
  b.insert(b.end(), rle8.begin(), rle8.end());
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Write_File(dir / "r8.bmp", b);
  QImage img;
  QSize size;
  ASSERT_EQ(Picture_Load(dir / "r8.bmp", uint64_t{1} << 30, img, size), Picture_Load_Result::Ok);
  const int want[3][6] = {{0, 0, 0, 0, 0, 0}, {0, 0, 4, 4, 0, 0}, {1, 1, 1, 2, 3, 4}};  // top row first
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(img.pixelIndex(x, y), want[y][x]) << x << "," << y;
  // RLE4, 8 x 1: a run of 3 alternating 1,2, an absolute stretch of 3: 3,4,2 (padded to a
  // word), then one pixel of 4.
  const Bytes rle4 = {3, 0x12, 0, 3, 0x34, 0x20, 1, 0x40, 0, 1};
  Bytes b4 = Header_With(8, 1, 4, 2, colours, rle4.size());
  b4.insert(b4.end(), rle4.begin(), rle4.end());
  Put32(b4, 2, static_cast<uint32_t>(b4.size()));
  Write_File(dir / "r4.bmp", b4);
  ASSERT_EQ(Picture_Load(dir / "r4.bmp", uint64_t{1} << 30, img, size), Picture_Load_Result::Ok);
  const int want4[8] = {1, 2, 1, 3, 4, 2, 4, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(img.pixelIndex(x, 0), want4[x]) << x;
  // A run-length picture of a size the system loader refuses is shown too.
  const Bytes end = {0, 1};
  Bytes big = Header_With(30000, 8000, 8, 1, colours, end.size());
  big.insert(big.end(), end.begin(), end.end());
  Put32(big, 2, static_cast<uint32_t>(big.size()));
  Write_File(dir / "r8big.bmp", big);
  form->Memory_Budget = uint64_t{4} << 30;
  ASSERT_TRUE(form->File1->Set_Path(Q_Path(dir.Path())));
  Click("r8big.bmp");
  EXPECT_EQ(Text(), "Image 30000x8000");
}

// Memory that runs short below the allowance is said in words as well.
TEST_F(TekvueWindow, MemoryRunningShortIsSaidTooBig) {
  const int32_t w = 16384, h = 16384;
  const uint64_t data = Stride(w, 24) * static_cast<uint64_t>(h);
  const Bytes head = Header_With(w, h, 24, 0, {}, data);
  vx::test::Sparse_File(dir / "short.bmp", std::string(head.begin(), head.end()), static_cast<off_t>(data));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The picture takes 768 MiB; the process may have 512 MiB in all.
    struct rlimit lim {512u << 20, 512u << 20};
    ::setrlimit(RLIMIT_AS, &lim);
    QImage img;
    QSize size;
    const Picture_Load_Result r = Picture_Load(dir / "short.bmp", uint64_t{64} << 30, img, size);
    ::_exit(r == Picture_Load_Result::Too_Big && size == QSize(w, h) ? 0 : 1 + static_cast<int>(r));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 + result: 1 Ok, 2 Not_Picture, 4 Stopped";
}

// The window goes on answering while a big file loads, and a newer choice replaces it.
TEST_F(TekvueWindow, LoadingRunsOffTheWindowAndANewerChoiceCancelsIt) {
  std::mutex m;
  std::condition_variable cv;
  bool held = false, release = false, in_gate = false;
  form->Load_Gate = [&](const std::atomic<bool>&) {
    std::unique_lock<std::mutex> lock(m);
    if (held) return;  // only the first load is held
    held = in_gate = true;
    cv.notify_all();
    // Bounded, so that a load on the window's thread fails the test instead of hanging it.
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
    in_gate = false;
  };
  Click_No_Wait("big.bmp");
  // The click came back while the load is held: the window's thread is free.
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return held; }));
    ASSERT_TRUE(in_gate) << "the click came back only after the load";
  }
  ASSERT_TRUE(form->Loading());
  EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
            Qt::WaitCursor);
  bool timer_ran = false;
  QTimer::singleShot(0, [&] { timer_ran = true; });
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_TRUE(timer_ran);
  EXPECT_TRUE(form->Loading());
  // A newer choice gives up the held one.
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  Click("pic100.bmp");
  EXPECT_EQ(Text(), "Image 100x50 24 bits");
  EXPECT_EQ(Px(128, 128), C(Red));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_EQ(Text(), "Image 100x50 24 bits");
}

}  // namespace

namespace {

// One channel of a bit-field pixel as a share of its full value, on the 0..255 scale.
uint8_t Full_Scale(uint32_t v, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const double max = mask >> shift;
  return static_cast<uint8_t>(std::floor(((v & mask) >> shift) * 255.0 / max + 0.5));
}

// A contiguous run of `width` bits at `at`.
uint32_t Bits_At(int at, int width) { return ((width >= 32 ? 0u : (1u << width)) - 1u) << at; }

struct Random_Bitmap {
  std::string name;
  Bytes bytes;
  QImage want;      // what the picture is, pixel by pixel
  QString suffix;   // the 16-bit layout named under the preview, or ""
};

// A valid bitmap of a layout drawn at random: the simulator's 16-bit layouts (plain with its
// pixels at 74, bit fields at 66 and at 86 behind "FS70", usual and odd masks), the other
// depths, bottom-up and top-down, and the old OS/2 header.
Random_Bitmap Make_Random_Bitmap(std::mt19937& rng, int n) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Random_Bitmap r;
  r.name = "r" + std::to_string(n) + ".bmp";
  const int w = pick(1, 40), h = pick(1, 30);
  const int layout = pick(0, 7);
  const bool os2 = layout == 7;
  uint16_t bits = 16;
  uint32_t compression = 0, offset = 0;
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  bool fs70 = false;
  bool top_down = !os2 && pick(0, 1) == 1;
  switch (layout) {
    case 0: offset = 74; break;  // plain 5-5-5 behind a 20-byte block
    case 1:
    case 2: {
      compression = 3;
      offset = layout == 1 ? 66 : 86;
      fs70 = layout == 2;
      const int kind = pick(0, 3);
      if (kind == 0) {
        masks[0] = 0xF800, masks[1] = 0x07E0, masks[2] = 0x001F, r.suffix = " 5-6-5";
      } else if (kind == 1) {
        masks[0] = 0x0F00, masks[1] = 0x00F0, masks[2] = 0x000F, r.suffix = " 4-4-4";
      } else if (kind == 2) {
        r.suffix = " 5-5-5";
      } else {
        // Odd widths in any order, each channel at least one bit.
        int widths[3] = {pick(1, 6), pick(1, 6), pick(1, 6)};
        int order[3] = {0, 1, 2};
        std::shuffle(order, order + 3, rng);
        int at = pick(0, 16 - widths[0] - widths[1] - widths[2]);
        for (int k : order) {
          masks[k] = Bits_At(at, widths[k]);
          at += widths[k];
        }
      }
      break;
    }
    case 3: bits = 32, compression = 3, masks[0] = Bits_At(pick(0, 8), pick(1, 12)), masks[1] = Bits_At(20, pick(1, 10)),
            masks[2] = Bits_At(pick(0, 31) >= 16 ? 30 : 31, 1); break;
    case 4: bits = 24; break;
    case 5: bits = static_cast<uint16_t>(std::array<int, 3>{1, 4, 8}[pick(0, 2)]); break;
    case 6: bits = 32, masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF; break;
    case 7: bits = static_cast<uint16_t>(std::array<int, 4>{1, 4, 8, 24}[pick(0, 3)]); break;
  }
  if (layout == 0) r.suffix = " 5-5-5";
  std::vector<Rgb> palette;
  if (bits <= 8)
    for (int k = 0; k < (1 << bits); ++k)
      palette.push_back({static_cast<uint8_t>(pick(0, 255)), static_cast<uint8_t>(pick(0, 255)),
                         static_cast<uint8_t>(pick(0, 255))});
  const size_t entry = os2 ? 3 : 4;
  const uint32_t info = os2 ? 12 : 40;
  Bytes b(14 + info, 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 14, info);
  if (os2) {
    Put16(b, 18, static_cast<uint16_t>(w));
    Put16(b, 20, static_cast<uint16_t>(h));
    Put16(b, 22, 1);
    Put16(b, 24, bits);
  } else {
    Put32(b, 18, static_cast<uint32_t>(w));
    Put32(b, 22, static_cast<uint32_t>(top_down ? -h : h));
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    Put32(b, 30, compression);
  }
  if (compression == 3)
    for (int k = 0; k < 3; ++k) Put32(b, 54 + 4 * k, masks[k]);
  for (const Rgb& c : palette) {
    b.insert(b.end(), {c.b, c.g, c.r});
    if (entry == 4) b.push_back(0);
  }
  if (offset == 0) offset = static_cast<uint32_t>(b.size());
  b.resize(offset, 0);
  if (fs70) std::copy_n("FS70", 4, b.begin() + 66);
  Put32(b, 10, offset);

  r.want = QImage(w, h, QImage::Format_RGB32);
  const size_t stride = (static_cast<size_t>(w) * bits + 31) / 32 * 4;
  for (int row = 0; row < h; ++row) {
    Bytes line(stride, static_cast<uint8_t>(pick(0, 255)));  // padding the reader skips
    const int y = top_down ? row : h - 1 - row;
    for (int x = 0; x < w; ++x) {
      const uint32_t v = static_cast<uint32_t>(rng());
      QRgb c = 0;
      switch (bits) {
        case 1:
        case 4:
        case 8: {
          const uint32_t index = v % palette.size();
          const size_t bit = static_cast<size_t>(x) * bits;
          line[bit / 8] = static_cast<uint8_t>((line[bit / 8] & ~(((1u << bits) - 1) << (8 - bits - bit % 8))) |
                                               (index << (8 - bits - bit % 8)));
          c = qRgb(palette[index].r, palette[index].g, palette[index].b);
          break;
        }
        case 16: Put16(line, 2 * static_cast<size_t>(x), static_cast<uint16_t>(v)); break;
        case 24:
          for (int k = 0; k < 3; ++k) line[3 * x + k] = static_cast<uint8_t>(v >> (8 * k));
          c = qRgb(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
          break;
        case 32: Put32(line, 4 * static_cast<size_t>(x), v); break;
      }
      if (bits == 16 || bits == 32) {
        const uint32_t stored = bits == 16 ? (v & 0xFFFF) : v;
        c = qRgb(Full_Scale(stored, masks[0]), Full_Scale(stored, masks[1]), Full_Scale(stored, masks[2]));
      }
      r.want.setPixel(x, y, c);
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  r.bytes = std::move(b);
  return r;
}

// Every layout of every depth shows its own colours, the simulator's 16-bit ones included:
// each channel's full value is 255, whatever its mask.
TEST_F(TekvueWindow, RandomBitmapsOfEveryLayoutShowTheirTrueColours) {
  for (const unsigned seed : {1u, 2u}) {
    std::mt19937 rng(seed);
    const std::string folder = dir / ("random" + std::to_string(seed));
    fs::create_directory(folder);
    std::vector<Random_Bitmap> files;
    for (int n = 0; n < 75; ++n) {
      files.push_back(Make_Random_Bitmap(rng, n));
      Write_File(folder + "/" + files.back().name, files.back().bytes);
    }
    ASSERT_TRUE(form->File1->Set_Path(Q_Path(folder)));
    for (const Random_Bitmap& f : files) {
      SCOPED_TRACE(f.name);
      Click(Q_Path(f.name));
      ASSERT_EQ(LRes_Back(), form->LRes_Back_Color()) << Text().toStdString();
      if (!f.suffix.isEmpty()) {
        EXPECT_TRUE(Text().endsWith(" 16 bits" + f.suffix)) << Text().toStdString();
      }
      ASSERT_EQ(form->WPic.size(), f.want.size());
      int wrong = 0;
      for (int y = 0; y < f.want.height(); ++y)
        for (int x = 0; x < f.want.width(); ++x)
          if (form->WPic.pixel(x, y) != f.want.pixel(x, y) && wrong++ < 3)
            ADD_FAILURE() << "(" << x << "," << y << ") shows " << std::hex << form->WPic.pixel(x, y) << " for "
                          << f.want.pixel(x, y);
      EXPECT_EQ(wrong, 0);
    }
  }
}

// A bitmap still being written, or cut short, is said to be so.
TEST_F(TekvueWindow, AFileShorterThanItsHeaderSaysIsSaidToBeCutShort) {
  const Bytes whole = Bmp24(100, 100, [](int, int) { return Green; });
  const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
  Write_File(dir / "cut.bmp", cut);
  Write_File(dir / "cut.tex", cut);  // a bitmap under another name is read by the same decoder
  form->Dir1_Change();
  for (const char* name : {"cut.bmp", "cut.tex"}) {
    Click("pic100.bmp");
    Click(name);
    EXPECT_EQ(Text(), "Err.(9) fichier incomplet : plus court que son entête ne l'annonce") << name;
    EXPECT_EQ(LRes_Back(), QColor(255, 0, 0)) << name;
    EXPECT_TRUE(Pic_Empty()) << name;
  }
}

// A bitmap cut short while its rows are read (a copy still being written) is said to be cut
// short, not to be no picture.
TEST_F(TekvueWindow, AFileCutShortWhileItIsReadIsSaidToBeCutShort) {
  // Rows for more than one read of 8 MiB: the file is cut after the first.
  const int32_t w = 1024, h = 4000;
  const uint64_t data = Stride(w, 24) * static_cast<uint64_t>(h);
  const Bytes head = Header_With(w, h, 24, 0, {}, data);
  const std::string path = dir / "growing.bmp";
  vx::test::Sparse_File(path, std::string(head.begin(), head.end()), static_cast<off_t>(data));
  Picture_Load_Control control;
  int cuts = 0;
  control.Progress = [&](int percent) {
    if (percent > 0 && percent < 100 && cuts++ == 0) {
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(data / 2)), 0);
    }
  };
  QImage img;
  QSize size;
  EXPECT_EQ(Picture_Load(path, uint64_t{1} << 30, img, size, control), Picture_Load_Result::Short_File);
  EXPECT_EQ(cuts, 1) << "the file was cut while it was read";
  EXPECT_TRUE(img.isNull());
}

// A long line under the preview wraps: the window keeps its width.
TEST_F(TekvueWindow, ALongLineKeepsTheWindowsWidth) {
  Window();
  const int width = form->width();
  const uint64_t data = Stride(30000, 24) * 8000;
  const Bytes head = Header_With(30000, 8000, 24, 0, {}, data);
  vx::test::Sparse_File(dir / "wide.bmp", std::string(head.begin(), head.end()), static_cast<off_t>(data));
  form->Dir1_Change();
  form->Memory_Budget = 1 << 20;
  Click("wide.bmp");
  ASSERT_EQ(Text(), "Image 30000x8000 trop grande pour la mémoire");
  QCoreApplication::processEvents();
  EXPECT_EQ(form->width(), width);
  // All of the line can be read.
  const QRect need = form->LRes->fontMetrics().boundingRect(form->LRes->contentsRect(), Qt::TextWordWrap, Text());
  EXPECT_LE(need.width(), form->LRes->contentsRect().width());
  EXPECT_LE(need.height(), form->LRes->contentsRect().height());
}

// A load is a job whose end the window is told of: nothing of the window polls it meanwhile
// (no timer of its own runs), the window answers (a timer runs), and the close box gives the
// load up and closes the window.
TEST_F(TekvueWindow, TheWindowIsToldOfTheLoadsEndAndTheCloseBoxGivesItUp) {
  std::mutex m;
  std::condition_variable cv;
  bool held = false, stop_seen = false;
  form->Load_Gate = [&](const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(m);
    held = true;
    cv.notify_all();
    // Bounded, so that a fault fails the test instead of hanging it.
    stop_seen = cv.wait_for(lock, std::chrono::seconds(10), [&] { return stop.load(); });
  };
  Click_No_Wait("big.bmp");
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return held; }));
  }
  ASSERT_TRUE(form->Loading());
  for (const QTimer* t : form->findChildren<QTimer*>())
    EXPECT_FALSE(t->isActive()) << "a timer of the window polls the load";
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(0);
  QDeadlineTimer deadline(10000);
  while (ticks < 3 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_GE(ticks, 3) << "the window did not answer while the load was held";
  tick.stop();
  ASSERT_NE(form->windowHandle(), nullptr);
  QCloseEvent close;
  QSpontaneKeyEvent::setSpontaneous(&close);
  QCoreApplication::instance()->notify(form->windowHandle(), &close);
  {
    std::lock_guard<std::mutex> lock(m);
    EXPECT_TRUE(stop_seen) << "the close did not give the load up";
  }
  EXPECT_FALSE(form->Loading());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Cancelling the palette box while a picture loads leaves no half-done line: the picture
// loads again.
TEST_F(TekvueWindow, PaletteBoxCancelledDuringALoadLoadsThePictureAgain) {
  std::mutex m;
  std::condition_variable cv;
  bool held = false;
  form->Load_Gate = [&](const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(m);
    if (held) return;  // only the first load is held
    held = true;
    cv.notify_all();
    lock.unlock();
    // Held until given up; bounded, so that a fault fails the test instead of hanging it.
    for (int k = 0; k < 1000 && !stop; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  Click_No_Wait("big.bmp");
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return held; }));
  }
  ASSERT_TRUE(form->Loading());
  answers = {""};
  Double_Click_Palette_Box();
  EXPECT_EQ(dialogs.size(), 1u);
  Wait_Loaded();
  EXPECT_EQ(Text(), "Image 512x300 24 bits");
  EXPECT_EQ(Px(0, 53), C(Green));
  EXPECT_TRUE(messages.empty());
}

// The peak resident size since `Peak_Reset`, in bytes.
long long Peak_Resident() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return -1;
}
bool Peak_Reset() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

// A second big picture is read once the first is let go: both are never held at once.
TEST_F(TekvueWindow, TheShownPictureIsLetGoBeforeTheNextIsRead) {
  struct Big {
    const char* name;
    int32_t w, h;
  } bigs[] = {{"first.bmp", 12000, 12000}, {"second.bmp", 16000, 8000}};  // 137 and 122 MiB
  for (const Big& b : bigs) {
    const uint64_t data = Stride(b.w, 8) * static_cast<uint64_t>(b.h);
    const Bytes head = Header_With(b.w, b.h, 8, 0, std::vector<Rgb>(256, Green), data);
    vx::test::Sparse_File(dir / b.name, std::string(head.begin(), head.end()), static_cast<off_t>(data));
  }
  form->Dir1_Change();
  form->Memory_Budget = uint64_t{4} << 30;
  Click("first.bmp");
  ASSERT_EQ(Text(), "Image 12000x12000 8 bits");
  ASSERT_TRUE(Peak_Reset()) << "the peak resident size cannot be reset here";
  const long long before = vx::test::Resident_Bytes();
  Click("second.bmp");
  ASSERT_EQ(Text(), "Image 16000x8000 8 bits");
  const long long growth = Peak_Resident() - before;
  // Holding both would add the second's 122 MiB on top of the first's.
  EXPECT_LT(growth, 40ll << 20) << "peak grew by " << (growth >> 20) << " MiB";
}

}  // namespace
