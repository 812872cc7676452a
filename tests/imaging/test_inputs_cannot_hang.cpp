// Every file the user names may be a named pipe, a device or a folder: each reader must
// come back at once with the message that file would get when missing or damaged. A file of
// any size is judged by its size and its header before it is read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/class_lists.h"
#include "core/file_format.h"
#include "core/messages.h"
#include "core/own_lines.h"
#include "core/project_file.h"
#include "core/ref_file.h"
#include "core/ref_list.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/utils.h"
#include "imaging/file_io.h"
#include "imaging/map_import.h"
#include "imaging/texture.h"
#include "platform/profile.h"
#include "platform/text_file.h"
#include "tests/imaging/bmp_builders.h"
#include "tests/support/peak_memory.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/sparse_file.h"

namespace vx {
namespace {

// A reader that blocks ends the whole test program, naming what it was reading, instead of
// hanging CI. The limit is far beyond what the slowest build takes to refuse every input
// (a blocked reader never comes back at all), so a slow machine cannot trip it.
class Hang_Guard {
 public:
  // The readers below fork to measure their peak: a fork while the watcher is still starting
  // (the sanitizer's allocator busy on its behalf) leaves the child a lock nobody lets go, and
  // the child's first thread then waits on it for good. The watcher is waiting before any fork.
  Hang_Guard() : watch_([this] { Watch(); }) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return waiting_; });
  }
  ~Hang_Guard() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    watch_.join();
  }
  void Now_Reading(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    what_ = what;
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_ = true;
    wake_.notify_one();
    if (wake_.wait_for(lock, std::chrono::minutes(5), [this] { return done_; })) return;
    std::fprintf(stderr, "a reader blocked on %s\n", what_.c_str());
    std::fflush(stderr);
    ::_exit(1);
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool waiting_ = false;
  std::string what_;
  std::thread watch_;
};

struct Progress_Sink final : Progress_Owner {
  void Set_Frame_Visible(bool) override {}
  void Set_Title(const std::string&) override {}
  void Set_Percent(const std::string&) override {}
  void Set_Count(const std::string&) override {}
  void Repaint() override {}
};

