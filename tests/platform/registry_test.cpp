/*
 * Checks reading string values from wine's registry text files: system.reg for the machine root
 * and user.reg for the current user, in the prefix named by WINEPREFIX or else ~/.wine.
 * Fixture_Prefix writes both files into a temporary prefix and sets WINEPREFIX to it. The read
 * tests then look values up through Registry_Read_String with key paths and value names whose case
 * and slashes differ from the file. Other tests cover missing and damaged files, the prefix lookup
 * itself, and turning drive-letter paths into paths under the prefix's dosdevices links.
 */
#include "platform/registry.h"

#include "test_support.h"

namespace vx {
namespace {

using test::Scoped_Env;
using test::Temp_Dir;
using test::Write_Text;

// File head written before the keys. In the win64 fixture an #arch=win64 line follows it, and that
// line is what makes the reader consult the Wow6432Node copy of a key first.
const std::string System_Reg_Head =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n"
    "\n";

// In the file, key names and strings double each backslash and escape quotes, and each header ends
// with a number after the bracket. The Vx\Forms block uses CRLF ends and holds the value forms the
// reader must decode: str(2), hex(2) and hex(1) text, a hex list continued on the next line by a
// trailing backslash, \x escapes, a quoted name, and types that are not strings. The last header
// has an escaped ']' inside the key name.
const std::string System_Reg_Keys =
    "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\8.0] 1700000000\n"
    "#time=1da1b2c3d4e5f60\n"
    "\"EXE Path\"=\"C:\\\\Games\\\\FS2002\\\\\"\n"
    "\"Quoted\"=\"say \\\"hi\\\" \\\\o/\"\n"
    "\"Dword\"=dword:00000001\n"
    "@=\"default text\"\n"
    "\n"
    "[Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\7.0] 1700000000\n"
    "\"path\"=\"C:\\\\FS2000\\\\\"\n"
    "\n"
    "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\7.0] 1700000000\n"
    "\"path\"=\"C:\\\\Native64\\\\\"\n"
    "\"Only64\"=\"here\"\n"
    "\n"
    "[Software\\\\Vx\\\\Forms] 1700000000\r\n"
    "\"Expand\"=str(2):\"%ProgramFiles%\\\\X\"\r\n"
    "\"Hex2\"=hex(2):43,00,3a,00,5c,00,00,00\r\n"
    "\"Hex1NoZero\"=hex(1):41,00,42,00\r\n"
    "\"Long\"=hex(2):41,00,42,00,43,00,44,00,45,00,46,00,47,00,48,00,49,00,4a,00,\\\r\n"
    "  4b,00,4c,00,00,00\r\n"
    "\"After\"=\"still read\"\r\n"
    "\"Unicode\"=\"caf\\xe9 \\x20ac\\x0031\"\r\n"
    "\"Pair\"=\"\\xd83d\\xde00\"\r\n"
    "\"Controls\"=\"a\\tb\\nc\\0\"\r\n"
    "\"Name \\\"with\\\" quotes\"=\"odd name\"\r\n"
    "\"Binary\"=hex:01,02\r\n"
    "\"Multi\"=str(7):\"a\\0b\\0\"\r\n"
    "\n"
    "[Software\\\\Vx\\\\Forms\\\\Sub\\]Key] 1700000000\n"
    "\"v\"=\"bracket\"\n";

// Members are built in declaration order: dir exists before prefix is formed from it, and prefix
// exists before env points WINEPREFIX at it.
struct Fixture_Prefix {
  Temp_Dir dir;
  std::string prefix = dir / "wine";
  Scoped_Env env{"WINEPREFIX", prefix.c_str()};

