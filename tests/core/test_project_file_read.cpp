#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <random>
#include <regex>
#include <sstream>
#include <tuple>

#include "platform/text_file.h"
#include "platform/files.h"
#include "core/file_format.h"
#include "core/msg_numbers.h"
#include "core/numbers.h"
#include "core/project_copy.h"
#include "core/project_file.h"
#include "core/state.h"
#include "platform/ui/ui.h"
#include "tests/core/project_test_util.h"
#include "tests/support/scripted_ui.h"

namespace vx {
namespace {

using test::Crlf_Lines;

std::string Replace_Once(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "fixture line not found: " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// `elems` in slots 1.., capacity `new_cap`; storage for the capacity, or for the elements
// alone when `capacity_allocated` is false.
template <typename T>
void Refill(Arr1<T>& arr, int32_t& count, int32_t& cap, const std::vector<T>& elems, int32_t new_cap,
            bool capacity_allocated = true) {
  arr.Redim(capacity_allocated ? new_cap : static_cast<int32_t>(elems.size()));
  for (std::size_t i = 0; i < elems.size(); ++i) arr[static_cast<int32_t>(i + 1)] = elems[i];
  count = static_cast<int32_t>(elems.size());
  cap = new_cap;
}

using test::Box_Keeper;

class Project_Read_Test : public ::testing::Test {
 protected:
  void SetUp() override { path = app.File("sample.LWM"); }

  // The sample project as its own writer stores it.
  std::string Sample_Text() {
    test::Make_Sample_Project(path);
    std::string text, problem;
    EXPECT_TRUE(Project_File_Text(path, "", test::Sample_Date(), text, problem)) << problem;
    return text;
  }

  // The sample project as reading its file must leave it: vertices compacted into slots
  // 1..3 in chain order, deleted image and altitude point gone, capacities of a read (the
  // room of the deleted points' slots not allocated until points are added).
  std::string Sample_After_Read() {
    test::Make_Sample_Project(path);
    State& s = St;
    // Its relative paths name files of the project's folder.
    for (std::string* p : {&s.Bgl_Name, &s.Bgl_Name_Excl, &s.Objects[2].Attr.Textures[0],
                           &s.Objects[3].Attr.Textures[5], &s.Lod_Areas[1].Textures[2], &s.Images[2].Texture_File,
                           &s.Images[2].Season_Textures[4]})
      *p = app.File(*p);
    std::vector<T_Object> objects;
    for (int32_t i = 1; i <= s.Object_Count; ++i) objects.push_back(s.Objects[i]);
    objects[1].First_Point = 1;
    objects[1].Last_Point = 3;
    Refill(s.Objects, s.Object_Count, s.Object_Cap, objects, 3);
    Refill(s.Points, s.Points_Used, s.Point_Cap,
           std::vector<T_Point>{{0, 2, 1200.5, 800}, {1, 3, -12.25, 0.125}, {2, 0, 3999, 2999.75}}, 5, false);
    Refill(s.Lod_Areas, s.Lod_Area_Count, s.Lod_Area_Cap, std::vector<T_Lod_Area>{s.Lod_Areas[1]}, 4);
    Refill(s.Excl_Areas, s.Excl_Area_Count, s.Excl_Area_Cap, std::vector<T_Excl_Area>{s.Excl_Areas[1]}, 3);
    Refill(s.Lod8_Cells, s.Lod8_Cell_Count, s.Lod8_Cell_Cap, std::vector<T_Lod8_Cell>{s.Lod8_Cells[1]}, 4);
    Refill(s.LC_Cells, s.LC_Cell_Count, s.LC_Cell_Cap, std::vector<T_Class_Cell>{s.LC_Cells[1], s.LC_Cells[2]}, 3);
    Refill(s.WC_Cells, s.WC_Cell_Count, s.WC_Cell_Cap, std::vector<T_Class_Cell>{s.WC_Cells[1]}, 2);
    Refill(s.Images, s.Image_Count, s.Image_Cap, std::vector<T_Placed_Image>{s.Images[2]}, 4);
    Refill(s.Alt_Points, s.Alt_Point_Count, s.Alt_Point_Cap,
           std::vector<T_Alt_Point>{s.Alt_Points[1], s.Alt_Points[3]}, 52);
    return test::Project_Dump();
  }

  // Another open project, so that a read visibly replaces (or keeps) everything.
  void Open_Other_Project() {
    Project_Arrays_Reset();
    St.Project_File = path;
    St.Map_Bitmap = "/other.bmp";
    St.Cal_NW_X = 1;
    St.Cal_SE_X = 2;
    St.Map_North_Lat = 1;
    St.Object_Id_Counter = 40;
    for (int k = 0; k < 12; ++k) St.LC_Cells[LC_Cell_Add()] = {{1, 2, 3, 4}, 9};
    St.Excl_Areas[Excl_Area_Add()] = New_Excl_Area({1, 1, 1, 1});
    St.Mesh_Lod = 4;
  }

  void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  // Reads text over the other project: the message number shown, 0 for none.
  int Read_Fails_With(const std::string& text) {
    Open_Other_Project();
    std::string before = test::Project_Dump();
    Write(text);
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    Project_Read(path);
    EXPECT_EQ(St.Project_Read_Failed, 1);
    EXPECT_EQ(test::Project_Dump(), before) << "a failed read changed the project";
    if (ui.boxes.size() != 1) return 0;
    EXPECT_EQ(St.Msg_Answer, IDOK);
    const std::string& p = ui.boxes[0].Prompt;
    return std::stoi(p.substr(1, p.find(')') - 1));
  }

  test::Temp_App_Dir app;
  std::string path;
};

TEST_F(Project_Read_Test, RoundTripOfEveryRecord) {
  std::string text = Sample_Text();
  std::string expected = Sample_After_Read();
  Open_Other_Project();
  Write(text);
  test::Scripted_Ui ui;
  Project_Read(path);
  EXPECT_EQ(St.Project_Read_Failed, 0);
  EXPECT_EQ(test::Project_Dump(), expected);
}

TEST_F(Project_Read_Test, ASaveReadsBackToTheSameFile) {
  test::Make_Sample_Project(path);
  test::Scripted_Ui ui;
  ASSERT_TRUE(Project_Save(0, ""));
  std::string first = Decode_Text_File_Bytes(test::Read_File(path));
  Project_Read(path);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  St.Project_Is_Open = 1;
  std::string text, problem;
  ASSERT_TRUE(Project_File_Text(path, "", St.Save_Date, text, problem));
  // Only the slot count differs: the read compacted the vertices.
  EXPECT_EQ(text, Replace_Once(first, "0100  3  3  5", "0100  3  3  3"));
}

TEST_F(Project_Read_Test, ReadingLeavesFileNameOpenFlagAndSelectionAlone) {
  std::string text = Sample_Text();
  Open_Other_Project();
  St.Project_File = "/elsewhere.LWM";
  St.Project_Is_Open = 0;
  St.Sel_Object = 7;
  Write(text);
  test::Scripted_Ui ui;
  Project_Read(path);
  EXPECT_EQ(St.Project_Read_Failed, 0);
  EXPECT_EQ(St.Project_File, "/elsewhere.LWM");
  EXPECT_EQ(St.Project_Is_Open, 0);
  EXPECT_EQ(St.Sel_Object, 7);
}

TEST_F(Project_Read_Test, LayoutVariantsReadAsTheWrittenFile) {
  std::string text = Sample_Text();
  std::string expected = Sample_After_Read();
  std::string lf = text, blank_lines = text;
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  blank_lines = Replace_Once(blank_lines, "\r\n0120", "\r\n\r\n\r\n0120");
  blank_lines = Replace_Once(blank_lines, "\r\n      \"photo", "\r\n\n      \"photo");
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"line feeds only", lf},
      {"empty lines between records", blank_lines},
      {"no End line", Replace_Once(text, "End\r\n", "")},
      {"lines after the last record", text + "0300  1  2\r\ngarbage\r\n"},
      {"no line end at the end", text.substr(0, text.size() - 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open_Other_Project();
    Write(c.text);
    test::Scripted_Ui ui;
    Project_Read(path);
    EXPECT_EQ(St.Project_Read_Failed, 0);
    EXPECT_EQ(test::Project_Dump(), expected);
  }
}

TEST_F(Project_Read_Test, EveryTruncationFailsAndChangesNothing) {
  std::string text = Sample_Text();
  std::vector<std::size_t> line_ends;
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) line_ends.push_back(at + 2);
  // Everything but "End" is needed.
  for (std::size_t k = 0; k + 1 < line_ends.size(); ++k) {
    SCOPED_TRACE("lines kept: " + std::to_string(k));
    std::string cut = text.substr(0, k == 0 ? 0 : line_ends[k - 1]);
    EXPECT_EQ(Read_Fails_With(cut), 34);
  }
}

// The demo cut at every byte of its last records (the placed image, the altitude points and
// End): a cut that opens must give the whole project, value for value; any other is 34.
TEST_F(Project_Read_Test, NoCutInsideTheLastRecordsOpensWithAValueLostOrChanged) {
  const std::string demo = test::Read_File(std::string(VX_DEMO_SOURCE_DIR) + "/Demo.LWM");
  const std::size_t from = demo.rfind("0180 ");
  ASSERT_NE(from, std::string::npos);
  const std::string demo_path = app.File("Demo.LWM");
  std::ofstream(demo_path, std::ios::binary) << demo;
  test::Scripted_Ui ui;
  Project_Read(demo_path);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  const std::string whole = test::Project_Dump();
  int opened = 0, refused = 0;
  for (std::size_t cut = from; cut < demo.size(); ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes: ..." + demo.substr(cut > 24 ? cut - 24 : 0, 24));
    std::ofstream(demo_path, std::ios::binary | std::ios::trunc) << demo.substr(0, cut);
    Box_Keeper boxes;
    Project_Read(demo_path);
    if (St.Project_Read_Failed == 0) {
      ++opened;
      EXPECT_TRUE(boxes.prompts.empty());
      EXPECT_EQ(test::Project_Dump(), whole) << "a cut file opened with other values";
    } else {
      ++refused;
      ASSERT_EQ(boxes.prompts.size(), 1u);
      EXPECT_EQ(boxes.prompts[0].substr(0, 4), "(34)");
    }
  }
  std::printf("cuts from byte %zu to %zu: %d opened whole, %d refused\n", from, demo.size() - 1, opened, refused);
  EXPECT_GT(refused, 0);
}

TEST_F(Project_Read_Test, NumbersThatDoNotFitImpossibleCountsAndCoincidingCalibrationAreDamage) {
  std::string text = Sample_Text();
  struct Case {
    const char* name;
    const char* from;
    const char* to;
  } cases[] = {
      {"object count negative", "0100  3  3  5", "0100 -1  3  5"},
      {"no blank object", "0100  3  3  5", "0100  0  3  5"},
      {"object count beyond the file", "0100  3  3  5", "0100  2000000000  3  5"},
      {"slot count negative", "0100  3  3  5", "0100  3  3 -5"},
      {"point count beyond 32 bits", "       1  3  152.5", "       1  99999999999  152.5"},
      {"point count negative", "       1  3  152.5", "       1 -3  152.5"},
      {"point count beyond the file", "       1  3  152.5", "       1  300000000  152.5"},
      {"infinite altitude", "       1  3  152.5", "       1  3  1E+999"},
      {"altitude written nan", "       1  3  152.5", "       1  3  nan"},
      {"altitude written -inf", "       1  3  152.5", "       1  3 -inf"},
      {"coordinate written nan", "      1200.5  800", "      NaN  800"},
      {"coordinate written inf", "      1200.5  800", "      1200.5  inf"},
      {"coordinate written infinity", "      -12.25  .125", "      -12.25 -Infinity"},
      {"map corner written nan", "  48.906  2.1842", "  nan  2.1842"},
      {"altitude offset written inf", "0063  1  12.5  1", "0063  1  INF  1"},
      {"altitude point written nan", "      120.5  300  400", "      nan  300  400"},
      {"image corner written inf", "  10.5  20  265.5", "  inf  20  265.5"},
      {"count written nan", "0160  2", "0160  nan"},
      {"altitude whose saved text would not read back", "       1  3  152.5", "       1  3 -1.79769313486232E+308"},
      {"layer beyond a byte", "  0  1  8  0  0  0  135", "  0  1  256  0  0  0  135"},
      {"16-bit attribute too large", "  1  1 -1  12", "  1  1 -40000  12"},
      {"LOD area count beyond 32 bits", "0120  1", "0120  1E+12"},
      {"class cell count negative", "0160  2", "0160 -2"},
      {"land class beyond a byte", "      388  116  31  3  0", "      388  116  31  3  300"},
      {"water class negative", "      389  117  2  2  254", "      389  117  2  2 -1"},
      {"exclusion layer negative", "       401  118  0  7\r\n      0", "       401  118  0  7\r\n     -1"},
      {"map height beyond 32 bits", "0021  4000  3000", "0021  4000  3000000000"},
      {"tile count beyond 16 bits", "0062  4  2  2", "0062  40000  2  2"},
      {"altitude offset beyond a single", "0063  1  12.5  1", "0063  1  1E+39  1"},
      {"altitude point count beyond the file", "0200  3  1  2", "0200  3  1  99999"},
      {"altitude beyond a single", "      120.5  300  400", "      1E+40  300  400"},
      {"image height beyond 16 bits", "  256  128\r\n", "  256  40000\r\n"},
      {"calibration points on one column", "0060  100  120  3900", "0060  100  120  100"},
      {"calibration points on one row", "0060  100  120  3900  2880", "0060  100  120  3900  120"},
      {"calibration points at one latitude", "  48.9  2.2  48.7  2.5", "  48.9  2.2  48.9  2.5"},
      {"calibration points at one longitude", "  48.9  2.2  48.7  2.5", "  48.9  2.2  48.7  2.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read_Fails_With(Replace_Once(text, c.from, c.to)), 34);
  }
}

// Damage that still reads as numbers: what a crash leaves (NUL bytes), the spellings a
// Windows runtime gives infinity and not-a-number, a field with no digits, and values that
// no record can mean. Each is refused with message 34 naming its line; nothing changes.
TEST_F(Project_Read_Test, DamagedNumbersAreRefusedNamingTheLine) {
  const std::string text = Sample_Text();
  const std::string vertex = "       1200.5  800", calibration = "  48.9  2.2  48.7  2.5";
  const std::string object = "       1  3  152.5  0  0  1024  64  0";
  struct Case {
    std::string name, from, to;
  } cases[] = {
      {"a vertex line of NUL bytes", vertex, std::string(vertex.size(), '\0')},
      {"a NUL inside a number", vertex, std::string("       11\0" "52  800", 16)},
      {"a NUL after the numbers", vertex, std::string("       1200.5  800\0", 19)},
      {"a NUL after the numbers and a blank", vertex, std::string("       1200.5  800 \0", 20)},
      {"a NUL in the record column", vertex, std::string("  \0    1200.5  800", 18)},
      {"1.#INF", vertex, "       1.#INF  800"},
      {"-1.#IND", vertex, "       1200.5 -1.#IND"},
      {"1.#QNAN", vertex, "       1.#QNAN  800"},
      {"-nan(ind)", vertex, "       -nan(ind)  800"},
      {"a point alone", vertex, "       .  800"},
      {"a sign alone", vertex, "       1200.5  -"},
      {"letters", vertex, "       x1200  800"},
      {"a missing coordinate", vertex, "       1200.5"},
      {"a coordinate of 1e308", vertex, "       1E+308  800"},
      {"a coordinate far beyond any map", vertex, "       1200.5 -3E+10"},
      {"a calibration latitude of 1e308", calibration, "  1E+308  2.2  48.7  2.5"},
      {"a calibration latitude of 135", calibration, "  135  2.2  48.7  2.5"},
      {"a calibration latitude of -1000", calibration, "  48.9  2.2 -1000  2.5"},
      {"a calibration longitude beyond 180", calibration, "  48.9  2.2  48.7  180.5"},
      {"grid latitudes of 1e9", "  48.9111328125  2.1826171875  48.6804",
       "  1000000000  2.1826171875 -1000000000"},
      {"a map corner beyond the pole", "0010   48.906", "0010   90.5"},
      {"a map width of 2,000,000,000", "0021  4000  3000", "0021  2000000000  3000"},
      {"a map width of -2,100", "0021  4000  3000", "0021 -2100  3000"},
      {"a map without height", "0021  4000  3000", "0021  4000  0"},
      {"an altitude of 2147483647", object, "       1  3  2147483647  0  0  1024  64  0"},
      {"an altitude of 1,000,000", object, "       1  3  1000000  0  0  1024  64  0"},
      {"an altitude of -1,000,000", object, "       1  3 -1000000  0  0  1024  64  0"},
      {"a coast altitude of 1e300", " 135  7 -3.75", " 135  7 -1E+300"},
      {"an area altitude of 1e12", "      -9999  2  5  31", "       1E+12  2  5  31"},
      {"an altitude point of 1,000,000", "      120.5  300  400", "      1000000  300  400"},
      {"a width of -32768", object, "       1  3  152.5  0  0  1024 -32768  0"},
      {"an image corner of 1e308", "  10.5  20  265.5", "  1E+308  20  265.5"},
      {"a calibration pixel of 1e9", "0060  100  120  3900  2880", "0060  100  120  1000000000  2880"},
      {"a calibration pixel of -1e9", "0060  100  120  3900  2880", "0060 -1000000000  120  3900  2880"},
      {"a calibration pixel past the map's far edge", "0060  100  120  3900  2880", "0060  100  120  3900  3001"},
      {"a calibration pixel left of the map", "0060  100  120  3900  2880", "0060 -1  120  3900  2880"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    const std::string line = std::to_string(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1);
    Open_Other_Project();
    const std::string before = test::Project_Dump();
    Write(Replace_Once(text, c.from, c.to));
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    Project_Read(path);
    EXPECT_EQ(St.Project_Read_Failed, 1);
    EXPECT_EQ(test::Project_Dump(), before) << "a refused file changed the project";
    if (ui.boxes.size() != 1u) {
      ADD_FAILURE() << ui.boxes.size() << " messages";
      continue;
    }
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(34)");
    const std::string& prompt = ui.boxes[0].Prompt;
    EXPECT_TRUE(prompt.ends_with("ligne " + line) || prompt.ends_with("line " + line)) << prompt << " / line " << line;
  }
}

// A project over 2 MB, whose vertex lines are parsed on two threads: the sample project with
// objects of `counts` vertices after its own. Vertex k of added object j lies at
// Large_Vertex(j, k), decimals that read back exactly. The text as its writer stores it.
std::pair<double, double> Large_Vertex(int j, int k) { return {k + 0.25 * (j % 4), 50000 - j - 0.5 * (k % 2)}; }

const std::vector<int>& Large_Counts() {
  // Empty objects, one vertex, objects of more lines than one job takes, and many ordinary ones.
  static const std::vector<int> counts = [] {
    std::vector<int> c{0, 1, 5000, 2, 9000, 0};
    for (int j = 0; j < 400; ++j) c.push_back(300 + j % 7);
    return c;
  }();
  return counts;
}

// The sample project with objects of `counts` vertices after its own, as its writer stores it.
std::string Vertex_Objects_Text(const std::string& path, const std::vector<int>& counts) {
  test::Make_Sample_Project(path);
  for (std::size_t j = 0; j < counts.size(); ++j) {
    const int32_t o = Object_Add();
    St.Objects[o].Attr = New_Object_Attr();
    St.Objects[o].Attr.Text = "object " + std::to_string(j);
    for (int k = 0; k < counts[j]; ++k) {
      const int32_t pt = Point_Add();
      std::tie(St.Points[pt].X, St.Points[pt].Y) = Large_Vertex(static_cast<int>(j), k);
      if (k == 0) {
        St.Objects[o].First_Point = pt;
      } else {
        St.Points[pt].Prev = pt - 1;
        St.Points[pt - 1].Next = pt;
      }
      St.Objects[o].Last_Point = pt;
      ++St.Objects[o].Point_Count;
    }
  }
  std::string text, problem;
  EXPECT_TRUE(Project_File_Text(path, "", test::Sample_Date(), text, problem)) << problem;
  return text;
}

std::string Large_Text(const std::string& path) { return Vertex_Objects_Text(path, Large_Counts()); }

// Whether the line starting at `at` is a vertex line: two fields, a number first.
bool Is_Vertex_Line(const std::string& text, std::size_t at) {
  std::istringstream fields(text.substr(at, text.find('\n', at) - at));
  std::string x, y, more;
  fields >> x >> y >> more;
  return !y.empty() && more.empty() && x[0] != '"' && (std::isdigit(static_cast<unsigned char>(x[0])) || x[0] == '-' || x[0] == '+');
}

// The vertex lines around each megabyte of the text (where the reader's buffer moves) and
// every 997th one, spelled in every way the reading takes: an empty line before it, CR CR LF
// after it, a sign, more digits than the plain form has, an exponent.
std::string Large_Text_Spelled(std::string text) {
  std::vector<std::size_t> starts;  // of the lines to respell
  std::size_t line_no = 0;
  for (std::size_t at = text.find("object 0"); at < text.size(); at = text.find('\n', at) + 1, ++line_no) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    const bool near_edge = (at & ((1u << 20) - 1)) < 200 || ((at + 200) >> 20) != (at >> 20);
    if ((near_edge || line_no % 997 == 0) && Is_Vertex_Line(text, at)) starts.push_back(at);
  }
  struct Form {
    const char *before, *fields, *after;
  } forms[] = {{"\r\n", "%s  %s", ""}, {"", "%s  %s", "\r\r"}, {"", "+%s  %s", ""},
               {"", "%s%s  %s", ""},     {"", "%s  %sE+0", ""},   {"", "%sD0 +%s", ""}};
  std::size_t form = 0;
  // From the end, so that the earlier places stay where they were found.
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    const std::size_t at = *it, end = text.find("\r\n", at);
    std::istringstream fields(text.substr(at, end - at));
    std::string x, y;
    fields >> x >> y;
    const Form& f = forms[form++ % std::size(forms)];
    char line[200];
    if (std::string(f.fields) == "%s%s  %s")  // more digits than the plain form has, the same value
      std::snprintf(line, sizeof line, f.fields, x.c_str(),
                    x.find('.') == std::string::npos ? ".00000000000000000" : "00000000000000000", y.c_str());
    else
      std::snprintf(line, sizeof line, f.fields, x.c_str(), y.c_str());
    text.replace(at, end - at, std::string(f.before) + "       " + line + f.after);
  }
  return text;
}

// Every vertex of the large project is where its object says, with its neighbours linked.
void Expect_Large_Vertices() {
  const std::vector<int>& counts = Large_Counts();
  ASSERT_EQ(St.Object_Count, 3 + static_cast<int32_t>(counts.size()));
  int32_t n = 3;  // the sample's own vertices come first
  int wrong = 0;
  for (std::size_t j = 0; j < counts.size(); ++j) {
    const T_Object& o = St.Objects[4 + static_cast<int32_t>(j)];
    ASSERT_EQ(o.Point_Count, counts[j]) << "object " << j;
    EXPECT_EQ(o.First_Point, counts[j] ? n + 1 : 0) << "object " << j;
    EXPECT_EQ(o.Last_Point, counts[j] ? n + counts[j] : 0) << "object " << j;
    for (int k = 0; k < counts[j]; ++k) {
      const T_Point& pt = St.Points[++n];
      const auto [x, y] = Large_Vertex(static_cast<int>(j), k);
      const int32_t prev = k > 0 ? n - 1 : 0, next = k + 1 < counts[j] ? n + 1 : 0;
      if ((pt.X != x || pt.Y != y || pt.Prev != prev || pt.Next != next) && ++wrong <= 5)
        ADD_FAILURE() << "object " << j << " vertex " << k << ": " << pt.X << " " << pt.Y << " " << pt.Prev << " "
                      << pt.Next;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(St.Points_Used, n);
}

TEST_F(Project_Read_Test, ALargeProjectsVerticesReadAsTheirLinesWhereverTheBufferMoves) {
  const std::string text = Large_Text_Spelled(Large_Text(path));
  ASSERT_GT(text.size(), std::size_t{5} << 19);
  for (const bool lf_only : {false, true}) {
    SCOPED_TRACE(lf_only ? "line feeds only" : "CR LF");
    Open_Other_Project();
    Write(lf_only ? std::regex_replace(text, std::regex("\r\n"), "\n") : text);
    test::Scripted_Ui ui;
    Project_Read(path);
    ASSERT_EQ(St.Project_Read_Failed, 0);
    EXPECT_TRUE(ui.boxes.empty());
    Expect_Large_Vertices();
  }
}

// A damaged vertex line of a large project, wherever it lies (at a megabyte of the text, in
// the run of lines handed over with another, past the lines one job takes, after an empty
// line, the last of the file), is refused naming its own line, as is damage the reader finds
// itself after many vertex lines; nothing changes.
TEST_F(Project_Read_Test, DamageInALargeProjectsVerticesNamesItsLine) {
  const std::string text = Large_Text_Spelled(Large_Text(path));
  auto next_line = [&](std::size_t at) { return text.find('\n', at) + 1; };
  // The first vertex line from the line holding byte `at` on.
  auto vertex_from = [&](std::size_t at) {
    std::size_t p = text.rfind('\n', at - 1) + 1;
    while (!Is_Vertex_Line(text, p)) p = next_line(p);
    return p;
  };
  // Object j's numbers line, and its vertex line k (empty lines passed over).
  auto numbers_of = [&](std::size_t j) {
    return next_line(next_line(text.find("\"object " + std::to_string(j) + "\"")));
  };
  auto vertex_of = [&](std::size_t j, int k) {
    std::size_t p = numbers_of(j);
    for (int l = 0; l < 7; ++l) p = next_line(p);  // the numbers line and six textures
    for (int l = 0; l <= k; ++l) {
      while (text[p] == '\r' || text[p] == '\n') p = next_line(p);
      if (l < k) p = next_line(p);
    }
    return p;
  };
  const std::size_t last = Large_Counts().size() - 1;
  const std::size_t mb = std::size_t{1} << 20;
  struct Case {
    std::string name;
    std::size_t at;
    std::string to;
  } cases[] = {
      {"the vertex line at the first megabyte", vertex_from(mb), "       12x  5"},
      {"the vertex line before it", vertex_from(vertex_from(mb) - 60), "       12  5 6"},
      {"the vertex line after the second megabyte", vertex_from(2 * mb), "       1E+400  5"},
      {"a vertex line after an empty line", vertex_of(2, 0) + 0, "       nan  5"},
      {"the first vertex past one job's lines", vertex_of(2, 1024), "       inf  5"},
      {"the last vertex of a long object", vertex_of(4, 8999), "       5"},
      {"the last vertex of the file", vertex_of(last, Large_Counts()[last] - 1), "       5  -"},
      {"the numbers line of the last object", numbers_of(last), "       x"},
  };
  // An empty line before one of them, as the spelled text has some.
  ASSERT_NE(text.find("\r\n\r\n       "), std::string::npos);
  cases[3].at = text.find("\r\n\r\n       ") + 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.at, text.size());
    const std::size_t end = text.find("\r", c.at);
    std::string damaged = text;
    damaged.replace(c.at, end - c.at, c.to);
    const std::string line = std::to_string(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(c.at), '\n') + 1);
    Open_Other_Project();
    const std::string before = test::Project_Dump();
    Write(damaged);
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    Project_Read(path);
    EXPECT_EQ(St.Project_Read_Failed, 1);
    EXPECT_EQ(test::Project_Dump(), before) << "a refused file changed the project";
    ASSERT_EQ(ui.boxes.size(), 1u);
    const std::string& prompt = ui.boxes[0].Prompt;
    EXPECT_EQ(prompt.substr(0, 4), "(34)");
    EXPECT_TRUE(prompt.ends_with("ligne " + line) || prompt.ends_with("line " + line)) << prompt << " / line " << line;
  }
}

// Where object j's vertex line k of a text of Vertex_Objects_Text begins (empty lines passed
// over), and where the line after the one at `at` begins.
std::size_t Next_Line(const std::string& text, std::size_t at) { return text.find('\n', at) + 1; }
std::size_t Vertex_Line_Of(const std::string& text, std::size_t j, int k) {
  std::size_t p = text.find("\"object " + std::to_string(j) + "\"");
  for (int l = 0; l < 9; ++l) p = Next_Line(text, p);  // the name, the numbers and six textures
  for (int l = 0; l <= k; ++l) {
    while (text[p] == '\r' || text[p] == '\n') p = Next_Line(text, p);
    if (l < k) p = Next_Line(text, p);
  }
  return p;
}

// A read of `bytes` over another project: whether it failed, what it showed, what it left
// and how far each progress call said it had come.
struct Read_Outcome {
  int failed = 0;
  std::vector<std::string> prompts;
  std::string dump;
  std::vector<std::size_t> progress;
};

// The vertex runs of a large project, parsed on two threads, read as the single-thread
// reading reads them, whatever stands among their lines or where the reader's pieces end:
// the same project, or the same message naming the same line, and the same progress. A file
// under 2 MB is read on one thread; the same file with bytes after its End line, which no
// reading looks at, is over 2 MB and read on two.
TEST_F(Project_Read_Test, VertexRunsReadAsTheSingleThreadReadingReadsThem) {
  // A long object that passes the first megabyte and the 65536th vertex, short ones around it.
  const std::vector<int> counts{1, 2, 1500, 0, 66000, 3, 7, 300};
  const std::string text = Vertex_Objects_Text(path, counts);
  const std::size_t mb = std::size_t{1} << 20, two_mb = std::size_t{2} << 20;
  ASSERT_GT(text.size(), mb + (mb >> 2));
  ASSERT_EQ(text.substr(text.size() - 5), "End\r\n");
  const auto v = [&text](std::size_t j, int k) { return Vertex_Line_Of(text, j, k); };
  const auto line_end = [&text](std::size_t at) { return text.find('\r', at); };
  // The text with [at, at + n) replaced by `to`.
  const auto put = [&text](std::size_t at, std::size_t n, const std::string& to) {
    return std::string(text).replace(at, n, to);
  };
  // The vertex line that ends last before byte `edge`, lengthened by blanks so that the next
  // line begins there.
  const auto ends_at = [&](std::size_t edge) {
    std::size_t at = text.rfind('\n', edge - 3);
    at = text.rfind('\n', at - 1) + 1;
    std::string t = put(at + 7, 0, std::string(edge - Next_Line(text, at), ' '));
    EXPECT_EQ(t.substr(edge - 2, 2), "\r\n");
    return t;
  };
  // The long object's runs broken up in every way the reading takes (the changes made from the
  // last, so that each finds its place in the text as written): empty lines of LF, CRs and
  // CR LF among its lines, before its first and after its last; a line starting with a CR;
  // more digits than the plain form has; LF and CR CR LF line ends.
  const std::string respelled = [&] {
    std::string t = text;
    t.insert(Next_Line(t, Vertex_Line_Of(t, 4, 65999)), "\r\n\n");
    for (int k = 60299; k >= 60000; --k) {
      const std::size_t e = t.find('\r', Vertex_Line_Of(t, 4, k));
      t.replace(e, 2, k % 2 ? "\n" : "\r\r\n");
    }
    t.insert(Vertex_Line_Of(t, 4, 5000) + 7, "0000000000000000");
    t.insert(Vertex_Line_Of(t, 4, 3000), "\r");
    t.insert(Vertex_Line_Of(t, 4, 2000), "\n\r\r\n\r\n");
    t.insert(Vertex_Line_Of(t, 4, 1000), "\r\n");
    t.insert(Vertex_Line_Of(t, 4, 0), "\r\n");
    return t;
  }();
  // The numbers line of object 5, after the runs, damaged in its first field.
  const auto numbers_damaged = [](std::string t) {
    const std::size_t at = Next_Line(t, Next_Line(t, t.find("\"object 5\"")));
    return std::pair{t.insert(at + 6, "x"), at};
  };
  constexpr std::size_t reads = std::string::npos;
  struct Case {
    std::string name, text;
    std::size_t damaged;  // where the line the reading names begins, `reads` for none
  } cases[] = {
      {"as written", text, reads},
      {"runs broken up in every way the reading takes", respelled, reads},
      {"a run whose line feed is the first piece's last byte", ends_at(mb), reads},
      {"a run whose CR is the first piece's last byte, its LF the second's first", ends_at(mb + 1), reads},
      {"the first piece ending just before a vertex line's CR LF", ends_at(mb + 2), reads},
      // A vertex line after them, so that only the join is amiss.
      {"a bare CR joining two vertex lines", put(line_end(v(4, 6000)), 2, "\r").insert(v(4, 6002) - 1, "       7  8\r\n"),
       v(4, 6000)},
      {"a CR before a blank after the numbers", put(line_end(v(4, 6100)), 0, "\r "), v(4, 6100)},
      {"a NUL in the record column", put(v(4, 7000) + 2, 1, std::string(1, '\0')), v(4, 7000)},
      {"a NUL in a number", put(v(4, 7100) + 8, 0, std::string(1, '\0')), v(4, 7100)},
      {"a NUL after the numbers", put(line_end(v(4, 7200)), 0, std::string(1, '\0')), v(4, 7200)},
      {"a field too many", put(line_end(v(4, 7300)), 0, "  6"), v(4, 7300)},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Damage the reader finds itself after the runs, named counting every line taken before:
  // after the runs as written, broken up, and ending the first piece.
  for (const std::size_t c : {0, 1, 2}) {
    const auto [t, at] = numbers_damaged(cases[c].text);
    all.push_back({"the numbers line after the runs damaged, " + cases[c].name, t, at});
  }
  const auto read = [&](const std::string& bytes) {
    Read_Outcome r;
    Open_Other_Project();
    Write(bytes);
    struct Sink_Guard {
      ~Sink_Guard() { Set_Read_Progress_Sink(nullptr); }
    } guard;
    Set_Read_Progress_Sink([&r](std::size_t done, std::size_t) { r.progress.push_back(done); });
    Box_Keeper boxes;
    Project_Read(path);
    r.failed = St.Project_Read_Failed;
    r.prompts = boxes.prompts;
    r.dump = test::Project_Dump();
    return r;
  };
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.text.size(), two_mb);
    const Read_Outcome one = read(c.text);
    const Read_Outcome two = read(c.text + std::string(two_mb + 1000 - c.text.size(), '#') + "\r\n");
    // The single-thread reading does what the case says.
    ASSERT_EQ(one.failed, c.damaged == reads ? 0 : 1) << (one.prompts.empty() ? "" : one.prompts[0]);
    if (c.damaged != reads) {
      const std::string line =
          std::to_string(std::count(c.text.begin(), c.text.begin() + static_cast<std::ptrdiff_t>(c.damaged), '\n') + 1);
      ASSERT_EQ(one.prompts.size(), 1u);
      EXPECT_TRUE(one.prompts[0].starts_with("(34)") &&
                  (one.prompts[0].ends_with("ligne " + line) || one.prompts[0].ends_with("line " + line)))
          << one.prompts[0] << " / line " << line;
    }
    // A call per object read and one inside the long object, at its 65536th vertex.
    if (c.damaged == reads) {
      ASSERT_EQ(one.progress.size(), 3 + counts.size() + 1);
    } else {
      ASSERT_GE(one.progress.size(), 7u);
    }
    // The two-thread reading does the same. Where it found a line that is no vertex, it read
    // the file again on one thread: its progress until then (which may have gone past the
    // line while the line waited to be parsed) starts as that reading's.
    EXPECT_EQ(two.failed, one.failed);
    EXPECT_EQ(two.prompts, one.prompts);
    EXPECT_TRUE(two.dump == one.dump) << "the project read on two threads differs";
    ASSERT_GE(two.progress.size(), one.progress.size());
    const std::size_t redone = two.progress.size() - one.progress.size();
    if (c.damaged == reads) {
      EXPECT_EQ(redone, 0u) << "a file of vertices only was read again on one thread";
    }
    EXPECT_TRUE(std::equal(one.progress.begin(), one.progress.end(), two.progress.begin() + static_cast<std::ptrdiff_t>(redone)));
    EXPECT_TRUE(std::equal(one.progress.begin(), one.progress.begin() + static_cast<std::ptrdiff_t>(std::min(redone, one.progress.size())),
                           two.progress.begin()));
  }
}

