// The VTP writers' texture list, polygon order, blocks of 127 and output plan.
#include <gtest/gtest.h>

#include <random>

#include "core/state.h"
#include "generation/gen_state.h"
#include "generation/vtp_textures.h"
#include "tests/generation/gen_test_util.h"

namespace vx {
namespace {

// Named fills the six name slots and a type, 4 unless given. The kind stays at the spec's default,
// which list[6] below shows as 1.
T_Vtp_Texture_Spec Named(std::array<std::string, 6> names, int16_t type = 4) {
  T_Vtp_Texture_Spec s;
  s.Tex_Names = std::move(names);
  s.Tex_Type = type;
  return s;
}

// Numbered sets kind 0 and a code and leaves every name slot empty.
T_Vtp_Texture_Spec Numbered(int16_t code) {
  T_Vtp_Texture_Spec s;
  s.Tex_Kind = 0;
  s.Tex_Code = code;
  return s;
}

struct Name_Case {
  const char* name;
  T_Vtp_Texture_Spec spec;
  std::string expected;
};

class VtpTextureName : public ::testing::TestWithParam<Name_Case> {};

TEST_P(VtpTextureName, JoinsTheSlots) { EXPECT_EQ(Vtp_Texture_Name(GetParam().spec), GetParam().expected); }

// An empty slot between names repeats the previous name ("a;a;b"), and empty slots after the last
// name are dropped. An empty slot 0 gives "004b2su1.bmp" whatever the later slots hold, and a
// numbered spec has no name at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, VtpTextureName,
    ::testing::Values(Name_Case{"gap_repeats_previous", Named({"a", "", "b", "", "", ""}), "a;a;b"},
                      Name_Case{"slot0_alone", Named({"a.bmp", "", "", "", "", ""}), "a.bmp"},
                      Name_Case{"six_names", Named({"a", "b", "c", "d", "e", "f"}), "a;b;c;d;e;f"},
                      Name_Case{"last_slot_only_after_gap", Named({"a", "b", "", "", "", "c"}), "a;b;b;b;b;c"},
                      Name_Case{"empty_slot0_default", Named({"", "", "x.bmp", "", "", ""}), "004b2su1.bmp"},
                      Name_Case{"all_empty_default", Named({"", "", "", "", "", ""}), "004b2su1.bmp"},
                      Name_Case{"numbered_has_no_name", Numbered(135), ""}),
    [](const ::testing::TestParamInfo<Name_Case>& info) { return std::string(info.param.name); });

// Vtp_Texture_Find_Add returns a 1-based position. An entry is reused only when kind, code, joined
// name (case counts) and type all match, otherwise a new entry is appended.
TEST(VtpTextureList, FindAddKeepsOneEntryPerTexture) {
  Vtp_Texture_List list;
  EXPECT_EQ(Vtp_Texture_Find_Add(Named({"a.bmp", "", "", "", "", ""}), list), 1);
  EXPECT_EQ(Vtp_Texture_Find_Add(Named({"a.bmp", "", "", "", "", ""}, 2), list), 2);  // other type
  EXPECT_EQ(Vtp_Texture_Find_Add(Named({"A.bmp", "", "", "", "", ""}), list), 3);     // other case
  EXPECT_EQ(Vtp_Texture_Find_Add(Numbered(135), list), 4);
  EXPECT_EQ(Vtp_Texture_Find_Add(Numbered(136), list), 5);
  // A numbered request of kind 0 and a named request with the same code differ by their kind.
  T_Vtp_Texture_Spec kind2 = Named({"", "", "", "", "", ""});
  // The all-empty named spec stores the default name under the spec's kind 1. Setting the kind to
  // 2 on the same spec makes a separate entry, 7.
  EXPECT_EQ(Vtp_Texture_Find_Add(kind2, list), 6);
  kind2.Tex_Kind = 2;
  EXPECT_EQ(Vtp_Texture_Find_Add(kind2, list), 7);
  // Found again, list unchanged.
  EXPECT_EQ(Vtp_Texture_Find_Add(Numbered(135), list), 4);
  EXPECT_EQ(Vtp_Texture_Find_Add(Named({"", "", "", "", "", ""}), list), 6);
  EXPECT_EQ(Vtp_Texture_Find_Add(Named({"a.bmp", "", "", "", "", ""}), list), 1);
  ASSERT_EQ(list.Count, 7);
  EXPECT_EQ(list[4], (T_Vtp_Texture{0, 135, "", 4}));
  EXPECT_EQ(list[6], (T_Vtp_Texture{1, 0, "004b2su1.bmp", 4}));
  EXPECT_EQ(list[7], (T_Vtp_Texture{2, 0, "004b2su1.bmp", 4}));
  // With 7 entries the capacity is 10. The four numbered additions bring the count to 11, and the
  // list grows by 3 to 13 once its 10 slots are full.
  EXPECT_EQ(list.Cap, 10);
  for (int16_t c = 1; c <= 4; ++c) Vtp_Texture_Find_Add(Numbered(c), list);
  EXPECT_EQ(list.Count, 11);
  EXPECT_EQ(list.Cap, 13);  // grown by 3 when full
}

TEST(VtpTextureList, CutBackForgetsTheDroppedEntries) {
  Vtp_Texture_List list;
  Vtp_Texture_Find_Add(Numbered(1), list);
  // Append adds a copy at position 2 without any lookup, as a block mark does.
  list.Append(list[1]);  // a block mark
  Vtp_Texture_Find_Add(Numbered(2), list);
  // Cut_Back(1) keeps only the first entry, so texture 2, which sat at position 3, is gone.
  list.Cut_Back(1);
  EXPECT_EQ(list.Count, 1);
  // Texture 2 is made anew at position 2; texture 1 still found at 1.
  EXPECT_EQ(Vtp_Texture_Find_Add(Numbered(2), list), 2);
  EXPECT_EQ(Vtp_Texture_Find_Add(Numbered(1), list), 1);
}

// One polygon of the cut list; First_Point numbers it so the order can be read back.
struct Poly_Keys {
  // By default every polygon is in cell 400, 128, at LOD13 0, 0, on layer 0 with texture 1.
  int16_t Col8 = 400, Row8 = 128, Col13 = 0, Row13 = 0;
  int16_t Layer = 0;
  int32_t Tex = 1, Out = 1, Work_B = 0, Work_A = 0, Order_Key = 0;
};

// Set_Polys replaces Gs's polygon list with exactly keys.size() slots, filled from 1. Polygons of
// the same layer share one attribute, and layers must lie between 0 and 63. First_Point records
// each polygon's 1-based input position.
void Set_Polys(const std::vector<Poly_Keys>& keys) {
  Gs.Cell_Poly_Count = 0;
  Gs.Cell_Poly_Cap = static_cast<int32_t>(keys.size());
  Gs.Cell_Polys.Redim(Gs.Cell_Poly_Cap);
  std::vector<Attr_Ref> layers(64);
  for (const Poly_Keys& k : keys) {
    Attr_Ref& attr = layers[static_cast<std::size_t>(k.Layer)];
    if (!attr) {
      T_Obj_Attr a;
      a.Layer_Vtp2 = k.Layer;
      // This text later serves as the piece comment, as the "layer 0" check in
      // TextureEntriesNamedOrNumbered shows.
      a.Text = "layer " + std::to_string(k.Layer);
      attr = std::make_shared<const T_Obj_Attr>(a);
    }
    T_Cell_Poly p;
    p.Col8 = k.Col8;
    p.Row8 = k.Row8;
    p.Col13 = k.Col13;
    p.Row13 = k.Row13;
    p.Attr = attr;
    p.Tex_Index = k.Tex;
    p.Out_Tex_Index = k.Out;
    p.Work_B = k.Work_B;
    p.Work_A = k.Work_A;
    p.Order_Key = k.Order_Key;
    p.First_Point = p.Last_Point = Gs.Cell_Poly_Count + 1;
    Gs.Cell_Polys.Put(++Gs.Cell_Poly_Count, p);
  }
}

// Poly_Numbers returns the input positions in the list's current order, so it shows the
// permutation Cell_Polys_Sort applied.
std::vector<int32_t> Poly_Numbers() {
  std::vector<int32_t> v;
  for (int32_t i = 1; i <= Gs.Cell_Poly_Count; ++i) v.push_back(Gs.Cell_Polys[i].First_Point);
  return v;
}

// The exchange sort as the writers' procedure states it, on the same keys.
std::vector<int32_t> Literal_Sort(std::vector<Poly_Keys> k) {
  // Keys compare as Row8, Col8, Row13, Col13, Layer, Tex, Out, Work_B, then Work_A descending
  // through negation, then Order_Key.
  auto before = [](const Poly_Keys& a, const Poly_Keys& b) {
    auto t = [](const Poly_Keys& p) {
      return std::make_tuple(p.Row8, p.Col8, p.Row13, p.Col13, p.Layer, p.Tex, p.Out, p.Work_B, -p.Work_A, p.Order_Key);
    };
    return t(a) < t(b);
  };
  // id follows each key through the swaps so that the result is comparable with Poly_Numbers.
  std::vector<int32_t> id(k.size());
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<int32_t>(i) + 1;
  // This exchange sort swaps k[i] with any later smaller key. Equal keys therefore end in a
  // particular order rather than their input order, and Cell_Polys_Sort must reproduce that order
  // exactly.
  for (std::size_t i = 0; i + 1 < k.size(); ++i)
    for (std::size_t j = i + 1; j < k.size(); ++j)
      if (before(k[j], k[i])) {
        std::swap(k[i], k[j]);
        std::swap(id[i], id[j]);
      }
  return id;
}

TEST(CellPolysSort, FieldOrderWorkADescending) {
  std::vector<Poly_Keys> k(8);
  k[0].Row8 = 129;             // south goes last
  k[1].Col8 = 401;             // east after west
  k[2].Row13 = 1;              // LOD13 row before column
  k[3].Col13 = 5;
  k[4].Layer = 3;
  k[5].Work_B = 2, k[5].Work_A = 1;
  k[6].Work_B = 2, k[6].Work_A = 9;  // same group, higher rank first
  k[7].Tex = 2, k[7].Out = 2;
  Set_Polys(k);
  Cell_Polys_Sort();
  // Only k[0] lies in row 129, so it goes last, and k[1] (column 401) goes just before it. Among
  // the rest, k[2]'s Row13 of 1 puts it after k[3], whose Col13 of 5 puts it after k[4] (layer 3).
  // Tex 2 puts k[7] after k[5] and k[6], and k[6]'s Work_A of 9 leads k[5]'s 1. The result is 7,
  // 6, 8, 5, 4, 3, 2, 1.
  EXPECT_EQ(Poly_Numbers(), (std::vector<int32_t>{7, 6, 8, 5, 4, 3, 2, 1}));
  EXPECT_EQ(Poly_Numbers(), Literal_Sort(k));
}

TEST(CellPolysSort, GrowsTheListByItsSwapSlot) {
  // Two polygons in exactly two slots. The sort adds one slot for its swaps, so the capacity
  // becomes 3.
  Set_Polys({Poly_Keys{}, Poly_Keys{}});
  ASSERT_EQ(Gs.Cell_Poly_Cap, 2);
  Cell_Polys_Sort();
  EXPECT_EQ(Gs.Cell_Poly_Cap, 3);
}

TEST(CellPolysSort, ManyTiesKeepTheExchangeOrder) {
  // The fixed seed makes every run repeatable. 150 runs use up to 90 polygons and the last 10 up
  // to 400. Each key takes two or three values, so ties are frequent, and every third run keeps
  // Row13 at 0.
  std::mt19937 rng(4112u);
  auto pick = [&](int hi) { return std::uniform_int_distribution<int>(0, hi)(rng); };
  for (int run = 0; run < 160; ++run) {
    int n = pick(run < 150 ? 90 : 400);
    std::vector<Poly_Keys> k(static_cast<std::size_t>(n));
    for (Poly_Keys& p : k) {
      p.Row8 = static_cast<int16_t>(128 + pick(1));
      p.Col8 = static_cast<int16_t>(400 + pick(1));
      p.Row13 = static_cast<int16_t>(pick(run % 3 == 0 ? 0 : 1));
      p.Layer = static_cast<int16_t>(pick(1));
      p.Tex = 1 + pick(1);
      p.Out = p.Tex;
      p.Work_B = pick(2) - 1;
      p.Work_A = pick(2) - 1;
      p.Order_Key = pick(1);
    }
    Set_Polys(k);
    Cell_Polys_Sort();
    ASSERT_EQ(Poly_Numbers(), Literal_Sort(k)) << "run " << run;
  }
}

struct Run_Case {
  int32_t run;
  std::vector<int32_t> blocks;  // polygons per block
};

class VtpRunSplit : public ::testing::TestWithParam<Run_Case> {};

TEST_P(VtpRunSplit, BlocksOf127ShareTheTextureNumber) {
  test::Reset_Project();
  Vtp_Texture_List list;
  Vtp_Texture_Find_Add(Numbered(135), list);
  // Another texture in the same layer before the run, so the run's texture number is 1.
  int32_t tex = Vtp_Texture_Find_Add(Numbered(136), list);
  std::vector<Poly_Keys> k{Poly_Keys{}};
  for (int32_t i = 0; i < GetParam().run; ++i) {
    Poly_Keys p;
    p.Tex = p.Out = tex;
    p.Order_Key = i;
    k.push_back(p);
  }
  Set_Polys(k);
  // Vtp_Polys_Order appends a block mark to the list for each extra block while counting, and cuts
  // them off again before returning.
  ASSERT_TRUE(Vtp_Polys_Order(list, "too many"));
  EXPECT_EQ(list.Count, 2);  // the block marks are gone again
  Vtp_Plan plan = Vtp_Plan_Build();
  // The plan vectors are used from index 1, so a size of 2 means one layer and a size of 3 means
  // two groups.
  ASSERT_EQ(plan.Plan_Layers.size(), 2u);
  // The single texture-1 polygon forms one block, and the run adds its own blocks.
  EXPECT_EQ(plan.Plan_Layers[1].Block_Count, 1 + static_cast<int32_t>(GetParam().blocks.size()));
  ASSERT_EQ(plan.Plan_Groups.size(), 3u);
  const T_Plan_Group& g = plan.Plan_Groups[2];
  EXPECT_EQ(g.Tex_Index, tex);
  std::vector<int32_t> sizes;
  for (int32_t b = g.First_Block; b <= g.Last_Block; ++b)
    sizes.push_back(plan.Plan_Blocks[static_cast<std::size_t>(b)].Last_Poly - plan.Plan_Blocks[static_cast<std::size_t>(b)].First_Poly + 1);
  EXPECT_EQ(sizes, GetParam().blocks);

  // In the text, VTPNumTexturesInLayer counts blocks, and every block of the run repeats
  // VTPTextureId 1.
  Vtp_Source_Plan src = Vtp_Plan_Source(plan, list, true);
  std::string text = Vtp_Asm_Text(src, "", 0);
  std::string expect_count = "        VTPNumTexturesInLayer " + std::to_string(1 + GetParam().blocks.size()) + ", 0\r\n";
  EXPECT_NE(text.find(expect_count), std::string::npos);
  std::string id1 = "           VTPTextureId  1, 0 \r\n            VTPPolyCount ";
  std::size_t blocks_of_1 = 0;
  for (std::size_t at = text.find(id1); at != std::string::npos; at = text.find(id1, at + 1)) ++blocks_of_1;
  EXPECT_EQ(blocks_of_1, GetParam().blocks.size());
}

// Runs are cut into blocks of at most 127 polygons: 128 gives 127 + 1, 300 gives 127 + 127 + 46,
// and 381 gives three full blocks.
INSTANTIATE_TEST_SUITE_P(Runs, VtpRunSplit,
                         ::testing::Values(Run_Case{1, {1}}, Run_Case{127, {127}}, Run_Case{128, {127, 1}},
                                           Run_Case{300, {127, 127, 46}}, Run_Case{381, {127, 127, 127}}));

struct Limit_Case {
  int32_t run;
  bool accepted;
};

class VtpTextureLimit : public ::testing::TestWithParam<Limit_Case> {
 protected:
  test::Temp_App_Dir app_;
  test::Scripted_Ui ui_;
};

TEST_P(VtpTextureLimit, BlockMarksCountTowardsTheLimit) {
  // 120 textures in 120 cells of one column, then one long run in the first.
  Vtp_Texture_List list;
  std::vector<Poly_Keys> k;
  // Row13 t % 32 and Col13 t / 32 spread textures 1 to 120 over areas in LOD13 columns 0 to 3,
  // never at 0, 0 since t starts at 1. The run of default polygons therefore has area 0, 0 to
  // itself.
  for (int16_t t = 1; t <= 120; ++t) {
    Poly_Keys p;
    p.Row13 = static_cast<int16_t>(t % 32);
    p.Col13 = static_cast<int16_t>(t / 32);
    p.Tex = p.Out = Vtp_Texture_Find_Add(Numbered(t), list);
    k.push_back(p);
  }
  for (int32_t i = 0; i < GetParam().run; ++i) k.push_back(Poly_Keys{});
  Set_Polys(k);
  // Only a refusal shows a box, so an answer is queued only then.
  if (!GetParam().accepted) ui_.Answer(IDOK);
  // The call returns false once the textures plus the block marks exceed 127, and its message
  // argument becomes the box prompt.
  EXPECT_EQ(Vtp_Polys_Order(list, "More than 127 generated textures in VTP1 polys, please create an other project"),
            GetParam().accepted);
  if (GetParam().accepted) {
    // When accepted, the marks are removed again and the list is back to 120 entries.
    EXPECT_EQ(list.Count, 120);
    EXPECT_TRUE(ui_.boxes.empty());
  } else {
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].Prompt, "More than 127 generated textures in VTP1 polys, please create an other project");
    EXPECT_EQ(ui_.boxes[0].Flags, MB_OK);
    EXPECT_EQ(ui_.boxes[0].Title, "Vexmoria");
  }
}