  // win64 adds the #arch line that switches on the 32-bit view lookup.
  explicit Fixture_Prefix(bool win64)
  {
    Write_Text(prefix + "/system.reg", System_Reg_Head + (win64 ? "#arch=win64\n\n" : "") + System_Reg_Keys);
    // user.reg holds a key only under the user root, which shows that the two roots stay apart.
    Write_Text(prefix + "/user.reg",
               "WINE REGISTRY Version 2\n"
               ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
               "[Software\\\\Vx] 1700000000\n"
               "\"Name\"=\"user value\"\n");
  }
};

// These are spelled in a case unlike the file, so every lookup through them also checks
// case-insensitive key matching.
const std::string Fs8 = "SoftWare\\Microsoft\\Microsoft GAMES\\Flight Simulator\\8.0";
const std::string Fs7 = "SoftWare\\Microsoft\\Microsoft GAMES\\Flight Simulator\\7.0";

struct Read_Case {
  std::string key;
  std::string value;
  // nullopt means the lookup must find nothing, either because the value is absent or because it
  // is not a string.
  std::optional<std::string> expected;
};

TEST(Registry_Read_String, LocalMachineValues)
{
  Fixture_Prefix fx(true);
  // A leading or trailing backslash on the key is ignored, and an empty value name reads the @
  // default. Only the exact key matches; neither a child nor a parent gives its values. hex(2) and
  // hex(1) data end at the first zero character or at the end of the data, while a quoted string
  // keeps an escaped \0 as a character. dword, binary and str(7) values give nullopt.
  const Read_Case cases[] = {
      {Fs8, "EXE Path", "C:\\Games\\FS2002\\"},
      {Fs8, "exe PATH", "C:\\Games\\FS2002\\"},
      {"\\" + Fs8 + "\\", "EXE Path", "C:\\Games\\FS2002\\"},
      {Fs8, "Quoted", "say \"hi\" \\o/"},
      {Fs8, "", "default text"},
      {Fs8, "Dword", std::nullopt},
      {Fs8, "Missing", std::nullopt},
      {Fs8 + "\\Deeper", "EXE Path", std::nullopt},
      {"Software\\Microsoft\\Microsoft Games\\Flight Simulator", "EXE Path", std::nullopt},
      {Fs7, "path", "C:\\FS2000\\"},   // the 32-bit view comes first
      {Fs7, "Only64", "here"},         // then the shared one
      {"Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0", "EXE Path", std::nullopt},
      {"software\\vx\\forms", "Expand", "%ProgramFiles%\\X"},
      {"software\\vx\\forms", "Hex2", "C:\\"},
      {"software\\vx\\forms", "Hex1NoZero", "AB"},
      {"software\\vx\\forms", "Long", "ABCDEFGHIJKL"},
      {"software\\vx\\forms", "After", "still read"},
      {"software\\vx\\forms", "Unicode", "caf\xc3\xa9 \xe2\x82\xac" "1"},
      {"software\\vx\\forms", "Pair", "\xf0\x9f\x98\x80"},
      {"software\\vx\\forms", "Controls", std::string("a\tb\nc\0", 6)},
      {"software\\vx\\forms", "name \"WITH\" quotes", "odd name"},
      {"software\\vx\\forms", "Binary", std::nullopt},
      {"software\\vx\\forms", "Multi", std::nullopt},
      {"software\\vx\\forms\\sub]key", "V", "bracket"},
      {"Software\\Vx", "Name", std::nullopt},  // a user value is not a machine value
  };
  for (const Read_Case& c : cases) {
    EXPECT_EQ(Registry_Read_String(Reg_Root::Local_Machine, c.key, c.value), c.expected) << c.key << " : " << c.value;
  }
}

TEST(Registry_Read_String, No32BitViewOnA32BitPrefix)
{
  Fixture_Prefix fx(false);
  // Without the #arch line, Fs7 gives the plain key's value instead of the Wow6432Node one.
  EXPECT_EQ(Registry_Read_String(Reg_Root::Local_Machine, Fs7, "path"), "C:\\Native64\\");
  EXPECT_EQ(Registry_Read_String(Reg_Root::Local_Machine, Fs8, "EXE Path"), "C:\\Games\\FS2002\\");
}

TEST(Registry_Read_String, CurrentUserReadsUserReg)
{
  Fixture_Prefix fx(true);
  EXPECT_EQ(Registry_Read_String(Reg_Root::Current_User, "SOFTWARE\\vx", "name"), "user value");
  // The user root does not fall back to machine keys.
  EXPECT_EQ(Registry_Read_String(Reg_Root::Current_User, Fs8, "EXE Path"), std::nullopt);
}

TEST(Registry_Read_String, MissingPrefixOrFiles)
{
  Temp_Dir dir;
  {
    Scoped_Env env("WINEPREFIX", (dir / "none").c_str());
    // A missing prefix folder and a prefix without registry files both give nullopt rather than an
    // error.
    EXPECT_EQ(Registry_Read_String(Reg_Root::Local_Machine, Fs8, "EXE Path"), std::nullopt);
  }
  {
    std::filesystem::create_directories(dir / "empty");
    Scoped_Env env("WINEPREFIX", (dir / "empty").c_str());
    EXPECT_EQ(Registry_Read_String(Reg_Root::Current_User, "Software", "x"), std::nullopt);
  }
  {
    // Without WINEPREFIX the prefix is ~/.wine.
    Write_Text(dir / "home/.wine/system.reg", "[Software\\\\A] 1\n\"v\"=\"from home\"\n");
    // nullptr unsets the variable, so the prefix comes from HOME.
    Scoped_Env no_prefix("WINEPREFIX", nullptr);
    Scoped_Env home("HOME", (dir / "home").c_str());
    EXPECT_EQ(Registry_Read_String(Reg_Root::Local_Machine, "Software\\A", "v"), "from home");
  }
}

// The file is cut at every length: Quoted must be whole whenever it is found, while Hex2 may come
// out short but only as a leading part of its text, since a hex list cut after a complete pair
// still parses.
TEST(Registry_Read_String, DamagedFilesNeverGiveWrongText)
{
  Temp_Dir dir;
  Scoped_Env env("WINEPREFIX", dir.Path().c_str());
  const std::string full = System_Reg_Head + "#arch=win64\n\n" + System_Reg_Keys;
  // Every truncation of the file: the value is either whole or absent.
  for (std::size_t n = 0; n <= full.size(); ++n) {
    Write_Text(dir / "system.reg", full.substr(0, n));
    std::optional<std::string> v = Registry_Read_String(Reg_Root::Local_Machine, Fs8, "Quoted");
    if (v) {
      EXPECT_EQ(*v, "say \"hi\" \\o/") << "cut at " << n;
    }
    std::optional<std::string> h = Registry_Read_String(Reg_Root::Local_Machine, "Software\\Vx\\Forms", "Hex2");
    if (h) {
      EXPECT_TRUE(std::string("C:\\").starts_with(*h)) << "cut at " << n;
    }
  }
  const std::string head = "[Software\\\\A] 1\n";
  // Built with length 4 so the embedded zero byte is kept; these bytes must pass through a quoted
  // string unchanged.
  const std::string raw("\xff\xfe\0\x80", 4);
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  // A header without its closing bracket, an unclosed name or string, a bad or odd hex digit, and
  // a value with nothing after '=' or no '=' at all each give nullopt. A hex list that ends in a
  // continuation with nothing after it still yields what came before.
  const Case damaged[] = {
      {"[Software\\\\A\n\"v\"=\"x\"\n", std::nullopt},
      {head + "\"v\n", std::nullopt},
      {head + "\"v\"=\"unterminated\\\n", std::nullopt},
      {head + "\"v\"=hex(2):4g,00\n", std::nullopt},
      {head + "\"v\"=hex(2):4\n", std::nullopt},
      {head + "\"v\"=hex(2):41,00,\\\n", "A"},
      {head + "\"v\"=\n", std::nullopt},
      {head + "\"v\"\n", std::nullopt},
      {head + "\"v\"=\"" + raw + "\"\n", raw},
  };
  for (const Case& c : damaged) {
    Write_Text(dir / "system.reg", c.text);
    EXPECT_EQ(Registry_Read_String(Reg_Root::Local_Machine, "Software\\A", "v"), c.expected) << c.text;
  }
}

TEST(Wine_Prefix, FromEnvironment)
{
  {
    // Trailing slashes are dropped; below, an empty WINEPREFIX counts as unset, and HOME's
    // trailing slash is not doubled.
    Scoped_Env env("WINEPREFIX", "/opt/games/prefix//");
    EXPECT_EQ(Wine_Prefix(), "/opt/games/prefix");
  }
  Scoped_Env no_prefix("WINEPREFIX", "");
  Scoped_Env home("HOME", "/home/pilot/");
  EXPECT_EQ(Wine_Prefix(), "/home/pilot/.wine");
}

// dosdevices/c: links to croot, as a wine prefix lays out its drives. Results keep the link path
// rather than resolving it, and each existing component takes its spelling on disk. Missing
// components keep the spelling given, doubled separators and '.' collapse, and a trailing
// separator is kept.
TEST(Windows_Path_To_Linux, ThroughTheDriveLink)
{
  Temp_Dir dir;
  std::filesystem::create_directories(dir / "croot/Games/FS2002/Scenery");
  std::filesystem::create_directories(dir / "wine/dosdevices");
  std::filesystem::create_directory_symlink(dir / "croot", dir / "wine/dosdevices/c:");
  Scoped_Env env("WINEPREFIX", (dir / "wine").c_str());
  const std::string c = dir / "wine/dosdevices/c:";

  struct Case {
    std::string win;
    std::string linux_path;
  };
  // '..' never climbs above the drive root, and "C:" alone maps to the link itself. Relative
  // paths, drive-relative "C:Games", drives the prefix lacks, Linux paths and UNC paths come back
  // unchanged.
  const Case cases[] = {
      {"C:\\Games\\FS2002\\", c + "/Games/FS2002/"},
      {"c:\\GAMES\\fs2002", c + "/Games/FS2002"},
      {"C:/games/FS2002/scenery", c + "/Games/FS2002/Scenery"},
      {"C:\\games\\Missing\\Sub\\", c + "/Games/Missing/Sub/"},
      {"C:\\Games\\\\FS2002", c + "/Games/FS2002"},
      {"C:\\", c + "/"},
      // ".." stops at the drive's root, as wine keeps it there.
      {"C:\\Games\\..\\..\\x", c + "/x"},
      {"C:\\windows\\..\\..\\..\\Games\\FS2002", c + "/Games/FS2002"},
      {"C:\\..\\", c + "/"},
      {"C:/Games/./Missing/../FS2002/", c + "/Games/FS2002/"},
      {"C:", c},
      {"D:\\Games\\", "D:\\Games\\"},       // the prefix has no drive D
      {"C:Games", "C:Games"},               // relative to the drive's current folder: not ours
      {"Games\\FS2002", "Games\\FS2002"},
      {"/already/linux/", "/already/linux/"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"", ""},
  };
  for (const Case& k : cases) EXPECT_EQ(Windows_Path_To_Linux(k.win), k.linux_path) << k.win;
  EXPECT_TRUE(std::filesystem::is_directory(Windows_Path_To_Linux("C:\\GAMES\\FS2002\\SCENERY")));
  // Unlike Windows_Path_To_Linux, this resolves through the link to the canonical croot path.
  EXPECT_EQ(Windows_Path_To_Linux_Folder("C:\\windows\\..\\..\\Games"),
            std::filesystem::canonical(dir / "croot").string() + "/Games");

  // With the prefix gone no drive resolves, so the path is returned as given.
  Scoped_Env gone("WINEPREFIX", (dir / "nowhere").c_str());
  EXPECT_EQ(Windows_Path_To_Linux("C:\\Games\\"), "C:\\Games\\");
}

} // namespace
} // namespace vx
