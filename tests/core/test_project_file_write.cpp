/*
 * These tests check that Project_File_Text renders the project in St as exact CRLF-terminated
 * records, and that Project_Save writes that text to disk or refuses and keeps the previous file.
 * Project_Save_Test builds the sample project and installs a recording progress frame for each
 * test. Pump_Probe takes the UI port's place and Save_Waiter takes the job waiter's place, and
 * each restores the previous one when destroyed. Save_Waiter holds a reference to a Pump_Probe, so
 * the probe must be constructed first and outlive it. At each job it records whether the save is
 * busy, whether the pointer is the hourglass and whether the frame is visible.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/text_file.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/job_runner.h"
#include "core/file_format.h"
#include "core/project_file.h"
#include "core/state.h"
#include "platform/ui/ui.h"
#include "tests/core/project_test_util.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

using test::Crlf_Lines;

// Concatenates n copies of s, and gives an empty string when n is zero or negative; for example,
// Repeat("  0", 3) gives "  0  0  0".
std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// These are the nine lines of the blank object, which leads the object records even in an empty
// project: two quoted texts, a numeric line of 24 zeros (one "0" plus 23 repeats of "  0"), then
// six quoted texture names.
std::vector<std::string> Empty_Object_Block() {
  return {"      \"\"", "      \"\"", "       0" + Repeat("  0", 23), "     \"\"", "     \"\"", "     \"\"",
          "     \"\"", "     \"\"", "     \"\""};
}

TEST(Project_File_Text, EmptyProjectIsTheFixedRecordsTheBlankObjectAndEmptyCounts) {
  test::Temp_App_Dir app;
  // Clears the arrays left by earlier tests, so that only the fixed records, the blank object and
  // zero counts remain.
  Project_Arrays_Reset();
  std::vector<std::string> lines = {
      "0000 V4.0  (4.10) 08/07/2003 14:05:09 /p/new.LWM",
      "0002         ",
      "0010 " + Repeat("  0", 12),
      "0017  0  0",
      "0018 \"\"",
      "0019 \"\"",
      "0020 \"\"",
      "0021  0  0",
      "0030 \"\"",
      "0031 \"\"",
      "0040 " + Repeat("  0", 16),
      "0060  0  0  0  0  0  0  0  0",
      "0061  0  0",
      "0062  0  0  0",
      "0063  0  0  0",
      "0100  1  0  0",
  };
  for (const std::string& l : Empty_Object_Block()) lines.push_back(l);
  for (const char* l : {"0120  0", "0140  0", "0150  0", "0160  0", "0170  0", "0180  0", "0200  2  0  0", "End"})
    lines.push_back(l);

  std::string text, problem;
  // An empty origin leaves the "0002" record as the bare tag padded with blanks, with no "issu de"
  // suffix.
  ASSERT_TRUE(Project_File_Text("/p/new.LWM", "", test::Sample_Date(), text, problem)) << problem;
  EXPECT_EQ(text, Crlf_Lines(lines));
}

// This is the golden text of the project built by Make_Sample_Project. The header and origin lines
// are parameters, so a plain save and a Save As can compare against the same body.
std::vector<std::string> Sample_Project_Lines(const std::string& header, const std::string& origin) {
  std::vector<std::string> lines = {
      header,
      origin,
      "0010   48.906  2.1842  48.6899  2.5079  48.9  2.2  48.7  2.5  48.9111328125  2.1826171875  48.6804  2.5195",
      "0017  1  0",
      "0018 \"/raw\"",
      "0019 \"/out/class\"",
      "0020 \"/maps/carte 1.bmp\"",
      "0021  4000  3000",
      "0030 \"Test.bgl\"",
      "0031 \"TestExcl.bgl\"",
      "0040   116  388  117  389  3  30  31  10  2  116  29  388  0  118  11  389",
      "0060  100  120  3900  2880 -35.25 -4.5  4012.125  3020",
      "0061  1  1",
      "0062  4  2  2",
      "0063  1  12.5  1",
      "0100  3  3  5",
  };
  for (const std::string& l : Empty_Object_Block()) lines.push_back(l);
  // The object text carries a UTF-8 é, so the expected text is in UTF-8 here; the saved file is
  // converted to Windows-1252 in Expected.
  for (const char* l : {
           "      \"Route d'Orl\xc3\xa9" "ans\"",
           "      \"ABC_1\"",
           "       1  3  152.5  0  0  1024  64  0  1  8  0  0  0  135  7 -3.75  0  1  16  0  0  0  1  1",
           "     \"tex0.bmp\"", "     \"\"", "     \"\"", "     \"\"", "     \"\"", "     \"\"",
           // the chain order 4 -> 2 -> 5, not the slot order
           "       1200.5  800", "      -12.25  .125", "       3999  2999.75",
           "      \"  leading blanks\"",
           "      \"\"",
           "       3  0 -9999  1  1 -1  12  2  0  63  2  2  1  254  63  .5  1  0  5  1  1  1  0  0",
           "     \"\"", "     \"\"", "     \"\"", "     \"\"", "     \"\"", "     \"last.bmp\"",
           "0120  1",
           "      -9999  2  5  31  400  117  1  0  2  1  1  253  7",
           "     \"", "     \"", "     \"herbe.bmp", "     \"", "     \"", "     \"",
           "     \"note with  two blanks ",
           "0140  1",
           "       401  118  0  7",
       })
    lines.push_back(l);
  // Writes 101 flag lines, one for each index from 0 to 100: "1" at indices 4, 8, 16, 31, 32 and
  // 100, and "0" at every other index.
  for (int k = 0; k <= 100; ++k) {
    bool excluded = k == 4 || k == 8 || k == 16 || k == 31 || k == 32 || k == 100;
    lines.push_back(excluded ? "      1" : "      0");
  }
  for (const char* l : {
           "0150  1",
           "       35.25  1  401  118",
           "0160  2",
           "      388  116  31  3  0",
           "      389  117  1  2  135",
           "0170  1",
           "      389  117  2  2  254",
           "0180  1",
           "      \"photo.bmp\"", "      \"\"", "      \"\"", "      \"\"", "      \"\"", "      \"hiver.bmp\"",
           "       2  10.5  20  265.5  147  256  128",
           "0200  3  1  2",
           "      120.5  300  400",
           "     -3.25  .75  2000",
           "End",
       })
    lines.push_back(l);
  return lines;
}

TEST(Project_File_Text, SmallFullProjectGoldenBytes) {
  test::Temp_App_Dir app;
  test::Make_Sample_Project("/p/sample.LWM");
  std::string text, problem;
  ASSERT_TRUE(Project_File_Text("/p/sample.LWM", "", test::Sample_Date(), text, problem)) << problem;
  EXPECT_EQ(text, Crlf_Lines(Sample_Project_Lines("0000 V4.0  (4.10) 08/07/2003 14:05:09 /p/sample.LWM",
                                                  "0002         ")));
}

// In a Save As, the header names the new target and the "0002" record adds " issu de " plus the
// file the project was read from.
TEST(Project_File_Text, SaveAsNamesTheProjectItComesFrom) {
  test::Temp_App_Dir app;
  test::Make_Sample_Project("/p/sample.LWM");
  std::string text, problem;
  ASSERT_TRUE(Project_File_Text("/q/copy.LWM", "/p/sample.LWM", test::Sample_Date(), text, problem));
  EXPECT_EQ(text, Crlf_Lines(Sample_Project_Lines("0000 V4.0  (4.10) 08/07/2003 14:05:09 /q/copy.LWM",
                                                  "0002          issu de /p/sample.LWM")));
}

// Records what a save does at each pump: whether it marked itself busy and the pointer.
class Pump_Probe final : public Ui_Port {
 public:
  // Becomes the current UI port and keeps the one it replaced, so that nested probes unwind in the
  // reverse order of their construction.
  Pump_Probe() { previous_ = Set_Ui(this); }
  ~Pump_Probe() override { Set_Ui(previous_); }
  // Keeps each prompt for later checks and always answers IDOK.
  int Message_Box(const std::string& prompt, int, const std::string&) override {
    boxes.push_back(prompt);
    return IDOK;
  }
  // Every file dialog reports a cancel.
  bool File_Dialog(File_Dialog_Request&) override { return false; }
  // Keeps only the last shape set, so after the save it shows whether the pointer was put back.
  void Set_Screen_Pointer(int shape) override { pointer = shape; }
  std::vector<std::string> boxes;
  int pointer = Pointer_Default;

 private:
  Ui_Port* previous_ = nullptr;
};

class Project_Save_Test : public ::testing::Test {
 protected:
  // The progress recorder is installed before the sample project is built, so every progress call
  // the save makes is logged.
  void SetUp() override {
    Set_Main_Progress(&progress);
    path = app.File("sample.LWM");
    test::Make_Sample_Project(path);
  }
  // Removes the recorder from the main progress, so no later test reports into this fixture's
  // destroyed object.
  void TearDown() override { Set_Main_Progress(nullptr); }
  // Builds the text from St.Save_Date, which the save has just set, so call this only after
  // Project_Save. It converts to Windows-1252 and returns a fixed mismatch string when the text
  // cannot be converted.
  std::string Expected(const std::string& target, const std::string& origin) {
    std::string text, problem;
    EXPECT_TRUE(Project_File_Text(target, origin, St.Save_Date, text, problem)) << problem;
    // On disk the file is Windows-1252.
    return Utf8_To_Cp1252(text).value_or("not Windows-1252");
  }
  test::Temp_App_Dir app;
  test::Recording_Progress progress;
  std::string path;
};

// Records each job a save waits for (a job's work runs on a thread of its own): its title,
// whether the save marked itself busy with the hourglass, and whether its frame showed.
class Save_Waiter final : public Job_Waiter {
 public:
  Save_Waiter(Pump_Probe& ui, test::Recording_Progress& progress) : ui_(ui), progress_(progress) {
    previous_ = Set_Job_Waiter(this);
  }
  ~Save_Waiter() override { Set_Job_Waiter(previous_); }
  // Waits for the job to end before sampling the state. The recorded entry therefore shows what
  // holds while the save is still waiting, before it clears the busy mark or resets the pointer.
  void Wait(Job& job) override {
    job.Wait();
    waits.push_back(job.Title() + (Long_Operation_Running() ? " busy" : " idle") +
                    (ui_.pointer == Pointer_Hourglass ? "+hourglass" : "") +
                    (progress_.visible ? " shown" : " unshown"));
  }
  std::vector<std::string> waits;

 private:
  Pump_Probe& ui_;
  test::Recording_Progress& progress_;
  Job_Waiter* previous_ = nullptr;
};

// The save's writing, and its flushing to the disk, run as jobs off the window's thread, in
// the progress frame, with the pointer an hourglass: the window keeps painting, however slow
// the disk.
TEST_F(Project_Save_Test, WritesTheFileShowsProgressAndWaitsForTheDiskOffTheWindowsThread) {
  Pump_Probe ui;
  Save_Waiter waiter(ui, progress);
  St.Language = "FR";
  std::time_t before = std::time(nullptr);
  // Mode 0 is a plain save: it writes St.Project_File and ignores the path argument.
  ASSERT_TRUE(Project_Save(0, "/ignored/by/a/plain/save"));
  EXPECT_GE(St.Save_Date, before);
  EXPECT_LE(St.Save_Date, std::time(nullptr));
  EXPECT_EQ(test::Read_File(path), Expected(path, ""));
  // There are two waits, one for the writing job and one for the flush. Both must find the save
  // busy, the hourglass shown and the frame visible.
  EXPECT_EQ(waiter.waits, (std::vector<std::string>{"Save busy+hourglass shown", "Save busy+hourglass shown"}));
  // The French title "Enregistrement" comes from St.Language being "FR". The frame is shown,
  // repainted and hidden once around each of the two jobs.
  EXPECT_EQ(progress.log, (std::vector<std::string>{"title:Enregistrement", "percent:0%", "count:", "show", "repaint",
                                                    "hide", "show", "repaint", "hide"}));
  EXPECT_EQ(ui.pointer, Pointer_Default);
  EXPECT_FALSE(Long_Operation_Running());
  EXPECT_TRUE(ui.boxes.empty());
  // Nothing left beside it but the saves' lock file, which stays.
  std::vector<std::string> files;
  for (auto& e : std::filesystem::directory_iterator(app.Path()))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  // No temporary file may remain after a save; only the project file and its lock file are there.
  EXPECT_EQ(files, (std::vector<std::string>{path, Save_Lock_Path(path)}));
}

TEST_F(Project_Save_Test, HeaderCarriesTheSaveDateInItsFixedForm) {
  test::Scripted_Ui ui;
  ASSERT_TRUE(Project_Save(0, ""));
  std::string text = test::Read_File(path);
  std::string first = text.substr(0, text.find("\r\n"));
  // "0000 V4.0  (4.10) dd/mm/yyyy hh:mm:ss <path>"
  const std::string form = "0000 V4.0  (4.10) 99/99/9999 99:99:99 ";
  // Only the shape of the header is checked: the date and time vary, so their digit positions are
  // matched against '9' in the form.
  ASSERT_EQ(first.size(), form.size() + path.size()) << first;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (form[i] == '9')
      EXPECT_TRUE(first[i] >= '0' && first[i] <= '9') << first;
    else
      EXPECT_EQ(first[i], form[i]) << first;
  }
  EXPECT_EQ(first.substr(form.size()), path);
}

TEST_F(Project_Save_Test, SaveAsWritesACopyAndKeepsTheOpenProject) {
  test::Scripted_Ui ui;
  std::string copy = app.File("copy.LWM");
  // Mode 1 is Save As: only the copy is written, and it records the open project's path as its
  // origin.
  ASSERT_TRUE(Project_Save(1, copy));
  EXPECT_EQ(test::Read_File(copy), Expected(copy, path));
  // The open project's own file is not written by a Save As, and St.Project_File still names it.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(St.Project_File, path);
}

TEST_F(Project_Save_Test, SaveAsOntoTheOpenFileIsRefusedButLetterCaseCounts) {
  test::Scripted_Ui ui;
  ui.Answer(IDOK);
  // A Save As onto the open project's path fails with message 14. The answer to the box is kept in
  // St.Msg_Answer, and no progress is ever shown.
  EXPECT_FALSE(Project_Save(1, path));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].Prompt.find("(14)"), std::string::npos);
  EXPECT_EQ(St.Msg_Answer, IDOK);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(progress.log.empty());

  // The same name in other letter case counts as a different file, so this Save As succeeds.
  std::string other_case = app.File("SAMPLE.LWM");
  EXPECT_TRUE(Project_Save(1, other_case));
  EXPECT_TRUE(std::filesystem::exists(other_case));
}

TEST_F(Project_Save_Test, NoOpenProjectWritesNothingAndShowsNothing) {
  test::Scripted_Ui ui;
  // With no project open, the save fails at once: no file and no progress frame.
  St.Project_Is_Open = 0;
  EXPECT_FALSE(Project_Save(0, ""));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(progress.log.empty());
}

TEST_F(Project_Save_Test, AFailedWriteKeepsThePreviousFileAndNamesIt) {
  // The disk fills up while the new file is written.
  std::string target = app.File("blocked.LWM");
  {
    std::ofstream(target, std::ios::binary) << "previous";
  }
  St.Project_File = target;
  Project_File_Stamp() = File_Stamp_Of(target);  // as this program read it
  std::time_t before = St.Save_Date = 12345;
  test::Scripted_Ui ui;
  ui.Answer(IDOK);
  {
    // File_Size_Limit(4) caps the bytes that can be written while it is in scope, so the new file
    // cannot be completed.
    test::File_Size_Limit full(4);  // the disk fills up during the write
    EXPECT_FALSE(Project_Save(0, ""));
  }
  EXPECT_EQ(test::Read_File(target), "previous");
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].Prompt.find("(35)"), std::string::npos);
  EXPECT_NE(ui.boxes[0].Prompt.find(target), std::string::npos);
  // A failed save puts back the save date it had before (12345 here). It also hides the frame and
  // resets the pointer.
  EXPECT_EQ(St.Save_Date, before);
  EXPECT_EQ(progress.log.back(), "hide");
  EXPECT_EQ(ui.pointer, Pointer_Default);
}

// A file the user made read-only is not replaced, by a save or by a Save As onto it.
TEST_F(Project_Save_Test, AReadOnlyFileIsNotReplaced) {
  const std::string other = app.File("other.LWM");
  // Mode 0 saves onto the open file itself. Mode 1 is a Save As onto another read-only file.
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    const std::string target = mode == 1 ? other : path;
    std::ofstream(target, std::ios::binary) << "previous";
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    Project_File_Stamp() = File_Stamp_Of(path);  // as this program read it
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    EXPECT_FALSE(Project_Save(static_cast<int16_t>(mode), other));
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The message begins with its number "(35)", and the reason follows the file's path after a
    // CRLF.
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(35)");
    EXPECT_NE(ui.boxes[0].Prompt.find(target + "\r\nle fichier est en lecture seule"), std::string::npos)
        << ui.boxes[0].Prompt;
    EXPECT_EQ(test::Read_File(target), "previous");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The file's permission bits are still 0444, so the save neither replaced the file nor changed
    // its mode.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
  }
}

TEST_F(Project_Save_Test, ATextTheFormatCannotHoldIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    void (*spoil)();
    const char* shows;
  } cases[] = {
      {"quote in an object text", [] { St.Objects[2].Attr.Text = "say \"hi\""; }, "say \"hi\""},
      {"line feed in a texture", [] { St.Objects[3].Attr.Textures[1] = "a\nb"; }, "a\nb"},
      {"carriage return in a nesting code", [] { St.Objects[2].Attr.Imbrication = "AB\r_1"; }, "AB\r_1"},
      {"quote in an LOD area note", [] { St.Lod_Areas[1].Texte = "x\"y"; }, "x\"y"},
      {"quote in a season texture", [] { St.Images[2].Season_Textures[0] = "\""; }, "\""},
      {"line feed in the map path", [] { St.Map_Bitmap = "/m\n.bmp"; }, "/m\n.bmp"},
      {"line feed in the file name", [] { St.Project_File += "\n"; }, ".LWM\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The project is rebuilt on each pass, so only one spoiled text is in effect at a time.
    test::Make_Sample_Project(path);
    c.spoil();
    // The target is read after the spoil, so in the file-name case the "previous" file is made at
    // the name ending in a line feed.
    std::string target = St.Project_File;
    {
      std::ofstream(target, std::ios::binary) << "previous";
    }
    Project_File_Stamp() = File_Stamp_Of(target);  // as this program read it
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    EXPECT_FALSE(Project_Save(0, ""));
    EXPECT_EQ(test::Read_File(target), "previous");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].Prompt.find("(36)"), std::string::npos);
    // Message 36 must quote the exact text that the format cannot hold.
    EXPECT_NE(ui.boxes[0].Prompt.find(c.shows), std::string::npos) << ui.boxes[0].Prompt;
  }
  // A deleted placed image is not written, so its texts do not matter.
  test::Make_Sample_Project(path);
  St.Images[1].Texture_File = "\"";
  Project_File_Stamp() = File_Stamp_Of(path);  // as this program read it
  test::Scripted_Ui ui;
  EXPECT_TRUE(Project_Save(0, ""));
}

TEST_F(Project_Save_Test, ABrokenPointChainFailsTheSaveInsteadOfLoopingOrWritingNonsense) {
  struct Case {
    const char* name;
    void (*spoil)();
  } cases[] = {
      {"cycle back to the first point", [] { St.Points[2].Next = 4; St.Objects[2].Point_Count = 5; }},
      {"more points than slots", [] { St.Points[2].Next = 4; St.Objects[2].Point_Count = 1000000; }},
      {"chain ends early", [] { St.Points[2].Next = 0; }},
      {"next beyond the used slots", [] { St.Points[2].Next = 6; }},
      {"last point reached too soon", [] { St.Objects[2].Last_Point = 2; }},
      {"first point missing", [] { St.Objects[2].First_Point = 0; }},
      {"count too small", [] { St.Objects[2].Point_Count = 2; }},
      {"count negative", [] { St.Objects[3].Point_Count = -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Make_Sample_Project(path);
    {
      std::ofstream(path, std::ios::binary) << "previous";
    }
    Project_File_Stamp() = File_Stamp_Of(path);  // as this program read it
    // The spoil comes after the previous file and its stamp are in place, so only the point chain
    // differs from a normal save.
    c.spoil();
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    EXPECT_FALSE(Project_Save(0, ""));
    EXPECT_EQ(test::Read_File(path), "previous");
    ASSERT_EQ(ui.boxes.size(), 1u);
    // A broken chain is reported as message 35 naming the file, the same message as a failed
    // write.
    EXPECT_NE(ui.boxes[0].Prompt.find("(35)"), std::string::npos);
    EXPECT_NE(ui.boxes[0].Prompt.find(path), std::string::npos);
  }
}

TEST_F(Project_Save_Test, WritesPointUsedAsTheSlotCountAndOnlyLiveImagesAndAltitudePoints) {
  test::Scripted_Ui ui;
  // Delete the middle vertex of object 2: its slot stays counted.
  St.Points[4].Next = 5;
  St.Points[5].Prev = 4;
  St.Objects[2].Point_Count = 2;
  St.Alt_Points[1].In_Use = 0;
  ASSERT_TRUE(Project_Save(0, ""));
  std::string text = test::Read_File(path);
  // The "0100" record still gives 5 used point slots, even though one point left the chain.
  EXPECT_NE(text.find("0100  3  3  5\r\n"), std::string::npos);
  // The object's own count, 2, is the one written.
  EXPECT_NE(text.find("       1  2  152.5 "), std::string::npos);
  EXPECT_NE(text.find("     \"\"\r\n       1200.5  800\r\n       3999  2999.75\r\n      \""), std::string::npos);
  // The unlinked point's coordinates are not written.
  EXPECT_EQ(text.find("-12.25"), std::string::npos);
  EXPECT_EQ(text.find("gone.bmp"), std::string::npos);
  // With altitude point 1 out of use, the "0200" record counts one written point, and only the
  // -3.25 point follows.
  EXPECT_NE(text.find("0200  3  1  1\r\n     -3.25  .75  2000\r\nEnd\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Message 35 says why in the chosen language, and a link's target is what gets saved.
TEST(Project_Save_Failure, TheReasonIsInTheChosenLanguage) {
  test::Temp_App_Dir app;
  const std::string path = app.File("sample.LWM");
  test::Make_Sample_Project(path);
  std::filesystem::create_directories(app.File("folder"));
  // A dangling link and a link to a folder are two targets that are not plain files.
  std::filesystem::create_symlink("nowhere.LWM", app.File("dangling.LWM"));
  std::filesystem::create_symlink("folder", app.File("to_folder.LWM"));
  struct Case {
    const char* language;
    const char* name;
    const char* reason;
  } cases[] = {
      {"FR", "dangling.LWM", "le lien ne mène à aucun fichier"},
      {"US", "dangling.LWM", "the link leads to no file"},
      {"FR", "to_folder.LWM", "ce n'est pas un fichier ordinaire"},
      {"US", "to_folder.LWM", "it is not a plain file"},
  };
  for (const Case& c : cases) {
    St.Language = c.language;
    St.Project_File = app.File(c.name);
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    EXPECT_FALSE(Project_Save(0, "")) << c.name;
    ASSERT_EQ(ui.boxes.size(), 1u);
    const std::string& p = ui.boxes[0].Prompt;
    // In English the message carries the number 535 instead of 35.
    EXPECT_NE(p.find(St.Language == "US" ? "(535)" : "(35)"), std::string::npos) << p;
    EXPECT_NE(p.find(app.File(c.name) + "\r\n" + c.reason), std::string::npos) << p;
    // A failed save through a link creates nothing at the link's target or inside the folder.
    EXPECT_FALSE(std::filesystem::exists(app.File("nowhere.LWM")));
    EXPECT_TRUE(std::filesystem::is_empty(app.File("folder")));
  }
  St.Language = "FR";
  // Through a link to a file the file is saved and the link stays.
  std::ofstream(path, std::ios::binary) << "old";
  std::filesystem::create_symlink("sample.LWM", app.File("link.LWM"));
  St.Project_File = app.File("link.LWM");
  Project_File_Stamp() = File_Stamp_Of(path);  // as this program read it
  test::Scripted_Ui ui;
  ASSERT_TRUE(Project_Save(0, ""));
  EXPECT_TRUE(std::filesystem::is_symlink(app.File("link.LWM")));
  EXPECT_NE(test::Read_File(path).find("0000 V4.0"), std::string::npos);
}

}  // namespace
}  // namespace vx
