// The generation command: validation, the frame, deleting the previous outputs, the order
// of the generators and the guard against a second run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/state.h"
#include "core/utils.h"
#include "generation/gen_state.h"
#include "generation/generation_command.h"
#include "platform/files.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(GeneratorPlan, FixedOrderAndTheSkipsOfCombatFlightSimulator2) {
  auto names = [](int16_t target) {
    std::vector<std::string> n;
    for (const Generator_Entry& g : Generator_Plan(target)) n.push_back(g.Name);
    return n;
  };
  EXPECT_EQ(names(0), (std::vector<std::string>{"Exclusions_Generate", "Remesh_Generate", "Lwm_Polygons_Generate",
                                                "Land_Classes_Generate", "Water_Classes_Generate", "Vtp1_Polys_Generate",
                                                "Vtp2_Polys_Generate", "Night_Lights_Generate", "Vtp1_Lines_Generate"}));
  EXPECT_EQ(names(1), (std::vector<std::string>{"Exclusions_Generate", "Lwm_Polygons_Generate", "Land_Classes_Generate",
                                                "Water_Classes_Generate", "Vtp1_Polys_Generate", "Night_Lights_Generate",
                                                "Vtp1_Lines_Generate"}));
}

// What the recording generators saw.
std::vector<std::string> runs;
int32_t counter_seen = -1;
Generation_Port* reenter_port = nullptr;

void Record_First() {
  runs.push_back("first");
  counter_seen = Gs.Vtp1_Segment_Counter;
}
void Record_Second() { runs.push_back("second"); }
void Reenter() {
  runs.push_back("reenter");
  Generation_Command_With(*reenter_port, {{"first", Record_First}});
}

class GenerationCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    runs.clear();
    counter_seen = -1;
    test::Reset_Project();
    test::Set_Test_Calibration();
    app_.Write("Out/.keep", "");
    St.Bgl_Name = app_.File("Out/Lake.bgl");
    St.Bgl_Name_Excl = app_.File("Out/Lake_Excl.bgl");
  }
  void Touch(const std::string& rel) { app_.Write(rel, "old"); }
  bool Exists(const std::string& rel) { return fs::exists(app_.File(rel)); }

  const std::vector<Generator_Entry> recorders_{{"first", Record_First}, {"second", Record_Second}};
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
  test::Recording_Gen_Port port_;
};

// Values no generator can write (a project not read from a file: typed, or from an older
// build) stop the generation before any index or size is taken from them: calibration and
// grid beyond the world with message 220, an object's altitude or width with message 39
// naming it. Nothing runs, nothing is written.
TEST_F(GenerationCommand, ValuesNoGeneratorCanWriteStopItNamingThem) {
  struct Case {
    const char* name;
    std::function<void(T_Object&)> spoil;
    int message;
  } cases[] = {
      {"calibration latitude 135", [](T_Object&) { St.Cal_NW_Lat = 135; }, 220},
      {"calibration latitude -1000", [](T_Object&) { St.Cal_SE_Lat = -1000; }, 220},
      {"grid latitude 1e9", [](T_Object&) { St.Grid_North_Lat = 1e9; }, 220},
      {"grid longitude 1e308", [](T_Object&) { St.Grid_East_Lon = 1e308; }, 220},
      {"altitude 2147483647", [](T_Object& o) { o.Attr.Alti = 2147483647; }, 39},
      {"altitude 1,000,000", [](T_Object& o) { o.Attr.Alti = 1e6; }, 39},
      {"altitude -1,000,000", [](T_Object& o) { o.Attr.Alti = -1e6; }, 39},
      {"coast altitude 1e300", [](T_Object& o) { o.Attr.Alt_Coast = 1e300; }, 39},
      {"width -32768", [](T_Object& o) { o.Attr.Largeur = -32768; }, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Reset_Project();
    test::Set_Test_Calibration();
    const int32_t k = test::Add_Polygon({{110, 110}, {190, 110}, {190, 190}, {110, 190}});
    St.Objects[k].Attr.Text = "Lac du Bourget";
    c.spoil(St.Objects[k]);
    runs.clear();
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    Generation_Command_With(port_, recorders_);
    EXPECT_TRUE(runs.empty()) << "a generator ran";
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].Prompt.starts_with("(" + std::to_string(c.message) + ") ")) << ui.boxes[0].Prompt;
    if (c.message == 39) {
      EXPECT_NE(ui.boxes[0].Prompt.find("#" + std::to_string(St.Objects[k].Object_Id) + " Lac du Bourget"),
                std::string::npos)
          << ui.boxes[0].Prompt;
    }
  }
}

