// A text is kept as typed through a save and a read, whatever its Windows-1252 bytes look
// like: "Ã©" is the bytes C3 A9, which alone would read as the UTF-8 of "é".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/project_file.h"
#include "core/records.h"
#include "core/state.h"
#include "platform/atomic_file.h"
#include "platform/text_file.h"
#include "tests/core/project_test_util.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

struct Typed_Text_Case {
  const char* name;
  std::vector<std::string> texts;  // the object texts typed, in UTF-8
};

TEST(Project_Text_Bytes, TextsReadBackAsTypedThroughTwoSaves) {
  test::Temp_App_Dir app;
  test::Scripted_Ui ui;
  const Typed_Text_Case cases[] = {
      {"bytes of a UTF-8 é", {"Ã©"}},
      {"bytes of UTF-8 texts only", {"Ã©tÃ©", "CafÃ©"}},
      {"with a plain accent beside", {"Ã©", "été"}},
      {"plain accents", {"Région été", "Lac d'Annecy"}},
      {"ASCII", {"Lac Bleu"}},
  };
  int n = 0;
  for (const Typed_Text_Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = app.File("textes " + std::to_string(++n) + ".LWM");
    // No other accent in the file: the sample project's own would hide what these texts do.
    test::Make_Sample_Project(path);
    auto plain = [](std::string& t) {
      for (char& ch : t)
        if (static_cast<unsigned char>(ch) >= 0x80) ch = 'e';
    };
    for (int32_t i = 1; i <= St.Object_Count; ++i) {
      plain(St.Objects[i].Attr.Text);
      plain(St.Objects[i].Attr.Imbrication);
      for (std::string& t : St.Objects[i].Attr.Textures) plain(t);
    }
    for (int32_t i = 1; i <= St.Lod_Area_Count; ++i) {
      plain(St.Lod_Areas[i].Texte);
      for (std::string& t : St.Lod_Areas[i].Textures) plain(t);
    }
    for (int32_t i = 1; i <= St.Image_Count; ++i) {
      plain(St.Images[i].Texture_File);
      for (std::string& t : St.Images[i].Season_Textures) plain(t);
    }
    for (std::string* p : {&St.Map_Bitmap, &St.Raw_Dir, &St.Class_Bgl_Dir, &St.Bgl_Name, &St.Bgl_Name_Excl}) plain(*p);
    Project_File_Stamp() = File_Stamp{};
    const int32_t first = St.Object_Count + 1;
    for (const std::string& t : c.texts) {
      const int32_t o = Object_Add();
      St.Objects[o].Attr = New_Object_Attr();
      St.Objects[o].Attr.Text = t;
    }
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      ASSERT_TRUE(Project_Save(0, ""));
      // Each text is stored as its Windows-1252 bytes, every time.
      const std::string written = test::Read_File(path);
      for (const std::string& t : c.texts)
        EXPECT_NE(written.find("\"" + Utf8_To_Cp1252(t).value_or("?") + "\"\r\n"), std::string::npos) << t;
      Project_Arrays_Reset();
      Project_Read(path);
      ASSERT_EQ(St.Project_Read_Failed, 0);
      St.Project_File = path;
      St.Project_Is_Open = 1;
      Project_File_Stamp() = File_Stamp_Of(path);
      for (std::size_t k = 0; k < c.texts.size(); ++k)
        EXPECT_EQ(St.Objects[first + static_cast<int32_t>(k)].Attr.Text, c.texts[k]);
    }
  }
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace vx