// A vertex line at the line limit is read within a large project, one over it is refused as
// the line reader refuses it, naming no line; a large project that ends inside a vertex run is
// refused as the single-thread reading refuses it, naming the line cut short where it lacks a
// number.
TEST_F(Project_Read_Test, ALongVertexLineOrAFileEndInARunIsReadAsOnOneThread) {
  const std::string text = Large_Text(path);
  ASSERT_GT(text.size(), std::size_t{2} << 20);
  const std::size_t last = Large_Counts().size() - 1;
  const std::size_t at = Vertex_Line_Of(text, 4, 500), end = text.find('\r', at);
  const std::string plain = "       12  5";
  // The project with vertex 500 of object 4 at (12, 5), as the writer puts it.
  std::string expected;
  {
    Open_Other_Project();
    Write(std::string(text).replace(at, end - at, plain));
    test::Scripted_Ui ui;
    Project_Read(path);
    ASSERT_EQ(St.Project_Read_Failed, 0);
    EXPECT_EQ(St.Points[St.Objects[8].First_Point + 500].X, 12);
    expected = test::Project_Dump();
  }
  for (const std::size_t len : {Project_Line_Max, Project_Line_Max + 1}) {
    SCOPED_TRACE(len);
    // Its blanks up to the length; the CRs of its line end do not count.
    const std::string line = "       12" + std::string(len - plain.size(), ' ') + "  5";
    Open_Other_Project();
    const std::string before = test::Project_Dump();
    Write(std::string(text).replace(at, end - at, line + "\r"));
    Box_Keeper boxes;
    Project_Read(path);
    if (len == Project_Line_Max) {
      EXPECT_EQ(St.Project_Read_Failed, 0);
      EXPECT_TRUE(boxes.prompts.empty());
      EXPECT_TRUE(test::Project_Dump() == expected) << "a line at the limit read otherwise";
    } else {
      EXPECT_EQ(St.Project_Read_Failed, 1);
      EXPECT_TRUE(test::Project_Dump() == before);
      ASSERT_EQ(boxes.prompts.size(), 1u);
      EXPECT_TRUE(boxes.prompts[0].starts_with("(34)") && boxes.prompts[0].ends_with(path)) << boxes.prompts[0];
    }
  }
  // Cut between two vertex lines, or in the second number of one, the vertices run out: no
  // line is named. Cut in the record column or the first number, the line cut short lacks a
  // number: it is named.
  const std::size_t cut_at = Vertex_Line_Of(text, last, 100);
  ASSERT_GT(cut_at, std::size_t{2} << 20);
  const std::string cut_line =
      std::to_string(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut_at), '\n') + 1);
  const std::pair<std::size_t, std::string> cuts[] = {
      {cut_at, ""}, {cut_at - 1, ""}, {cut_at + 3, cut_line}, {cut_at + 9, cut_line}, {text.find("  ", cut_at + 8) + 4, ""}};
  for (const auto& [at, names] : cuts) {
    SCOPED_TRACE(text.substr(cut_at, at - std::min(at, cut_at)));
    Open_Other_Project();
    const std::string before = test::Project_Dump();
    Write(text.substr(0, at));
    Box_Keeper boxes;
    Project_Read(path);
    EXPECT_EQ(St.Project_Read_Failed, 1);
    EXPECT_TRUE(test::Project_Dump() == before);
    ASSERT_EQ(boxes.prompts.size(), 1u);
    const std::string& prompt = boxes.prompts[0];
    EXPECT_TRUE(prompt.starts_with("(34)")) << prompt;
    if (names.empty()) {
      EXPECT_TRUE(prompt.ends_with(path)) << prompt;
    } else {
      EXPECT_TRUE(prompt.ends_with("ligne " + names) || prompt.ends_with("line " + names)) << prompt << " / line " << names;
    }
  }
}

