// Night lights: cleaning, the cut at the half-LOD10 lattice, the light rows, the script and
// its compile per LOD8 cell.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <random>

#include "core/grid.h"
#include "core/state.h"
#include "core/utils.h"
#include "generation/cell_cut.h"
#include "generation/generation_port.h"
#include "generation/line_clean.h"
#include "generation/night_lights.h"
#include "platform/files.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

using test::Ring;

// A line attribute lit at night, 100 wide, on layer 0. Surf_Shore defaults to 2, Fermer_Line to 0
// (open), and Line_Texture to 1100. Line_Texture is the light code read by Light_Code_Rows.
T_Obj_Attr Lit(int16_t surf_shore = 2, int16_t fermer = 0, int16_t texture = 1100) {
  T_Obj_Attr a = New_Object_Attr();
  a.Surf_Shore = surf_shore;
  a.Line_Night = 1;
  a.Fermer_Line = fermer;
  a.Line_Texture = texture;
  a.Largeur = 100;
  a.Layer_Scasm = 0;
  return a;
}

// Builds a fresh one-object project and cleans it. Line_Points_Clean fills r from index 1 and
// returns the count, so index 0 is skipped.
Ring Cleaned(const Ring& pts, const T_Obj_Attr& a) {
  test::Reset_Project();
  int32_t o = test::Add_Object(pts, a);
  std::vector<T_Work_Point> r;
  int32_t m = Line_Points_Clean(St.Objects[o], r);
  Ring out;
  for (int32_t i = 1; i <= m; ++i) out.push_back({r[static_cast<std::size_t>(i)].X, r[static_cast<std::size_t>(i)].Y});
  return out;
}

// The BGL name sits in a folder with an accented name, so every output path must carry non-ASCII
// text. scope_ is declared after port_, so the port exists before the scope refers to it and
// outlives it.
class Night_Lights : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Reset_Project();
    test::Set_Test_Calibration();
    St.Bgl_Name = app_.File("Scènes/base.bgl");
    std::filesystem::create_directories(app_.File("Scènes"));
  }
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
  test::Recording_Gen_Port port_;
  Gen_Port_Scope scope_{port_};
};

