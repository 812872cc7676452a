/*
 * Tests the settings code. Settings_Read fills St from the profile file, taking defaults and
 * refusing bad values. Setting_Write stores one key, and MRU_Update keeps four recent projects
 * under DerApt1 to DerApt4 and sends each one to a caption sink. FS_Path_From_Registry finds the
 * simulator folder in a Wine prefix's system.reg. Every test runs in a temporary app folder with
 * WINEPREFIX on an empty prefix, so no simulator is found unless a test writes one; further tests
 * kill a writer mid-update, feed huge lines and make the file read-only.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "core/settings.h"
#include "core/state.h"
#include "platform/profile.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // WINEPREFIX is overwritten so no prefix from the environment is searched. The empty dosdevices
  // folder lets tests add drive links.
  void SetUp() override {
    // An empty prefix: no simulator installed unless a test writes one.
    prefix = app.File("wine");
    std::filesystem::create_directories(prefix + "/dosdevices");
    setenv("WINEPREFIX", prefix.c_str(), 1);
    // Captions pushed by the settings code are recorded by their index. The sink is cleared in
    // TearDown so it never outlives this fixture.
    Set_Recent_Caption_Sink([this](int i, const std::string& c) { captions[static_cast<std::size_t>(i)] = c; });
  }
  void TearDown() override {
    Set_Recent_Caption_Sink(nullptr);
    unsetenv("WINEPREFIX");
  }
  void List(const char* a, const char* b, const char* c, const char* d) {
    // The list has a fifth slot, which is set empty here.
    St.Recent_Projects = {a, b, c, d, ""};
  }
  std::vector<std::string> Current() const {
    return {St.Recent_Projects[0], St.Recent_Projects[1], St.Recent_Projects[2], St.Recent_Projects[3]};
  }
  std::string Key(const std::string& k) { return Profile_Get(St.Ini_File, "Vexmoria", k, "<none>", 0); }

  test::Temp_App_Dir app;
  std::string prefix;
  std::array<std::string, 4> captions;
};

// Mode 1 moves a listed path to the top and keeps the others in order, or puts a new path on top
// and drops the fourth: "E" gives E, A, B, C. The file keys and the captions follow the list.
TEST_F(SettingsTest, MoveOrInsertAtTheTop) {
  struct Case {
    const char* path;
    std::vector<std::string> after;
  } cases[] = {{"C", {"C", "A", "B", "D"}},
               {"D", {"D", "A", "B", "C"}},
               {"E", {"E", "A", "B", "C"}},
               {"B", {"B", "A", "C", "D"}}};
  for (const Case& c : cases) {
    List("A", "B", "C", "D");
    MRU_Update(c.path, 1);
    EXPECT_EQ(Current(), c.after) << c.path;
    EXPECT_EQ(Key("DerApt1"), c.after[0]);
    EXPECT_EQ(Key("DerApt4"), c.after[3]);
    EXPECT_EQ(captions[0], c.after[0]);
    EXPECT_EQ(captions[3], c.after[3]);
  }
}

// The list is one replacement of the file: a program killed while it updates the list
// leaves the list before or after, never one with a project dropped.
TEST_F(SettingsTest, AKillDuringAnUpdateLeavesAWholeList) {
  const std::vector<std::string> paths = {"/p/0.LWM", "/p/1.LWM", "/p/2.LWM", "/p/3.LWM", "/p/4.LWM", "/p/5.LWM"};
  auto index_of = [&](const std::string& p) {
    for (std::size_t i = 0; i < paths.size(); ++i)
      if (paths[i] == p) return static_cast<int>(i);
    return -1;
  };
  std::mt19937 rng(43);
  for (int round = 0; round < 12; ++round) {
    List("/p/3.LWM", "/p/2.LWM", "/p/1.LWM", "/p/0.LWM");
    // The file holds 3, 2, 1, 0 before the child starts, so the parent can tell when the first
    // update has landed.
    for (int i = 1; i <= 4; ++i) ASSERT_TRUE(Setting_Write("DerApt" + std::to_string(i), St.Recent_Projects[i - 1]));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child never returns. It puts /p/4, /p/5, /p/0 and so on at the top until SIGKILL ends
    // it.
    if (pid == 0) {
      Set_Recent_Caption_Sink(nullptr);
      for (std::size_t k = 4;; ++k) MRU_Update(paths[k % paths.size()], 1);
    }
    // Killed some way into an update after the first one is whole.
    while (Key("DerApt1") == "/p/3.LWM") std::this_thread::yield();
    timespec delay{0, static_cast<long>(std::uniform_int_distribution<int>(0, 30000000)(rng))};
    ::nanosleep(&delay, nullptr);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Four projects, each the one opened before the one above it.
    const int top = index_of(Key("DerApt1"));
    ASSERT_GE(top, 0) << "round " << round;
    for (int i = 2; i <= 4; ++i) {
      // Each entry is the path before the one above it in the cycle. With /p/1.LWM on top, entries
      // 2 to 4 want /p/0, /p/5 and /p/4.
      const int want = (top - (i - 1) + 6) % 6;
      EXPECT_EQ(Key("DerApt" + std::to_string(i)), paths[static_cast<std::size_t>(want)])
          << "round " << round << ", entry " << i;
    }
  }
}

TEST_F(SettingsTest, TopEntryChangesNothingAndCaseMatters) {
  List("/p/A.LWM", "B", "C", "D");
  // The path already on top writes nothing, so the key stays absent.
  MRU_Update("/p/A.LWM", 1);
  EXPECT_EQ(Key("DerApt1"), "<none>") << "nothing written";
  // Linux names are case-sensitive: a path differing in case is another file.
  MRU_Update("/p/a.lwm", 1);
  EXPECT_EQ(Current(), (std::vector<std::string>{"/p/a.lwm", "/p/A.LWM", "B", "C"}));
}

TEST_F(SettingsTest, Remove) {
  struct Case {
    const char* path;
    std::vector<std::string> after;
    bool written;
  } cases[] = {{"B", {"A", "C", "D", ""}, true}, {"D", {"A", "B", "C", ""}, true}, {"E", {"A", "B", "C", "D"}, false}};
  for (const Case& c : cases) {
    std::filesystem::remove(St.Ini_File);
    List("A", "B", "C", "D");
    // Mode 2 removes a path, moves the later ones up and empties the last slot. An unlisted path
    // changes nothing and writes nothing.
    MRU_Update(c.path, 2);
    EXPECT_EQ(Current(), c.after) << c.path;
    EXPECT_EQ(Key("DerApt4"), c.written ? "" : "<none>") << c.path;
  }
}

TEST_F(SettingsTest, ReadDefaultsWhenTheFileIsMissing) {
  Settings_Read();
  EXPECT_EQ(St.Language, "FR");
  EXPECT_EQ(St.First_Run_Done, 0);
  EXPECT_EQ(St.Fs_Dir, "");
  EXPECT_EQ(St.Last_Ref_File, "");
  EXPECT_EQ(St.Show_Vtp1_Lines, 0);
  EXPECT_EQ(Current(), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(captions[2], "");
}

// The section and key are written here in another case and are still read. "1abc" reads as 1, "x"
// reads as 0, and a 300-character path is kept whole.
TEST_F(SettingsTest, ReadValues) {
  std::string fs = app.File("fs2002");
  std::filesystem::create_directories(fs);
  std::string long_path = "/" + std::string(300, 'p') + ".LWM";
  app.Write("Resource/Vexmoria.Ini",
            "[vexmoria]\r\nlanguage=US\r\nFl1Fois=1abc\r\nDirFS=" + fs + "/\r\nDerRefLu=/r/x.Ref\r\n"
            "ShowVTP1L=x\r\nDerApt1=" + long_path + "\r\nDerApt2=/b.LWM\r\n");
  Settings_Read();
  EXPECT_EQ(St.Language, "US");
  EXPECT_EQ(St.First_Run_Done, 1);
  EXPECT_EQ(St.Show_Vtp1_Lines, 0);
  EXPECT_EQ(St.Fs_Dir, fs + "/");
  EXPECT_EQ(St.Last_Ref_File, "/r/x.Ref");
  EXPECT_EQ(St.Recent_Projects[0], long_path) << "not cut at 255 characters";
  EXPECT_EQ(captions[1], "/b.LWM");
}

// A value holding what the project reader refuses is refused at read, naming the key and the
// character, and the default is taken: the simulator folder names the textures of new
// objects, so its value must be a text the project holds; the others are file names.
TEST_F(SettingsTest, AValueHoldingACharacterTheProjectRefusesIsRefusedNamingIt) {
  const std::string quoted = app.File("fs \"2002\"");
  std::filesystem::create_directories(quoted);
  // The NUL cases give the string length explicitly, so the byte survives past where a C string
  // would end.
  struct Case {
    std::string line;
    const char* key;
    const char* named;
  } cases[] = {
      {"DirFS=" + quoted + "/", "DirFS", "\""},
      {std::string("DerApt1=/a\0b.LWM", 17), "DerApt1", "U+0000"},
      {std::string("DerRefLu=/r/x\0.Ref", 19), "DerRefLu", "U+0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // DerApt2 is valid in each file, to show that one bad value does not stop the others being
    // read.
    app.Write("Resource/Vexmoria.Ini", "[Vexmoria]\r\nDerApt2=/b.LWM\r\n" + c.line + "\r\n");
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    Settings_Read();
    // One box, message 34, names the key and the refused character, with a NUL shown as U+0000.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(34)");
    EXPECT_NE(ui.boxes[0].Prompt.find(std::string(c.key) + " : Caract"), std::string::npos) << ui.boxes[0].Prompt;
    EXPECT_NE(ui.boxes[0].Prompt.find(std::string("contenir : ") + c.named), std::string::npos) << ui.boxes[0].Prompt;
    EXPECT_EQ(St.Fs_Dir, "");
    EXPECT_EQ(St.Recent_Projects[0], "");
    EXPECT_EQ(St.Last_Ref_File, "");
    EXPECT_EQ(St.Recent_Projects[1], "/b.LWM") << "the other values are read";
  }
}

// A stored simulator folder that does not exist reads as empty.
TEST_F(SettingsTest, MissingSimulatorFolderIsDropped) {
  app.Write("Resource/Vexmoria.Ini", "[Vexmoria]\r\nDirFS=/no/such/folder/\r\n");
  Settings_Read();
  EXPECT_EQ(St.Fs_Dir, "");
}

// Writes system.reg with a registry header ahead of the given keys.
void Write_Registry(const std::string& prefix, const std::string& body) {
  std::string text = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n" + body;
  std::ofstream(prefix + "/system.reg", std::ios::binary) << text;
}

TEST_F(SettingsTest, SimulatorFolderFromTheRegistry) {
  std::string c_drive = app.File("drive_c");
  std::filesystem::create_directories(c_drive + "/FS2002/SCENERY");
  std::filesystem::create_directories(c_drive + "/FS2000/Scenery");
  // Drive C: in the prefix is a link to the test's drive_c folder.
  std::filesystem::create_directory_symlink(c_drive, prefix + "/dosdevices/c:");
  Write_Registry(prefix,
                 "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\8.0] 1\n"
                 "\"EXE Path\"=\"C:\\\\FS2002\"\n\n"
                 "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\7.0] 1\n"
                 "\"path\"=\"C:\\\\FS2000\"\n\n");
  std::string path;
  int16_t version = 9;
  // The 8.0 entry gives version 2 and its folder with a trailing '/'. Its Scenery folder is found
  // even though it is spelled in capitals.
  FS_Path_From_Registry(path, version);
  EXPECT_EQ(version, 2);
  EXPECT_EQ(path, c_drive + "/FS2002/");

  // With no DirFS stored, reading takes the registry folder and writes it to the file.
  Settings_Read();
  EXPECT_EQ(St.Fs_Dir, c_drive + "/FS2002/");
  EXPECT_EQ(Key("DirFS"), c_drive + "/FS2002/") << "the found folder is stored";

  // Without its Scenery folder the 2002 entry is passed over for 2000.
  std::filesystem::remove_all(c_drive + "/FS2002/SCENERY");
  // Without its Scenery folder an entry is skipped, so 7.0 gives version 1. With neither entry
  // left, the version is 0 and the path is empty.
  FS_Path_From_Registry(path, version);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(path, c_drive + "/FS2000/");

  std::filesystem::remove_all(c_drive + "/FS2000/Scenery");
  FS_Path_From_Registry(path, version);
  EXPECT_EQ(version, 0);
  EXPECT_EQ(path, "");
}

TEST_F(SettingsTest, StoredFolderIsNotReplacedByTheRegistry) {
  std::string c_drive = app.File("drive_c");
  std::filesystem::create_directories(c_drive + "/FS2002/Scenery");
  std::filesystem::create_directory_symlink(c_drive, prefix + "/dosdevices/c:");
  Write_Registry(prefix,
                 "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\8.0] 1\n"
                 "\"EXE Path\"=\"C:\\\\FS2002\"\n");
  std::string mine = app.File("mine");
  std::filesystem::create_directories(mine);
  app.Write("Resource/Vexmoria.Ini", "[Vexmoria]\r\nDirFS=" + mine + "/\r\n");
  Settings_Read();
  EXPECT_EQ(St.Fs_Dir, mine + "/");
}

TEST_F(SettingsTest, DamagedRegistryGivesNothing) {
  // A registry cut off mid-key gives version 0 and empties the path passed in.
  std::ofstream(prefix + "/system.reg", std::ios::binary) << "[Software\\\\Microsoft\n\"EXE Path\"=\"C:\\\\";
  std::string path = "x";
  int16_t version = 9;
  FS_Path_From_Registry(path, version);
  EXPECT_EQ(version, 0);
  EXPECT_EQ(path, "");
}

// A line of megabytes (a damaged or hand-edited file) is read in one pass: the keys around
// it keep their values.
TEST_F(SettingsTest, AVeryLongLineDoesNotHideTheOtherKeys) {
  // A 3 MiB value and a 1 MiB line of '=' surround the keys that must still be read.
  const std::string long_value = "/" + std::string(3 << 20, 'p') + ".LWM";
  app.Write("Resource/Vexmoria.Ini", "[Vexmoria]\r\nLanguage=US\r\nDerApt1=" + long_value +
                                         "\r\nnoise " + std::string(1 << 20, '=') + "\r\nDerApt2=/b.LWM\r\nFl1Fois=1\r\n");
  Settings_Read();
  EXPECT_EQ(St.Language, "US");
  EXPECT_EQ(St.Recent_Projects[0], long_value);
  EXPECT_EQ(St.Recent_Projects[1], "/b.LWM");
  EXPECT_EQ(St.First_Run_Done, 1);
  // Beyond what a profile file can hold, the file reads as missing.
  app.Write("Resource/Vexmoria.Ini", "[Vexmoria]\r\nLanguage=US\r\n" + std::string(Profile_File_Max, ';'));
  Settings_Read();
  EXPECT_EQ(St.Language, "FR");
}

// A read-only settings file stays as it is; the first failed write of the run says so.
TEST_F(SettingsTest, AReadOnlyFileIsNotReplaced) {
  app.Write("Resource/Vexmoria.Ini", "[Vexmoria]\r\nLanguage=US\r\n");
  // The file is made read-only. Both the list update and the write below fail, yet only one box
  // appears, message 35, naming the file and saying it is read-only.
  ASSERT_EQ(::chmod(St.Ini_File.c_str(), 0444), 0);
  List("A", "B", "C", "D");
  {
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    MRU_Update("E", 1);
    EXPECT_FALSE(Setting_Write("Language", "FR"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(35)");
    EXPECT_NE(ui.boxes[0].Prompt.find(St.Ini_File), std::string::npos);
    EXPECT_NE(ui.boxes[0].Prompt.find("lecture seule"), std::string::npos) << ui.boxes[0].Prompt;
  }
  EXPECT_EQ(test::Read_File(St.Ini_File), "[Vexmoria]\r\nLanguage=US\r\n");
  ASSERT_EQ(::chmod(St.Ini_File.c_str(), 0644), 0);
  EXPECT_TRUE(Setting_Write("Language", "FR"));
  EXPECT_EQ(Key("Language"), "FR");
}

}  // namespace
}  // namespace vx