// A calibration point on the map's far edge (pixel 4000 of 4000) is read: the open names it.
TEST_F(Project_Read_Test, ACalibrationPointOnTheMapsFarEdgeIsRead) {
  Write(Replace_Once(Sample_Text(), "0060  100  120  3900  2880", "0060  0  0  4000  3000"));
  test::Scripted_Ui ui;
  Project_Read(path);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  EXPECT_EQ(St.Cal_SE_X, 4000);
  EXPECT_EQ(St.Cal_SE_Y, 3000);
}

// A vertex line in any spelling the reader takes gives the numbers Val gives its two fields,
// whether its numbers are the writer's plain decimals or not, with blanks and a record
// column of any kind.
TEST_F(Project_Read_Test, VertexLinesInEverySpellingReadAsTheirFields) {
  const std::string text = Sample_Text();
  struct Case {
    const char *line, *x, *y;
  } cases[] = {
      {"       1200.5  800", "1200.5", "800"},
      {"      +1200.5  800.", "+1200.5", "800."},
      {"      -.5 -0", "-.5", "-0"},
      {"       -0  +.25", "-0", "+.25"},
      {"       123456789.012345  1234567890.12345", "123456789.012345", "1234567890.12345"},
      {"       1234567890.123456  .1234567890123456", "1234567890.123456", ".1234567890123456"},
      {"       00000000000000001.5  8", "00000000000000001.5", "8"},
      {"       12.5E2  15D-1", "12.5E2", "15D-1"},
      {"0300   12.5       8", "12.5", "8"},
      {"       12.5  8   ", "12.5", "8"},
      {"    2147483647.5 -2147483647.5", "2147483647.5", "-2147483647.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Open_Other_Project();
    Write(Replace_Once(text, "       1200.5  800", c.line));
    test::Scripted_Ui ui;
    Project_Read(path);
    ASSERT_EQ(St.Project_Read_Failed, 0);
    ASSERT_GE(St.Points_Used, 1);
    EXPECT_EQ(St.Points[1].X, Val(c.x));
    EXPECT_EQ(std::signbit(St.Points[1].X), std::signbit(Val(c.x)));
    EXPECT_EQ(St.Points[1].Y, Val(c.y));
    EXPECT_EQ(std::signbit(St.Points[1].Y), std::signbit(Val(c.y)));
    EXPECT_EQ(St.Points[2].X, -12.25);  // the next line is read from its own start
  }
}

// A class cell's line in any spelling the reader takes gives the numbers its five fields
// give, whether they are the writer's plain integers or not; one whose numbers do not fit, or
// that is damaged after a number's first digit or has a field too many, is refused.
TEST_F(Project_Read_Test, ClassCellLinesInEverySpellingReadAsTheirFields) {
  const std::string text = Sample_Text();
  struct Case {
    const char* line;
    const char* fields[5];
    bool damaged = false;
  } cases[] = {
      {"      388  116  31  3  0", {"388", "116", "31", "3", "0"}},
      {"     -388 -116 -31 -3  255", {"-388", "-116", "-31", "-3", "255"}},
      {"0160  32767 -32768  0  0  7", {"32767", "-32768", "0", "0", "7"}},
      {"      -0  000116  31  3  7", {"-0", "000116", "31", "3", "7"}},
      {"      0000388  116  31  3  7", {"0000388", "116", "31", "3", "7"}},
      {"      388.5  116.5  31.4  +3  7E1", {"388.5", "116.5", "31.4", "+3", "7E1"}},
      {"      388  116  31  3  7  and more", {"388", "116", "31", "3", "7"}, true},
      {"      388  116  31  3  7x", {"388", "116", "31", "3", "7x"}, true},
      {"      388  116  31  3  7   ", {"388", "116", "31", "3", "7"}},
      {"      32768  116  31  3  7", {"32768", "116", "31", "3", "7"}},
      {"      388 -32769  31  3  7", {"388", "-32769", "31", "3", "7"}},
      {"      388  116  31  3  256", {"388", "116", "31", "3", "256"}},
      {"      388  116  31  3 -1", {"388", "116", "31", "3", "-1"}},
      {"      388  116  31  3 -0", {"388", "116", "31", "3", "-0"}},
      {"      388  116  31  3  9999999", {"388", "116", "31", "3", "9999999"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // What the general conversions give the fields: the cell, or a refusal.
    int16_t key[4] = {};
    uint8_t cls = 0;
    bool fits = Val_To_U8(c.fields[4], cls) && !c.damaged;
    for (int k = 0; k < 4; ++k) fits = Val_To_I16(c.fields[k], key[k]) && fits;
    Open_Other_Project();
    Write(Replace_Once(text, "      388  116  31  3  0", c.line));
    test::Scripted_Ui ui;
    if (!fits) ui.Answer(IDOK);
    Project_Read(path);
    ASSERT_EQ(St.Project_Read_Failed, fits ? 0 : 1);
    if (!fits) {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(34)");
      continue;
    }
    ASSERT_GE(St.LC_Cell_Count, 1);
    const T_Class_Cell& cell = St.LC_Cells[1];
    EXPECT_EQ(cell.Key.Col8, key[0]);
    EXPECT_EQ(cell.Key.Row8, key[1]);
    EXPECT_EQ(cell.Key.Col13, key[2]);
    EXPECT_EQ(cell.Key.Row13, key[3]);
    EXPECT_EQ(cell.Class, cls);
    EXPECT_EQ(St.WC_Cells[1].Key.Col8, 389);  // the next record is read from its own start
  }
}

// Numbers damaged after their first digit, and fields no version writes, in every kind of
// record: each is refused with message 34 naming its line, where Val alone would have read a
// number from it (11 from "11t2", 1152 from "1152,5", 0 from "0x1p3") or passed a field over.
TEST_F(Project_Read_Test, NumbersDamagedAfterTheirFirstDigitAndFieldsTooManyAreRefused) {
  const std::string text = Sample_Text();
  const std::string vertex = "       1200.5  800";
  const std::string object = "       1  3  152.5  0  0  1024  64  0";
  struct Case {
    std::string name, from, to;
  } cases[] = {
      {"a letter inside a coordinate", vertex, "       11t2  800"},
      {"a degree sign inside a coordinate", vertex, "       1152  5\xb0" "0"},
      {"a comma for the point", vertex, "       1152,5  800"},
      {"a hexadecimal number", vertex, "       0x1p3  800"},
      {"an exponent without digits", vertex, "       1200.5E  800"},
      {"an exponent sign without digits", vertex, "       1200.5  8E+"},
      {"two points", vertex, "       1200.5.5  800"},
      {"two signs", vertex, "       --1200.5  800"},
      {"a tab after the numbers", vertex, "       1200.5  800\t"},
      {"a letter after a number", vertex, "       1200.5x  800"},
      {"a third field on a vertex line", vertex, "       1200.5  800  7"},
      {"words after a vertex line", vertex, "       12.5  8  a third field"},
      {"a letter inside an altitude", object, "       1  3  15t2.5  0  0  1024  64  0"},
      {"a field more on the object line", " 135  7 -3.75  0  1  16  0  0  0  1  1\r\n",
       " 135  7 -3.75  0  1  16  0  0  0  1  1  9\r\n"},
      {"a map size of 4000,5", "0021  4000  3000", "0021  4000,5  3000"},
      {"a field more on the map size", "0021  4000  3000", "0021  4000  3000  1"},
      {"a field more on the map corners", "48.6804  2.5195\r\n", "48.6804  2.5195  7\r\n"},
      {"a hexadecimal tile count", "0062  4  2  2", "0062  0x4  2  2"},
      {"a field more on the altitude record", "0063  1  12.5  1", "0063  1  12.5  1  0"},
      {"a count with a letter", "0160  2", "0160  2b"},
      {"a field more after a count", "0160  2", "0160  2  2"},
      {"a field more on the object count", "0100  3  3  5", "0100  3  3  5  5"},
      {"a field more on a class cell", "      388  116  31  3  0", "      388  116  31  3  0  1"},
      {"a field more on an exclusion layer line", "       401  118  0  7\r\n      0", "       401  118  0  7\r\n      0  1"},
      {"a field more on an image line", "  256  128\r\n", "  256  128  1\r\n"},
      {"a field more on an altitude point", "      120.5  300  400", "      120.5  300  400  1"},
      {"a field more on the last line", "     -3.25  .75  2000", "     -3.25  .75  2000  1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    // The line where the changed text ends (a case may change the line after a record's).
    const std::size_t end = at + c.from.size() - 1;
    const std::string line = std::to_string(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n') + 1);
    Open_Other_Project();
    const std::string before = test::Project_Dump();
    Write(Replace_Once(text, c.from, c.to));
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    Project_Read(path);
    EXPECT_EQ(St.Project_Read_Failed, 1);
    EXPECT_EQ(test::Project_Dump(), before) << "a refused file changed the project";
    ASSERT_EQ(ui.boxes.size(), 1u);
    const std::string& prompt = ui.boxes[0].Prompt;
    EXPECT_EQ(prompt.substr(0, 4), "(34)");
    EXPECT_TRUE(prompt.ends_with("ligne " + line) || prompt.ends_with("line " + line)) << prompt << " / line " << line;
  }
}

// Whether `field` is a number as every version writes it and the reader takes it, told by a
// grammar of its own: a sign, digits with a point or a point with digits, an exponent.
bool Number_Of_The_Format(const std::string& field) {
  static const std::regex number(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([EeDd][+-]?[0-9]+)?)");
  return std::regex_match(field, number);
}

// Fields drawn from the characters of numbers and of their damage: the reader takes exactly
// those of the format's form, reading each whole (as Val does), and refuses every other with
// message 34 naming the line; the same holds for a field after the last one of a line.
TEST_F(Project_Read_Test, EveryFieldReadIsWholeAndOfTheFormatsForm) {
  // First the spellings the versions of the format write, in full.
  for (const char* f : {"45", "-45", ".5", "-.25", "0.5", "5.", "-0", "+5", "1E+15", "1.5E-05", "-3.4E+38", "1e5",
                        "12.5E2", "15D-1", "2.5d+3", "007"}) {
    EXPECT_FALSE(Number_Field_Damaged(f)) << f;
    EXPECT_TRUE(Number_Of_The_Format(f)) << f;
  }
  std::mt19937_64 rng(5302);
  const std::string chars = "0123456789012345678901234567890123456789..--++eEdDxXt,\xb0#\t";
  int whole = 0;
  constexpr int draws = 60000;
  for (int i = 0; i < draws; ++i) {
    std::string field;
    for (std::size_t n = 1 + rng() % 9; n > 0; --n) field += chars[rng() % chars.size()];
    const bool of_the_form = Number_Of_The_Format(field);
    ASSERT_EQ(Number_Field_Damaged(field), !of_the_form) << field;
    whole += of_the_form;
  }
  EXPECT_GT(whole, draws / 20);  // the draw reaches both kinds
  EXPECT_LT(whole, draws / 2);
  // Through the reader, as the second coordinate of a vertex line or a field after it.
  const std::string text = Sample_Text();
  for (int i = 0; i < 400; ++i) {
    std::string field;
    for (std::size_t n = 1 + rng() % 7; n > 0; --n) field += chars[rng() % chars.size()];
    const bool after = i % 4 == 0;
    SCOPED_TRACE(field + (after ? " after the numbers" : " as a coordinate"));
    Write(Replace_Once(text, "       1200.5  800", "       1200.5  " + (after ? "800  " : std::string()) + field));
    Box_Keeper ui;
    Project_Read(path);
    const bool read = Number_Of_The_Format(field) && !after && Pixel_Fits(Val(field));
    ASSERT_EQ(St.Project_Read_Failed, read ? 0 : 1);
    if (read) {
      EXPECT_EQ(St.Points[1].Y, Val(field));
      EXPECT_TRUE(ui.prompts.empty());
    } else {
      ASSERT_EQ(ui.prompts.size(), 1u);
      EXPECT_EQ(ui.prompts[0].substr(0, 4), "(34)");
    }
  }
}

// Every number this program and its earlier versions write still reads: the extremes of
// what the records can mean, the older spellings (D exponents, "+" signs, no zero before the
// point), a map not loaded yet.
TEST_F(Project_Read_Test, TheLargestValuesTheRecordsCanMeanSurviveSaveAndRead) {
  std::string text = Sample_Text();
  text = Replace_Once(text, "       1  3  152.5", "       1  3 -99999.99");
  text = Replace_Once(text, "       1200.5  800", "       2147483647 -2147483647");
  text = Replace_Once(text, "       3999  2999.75", "       +3.99D+3  .2999D+4");
  text = Replace_Once(text, "  48.9  2.2  48.7  2.5", "  90 -180  48.7  180");
  text = Replace_Once(text, " 135  7 -3.75", " 135  7  99999.5");
  text = Replace_Once(text, "0021  4000  3000", "0021  4000  1000000");
  Write(text);
  test::Scripted_Ui ui;
  Project_Read(path);
  ASSERT_EQ(St.Project_Read_Failed, 0) << (ui.boxes.empty() ? "" : ui.boxes[0].Prompt);
  EXPECT_EQ(St.Objects[2].Attr.Alti, -99999.99);
  EXPECT_EQ(St.Objects[2].Attr.Alt_Coast, 99999.5);
  EXPECT_EQ(St.Points[1].X, 2147483647);
  EXPECT_EQ(St.Points[1].Y, -2147483647);
  EXPECT_EQ(St.Points[3].X, 3990);
  EXPECT_EQ(St.Cal_NW_Lat, 90);
  EXPECT_EQ(St.Cal_SE_Lon, 180);
  EXPECT_EQ(St.Map_Height, 1000000);
  St.Project_Is_Open = 1;
  ASSERT_TRUE(Project_Save(0, ""));
  Project_Read(path);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  EXPECT_EQ(St.Objects[2].Attr.Alti, -99999.99);
  EXPECT_EQ(St.Points[1].X, 2147483647);
}

TEST_F(Project_Read_Test, ANumberItsTextCouldNotGiveBackRefusesTheSave) {
  Sample_Text();
  St.Project_Is_Open = 1;
  test::Scripted_Ui ok_ui;
  ASSERT_TRUE(Project_Save(0, ""));
  const std::string before = test::Read_File(path);
  for (double alti : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN()}) {
    St.Objects[2].Attr.Alti = alti;
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    EXPECT_FALSE(Project_Save(0, "")) << alti;
    ASSERT_EQ(ui.boxes.size(), 1u) << alti;
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(39)");
    EXPECT_NE(ui.boxes[0].Prompt.find(Num_Refused_Text(alti)), std::string::npos) << ui.boxes[0].Prompt;
    EXPECT_EQ(test::Read_File(path), before);
  }
  St.Objects[2].Attr.Alti = 1;
  St.Alt_Points[1].Alt = std::numeric_limits<float>::infinity();
  test::Scripted_Ui ui;
  ui.Answer(IDOK);
  EXPECT_FALSE(Project_Save(0, ""));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(39)");
  EXPECT_EQ(test::Read_File(path), before);
}

TEST_F(Project_Read_Test, AMissingOrWrongRecordCodeIsMessage31) {
  std::string text = Sample_Text();
  std::size_t a = text.find("0120  1"), b = text.find("0140  1");
  std::string no_0120 = text.substr(0, a) + text.substr(b);
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"record 0120 missing", no_0120},
      {"0010", Replace_Once(text, "0010 ", "0011 ")},
      {"0017", Replace_Once(text, "0017 ", "0016 ")},
      {"0031", Replace_Once(text, "0031 ", "0030 ")},
      {"0063", Replace_Once(text, "0063 ", "0064 ")},
      {"0100", Replace_Once(text, "0100 ", "0101 ")},
      {"0180", Replace_Once(text, "0180 ", "1180 ")},
      {"0200", Replace_Once(text, "0200 ", "0210 ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read_Fails_With(c.text), 31);
  }
  // The vertex left over stands where the next object's texts and numbers belong: its
  // numbers' line holds a text, which is damage before any record code is looked for.
  EXPECT_EQ(Read_Fails_With(Replace_Once(text, "1  3  152.5", "1  2  152.5")), 34);
}

TEST_F(Project_Read_Test, AMissingFileIsReportedAndChangesNothing) {
  EXPECT_EQ(Read_Fails_With(""), 34);
  Open_Other_Project();
  std::string before = test::Project_Dump();
  test::Scripted_Ui ui;
  ui.Answer(IDOK);
  Project_Read(app.File("none.LWM"));
  EXPECT_EQ(St.Project_Read_Failed, 1);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(38)");
  EXPECT_NE(ui.boxes[0].Prompt.find(app.File("none.LWM")), std::string::npos);
  EXPECT_EQ(test::Project_Dump(), before);
}

TEST_F(Project_Read_Test, SlotCountSizesThePointsWithinLimits) {
  std::string text = Sample_Text();
  struct Case {
    const char* slots;
    int32_t cap;
  } cases[] = {
      {"5", 5},              // as written: spare slots of deleted points
      {"0", 10},             // nothing said: the reset size
      {"1", 3},              // fewer slots than vertex lines: the array grows
      {"2000000000", 3 + (1 << 16)},  // a damaged count: the room is capped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slots);
    Open_Other_Project();
    Write(Replace_Once(text, "0100  3  3  5", std::string("0100  3  3  ") + c.slots));
    test::Scripted_Ui ui;
    Project_Read(path);
    ASSERT_EQ(St.Project_Read_Failed, 0);
    EXPECT_EQ(St.Points_Used, 3);
    EXPECT_EQ(St.Point_Cap, c.cap);
    // The room is allocated as points are added, not by the read: a file costs the memory
    // of the points it holds, whatever its count says.
    EXPECT_EQ(St.Points.Allocated(), 3);
    const T_Point third = St.Points[3];
    // Additions fill the room before the first growth step, each in allocated storage.
    int32_t short_of_storage = 0;
    for (int32_t k = 4; k <= c.cap + 1; ++k) {
      const int32_t i = Point_Add();
      ASSERT_EQ(i, k);
      if (St.Points.Allocated() < i) {
        ++short_of_storage;
        break;
      }
      St.Points[i].X = k;
      EXPECT_EQ(St.Point_Cap, k <= c.cap ? c.cap : c.cap + Step_Points);
    }
    EXPECT_EQ(short_of_storage, 0);
    EXPECT_EQ(St.Points[3].X, third.X);
    EXPECT_EQ(St.Points[3].Y, third.Y);
    EXPECT_EQ(St.Points[St.Points_Used].X, St.Points_Used);
  }
}

TEST_F(Project_Read_Test, AnEmptyExclusionRecordKeepsTheArrayAsItWas) {
  std::string text = Sample_Text();
  std::size_t a = text.find("0140  1"), b = text.find("0150  1");
  std::string no_areas = text.substr(0, a) + "0140  0\r\n" + text.substr(b);
  Open_Other_Project();
  for (int k = 0; k < 9; ++k) Excl_Area_Add();
  ASSERT_EQ(St.Excl_Area_Cap, 10);
  Write(no_areas);
  test::Scripted_Ui ui;
  Project_Read(path);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  EXPECT_EQ(St.Excl_Area_Count, 0);
  EXPECT_EQ(St.Excl_Area_Cap, 10);
  EXPECT_EQ(St.Excl_Areas.Allocated(), 10);
}

// A file of the given version built from the format history: what each version lacks is
// left out. `token` is the header's version token.
std::string Version_Fixture(const std::string& token, double v) {
  std::vector<std::string> l = {
      "0000 " + token + "  (3.00) 01/02/2001 10:00:00 C:\\Scenes\\old.LWM",
      "0002         ",
      "0010   48.906  2.1842  48.6899  2.5079  48.9  2.2  48.7  2.5  48.91  2.18  48.68  2.52",
      "0017  1  1",
      "0018 \"/raw\"",
      "0019 \"/cls\"",
      "0020 \"/map.bmp\"",
      "0021  4000  3000",
      "0030 \"a.bgl\"",
      "0031 \"b.bgl\"",
      "0040   1  2  3  4  5  6  7  8  9  10  11  12  13  14  15  16",
      "0060  100  120  3900  2880 -35.25 -4.5  4012.125  3020",
      "0061  1  1",
      "0062  4  2  2",
  };
  if (v >= 2.1) l.push_back(std::string("0063  1  12.5") + (v >= 4.0 ? "  1" : ""));
  l.push_back("0100  2  7  2");
  std::string blank_numbers = "       0" + std::string(v >= 2.2 ? "  0" : "") + (v >= 3.0 ? "  0  0  0" : "") +
                              (v >= 4.0 ? "  0  0  0  0  0" : "");
  for (int k = 0; k < 14; ++k) blank_numbers.insert(8, "  0");
  for (const std::string& s : {std::string("      \"\""), std::string("      \"\""), blank_numbers})
    l.push_back(s);
  for (int k = 0; k < 6; ++k) l.push_back("     \"\"");
  l.push_back("      \"txt\"");
  l.push_back("      \"AB_12\"");
  l.push_back(std::string("       7  2  100.5  1  1  3  20  2  1  9  0  1  1  120  6") + (v >= 2.2 ? "  2.5" : "") +
              (v >= 3.0 ? "  1  0  30" : "") + (v >= 4.0 ? "  1  1  1  1  1" : ""));
  for (int k = 0; k < 6; ++k) l.push_back("     \"t" + std::to_string(k) + "\"");
  l.push_back("       10  20");
  l.push_back("       30.5  40");
  l.push_back("0120  1");
  l.push_back("       100  1  5  31  400  117  1  0  2  1  1  253  7");
  for (int k = 0; k < 6; ++k) l.push_back("     \"l" + std::to_string(k));
  l.push_back("     \"area");
  l.push_back("0140  1");
  l.push_back("       401  118  0  7");
  for (int k = 0; k < (v >= 4.0 ? 101 : 64); ++k) l.push_back(k % 3 == 0 ? "      1" : "      0");
  l.push_back("0150  1");
  l.push_back("       35.25  1  401  118");
  l.push_back("0160  1");
  l.push_back("      388  116  31  3  7");
  l.push_back("0170  1");
  l.push_back("      389  117  2  2  254");
  l.push_back("0180  1");
  l.push_back("      \"photo.bmp\"");
  for (int k = 0; k < 5; ++k) l.push_back("      \"s" + std::to_string(k) + "\"");
  l.push_back(std::string("       5  10.5  20  265.5  147  256") + (v >= 1.1 ? "  128" : ""));
  if (v >= 1.5) {
    l.push_back("0200  4  1  1");
    l.push_back("      120.5  300  400");
  }
  l.push_back("End");
  return Crlf_Lines(l);
}

TEST_F(Project_Read_Test, EveryVersionGetsTheDefaultsOfWhatItLacks) {
  struct Case {
    const char* token;
    double version;
  } cases[] = {{"V1.0", 1.0}, {"V1.4", 1.4}, {"V2.1", 2.1}, {"V2.2", 2.2}, {"V3.0", 3.0}, {"V4.0", 4.0},
               // judged by the three characters after the "V" only
               {"V4.01", 4.0}, {"V3.09", 3.0}, {"Vabc", 0.0}, {"V", 0.0}, {"V2.108/07/2003", 2.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    const double v = c.version;
    Open_Other_Project();
    Write(Version_Fixture(c.token, v));
    test::Scripted_Ui ui;
    Project_Read(path);
    ASSERT_EQ(St.Project_Read_Failed, 0);

    EXPECT_EQ(St.Map_Bitmap, "/map.bmp");
    EXPECT_EQ(St.Grid_East_Col8, 16);
    EXPECT_EQ(St.Alt_Unit, v >= 2.1 ? 1 : 0);
    EXPECT_EQ(St.Delta_Alt, v >= 2.1 ? 12.5f : 0.0f);
    EXPECT_EQ(St.Sim_Target, v >= 4.0 ? 1 : 0);

    ASSERT_EQ(St.Object_Count, 2);
    EXPECT_EQ(St.Object_Id_Counter, 7);
    const T_Object& o = St.Objects[2];
    EXPECT_EQ(o.Object_Id, 7);
    EXPECT_EQ(o.Attr.Layer_Vtp2, 6);
    EXPECT_EQ(o.Attr.Textures[5], app.File("t5"));
    EXPECT_EQ(o.Attr.Alt_Coast, v >= 2.2 ? 2.5 : 0.0);
    EXPECT_EQ(o.Attr.Line_Night, v >= 3.0 ? 1 : 0);
    EXPECT_EQ(o.Attr.Drive_Right, v >= 3.0 ? 0 : 1);
    EXPECT_EQ(o.Attr.Layer_Scasm, v >= 3.0 ? 30 : 16);
    for (int16_t f : {o.Attr.Vtp1_Line, o.Attr.Effil_Deb, o.Attr.Effil_Fin, o.Attr.Vtp1_Spec_Nor,
                      o.Attr.Flip_Vtp1_Texture})
      EXPECT_EQ(f, v >= 4.0 ? 1 : 0);
    // The blank object carries the same defaults.
    EXPECT_EQ(St.Objects[1].Attr.Drive_Right, v >= 3.0 ? 0 : 1);
    EXPECT_EQ(St.Objects[1].Attr.Layer_Scasm, v >= 3.0 ? 0 : 16);
    EXPECT_EQ(o.First_Point, 1);
    EXPECT_EQ(o.Last_Point, 2);
    EXPECT_EQ(St.Points[2].X, 30.5);

    EXPECT_EQ(St.Lod_Areas[1].Texte, "area");
    ASSERT_EQ(St.Excl_Area_Count, 1);
    for (int k = 0; k <= 100; ++k)
      EXPECT_EQ(St.Excl_Areas[1].Excl_Layer[static_cast<std::size_t>(k)], (k < 64 || v >= 4.0) && k % 3 == 0)
          << "layer " << k;
    EXPECT_EQ(St.LC_Cells[1].Class, 7);
    EXPECT_EQ(St.WC_Cells[1].Class, 254);

    ASSERT_EQ(St.Image_Count, 1);
    EXPECT_EQ(St.Images[1].In_Use, 1);
    EXPECT_EQ(St.Images[1].Bmp_Width, 256);
    EXPECT_EQ(St.Images[1].Bmp_Height, v >= 1.1 ? 128 : 256);
    EXPECT_EQ(St.Images[1].Season_Textures[4], app.File("s4"));

    EXPECT_EQ(St.Mesh_Lod, v >= 1.5 ? 4 : 2);
    EXPECT_EQ(St.Mesh_Confirmed, v >= 1.5 ? 1 : 0);
    EXPECT_EQ(St.Alt_Point_Count, v >= 1.5 ? 1 : 0);
    EXPECT_EQ(St.Alt_Point_Cap, v >= 1.5 ? 51 : 50);
    if (v >= 1.5) {
      EXPECT_EQ(St.Alt_Points[1].Alt, 120.5f);
    }
  }
}

TEST_F(Project_Read_Test, VersionTokensThatAreRefused) {
  for (const char* token : {"V4.1", "V5.0", "V9", "v4.0", "X4.0", "4.0", "\"V4.0\""}) {
    SCOPED_TRACE(token);
    EXPECT_EQ(Read_Fails_With(Version_Fixture(token, 4.0)), 30);
  }
}

TEST_F(Project_Read_Test, PreviewsGoThroughTheSinkOnlyAfterASuccessfulRead) {
  std::string text = Sample_Text();
  // Two live images in this file.
  text = Replace_Once(text, "0180  1", "0180  2");
  text = Replace_Once(text, "0200  3",
                      Crlf_Lines({"      \"second.bmp\"", "      \"\"", "      \"\"", "      \"\"", "      \"\"",
                                  "      \"\"", "       9  0  0  63  63  64  64"}) +
                          "0200  3");
  Write(text);
  struct Call {
    int32_t index;
    std::string texture;
    bool preview_gone_before;
  };
  std::vector<Call> calls;
  struct Sink_Guard {
    ~Sink_Guard() { Set_Preview_Sink(nullptr); }
  } guard;
  auto previous = Set_Preview_Sink([&](int32_t i, const std::string& tex) {
    calls.push_back({i, tex, !std::filesystem::exists(St.Tmp_Preview_File)});
    // Leave both temporary files behind as the conversion would.
    std::ofstream(St.Tmp_Preview_File) << "bmp";
    std::ofstream(St.Tmp_Tex_File) << "tex";
    return i == 1;  // the second texture cannot be converted
  });
  EXPECT_FALSE(previous);
  test::Scripted_Ui ui;
  Project_Read(path);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].index, 1);
  EXPECT_EQ(calls[0].texture, app.File("photo.bmp"));
  EXPECT_EQ(calls[1].index, 2);
  EXPECT_EQ(calls[1].texture, app.File("second.bmp"));
  EXPECT_TRUE(calls[1].preview_gone_before) << "the first preview's file is removed once shown";
  EXPECT_EQ(St.Tmp_Preview_File, app.File("Temp/$BmpIma$.bmp"));
  EXPECT_EQ(St.Tmp_Tex_File, app.File("Temp/$Tex$.bmp"));
  // The failed one leaves its files.
  EXPECT_TRUE(std::filesystem::exists(St.Tmp_Preview_File));
  EXPECT_TRUE(std::filesystem::exists(St.Tmp_Tex_File));

  calls.clear();
  Write(Replace_Once(text, "0200  3", "0210  3"));
  ui.Answer(IDOK);
  Project_Read(path);
  EXPECT_EQ(St.Project_Read_Failed, 1);
  EXPECT_TRUE(calls.empty());

  // Without a sink every preview fails quietly and the read still succeeds.
  EXPECT_TRUE(Set_Preview_Sink(nullptr));
  Write(text);
  Project_Read(path);
  EXPECT_EQ(St.Project_Read_Failed, 0);
  EXPECT_EQ(St.Image_Count, 2);
}

// A long read tells how far it has come: through the objects and inside a line of many
// points, always of the file's whole text, never backwards.
TEST_F(Project_Read_Test, ReadProgressGoesForwardThroughTheFile) {
  test::Make_Sample_Project(path);
  constexpr int32_t extra = 200000;
  test::Lengthen_Object(2, extra);
  std::string text, problem;
  ASSERT_TRUE(Project_File_Text(path, "", test::Sample_Date(), text, problem)) << problem;
  Write(text);

  std::vector<std::pair<std::size_t, std::size_t>> calls;
  struct Sink_Guard {
    ~Sink_Guard() { Set_Read_Progress_Sink(nullptr); }
  } guard;
  EXPECT_FALSE(Set_Read_Progress_Sink([&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); }));
  test::Scripted_Ui ui;
  Project_Read(path);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  EXPECT_EQ(St.Points_Used, 3 + extra);
  // One call per object and one per 65536 points of a line.
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(St.Object_Count) + (3 + extra) / 65536);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].second, text.size());
    EXPECT_LE(calls[i].first, calls[i].second);
    if (i > 0) {
      EXPECT_GT(calls[i].first, calls[i - 1].first);
    }
  }
  EXPECT_LT(calls[1].first, text.size() / 2) << "the long line reports on its way";

  // Another reading without the sink says nothing to the one that was set.
  calls.clear();
  Set_Read_Progress_Sink(nullptr);
  Project_Read(path);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Accented texts and map path, in UTF-8 inside and in Windows-1252 on disk.
