/*
 * Checks the settings-file reader and writer, Profile_Get and Profile_Set, against files written
 * into a fresh temporary folder. The reads run from a table over one sample text, once with LF and
 * once with CRLF line ends. They cover case-insensitive section and key names, quote and blank
 * trimming, defaults and the buffer-size limit on the result. The writes run from a before/after
 * table of exact file bytes, and each result is then read back through Profile_Get, so the writer
 * is checked against the reader's rules. Further tests cover the file mode after a rewrite,
 * refused inputs, unwritable paths, successive writes and the file's text encoding.
 */
#include "platform/profile.h"

#include "test_support.h"

#include <sys/stat.h>

namespace vx {
namespace {

using test::Read_Text;
using test::Temp_Dir;
using test::Write_Text;

// Copies the text with every LF replaced by eol, so one sample serves both line-end styles; for
// example "a\nb" with "\r\n" gives "a\r\nb". Every other character, including a CR already there,
// passes through unchanged.
std::string With_Line_End(const std::string& lf_text, const std::string& eol)
{
  std::string out;
  for (char c : lf_text) {
    if (c == '\n') {
      out += eol;
    } else {
      out += c;
    }
  }
  return out;
}

// Each line probes one parsing rule that Get_Cases relies on: padding and quotes around values, a
// key without '=', a commented key, a second key differing only in case, and a second section
// header differing only in case. The trailing blanks and tabs are part of what is tested.
const char* const Sample =
    "; settings of the designer\n"
    "[Vexmoria]\n"
    "Language = \"US\"  \n"
    "DirFS=  C:\\Games\\FS2002\\ \n"
    "Quoted='single'\n"
    "Mixed=\"abc'\n"
    "Inner=a \"b\" c\n"
    "Tabbed=\t x y\t\n"
    "Empty=\n"
    "Dup=first\n"
    "dup=second\n"
    "NoEquals\n"
    ";Commented=yes\n"
    "[vexmoria]\n"
    "Late=value\n"
    "[Other]\n"
    "Language=DE\n";

// One lookup; expected is the whole string Profile_Get must return for that section, key, default
// and buffer size.
struct Get_Case {
  const char* section;
  const char* key;
  const char* def;
  // As the cases show, a size n keeps at most n-1 characters, like a C buffer that holds its
  // terminating zero: 5 cuts DirFS to "C:\G", 1 gives "", and 0 sets no limit. The cut applies to
  // the default too, so "abcdef" with 4 gives "abc".
  std::size_t buf_size;
  const char* expected;
};

// Quotes are stripped only when both ends match ('single'); mismatched or inner quotes stay as
// written. Blanks and tabs around a value are trimmed, and an empty value wins over the default.
// Of duplicate keys and of duplicate sections, compared without regard to case, only the first is
// seen.
const Get_Case Get_Cases[] = {
    {"Vexmoria", "Language", "FR", 256, "US"},
    {"VEXMORIA", "language", "FR", 256, "US"},
    {"Vexmoria", "DirFS", "", 256, "C:\\Games\\FS2002\\"},
    {"Vexmoria", "Quoted", "", 256, "single"},
    {"Vexmoria", "Mixed", "", 256, "\"abc'"},
    {"Vexmoria", "Inner", "", 256, "a \"b\" c"},
    {"Vexmoria", "Tabbed", "", 256, "x y"},
    {"Vexmoria", "Empty", "dflt", 256, ""},
    {"Vexmoria", "Dup", "", 256, "first"},
    {"Vexmoria", "Missing", "dflt", 256, "dflt"},
    {"Vexmoria", "NoEquals", "dflt", 256, "dflt"},
    {"Vexmoria", "Commented", "dflt", 256, "dflt"},
    {"Vexmoria", ";Commented", "dflt", 256, "dflt"},
    {"Vexmoria", "Late", "dflt", 256, "dflt"},  // only the first section of a name counts
    {"other", "LANGUAGE", "FR", 256, "DE"},
    {"Nowhere", "Language", "FR", 256, "FR"},
    {"Vexmoria", "DirFS", "", 5, "C:\\G"},
    {"Vexmoria", "DirFS", "", 1, ""},
    {"Vexmoria", "DirFS", "", 0, "C:\\Games\\FS2002\\"},
    {"Vexmoria", "Quoted", "", 4, "sin"},
    {"Vexmoria", "Missing", "abcdef", 4, "abc"},
};

// The parameter is the line-end string the sample is written with.
class Profile_Get_Test : public ::testing::TestWithParam<const char*> {};

TEST_P(Profile_Get_Test, Table)
{
  Temp_Dir dir;
  std::string file = dir / "Vexmoria.Ini";
  Write_Text(file, With_Line_End(Sample, GetParam()));
  for (const Get_Case& c : Get_Cases) {
    EXPECT_EQ(Profile_Get(file, c.section, c.key, c.def, c.buf_size), c.expected)
        << "[" << c.section << "] " << c.key << " buf " << c.buf_size;
  }
}

// Runs the table twice and names the runs LF and CRLF after the parameter.
INSTANTIATE_TEST_SUITE_P(Line_Ends, Profile_Get_Test, ::testing::Values("\n", "\r\n"),
                         [](const auto& info) { return std::string(info.param) == "\n" ? "LF" : "CRLF"; });

TEST(Profile_Get, MissingFileOrFolderGivesDefault)
{
  Temp_Dir dir;
  EXPECT_EQ(Profile_Get(dir / "none.ini", "S", "k", "default", 256), "default");
  // A path naming a folder also gives the default, cut to the buffer size: 3 keeps "de".
  EXPECT_EQ(Profile_Get(dir.Path(), "S", "k", "default", 3), "de");
}

TEST(Profile_Get, KeysBeforeAnySectionAreIgnored)
{
  Temp_Dir dir;
  std::string file = dir / "a.ini";
  Write_Text(file, "k=orphan\n[S]\nother=1\n");
  // The key above the first header belongs to no section, so neither S nor an empty section name
  // finds it.
  EXPECT_EQ(Profile_Get(file, "S", "k", "dflt", 0), "dflt");
  EXPECT_EQ(Profile_Get(file, "", "k", "dflt", 0), "dflt");
}

// before and after are exact file bytes, so line ends, blank lines and comments must come out byte
// for byte.
struct Set_Case {
  const char* name;
  const char* before; // nullptr: no file
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

// An existing key keeps its place and its padding, but its name is rewritten in the case given (k1
// becomes K1). A new key goes after the last key line of its section, past comments between keys
// and ahead of blank lines and the next header. A new section is appended after one blank line
// unless the file already ends in one. The file's line-end style is kept, a missing or empty file
// gets CRLF, and a missing final line end is added only when a line is appended.
const Set_Case Set_Cases[] = {
    {"replace_in_place_keeps_other_lines",
     "; top\r\n[A]\r\nk1=old\r\nK2 = x\r\n\r\n[B]\r\nk1=b\r\n", "a", "K1", "new",
     "; top\r\n[A]\r\nK1=new\r\nK2 = x\r\n\r\n[B]\r\nk1=b\r\n"},
    {"new_key_after_last_key_of_section",
     "; top\r\n[A]\r\nk1=old\r\n; note\r\nK2 = x\r\n\r\n[B]\r\nk1=b\r\n", "A", "k3", "v",
     "; top\r\n[A]\r\nk1=old\r\n; note\r\nK2 = x\r\nk3=v\r\n\r\n[B]\r\nk1=b\r\n"},
    {"new_key_in_empty_section", "[A]\r\n[B]\r\nx=1\r\n", "A", "k", "v", "[A]\r\nk=v\r\n[B]\r\nx=1\r\n"},
    {"new_section_appended", "[A]\r\nk=1\r\n", "C", "k", "v", "[A]\r\nk=1\r\n\r\n[C]\r\nk=v\r\n"},
    {"new_section_after_blank_line", "[A]\r\nk=1\r\n\r\n", "C", "k", "v", "[A]\r\nk=1\r\n\r\n[C]\r\nk=v\r\n"},
    {"lf_file_stays_lf", "[A]\nk=1\n; c\n", "A", "k", "2", "[A]\nk=2\n; c\n"},
    {"lf_new_section", "[A]\nk=1\n", "B", "k", "2", "[A]\nk=1\n\n[B]\nk=2\n"},
    {"no_final_line_end", "[A]\nk=1", "A", "k2", "2", "[A]\nk=1\nk2=2\n"},
    {"replace_last_line_without_end", "[A]\nk=1", "A", "K", "2", "[A]\nK=2"},
    {"first_of_duplicate_sections", "[A]\nx=1\n[a]\nk=1\n", "A", "k", "2", "[A]\nx=1\nk=2\n[a]\nk=1\n"},
    {"first_of_duplicate_keys", "[A]\nk=1\nk=2\n", "A", "k", "3", "[A]\nk=3\nk=2\n"},
    {"commented_key_not_replaced", "[A]\n;k=1\n", "A", "k", "2", "[A]\n;k=1\nk=2\n"},
    {"empty_value", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
    {"new_file_is_crlf", nullptr, "Vexmoria", "DirFS", "C:\\FS\\", "[Vexmoria]\r\nDirFS=C:\\FS\\\r\n"},
    {"empty_file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
};

// Lets googletest name a failing parameter by its case name instead of printing its raw bytes.
void PrintTo(const Set_Case& c, std::ostream* os)
{
  *os << c.name;
}

class Profile_Set_Test : public ::testing::TestWithParam<Set_Case> {};

TEST_P(Profile_Set_Test, Table)
{
  const Set_Case& c = GetParam();
  Temp_Dir dir;
  std::string file = dir / "p.ini";
  if (c.before) Write_Text(file, c.before);
  ASSERT_TRUE(Profile_Set(file, c.section, c.key, c.value));
  EXPECT_EQ(Read_Text(file), c.after);
  // Reads back with no buffer limit, so whatever the writer produced must parse to exactly the
  // value set.
  EXPECT_EQ(Profile_Get(file, c.section, c.key, "<none>", 0), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, Profile_Set_Test, ::testing::ValuesIn(Set_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Profile_Set, KeepsFileModeAndLeavesNoTemporaryFile)
{
  Temp_Dir dir;
  std::string file = dir / "p.ini";
  Write_Text(file, "[A]\nk=1\n");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(Profile_Set(file, "A", "k", "2"));
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Masks to the permission and special bits; the rewritten file must carry over the mode set just
  // before.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Only the settings file may remain in the folder, so anything created during the save must be
  // gone.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(Profile_Set, RefusesWhatCannotBeReadBackAndKeepsTheFile)
{
  Temp_Dir dir;
  std::string file = dir / "p.ini";
  const std::string before = "[A]\nk=1\n";
  Write_Text(file, before);
  struct Bad {
    const char* section;
    const char* key;
    const char* value;
  };
  // None of these would read back as written: a line end inside a value or key, '=' in a key, ']'
  // in a section, an empty key or section, or a key starting with ';' that a read takes for a
  // comment. Each must fail before the file is touched.
  const Bad bad[] = {
      {"A", "k", "two\nlines"}, {"A", "k", "cr\rvalue"}, {"A", "k=x", "v"}, {"A]", "k", "v"},
      {"A", "", "v"},           {"", "k", "v"},          {"A", "k\n", "v"}, {"A", ";k", "v"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(Profile_Set(file, b.section, b.key, b.value)) << b.section << " " << b.key << " " << b.value;
  }
  EXPECT_EQ(Read_Text(file), before);
}

TEST(Profile_Set, FailsWhenTheFileCannotBeWritten)
{
  Temp_Dir dir;
  // Both a missing parent folder and a path that is itself a folder must fail, and the folder must
  // still be a folder afterwards.
  EXPECT_FALSE(Profile_Set(dir / "no/such/folder/p.ini", "A", "k", "v"));
  std::filesystem::create_directory(dir / "folder.ini");
  EXPECT_FALSE(Profile_Set(dir / "folder.ini", "A", "k", "v"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.ini"));
}

TEST(Profile_Set, SuccessiveWritesBuildTheSettingsFile)
{
  Temp_Dir dir;
  std::string file = dir / "Vexmoria.Ini";
  // Four writes build the file from nothing in CRLF. The fifth uses names in other case: it
  // replaces DerApt2 in place with an empty value and spells the key derapt2, while the header
  // keeps its first spelling.
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(Profile_Set(file, "Vexmoria", "DerApt" + std::to_string(i), "/p/" + std::to_string(i)));
  }
  ASSERT_TRUE(Profile_Set(file, "VEXMORIA", "derapt2", ""));
  EXPECT_EQ(Read_Text(file), "[Vexmoria]\r\nDerApt1=/p/1\r\nderapt2=\r\nDerApt3=/p/3\r\nDerApt4=/p/4\r\n");
}

// Settings files written by the Windows program are Windows-1252; values come out as UTF-8
// and a write keeps the file's own encoding.
TEST(Profile, EncodingOfTheFileIsKept)
{
  Temp_Dir dir;
  // Each case writes key B after an existing key A. A file whose non-ASCII bytes are UTF-8 stays
  // UTF-8, and a plain ASCII file takes Windows-1252. A value that Windows-1252 cannot hold turns
  // a Windows-1252 file into UTF-8, rewriting its old text as well. A byte-order mark stays in
  // front.
  struct Case {
    const char* name;
    std::string before;      // bytes on disk
    std::string value;       // UTF-8 value written
    std::string after;       // bytes on disk afterwards
  } cases[] = {
      {"Windows-1252 stays so", "[V]\r\nA=caf\xe9\r\n", "\xc5\x93uvre", "[V]\r\nA=caf\xe9\r\nB=\x9cuvre\r\n"},
      {"UTF-8 stays so", "[V]\r\nA=caf\xc3\xa9\r\n", "\xc5\x93uvre", "[V]\r\nA=caf\xc3\xa9\r\nB=\xc5\x93uvre\r\n"},
      {"ASCII takes Windows-1252", "[V]\r\nA=cafe\r\n", "\xc3\xa9t\xc3\xa9", "[V]\r\nA=cafe\r\nB=\xe9t\xe9\r\n"},
      {"what Windows-1252 has not goes UTF-8", "[V]\r\nA=caf\xe9\r\n", "\xce\xa9",
       "[V]\r\nA=caf\xc3\xa9\r\nB=\xce\xa9\r\n"},
      {"a byte-order mark is read past and kept", "\xef\xbb\xbf[V]\r\nA=caf\xc3\xa9\r\n", "\xc5\x93uvre",
       "\xef\xbb\xbf[V]\r\nA=caf\xc3\xa9\r\nB=\xc5\x93uvre\r\n"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "Vexmoria.Ini";
    Write_Text(path, c.before);
    // The fourth character differs between cases (a plain e in the ASCII one), so only the first
    // three are compared; this still shows A is found in every encoding and past a byte-order
    // mark.
    EXPECT_EQ(Profile_Get(path, "V", "A", "", 0).substr(0, 3), "caf") << c.name;
    ASSERT_TRUE(Profile_Set(path, "V", "B", c.value)) << c.name;
    EXPECT_EQ(Read_Text(path), c.after) << c.name;
    EXPECT_EQ(Profile_Get(path, "V", "B", "", 0), c.value) << c.name;
  }
  Write_Text(dir / "old.ini", "[V]\r\nA=caf\xe9\r\n");
  // A Windows-1252 file that is only read still yields its value as UTF-8.
  EXPECT_EQ(Profile_Get(dir / "old.ini", "V", "A", "", 0), "caf\xc3\xa9");
}

} // namespace
} // namespace vx
