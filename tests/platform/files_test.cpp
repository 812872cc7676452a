#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/text_file.h"

#include "test_support.h"
#include "tests/support/peak_memory.h"
#include "tests/support/save_racers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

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

// The hash of a file's bytes depends on the bytes alone, however a reader's pieces cut them
// (pieces smaller and larger than what the hash buffers), and tells apart texts that differ
// in one byte or only in their length (trailing zeros). The lengths sit on both sides of where
// the hash changes its way of working: short inputs, its 64-byte stripes, its 256-byte buffer
// and its 1024-byte blocks.
TEST(Content_Hash, DependsOnTheBytesNotOnThePieces)
{
  std::mt19937_64 rng(4602);
  std::string text(70000, '\0');
  for (char& c : text) c = static_cast<char>(rng());
  for (std::size_t len : {0, 1, 3, 4, 7, 8, 9, 16, 17, 31, 32, 33, 64, 95, 128, 129, 240, 241, 256, 257, 1024, 1025,
                          5000, 70000}) {
    SCOPED_TRACE(len);
    const std::string_view whole(text.data(), len);
    Content_Hash once;
    once.Add(whole);
    EXPECT_EQ(once.Bytes(), len);
    for (int round = 0; round < 50; ++round) {
      const std::size_t longest = round % 2 ? 70 : 3000;
      Content_Hash pieces;
      for (std::size_t at = 0; at < len;) {
        const std::size_t n = std::min<std::size_t>(len - at, rng() % longest);
        pieces.Add(whole.substr(at, n));
        at += n;
      }
      ASSERT_EQ(pieces.Value(), once.Value()) << "pieces of up to " << longest;
      ASSERT_EQ(pieces.Bytes(), len);
    }
    // The same bytes followed by zeros: one, up to the next stripe, up to the next buffer.
    for (std::size_t zeros : {std::size_t{1}, 64 - len % 64, 256 - len % 256}) {
      Content_Hash longer;
      longer.Add(whole);
      longer.Add(std::string(zeros, '\0'));
      EXPECT_NE(longer.Value(), once.Value()) << zeros << " zeros more";
    }
    if (len == 0) continue;
    for (std::size_t at : {std::size_t{0}, len / 2, len - 1}) {
      std::string other(whole);
      other[at] = static_cast<char>(other[at] ^ 1);
      Content_Hash changed;
      changed.Add(other);
      EXPECT_NE(changed.Value(), once.Value()) << "byte " << at;
    }
  }
  Content_Hash three, four;
  three.Add(std::string_view("ab\0", 3));
  four.Add(std::string_view("ab\0\0", 4));
  EXPECT_NE(three.Value(), four.Value());
  Content_Hash empty, zero;
  zero.Add(std::string_view("\0", 1));
  EXPECT_NE(empty.Value(), zero.Value());
}

// A hash is copied (a read's hash into the file's stamp) and moved: a copy or a moved hash
// goes on from where the original was, whatever the original is fed afterwards.
TEST(Content_Hash, CopiesGoOnFromWhereTheOriginalWas)
{
  std::mt19937_64 rng(56);
  std::string text(5000, '\0');
  for (char& c : text) c = static_cast<char>(rng());
  Content_Hash whole;
  whole.Add(text);
  for (std::size_t split : {0, 1, 100, 300, 2500, 5000}) {
    SCOPED_TRACE(split);
    const std::string_view head = std::string_view(text).substr(0, split), rest = std::string_view(text).substr(split);
    Content_Hash original;
    original.Add(head);
    Content_Hash built(original);
    Content_Hash over_one_fed, over_empty;
    over_one_fed.Add("what another file held");
    over_one_fed = original;
    over_empty = original;
    Content_Hash to_move(original), to_move_over(original);
    Content_Hash moved(std::move(to_move));
    Content_Hash moved_over;
    moved_over.Add("something else");
    moved_over = std::move(to_move_over);
    original.Add("what the original is fed after the copies");
    const struct {
      const char* name;
      Content_Hash& hash;
    } copies[] = {{"copy-built", built},   {"copied over a fed hash", over_one_fed}, {"copied over an empty hash", over_empty},
                  {"move-built", moved},   {"moved over a fed hash", moved_over}};
    for (const auto& c : copies) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.hash.Bytes(), split);
      c.hash.Add(rest);
      EXPECT_EQ(c.hash.Bytes(), text.size());
      EXPECT_EQ(c.hash.Value(), whole.Value());
    }
  }
  // An empty hash copied over a fed one leaves it empty.
  Content_Hash fed;
  fed.Add("abc");
  fed = Content_Hash{};
  EXPECT_EQ(fed.Bytes(), 0u);
  EXPECT_EQ(fed.Value(), Content_Hash{}.Value());
  const Content_Hash none;
  fed.Add("abc");
  fed = none;
  EXPECT_EQ(fed.Bytes(), 0u);
  EXPECT_EQ(fed.Value(), Content_Hash{}.Value());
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