const std::string Accents_Utf8 = "\xc3\xa9 \xc3\xa8 \xc3\xa0 \xc3\xa7 \xc5\x93 \xe2\x82\xac";
const std::string Accents_1252 = "\xe9 \xe8 \xe0 \xe7 \x9c \x80";

class Project_Encoding_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    path = app.File("projet \xc3\xa9t\xc3\xa9.LWM");
    test::Make_Sample_Project(path);
    St.Map_Bitmap = "/cartes/" + Accents_Utf8 + ".bmp";
    St.Objects[2].Attr.Text = "Route " + Accents_Utf8;
  }
  // The project's text as written for the fixed sample date, in UTF-8.
  std::string Utf8_Text() {
    std::string text, problem;
    EXPECT_TRUE(Project_File_Text(path, "", test::Sample_Date(), text, problem)) << problem;
    return text;
  }
  void Write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  void Read_Back() {
    Project_Arrays_Reset();
    test::Scripted_Ui ui;
    Project_Read(path);
    ASSERT_EQ(St.Project_Read_Failed, 0);
    EXPECT_TRUE(ui.boxes.empty());
    St.Project_Is_Open = 1;
  }
  test::Temp_App_Dir app;
  std::string path;
};

TEST_F(Project_Encoding_Test, AWindows1252FileReadsToUtf8AndSavesBackByteIdentical) {
  const std::string utf8 = Utf8_Text();
  const std::string bytes = Utf8_To_Cp1252(utf8).value();
  ASSERT_NE(bytes.find("0020 \"/cartes/" + Accents_1252 + ".bmp\"\r\n"), std::string::npos);
  ASSERT_NE(bytes.find("\"Route " + Accents_1252 + "\"\r\n"), std::string::npos);
  Write(bytes);
  Read_Back();
  EXPECT_EQ(St.Map_Bitmap, "/cartes/" + Accents_Utf8 + ".bmp");
  EXPECT_EQ(St.Objects[2].Attr.Text, "Route " + Accents_Utf8);

  // Shown in a message, the path is the UTF-8 text.
  test::Scripted_Ui ui;
  ui.Answer(IDOK);
  File_Msg(msg::File_Damaged, St.Map_Bitmap);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].Prompt.find("/cartes/" + Accents_Utf8 + ".bmp"), std::string::npos);

  ASSERT_TRUE(Project_Save(0, ""));
  std::string saved = test::Read_File(path), problem, expected;
  ASSERT_TRUE(Project_File_Text(path, "", St.Save_Date, expected, problem));
  EXPECT_EQ(saved, Utf8_To_Cp1252(expected).value());
  // Everything after the header line (the save date) is the file that was read; only
  // the slot count differs, as the read compacted the vertices.
  const std::string read = Replace_Once(bytes, "0100  3  3  5", "0100  3  3  3");
  EXPECT_EQ(saved.substr(saved.find('\n')), read.substr(read.find('\n')));
}

