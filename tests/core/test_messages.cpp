#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "core/messages.h"
#include "core/numbers.h"
#include "core/state.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

// A small message file of our own so that styles and texts are known to the test.
const char* kMessages =
    "[ERR]\r\n"
    "00030=48 00   Mauvaise version   \r\n"
    "00530=48 00 Bad version\r\n"
    "00020=32 04 Supprimer ?\r\n"
    "00040=64 00 Fait.\r\n"
    "00041=48 00\r\n"
    "00042=48 0\r\n"
    "00043=xx yy texte\r\n";

class MsgTest : public ::testing::Test {
 protected:
  void SetUp() override { app.Write("Resource/FicErr.txt", kMessages); }
  test::Temp_App_Dir app;
  test::Scripted_Ui ui;
};

TEST_F(MsgTest, FrenchAndEnglishRanges) {
  // One answer is queued for each box to be shown.
  ui.Answer(IDOK);
  ui.Answer(IDOK);
  // Msg returns the button the scripted UI answers with.
  EXPECT_EQ(Msg(30), IDOK);
  St.Language = "US";
  Msg(30);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].Prompt, "(30) Mauvaise version");
  EXPECT_EQ(ui.boxes[0].Title, "Erreur !!");
  EXPECT_EQ(ui.boxes[0].Flags, 48);
  EXPECT_EQ(ui.boxes[1].Prompt, "(530) Bad version");
  EXPECT_EQ(ui.boxes[1].Title, "Error !!");
}

// Lowercase "us" still gives the French entry.
TEST_F(MsgTest, LanguageTestIsExact) {
  St.Language = "us";
  ui.Answer(IDOK);
  Msg(30);
  EXPECT_EQ(ui.boxes[0].Prompt, "(30) Mauvaise version");
}

// Style "32 04" gives MB_ICONQUESTION (32) combined with MB_YESNO (4) and the title "Question ?",
// and the button pressed comes back from Msg.
TEST_F(MsgTest, QuestionReturnsTheButton) {
  ui.Answer(IDNO);
  EXPECT_EQ(Msg(20), IDNO);
  EXPECT_EQ(ui.boxes[0].Title, "Question ?");
  EXPECT_EQ(ui.boxes[0].Flags, MB_ICONQUESTION | MB_YESNO);
}

TEST_F(MsgTest, EntryShapes) {
  struct Case {
    int16_t n;
    const char* prompt;
    int flags;
    const char* title;
  } cases[] = {
      {40, "(40) Fait.", 64, "Information"},
      {41, "(41) ", 48, "Erreur !!"},  // exactly six characters after trimming: "48 00"+" " trimmed away
      {42, "(42) ", 48, "Erreur !!"},  // shorter than six characters: empty text
      {43, "(43) texte", 0, "Erreur !!"},
      {99, "(99) ????", 48, "Erreur !!"},
  };
  for (const Case& c : cases) {
    ui.Answer(IDOK);
    Msg(c.n);
    EXPECT_EQ(ui.boxes.back().Prompt, c.prompt) << c.n;
    EXPECT_EQ(ui.boxes.back().Flags, c.flags) << c.n;
    EXPECT_EQ(ui.boxes.back().Title, c.title) << c.n;
  }
}

// A named file that does not exist gives the same default as a missing entry.
TEST_F(MsgTest, MissingFileGivesTheDefaultEntry) {
  St.Msg_File = app.File("Resource/none.txt");
  ui.Answer(IDOK);
  Msg(31);
  EXPECT_EQ(ui.boxes[0].Prompt, "(31) ????");
  EXPECT_EQ(ui.boxes[0].Flags, 48);
}

// The entry after '=' is cut to 255 characters. Six of them are the style fields, so 249
// characters of text remain.
TEST_F(MsgTest, LongEntryIsCutAt255Characters) {
  app.Write("Resource/FicErr.txt", "[ERR]\r\n00050=48 00 " + std::string(300, 'x') + "\r\n");
  ui.Answer(IDOK);
  Msg(50);
  EXPECT_EQ(ui.boxes[0].Prompt, "(50) " + std::string(255 - 6, 'x'));
}