TEST_F(GenerationCommand, WritesAndCompilesTheExclusionsOfARealProject) {
  test::Install_Standin(app_);
  St.Excl_Areas[Excl_Area_Add()] = New_Excl_Area({400, 128, 5, 7});
  test::Add_Polygon({{110, 110}, {190, 110}, {190, 190}, {110, 190}});
  ui_.pointer = Pointer_Hourglass;
  Generation_Command(port_);
  // The LWM polygon generator compiles the polygon too, into the "_3" BGL.
  EXPECT_EQ(test::Standin_Runs(app_),
            (std::vector<std::vector<std::string>>{{App_Path("Vexmoria$_Excl.ASM"), St.Bgl_Name_Excl},
                                                   {App_Path("Vexmoria$_Poly_LWM.asm"), app_.File("Out/Lake_3.bgl")}}));
  EXPECT_EQ(test::Read_File(St.Bgl_Name_Excl), "stand-in output of " + App_Path("Vexmoria$_Excl.ASM") + "\n");
  EXPECT_EQ(port_.log, (std::vector<std::string>{"edit_leave", "redraw", "disable", "name:", "frame:show",
                                                 "name:" + St.Bgl_Name_Excl, "name:" + app_.File("Out/Lake_3.bgl"),
                                                 "name:Concave/convexe", "name:Lod8/13 cut", "name:ShoreLines",
                                                 "name:" + app_.File("Out/Lake_7.bgl"), "name:" + app_.File("Out/Lake_5.bgl"),
                                                 "name:Night Lines", "name:" + app_.File("Out/Lake_8.bgl"),
                                                 "name:VTP1 Lines", "frame:hide", "enable"}));
  EXPECT_EQ(ui_.pointer, Pointer_Default);
  EXPECT_FALSE(Generation_Running());
}

TEST_F(GenerationCommand, EveryGeneratorRunsAfterAFailedOne) {
  // No compiler in the program folder: the exclusions fail to compile, the chain goes on.
  St.Excl_Areas[Excl_Area_Add()] = New_Excl_Area({400, 128, 5, 7});
  Gs.Vtp1_Segment_Counter = 12;
  ui_.Answer(IDOK);
  ui_.Answer(IDOK);
  Generation_Command_With(port_, {{"Exclusions_Generate", Generator_Plan(0)[0].Run},
                                  {"first", Record_First},
                                  {"second", Record_Second}});
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[1].Prompt, "BGLC.exe not found");
  EXPECT_EQ(runs, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(counter_seen, 0);  // the line tiling's running number starts again
}

TEST_F(GenerationCommand, DeletesOnlyThisGenerationsOutputs) {
  const char* ours[] = {"Out/Lake_Excl.bgl", "Out/Lake_2.bgl", "Out/Lake_3.bgl", "Out/Lake_5.bgl", "Out/Lake_7.bgl",
                        "Out/Lake_8.bgl",    "Out/Lake_9.bgl", "Out/Lake_9001.bgl", "Out/Lake_91000.bgl"};
  const char* others[] = {"Out/Lake_old.bgl", "Out/Lake_91.bgl", "Out/Lake_9x01.bgl", "Out/Lake_3.bgl.bak",
                          "Out/Lake.bgl",     "Out/Lake2_3.bgl", "Out/Lake_4.bgl", "Lake_3.bgl"};
  for (const char* f : ours) Touch(f);
  for (const char* f : others) Touch(f);
  Generation_Command_With(port_, recorders_);
  for (const char* f : ours) EXPECT_FALSE(Exists(f)) << f;
  for (const char* f : others) EXPECT_TRUE(Exists(f)) << f;
  EXPECT_EQ(runs.size(), 2u);
}

// A folder where an output goes is the user's: the generation names it and stops before
// deleting anything, rather than blame the simulator.
TEST_F(GenerationCommand, AFolderWhereAnOutputGoesStopsTheGeneration) {
  Touch("Out/Lake_7.bgl");
  Touch("Out/Lake_3.bgl/held.txt");
  ui_.Answer(IDOK);
  Generation_Command_With(port_, recorders_);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt, "(346) Un dossier porte le nom d'un fichier que la génération doit écrire ; il est "
                                 "laissé tel quel. Renommez ou déplacez ce dossier, ou changez le nom du BGL dans "
                                 "les paramètres du projet. La génération n'est pas lancée.\r\n" +
                                     app_.File("Out/Lake_3.bgl"));
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(Exists("Out/Lake_7.bgl"));
  EXPECT_TRUE(Exists("Out/Lake_3.bgl/held.txt"));
  EXPECT_EQ(port_.log, (std::vector<std::string>{"edit_leave"}));
}

struct Refusal_Case {
  const char* name;
  int16_t surf_shore, lwm_vtp2, spec_nor, linked;
  bool refused;
};

class LinkRefusal : public GenerationCommand, public ::testing::WithParamInterface<Refusal_Case> {};

