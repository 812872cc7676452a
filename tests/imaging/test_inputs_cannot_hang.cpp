// Every file the user names may be a named pipe, a device or a folder: each reader must
// come back at once with the message that file would get when missing or damaged.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "core/file_format.h"
#include "core/project_file.h"
#include "core/ref_file.h"
#include "core/state.h"
#include "core/utils.h"
#include "imaging/file_io.h"
#include "imaging/map_import.h"
#include "imaging/texture.h"
#include "platform/profile.h"
#include "platform/text_file.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

// A reader that blocks ends the whole test program instead of hanging CI.
class Hang_Guard {
 public:
  Hang_Guard() { ::alarm(20); }
  ~Hang_Guard() { ::alarm(0); }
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
    {
      test::Scripted_Ui ui;
      ui.Answer(IDOK);
      Project_Read(path);
      EXPECT_EQ(St.Project_Read_Failed, 1);
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(38)");
    }
    {
      // As for a missing reference file: nothing is read and nothing is said.
      St.Ref_Name = "kept";
      test::Scripted_Ui ui;
      Read_Ref_File(path);
      EXPECT_TRUE(ui.boxes.empty());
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

}  // namespace
}  // namespace vx
