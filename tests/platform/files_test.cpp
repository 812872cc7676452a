#include "platform/files.h"

#include "test_support.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

using test::Read_Text;
using test::Temp_Dir;
using test::Write_Text;

int Entry_Count(const std::string& dir)
{
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(Find_Case_Insensitive, ResolvesEachComponent)
{
  Temp_Dir dir;
  const std::string base = dir / "FS2002";
  Write_Text(base + "/Scenedb/World/Texture/012B2SU1.BMP", "x");
  Write_Text(base + "/Scenedb/World/texture.txt", "x");
  std::filesystem::create_directories(base + "/Scenery");
  std::filesystem::create_directories(base + "/Both/abc");
  std::filesystem::create_directories(base + "/Both/ABC");
  std::filesystem::create_directories(base + "/Both/aBc");

  struct Case {
    const char* relative;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"Scenedb\\world\\Texture\\012b2su1.bmp", base + "/Scenedb/World/Texture/012B2SU1.BMP"},
      {"SCENEDB/WORLD/TEXTURE/012B2SU1.BMP", base + "/Scenedb/World/Texture/012B2SU1.BMP"},
      {"scenedb\\\\world//texture\\", base + "/Scenedb/World/Texture"},
      {"scenery", base + "/Scenery"},
      {"", base},
      {"Both/abc", base + "/Both/abc"},  // exact names win over other spellings
      {"Both/ABC", base + "/Both/ABC"},
      {"Both/aBc", base + "/Both/aBc"},
      {"Both/Abc", base + "/Both/ABC"},  // no exact name: the smallest spelling, whatever the listing order
      {"Scenedb/World/Texture/missing.bmp", std::nullopt},
      {"Nowhere/World", std::nullopt},
      {"Scenedb/World/texture.txt/inner", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Find_Case_Insensitive(base, c.relative), c.expected) << c.relative;

  EXPECT_EQ(Find_Case_Insensitive(base + "/", "scenery"), base + "/Scenery");
  EXPECT_EQ(Find_Case_Insensitive(dir / "fs2002", "Scenery"), std::nullopt);  // the base is taken as is
}

TEST(App_Dir, IsTheExecutableFolder)
{
  EXPECT_EQ(std::filesystem::canonical(App_Dir()), std::filesystem::canonical(VX_TEST_BIN_DIR));
}

TEST(App_Dir, SetOverridesIt)
{
  const std::string before = App_Dir();
  Set_App_Dir("/tmp/vx app//");
  EXPECT_EQ(App_Dir(), "/tmp/vx app");
  Set_App_Dir("/");
  EXPECT_EQ(App_Dir(), "/");
  Set_App_Dir(before);
}

TEST(Files, ExistenceChecks)
{
  Temp_Dir dir;
  Write_Text(dir / "file", "x");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "file", dir / "link_to_file");
  std::filesystem::create_symlink(dir / "folder", dir / "link_to_folder");
  std::filesystem::create_symlink(dir / "gone", dir / "dangling");

  struct Case {
    std::string path;
    bool file;
    bool folder;
  };
  const Case cases[] = {
      {dir / "file", true, false},          {dir / "folder", false, true},
      {dir / "link_to_file", true, false},  {dir / "link_to_folder", false, true},
      {dir / "dangling", false, false},     {dir / "missing", false, false},
      {dir / "file/below", false, false},   {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(File_Exists(c.path), c.file) << c.path;
    EXPECT_EQ(Folder_Exists(c.path), c.folder) << c.path;
  }
}

TEST(Files, MakeDirs)
{
  Temp_Dir dir;
  EXPECT_TRUE(Make_Dirs(dir / "a/b//c/"));
  EXPECT_TRUE(Folder_Exists(dir / "a/b/c"));
  EXPECT_TRUE(Make_Dirs(dir / "a/b"));  // already there
  Write_Text(dir / "plain", "x");
  EXPECT_FALSE(Make_Dirs(dir / "plain"));
  EXPECT_FALSE(Make_Dirs(dir / "plain/sub"));
  EXPECT_FALSE(Make_Dirs(""));

  char old_cwd[4096];
  ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  bool relative_made = Make_Dirs("rel/one");
  ASSERT_EQ(::chdir(old_cwd), 0);
  EXPECT_TRUE(relative_made);
  EXPECT_TRUE(Folder_Exists(dir / "rel/one"));
}

TEST(Write_File_Atomic, CreatesAndReplaces)
{
  Temp_Dir dir;
  const std::string path = dir / "project.lwm";
  std::string error;
  ASSERT_TRUE(Write_File_Atomic(path, "first", &error)) << error;
  EXPECT_EQ(Read_Text(path), "first");

  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  const std::string big(1 << 20, '\x5a');
  ASSERT_TRUE(Write_File_Atomic(path, big, &error)) << error;
  EXPECT_EQ(Read_Text(path), big);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);

  ASSERT_TRUE(Write_File_Atomic(path, std::string_view("a\0b", 3), nullptr));
  EXPECT_EQ(Read_Text(path), std::string("a\0b", 3));
  ASSERT_TRUE(Write_File_Atomic(path, "", nullptr));
  EXPECT_EQ(Read_Text(path), "");
  EXPECT_EQ(Entry_Count(dir.Path()), 1);
}

TEST(Write_File_Atomic, FailureLeavesWhatWasThere)
{
  Temp_Dir dir;
  std::string error;
  EXPECT_FALSE(Write_File_Atomic(dir / "missing/out.txt", "data", &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

  // The target is a folder holding a file: the rename fails and both must survive.
  Write_Text(dir / "target/inside.txt", "old");
  error.clear();
  EXPECT_FALSE(Write_File_Atomic(dir / "target", "new", &error));
  EXPECT_NE(error.find(dir / "target"), std::string::npos) << error;
  EXPECT_EQ(Read_Text(dir / "target/inside.txt"), "old");
  EXPECT_EQ(Entry_Count(dir.Path()), 1);  // no temporary file left behind

  EXPECT_FALSE(Write_File_Atomic(dir / "target", "new", nullptr));
}

TEST(Write_Scratch_File, ReplacesTheWholeFileAndReportsFailure)
{
  Temp_Dir dir;
  const std::string path = dir / "TmpRt.Sca";
  std::string error;
  const std::string big(1 << 20, 'q');
  ASSERT_TRUE(Write_Scratch_File(path, big, &error)) << error;
  EXPECT_EQ(Read_Text(path), big);
  // A shorter text leaves nothing of the longer one behind.
  ASSERT_TRUE(Write_Scratch_File(path, std::string_view("a\0b", 3), &error)) << error;
  EXPECT_EQ(Read_Text(path), std::string("a\0b", 3));
  ASSERT_TRUE(Write_Scratch_File(path, "", nullptr));
  EXPECT_EQ(Read_Text(path), "");

  EXPECT_FALSE(Write_Scratch_File(dir / "missing/out.txt", "data", &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  Write_Text(dir / "folder/inside.txt", "old");
  EXPECT_FALSE(Write_Scratch_File(dir / "folder", "new", nullptr));
  EXPECT_EQ(Read_Text(dir / "folder/inside.txt"), "old");
}

} // namespace
} // namespace vx
