// The generation command: validation, the frame, deleting the previous outputs, the order
// of the generators and the guard against a second run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string_view>

#include "core/state.h"
#include "core/utils.h"
#include "generation/gen_state.h"
#include "generation/generation_command.h"
#include "generation/vtp1_line_geometry.h"
#include "platform/files.h"
#include "tests/support/scripted_ui.h"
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
    // The compiler is there: a generation without it is refused before anything runs.
    test::Install_Standin(app_);
  }
  void Touch(const std::string& rel) { app_.Write(rel, "old"); }
  bool Exists(const std::string& rel) { return fs::exists(app_.File(rel)); }

  const std::vector<Generator_Entry> recorders_{{"first", Record_First}, {"second", Record_Second}};
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
  test::Recording_Gen_Port port_;
};

// A calibration or grid off the world (a project not read from a file: typed, or from an
// older build) concerns every object: message 220 stops the generation before any index or
// size is taken from it. Nothing runs, nothing is written.
TEST_F(GenerationCommand, ACalibrationOffTheWorldStopsIt) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
  } cases[] = {
      {"calibration latitude 135", [] { St.Cal_NW_Lat = 135; }},
      {"calibration latitude -1000", [] { St.Cal_SE_Lat = -1000; }},
      {"grid latitude 1e9", [] { St.Grid_North_Lat = 1e9; }},
      {"grid longitude 1e308", [] { St.Grid_East_Lon = 1e308; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Reset_Project();
    test::Set_Test_Calibration();
    test::Add_Polygon({{110, 110}, {190, 110}, {190, 190}, {110, 190}});
    c.spoil();
    runs.clear();
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    Generation_Command_With(port_, recorders_);
    EXPECT_TRUE(runs.empty()) << "a generator ran";
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].Prompt.starts_with("(220) ")) << ui.boxes[0].Prompt;
  }
}