// The writers of replaced files take an unnamed temporary file where the file system makes
// them (the test folders' do) and a named one elsewhere (network and shared folders): every
// test of them runs both ways.
class Atomic_Writes : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override { Set_Unnamed_Temp_Files(GetParam()); }
  void TearDown() override { Set_Unnamed_Temp_Files(true); }
};
INSTANTIATE_TEST_SUITE_P(Temporary_Files, Atomic_Writes, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Unnamed" : "Named"; });
class Scratch_Writes : public Atomic_Writes {};
INSTANTIATE_TEST_SUITE_P(Temporary_Files, Scratch_Writes, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Unnamed" : "Named"; });

TEST_P(Atomic_Writes, CreatesAndReplaces)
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

TEST_P(Atomic_Writes, FailureLeavesWhatWasThere)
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

TEST_P(Scratch_Writes, ReplacesTheWholeFileAndReportsFailure)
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

// A working file whose name another user holds in a shared folder where only owners may
// remove names (the sticky bit, as in /tmp): the write is refused and the other user's file
// stays as it was, never cut and written over in place.
TEST_P(Scratch_Writes, AnotherUsersFileOfTheNameIsNeverWrittenInPlace)
{
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user: run as root";
  Temp_Dir dir;
  const std::string shared = dir / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const std::string path = shared + "/TmpRt.Sca";
  Write_Text(path, "the other user's");
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // This program runs as a user of its own (nobody).
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(Write_Scratch_File(path, "ours", nullptr) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
  EXPECT_EQ(Read_Text(path), "the other user's");
  EXPECT_EQ(Entry_Count(shared), 1);  // no temporary file left
}

TEST_P(Atomic_Writes, ThroughLinksReplacesTheTarget)
{
  Temp_Dir dir;
  Write_Text(dir / "real/project.lwm", "old");
  ASSERT_EQ(::chmod((dir / "real/project.lwm").c_str(), 0640), 0);
  ASSERT_EQ(::symlink("real/project.lwm", (dir / "relative").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "relative").c_str(), (dir / "chain").c_str()), 0);

  for (const char* link : {"relative", "chain"}) {
    std::string error;
    const std::string text = std::string("new through ") + link;
    ASSERT_TRUE(Write_File_Atomic(dir / link, text, &error)) << link << ": " << error;
    struct stat st;
    ASSERT_EQ(::lstat((dir / link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " was replaced by a file";
    EXPECT_EQ(Read_Text(dir / "real/project.lwm"), text);
    ASSERT_EQ(::stat((dir / "real/project.lwm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  EXPECT_EQ(Entry_Count(dir / "real"), 1);
  EXPECT_EQ(Entry_Count(dir.Path()), 3);
}

TEST_P(Atomic_Writes, RefusesLinksToNothingOrToAFolder)
{
  Temp_Dir dir;
  std::filesystem::create_directories(dir / "folder");
  ASSERT_EQ(::symlink("nowhere.lwm", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(::symlink("folder", (dir / "to_folder").c_str()), 0);
  ASSERT_EQ(::symlink("loop_b", (dir / "loop_a").c_str()), 0);
  ASSERT_EQ(::symlink("loop_a", (dir / "loop_b").c_str()), 0);
  for (const char* name : {"dangling", "to_folder", "loop_a"}) {
    std::string error;
    EXPECT_FALSE(Write_File_Atomic(dir / name, "data", &error)) << name;
    EXPECT_FALSE(error.empty()) << name;
    struct stat st;
    ASSERT_EQ(::lstat((dir / name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere.lwm"));
  EXPECT_EQ(Entry_Count(dir / "folder"), 0);
  EXPECT_EQ(Entry_Count(dir.Path()), 5);
}

TEST_P(Atomic_Writes, NamesUpToTheSystemLimitSave)
{
  Temp_Dir dir;
  // 'e' acute is two bytes: the shortened temporary name must not split it.
  for (std::size_t len : {240u, 246u, 250u, 254u, 255u}) {
    std::string name;
    while (name.size() + 2 <= len - 4) name += "\xc3\xa9";
    while (name.size() < len - 4) name += 'x';
    name += ".LWM";
    ASSERT_EQ(name.size(), len);
    const std::string path = dir / name;
    std::string error;
    ASSERT_TRUE(Write_File_Atomic(path, "one", &error)) << len << ": " << error;
    ASSERT_TRUE(Write_File_Atomic(path, "two", &error)) << len << ": " << error;
    EXPECT_EQ(Read_Text(path), "two");
    const std::string temp = Save_Temp_Path(path);
    EXPECT_LE(temp.size() - dir.Path().size() - 1, 255u);
    EXPECT_EQ(temp.substr(0, dir.Path().size() + 1), dir.Path() + "/");
    EXPECT_TRUE(Is_Utf8_With_Non_Ascii(temp)) << len;  // no character cut in two
    std::filesystem::remove(path);
  }
  // Two long names that share their first 250 bytes get different temporary files.
  const std::string a(250, 'a');
  EXPECT_NE(Save_Temp_Path(dir / (a + "one")), Save_Temp_Path(dir / (a + "two")));
  EXPECT_EQ(Entry_Count(dir.Path()), 0);
}

// A save killed at a random point leaves the old or the new file whole and at most one
// leftover, which the next save replaces.
TEST_P(Atomic_Writes, KilledSavesLeaveOneLeftoverAtMost)
{
  Temp_Dir dir;
  const std::string path = dir / "killed.LWM";
  const std::string old_text(1 << 20, 'o');
  const std::string new_text(3 << 20, 'n');
  ASSERT_TRUE(Write_File_Atomic(path, old_text, nullptr));
  std::mt19937 rng(12);
  for (int round = 0; round < 6; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (;;) Write_File_Atomic(path, new_text, nullptr);
    }
    timespec delay{0, static_cast<long>(std::uniform_int_distribution<int>(0, 20000000)(rng))};
    ::nanosleep(&delay, nullptr);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string now = Read_Text(path);
    EXPECT_TRUE(now == old_text || now == new_text) << "round " << round << ": " << now.size() << " bytes";
    EXPECT_LE(Entry_Count(dir.Path()), 2);
  }
  ASSERT_TRUE(Write_File_Atomic(path, "final", nullptr));
  EXPECT_EQ(Read_Text(path), "final");
  EXPECT_EQ(Entry_Count(dir.Path()), 1);
}

// The lock of a file's writers belongs to the open lock file, not to the program: two
// writers in two threads of one program exclude each other as two programs do, whichever
// thread a save runs on.
TEST_P(Atomic_Writes, TheTargetsLockHoldsBetweenThreadsOfOneProgram)
{
  Temp_Dir dir;
  const std::string path = dir / "projet.LWM";
  Write_Text(path, "old");
  std::string error;
  Atomic_File first, second;
  ASSERT_TRUE(first.Begin(path, &error)) << error;
  ASSERT_TRUE(first.Write("first", &error)) << error;
  ASSERT_EQ(first.Lock_Target(), Atomic_File::Lock_Result::Held);
  std::atomic<bool> second_locked{false}, second_ended{false};
  std::thread other([&] {
    if (second.Begin(path, nullptr) && second.Write("second", nullptr) && second.Lock_Target() == Atomic_File::Lock_Result::Held) {
      second_locked = true;
      second.Commit(nullptr);
    }
    second_ended = true;
  });
  while (!second_ended && !test::Lock_Awaited_In(dir.Path())) std::this_thread::yield();
  EXPECT_FALSE(second_locked) << "the second writer took the lock the first one held";
  ASSERT_TRUE(first.Commit(&error)) << error;
  other.join();
  EXPECT_TRUE(second_locked);
  EXPECT_EQ(Read_Text(path), "second");
  // The lock file stays for the next writers, and nothing else does.
  EXPECT_TRUE(std::filesystem::is_regular_file(Save_Lock_Path(path)));
  EXPECT_EQ(Entry_Count(dir.Path()), 2);
}

TEST_P(Atomic_Writes, RefusesAFileTheUserMayNotWriteAndChangesNothing)
{
  Temp_Dir dir;
  struct Case {
    mode_t mode;
    bool replaced;
  };
  // Without any write bit the file is read-only even for root, who could write it anyway.
  const Case cases[] = {{0444, false}, {0400, false}, {0555, false}, {0644, true}, {0600, true}, {0200, true}};
  for (const Case& c : cases) {
    const std::string path = dir / "projet.LWM";
    Write_Text(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    std::string error;
    EXPECT_EQ(Write_File_Atomic(path, "new", &error), c.replaced) << std::oct << c.mode;
    EXPECT_EQ(Read_Text(path), c.replaced ? "new" : "old") << std::oct << c.mode;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mode;
    if (!c.replaced) {
      EXPECT_EQ(Last_Save_Failure().Fault, Save_Fault::Read_Only) << std::oct << c.mode;
      EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    }
    EXPECT_EQ(Entry_Count(dir.Path()), 1) << std::oct << c.mode;  // no temporary file left
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    std::filesystem::remove(path);
  }

  // Through a link the target's mode counts; the link and its target stay.
  Write_Text(dir / "real.LWM", "old");
  ASSERT_EQ(::chmod((dir / "real.LWM").c_str(), 0444), 0);
  ASSERT_EQ(::symlink("real.LWM", (dir / "link.LWM").c_str()), 0);
  EXPECT_FALSE(Write_File_Atomic(dir / "link.LWM", "new", nullptr));
  EXPECT_EQ(Last_Save_Failure().Fault, Save_Fault::Read_Only);
  EXPECT_EQ(Read_Text(dir / "real.LWM"), "old");
  EXPECT_EQ(Entry_Count(dir.Path()), 2);
  // A new file in a writable folder is no replacement: it is written.
  EXPECT_TRUE(Write_File_Atomic(dir / "new.LWM", "new", nullptr));
}

TEST(Read_User_File_Within, ChecksTheHeaderBeforeReadingOn)
{
  Temp_Dir dir;
  constexpr std::size_t head = 16;
  struct Case {
    std::string text;
    bool accept;
    std::string head_seen;
    bool whole;
  };
  const std::string long_text = "0123456789abcdefTHE REST OF THE FILE";
  const Case cases[] = {
      {"short", true, "short", true},
      {"", true, "", true},
      {long_text.substr(0, head), true, long_text.substr(0, head), true},
      {long_text, true, long_text.substr(0, head), false},
      {long_text, false, long_text.substr(0, head), false},
  };
  for (const Case& c : cases) {
    Write_Text(dir / "f", c.text);
    std::vector<std::pair<std::string, bool>> calls;
    File_Bounds bounds;
    bounds.Max_Size = 1000;
    bounds.Head_Size = head;
    bounds.Head_Ok = [&](std::string_view h, bool whole) {
      calls.emplace_back(std::string(h), whole);
      return c.accept;
    };
    std::string data = "stale";
    const User_Read r = Read_User_File_Within(dir / "f", data, bounds);
    EXPECT_EQ(r, c.accept ? User_Read::Ok : User_Read::Head_Refused) << c.text;
    EXPECT_EQ(data, c.accept ? c.text : "") << c.text;
    ASSERT_EQ(calls.size(), 1u) << c.text;
    EXPECT_EQ(calls[0].first, c.head_seen) << c.text;
    EXPECT_EQ(calls[0].second, c.whole) << c.text;
  }
}

TEST(Read_User_File_Within, RefusesAFileLargerThanItsFormatWithoutReadingIt)
{
  Temp_Dir dir;
  Write_Text(dir / "exact", std::string(4096, 'x'));
  std::string data;
  EXPECT_EQ(Read_User_File_Within(dir / "exact", data, File_Bounds::At_Most(4096)), User_Read::Ok);
  EXPECT_EQ(data.size(), 4096u);
  EXPECT_EQ(Read_User_File_Within(dir / "exact", data, File_Bounds::At_Most(4095)), User_Read::Too_Large);
  EXPECT_TRUE(data.empty());

  // A gigabyte of zeros that takes no room on disk.
  const std::string huge = dir / "huge";
  {
    int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
    ::close(fd);
  }
  bool head_called = false;
  File_Bounds bounds;
  bounds.Max_Size = 1 << 20;
  bounds.Head_Size = 64;
  bounds.Head_Ok = [&](std::string_view, bool) { return head_called = true; };
  const long long growth = test::Peak_Growth([&] {
    std::string error;
    EXPECT_EQ(Read_User_File_Within(huge, data, bounds, &error), User_Read::Too_Large);
    EXPECT_FALSE(head_called);
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(error.empty());
  });
  EXPECT_LT(growth, 8ll << 20);

  // Its header alone is read when the format would take that size.
  bounds.Max_Size = UINT64_MAX;
  bounds.Head_Ok = [&](std::string_view h, bool whole) {
    EXPECT_EQ(h, std::string(64, '\0'));
    EXPECT_FALSE(whole);
    return false;
  };
  const long long head_growth = test::Peak_Growth(
      [&] { EXPECT_EQ(Read_User_File_Within(huge, data, bounds), User_Read::Head_Refused); });
  EXPECT_LT(head_growth, 8ll << 20);
}

TEST(Open_User_File, RefusesWhatIsNotARegularFileWithoutBlocking)
{
  Temp_Dir dir;
  Write_Text(dir / "plain.txt", "plain");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "folder");
  ASSERT_EQ(::symlink("/dev/zero", (dir / "zero").c_str()), 0);
  ASSERT_EQ(::symlink("pipe", (dir / "to_pipe").c_str()), 0);
  ASSERT_EQ(::symlink("plain.txt", (dir / "to_plain").c_str()), 0);

  struct Case {
    std::string path;
    bool opens;
  };
  const Case cases[] = {
      {dir / "plain.txt", true}, {dir / "to_plain", true},   {dir / "pipe", false},
      {dir / "to_pipe", false},  {dir / "folder", false},    {dir / "zero", false},
      {"/dev/null", false},      {dir / "missing", false},   {"", false},
  };
  for (const Case& c : cases) {
    int fd = Open_User_File(c.path);
    EXPECT_EQ(fd >= 0, c.opens) << c.path;
    if (fd >= 0) {
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.path;
      EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.path;
      ::close(fd);
    }
    std::string data = "stale", error;
    EXPECT_EQ(Read_User_File(c.path, data, &error), c.opens) << c.path;
    if (c.opens) EXPECT_EQ(data, "plain") << c.path;
    else {
      EXPECT_EQ(data, "") << c.path;
      EXPECT_FALSE(error.empty()) << c.path;
    }
  }
}

} // namespace
} // namespace vx