TEST(User_Named_Inputs, APipeADeviceOrAFolderIsRefusedAtOnce) {
  test::Temp_App_Dir app;
  const std::string fifo = app.File("carte.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string to_zero = app.File("zero.LWM");
  std::filesystem::create_symlink("/dev/zero", to_zero);
  const std::string folder = app.File("dossier.LWM");
  std::filesystem::create_directories(folder);

  Hang_Guard guard;
  for (const std::string& path : {fifo, to_zero, folder}) {
    SCOPED_TRACE(path);
    guard.Now_Reading(path);
    {
      test::Scripted_Ui ui;
      ui.Answer(IDOK);
      Project_Read(path);
      EXPECT_EQ(St.Project_Read_Failed, 1);
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(38)");
    }
    {
      // As for a damaged reference file: message 34, nothing read.
      St.Ref_Name = "kept";
      test::Scripted_Ui ui;
      ui.Answer(IDOK);
      Read_Ref_File(path);
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(34)");
      EXPECT_EQ(St.Ref_Name, "kept");
    }
    Mapped_File f;
    EXPECT_FALSE(f.Open(path));
    EXPECT_FALSE(f.Open(path, true));
    uint8_t err = 0;
    Bmp_Is_8_Or_24(path, err);
    EXPECT_EQ(err, 1);
    int16_t map_err = 0;
    Progress_Sink sink;
    Map_Bmp_Import(sink, path, map_err);
    EXPECT_EQ(map_err, 1);
    uint8_t pal[1024] = {};
    EXPECT_FALSE(Palette_Load(path, pal));
    std::string description = "kept";
    int16_t tex_err = 0;
    Texture_To_Bmp24(path, pal, app.File("out.bmp"), description, tex_err);
    EXPECT_NE(tex_err, 0);
    EXPECT_EQ(description, "kept");
    std::string error;
    EXPECT_FALSE(Read_Text_File(path, &error));
    EXPECT_EQ(Profile_Get(path, "S", "K", "default", 0), "default");
  }
}


std::string Small_Project_Text(const std::string& path) {
  Project_Arrays_Reset();
  St.Cal_NW_X = 0;
  St.Cal_NW_Y = 0;
  St.Cal_SE_X = 1000;
  St.Cal_SE_Y = 1000;
  St.Cal_NW_Lat = 49;
  St.Cal_NW_Lon = 2;
  St.Cal_SE_Lat = 48;
  St.Cal_SE_Lon = 3;
  std::string text, problem;
  EXPECT_TRUE(Project_File_Text(path, "", 0, text, problem)) << problem;
  return text;
}

// A gigabyte of zeros, alone or after a valid file of the kind, is refused by its size or
// its header with the message a damaged file gets, within a bounded memory.
TEST(User_Named_Inputs, AGigabyteFileIsRefusedWithoutBeingRead) {
  test::Temp_App_Dir app;
  constexpr off_t Gigabyte = off_t{1} << 30;
  constexpr long long Bound = 64ll << 20;
  const std::string project = app.File("grand.LWM");
  const std::string project_text = Small_Project_Text(project);
  const std::string preset = app.File("Resource/grand.Ref");
  ASSERT_TRUE(Ref_File_Write(preset, T_Obj_Attr{}, "preset", 0));
  const std::string preset_text = test::Read_File(preset);

  struct Case {
    std::string name;
    std::string path;
    std::string text;   // what comes before the zeros
    off_t zeros;
    std::function<void()> read_and_check;
  };
  const std::string damaged = "(34)";
  auto project_refused = [&](const std::string& number) {
    return [&, number] {
      test::Scripted_Ui ui;
      ui.Answer(IDOK);
      Project_Read(project);
      EXPECT_EQ(St.Project_Read_Failed, 1);
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].Prompt.substr(0, number.size()), number);
    };
  };
  auto preset_refused = [&] {
    St.Ref_Name = "kept";
    {
      test::Scripted_Ui ui;
      ui.Answer(IDOK);
      Read_Ref_File(preset);
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), damaged);
    }
    EXPECT_EQ(St.Ref_Name, "kept");
    T_Obj_Attr attr;
    std::string name;
    EXPECT_EQ(Ref_File_Parse(preset, attr, name), Ref_Fault::Damaged);
    EXPECT_TRUE(Ref_List(app.File("Resource")).Files.empty());
  };
  std::vector<Case> cases = {
      // A project has no size limit: its first line alone says it is none.
      {"project of zeros", project, "", Gigabyte, project_refused("(30)")},
      // It is read as far as its last record.
      {"project then zeros", project, project_text, Gigabyte,
       [&] {
         test::Scripted_Ui ui;
         Project_Read(project);
         EXPECT_EQ(St.Project_Read_Failed, 0);
       }},
      {"project with an endless header", project, "0000 V4.0 ", Gigabyte, project_refused(damaged)},
      {"project with an endless second line", project, "0000 V4.0 \r\n", Gigabyte, project_refused(damaged)},
      {"preset of zeros", preset, "", Gigabyte, preset_refused},
      {"preset then zeros", preset, preset_text, Gigabyte, preset_refused},
      {"land classes", LC_File_Path(), "001 001 a\r\n002 002 b\r\n", Gigabyte,
       [] {
         Class_List list = Class_List_Read(LC_File_Path(), Class_Line_Rule::All_Lines, Class_Item_Form::Whole_Line);
         EXPECT_TRUE(list.File_Found);
         EXPECT_FALSE(list.Usable);
         // As the map's class cells read it for their textures.
         EXPECT_FALSE(Read_Text_File(LC_File_Path(), nullptr, Class_List_Max));
       }},
      {"line catalogue", app.File("Resource/OwnLines.txt"),
       "[Texture.1024] //a\r\nType=2\r\nSize=4\r\nTextures=a.bmp\r\n", Gigabyte,
       [&] {
         const std::string path = app.File("Resource/OwnLines.txt");
         EXPECT_TRUE(Own_Lines_Read(path).Entries.empty());
         EXPECT_EQ(Profile_Get(path, "Texture.1024", "Type", "none", 256), "none");
       }},
      {"settings", St.Ini_File, "[Vexmoria]\r\nLanguage=US\r\n", Gigabyte,
       [&] {
         St.Language = "?";
         Settings_Read();
         EXPECT_EQ(St.Language, "FR");
         // Nor is it replaced by a file of one key.
         const std::uintmax_t size = std::filesystem::file_size(St.Ini_File);
         test::Scripted_Ui ui;
         ui.Answer(IDOK);
         EXPECT_FALSE(Setting_Write("DerRefLu", "x"));
         ASSERT_EQ(ui.boxes.size(), 1u);
         EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(35)");
         EXPECT_EQ(std::filesystem::file_size(St.Ini_File), size);
       }},
      {"messages", app.File("Resource/Huge.txt"), "[ERR]\r\n00030=48 00 texte\r\n", Gigabyte,
       [&] {
         St.Msg_File = app.File("Resource/Huge.txt");
         test::Scripted_Ui ui;
         ui.Answer(IDOK);
         Msg(30);
         ASSERT_EQ(ui.boxes.size(), 1u);
         EXPECT_EQ(ui.boxes[0].Prompt, "(30) ????");
         St.Msg_File = app.File("Resource/FicErr.txt");
       }},
      {"palette", app.File("Fs5.pal"), std::string(768, '\x10'), Gigabyte,
       [&] {
         uint8_t pal[1024] = {};
         EXPECT_FALSE(Palette_Load(app.File("Fs5.pal"), pal));
       }},
      {"map of zeros", app.File("carte.bmp"), "", Gigabyte,
       [&] {
         int16_t err = 0;
         Progress_Sink sink;
         Map_Bmp_Import(sink, app.File("carte.bmp"), err);
         EXPECT_EQ(err, 1);
       }},
  };
  // A map whose pixels end long before the file: its tiles are cut from its pixels alone.
  test::Bmp_Spec spec;
  spec.Width = 16;
  spec.Height = 16;
  spec.Bits = 24;
  spec.Pixels.assign(16 * 48, 0x40);
  const test::Bytes map = test::Make_Bmp(spec);
  cases.push_back({"map then zeros", app.File("carte.bmp"), std::string(map.begin(), map.end()), Gigabyte, [&] {
                     int16_t err = 0;
                     Progress_Sink sink;
                     St.Tile_Size = 2000;
                     Map_Bmp_Import(sink, app.File("carte.bmp"), err);
                     EXPECT_EQ(err, 0);
                     EXPECT_TRUE(File_Exists(Map_Tile_File(Tile_Suffix_Of(0, 0))));
                     Tiles_Cut_Delete();
                   }});

  Hang_Guard guard;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guard.Now_Reading(c.name);
    test::Sparse_File(c.path, c.text, c.zeros);
    EXPECT_LT(test::Peak_Growth(c.read_and_check), Bound);
    std::filesystem::remove(c.path);
  }
}

}  // namespace
}  // namespace vx