// Surf_Shore 2 with Fermer_Line 1 adds one closing point equal to the first. Surf_Shore 3 is never
// closed, whatever Fermer_Line says. Points whose every vertex is the same leave an empty result.
TEST_F(Night_Lights, CleaningKeepsOpenEndsAndClosesOnlyWhenAsked) {
  struct Case {
    const char* name;
    Ring in;
    int16_t surf_shore, fermer;
    Ring out;
  };
  const std::vector<Case> cases = {
      {"repeated vertex goes", {{0, 0}, {0, 0}, {10, 5}}, 2, 0, {{0, 0}, {10, 5}}},
      {"collinear middle goes", {{0, 0}, {5, 5}, {10, 10}, {10, 20}}, 2, 0, {{0, 0}, {10, 10}, {10, 20}}},
      // A point where the line turns back is no point on a straight line: it stays.
      {"turn back on the same line stays", {{0, 0}, {10, 0}, {5, 0}, {5, 9}}, 2, 0, {{0, 0}, {10, 0}, {5, 0}, {5, 9}}},
      {"spur out and back stays", {{0, 0}, {10, 0}, {10, 10}, {10, 0}}, 2, 0, {{0, 0}, {10, 0}, {10, 10}, {10, 0}}},
      {"turn back past the start stays", {{0, 0}, {10, 0}, {-5, 0}, {-5, 9}}, 2, 0,
       {{0, 0}, {10, 0}, {-5, 0}, {-5, 9}}},
      {"closed line's turn back stays", {{0, 0}, {10, 0}, {10, 10}, {10, 0}, {0, 10}}, 2, 1,
       {{0, 0}, {10, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}},
      // The first vertex lies on the line through the last two: an open line keeps its last.
      {"open line keeps its last vertex", {{0, 0}, {7, 3}, {-10, 0}, {-20, 0}}, 2, 0,
       {{0, 0}, {7, 3}, {-10, 0}, {-20, 0}}},
      {"closed line: repeated last dropped, one closing point", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 2, 1,
       {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
      // Drawn back onto its start without being closed: the last side stays.
      {"open line keeps a last point equal to the first", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 2, 0,
       {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
      {"coastline never closed", {{0, 0}, {10, 0}, {10, 10}}, 3, 1, {{0, 0}, {10, 0}, {10, 10}}},
      {"coastline drawn back to its start", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 3, 1,
       {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
      {"all one point gives nothing", {{3, 3}, {3, 3}}, 2, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Cleaned(c.in, Lit(c.surf_shore, c.fermer)), c.out) << c.name;
}

// The lattice of the test map lies every 400 pixels from 350 on, in both directions.
TEST_F(Night_Lights, CutAtLatticeAddsCrossingPointsOnlyInsideSegments) {
  // Each case lists the pieces the line must be cut into, in order, with the crossing point shared
  // as the end of one piece and the start of the next.
  struct Case {
    const char* name;
    Ring in;
    std::vector<Ring> pieces;
  };
  const std::vector<Case> cases = {
      {"crossing inside a segment", {{100, 100}, {100, 600}}, {{{100, 100}, {100, 350}}, {{100, 350}, {100, 600}}}},
      {"vertex on the line", {{200, 100}, {200, 350}, {300, 600}}, {{{200, 100}, {200, 350}}, {{200, 350}, {300, 600}}}},
      {"vertical line crossed", {{300, 100}, {500, 100}}, {{{300, 100}, {350, 100}}, {{350, 100}, {500, 100}}}},
      {"both ways", {{300, 300}, {400, 400}},
       {{{300, 300}, {350, 350}}, {{350, 350}, {400, 400}}}},
      {"no line met", {{10, 10}, {20, 30}, {40, 5}}, {{{10, 10}, {20, 30}, {40, 5}}}},
  };
  // Fill_Work_A replaces the work arrays on each pass, so cases do not see one another's pieces.
  for (const Case& c : cases) {
    test::Fill_Work_A({c.in});
    Night_Lines_Cut();
    std::vector<Ring> got;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) got.push_back(test::Work_A_Ring(k));
    EXPECT_EQ(got, c.pieces) << c.name;
  }
}

// The literal procedure: for i < j, swap items i and j when key j <= key i.
std::vector<int32_t> Literal_Swap_Equal_Sort(std::vector<uint64_t> keys) {
  // Swapping on equal keys moves equal items around, so this ordering is not stable. For keys {1,
  // 1}, i = 0 and j = 1 swap, giving the order {1, 0}.
  std::vector<int32_t> idx(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) idx[i] = static_cast<int32_t>(i);
  for (std::size_t i = 0; i + 1 < keys.size(); ++i)
    for (std::size_t j = i + 1; j < keys.size(); ++j)
      if (keys[j] <= keys[i]) {
        std::swap(keys[i], keys[j]);
        std::swap(idx[i], idx[j]);
      }
  return idx;
}

// The seed is fixed, so the 2000 trials are the same on every run. Lists have 0 to 14 keys, and
// key ranges as small as 0..1 force many ties, where the swap-on-equal order differs from a stable
// sort.
TEST_F(Night_Lights, SortOrderIsTheExchangeSortsOnRandomKeys) {
  std::mt19937 g(19);
  for (int trial = 0; trial < 2000; ++trial) {
    std::uniform_int_distribution<int> size(0, 14), key(0, 1 + trial % 6);
    std::vector<uint64_t> keys(static_cast<std::size_t>(size(g)));
    for (uint64_t& k : keys) k = static_cast<uint64_t>(key(g));
    EXPECT_EQ(Swap_Equal_Sort_Order(keys), Literal_Swap_Equal_Sort(keys)) << trial;
  }
}

// The cut as one full pass over all lines per lattice line, each pass walking every
// segment: the reference the per-line cut must match.
std::vector<Ring> Literal_Lattice_Cut(const std::vector<Ring>& lines, const std::vector<double>& rows,
                                      const std::vector<double>& cols, double ty, double tx) {
  // Pass 0 cuts at every latitude row through the crossing test on y, and pass 1 at every
  // longitude column. Each lattice line's output becomes the next line's input.
  std::vector<Ring> set = lines;
  for (int pass = 0; pass < 2; ++pass)
    for (double l : pass == 0 ? rows : cols) {
      std::vector<Ring> out;
      for (Ring p : set) {
        // e is the last index, so each ring needs at least two points; the random lines below keep
        // only rings that have them.
        const std::size_t e = p.size() - 1;
        std::size_t s = 0, i = 0;
        for (;;) {
          const std::size_t q = i + 1;
          int16_t code = 0;
          double xi = 0, yi = 0;
          if (pass == 0)
            Seg_Cross_Lat(p[i].first, p[i].second, p[q].first, p[q].second, l, ty, code, xi, yi);
          else
            Seg_Cross_Lon(p[i].first, p[i].second, p[q].first, p[q].second, l, tx, code, xi, yi);
          // Code 3 ends the piece at vertex q and restarts there. When its crossing is the piece's
          // own first vertex, it is ignored, so a piece starting on the line is not cut again at
          // its next vertex.
          if (code == 3 && !(xi == p[i].first && yi == p[i].second && i == s)) {
            out.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(s), p.begin() + static_cast<std::ptrdiff_t>(q) + 1);
            if (q == e) break;
            s = i = q;
            continue;
          }
          // Code 2 ends the piece at the crossing point. The crossing then overwrites p[i], so the
          // next piece starts exactly on the line.
          if (code == 2) {
            out.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(s), p.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            out.back().push_back({xi, yi});
            s = i;
            p[i] = {xi, yi};
          }
          // Reaching the last segment without a final cut emits the rest of the ring as the last
          // piece.
          if (q == e) {
            out.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(s), p.end());
            break;
          }
          ++i;
        }
      }
      set = out;
    }
  return set;
}

// The lattice runs from -1250 (which is 350 less 4 × 400) up to 6750, which covers every random
// position between -200 and 6600.
TEST_F(Night_Lights, CutMatchesFullPassesOnRandomLines) {
  // The test map's lattice: every 400 pixels from -1250, tolerance 400 / 4080.6.
  std::vector<double> lattice;
  for (double v = -1250;; v += 400) {
    lattice.push_back(v);
    if (v >= 6500) break;
  }
  const double tol = 400 / 4080.6;
  std::mt19937 g(4120);
  std::uniform_real_distribution<double> pos(-200, 6600), step(-300, 300);
  for (int trial = 0; trial < 60; ++trial) {
    std::vector<Ring> lines;
    for (int k = 0; k < 1 + trial % 4; ++k) {
      Ring r{{pos(g), pos(g)}};
      const int n = 2 + (trial * 7 + k) % 40;
      for (int i = 1; i < n; ++i) {
        // Some vertices exactly on a lattice line or within its tolerance, some runs along one.
        double x = r.back().first + step(g), y = r.back().second + step(g);
        // Every fifth vertex is moved onto a latitude row, every seventh half a tolerance off a
        // longitude column, and every eleventh keeps the previous y, so it runs along a row.
        if (i % 5 == 0) y = 350 + 400 * std::floor(y / 400);
        if (i % 7 == 0) x = 350 + 400 * std::floor(x / 400) + tol / 2;
        if (i % 11 == 0) y = r.back().second;
        // Repeated vertices are skipped, so no segment has zero length.
        if (!(x == r.back().first && y == r.back().second)) r.push_back({x, y});
      }
      if (r.size() >= 2) lines.push_back(r);
    }
    if (lines.empty()) continue;
    test::Fill_Work_A(lines);
    Night_Lines_Cut();
    std::vector<Ring> got;
    for (int32_t k = 1; k <= Gs.Work_Object_Count; ++k) got.push_back(test::Work_A_Ring(k));
    EXPECT_EQ(got, Literal_Lattice_Cut(lines, lattice, lattice, tol, tol)) << trial;
  }
}

// Codes from 1134 to 1157 are kind 1, with rows rising from 2 to 10 at the listed starts. The
// matching kind-0 band runs from 1158 to 1181. 1133, 1182 and 0 fall back to one row of kind 0.
TEST_F(Night_Lights, LightCodeTable) {
  struct Case {
    int16_t code, rows, kind;
  };
  for (Case c : {Case{1133, 1, 0}, {1134, 2, 1}, {1141, 2, 1}, {1142, 4, 1}, {1149, 6, 1}, {1153, 8, 1},
                 {1157, 10, 1}, {1158, 2, 0}, {1165, 2, 0}, {1169, 4, 0}, {1173, 6, 0}, {1177, 8, 0},
                 {1181, 10, 0}, {1182, 1, 0}, {0, 1, 0}}) {
    int16_t r = 0, k = 0;
    Light_Code_Rows(c.code, r, k);
    EXPECT_EQ(r, c.rows) << c.code;
    EXPECT_EQ(k, c.kind) << c.code;
  }
}

TEST_F(Night_Lights, NumbersPointTextAndRounding) {
  struct Case {
    double v;
    const char* text;
  };
  // Script_Num drops the leading zero and trailing zeros and never uses an exponent, so 0.00001
  // gives ".00001".
  for (Case c : {Case{0.5, ".5"}, {-0.25, "-.25"}, {0, "0"}, {40, "40"}, {44.956055, "44.956055"},
                 {3.75 / 256, ".0146484375"}, {-2.8125, "-2.8125"}, {0.00001, ".00001"}, {-0.000012, "-.000012"}})
    EXPECT_EQ(Script_Num(c.v), c.text) << c.v;
  // A decimal-comma locale changes nothing.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  // When the French locale is missing the check is skipped; the previous locale is restored only
  // when it was changed.
  if (std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr) {
    EXPECT_EQ(Script_Num(47.8125), "47.8125");
    EXPECT_EQ(Script_Num(-0.000012), "-.000012");
    std::setlocale(LC_NUMERIC, previous.c_str());
  }
  // Point text is x, then a fixed 0, then z, rounded half to even: 2.5 gives 2, -3.5 gives -4, and
  // 1234.5 gives 1234.
  EXPECT_EQ(Light_Point_Text(2.5, -3.5), "2 0 -4");
  EXPECT_EQ(Light_Point_Text(-0.4, 1234.5), "0 0 1234");
  // 44.9560546875 rounds up at the sixth decimal to 44.956055, the figure the script's Area line
  // shows.
  EXPECT_DOUBLE_EQ(Round_6_Decimals(44.9560546875), 44.956055);
}

TEST_F(Night_Lights, MitrePointCases) {
  struct Case {
    const char* name;
    double p[8];
    double x, z;
  };
  // When P2 equals P3, or the two lines are parallel, the result is P2. Otherwise it is where line
  // P1P2 meets line P3P4: y = x and y = 4 − x meet at (2, 2).
  const std::vector<Case> cases = {
      {"P2 = P3", {0, 0, 5, 5, 5, 5, 9, 1}, 5, 5},
      {"parallel verticals", {0, 0, 0, 5, 3, 5, 3, 9}, 0, 5},
      {"parallel horizontals", {0, 0, 5, 0, 6, 2, 9, 2}, 5, 0},
      {"same vertical line", {1, 0, 1, 5, 2, 7, 1, 9}, 1, 5},
      {"two slopes", {0, 0, 1, 1, 0, 4, 1, 3}, 2, 2},
      {"parallel slopes", {0, 0, 1, 1, 0, 4, 1, 5}, 1, 1},
      {"first vertical, second horizontal", {2, 0, 2, 1, 5, 7, 9, 7}, 2, 7},
      {"first vertical, second sloped", {2, 0, 2, 1, 0, 0, 1, 2}, 2, 4},
      {"second vertical, first sloped", {0, 0, 1, 2, 3, 9, 3, 8}, 3, 6},
      {"first horizontal, second sloped", {0, 4, 1, 4, 0, 0, 1, 2}, 2, 4},
      {"second horizontal, first sloped", {0, 0, 1, 2, 5, 6, 9, 6}, 3, 6},
  };
  for (const Case& c : cases) {
    double x = 0, z = 0;
    Mitre_Point(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7], x, z);
    EXPECT_DOUBLE_EQ(x, c.x) << c.name;
    EXPECT_DOUBLE_EQ(z, c.z) << c.name;
  }
}

// Metres east and north of the LOD10 centre of Row8 128, Col8 400, Row10 0, Col10 0, which
// is pixel (400, 400) of the test map.
constexpr double Centre_Lat = 45 - 0.087890625 / 2, Centre_Lon = 7.5 + 0.1171875 / 2;
// Pixels east of 400 are turned into degrees (0.0146484375 per 100 pixels), then metres, narrowed
// by the cosine of the centre latitude.
double East_M(double px) {
  return (px - 400) * 0.0146484375 / 100 * 111319.444 * std::cos(Centre_Lat * 3.14159265358979 / 180);
}
// Map y grows southward, so north is 400 − py. A pixel is 0.010986328125 / 100 degrees of
// latitude.
double North_M(double py) { return (400 - py) * 0.010986328125 / 100 * 111164.75; }

TEST_F(Night_Lights, OffsetPointsLeftAndRightOfTravel) {
  struct Case {
    const char* name;
    T_Work_Point a, b;
    int16_t at_end;
    double d;
    double lx, lz, rx, rz;
  };
  // at_end picks the reference point: 0 uses a, 1 uses b. Results are metres from the centre, so a
  // at pixel (400, 400) offsets from (0, 0). Left of an eastward travel is north and left of a
  // westward one is south.
  const double e = East_M(600), n = North_M(200);
  const std::vector<Case> cases = {
      {"zero offset", {400, 400}, {600, 400}, 1, 0, e, 0, e, 0},
      {"eastward", {400, 400}, {600, 400}, 0, 5, 0, 5, 0, -5},
      {"westward at end", {600, 400}, {400, 400}, 1, 5, 0, -5, 0, 5},
      {"northward", {400, 400}, {400, 200}, 1, 5, -5, n, 5, n},
      {"southward", {400, 200}, {400, 400}, 0, 5, 5, n, -5, n},
  };
  for (const Case& c : cases) {
    double lx, lz, rx, rz;
    Light_Offset_Points(Centre_Lat, Centre_Lon, c.d, c.a, c.b, c.at_end, lx, lz, rx, rz);
    EXPECT_NEAR(lx, c.lx, 1e-6) << c.name;
    EXPECT_NEAR(lz, c.lz, 1e-6) << c.name;
    EXPECT_NEAR(rx, c.rx, 1e-6) << c.name;
    EXPECT_NEAR(rz, c.rz, 1e-6) << c.name;
  }
  // A sloped segment: both points at d from the point, on the perpendicular, left north-west
  // of a north-eastward travel.
  double lx, lz, rx, rz;
  // From a at the origin, both points are 10 m away on the line perpendicular to the travel toward
  // (500, 300).
  Light_Offset_Points(Centre_Lat, Centre_Lon, 10, {400, 400}, {500, 300}, 0, lx, lz, rx, rz);
  EXPECT_NEAR(std::hypot(lx, lz), 10, 1e-9);
  EXPECT_NEAR(std::hypot(rx, rz), 10, 1e-9);
  EXPECT_LT(lx, 0);
  EXPECT_GT(lz, 0);
  EXPECT_NEAR(lx * East_M(500) + lz * North_M(300), 0, 1e-6);  // perpendicular to the travel
  EXPECT_NEAR(rx, -lx, 1e-9);
}

// Pieces put straight into the grouping's arrays, all in one LOD10 cell.
void Set_Pieces(const std::vector<std::pair<Ring, T_Obj_Attr>>& pieces, int16_t row8, int16_t col8,
                int16_t row10 = 0, int16_t col10 = 0) {
  // Slot 0 of both arrays is left unused, so pieces and points are counted from 1 as the generator
  // reads them. First_Point and Last_Point are inclusive.
  Nd = Night_Data{};
  Nd.Night_Lines.assign(1, {});
  Nd.Night_Points.assign(1, {});
  for (const auto& [pts, attr] : pieces) {
    T_Night_Line n;
    n.First_Point = static_cast<int32_t>(Nd.Night_Points.size());
    for (const auto& p : pts) Nd.Night_Points.push_back({p.first, p.second});
    n.Last_Point = static_cast<int32_t>(Nd.Night_Points.size()) - 1;
    n.Point_Count = static_cast<int16_t>(pts.size());
    n.Row8 = row8;
    n.Col8 = col8;
    n.Row10 = row10;
    n.Col10 = col10;
    // Each piece owns a const copy of its attribute.
    n.Attr = std::make_shared<const T_Obj_Attr>(attr);
    Nd.Night_Lines.push_back(n);
  }
}

std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t s = 0;
  // Splits the text at each CR LF. After the loop, s equals the text's size only when the last
  // line also ends in CR LF.
  for (std::size_t e; (e = text.find("\r\n", s)) != std::string::npos; s = e + 2) out.push_back(text.substr(s, e - s));
  EXPECT_EQ(s, text.size()) << "every line ends in CR LF";
  return out;
}

std::string Pt_Text(double x, double z) { return Light_Point_Text(x, z); }

TEST_F(Night_Lights, ScriptOfOneGroupWithOneRowOnTheLine) {
  // The cell of the worked example: Row8 128, Col8 384, LOD10 (0, 0).
  Set_Pieces({{{{0, 0}, {0, 0}}, Lit(2, 0, 1133)}}, 128, 384);
  // The arguments are the first and last piece indexes in Nd.Night_Lines; here there is a single
  // piece.
  std::vector<std::string> l = Lines_Of(Night_Script_Text(1, 1));
  ASSERT_GE(l.size(), 13u);
  // The fixed part of the script takes eleven lines, from Header to :TagRef, and the last three
  // close the group. Light rows are whatever lies between these, which the later tests slice out.
  EXPECT_EQ(l[0], "Header( 1 45.1 44.548438 .56875 -.1 )");
  EXPECT_EQ(l[1], "LatRange(  44.548438 45.1 )");
  EXPECT_EQ(l[2], "Set( areamx 128 )");
  // The Area line's latitude is the LOD10 centre rounded to six decimals.
  EXPECT_EQ(l[3], "Area( B 44.956055 .058594 40 )");
  EXPECT_EQ(l[4], "LayerCall32( :TagLayer 0 )");
  EXPECT_EQ(l[5], "Jump( : )");
  EXPECT_EQ(l[6], ":TagLayer");
  EXPECT_EQ(l[7], "RefPoint( 7 :TagReturn 1 44.956055 .058594 V1= 30000 V2= 0 )");
  EXPECT_EQ(l[8], "IfVarAnd( :TagRef 028C 1 )");
  EXPECT_EQ(l[9], "Jump( : )");
  EXPECT_EQ(l[10], ":TagRef");
  EXPECT_EQ(l[l.size() - 3], ":TagReturn");
  EXPECT_EQ(l[l.size() - 2], "    Return");
  EXPECT_EQ(l[l.size() - 1], "EndA");
}

TEST_F(Night_Lights, SingleRowRunsBackwardOnTheLine) {
  // Three points in the test map's first LOD10 cell: the run goes from the last to the first,
  // each light on its vertex.
  Set_Pieces({{{{400, 400}, {600, 400}, {600, 200}}, Lit(2, 0, 1182)}}, 128, 400);
  std::vector<std::string> l = Lines_Of(Night_Script_Text(1, 1));
  // Skips the eleven opening lines and the three closing ones.
  std::vector<std::string> rows(l.begin() + 11, l.end() - 3);
  // A one-row code puts its lights on the line itself, from the last vertex back to the first:
  // (600, 200), then (600, 400), then (400, 400) at the origin.
  EXPECT_EQ(rows, (std::vector<std::string>{"RRStart( 2 2 " + Pt_Text(East_M(600), North_M(200)) + " )",
                                            "RoadCont( " + Pt_Text(East_M(600), 0) + " )",
                                            "RoadCont( " + Pt_Text(0, 0) + " )"}));
}

TEST_F(Night_Lights, FourRowsGiveFourRunsSidesByDriving) {
  // A straight eastward piece: rows at D1 = 8.25 m and D2 = 24.75 m (width 100, R 4, K 0).
  const Ring pts{{400, 400}, {500, 400}, {700, 400}};
  // Each row distance gives two runs. One runs back from the last point at +first, which is north
  // when driving right, and the other forward at −first. With Drive_Right 1, each run lies to the
  // right of its own travel: north is right of westward and south is right of eastward.
  // Drive_Right 0 mirrors both.
  for (int16_t drive_right : {1, 0}) {
    T_Obj_Attr a = Lit(2, 0, 1166);
    a.Drive_Right = drive_right;
    Set_Pieces({{pts, a}}, 128, 400);
    std::vector<std::string> l = Lines_Of(Night_Script_Text(1, 1));
    std::vector<std::string> rows(l.begin() + 11, l.end() - 3);
    std::vector<std::string> want;
    for (double d : {8.25, 24.75}) {
      const double first = drive_right == 1 ? d : -d;  // left of an eastward travel is north
      for (int k = 2; k >= 0; --k)
        want.push_back(std::string(k == 2 ? "RRStart( 2 2 " : "RoadCont( ") +
                       Pt_Text(East_M(pts[static_cast<std::size_t>(k)].first), first) + " )");
      for (int k = 0; k <= 2; ++k)
        want.push_back(std::string(k == 0 ? "RRStart( 2 2 " : "RoadCont( ") +
                       Pt_Text(East_M(pts[static_cast<std::size_t>(k)].first), -first) + " )");
    }
    EXPECT_EQ(rows, want) << "Drive_Right " << drive_right;
  }
}

// The two pieces share a cell and so a centre, but their Layer_Scasm values (0 and 3) differ. Each
// layer gets its own Area block, with identical Area text.
TEST_F(Night_Lights, GroupsSplitByLayerWithTheSameCentre) {
  T_Obj_Attr a = Lit(2, 0, 1182), b = Lit(2, 0, 1182);
  b.Layer_Scasm = 3;
  Set_Pieces({{{{400, 400}, {500, 400}}, a}, {{{400, 400}, {400, 300}}, b}}, 128, 400);
  std::vector<std::string> l = Lines_Of(Night_Script_Text(1, 2));
  std::vector<std::string> areas, layers;
  for (const std::string& s : l) {
    if (s.rfind("Area(", 0) == 0) areas.push_back(s);
    if (s.rfind("LayerCall32", 0) == 0) layers.push_back(s);
  }
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0], areas[1]);
  EXPECT_EQ(layers, (std::vector<std::string>{"LayerCall32( :TagLayer 0 )", "LayerCall32( :TagLayer 3 )"}));
}

TEST_F(Night_Lights, OutputNamesCountFromOne) {
  St.Bgl_Name = "/x/Scènes/base.bgl";
  // The output is the BGL name with "_9" and the unpadded counter before the extension, in the
  // BGL's own folder.
  EXPECT_EQ(Night_Bgl_Path(1), "/x/Scènes/base_9001.bgl");
  EXPECT_EQ(Night_Bgl_Path(1000), "/x/Scènes/base_91000.bgl");
}

TEST_F(Night_Lights, OneScriptAndBglPerLod8CellThroughTheCompiler) {
  // The unlit line must give no script, so only two compiler runs are expected, one for each lit
  // LOD8 cell.
  test::Install_Standin(app_, "scasm.exe");
  // One line in cell (400, 128), one in cell (401, 129), and an unlit one.
  test::Add_Object({{100, 100}, {300, 100}}, Lit());
  test::Add_Object({{3300, 3300}, {3500, 3300}}, Lit());
  T_Obj_Attr dark = Lit();
  dark.Line_Night = 0;
  test::Add_Object({{100, 200}, {300, 200}}, dark);
  Night_Lights_Generate();
  EXPECT_TRUE(ui_.boxes.empty());
  auto runs = test::Standin_Runs(app_, "scasm.exe");
  ASSERT_EQ(runs.size(), 2u);
  // The compiler reads TmpRt.Sca and writes Tmp.Bgl in the application folder. Each result is then
  // copied to a numbered BGL and Tmp.Bgl is removed.
  EXPECT_EQ(runs[0], (std::vector<std::string>{App_Path("TmpRt.Sca"), App_Path("Tmp.Bgl"), "-l"}));
  EXPECT_TRUE(File_Exists(app_.File("Scènes/base_9001.bgl")));
  EXPECT_TRUE(File_Exists(app_.File("Scènes/base_9002.bgl")));
  EXPECT_FALSE(File_Exists(App_Path("Tmp.Bgl")));
  EXPECT_EQ(Night_Bgl_Counter, 2);
  // The script left behind is the second cell's.
  std::string sca = test::Read_File(App_Path("TmpRt.Sca"));
  // TmpRt.Sca is rewritten for each cell, so only the last cell's script remains.
  EXPECT_NE(sca.find("Header( 1 44.748438 44.196875 8.5375 7.86875 )"), std::string::npos) << sca;
  EXPECT_EQ(port_.log.front(), "name:Éclairages de nuit");
  // The frame names the tool that compiles the scripts.
  EXPECT_EQ(port_.steps, std::vector<std::string>{"Éclairages de nuit : scasm.exe"});
}

// A lit line across 180° E: its part past the date line is cut off with 644 naming it
// once; only the LOD8 cell inside the world (column 767) gets a script.
TEST_F(Night_Lights, LineAcrossTheDateLineIsCutThereAndNamed) {
  // The same cut is run in French and English. Only the message number changes (144 or 644) and
  // the box names the object's id and text once. The single remaining cell is compiled, and its
  // script's east bound reads 180.1.
  for (const char* language : {"FR", "US"}) {
    test::Reset_Project();
    test::Set_Date_Line_Calibration();
    St.Language = language;
    test::Install_Standin(app_, "scasm.exe");
    T_Obj_Attr a = Lit();
    a.Text = "Quai du bout du monde";
    const int32_t o = test::Add_Object({{2900, 3000}, {3500, 3100}, {3500, 3300}}, a);
    ui_.boxes.clear();
    ui_.Answer(IDOK);
    const std::size_t runs = test::Standin_Runs(app_, "scasm.exe").size();
    Night_Lights_Generate();
    ASSERT_EQ(ui_.boxes.size(), 1u) << language;
    const std::string& p = ui_.boxes[0].Prompt;
    EXPECT_EQ(p.substr(0, 6), std::string(language) == "FR" ? "(144) " : "(644) ") << p;
    EXPECT_NE(p.find("#" + std::to_string(St.Objects[o].Object_Id) + " Quai du bout du monde"), std::string::npos) << p;
    EXPECT_EQ(test::Standin_Runs(app_, "scasm.exe").size(), runs + 1) << language;
    const std::string sca = test::Read_File(App_Path("TmpRt.Sca"));
    EXPECT_NE(sca.find(" 180.1 179.43125 )"), std::string::npos) << sca;
  }
}

// A lit line wholly past 180° E is in no script: the box says it is left out, not cut.
TEST_F(Night_Lights, LineWhollyPastTheDateLineIsSaidToBeLeftOut) {
  // The second lit line keeps the run going; only the wholly-past line raises a box, numbered 385
  // or 885, with the language's "left out" wording.
  for (const char* language : {"FR", "US"}) {
    test::Reset_Project();
    test::Set_Date_Line_Calibration();
    St.Language = language;
    test::Install_Standin(app_, "scasm.exe");
    T_Obj_Attr a = Lit();
    a.Text = "Quai de l'autre monde";
    const int32_t o = test::Add_Object({{3300, 3000}, {3500, 3100}, {3500, 3300}}, a);
    test::Add_Object({{100, 100}, {300, 100}}, Lit());
    ui_.boxes.clear();
    ui_.Answer(IDOK);
    Night_Lights_Generate();
    ASSERT_EQ(ui_.boxes.size(), 1u) << language;
    const std::string& p = ui_.boxes[0].Prompt;
    EXPECT_EQ(p.substr(0, 6), std::string(language) == "FR" ? "(385) " : "(885) ") << p;
    EXPECT_NE(p.find(std::string(language) == "FR" ? "laissé de côté" : "left out"), std::string::npos) << p;
    EXPECT_NE(p.find("#" + std::to_string(St.Objects[o].Object_Id) + " Quai de l'autre monde"), std::string::npos) << p;
  }
}

TEST_F(Night_Lights, CompilerLeavingNoOutputNeverCopiesAStaleOne) {
  test::Install_Standin(app_, "scasm.exe");
  test::Standin_Mode(app_, "no-output", "scasm.exe");
  app_.Write("Tmp.Bgl", "output of an earlier cell");
  test::Add_Object({{100, 100}, {300, 100}}, Lit());
  ui_.Answer(IDOK);
  Night_Lights_Generate();
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt, "error during Scasm generation");
  EXPECT_EQ(ui_.boxes[0].Title, "Vexmoria");
  EXPECT_FALSE(File_Exists(app_.File("Scènes/base_9001.bgl")));
}