// The run has its cell to itself: 1000 polygons are 8 blocks (7 marks, 127 entries
// counted), 1100 are 9 blocks (8 marks, 128 counted).
INSTANTIATE_TEST_SUITE_P(Limits, VtpTextureLimit, ::testing::Values(Limit_Case{1000, true}, Limit_Case{1100, false}));

// The keys are already in sort order, so polygons 1 to 7 stay in input order. Cell 1 holds
// polygons 1 to 5 and cell 2 holds 6 and 7. Area 1 has layer 0 (polygons 1 to 3) and layer 4
// (polygon 4), and area 2 has polygon 5. Blocks are 1, 2 and 3, 4, 5, 6, 7.
TEST(VtpPlan, LevelsOpenWhereTheKeysChange) {
  std::vector<Poly_Keys> k(7);
  k[1].Tex = k[1].Out = 2;            // new group
  k[2].Tex = k[2].Out = 2;            // same block
  k[3].Layer = 4;                     // new layer
  k[4].Col13 = 3, k[4].Layer = 4;     // new area
  k[5].Col8 = 401;                    // new cell
  // Out changes while Tex stays 1, so k[6] opens a new block inside the same group as k[5].
  k[6].Col8 = 401, k[6].Out = 9;      // new block in the same group
  Set_Polys(k);
  Vtp_Plan plan = Vtp_Plan_Build();
  ASSERT_EQ(plan.Plan_Cells.size(), 3u);
  EXPECT_EQ(plan.Plan_Cells[1].First_Area, 1);
  EXPECT_EQ(plan.Plan_Cells[1].Last_Area, 2);
  EXPECT_EQ(plan.Plan_Cells[2].First_Area, 3);
  ASSERT_EQ(plan.Plan_Areas.size(), 4u);
  // Area 1 holds layers 0 and 4.
  EXPECT_EQ(plan.Plan_Areas[1].Last_Layer - plan.Plan_Areas[1].First_Layer + 1, 2);
  EXPECT_EQ(plan.Plan_Areas[2].Col13, 3);
  ASSERT_EQ(plan.Plan_Layers.size(), 5u);
  EXPECT_EQ(plan.Plan_Layers[1].Block_Count, 2);
  EXPECT_EQ(plan.Plan_Layers[2].Layer, 4);
  // Layer 4 is cell 401's layer 0. Its two polygons are split into two blocks by their different
  // Out.
  EXPECT_EQ(plan.Plan_Layers[4].Block_Count, 2);
  ASSERT_EQ(plan.Plan_Groups.size(), 6u);
  EXPECT_EQ(plan.Plan_Groups[2].Tex_Index, 2);
  ASSERT_EQ(plan.Plan_Blocks.size(), 7u);
  EXPECT_EQ(plan.Plan_Blocks[2].First_Poly, 2);
  EXPECT_EQ(plan.Plan_Blocks[2].Last_Poly, 3);
  EXPECT_EQ(plan.Plan_Groups[5].First_Block, 5);
  EXPECT_EQ(plan.Plan_Groups[5].Last_Block, 6);
  EXPECT_EQ(plan.Plan_Blocks[6].First_Poly, 7);
}

