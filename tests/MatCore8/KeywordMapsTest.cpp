/*
 * Checks how material keywords become Direct3D state numbers and values, and how the render
 * defaults file fills and drives those tables. The fixture builds the maps from the authored file
 * before each test; a test then feeds one line through SetLine and reads it back, or changes a
 * default and applies it to the device. Tests that need other file contents must reset the
 * material system before they build the maps again. Applying the defaults writes to the device and
 * to the shared D3DCore state, so both are inspected.
 */
#include "MatCoreFixture.h"
#include "platform/d3d8/D3D8StateValues.h"
#include "utility/Log.h"
#include "winfile/BaseFile.h"

#include <gtest/gtest.h>

namespace keyword_maps_test {

using testing_support::AssertCapture;

class RenderDefaultsTest : public MatCoreTest {};

TEST_F(RenderDefaultsTest, KeywordsAreFoundInAnyCaseAndEveryMapIsFull) {
  // ReadKeyword takes the state name from the line and also returns the map that holds that
  // state's values; ReadFlags then reads the rest of the same line with that map. The order of the
  // two calls matters.
  MatCore.SetLine("srcblend ONE");
  std::uint32_t state = 0, map = 0, value = 0;
  ASSERT_TRUE(MatCore.ReadKeyword(MapSRS, &state, &map));
  EXPECT_EQ(state, static_cast<std::uint32_t>(D3DRS_SRCBLEND));
  ASSERT_TRUE(MatCore.ReadFlags(map, &value));
  EXPECT_EQ(value, D3DBLEND_ONE);
  MatCore.SetLine("SRCBLEND one");
  std::uint32_t state2 = 0, map2 = 0;
  ASSERT_TRUE(MatCore.ReadKeyword(MapSRS, &state2, &map2));
  EXPECT_EQ(state2, state);
  EXPECT_EQ(map2, map);

  EXPECT_EQ(MatCore.Map[MapSRS].Mappings, 59);
  EXPECT_EQ(MatCore.Map[MapSTSS].Mappings, 23);
  // Map 0 holds no keywords. The flag tests pass it where only numbers are to be accepted, and the
  // loop below starts at 1 because of it.
  EXPECT_EQ(MatCore.Map[0].Mappings, 0);
  // A difference would mean that a map was given more room than it has entries.
  for (std::uint32_t m = 1; m < MAXMAPS; ++m)
    EXPECT_EQ(MatCore.Map[m].Mappings, MatCore.Map[m].AllocatedMappings) << m;
  // The authored file gives every state a class.
  for (std::uint32_t m : {MapSRS, MapSTSS})
    for (std::int32_t i = 0; i < MatCore.Map[m].Mappings; ++i)
      EXPECT_NE(MatCore.Map[m].Mapping[i].Usage, ST_UNDEFINED) << MatCore.Map[m].Mapping[i].Name;
}

TEST_F(RenderDefaultsTest, ValueMapsHoldTheIrregularValues) {
  struct Case {
    std::uint32_t map;
    const char* word;
    std::uint32_t value;
  } const cases[] = {{18, "tile", 1},        {18, "wrap", 1},      {14, "tweening", 255}, {14, "0weights", 256},
                     {16, "selectmask", 15}, {16, "current", 1},   {21, "tex3", 0x300},   {21, "xyzb5", 14},
                     {22, "none", 0xFFFFFFFF}, {20, "projected", 256}, {17, "cameraspacenormal", 0x10000},
                     {15, "dotproduct3", 24}, {28, "max", 5},      {10, "coord3", 8}};
  for (const Case& c : cases) {
    std::uint32_t v = 0;
    EXPECT_TRUE(MatCore.LookupKeyword(c.map, c.word, &v, nullptr)) << c.word;
    EXPECT_EQ(v, c.value) << c.word;
  }
  // Starts at a non-zero value to show that a failed lookup overwrites the result with 0. A direct
  // lookup does not fold case, so the caller has to pass lower case.
  std::uint32_t v = 7;
  EXPECT_FALSE(MatCore.LookupKeyword(MapSRS, "SRCBLEND", &v, nullptr));  // stored lower-cased
  EXPECT_EQ(v, 0u);
}

// The first row combines 0x002, 0x010 and 0x100 into 0x112. A float needs its f suffix and is
// returned as its bit pattern, 1.0f as 0x3F800000, while a bare 1.0 is refused. One unknown word
// spoils the whole value, and so does a number above 32 bits.
TEST_F(RenderDefaultsTest, FlagValuesCombineNumbersFloatsHexAndKeywords) {
  struct Case {
    std::uint32_t map;
    const char* text;
    bool ok;
    std::uint32_t value;
  } const cases[] = {
      {MapFVF, "xyz|NORMAL | tex1", true, 0x112},
      {0, "1.0f", true, 0x3F800000},
      {0, "-0.5f", true, 0xBF000000},
      {0, "0x00FF00ff", true, 0x00FF00FF},
      {0, "12", true, 12},
      {MapFVF, "xyz|bogus", false, 0},
      {MapFVF, "", false, 0},
      {MapFVF, "// comment", false, 0},
      {0, "1.0", false, 0},
      {0, "99999999999", false, 0},
      {MapFVF, "xyz, tex1", true, 2},  // a comma ends the value
      {7, "\t\t one", true, 2},         // after the name, blanks and tabs
  };
  for (const Case& c : cases) {
    MatCore.SetLine(c.text);
    std::uint32_t v = 0;
    EXPECT_EQ(MatCore.ReadFlags(c.map, &v), c.ok) << c.text;
    // Only the return value is checked for refused text, so callers get no promise here about the
    // output of a failed read.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(RenderDefaultsTest, ColourWriteDefaultsExchangeRedAndBlue) {
  KeywordMapping* m = MatCore.FindRenderState(D3DRS_COLORWRITEENABLE);
  ASSERT_NE(m, nullptr);
  // Bit 1 and bit 4 change places. 10 is 8 + 2 and has neither, so it stays; 5 and 15 have both,
  // so they stay too.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{1, 4}, {4, 1}, {15, 15}, {10, 10}, {5, 5}};
  for (auto [given, stored] : cases) {
    // ST_UNCHANGED replaces the default but keeps the class read from the file.
    MatCore.SetRenderStateDefault(D3DRS_COLORWRITEENABLE, given, ST_UNCHANGED);
    EXPECT_EQ(m->Default, stored) << given;
    EXPECT_EQ(m->Usage, ST_RARE);  // unchanged
  }
  // Another state keeps its value as given; an unknown state changes nothing.
  MatCore.SetRenderStateDefault(D3DRS_SRCBLEND, 1, ST_NEVERW);
  // The same 1 that would be stored as 4 for the colour mask is kept as 1 here.
  EXPECT_EQ(MatCore.FindRenderState(D3DRS_SRCBLEND)->Default, 1u);
  EXPECT_EQ(MatCore.FindRenderState(D3DRS_SRCBLEND)->Usage, ST_NEVERW);
  AssertCapture asserts;
  MatCore.SetRenderStateDefault(999, 1, ST_RARE);
  EXPECT_EQ(MatCore.FindRenderState(999), nullptr);
  EXPECT_TRUE(asserts.sawExpression("false"));
}

TEST_F(RenderDefaultsTest, MalformedLinesAreSkipped) {
  // Drops the maps that SetUp built, so that the results below come from this file alone.
  resetMatCore();
  // The lines mix good entries with an unknown state, an unknown line type, a missing class and
  // value, an unknown value and an unknown class. The stage state line shows that commas are
  // accepted between words.
  dir.writeFile("data/renderdefault.txt",
                "// comment\n\n"
                "RenderState SrcBlend Rare one\n"
                "renderstate nosuchstate rare 1\n"
                "bogus srcblend rare one\n"
                "renderstate destblend\n"
                "renderstate destblend rare nosuchvalue\n"
                "renderstate cullmode sometimes cw\n"
                "texturestagestate colorop, alwaysw, modulate\n"
                "renderstate colorwriteenable rare 1\n");
  AssertCapture asserts;
  MatCore.BuildKeywordMaps();
  EXPECT_TRUE(asserts.sawExpression("Processed"));
  EXPECT_TRUE(asserts.sawExpression("Usage != ST_UNDEFINED"));
  const KeywordMapping* src = MatCore.FindRenderState(D3DRS_SRCBLEND);
  EXPECT_EQ(src->Default, D3DBLEND_ONE);
  EXPECT_EQ(src->Usage, ST_RARE);
  const KeywordMapping* dest = MatCore.FindRenderState(D3DRS_DESTBLEND);
  // The second destblend line has a valid class, yet neither class nor default is taken, because
  // its value can't be read.
  EXPECT_EQ(dest->Default, 0xFFFFFFFFu);
  EXPECT_EQ(dest->Usage, ST_UNDEFINED);
  // The unknown class leaves the class unset but the default is taken.
  const KeywordMapping* cull = MatCore.FindRenderState(D3DRS_CULLMODE);
  EXPECT_EQ(cull->Default, D3DCULL_CW);
  EXPECT_EQ(cull->Usage, ST_UNDEFINED);
  EXPECT_EQ(MatCore.FindStageState(D3DTSS_COLOROP)->Usage, ST_ALWAYSW);
  // The file gives 1, so defaults read from the file go through the same red and blue exchange.
  EXPECT_EQ(MatCore.FindRenderState(D3DRS_COLORWRITEENABLE)->Default, 4u);

  // Every state without a line is reported when the defaults are applied.
  asserts.clear();
  MatCore.ApplyRenderDefaults();
  // Destblend does appear in the file, but both its lines were skipped, so it counts as missing.
  EXPECT_TRUE(asserts.sawMessage("RenderState <destblend> missing from renderdefault.txt"));
  EXPECT_TRUE(asserts.sawMessage("TextureStageState <alphaop> missing from renderdefault.txt"));
  EXPECT_FALSE(asserts.sawMessage("RenderState <srcblend> missing from renderdefault.txt"));
}

TEST_F(RenderDefaultsTest, AMissingDefaultsFileEndsTheProgram) {
  resetMatCore();
  CBaseFile::RemoveFile("data\\renderdefault.txt");
  // The build runs in a child process, which is what lets the test outlive the exit. The log is a
  // file, so the parent can still read the child's message from it.
  EXPECT_EXIT(MatCore.BuildKeywordMaps(), testing::ExitedWithCode(1), "");
  EXPECT_NE(logText().find("failed to open data\\renderdefault.txt"), std::string::npos);
}

TEST_F(RenderDefaultsTest, ApplyingForcesEveryDefaultOntoTheDevice) {
  IDirect3DDevice8* d = DXInterface.ID3DDevice;
  // These states are moved off their defaults first; otherwise the reads below could pass without
  // anything being applied.
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
  d->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  // Vertex processing and the shader coordinate flag are put in the opposite state, as applying
  // must reset this bookkeeping too.
  D3DCore.NoteVertexProcessing(D3DCore.MixedVertexProcessing, 0);
  D3DCore.ShaderTexCoordsSet = 1;
  MatCore.ApplyRenderDefaults();
  DWORD v = 0;
  d->GetRenderState(D3DRS_SRCBLEND, &v);
  EXPECT_EQ(v, D3DBLEND_ONE);
  d->GetRenderState(D3DRS_TEXTUREFACTOR, &v);
  EXPECT_EQ(v, 0xFFFFFFFFu);
  d->GetRenderState(D3DRS_FOGEND, &v);
  // Render states are 32-bit words, so the float 1.0 is read back as its bit pattern.
  EXPECT_EQ(v, 0x3F800000u);
  d->GetTextureStageState(1, D3DTSS_MAGFILTER, &v);
  EXPECT_EQ(v, D3DTEXF_POINT);
  // The saved copy must match the device, not just the device be right.
  EXPECT_EQ(D3DCore.SavedRenderStates[D3DRS_SRCBLEND], D3DBLEND_ONE);
  EXPECT_EQ(D3DCore.HardwareVertexProcessing, 1);
  EXPECT_EQ(D3DCore.ShaderTexCoordsSet, 0);
}

TEST_F(RenderDefaultsTest, ZEnableFollowsTheDepthBufferAndWBuffering) {
  IDirect3DDevice8* d = DXInterface.ID3DDevice;
  KeywordMapping* z = MatCore.FindRenderState(D3DRS_ZENABLE);
  // USEW survives only when the device supports it, it is asked for and depth is cleared, all
  // three at once. Without either of the first two it falls back to TRUE; without the depth clear
  // it becomes FALSE. A default of TRUE or FALSE is not raised to USEW.
  struct Case {
    std::uint32_t defaultValue;
    std::uint8_t wbuffer, useW, clearZ;
    DWORD forced;
    bool inUse;
  } const cases[] = {
      {D3DZB_USEW, 1, 1, 1, D3DZB_USEW, true},  {D3DZB_USEW, 0, 1, 1, D3DZB_TRUE, false},
      {D3DZB_USEW, 1, 0, 1, D3DZB_TRUE, false}, {D3DZB_TRUE, 1, 1, 1, D3DZB_TRUE, false},
      {D3DZB_USEW, 1, 1, 0, D3DZB_FALSE, false}, {D3DZB_FALSE, 1, 1, 1, D3DZB_FALSE, false},
  };
  for (const Case& c : cases) {
    // Has to be set again for each case, because applying writes the forced value back into
    // Default.
    z->Default = c.defaultValue;
    D3DCore.CurrentDevice->WBuffer = c.wbuffer;
    D3DCore.UseWBuffer = c.useW;
    D3DCore.ClearZ = c.clearZ;
    MatCore.ApplyRenderDefaults();
    // 99 is none of the expected values, so a read that stored nothing would fail the check.
    DWORD v = 99;
    d->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, c.forced);
    EXPECT_EQ(z->Default, c.forced);
    EXPECT_EQ(D3DCore.WBufferInUse != 0, c.inUse);
  }
  // D3DCore is shared between tests, so the switches changed by the cases are put back.
  D3DCore.ClearZ = 1;
  D3DCore.UseWBuffer = 1;
}

}  // namespace keyword_maps_test
