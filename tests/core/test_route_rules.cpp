/*
 * Table tests of the route editing rules: which pages and frames each Surf_Shore and Lwm_Vtp2 pair
 * shows, when a route lacks its texture, and how each edit box takes typed text into T_Obj_Attr
 * and shows it back. The box tests run once per decimal separator. Their fixture sets the global
 * separator from its parameter and puts '.' back afterwards, so later tests read numbers as usual.
 */
#include <gtest/gtest.h>

#include "core/numbers.h"
#include "core/route_rules.h"

namespace vx {
namespace {

TEST(RouteAvailability, EveryKindOfObject) {
  struct Case {
    int16_t surf, lwm;
    // Main, Lines, LWM, VTP1, VTP2; Fram_Type_Poly, Fram_Layer_VTP12, Chk_FermerLine
    std::array<bool, 5> pages;
    bool type_poly, layer_vtp12, fermer;
  };
  // All twelve pairs of surf 0 to 3 and lwm 0 to 2. As the rows read, Lines shows from surf 1 up,
  // and LWM, VTP1 and VTP2 show only below surf 2, for lwm 0, 2 and 1. Fram_Type_Poly is on below
  // surf 2. Fram_Layer_VTP12 is off only for lwm 0 below surf 2. Chk_FermerLine is off only for
  // surf 3.
  const Case cases[] = {
      {0, 0, {1, 0, 1, 0, 0}, 1, 0, 1}, {0, 1, {1, 0, 0, 0, 1}, 1, 1, 1}, {0, 2, {1, 0, 0, 1, 0}, 1, 1, 1},
      {1, 0, {1, 1, 1, 0, 0}, 1, 0, 1}, {1, 1, {1, 1, 0, 0, 1}, 1, 1, 1}, {1, 2, {1, 1, 0, 1, 0}, 1, 1, 1},
      {2, 0, {1, 1, 0, 0, 0}, 0, 1, 1}, {2, 1, {1, 1, 0, 0, 0}, 0, 1, 1}, {2, 2, {1, 1, 0, 0, 0}, 0, 1, 1},
      {3, 0, {1, 1, 0, 0, 0}, 0, 1, 0}, {3, 1, {1, 1, 0, 0, 0}, 0, 1, 0}, {3, 2, {1, 1, 0, 0, 0}, 0, 1, 0},
  };
  for (const Case& c : cases) {
    Route_Availability r = Route_Availability_Of(c.surf, c.lwm);
    EXPECT_EQ(r.Pages, c.pages) << c.surf << "/" << c.lwm;
    EXPECT_EQ(r.Fram_Type_Poly, c.type_poly) << c.surf << "/" << c.lwm;
    EXPECT_EQ(r.Fram_Layer_VTP12, c.layer_vtp12) << c.surf << "/" << c.lwm;
    EXPECT_EQ(r.Chk_FermerLine, c.fermer) << c.surf << "/" << c.lwm;
  }
}

TEST(RouteOk, TextureRequiredOnlyForOwnTexturesOfVtpPolygons) {
  struct Case {
    int16_t lwm, spec_nor, lc_opt, surf;
    const char* tex0;
    bool missing;
  };
  // As the rows read, a texture is missing only when lwm is set, the land class option is on and
  // the first name is empty, except that lwm 2 with Vtp1_Spec_Nor 0 needs none.
  const Case cases[] = {
      {1, 0, 1, 0, "", true},   {1, 1, 1, 2, "", true},   // Surf_Shore plays no part
      {2, 1, 1, 0, "", true},   {2, 0, 1, 0, "", false},  // a special VTP1 takes its placed texture's
      {0, 1, 1, 0, "", false},  {1, 1, 0, 0, "", false},  // LWM; land class
      {1, 1, 1, 0, "a.bmp", false}, {2, 1, 1, 1, "a.bmp", false},
  };
  for (const Case& c : cases) {
    T_Obj_Attr a = New_Object_Attr();
    a.Lwm_Vtp2 = c.lwm;
    a.Vtp1_Spec_Nor = c.spec_nor;
    a.Land_Class_Opt = c.lc_opt;
    a.Surf_Shore = c.surf;
    a.Textures[0] = c.tex0;
    // A second texture name is set in every case, so only the first one decides.
    a.Textures[1] = "only the first name counts.bmp";
    EXPECT_EQ(Route_Texture_Missing(a), c.missing) << c.lwm << c.spec_nor << c.lc_opt << c.surf << c.tex0;
  }
}

struct Box_Case {
  Route_Box box;
  const char* text;  // with "." as decimal point; the comma run swaps it
  bool accepted;
  double stored;     // numeric boxes
};

// Maps a numeric box to the field it writes; any other box reads 0.
double Stored(Route_Box box, const T_Obj_Attr& a) {
  switch (box) {
    case Route_Box::Alti: return a.Alti;
    case Route_Box::Alt_Coast: return a.Alt_Coast;
    case Route_Box::Largeur: return a.Largeur;
    case Route_Box::Layer: return a.Layer;
    case Route_Box::Layer_Vtp2: return a.Layer_Vtp2;
    case Route_Box::Layer_Scasm: return a.Layer_Scasm;
    default: return 0;
  }
}

// Ranges as the rows read: Alti from -9999 to below 10000, Alt_Coast strictly between -10000 and
// 10000, and Largeur whole numbers from 2 to 255, where "2.0" counts as whole. Empty or
// non-numeric text is refused.
const Box_Case Numeric_Cases[] = {
    {Route_Box::Alti, "-9999", true, -9999},      {Route_Box::Alti, "-9999.5", false, 0},
    {Route_Box::Alti, "9999.99", true, 9999.99},  {Route_Box::Alti, "10000", false, 0},
    {Route_Box::Alti, "", false, 0},              {Route_Box::Alti, "abc", false, 0},
    {Route_Box::Alt_Coast, "-10000", false, 0},   {Route_Box::Alt_Coast, "10000", false, 0},
    {Route_Box::Alt_Coast, "-9999.5", true, -9999.5}, {Route_Box::Alt_Coast, "12.5", true, 12.5},
    {Route_Box::Largeur, "1", false, 0},          {Route_Box::Largeur, "2", true, 2},
    {Route_Box::Largeur, "2.0", true, 2},         {Route_Box::Largeur, "2.5", false, 0},
    {Route_Box::Largeur, "255", true, 255},       {Route_Box::Largeur, "256", false, 0},
};
// Each layer row is run on all three layer boxes.
const Route_Box Layer_Boxes[] = {Route_Box::Layer, Route_Box::Layer_Vtp2, Route_Box::Layer_Scasm};
// Layer values round half to even: 0.5 gives 0, 1.5 and 2.5 give 2, and 62.5 gives 62. 63.5 would
// round to 64 and is refused. -0.4 is refused too, even though it would round to 0.
const Box_Case Layer_Cases[] = {
    {Route_Box::Layer, "63", true, 63},    {Route_Box::Layer, "63.4", true, 63}, {Route_Box::Layer, "63.5", false, 0},
    {Route_Box::Layer, "0.5", true, 0},    {Route_Box::Layer, "1.5", true, 2},   {Route_Box::Layer, "2.5", true, 2},
    {Route_Box::Layer, "62.5", true, 62},  {Route_Box::Layer, "-0.4", false, 0}, {Route_Box::Layer, "0.4", true, 0},
    {Route_Box::Layer, "64", false, 0},    {Route_Box::Layer, "", false, 0},
};

class RouteBoxTest : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override { Set_Decimal_Separator(GetParam()); }
  void TearDown() override { Set_Decimal_Separator('.'); }
  // Puts the separator under test in place of '.', so with ',' the text "12.5" is typed as "12,5".
  std::string Local(std::string s) {
    for (char& c : s)
      if (c == '.') c = GetParam();
    return s;
  }
  void Check(const Box_Case& c, Route_Box box) {
    T_Obj_Attr a;
    // Every field starts at 77, so a refused text is seen to leave it unchanged.
    a.Alti = a.Alt_Coast = 77;
    a.Largeur = a.Layer_Vtp2 = a.Layer_Scasm = 77;
    a.Layer = 77;
    std::string ref;
    const std::string text = Local(c.text);
    EXPECT_EQ(Route_Box_Accept(box, text, a, ref), c.accepted) << text;
    EXPECT_EQ(Stored(box, a), c.accepted ? c.stored : 77) << text;
  }
};

TEST_P(RouteBoxTest, NumericBoxesRangesAndRounding) {
  for (const Box_Case& c : Numeric_Cases) Check(c, c.box);
  for (Route_Box box : Layer_Boxes)
    for (const Box_Case& c : Layer_Cases) Check(c, box);
}

// The shown text uses the user's separator for the decimal fields and no decimals for the
// whole-number ones. Text_Ref shows the ref string passed in.
TEST_P(RouteBoxTest, EscapeTextUsesTheUserSeparator) {
  T_Obj_Attr a;
  a.Alti = 12.5;
  a.Alt_Coast = -0.25;
  a.Largeur = 64;
  a.Layer = 8;
  std::string ref = "Route";
  EXPECT_EQ(Route_Box_Stored_Text(Route_Box::Alti, a, ref), Local("12.5"));
  EXPECT_EQ(Route_Box_Stored_Text(Route_Box::Alt_Coast, a, ref), Local("-0.25"));
  EXPECT_EQ(Route_Box_Stored_Text(Route_Box::Largeur, a, ref), "64");
  EXPECT_EQ(Route_Box_Stored_Text(Route_Box::Layer, a, ref), "8");
  EXPECT_EQ(Route_Box_Stored_Text(Route_Box::Text_Ref, a, ref), "Route");
  // The shown text is accepted again as it stands.
  EXPECT_TRUE(Route_Box_Accept(Route_Box::Alti, Route_Box_Stored_Text(Route_Box::Alti, a, ref), a, ref));
  EXPECT_EQ(a.Alti, 12.5);
}

INSTANTIATE_TEST_SUITE_P(Separators, RouteBoxTest, ::testing::Values('.', ','));

TEST(RouteBoxText, NestingCodeAndFreeTexts) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // As the rows read, a nesting code is either empty or five characters with '_' third. Accented
  // letters count in the other places. A quote, a hyphen in place of '_', another length or a CJK
  // character is refused.
  const Case cases[] = {
      {"", true}, {"AB_12", true}, {"Éé_çà", true}, {"ABC_1", false}, {"A_12", false},
      {"AB_123", false}, {"AB-12", false}, {"A\"_12", false}, {"AB_1\xe4\xb8\xad", false},
  };
  for (const Case& c : cases) {
    T_Obj_Attr a;
    a.Imbrication = "XX_00";
    std::string ref;
    EXPECT_EQ(Route_Box_Accept(Route_Box::Imbrication, c.text, a, ref), c.accepted) << c.text;
    EXPECT_EQ(a.Imbrication, c.accepted ? c.text : "XX_00");
  }
  // The object's text: anything the project file can hold.
  const Case texts[] = {
      {"", true},
      {"Route des Crêtes, 270 caractères « œ € » ÿ", true},
      {"dit \"la route\"", false},
      {"Gare \xe4\xb8\xad", false},  // CJK
      {"\xce\xa9", false},           // Greek omega
      {"a\nb", false},
      {"bad \xff byte", false},
  };
  // A refused text leaves t.Text as "before". The refusals cover a double quote, a newline, a byte
  // that is not valid UTF-8, and Greek or CJK letters, while «, œ, € and ÿ pass.
  for (const Case& c : texts) {
    T_Obj_Attr t;
    t.Text = "before";
    std::string ref;
    EXPECT_EQ(Route_Box_Accept(Route_Box::Text_Rt, c.text, t, ref), c.accepted) << c.text;
    EXPECT_EQ(t.Text, c.accepted ? c.text : "before");
  }
  // Empty text is accepted by both boxes, and Text_Ref writes into ref, clearing "old".
  T_Obj_Attr a;
  std::string ref = "old";
  EXPECT_TRUE(Route_Box_Accept(Route_Box::Text_Rt, "", a, ref));
  EXPECT_TRUE(Route_Box_Accept(Route_Box::Text_Ref, "", a, ref));
  EXPECT_EQ(ref, "");
}

}  // namespace
}  // namespace vx
