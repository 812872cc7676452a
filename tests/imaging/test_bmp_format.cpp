// The BMP headers and the size checks every reader relies on.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "imaging/bmp_format.h"
#include "imaging/file_io.h"
#include "platform/files.h"
#include "tests/imaging/bmp_builders.h"
#include "tests/support/scripted_ui.h"

namespace vx::test {
namespace {
// Runs once, just before the next waiting exclusive lock of a file is taken.
std::function<void()> before_next_lock;
}  // namespace
}  // namespace vx::test

// Every lock of a file in this program goes through here, so that a test can put another
// program's step between a writer's creating its file and its locking it.
extern "C" int flock(int fd, int operation) {
  if (vx::test::before_next_lock && operation == LOCK_EX) {
    const std::function<void()> step = std::move(vx::test::before_next_lock);
    vx::test::before_next_lock = nullptr;
    step();
  }
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace vx::test {
namespace {

TEST(Bmp_Format, Little_Endian_Helpers) {
  uint8_t b[4];
  Put_U32_Le(b, 0x12345678);
  EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(Get_U32_Le(b), 0x12345678u);
  Put_I32_Le(b, -2);
  EXPECT_EQ(Get_I32_Le(b), -2);
  EXPECT_EQ(Get_U32_Le(b), 0xFFFFFFFEu);
  Put_U16_Le(b, 0xBEEF);
  EXPECT_EQ(Get_U16_Le(b), 0xBEEF);
  EXPECT_EQ(b[0], 0xEF);
}

TEST(Bmp_Format, Headers_Round_Trip_Field_By_Field) {
  T_Bmp_File_Header fh{Bmp_Type_BM, 1234, 1, 2, 1078};
  T_Bmp_Info_Header ih{40, 7, -9, 1, 8, 0, 99, 2834, 2835, 256, 255};
  uint8_t raw[54];
  Bmp_Headers_Put(raw, fh, ih);
  EXPECT_EQ(raw[0], 'B');
  EXPECT_EQ(raw[1], 'M');
  EXPECT_EQ(Get_I32_Le(raw + 22), -9);
  T_Bmp_File_Header f2;
  T_Bmp_Info_Header i2;
  ASSERT_TRUE(Bmp_Headers_Read({raw, 54}, f2, i2));
  EXPECT_EQ(f2.bfSize, 1234u);
  EXPECT_EQ(f2.bfReserved2, 2u);
  EXPECT_EQ(f2.bfOffBits, 1078u);
  EXPECT_EQ(i2.biHeight, -9);
  EXPECT_EQ(i2.biYPelsPerMeter, 2835);
  EXPECT_EQ(i2.biClrImportant, 255u);
  EXPECT_FALSE(Bmp_Headers_Read({raw, 53}, f2, i2));
}

TEST(Bmp_Format, Stride) {
  EXPECT_EQ(Bmp_Stride(1, 8), 4u);
  EXPECT_EQ(Bmp_Stride(2001, 24), 6004u);
  EXPECT_EQ(Bmp_Stride(2000, 24), 6000u);
  EXPECT_EQ(Bmp_Stride(3, 16), 8u);
  EXPECT_EQ(Bmp_Stride(0x7FFFFFFF, 32), 0x1FFFFFFFCull);  // no 32-bit overflow
}

TEST(Bmp_Format, Output_Headers_Refuse_Sizes_Beyond_32_Bits) {
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  EXPECT_TRUE(Bmp24_Headers_Make(256, 256, 768, 0, fh, ih));
  EXPECT_EQ(fh.bfSize, 196662u);
  EXPECT_FALSE(Bmp24_Headers_Make(70000, 70000, Bmp_Stride(70000, 24), 2834, fh, ih));
  EXPECT_FALSE(Bmp24_Headers_Make(0, 4, 0, 2834, fh, ih));
}

TEST(Bmp_Format, Pixel_Check_Top_Down_And_Exact_Fit) {
  Bmp_Spec s;
  s.Width = 3, s.Height = -2, s.Bits = 24;
  s.Pixels = Pattern_Rows(3, 2, 24);
  const Bytes f = Make_Bmp(s);
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  ASSERT_TRUE(Bmp_Headers_Read(f, fh, ih));
  Bmp_Pixels px;
  ASSERT_EQ(Bmp_Pixels_Check(f.size(), fh, ih, 24, px), Bmp_Fault::None);
  EXPECT_TRUE(px.Top_Down);
  EXPECT_EQ(px.Rows, 2);
  EXPECT_EQ(px.Stride, 12u);
  EXPECT_EQ(Bmp_Pixels_Check(f.size() - 1, fh, ih, 24, px), Bmp_Fault::Pixels_Beyond_File);
}

TEST(File_Out, In_Place_Never_Writes_Through_A_Link) {
  Temp_App_Dir app;
  Put_File(app.File("precious"), Bytes{'k', 'e', 'e', 'p'});
  ASSERT_EQ(symlink(app.File("precious").c_str(), app.File("Temp/tile.bmp").c_str()), 0);
  File_Out out;
  ASSERT_TRUE(out.Begin_In_Place(app.File("Temp/tile.bmp")));
  ASSERT_TRUE(out.Write("new", 3));
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(Get_File(app.File("precious")), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(Get_File(app.File("Temp/tile.bmp")), (Bytes{'n', 'e', 'w'}));
  // A hard link is not written through either.
  ASSERT_EQ(unlink(app.File("Temp/tile.bmp").c_str()), 0);
  ASSERT_EQ(link(app.File("precious").c_str(), app.File("Temp/tile.bmp").c_str()), 0);
  ASSERT_TRUE(out.Begin_In_Place(app.File("Temp/tile.bmp")));
  ASSERT_TRUE(out.Write("x", 1));
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(Get_File(app.File("precious")), (Bytes{'k', 'e', 'e', 'p'}));
}

TEST(File_Out, In_Place_Cuts_A_Longer_Old_File_And_Abandon_Removes) {
  Temp_App_Dir app;
  Put_File(app.File("Temp/t"), Bytes(1000, 1));
  {
    File_Out out;
    ASSERT_TRUE(out.Begin_In_Place(app.File("Temp/t")));
    iovec v[3] = {{const_cast<char*>("ab"), 2}, {nullptr, 0}, {const_cast<char*>("c"), 1}};
    ASSERT_TRUE(out.Write_V(v, 3));
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_EQ(Get_File(app.File("Temp/t")), (Bytes{'a', 'b', 'c'}));
  {
    File_Out out;
    ASSERT_TRUE(out.Begin_In_Place(app.File("Temp/t")));
    ASSERT_TRUE(out.Write("zz", 2));
  }  // no Commit: removed
  EXPECT_FALSE(File_Exists(app.File("Temp/t")));
  {
    File_Out out;
    ASSERT_TRUE(out.Begin(app.File("Temp/u")));
    ASSERT_TRUE(out.Write("zz", 2));
  }  // no Commit: nothing under the final name
  EXPECT_FALSE(File_Exists(app.File("Temp/u")));
}

// Two writers of one file at once (two copies of the program making the same texture): each
// writes a temporary file of its own, so each commit puts its own bytes in place, whole.
TEST(File_Out, Two_Writers_Of_One_File_Never_Commit_Each_Others_Bytes) {
  Temp_App_Dir app;
  const std::string path = app.File("Temp/tex.bmp");
  File_Out a, b;
  ASSERT_TRUE(a.Begin(path));
  ASSERT_TRUE(b.Begin(path));
  ASSERT_TRUE(a.Write("AAAA", 4));
  ASSERT_TRUE(b.Write("BB", 2));
  ASSERT_TRUE(a.Commit());
  EXPECT_EQ(Get_File(path), (Bytes{'A', 'A', 'A', 'A'}));
  ASSERT_TRUE(b.Write("B", 1));
  ASSERT_TRUE(b.Commit());
  EXPECT_EQ(Get_File(path), (Bytes{'B', 'B', 'B'}));
  // What a killed writer left is removed by the next one; nothing but the file stays.
  Put_File(Save_Temp_Unique_Path(path), Bytes(10, 7));
  File_Out c;
  ASSERT_TRUE(c.Begin(path));
  ASSERT_TRUE(c.Write("C", 1));
  ASSERT_TRUE(c.Commit());
  EXPECT_EQ(Get_File(path), (Bytes{'C'}));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(app.File("Temp"))) {
    ++entries;
    EXPECT_EQ(e.path().filename(), "tex.bmp");
  }
  EXPECT_EQ(entries, 1);
}

// Another run sweeps the leftovers of killed writers just as a writer has created its
// temporary file and not yet locked it: the sweep takes the file for a dead one and removes
// it. The writer sees that its name is no longer its file and takes another: its write
// succeeds whole, on file systems with unnamed temporary files and without.
TEST(File_Out, A_Sweep_Between_Creating_And_Locking_Does_Not_Make_The_Write_Fail) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary files" : "named temporary files");
    Temp_App_Dir app;
    Set_Unnamed_Temp_Files(unnamed);
    const std::string path = app.File("Temp/tex.r8");
    Put_File(path, Bytes{'o', 'l', 'd'});
    int swept = -1;
    before_next_lock = [&] {
      std::fflush(nullptr);
      const pid_t other = ::fork();
      if (other == 0) {
        const auto before = std::distance(std::filesystem::directory_iterator(app.File("Temp")), {});
        Remove_Save_Leftovers(path);
        const auto after = std::distance(std::filesystem::directory_iterator(app.File("Temp")), {});
        ::_exit(static_cast<int>(before - after));
      }
      int status = 0;
      if (other > 0 && ::waitpid(other, &status, 0) == other && WIFEXITED(status)) swept = WEXITSTATUS(status);
    };
    File_Out out;
    const bool begun = out.Begin(path);
    before_next_lock = nullptr;
    Set_Unnamed_Temp_Files(true);
    ASSERT_TRUE(begun);
    // The sweep ran between the two steps; where the file had a name, it took it.
    EXPECT_EQ(swept, unnamed ? 0 : 1);
    iovec v[2] = {{const_cast<char*>("ne"), 2}, {const_cast<char*>("w"), 1}};
    ASSERT_TRUE(out.Write_V(v, 2));
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(Get_File(path), (Bytes{'n', 'e', 'w'}));
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(app.File("Temp"))) {
      ++entries;
      EXPECT_EQ(e.path().filename(), "tex.r8");
    }
    EXPECT_EQ(entries, 1);
  }
}

}  // namespace
}  // namespace vx::test