TEST_F(Project_Encoding_Test, AUtf8FileFromAnEarlierBuildIsReadAndSavedAsWindows1252) {
  const std::string utf8 = Utf8_Text();
  Write(utf8);
  Read_Back();
  EXPECT_EQ(St.Map_Bitmap, "/cartes/" + Accents_Utf8 + ".bmp");
  EXPECT_EQ(St.Objects[2].Attr.Text, "Route " + Accents_Utf8);
  ASSERT_TRUE(Project_Save(0, ""));
  const std::string saved = test::Read_File(path);
  EXPECT_NE(saved.find("0020 \"/cartes/" + Accents_1252 + ".bmp\"\r\n"), std::string::npos);
  EXPECT_EQ(saved.find("\xc3\xa9"), std::string::npos);
}

TEST_F(Project_Encoding_Test, ACharacterWindows1252HasNotRefusesTheSaveWith36) {
  ASSERT_TRUE(Project_Save(0, ""));
  const std::string before = test::Read_File(path);
  struct Case {
    std::string text;
    std::string refused;
  };
  const Case cases[] = {
      {"Z\xc3\xbcrich \xe2\x80\x94 \xce\xa9", "\xce\xa9"},     // Greek capital omega
      {"\xe6\x9d\xb1\xe4\xba\xac", "\xe6\x9d\xb1"},            // CJK
      {"emoji \xf0\x9f\x9b\xa9", "\xf0\x9f\x9b\xa9"},          // outside the BMP
  };
  for (const Case& c : cases) {
    St.Objects[2].Attr.Text = c.text;
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    EXPECT_FALSE(Project_Save(0, "")) << c.text;
    ASSERT_EQ(ui.boxes.size(), 1u) << c.text;
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 4), "(36)") << c.text;
    EXPECT_NE(ui.boxes[0].Prompt.find(c.refused), std::string::npos) << c.text;
    // The object is named, so the user need not search every text.
    EXPECT_NE(ui.boxes[0].Prompt.find(" 2 (Id " + std::to_string(St.Objects[2].Object_Id) + ")"), std::string::npos)
        << ui.boxes[0].Prompt;
    EXPECT_EQ(test::Read_File(path), before) << c.text;
  }
}