TEST_P(LinkRefusal, AVtp1PolygonTakingItsImageNeedsALink) {
  const Refusal_Case& c = GetParam();
  Touch("Out/Lake_3.bgl");
  test::Add_Polygon({{110, 110}, {190, 110}, {190, 190}});
  T_Obj_Attr a = New_Object_Attr();
  a.Surf_Shore = c.surf_shore;
  a.Lwm_Vtp2 = c.lwm_vtp2;
  a.Vtp1_Spec_Nor = c.spec_nor;
  a.Linked_Image = c.linked;
  test::Add_Object({{310, 110}, {390, 110}, {390, 190}}, a);
  if (c.refused) ui_.Answer(IDOK);
  Generation_Command_With(port_, recorders_);
  EXPECT_EQ(runs.empty(), c.refused);
  EXPECT_EQ(Exists("Out/Lake_3.bgl"), c.refused);  // refused: the previous outputs stay
  if (c.refused) {
    EXPECT_EQ(ui_.boxes[0].Prompt.substr(0, 6), "(131) ");
    EXPECT_EQ(St.Msg_Answer, IDOK);
    EXPECT_EQ(port_.log, (std::vector<std::string>{"edit_leave"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkRefusal,
                         ::testing::Values(Refusal_Case{"unlinked_vtp1_polygon", 0, 2, 0, 0, true},
                                           Refusal_Case{"unlinked_vtp1_polygon_with_shore", 1, 2, 0, 0, true},
                                           Refusal_Case{"linked_vtp1_polygon", 0, 2, 0, 3, false},
                                           Refusal_Case{"own_textures", 0, 2, 1, 0, false},
                                           Refusal_Case{"line_with_the_same_fields", 2, 2, 0, 0, false},
                                           Refusal_Case{"vtp2_polygon", 0, 1, 0, 0, false}),
                         [](const ::testing::TestParamInfo<Refusal_Case>& info) { return std::string(info.param.name); });

// Under wine, a program folder named in another alphabet, in a prefix whose only drive is its
// own c:, which reaches no folder that could hold a link: one message naming the path, before
// any tool runs or any output is deleted.
TEST_F(GenerationCommand, APathTheToolsCannotBeGivenStopsItBeforeAnyToolRuns) {
  St.App_Dir = app_.File("Программы");
  app_.Write("Программы/bglc.exe", "MZ a Windows program");
  app_.Write("bin/wine", "#!/bin/sh\necho ran >> \"$0.runs\"\n");
  fs::permissions(app_.File("bin/wine"), fs::perms::owner_all);
  fs::create_directories(app_.File("prefix/dosdevices"));
  fs::create_directories(app_.File("prefix/drive_c"));
  fs::create_directory_symlink("../drive_c", app_.File("prefix/dosdevices/c:"));
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", (app_.File("bin") + ":" + saved).c_str(), 1);
  setenv("WINEPREFIX", app_.File("prefix").c_str(), 1);
  Touch("Out/Lake_3.bgl");
  ui_.Answer(IDOK);
  Generation_Command_With(port_, {{"Exclusions_Generate", Generator_Plan(0)[0].Run}, {"first", Record_First}});
  setenv("PATH", saved.c_str(), 1);
  unsetenv("WINEPREFIX");
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt.rfind("(270) ", 0), 0u) << ui_.boxes[0].Prompt;
  EXPECT_NE(ui_.boxes[0].Prompt.find("\r\n" + App_Path("bglc.exe")), std::string::npos) << ui_.boxes[0].Prompt;
  EXPECT_TRUE(runs.empty());
  EXPECT_FALSE(Exists("bin/wine.runs"));
  EXPECT_TRUE(Exists("Out/Lake_3.bgl"));
}

TEST_F(GenerationCommand, AVertexOutsideItsImageStopsEverything) {
  Touch("Out/Lake_3.bgl");
  port_.vertex_outside = true;
  ui_.Answer(IDOK);
  Generation_Command_With(port_, recorders_);
  EXPECT_EQ(ui_.boxes[0].Prompt.substr(0, 6), "(130) ");
  EXPECT_EQ(port_.log, (std::vector<std::string>{"edit_leave"}));
  EXPECT_TRUE(Exists("Out/Lake_3.bgl"));
  EXPECT_TRUE(runs.empty());
}

TEST_F(GenerationCommand, NoOutputNamesNoGeneration) {
  struct {
    std::string bgl, excl;
  } cases[] = {{"", app_.File("Out/E.bgl")}, {".bgl", app_.File("Out/E.bgl")}, {app_.File("Out/Lake.bgl"), "  "}};
  for (const auto& c : cases) {
    St.Bgl_Name = c.bgl;
    St.Bgl_Name_Excl = c.excl;
    ui_.Answer(IDOK);
    Generation_Command_With(port_, recorders_);
    EXPECT_EQ(ui_.boxes.back().Prompt.substr(0, 6), "(143) ") << c.bgl;
  }
  EXPECT_TRUE(runs.empty());
}

TEST_F(GenerationCommand, ItCannotStartAgainWhileItRuns) {
  reenter_port = &port_;
  Generation_Command_With(port_, {{"reenter", Reenter}});
  EXPECT_EQ(runs, (std::vector<std::string>{"reenter"}));
  EXPECT_EQ(std::count(port_.log.begin(), port_.log.end(), "edit_leave"), 1);
  // Nor while another long operation lets events run.
  {
    Long_Operation saving;
    Generation_Command_With(port_, recorders_);
  }
  EXPECT_EQ(std::count(port_.log.begin(), port_.log.end(), "edit_leave"), 1);
  Generation_Command_With(port_, recorders_);
  EXPECT_EQ(runs, (std::vector<std::string>{"reenter", "first", "second"}));
}

}  // namespace
}  // namespace vx
