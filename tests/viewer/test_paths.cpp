#include <gtest/gtest.h>

#include "paths.h"

using namespace tekvue;

TEST(TekvuePaths, FileNameValidLower) {
  struct Case {
    std::string name;
    int16_t valid;
  } cases[] = {
      {"map.bmp", 1},
      {"MAP.BMP", 1},
      {"my map.lwm", 1},
      {" my map.lwm", 0},        // leading blank
      {"map .bmp", 0},           // blank before the dot
      {"map.bmpx", 0},           // four extension characters
      {"photo.jpeg", 0},
      {"map.", 0},
      {".lwm", 0},
      {"a.b.c", 0},
      {"map", 0},
      {"", 0},
      {"été.bmp", 1},            // accented e's are in the set
      {"ÉTÉ.BMP", 1},            // and their capitals, lowered first
      {"\xE9t\xE9.bmp", 1},      // the same name written by a Windows tool
      {"à.bmp", 1},              // every accented letter of a French name
      {"forêt_côté_Noël_où.bmp", 1},
      {"ÇA_ÔTÉ_ŒUVRE_Ÿ.BMP", 1},
      {"\xE0 \xE7\xF4.bmp", 1},  // à ç ô written by a Windows tool
      {"a×b.bmp", 0},            // signs of Latin-1 that are no letters
      {"a÷b.bmp", 0},
      {"地图.bmp", 0},
      {"a+b.bmp", 0},
      {"a,b.bmp", 0},
      {"a/b.bmp", 0},
      {"x.é", 1},                // one accented extension character
      {"{x}~(1)!#$%&'-_.pal", 1},
      {std::string(40, 'a') + ".lwm", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(File_Name_Valid_Lower(c.name), c.valid) << '"' << c.name << '"';
}

TEST(TekvuePaths, PathSplit) {
  struct Case {
    std::string path;
    uint8_t err;
    std::string folder, name;
  } cases[] = {
      {"/maps/a.bmp", 0, "/maps", "a.bmp"},
      {"/home/u/Tex/012b2su1.bmp", 0, "/home/u/Tex", "012b2su1.bmp"},
      {"a.bmp", 0, "", "a.bmp"},
      {"/a.bmp", 0, "/", "a.bmp"},          // a file directly below the root
      {"  /maps/a.bmp  ", 0, "/maps", "a.bmp"},
      {"/maps/", 1, "keep", "keep"},
      {"/", 1, "keep", "keep"},
      {"", 1, "keep", "keep"},
      {"   ", 1, "keep", "keep"},
      {"/maps/a+b.bmp", 1, "keep", "keep"},  // outputs untouched on refusal
      {"/maps/photo.jpeg", 1, "keep", "keep"},
      {"C:\\maps\\a.bmp", 1, "keep", "keep"},  // only '/' separates
  };
  for (const auto& c : cases) {
    std::string folder = "keep", name = "keep";
    uint8_t err = 7;
    Path_Split(c.path, folder, name, err);
    EXPECT_EQ(err, c.err) << c.path;
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST(TekvuePaths, FileExtSplit) {
  struct Case {
    std::string name, base, ext;
  } cases[] = {
      {"name.lwm", "name", "LWM"},
      {"name", "name", ""},
      {"name.", "name", ""},
      {".lwm", "", "LWM"},
      {"a.b.txt", "a", "B.TXT"},
      {"Tex.Bmp", "Tex", "BMP"},
      {"x.é", "x", "é"},  // only ASCII letters change case
  };
  for (const auto& c : cases) {
    std::string base = "?", ext = "?";
    File_Ext_Split(c.name, base, ext);
    EXPECT_EQ(base, c.base) << c.name;
    EXPECT_EQ(ext, c.ext) << c.name;
  }
}

TEST(TekvuePaths, FolderFileJoinRootGetsNoDoubledSlash) {
  EXPECT_EQ(Folder_File_Join("/", "a.bmp"), "/a.bmp");
  EXPECT_EQ(Folder_File_Join("/mnt/usb/", "a.bmp"), "/mnt/usb/a.bmp");
  EXPECT_EQ(Folder_File_Join("/home/u", "a.bmp"), "/home/u/a.bmp");
}