TEST_F(Project_Encoding_Test, Windows1252WhoseBytesFormUtf8SavesBackByteIdentical) {
  // "CAF\xc9\xbb" (CAF, E acute, right guillemet) is also the UTF-8 of CAF and U+027B, a
  // character Windows-1252 has not: read as UTF-8, no save would be possible.
  path = app.File("plan.LWM");
  St.Project_File = path;
  St.Map_Bitmap = "/cartes/plan.bmp";
  St.Objects[2].Attr.Text = "CAF\xc3\x89\xc2\xbb";
  const std::string bytes = Utf8_To_Cp1252(Utf8_Text()).value();
  ASSERT_NE(bytes.find("\"CAF\xc9\xbb\"\r\n"), std::string::npos);
  Write(bytes);
  Read_Back();
  EXPECT_EQ(St.Objects[2].Attr.Text, "CAF\xc3\x89\xc2\xbb");
  test::Scripted_Ui ui;
  ASSERT_TRUE(Project_Save(0, ""));
  EXPECT_TRUE(ui.boxes.empty());
  const std::string saved = test::Read_File(path);
  const std::string read = Replace_Once(bytes, "0100  3  3  5", "0100  3  3  3");
  EXPECT_EQ(saved.substr(saved.find('\n')), read.substr(read.find('\n')));
}