// The message file is kept between messages; every change to it is seen at the next one.
TEST_F(MsgTest, EachMessageSeesTheFileAsItIsThen) {
  // The steps run in order, and each one starts from the file left by the step before.
  const std::string file = app.File("Resource/FicErr.txt");
  const std::string other = app.File("Resource/Autre.txt");
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* prompt;
  } steps[] = {
      {"as set up", [] {}, "(30) Mauvaise version"},
      {"rewritten in place", [&] { app.Write("Resource/FicErr.txt", "[ERR]\r\n00030=48 00 Version refusée\r\n"); },
       "(30) Version refusée"},
      {"replaced by a file of the same size",
       [&] {
         // The new text is as long as the old one and rename swaps the file in place, so a check
         // on size alone would not see the change.
         app.Write("Resource/new.txt", "[ERR]\r\n00030=48 00 Version REFUSÉE\r\n");
         ASSERT_EQ(std::rename(app.File("Resource/new.txt").c_str(), file.c_str()), 0);
       },
       "(30) Version REFUSÉE"},
      {"another file named",
       [&] {
         app.Write("Resource/Autre.txt", "[ERR]\r\n00030=48 00 Autre fichier\r\n");
         // Pointing St.Msg_File at another file must switch the source at the next message.
         St.Msg_File = other;
       },
       "(30) Autre fichier"},
      {"back to the first", [&] { St.Msg_File = file; }, "(30) Version REFUSÉE"},
      {"removed", [&] { ASSERT_EQ(std::remove(file.c_str()), 0); }, "(30) ????"},
      {"made again", [&] { app.Write("Resource/FicErr.txt", kMessages); }, "(30) Mauvaise version"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    ui.Answer(IDOK);
    Msg(30);
    EXPECT_EQ(ui.boxes.back().Prompt, step.prompt);
  }
}

// The extra text follows the entry after a CR LF.
TEST_F(MsgTest, ExtraGoesOnTheNextLine) {
  ui.Answer(IDOK);
  Msg_Extra(30, "Bmp pixel X:10 Y:20");
  EXPECT_EQ(ui.boxes[0].Prompt, "(30) Mauvaise version\r\nBmp pixel X:10 Y:20");
}

TEST(Message_File, EveryNumberHasBothLanguages) {
  test::Temp_App_Dir app;  // copies the shipped message file
  test::Scripted_Ui ui;
  const int16_t numbers[] = {1,  6,  7,  9,   10,  12,  14,  16,  20,  23,  24,  30,  31,  32,  33,  34,
                             35, 36, 37, 101, 103, 107, 120, 121, 122, 124, 129, 130, 131, 132, 133, 145, 240};
  for (const char* lang : {"FR", "US"}) {
    St.Language = lang;
    for (int16_t n : numbers) {
      ui.Answer(IDOK);
      Msg(n);
      EXPECT_EQ(ui.boxes.back().Prompt.find("????"), std::string::npos) << lang << " " << n;
      EXPECT_GT(ui.boxes.back().Prompt.size(), 8u) << lang << " " << n;
    }
  }
  // Message 20 must stay a Yes/No question and return the button pressed.
  St.Language = "FR";
  ui.Answer(IDYES);
  EXPECT_EQ(Msg(20), IDYES);
  EXPECT_EQ(ui.boxes.back().Flags, MB_ICONQUESTION | MB_YESNO) << "message 20 is a Yes/No question";
}

// Every entry of the shipped message file shows whole, in both languages: its text is not
// cut by the entry buffer, and the longest value a caller adds after it (a path) follows it
// in full.
TEST(Message_File, EveryTextShowsWhole) {
  test::Temp_App_Dir app;  // copies the shipped message file
  test::Scripted_Ui ui;
  std::ifstream in(VX_SOURCE_DIR "/resources/Resource/FicErr.txt", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string extra(4095, 'p');  // a path as long as Linux allows
  int entries = 0;
  // Each line is parsed as Msg reads it: five digits then '=', the trimmed entry, and the text
  // after its six style characters, also trimmed.
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 6 || line[5] != '=' || line.find_first_not_of("0123456789") != 5) continue;
    const int key = std::stoi(line.substr(0, 5));
    const std::string entry = Trim(line.substr(6));
    const std::string text = entry.size() > 6 ? Trim(entry.substr(6)) : std::string();
    // Keys from 500 up are English entries and are shown through their number less 500.
    St.Language = key >= 500 ? "US" : "FR";
    const int16_t n = static_cast<int16_t>(key >= 500 ? key - 500 : key);
    const std::string whole = "(" + std::to_string(key) + ") " + text;
    ui.Answer(IDOK);
    Msg(n);
    EXPECT_EQ(ui.boxes.back().Prompt, whole) << "message " << key << " is cut";
    ui.Answer(IDOK);
    // The longest path a caller adds must follow the whole text, so neither one is cut.
    Msg_Extra(n, extra);
    EXPECT_EQ(ui.boxes.back().Prompt, whole + "\r\n" + extra) << "message " << key;
    ++entries;
  }
  St.Language = "FR";
  // Printing the count shows how many entries were covered; 100 or fewer means the parse missed
  // lines.
  std::printf("%d entries of the message file shown whole\n", entries);
  EXPECT_GT(entries, 100);
}

}  // namespace
}  // namespace vx