TEST(VtpPlan, AnAreaWritesItsFirst31LayersLowestFirst) {
  std::vector<Poly_Keys> k;
  // 41 polygons on layers 40 down to 0. The sort puts them lowest first, and the area keeps layers
  // 0 to 30.
  for (int16_t l = 40; l >= 0; l -= 1) {
    Poly_Keys p;
    p.Layer = l;
    k.push_back(p);
  }
  Set_Polys(k);
  Vtp_Texture_List list;
  Vtp_Texture_Find_Add(Numbered(7), list);
  ASSERT_TRUE(Vtp_Polys_Order(list, "x"));
  std::string text = Vtp_Asm_Text(Vtp_Plan_Source(Vtp_Plan_Build(), list, false), "", 0);
  // After VTPDataArea the first layer written is 0, which shows the lowest layers come first.
  EXPECT_NE(text.find("        VTPDataArea 31, 0, 0, 0\r\n        VTPLayer 0, 0\r\n"), std::string::npos);
  EXPECT_NE(text.find("        VTPLayer 30, 0\r\n"), std::string::npos);
  EXPECT_EQ(text.find("        VTPLayer 31, 0\r\n"), std::string::npos);
}

TEST(VtpPlan, TextureEntriesNamedOrNumbered) {
  Vtp_Texture_List list;
  Vtp_Texture_Find_Add(Numbered(135), list);
  Vtp_Texture_Find_Add(Named({"a.bmp", "", "b.bmp", "", "", ""}), list);
  Set_Polys({Poly_Keys{}});
  // true asks Vtp_Plan_Source for type lines after each texture name.
  Vtp_Source_Plan src = Vtp_Plan_Source(Vtp_Plan_Build(), list, true);
  ASSERT_EQ(src.Textures.size(), 2u);
  EXPECT_EQ(src.Textures[0].Name, "135");
  // The numbered entry's line ends in 0 even though its stored type is 4, while the named entry's
  // line ends in its type 4.
  EXPECT_EQ(src.Textures[0].Type_Lines, std::vector<std::string>{"        VTPTextureType 0, 0, 0, 0"});
  // The gap in slot 1 repeats "a.bmp", as in the name cases above.
  EXPECT_EQ(src.Textures[1].Name, "a.bmp;a.bmp;b.bmp");
  EXPECT_EQ(src.Textures[1].Type_Lines, std::vector<std::string>{"        VTPTextureType 0, 0, 0, 4"});
  // Piece 1's text is the attribute text of polygon 1.
  EXPECT_EQ(src.Piece_Text(1), "layer 0");
}