// An object with a value no generator can write (typed, or from an older build's project) is
// left out by every generator and named once, with message 145; the other objects are
// generated exactly as they are without it. Each bad object sits among good ones of every
// kind, and is of a kind that some generator would otherwise take.
TEST_F(GenerationCommand, AnObjectNoGeneratorCanWriteIsLeftOutAndNamed) {
  for (const char* f : {"OwnLines.txt", "LC.txt", "WC.txt"})
    fs::copy_file(std::string(VX_SOURCE_DIR "/resources/Resource/") + f, app_.File(std::string("Resource/") + f),
                  fs::copy_options::overwrite_existing);
  for (const char* tool : {"bglc.exe", "scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"}) {
    test::Install_Standin(app_, tool);
    test::Standin_Mode(app_, "copy-input", tool);
  }
  const std::vector<test::Kind_Object> good = test::Objects_Of_Every_Kind();
  // The project: the good objects with ids 1, 2, ..., and the bad one (id 99) after the
  // first `at` of them.
  auto make = [&](std::size_t at, const test::Kind_Object* bad, const std::function<void(T_Object&)>& spoil) {
    test::Reset_Project();
    test::Set_Test_Calibration();
    St.Map_Width = St.Map_Height = 6400;
    auto add = [](const test::Kind_Object& k, int32_t id) {
      T_Obj_Attr a = New_Object_Attr();
      k.kind(a);
      a.Text = k.text;
      const int32_t o = test::Add_Object(k.pts, a);
      St.Objects[o].Object_Id = id;
      return o;
    };
    for (std::size_t i = 0; i <= good.size(); ++i) {
      if (i == at && bad) spoil(St.Objects[add(*bad, 99)]);
      if (i < good.size()) add(good[i], static_cast<int32_t>(i) + 1);
    }
    St.Object_Id_Counter = 99;
  };
  struct Outcome {
    std::map<std::string, std::string> outputs;  // each output's name and bytes
    std::vector<std::string> prompts;
  };
  // Every box of the generation answered OK and kept: those of the tools' stand-ins too.
  using test::Box_Keeper;
  // The sources without the line that dates them.
  auto undated = [](const std::string& bytes) {
    std::string kept;
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t end = bytes.find('\n', at);
      end = end == std::string::npos ? bytes.size() : end + 1;
      const std::string_view line(bytes.data() + at, end - at);
      if (line.find("Generated on ") == std::string_view::npos) kept += line;
      at = end;
    }
    return kept;
  };
  auto generate = [&]() {
    Box_Keeper ui;
    // The VTP1 lines' texture variants drawn from the same sequence at each generation.
    uint32_t draw = 0;
    Vtp1_Set_Random([&draw] { return static_cast<double>(draw++ % 97) / 97; });
    Generation_Command(port_);
    Vtp1_Set_Random(nullptr);
    Outcome out;
    for (const fs::directory_entry& e : fs::directory_iterator(app_.File("Out"))) {
      if (e.path().filename() == ".keep") continue;
      out.outputs[e.path().filename().string()] = undated(test::Read_File(e.path().string()));
    }
    out.prompts = ui.prompts;
    fs::remove_all(app_.File("Out"));
    fs::create_directories(app_.File("Out"));
    return out;
  };

  make(0, nullptr, nullptr);
  const Outcome without = generate();
  // Every generator that takes objects wrote them.
  std::vector<std::string> names;
  for (const auto& [name, bytes] : without.outputs) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Lake_3.bgl", "Lake_5.bgl", "Lake_7.bgl", "Lake_8.bgl", "Lake_9.bgl",
                                            "Lake_9001.bgl"}));
  for (const auto& [name, bytes] : without.outputs) EXPECT_GT(bytes.size(), 100u) << name;

  struct Case {
    const char* name;
    std::size_t kind;  // of the bad object, in good
    std::size_t at;    // where it sits among the good ones
    std::function<void(T_Object&)> spoil;
  } cases[] = {
      {"lake of altitude 2147483647", 0, 3, [](T_Object& o) { o.Attr.Alti = 2147483647; }},
      {"lake of altitude 1,000,000", 0, 0, [](T_Object& o) { o.Attr.Alti = 1e6; }},
      {"VTP1 polygon of altitude -1,000,000", 1, 7, [](T_Object& o) { o.Attr.Alti = -1e6; }},
      {"VTP2 polygon of altitude -1,000,000", 2, 2, [](T_Object& o) { o.Attr.Alti = -1e6; }},
      {"coastline of coast altitude 1e300", 3, 4, [](T_Object& o) { o.Attr.Alt_Coast = 1e300; }},
      {"wide line of width -32768", 4, 5, [](T_Object& o) { o.Attr.Largeur = -32768; }},
      {"lit line of width -32768", 5, 1, [](T_Object& o) { o.Attr.Largeur = -32768; }},
      {"VTP1 line of width -32768", 6, 6, [](T_Object& o) { o.Attr.Largeur = -32768; }},
      {"VTP1 line of width -1", 6, 3, [](T_Object& o) { o.Attr.Largeur = -1; }},
      {"lake with a vertex at x 3e9", 0, 3, [](T_Object& o) { St.Points[o.Last_Point].X = 3e9; }},
      {"coastline with a vertex at y -1e12", 3, 2, [](T_Object& o) { St.Points[o.First_Point].Y = -1e12; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(c.at, &good[c.kind], c.spoil);
    const Outcome with = generate();
    // Named once, before anything else is said; then all goes as without it.
    ASSERT_FALSE(with.prompts.empty());
    EXPECT_EQ(with.prompts[0], "(145) Objets laissés de côté : une de leurs valeurs (altitude, largeur ou sommet) "
                               "dépasse ce que les générateurs peuvent écrire. Les autres objets sont générés. "
                               "Objet(s) :\r\n#99 " + std::string(good[c.kind].text));
    EXPECT_EQ(std::vector<std::string>(with.prompts.begin() + 1, with.prompts.end()), without.prompts);
    EXPECT_EQ(with.outputs.size(), without.outputs.size());
    for (const auto& [name, bytes] : without.outputs) {
      auto found = with.outputs.find(name);
      ASSERT_NE(found, with.outputs.end()) << name << " not written";
      EXPECT_TRUE(found->second == bytes) << name << " differs from the generation without the object";
    }
  }
}

// A bystander (a file that is not the program's) at every place a path of the project or of
// the program can lead: the output records (0018 rasters, 0019 class folder, 0030 BGL name,
// 0031 exclusion output), the outputs of the last run, the work files. What stands where the
// generation writes and is not of the kind it writes there is named in one message before any
// tool runs, and nothing is deleted; anything else beside the outputs stays as it was.
TEST_F(GenerationCommand, ABystanderInEveryPlaceAPathCanLeadSurvives) {
  for (const char* f : {"OwnLines.txt", "LC.txt", "WC.txt"})
    fs::copy_file(std::string(VX_SOURCE_DIR "/resources/Resource/") + f, app_.File(std::string("Resource/") + f),
                  fs::copy_options::overwrite_existing);
  const std::vector<std::string> tools{"bglc.exe", "scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"};
  for (const std::string& tool : tools) test::Install_Standin(app_, tool);
  const std::string victim = app_.File("victim/thèse.odt");
  auto put = [](const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  };
  auto link_to_victim = [&](const std::string& at) {
    fs::create_directories(fs::path(at).parent_path());
    fs::create_symlink(victim, at);
  };
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string named;  // what message 365 names; empty when the generation runs
  };
  const std::string out = app_.File("Out"), classes = app_.File("Classes"), rasters = app_.File("Rasters");
  const std::vector<Case> cases{
      {"nothing planted", [] {}, ""},
      {"0031 the exclusion output is a document",
       [&] { St.Bgl_Name_Excl = app_.File("Out/../victim/thèse.odt"); }, app_.File("Out/../victim/thèse.odt")},
      {"0030 the BGL name is a document", [&] { St.Bgl_Name = victim; }, ""},
      {"an output of the last run is a link to a document", [&] { link_to_victim(out + "/Lake_3.bgl"); },
       out + "/Lake_3.bgl -> " + victim},
      {"a night-light output of the last run links to a document", [&] { link_to_victim(out + "/Lake_9002.bgl"); },
       out + "/Lake_9002.bgl -> " + victim},
      {"an output is a pipe", [&] { ASSERT_EQ(::mkfifo((out + "/Lake_7.bgl").c_str(), 0600), 0); },
       out + "/Lake_7.bgl"},
      {"0019 an area's output in the class folder links to a document",
       [&] { link_to_victim(classes + "/LC_049_016.bgl"); }, classes + "/LC_049_016.bgl -> " + victim},
      {"0018 the area's raster links to a document", [&] { link_to_victim(rasters + "/lc_049_016.raw"); },
       rasters + "/lc_049_016.raw -> " + victim},
      {"a source of the program folder links to a document",
       [&] { link_to_victim(App_Path("Vexmoria$_Excl.ASM")); }, App_Path("Vexmoria$_Excl.ASM") + " -> " + victim},
      {"the night-light compiler's output links to a document", [&] { link_to_victim(App_Path("Tmp.Bgl")); },
       App_Path("Tmp.Bgl") + " -> " + victim},
      {"a class work file of Temp links to a document", [&] { link_to_victim(Temp_Path("FicRaw.Raw")); },
       Temp_Path("FicRaw.Raw") + " -> " + victim},
  };
  // Files beside the outputs that are no output of the generation.
  const std::vector<std::string> bystanders{victim,
                                            app_.File("victim/thèse_notes.bgl"),
                                            app_.File("victim/thèse.bgl"),
                                            out + "/Lake_old.bgl",
                                            out + "/Lake.bgl",
                                            out + "/Lake_91.bgl",
                                            out + "/Lake_3.bgl.bak",
                                            classes + "/notes.txt",
                                            classes + "/LC_049_016.txt",
                                            rasters + "/notes.txt",
                                            App_Path("notes.txt"),
                                            Temp_Path("notes.txt")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Reset_Project();
    test::Set_Test_Calibration();
    test::Add_Objects_Of_Every_Kind();
    St.Excl_Areas[Excl_Area_Add()] = New_Excl_Area({400, 128, 5, 7});
    const int32_t lc = LC_Cell_Add();
    St.LC_Cells[lc].Key = {392, 128, 0, 0};  // area (49, 16)
    St.LC_Cells[lc].Class = 7;
    for (const std::string& d : {out, classes, rasters, app_.File("victim"), Temp_Dir()}) {
      fs::remove_all(d);
      fs::create_directories(d);
    }
    for (const char* f : {"Vexmoria$_Excl.ASM", "Tmp.Bgl"}) fs::remove(App_Path(f));
    for (const std::string& tool : tools) fs::remove(app_.File(tool + ".log"));
    St.Bgl_Name = out + "/Lake.bgl";
    St.Bgl_Name_Excl = out + "/Lake_Excl.bgl";
    St.Class_Bgl_Dir = classes;
    St.Raw_Dir = rasters;
    St.Use_Raw_Files = St.Reuse_Raw_Files = 1;
    for (const std::string& b : bystanders) put(b, "not the program's: " + b);
    // The previous generation's output, replaced or kept.
    put(out + "/Lake_5.bgl", "previous");
    c.plant();
    test::Box_Keeper ui;
    Generation_Command(port_);
    for (const std::string& b : bystanders) {
      EXPECT_TRUE(File_Exists(b)) << b << " was removed";
      if (File_Exists(b)) {
        EXPECT_EQ(test::Read_File(b), "not the program's: " + b) << b << " was changed";
      }
    }
    bool ran = false;
    for (const std::string& tool : tools) ran = ran || fs::exists(app_.File(tool + ".log"));
    if (c.named.empty()) {
      EXPECT_TRUE(ran) << "no tool ran";
      const std::string base = St.Bgl_Name.substr(0, St.Bgl_Name.size() - 4);
      for (const char* suffix : {"_3.bgl", "_5.bgl", "_7.bgl", "_8.bgl", "_9.bgl", "_9001.bgl"})
        EXPECT_TRUE(File_Exists(base + suffix)) << base + suffix << " not written";
      EXPECT_TRUE(File_Exists(classes + "/LC_049_016.bgl"));
      if (St.Bgl_Name == out + "/Lake.bgl") {
        EXPECT_NE(test::Read_File(out + "/Lake_5.bgl"), "previous");
      }
      continue;
    }
    EXPECT_FALSE(ran) << "a tool ran";
    ASSERT_EQ(ui.prompts.size(), 1u);
    EXPECT_TRUE(ui.prompts[0].starts_with("(365) ")) << ui.prompts[0];
    EXPECT_TRUE(ui.prompts[0].ends_with(" La génération n'est pas lancée.\r\n" + c.named)) << ui.prompts[0];
    EXPECT_EQ(test::Read_File(out + "/Lake_5.bgl"), "previous");
    struct stat st{};
    EXPECT_EQ(::lstat(c.named.substr(0, c.named.find(" -> ")).c_str(), &st), 0) << "what was named is gone";
  }
}