// A BGL name on a drive that the Wine prefix lacks stays as written: the copy fails with
// the generator's message and never makes a file named after the whole path.
TEST_F(Night_Lights, ABglNameInAMissingFolderIsNotCopiedBesideUs) {
  // The current folder is moved to the application folder, so a file named after the whole Windows
  // path would land there if it were made. The folder is restored before any assertion can end the
  // test early.
  test::Install_Standin(app_, "scasm.exe");
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(app_.Path());
  St.Bgl_Name = "D:\\Scenery\\base.bgl";
  test::Add_Object({{100, 100}, {300, 100}}, Lit());
  ui_.Answer(IDOK);
  Night_Lights_Generate();
  std::filesystem::current_path(cwd);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].Prompt, "error during Scasm generation");
  EXPECT_FALSE(std::filesystem::exists(app_.File("D:\\Scenery\\base_9001.bgl")));
}

// With no compiler, each cell shows two boxes, and both are answered. The counter still advances
// once per cell, reaching 2.
TEST_F(Night_Lights, MissingCompilerUsesUpTheNumberAndGoesOn) {
  test::Add_Object({{100, 100}, {300, 100}}, Lit());
  test::Add_Object({{3300, 3300}, {3500, 3300}}, Lit());
  for (int i = 0; i < 4; ++i) ui_.Answer(IDOK);
  Night_Lights_Generate();
  ASSERT_EQ(ui_.boxes.size(), 4u);  // per cell: the run's own message, then the generator's
  EXPECT_EQ(ui_.boxes[1].Prompt, "error during Scasm generation");
  EXPECT_EQ(ui_.boxes[3].Prompt, "error during Scasm generation");
  EXPECT_EQ(Night_Bgl_Counter, 2);
}