TEST(TextureFileParts, ARefusedPathLeavesItsSlotEmptyAndIsReported) {
  test::Temp_App_Dir app;
  test::Scripted_Ui ui;
  Texture_File_Parts parts;
  // File_Part keeps only the last path component, accents included.
  EXPECT_EQ(parts.File_Part("/textures/été/a.bmp"), "a.bmp");
  // A path ending in a separator is refused. It gives an empty name rather than the previously
  // accepted one, and the path is recorded.
  EXPECT_EQ(parts.File_Part("/textures/bad/"), "");  // not the previous name
  // A blank path gives an empty name without being recorded.
  EXPECT_EQ(parts.File_Part("   "), "");               // blank: simply empty
  EXPECT_EQ(parts.File_Part("/textures/bad/"), "");
  // The path refused twice is recorded only once.
  EXPECT_EQ(parts.Refused(), std::vector<std::string>{"/textures/bad/"});
  ui.Answer(IDOK);
  // Report shows message 180 followed by the refused path. The list is then empty, so the second
  // Report shows nothing.
  parts.Report();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].Prompt, "(180) Nom de fichier de texture invalide : la case de texture reste vide.\r\n/textures/bad/");
  parts.Report();  // nothing left to report
  EXPECT_EQ(ui.boxes.size(), 1u);
}

}  // namespace
}  // namespace vx