// A polygon that crosses itself (a vertex dragged by a stray click) is left out alone: its
// 121 names it with the place in the end of the generation, with no box that would halt the
// run, every other object is written as without it, and the end counts it on its step's line
// and in the totals. The same for a coastline.
TEST_F(GenerationCommand, ASelfCrossingPolygonIsLeftOutAloneNamedAndCounted) {
  for (const char* f : {"OwnLines.txt", "LC.txt", "WC.txt"})
    fs::copy_file(std::string(VX_SOURCE_DIR "/resources/Resource/") + f, app_.File(std::string("Resource/") + f),
                  fs::copy_options::overwrite_existing);
  for (const char* tool : {"bglc.exe", "scasm.exe", "ResampleV11.exe", "tmfcompress.exe", "tmf2bgl.exe"}) {
    test::Install_Standin(app_, tool);
    test::Standin_Mode(app_, "copy-input", tool);
  }
  St.Language = "FR";
  const std::vector<test::Kind_Object> good = test::Objects_Of_Every_Kind();
  auto make = [&](const test::Kind_Object* bad, const test::Ring& pts) {
    test::Reset_Project();
    test::Set_Test_Calibration();
    St.Map_Width = St.Map_Height = 6400;
    for (std::size_t i = 0; i < good.size(); ++i) {
      T_Obj_Attr a = New_Object_Attr();
      good[i].kind(a);
      a.Text = good[i].text;
      St.Objects[test::Add_Object(good[i].pts, a)].Object_Id = static_cast<int32_t>(i) + 1;
    }
    if (bad) {
      T_Obj_Attr a = New_Object_Attr();
      bad->kind(a);
      a.Text = "Mal tracé";
      St.Objects[test::Add_Object(pts, a)].Object_Id = 99;
    }
    St.Object_Id_Counter = 99;
  };
  auto generate = [&](std::vector<std::string>& prompts) {
    test::Box_Keeper ui;
    uint32_t draw = 0;
    Vtp1_Set_Random([&draw] { return static_cast<double>(draw++ % 97) / 97; });
    Generation_Command(port_);
    Vtp1_Set_Random(nullptr);
    std::map<std::string, std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(app_.File("Out"))) {
      if (e.path().filename() == ".keep") continue;
      std::string bytes = test::Read_File(e.path().string()), kept;
      for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        end = end == std::string::npos ? bytes.size() : end + 1;
        if (bytes.compare(at, end - at, "Generated on ") != 0 &&
            std::string_view(bytes.data() + at, end - at).find("Generated on ") == std::string_view::npos)
          kept.append(bytes, at, end - at);
        at = end;
      }
      out[e.path().filename().string()] = kept;
    }
    prompts = ui.prompts;
    fs::remove_all(app_.File("Out"));
    fs::create_directories(app_.File("Out"));
    return out;
  };
  std::vector<std::string> prompts_without;
  make(nullptr, {});
  const std::map<std::string, std::string> without = generate(prompts_without);
  EXPECT_EQ(port_.end_text.find("laissé"), std::string::npos) << port_.end_text;
  // A figure eight far from the good objects, its sides crossing at (3050, 3050).
  const test::Ring eight{{3000, 3000}, {3100, 3100}, {3100, 3000}, {3000, 3100}};
  const test::Ring crossing_line{{3000, 3000}, {3100, 3100}, {3100, 3000}, {3000, 3100}, {2950, 3300}};
  struct Case {
    const char* name;
    std::size_t kind;
    test::Ring pts;
    const char* step;
  } cases[] = {{"a lake", 0, eight, "Polygones LWM"},
               {"a VTP1 polygon", 1, eight, "Polygones VTP1"},
               {"a VTP2 polygon", 2, eight, "Polygones VTP2"},
               {"a coastline", 3, crossing_line, "Polygones LWM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(&good[c.kind], c.pts);
    std::vector<std::string> prompts;
    const std::map<std::string, std::string> with = generate(prompts);
    EXPECT_EQ(prompts, prompts_without) << "a box was shown during the run";
    const std::string said = "\r\n(121) Un polygone ou une côte se croise lui-même.\r\n#99 Mal tracé" +
                             std::string(c.kind == 3 ? "\r\n" : "  ") + "Bmp pixel X:3050 Y:3050";
    EXPECT_TRUE(port_.end_text.ends_with(said)) << port_.end_text;
    EXPECT_EQ(with.size(), without.size());
    for (const auto& [name, bytes] : without) {
      auto found = with.find(name);
      ASSERT_NE(found, with.end()) << name << " not written";
      // The shore of a lake and the line of a coastline are drawn lines (Lake_9): a crossing
      // does not keep them from being written.
      if (name == "Lake_9.bgl" && (c.kind == 0 || c.kind == 3)) {
        EXPECT_NE(found->second, bytes) << "the drawn shore line is written";
        continue;
      }
      EXPECT_TRUE(found->second == bytes) << name << " differs from the generation without the polygon";
    }
    EXPECT_NE(port_.end_text.find(". Objets laissés de côté : 1.\r\n"), std::string::npos) << port_.end_text;
    EXPECT_NE(port_.end_text.find("\r\n" + std::string(c.step) + " : écrit "), std::string::npos) << port_.end_text;
    const std::size_t line = port_.end_text.find("\r\n" + std::string(c.step) + " : ");
    const std::size_t line_end = port_.end_text.find("\r\n", line + 2);
    EXPECT_NE(port_.end_text.substr(line, line_end - line).find(" ; 1 objet laissé de côté"), std::string::npos)
        << port_.end_text;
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
            (std::vector<std::vector<std::string>>{{App_Path("Vexmoria$_Excl.ASM"), test::Written_Beside(St.Bgl_Name_Excl)},
                                                   {App_Path("Vexmoria$_Poly_LWM.asm"), test::Written_Beside(app_.File("Out/Lake_3.bgl"))}}));
  EXPECT_EQ(test::Read_File(St.Bgl_Name_Excl), "stand-in output of " + App_Path("Vexmoria$_Excl.ASM") + "\n");
  EXPECT_EQ(port_.log, (std::vector<std::string>{"edit_leave", "redraw", "disable", "name:", "frame:show",
                                                 "name:" + St.Bgl_Name_Excl, "name:" + app_.File("Out/Lake_3.bgl"),
                                                 "name:Concave/convexe", "name:Découpe Lod8/13",
                                                 "name:" + app_.File("Out/Lake_3.bgl"), "name:Rivages",
                                                 "name:" + app_.File("Out/Lake_7.bgl"), "name:" + app_.File("Out/Lake_5.bgl"),
                                                 "name:Éclairages de nuit", "name:" + app_.File("Out/Lake_8.bgl"),
                                                 "name:Lignes VTP1", "frame:hide", "enable"}));
  EXPECT_EQ(ui_.pointer, Pointer_Default);
  EXPECT_FALSE(Generation_Running());
}