TEST_F(Night_Lights, NothingLitNothingShown) {
  // Surf_Shore 0 is not treated as a lit line, so nothing is compiled and no script is written. An
  // empty project then sends nothing to the port at all.
  T_Obj_Attr poly = Lit(0);
  test::Add_Object({{100, 100}, {300, 100}, {300, 300}}, poly);
  Night_Lights_Generate();
  EXPECT_TRUE(test::Standin_Runs(app_, "scasm.exe").empty());
  EXPECT_FALSE(File_Exists(App_Path("TmpRt.Sca")));
  test::Reset_Project();
  port_.log.clear();
  Night_Lights_Generate();
  EXPECT_TRUE(port_.log.empty());
}

TEST_F(Night_Lights, PieceLongerThanItsCountSplitsWithoutLosingPoints) {
  Ring zig;
  // 40000 points is more than an int16_t Point_Count can hold. The zigzag is 0.01 wide and climbs
  // 0.005 per point, keeping every point distinct inside one cell.
  for (int i = 0; i < 40000; ++i) zig.push_back({100 + (i % 2) * 0.01, 10 + i * 0.005});
  test::Add_Object(zig, Lit());
  test::Install_Standin(app_, "scasm.exe");
  Night_Lights_Generate();
  std::string sca = test::Read_File(App_Path("TmpRt.Sca"));
  std::size_t starts = 0, conts = 0;
  for (std::size_t p = 0; (p = sca.find("RRStart(", p)) != std::string::npos; ++p) ++starts;
  for (std::size_t p = 0; (p = sca.find("RoadCont(", p)) != std::string::npos; ++p) ++conts;
  // The piece is split into two runs. They share one end point, so 40000 points become 40001
  // written lights.
  EXPECT_EQ(starts, 2u);
  EXPECT_EQ(starts + conts, 40001u);  // one shared end point
}

}  // namespace
}  // namespace vx