TEST_F(Project_Encoding_Test, AFileStartingWithAByteOrderMarkIsUtf8) {
  const std::string utf8 = Utf8_Text();
  Write(utf8);
  Read_Back();
  const std::string expected = test::Project_Dump();
  Write("\xef\xbb\xbf" + utf8);
  Read_Back();
  EXPECT_EQ(test::Project_Dump(), expected);
  EXPECT_EQ(St.Map_Bitmap, "/cartes/" + Accents_Utf8 + ".bmp");
  test::Scripted_Ui ui;
  ASSERT_TRUE(Project_Save(0, ""));
  const std::string saved = test::Read_File(path);
  EXPECT_EQ(saved.substr(0, 9), "0000 V4.0");
  EXPECT_NE(saved.find("0020 \"/cartes/" + Accents_1252 + ".bmp\"\r\n"), std::string::npos);
  // The mark says UTF-8 even for a character Windows-1252 has not.
  Write("\xef\xbb\xbf" + Replace_Once(utf8, "/cartes/" + Accents_Utf8, "/cartes/\xce\xa9"));
  Read_Back();
  EXPECT_EQ(St.Map_Bitmap, "/cartes/\xce\xa9.bmp");
}

// Folder names in scripts Windows-1252 lacks: Cyrillic, and Polish letters beside ones it has.
const std::string Cyrillic_Folder = "\xd0\x94\xd0\xbe\xd0\xba\xd1\x83\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x82\xd1\x8b";  // Документы
const std::string Polish_Folder = "\xc5\x81\xc3\xb3\x64\xc5\xba";  // Łódź
// The same in the header line: "?" for each letter Windows-1252 lacks, ó in Windows-1252.
const std::string Cyrillic_Header = "?????????";
const std::string Polish_Header = "?\xf3" "d?";

TEST_F(Project_Encoding_Test, AProjectInAFolderWindows1252LacksSavesWithQuestionMarksInItsHeader) {
  const std::string folder = app.File(Cyrillic_Folder + "/" + Polish_Folder);
  std::filesystem::create_directories(folder);
  path = folder + "/projet.LWM";
  St.Project_File = path;
  {
    test::Scripted_Ui ui;
    ASSERT_TRUE(Project_Save(0, ""));
  }
  std::string saved = test::Read_File(path);
  const std::string header_path = app.Path() + "/" + Cyrillic_Header + "/" + Polish_Header + "/projet.LWM";
  std::string first = saved.substr(0, saved.find("\r\n"));
  EXPECT_EQ(first.substr(first.size() - header_path.size()), header_path);
  // What follows the header is what a project anywhere else holds.
  std::string elsewhere, problem;
  ASSERT_TRUE(Project_File_Text(app.File("projet.LWM"), "", St.Save_Date, elsewhere, problem));
  elsewhere = Utf8_To_Cp1252(elsewhere).value();
  EXPECT_EQ(saved.substr(saved.find("\r\n")), elsewhere.substr(elsewhere.find("\r\n")));

  // Opened from there, it saves back, and a Save As names it in its record 0002.
  Read_Back();
  St.Project_File = path;
  // Beside it: its relative paths stay relative, and so can be stored.
  const std::string copy = folder + "/copie.LWM";
  {
    test::Scripted_Ui ui;
    ASSERT_TRUE(Project_Save(0, ""));
    ASSERT_TRUE(Project_Save(1, copy));
  }
  saved = test::Read_File(copy);
  const std::string lines = saved.substr(0, saved.find("0010"));
  EXPECT_NE(lines.find("/" + Polish_Header + "/copie.LWM\r\n0002          issu de " + header_path + "\r\n"),
            std::string::npos)
      << lines;
  path = copy;
  Read_Back();
}

// A path the project reads back must lead to its file: one Windows-1252 cannot hold refuses
// the save with message 240, which names the field and the path, and nothing is written.
TEST_F(Project_Encoding_Test, APathReadBackThatWindows1252CannotHoldRefusesTheSave) {
  const std::string place = "/home/u/" + Cyrillic_Folder + "/" + Polish_Folder;
  const std::string object = "Objet 2 (Id " + std::to_string(St.Objects[2].Object_Id) + ")";
  const std::string image = "Texture plac\xc3\xa9" "e " + std::to_string(St.Images[2].Image_Id);
  struct Case {
    std::string field;
    std::string* slot;
  };
  const Case cases[] = {
      {"Carte", &St.Map_Bitmap},
      {"R\xc3\xa9pertoire des LC et WC Raw", &St.Raw_Dir},
      {"R\xc3\xa9pertoire des Bgls LC et WC", &St.Class_Bgl_Dir},
      {"Nom bgl", &St.Bgl_Name},
      {"Nom bgl d'exclusion", &St.Bgl_Name_Excl},
      {object + ", texture 2", &St.Objects[2].Attr.Textures[1]},
      {"Zone LOD 1, texture 6", &St.Lod_Areas[1].Textures[5]},
      {image, &St.Images[2].Texture_File},
      {image + ", saison 3", &St.Images[2].Season_Textures[2]},
  };
  Write("previous");
  Project_File_Stamp() = File_Stamp_Of(path);  // as this program read it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string kept = *c.slot;
    *c.slot = place + "/fichier.bmp";
    test::Scripted_Ui ui;
    ui.Answer(IDOK);
    EXPECT_FALSE(Project_Save(0, ""));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(240)");
    EXPECT_NE(ui.boxes[0].Prompt.find("\r\n" + c.field + " : " + place + "/fichier.bmp"), std::string::npos)
        << ui.boxes[0].Prompt;
    EXPECT_EQ(test::Read_File(path), "previous");
    *c.slot = kept;
  }
  // In English, under the English number.
  St.Language = "US";
  St.Map_Bitmap = place + "/map.bmp";
  test::Scripted_Ui ui;
  ui.Answer(IDOK);
  EXPECT_FALSE(Project_Save(0, ""));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt.substr(0, 5), "(740)");
  EXPECT_NE(ui.boxes[0].Prompt.find("\r\nMap: " + place + "/map.bmp"), std::string::npos) << ui.boxes[0].Prompt;
  // A deleted placed texture is not written, so its path does not count.
  St.Map_Bitmap = "/maps/carte.bmp";
  St.Images[1].Texture_File = place + "/gone.bmp";
  EXPECT_TRUE(Project_Save(0, ""));
}