TEST_F(GenerationCommand, EveryGeneratorRunsAfterAFailedOne) {
  // A compiler that cannot be started (its interpreter is missing): the exclusions fail to
  // compile, the chain goes on.
  app_.Write("bglc.exe", "#!/no/such/interpreter\n");
  fs::permissions(app_.File("bglc.exe"), fs::perms::owner_all);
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

// The temporary outputs a generation killed under a tool left go at the next generation's
// start, in the output folder and in the folder an output's link leads to, before any tool
// runs; one of a process still running (this one) stays, as does any other name.
TEST_F(GenerationCommand, TheTemporaryOutputsOfAKilledGenerationGoAtTheNextStart) {
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  app_.Write("Elsewhere/Lake_3.bgl", "previous");
  fs::create_symlink(app_.File("Elsewhere/Lake_3.bgl"), app_.File("Out/Lake_3.bgl"));
  const std::string d = std::to_string(dead), own = std::to_string(::getpid());
  const std::vector<std::string> gone{"Out/vexmoria-out-" + d + "-1.bgl", "Out/vexmoria-out-" + d + "-2",
                                      "Elsewhere/vexmoria-out-" + d + "-3.bgl"};
  const std::vector<std::string> kept{"Out/vexmoria-out-" + own + "-4.bgl", "Out/vexmoria-out-" + d + "x-5.bgl",
                                      "Out/vexmoria-out--6.bgl", "Elsewhere/other.bgl"};
  for (const std::string& f : gone) Touch(f);
  for (const std::string& f : kept) Touch(f);
  Generation_Command_With(port_, {{"Lwm_Polygons_Generate", Record_First}});
  EXPECT_EQ(runs.size(), 1u);
  for (const std::string& f : gone) EXPECT_FALSE(Exists(f)) << f;
  for (const std::string& f : kept) EXPECT_TRUE(Exists(f)) << f;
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