TEST_F(Project_Encoding_Test, LinesEndingCrCrLfReadAsCrLf) {
  const std::string bytes = Utf8_To_Cp1252(Utf8_Text()).value();
  Write(bytes);
  Read_Back();
  const std::string expected = test::Project_Dump();
  std::string doubled;
  for (char c : bytes) {
    if (c == '\n') doubled += '\r';
    doubled += c;
  }
  for (const std::string& variant : {doubled, Replace_Once(bytes, "\r\n", "\r\r\r\n")}) {
    Write(variant);
    Read_Back();
    EXPECT_EQ(test::Project_Dump(), expected);
    // The texts of unclosed quotes hold no CR: the project saves again.
    test::Scripted_Ui ui;
    EXPECT_TRUE(Project_Save(0, ""));
    EXPECT_TRUE(ui.boxes.empty());
  }
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The read off the window's thread: Project_Load touches nothing of the state block, and a
// stop its progress asks for ends it at that very step, wherever it falls (between objects,
// inside a line of many points), with nothing taken and nothing said.
TEST_F(Project_Read_Test, ALoadStopsAtTheStepItIsToldToAndChangesNothing) {
  test::Make_Sample_Project(path);
  constexpr int32_t extra = 200000;
  test::Lengthen_Object(2, extra);
  std::string text, problem;
  ASSERT_TRUE(Project_File_Text(path, "", test::Sample_Date(), text, problem)) << problem;
  Write(text);
  // What the reading replaces: an emptied project.
  Project_Arrays_Reset();
  struct {
    int32_t Object_Count, Points_Used;
  } before{St.Object_Count, St.Points_Used};
  ASSERT_LT(before.Points_Used, 3 + extra);
  test::Scripted_Ui ui;

  std::size_t steps = 0;
  Project_Load_Ptr whole = Project_Load(path, St, [&](std::size_t, std::size_t) {
    ++steps;
    return true;
  });
  ASSERT_FALSE(Project_Load_Stopped(*whole));
  EXPECT_EQ(St.Object_Count, before.Object_Count) << "the load alone takes nothing in";
  EXPECT_EQ(St.Points_Used, before.Points_Used);
  ASSERT_GE(steps, 5u);

  for (std::size_t stop_at : {std::size_t{1}, std::size_t{2}, steps / 2, steps}) {
    std::size_t asked = 0;
    Project_Load_Ptr stopped = Project_Load(path, St, [&](std::size_t, std::size_t) { return ++asked < stop_at; });
    EXPECT_TRUE(Project_Load_Stopped(*stopped)) << stop_at;
    EXPECT_EQ(asked, stop_at) << "the read went on after its stop";
    St.Project_Read_Failed = 0;
    Project_Load_Finish(std::move(stopped), path);
    EXPECT_EQ(St.Project_Read_Failed, 1);
    EXPECT_EQ(St.Object_Count, before.Object_Count);
    EXPECT_EQ(St.Points_Used, before.Points_Used);
  }
  EXPECT_TRUE(ui.boxes.empty()) << "a stop is no failure to report";

  Project_Load_Finish(std::move(whole), path);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  EXPECT_EQ(St.Points_Used, 3 + extra);
  // What the two steps took in is what a plain read takes in.
  std::string loaded, read;
  ASSERT_TRUE(Project_File_Text(path, "", test::Sample_Date(), loaded, problem)) << problem;
  Project_Arrays_Reset();
  Project_Read(path);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  ASSERT_TRUE(Project_File_Text(path, "", test::Sample_Date(), read, problem)) << problem;
  EXPECT_TRUE(loaded == read) << "the two-step read differs from the plain one";
}

// Copies of large projects' points: kept in a folder of the test, for files from 1 MB on,
// whatever the file's age.
// Two dumps of a project alike, or the first line where they differ (a diff of dumps this
// large would not fit in memory).
::testing::AssertionResult Same_Dump(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
  return ::testing::AssertionFailure() << "first difference in the line: \n  " << a.substr(from, a.find('\n', at) - from)
                                       << "\n  " << b.substr(from, b.find('\n', at) - from);
}

class Project_Copy_Test : public Project_Read_Test {
 protected:
  void SetUp() override {
    Project_Read_Test::SetUp();
    dir = app.File("copies");
    Set_Project_Copies_Dir(dir);
    Set_Project_Copy_Limits(std::uint64_t{1} << 20, 0);
  }
  void TearDown() override {
    Project_Arrays_Reset();
    Set_Project_Copies_Dir("");
    Set_Project_Copy_Limits(std::uint64_t{16} << 20, 2'000'000'000);
    Set_Project_Copies_Kept(true);
  }

  std::vector<std::string> Copies() const {
    std::vector<std::string> names;
    if (std::filesystem::exists(dir))
      for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Copy_Path() const {
    const std::vector<std::string> names = Copies();
    EXPECT_EQ(names.size(), 1u);
    return names.empty() ? "" : dir + "/" + names[0];
  }
  static std::uint64_t Inode(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // The mappings of this process that name `file`.
  static int Mappings_Of(const std::string& file) {
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);) n += line.find(file) != std::string::npos;
    return n;
  }
  // The state a read over another project leaves, with the file's hash kept for the save's check.
  std::string Read_Dump() {
    Open_Other_Project();
    test::Scripted_Ui ui;
    Project_Read(path);
    EXPECT_EQ(St.Project_Read_Failed, 0);
    EXPECT_TRUE(ui.boxes.empty());
    const File_Stamp& stamp = Project_File_Stamp();
    return test::Project_Dump() + "hash " + std::to_string(stamp.Has_Hash) + " " + std::to_string(stamp.Hash) + " " +
           std::to_string(stamp.Hashed_Bytes) + "\n";
  }
  // The same, read from the file itself.
  std::string Read_Dump_Without_Copies() {
    Set_Project_Copies_Dir("");
    std::string d = Read_Dump();
    Set_Project_Copies_Dir(dir);
    return d;
  }
  // The large project, its texts in Windows-1252 and its vertex lines in every spelling.
  void Write_Large() {
    if (large.empty())
      large = Replace_Once(Large_Text_Spelled(Large_Text(path)), "\"object 7\"", "\"Chemin d'\xE9t\xE9 7\"");
    Write(large);
  }

  std::string large;

  std::string dir;
};

// The second read takes the points from the copy the first made, and the project is the one
// the file gives, to every field, with the hash the save checks the file against. Edits
// after either read never reach the copy.
TEST_F(Project_Copy_Test, AReadThroughTheCopyIsTheProjectTheFileGivesAndEditsNeverReachIt) {
  Write_Large();
  const std::string from_file = Read_Dump_Without_Copies();
  EXPECT_TRUE(Copies().empty()) << "a copy made where none is wanted";
  const std::string first = Read_Dump();
  ASSERT_TRUE(Same_Dump(from_file, first));
  const std::string copy = Copy_Path();
  ASSERT_FALSE(copy.empty());
  const std::uint64_t made = Inode(copy);
  const std::string bytes = test::Read_File(copy);
  // An edit after the read that made the copy.
  St.Points[7].X += 1;
  St.Points[St.Points_Used].Y = -1;
  EXPECT_TRUE(test::Read_File(copy) == bytes) << "an edit reached the copy it was read into";

  const std::string second = Read_Dump();
  EXPECT_TRUE(Same_Dump(second, from_file));
  EXPECT_EQ(Inode(copy), made) << "the file was read again: the copy was not taken";
  EXPECT_EQ(Mappings_Of(copy), 1) << "the points do not live in the copy";
  St.Points[3].Y += 1;
  St.Points[St.Points_Used].X = 7;
  EXPECT_TRUE(test::Read_File(copy) == bytes) << "an edit reached the copy the points were taken from";
  EXPECT_TRUE(Same_Dump(Read_Dump(), from_file));
  // A point added, in the copy's room or past it.
  St.Points[Point_Add()].X = 5;
  Project_Arrays_Reset();
  EXPECT_EQ(Mappings_Of(copy), 0) << "a closed project's points still hold the copy";
  EXPECT_TRUE(test::Read_File(copy) == bytes);
}

// A copy is taken only for the very file it was made from, and only whole: a file changed in
// any way, or a copy damaged anywhere, reads the file itself, with no message.
TEST_F(Project_Copy_Test, AChangedFileOrADamagedCopyReadsTheFile) {
  struct Case {
    const char* name;
    std::function<void(const std::string& copy)> change;
  };
  const auto rewrite_in_place = [this](const std::string& from, const std::string& to) {
    std::string text = test::Read_File(path);
    text = Replace_Once(text, from, to);
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f << text;
  };
  // One bit of `file` changed, at `at` from its start (from its end when negative).
  const auto poke = [](const std::string& file, std::int64_t at) {
    const std::string bytes = test::Read_File(file);
    const auto i = static_cast<std::size_t>(at < 0 ? static_cast<std::int64_t>(bytes.size()) + at : at);
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(i));
    f.put(static_cast<char>(bytes[i] ^ 0x01));
  };
  const Case cases[] = {
      {"the file rewritten in place, its size kept", [&](const std::string&) { rewrite_in_place("object 9\"", "objekt 9\""); }},
      {"a vertex changed, the file's times set back",
       [&](const std::string&) {
         struct stat st {};
         ::stat(path.c_str(), &st);
         rewrite_in_place("  49991\r\n", "  49992\r\n");
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ::utimensat(AT_FDCWD, path.c_str(), times, 0);
       }},
      {"another file renamed over it",
       [&](const std::string&) {
         std::string text = test::Read_File(path);
         std::ofstream(path + ".new", std::ios::binary) << Replace_Once(text, "object 11\"", "object 12\"");
         std::filesystem::rename(path + ".new", path);
       }},
      {"a byte of the copy's points", [&](const std::string& copy) { poke(copy, 4096 + 24 * 4000 + 9); }},
      {"a letter of a text in the copy's other lines",
       [&](const std::string& copy) {
         const std::string bytes = test::Read_File(copy);
         poke(copy, static_cast<std::int64_t>(bytes.rfind("\"object 300\"") + 1));
       }},
      {"a byte near the copy's end", [&](const std::string& copy) { poke(copy, -300); }},
      {"the copy's header", [&](const std::string& copy) { poke(copy, 60); }},
      {"the copy cut short", [&](const std::string& copy) { std::filesystem::resize_file(copy, std::filesystem::file_size(copy) - 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write_Large();
    std::filesystem::remove_all(dir);
    Read_Dump();  // makes the copy
    const std::string copy = Copy_Path();
    ASSERT_FALSE(copy.empty());
    c.change(copy);
    const std::string expected = Read_Dump_Without_Copies();
    EXPECT_TRUE(Same_Dump(Read_Dump(), expected));
  }
}

// Texts in UTF-8, and one byte of another code in the record column of a vertex line, where
// the reading takes anything: that byte makes the file Windows-1252, texts included. A read
// through a copy decodes the texts as the file's read did.
TEST_F(Project_Copy_Test, AByteInAVertexLineThatDecidesTheTextsCodeCountsThroughTheCopy) {
  std::string text = Replace_Once(Large_Text(path), "\"object 7\"", "\"Chemin d'\xC3\xA9t\xC3\xA9 7\"");
  // The first vertex of object 20 (Large_Vertex(20, 0)).
  const std::size_t vertex = text.find("\r\n       0  49980\r\n", text.find("\"object 20\""));
  ASSERT_NE(vertex, std::string::npos);
  text[vertex + 2] = '\xE9';
  Write(text);
  const std::string from_file = Read_Dump_Without_Copies();
  ASSERT_NE(from_file.find("Chemin d'\xC3\x83\xC2\xA9t"), std::string::npos) << "the texts were not read as Windows-1252";
  EXPECT_TRUE(Same_Dump(Read_Dump(), from_file));
  EXPECT_TRUE(Same_Dump(Read_Dump(), from_file));
}

// A file that announces less room for points than its objects take: the array grows out of
// the copy's storage on the way, and no copy is kept; the reads are the file's.
TEST_F(Project_Copy_Test, PointsBeyondTheRoomTheFileAnnouncesLeaveNoCopy) {
  const std::string text = Large_Text(path);
  const std::size_t at = text.find("\r\n0100 ");
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = text.find("\r\n", at + 2);
  std::istringstream fields(text.substr(at + 7, end - at - 7));
  std::string objects, ids;
  fields >> objects >> ids;
  Write(text.substr(0, at) + "\r\n0100  " + objects + "  " + ids + "  10" + text.substr(end));
  const std::string from_file = Read_Dump_Without_Copies();
  EXPECT_TRUE(Same_Dump(Read_Dump(), from_file));
  EXPECT_TRUE(Copies().empty());
  EXPECT_TRUE(Same_Dump(Read_Dump(), from_file));
}

// A file changed within the settling time before its read gets no copy: a change in the
// same tick of the file system's clock would leave its times as they were. Nor does a read
// that ends before the program owns its folder (a second start hands its project over).
TEST_F(Project_Copy_Test, AFileChangedJustBeforeItsReadOrAReadOfAProgramNotOwningItsFolderKeepsNoCopy) {
  Write_Large();
  Set_Project_Copy_Limits(std::uint64_t{1} << 20, std::int64_t{3600} * 1'000'000'000);
  Read_Dump();
  EXPECT_TRUE(Copies().empty()) << "a file changed just now";
  Set_Project_Copy_Limits(std::uint64_t{1} << 20, 0);
  Set_Project_Copies_Kept(false);
  Read_Dump();
  EXPECT_TRUE(Copies().empty()) << "a program that does not own its folder";
  Set_Project_Copies_Kept(true);
  Read_Dump();
  EXPECT_EQ(Copies().size(), 1u);
}

// Only the two copies made last are kept; and a read stopped through a copy changes nothing.
TEST_F(Project_Copy_Test, TheTwoLatestCopiesAreKeptAndAStopThroughOneChangesNothing) {
  Write_Large();
  const std::string text = test::Read_File(path);
  std::vector<std::string> made;
  for (const char* name : {"a.LWM", "b.LWM", "c.LWM"}) {
    path = app.File(name);
    Write(text);
    Read_Dump();
    const std::vector<std::string> now = Copies();
    for (const std::string& n : now)
      if (std::find(made.begin(), made.end(), n) == made.end()) made.push_back(n);
  }
  ASSERT_EQ(made.size(), 3u);
  std::vector<std::string> last_two{made[1], made[2]};
  std::sort(last_two.begin(), last_two.end());
  EXPECT_EQ(Copies(), last_two);

  const std::string whole = Read_Dump();
  Open_Other_Project();
  const std::string before = test::Project_Dump();
  Project_Load_Ptr stopped = Project_Load(path, St, [](std::size_t, std::size_t) { return false; });
  EXPECT_TRUE(Project_Load_Stopped(*stopped));
  Project_Load_Finish(std::move(stopped), path);
  EXPECT_TRUE(Same_Dump(test::Project_Dump(), before));
  EXPECT_TRUE(Same_Dump(Read_Dump(), whole));
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// A read begun ahead of its open (the command line's project, read while the program starts)
// is taken in as the usual read begun at the open would be: the parameters that the file
// does not carry are the ones at the open (the project file's name), those it carries are its
// own, their texts decoded as the whole file reads. It removes nothing beside the file. A file
// changed since the read began, or while the parameters were read, and a read that did not
// end, are not taken: the open then reads the usual way.
TEST_F(Project_Encoding_Test, AReadAheadIsTakenInAsTheReadAtTheOpenOrNotAtAll) {
  const std::string bytes = Utf8_To_Cp1252(Utf8_Text()).value();
  Write(bytes);
  // What a killed save left beside the file: the open removes it, not the read ahead.
  const std::string leftover = Save_Temp_Unique_Path(path);
  std::ofstream(leftover, std::ios::binary) << "half";
  Project_Load_Ptr ahead = Project_Load_Ahead(path, File_Stamp_Of(path), {});
  ASSERT_FALSE(Project_Load_Stopped(*ahead));
  EXPECT_TRUE(File_Exists(leftover)) << "the read ahead removed what a save left";

  // The state at the open, its parameters not those of the file.
  T_Project_Params at_open = St;
  at_open.Project_File = app.File("ailleurs/Autre.LWM");
  at_open.Map_Bitmap = "/autre.bmp";
  at_open.Raw_Dir = "/brut";
  at_open.Cal_NW_X = 7;
  at_open.Sim_Target = 3;
  Project_Head head;
  ASSERT_TRUE(Project_Head_Read(path, at_open, head));
  ASSERT_TRUE(Project_Load_Adopt(*ahead, head, path));
  Project_Load_Ptr usual = Project_Load(path, at_open, {});
  ASSERT_FALSE(Project_Load_Stopped(*usual));
  EXPECT_FALSE(File_Exists(leftover));
  const T_Project_Params& taken = Project_Load_Params(*ahead);
  EXPECT_TRUE(taken == Project_Load_Params(*usual)) << "the parameters differ from the usual read's";
  EXPECT_EQ(taken.Project_File, at_open.Project_File) << "the setting the file does not carry was not kept";
  EXPECT_EQ(taken.Map_Bitmap, "/cartes/" + Accents_Utf8 + ".bmp");
  // Taken in, both give the same project.
  std::string from_ahead, from_usual, problem;
  Project_Arrays_Reset();
  Project_Load_Finish(std::move(ahead), path);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  ASSERT_TRUE(Project_File_Text(path, "", test::Sample_Date(), from_ahead, problem)) << problem;
  Project_Arrays_Reset();
  Project_Load_Finish(std::move(usual), path);
  ASSERT_EQ(St.Project_Read_Failed, 0);
  ASSERT_TRUE(Project_File_Text(path, "", test::Sample_Date(), from_usual, problem)) << problem;
  EXPECT_TRUE(from_ahead == from_usual) << "the project taken from the read ahead differs";

  // Not taken: the file changed after the read began (rewritten with the same bytes: a new
  // time), or while the parameters were read, or replaced before the read opened it; a read
  // that was stopped.
  enum class Change { After_Start, After_Head, Before_Open, Stopped };
  for (const Change change : {Change::After_Start, Change::After_Head, Change::Before_Open, Change::Stopped}) {
    SCOPED_TRACE(static_cast<int>(change));
    Write(bytes);
    const File_Stamp began = File_Stamp_Of(path);
    if (change == Change::Before_Open) {
      std::filesystem::remove(path);
      Write(bytes + "\r\n");
    }
    Project_Load_Ptr r = Project_Load_Ahead(path, began, [&](std::size_t, std::size_t) { return change != Change::Stopped; });
    ASSERT_EQ(Project_Load_Stopped(*r), change == Change::Stopped);
    if (change == Change::After_Start) Write(bytes + "\r\n");
    Project_Head h;
    ASSERT_TRUE(Project_Head_Read(path, at_open, h));
    if (change == Change::After_Head) Write(bytes + "\r\n");
    EXPECT_FALSE(Project_Load_Adopt(*r, h, path)) << "a read that cannot stand for the open's was taken";
  }
}

}  // namespace
}  // namespace vx
