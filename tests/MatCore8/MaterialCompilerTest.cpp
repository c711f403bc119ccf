/*
 * Runs small material texts through the material compiler on a headless device and compares the
 * compiled GMaterial with expected fields, state records, warnings and assertion texts. A text
 * comes from a fixture file or is built in the test, is compiled under a chosen base name, and
 * comes back as a Result holding the success flag, the error code and the material. Tests steer
 * the device by changing the capability fields of D3DCore.CurrentDevice and the fault settings of
 * the headless device. Both live outside the fixture object, so the tests that change them also
 * set them back.
 */
#include "D3DCore8/StageAnimation.h"
#include "MatCoreFixture.h"
#include "platform/d3d8/D3D8StateValues.h"

#include <gtest/gtest.h>

#include <cstring>

namespace material_compiler_test {

using testing_support::AssertCapture;

namespace {

// First member of a Rec: it tells a render state from a texture stage state. The second member is
// the stage, written as 0 for render states.
constexpr std::uint32_t RS = 0, TSS = 1;

// Float-valued states such as FOGEND are recorded as the raw 32 bits of the float, so the expected
// value must be the bit pattern and not a converted number: 2.5f gives 0x40200000, where a cast
// would give 2. memcpy copies the bits without breaking the aliasing rules.
std::uint32_t bits(float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  return v;
}

}  // namespace

class CompilerTest : public MatCoreTest {
 protected:
  // The base name is the file name up to its first dot, so "everything.mtl" compiles as
  // "everything" and the material is then named data\materials\everything.mtl. A name without a
  // dot is used whole, because substr accepts npos as a length.
  Result compileFixture(const std::string& file) {
    const std::string base = file.substr(0, file.find('.'));
    return compile(fixture("materials/" + file), base);
  }
};

// One fixture text sets a wide range of keywords, and the checks follow them into the fields, then
// into the two passes' records, the end states and the warnings. The animation file is written
// first because the material's animation is checked at the end.
TEST_F(CompilerTest, EveryKeywordReachesItsField) {
  dir.writeFile("data/materials/rock.anm", fixture("materials/rock.anm"));
  AssertCapture asserts;
  const Result r = compileFixture("everything.mtl");
  ASSERT_TRUE(r.ok);
  GMaterial* gm = r.gm;
  EXPECT_STREQ(gm->Name, "data\\materials\\everything.mtl");
  EXPECT_STREQ(gm->MatID, "Rock_ID");
  EXPECT_EQ(gm->Passes, 2u);
  // Stages is indexed by pass: pass 0 has two stages and pass 1 has one. The two-dimensional
  // fields further down take the pass first and the stage second.
  EXPECT_EQ(gm->Stages[0], 2u);
  EXPECT_EQ(gm->Stages[1], 1u);
  EXPECT_EQ(gm->UVSource[1], 0);
  EXPECT_EQ(gm->UVSource[2], 2);
  EXPECT_EQ(gm->Lighting, 1);
  EXPECT_TRUE(r.lit);
  EXPECT_EQ(gm->Lit, 1);
  EXPECT_FALSE(r.vsLit);
  EXPECT_EQ(gm->Diffuse[0], -1.0f);
  EXPECT_EQ(gm->Ambient[0], 0.0f);
  EXPECT_EQ(gm->FVFFormat.D3DFlags, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2);
  EXPECT_EQ(gm->DelayedSort, SORT_POLY);
  EXPECT_EQ(gm->SortScale, SORTSCALE_UNIFORM);
  EXPECT_EQ(gm->SortBias, -1.5f);
  EXPECT_EQ(gm->IgnoreAlpha[1], 1);
  ASSERT_NE(gm->TexFormat[0], nullptr);
  EXPECT_EQ(gm->TexFormat[0]->Format, D3DFMT_DXT1);
  ASSERT_NE(gm->TexFormat[1], nullptr);
  EXPECT_EQ(gm->TexFormat[1]->Format, D3DFMT_A4R4G4B4);
  EXPECT_EQ(gm->CubeMap[1], 1);
  EXPECT_EQ(gm->UseMipMaps[0], 1);
  EXPECT_EQ(gm->MinMipSize[0], 4u);
  EXPECT_EQ(gm->BlackFog, 1);
  EXPECT_EQ(gm->AddFade, 0);
  EXPECT_EQ(gm->AddFadeModulate, 1);
  EXPECT_EQ(gm->VSMinRegister, 4);
  EXPECT_EQ(gm->VSMaxRegister, 10);
  EXPECT_EQ(gm->PSMinRegister, 1);
  EXPECT_EQ(gm->PSMaxRegister, 3);
  EXPECT_EQ(gm->WVPMatrixRegister, 8);
  EXPECT_EQ(gm->CubeMatrixRegister, 12);
  EXPECT_EQ(gm->WMatrixRegister, -1);
  EXPECT_STREQ(gm->StageID[0][1], "detail");
  EXPECT_EQ(gm->TextureIndex[0][0], 0);
  // -1 stands for a stage that was given no texture, while 0 is a real index: the first supplied
  // texture.
  EXPECT_EQ(gm->TextureIndex[0][1], -1);
  EXPECT_EQ(gm->TextureIndex[1][0], 1);
  EXPECT_EQ(gm->BumpMapType[0], BUMP_NONE);
  EXPECT_EQ(gm->TextureFactorUsed, 1);
  // The factor is packed as alpha, red, green, blue from the top byte down, so this is alpha 128
  // with full red.
  EXPECT_EQ(gm->TextureFactor, 0x80FF0000u);
  // ShaderUsed counts from 0, whereas the warnings number shaders from 1.
  EXPECT_EQ(gm->ShaderUsed, 0u);
  EXPECT_EQ(r.error, D3D_OK);

  // Pass 0 as recorded, completed by the usage check (TEXTUREFACTOR never among them).
  const std::vector<Rec> pass0 = {
      {RS, 0, D3DRS_ALPHABLENDENABLE, 1},
      {RS, 0, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
      {RS, 0, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
      {RS, 0, D3DRS_COLORWRITEENABLE, 4},
      {RS, 0, D3DRS_FOGEND, bits(2.5f)},
      {TSS, 0, D3DTSS_COLOROP, D3DTOP_MODULATE2X},
      {TSS, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE},
      {TSS, 1, D3DTSS_MIPFILTER, D3DTEXF_LINEAR},
      {TSS, 1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL | 1},
      {RS, 0, D3DRS_LIGHTING, 1},
      {RS, 0, D3DRS_ZENABLE, D3DZB_TRUE},
      {RS, 0, D3DRS_CULLMODE, D3DCULL_CCW},
      {TSS, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
      {TSS, 1, D3DTSS_COLOROP, D3DTOP_MODULATE},
      {TSS, 1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
  };
  // Comparing whole vectors checks the order as well as the values. The first nine records come
  // from the material's own lines; the last six, from LIGHTING on, were appended for states the
  // text left out.
  EXPECT_EQ(records(gm->PassStates[0]), pass0);
  // Objects must agree with the number of records decoded from the block, so additions by the
  // usage check have to be counted too.
  EXPECT_EQ(gm->PassStates[0].Objects, pass0.size());
  // Pass 1: ZFUNC set to its default is not recorded; pass 1 is not completed.
  EXPECT_EQ(records(gm->PassStates[1]), (std::vector<Rec>{{RS, 0, D3DRS_ZWRITEENABLE, 0}}));
  // The end states restore the rare states the passes changed, render states first.
  const std::vector<Rec> end = {
      {RS, 0, D3DRS_ZWRITEENABLE, 1},         {RS, 0, D3DRS_SRCBLEND, D3DBLEND_ONE},
      {RS, 0, D3DRS_DESTBLEND, D3DBLEND_ZERO}, {RS, 0, D3DRS_FOGEND, bits(1.0f)},
      {RS, 0, D3DRS_COLORWRITEENABLE, 15},    {TSS, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {TSS, 1, D3DTSS_TEXCOORDINDEX, 0},      {TSS, 1, D3DTSS_MIPFILTER, D3DTEXF_NONE},
  };
  // Within the render states the order is by ascending state number, and stage states go by stage
  // and then by state number; the order in the passes plays no part. States such as
  // ALPHABLENDENABLE and COLOROP were set in pass 0 but are not restored here, since a first pass
  // sets them in any case. ZWRITEENABLE comes from pass 1, which shows that changes from both
  // passes are gathered.
  EXPECT_EQ(records(gm->EndStates), end);

  EXPECT_TRUE(warned("Obsolete Optimise command in data\\materials\\everything.mtl"));
  EXPECT_TRUE(warned("Warning: Missing state <cullmode> added to material data\\materials\\everything.mtl"));
  EXPECT_TRUE(warned("Warning: Missing stagestate 1 <alphaop> added to material data\\materials\\everything.mtl"));
  // The animation was compiled, though the material has two passes (reported).
  EXPECT_TRUE(asserts.sawMessage("Animated materials cannot be multi-pass"));
  // The assertion about two passes is a report and not a refusal, so the animation must still be
  // there. ASSERT stops the test before the next line would follow a null pointer.
  ASSERT_NE(gm->Animation[0], nullptr);
  EXPECT_EQ(gm->Animation[0]->Instructions[ANIM_OFFSETU], 6);
  EXPECT_EQ(gm->TMatrixRegister[0], 4);
}

// The stream lines of a material are turned into a Direct3D vertex shader declaration and a byte
// size per stream. The shader source has to exist on disk because the declaration is read back
// from the slot of the created vertex shader.
TEST_F(CompilerTest, StreamsBuildTheDeclarationAndVertexSizes) {
  dir.writeFile("data/materials/water.vsh", "vs.1.1\nmov oPos, v0\n");
  const Result r = compileFixture("streams.mtl");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.gm->Streams, 2u);
  ASSERT_NE(r.gm->StreamVertexSize, nullptr);
  // The size is the sum of the element types in the declaration below: type 2 is three floats (12
  // bytes), type 4 a packed colour (4) and type 1 two floats (8), which makes 24. Stream 1 holds a
  // single element of type 7, four shorts, hence 8.
  EXPECT_EQ(r.gm->StreamVertexSize[0], 24u);
  EXPECT_EQ(r.gm->StreamVertexSize[1], 8u);
  // Handle 0 means no vertex shader; any other value is used below as an index into the shader
  // table's slots.
  ASSERT_NE(r.gm->VertexShader, 0u);
  // Stream tokens, register tokens (type << 16 | register), the end token.
  const std::vector<DWORD> declaration = {0x20000000, 0x40020000, 0x40040005, 0x40010007,
                                          0x20000001, 0x40070003, 0xFFFFFFFF};
  EXPECT_EQ(D3DCore.VertexShaderTable.Slots[r.gm->VertexShader].Declaration, declaration);
  // The shader file is the material's folder and the name given.
  EXPECT_STREQ(D3DCore.VertexShaderTable.Slots[r.gm->VertexShader].Name, "data\\materials\\water.vsh");
}

TEST_F(CompilerTest, ParameterErrorsFailWithTheirText) {
  // One of the two line texts is empty in each case. The message stops after "in \n", and the
  // material's path is appended when it is compared.
  struct Case {
    const char* shaderLines;
    const char* passLines;
    const char* message;
  } const cases[] = {
      {"", "setrenderstate NoSuchState 1\n", "Invalid Command Parameter for setrenderstate at line 10 in \n"},
      {"", "settexturestagestate 0 bogus 1\n", "Invalid Command Parameter for settexturestagestate at line 10 in \n"},
      {"", "SetRenderState srcblend sometimes\n", "Invalid Argument Parameter for SetRenderState at line 10 in \n"},
      {"SortBias 1e3\n", "", "Invalid Argument Parameter for SortBias at line 7 in \n"},
      {"lighting maybe\n", "", "Invalid Argument Parameter for lighting at line 7 in \n"},
      {"textureformat 0 toolong\n", "", "Invalid Argument Parameter for textureformat at line 7 in \n"},
      {"minmipsize 0 x\n", "", "Invalid Argument Parameter for minmipsize at line 7 in \n"},
      {"minmipsize 0 3\n", "", "Invalid Number Parameter for minmipsize at line 7 in \n"},
      {"minmipsize 0 4096\n", "", "Invalid Number Parameter for minmipsize at line 7 in \n"},
      {"minmipsize 8 4\n", "", "Invalid Number Parameter for minmipsize at line 7 in \n"},
      {"uvsource 8 0\n", "", "Invalid Number Parameter for uvsource at line 7 in \n"},
      {"vertexshaderregister 93 wmatrix\n", "", "Invalid Number Parameter for vertexshaderregister at line 7 in \n"},
      {"vertexshaderregister 4 nomatrix\n", "", "Invalid Number Parameter for vertexshaderregister at line 7 in \n"},
      {"pixelshadermaxregister 8\n", "", "Invalid Number Parameter for pixelshadermaxregister at line 7 in \n"},
      {"vertexshader\n", "", "Invalid Number Parameter for vertexshader at line 7 in \n"},
      {"", "stageid 0\n", "Invalid Number Parameter for stageid at line 10 in \n"},
      {"", "settexture 0 8\n", "Invalid Number Parameter for settexture at line 10 in \n"},
      {"", "settexturestagestate x colorop modulate\n",
       "Invalid Number Parameter for settexturestagestate at line 10 in \n"},
      {"passes 4\n", "", "Invalid Number Parameter for passes at line 7 in \n"},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps a message raised by an earlier case from satisfying a
    // later check.
    AssertCapture asserts;
    const Result r = compile(simpleMaterial(c.shaderLines, c.passLines));
    EXPECT_FALSE(r.ok) << c.message;
    EXPECT_TRUE(asserts.sawMessage(std::string(c.message) + "data\\materials\\test.mtl")) << c.message;
    // The recording was closed: the next compilation can record.
    EXPECT_FALSE(D3DCore.StateBlocks.RecordStarted);
  }
}

// Four texts break a stream limit: a stream index equal to the announced count, seventeen streams,
// a stream line before any count, and seventeen elements in one stream. The last part shows the
// milder treatment of an unknown element type.
TEST_F(CompilerTest, StreamLimitsAreNumberErrors) {
  std::string many = "stream 0";
  // Adds float1:0 to float1:16, seventeen elements, one more than the sixteen input registers of a
  // Direct3D 8 vertex shader.
  for (int i = 0; i < 17; ++i) many += " float1:" + std::to_string(i);
  const std::string cases[] = {"streams 2\nstream 2 float1:0\n", "streams 17\n", "stream 0 float1:0\n",
                               "streams 1\n" + many + "\n"};
  for (const std::string& lines : cases) {
    AssertCapture asserts;
    // none.vsh is not written until after this loop, so a failed compile alone would not show that
    // the stream limit was the cause. That is why the messages are searched as well.
    const Result r = compile(simpleMaterial("vertexshader none.vsh\n" + lines));
    EXPECT_FALSE(r.ok) << lines;
    bool number = false;
    // rfind with position 0 can match only at the start of the text, so this is a prefix test. The
    // keyword and line that follow differ between the cases and are left out.
    for (const auto& f : asserts.failures()) number = number || f.message.rfind("Invalid Number Parameter", 0) == 0;
    EXPECT_TRUE(number) << lines;
  }
  // A bad item ends the list with a report and the compilation goes on.
  AssertCapture asserts;
  dir.writeFile("data/materials/none.vsh", "vs.1.1\nmov oPos, v0\n");
  const Result r = compile(simpleMaterial("vertexshader none.vsh\nstreams 1\nstream 0 float3:0 bogus:1 float2:2\n"));
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(asserts.sawMessage("Illegal stream definition in\ndata\\materials\\test.mtl"));
  // float3:0 was accepted before the bad item and gives 12 bytes. float2:2 stands after it and is
  // not added, or the size would be 20.
  EXPECT_EQ(r.gm->StreamVertexSize[0], 12u);
}

// A drawn entry of a material that sets nothing of its own takes a quicker path; one with
// a setting must not.
TEST_F(CompilerTest, AMaterialThatSetsNothingPerEntryIsNotedSo) {
  // Needed by the last case, whose textureanimation line names this file.
  dir.writeFile("data/materials/rock.anm", fixture("materials/rock.anm"));
  // The second member is the flag expected for the line. The empty text is the one case that
  // leaves a material plain.
  const std::pair<const char*, bool> cases[] = {{"", true},
                                                {"blackfog true\n", false},
                                                {"addfade true\n", false},
                                                {"addfademodulate true\n", false},
                                                {"textureanimation rock.anm\n", false}};
  int n = 0;
  for (const auto& [lines, plain] : cases) {
    SCOPED_TRACE(lines);
    AssertCapture asserts;
    // Numbering the names plain0 to plain4 gives each text a material of its own.
    const Result r = compile(simpleMaterial(lines), "plain" + std::to_string(n++));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.gm->SetsNothingPerEntry != 0, plain);
  }
}

// Lines between #if and #endif are read when the named platform is the one running and skipped
// otherwise. The two compiles use the same sortbias line, so the value alone tells whether the
// block was read.
TEST_F(CompilerTest, ConditionalLinesFollowThePlatform) {
  const Result pc = compile(simpleMaterial("#if pc\nsortbias 2\n#endif\n"));
  ASSERT_TRUE(pc.ok);
  EXPECT_EQ(pc.gm->SortBias, 2.0f);
  // The nonsense line shows that skipped lines are not checked as commands: the compile still
  // succeeds and SortBias keeps its 0.
  const Result other = compile(simpleMaterial("#if Xbox\nsortbias 2\nnonsense line\n#endif\n"), "other");
  ASSERT_TRUE(other.ok);
  EXPECT_EQ(other.gm->SortBias, 0.0f);
}

// States are treated by class. A rare state is recorded only when it differs from its default and
// is restored at the end, a never state is dropped, and an always state is completed in the first
// pass alone.
TEST_F(CompilerTest, UsageClassesInTheFirstAndLaterPasses) {
  const std::string two = "shaders 1\n[shader]\npasses 2\nsimultaneoustextures 1\nlighting false\nfvf xyz\n";
  // rare at its default: nothing; neverw: a warning and nothing; duplicates keep the last.
  const Result r = compile(two +
                           "[pass]\nstages 1\nsetrenderstate alphablendenable false\nsetrenderstate srcblend one\n"
                           "setrenderstate lastpixel false\nsettexturestagestate 0 bumpenvlscale 5\n"
                           "setrenderstate cullmode cw\nsetrenderstate cullmode none\n[end]\n"
                           "[pass]\nstages 1\nsetrenderstate srcblend zero\nsetrenderstate lastpixel false\n[end]\n[end]\n");
  ASSERT_TRUE(r.ok);
  // SRCBLEND ONE is the default and leaves no record in pass 0. Pass 1 changes it to ZERO, which
  // is recorded there and undone in the end states.
  EXPECT_EQ(countState(r.gm->PassStates[0], RS, D3DRS_SRCBLEND), 0);
  EXPECT_EQ(countState(r.gm->PassStates[0], RS, D3DRS_LASTPIXEL), 0);
  EXPECT_EQ(countState(r.gm->PassStates[0], TSS, D3DTSS_BUMPENVLSCALE, 0), 0);
  EXPECT_EQ(countState(r.gm->PassStates[0], RS, D3DRS_CULLMODE), 1);
  // The text sets cw and then none; one record is left and it holds the later value.
  EXPECT_EQ(valueOf(r.gm->PassStates[0], RS, D3DRS_CULLMODE), D3DCULL_NONE);
  EXPECT_TRUE(warned("Warning: Duplicate state <cullmode> removed from material data\\materials\\test.mtl"));
  EXPECT_TRUE(warned("Warning: Never state <lastpixel> ignored in material data\\materials\\test.mtl line 11"));
  EXPECT_TRUE(warned("Warning: Never state <lastpixel> ignored in material data\\materials\\test.mtl line 19"));
  // Pass 1 is not completed with the always states.
  EXPECT_EQ(records(r.gm->PassStates[1]), (std::vector<Rec>{{RS, 0, D3DRS_SRCBLEND, D3DBLEND_ZERO}}));
  // CULLMODE was changed too but is not restored, because it belongs to the states that a first
  // pass sets.
  EXPECT_EQ(records(r.gm->EndStates), (std::vector<Rec>{{RS, 0, D3DRS_SRCBLEND, D3DBLEND_ONE}}));

  // An always state missing from pass 1 only is accepted.
  const Result later = compile(two +
                               "[pass]\nstages 1\nsetrenderstate alphablendenable false\n[end]\n"
                               "[pass]\nstages 1\n[end]\n[end]\n",
                               "later");
  EXPECT_TRUE(later.ok);
}

// Bits 1 and 4, red and blue in Direct3D, change places, while 2 and 8 stay. So 1 becomes 4 and 4
// becomes 1, but 10 (8 + 2) and 5 (4 + 1) come out unchanged, the latter because both exchanged
// bits are set.
TEST_F(CompilerTest, ColourWriteBitsAreExchanged) {
  const std::pair<const char*, std::uint32_t> cases[] = {{"1", 4}, {"4", 1}, {"10", 10}, {"5", 5}};
  int n = 0;
  for (auto [given, recorded] : cases) {
    const Result r =
        compile(simpleMaterial("", std::string("setrenderstate colorwriteenable ") + given + "\n"), "cw" + std::to_string(n++));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(valueOf(r.gm->PassStates[0], RS, D3DRS_COLORWRITEENABLE), recorded) << given;
  }
}

// The text's true is turned into a depth-buffer kind when it is compiled: a Z-buffer if the device
// cannot W-buffer, a W-buffer if it can. false stays false either way, and usew is refused as a
// material value.
TEST_F(CompilerTest, ZEnableIsRecordedForTheDepthBuffer) {
  D3DCore.CurrentDevice->WBuffer = 0;
  Result r = compile(simpleMaterial("", "setrenderstate zenable true\n"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(valueOf(r.gm->PassStates[0], RS, D3DRS_ZENABLE), D3DZB_TRUE);
  // The device can W-buffer (the headless one cannot really: its defaults stay TRUE).
  D3DCore.CurrentDevice->WBuffer = 1;
  // The user's choice is switched off on purpose. USEW is still recorded below, so the compiler
  // goes by what the device can do and not by this setting.
  D3DCore.UseWBuffer = 0;
  r = compile(simpleMaterial("", "setrenderstate zenable TRUE\n"), "w");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(valueOf(r.gm->PassStates[0], RS, D3DRS_ZENABLE), D3DZB_USEW);
  r = compile(simpleMaterial("", "setrenderstate zenable false\n"), "f");
  EXPECT_EQ(valueOf(r.gm->PassStates[0], RS, D3DRS_ZENABLE), D3DZB_FALSE);
  AssertCapture asserts;
  r = compile(simpleMaterial("", "setrenderstate zenable usew\n"), "u");
  ASSERT_TRUE(r.ok);
  // (The stand-in loading screen reports its missing font on every redraw.)
  int refused = 0;
  // Counting by expression picks out the refusal, which is raised as an assertion on a plain
  // false, from unrelated reports.
  for (const auto& f : asserts.failures()) refused += f.expression == "false";
  EXPECT_EQ(refused, 1);
  // Refused, then added with the default by the usage check.
  EXPECT_EQ(countState(r.gm->PassStates[0], RS, D3DRS_ZENABLE), 1);
  // Both fields belong to the global D3DCore and not to the fixture, so they are set by hand at
  // the end.
  D3DCore.CurrentDevice->WBuffer = 0;
  D3DCore.UseWBuffer = 1;
}

// Checks two limits of the device: how many stages a pass may have and how many textures may be
// used at once. A shader over either limit is passed over before the device is asked, which the
// validation counter proves by staying at 0.
TEST_F(CompilerTest, StageStatesBeyondTheDeviceAreNotRecorded) {
  D3DCore.CurrentDevice->MaxTextureBlendStages = 1;
  const std::string passLines = "settexturestagestate 1 colorop add\nsettexturestagestate 0 colorop add\n";
  // Two stages are more than the device has: the shader is skipped unvalidated.
  int validations = 0;
  // The rule stands in for the device's own validation. It counts its calls through a reference to
  // the local counter, and the cast fixes the lambda's return type as HRESULT.
  d3d8::headless().faults.validateRule = [&](const d3d8::DeviceState&) {
    ++validations;
    return static_cast<HRESULT>(D3D_OK);
  };
  Result r = compile(simpleMaterial("", passLines, "2"));
  EXPECT_FALSE(r.ok);
  // If this were 1, the shader would have been refused by the device after its states were set,
  // and not by the count of stages.
  EXPECT_EQ(validations, 0);
  // Kept anyway, the stage the device lacks has no records.
  r = compile(simpleMaterial("alwayspass\n", passLines, "2"), "kept");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(countState(r.gm->PassStates[0], TSS, D3DTSS_COLOROP, 0), 1);
  EXPECT_EQ(countState(r.gm->PassStates[0], TSS, D3DTSS_COLOROP, 1), 1);  // added by the usage check
  // The text asked for ADD on stage 1. MODULATE shows that this line was dropped, as stage 1 is
  // not below the limit of 1, and that the default was put in afterwards.
  EXPECT_EQ(valueOf(r.gm->PassStates[0], TSS, D3DTSS_COLOROP, 1), D3DTOP_MODULATE);
  // Needing more simultaneous textures than the device allows is skipped the same way.
  D3DCore.CurrentDevice->MaxTextureBlendStages = 8;
  D3DCore.CurrentDevice->Stages = 1;
  // Two textures are needed and Stages allows one, while the blend stage limit is back at 8, so
  // the texture count alone causes the refusal.
  r = compile(simpleMaterial("simultaneoustextures 2\n"), "many");  // the later count holds
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(validations, 0);
  D3DCore.CurrentDevice->Stages = 8;
  // The rule refers to a local variable, so it has to be removed before that variable goes out of
  // scope.
  d3d8::headless().faults.validateRule = nullptr;
}

// Shaders are tried in file order. One that fails validation gets a second try as a sub-shader
// with a simpler mip filter before the compiler moves on.
TEST_F(CompilerTest, AlternativesAreTriedBestFirst) {
  // The device has two stages and refuses linear mip filtering.
  D3DCore.CurrentDevice->MaxTextureBlendStages = 2;
  int validations = 0;
  d3d8::headless().faults.validateRule = [&](const d3d8::DeviceState& state) {
    ++validations;
    // The rule looks at the states actually set on the device, so it sees the difference between
    // the shader as written, with linear mip filtering, and its sub-shader.
    for (const auto& stage : state.stageStates)
      if (stage[D3DTSS_MIPFILTER] == D3DTEXF_LINEAR) return static_cast<HRESULT>(D3DERR_UNSUPPORTEDTEXTUREFILTER);
    return static_cast<HRESULT>(D3D_OK);
  };
  const Result r = compileFixture("alternatives.mtl");
  ASSERT_TRUE(r.ok);
  // Shader 1 was skipped without asking the device; shader 2 failed, then passed as its sub-shader.
  EXPECT_EQ(validations, 2);
  // Index 1 is the second shader in the file, the one the warnings below call shader 2.
  EXPECT_EQ(r.gm->ShaderUsed, 1u);
  EXPECT_EQ(r.error, D3D_OK);
  // The linear filter was replaced by POINT in the material itself, so drawing uses the same
  // states that passed validation.
  EXPECT_EQ(valueOf(r.gm->PassStates[0], TSS, D3DTSS_MIPFILTER, 0), D3DTEXF_POINT);
  const char* name = "data\\materials\\alternatives.mtl";
  EXPECT_TRUE(warned(std::string("Warning: ") + name + " shader 2 failed to validate"));
  EXPECT_TRUE(warned(std::string("Warning: ") + name + " uses shader 2 mip-filter sub-shader"));
  // This text is the beginning of the warning just found, so the check relies on warned comparing
  // the whole text and not a prefix. The plain form is for a shader used as written.
  EXPECT_FALSE(warned(std::string("Warning: ") + name + " uses shader 2"));
  d3d8::headless().faults.validateRule = nullptr;
  D3DCore.CurrentDevice->MaxTextureBlendStages = 8;
}

// Goes through the ways a shader can be refused: by the device, by alwaysfail and by a missing
// capability. It then checks that a second shader takes over. Each refusal leaves its own code in
// error when no shader remains.
TEST_F(CompilerTest, AShaderThatFailsEveryTestLeavesTheNextOrNothing) {
  d3d8::headless().faults.validateResult = D3DERR_UNSUPPORTEDCOLOROPERATION;
  // Fails validation twice (the sub-shader too): the only shader fails.
  Result r = compile(simpleMaterial());
  EXPECT_FALSE(r.ok);
  // With no shader left, the caller receives the device's own code from the failed validation.
  EXPECT_EQ(r.error, D3DERR_UNSUPPORTEDCOLOROPERATION);
  // alwayspass keeps it anyway.
  r = compile(simpleMaterial("alwayspass\n"), "pass");
  EXPECT_TRUE(r.ok);
  // The device accepts everything again, so the next refusal can come from alwaysfail alone.
  d3d8::headless().faults.validateResult = D3D_OK;
  // alwaysfail refuses a capable one.
  r = compile(simpleMaterial("alwaysfail\n"), "fail");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, MATCORE_E_ALWAYSFAIL);
  // A pixel shader on a device without them.
  D3DCore.CurrentDevice->PixelShaders = 0;
  r = compile(simpleMaterial("pixelshader glow.psh\n"), "ps");
  EXPECT_FALSE(r.ok);
  // This test writes no glow.psh, yet the code names the missing capability, not the missing file.
  EXPECT_EQ(r.error, MATCORE_E_NOPIXELSHADERS);
  D3DCore.CurrentDevice->PixelShaders = 1;
  // Two shaders, the first refused: the second is used and named.
  r = compile("shaders 2\n" + simpleMaterial("alwaysfail\n").substr(10) + simpleMaterial().substr(10), "two");
  // The text was joined from two one-shader materials. substr(10) cuts the leading "shaders 1" and
  // its newline from each, ten characters, so that a single "shaders 2" line heads both blocks.
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.gm->ShaderUsed, 1u);
  EXPECT_TRUE(warned("Warning: data\\materials\\two.mtl uses shader 2"));
}

// The device may need more passes than the material makes draw calls. With one pass in the text
// and 2 reported by validation the material is kept and a warning gives both numbers.
TEST_F(CompilerTest, PassAndCallCountsDifferingAreReported) {
  d3d8::headless().faults.validatePasses = 2;
  const Result r = compile(simpleMaterial());
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(warned("Warning: data\\materials\\test.mtl takes 1 call but 2 passes"));
  d3d8::headless().faults.validatePasses = 1;
}

// Covers the two ends of the input range: a file that does not exist fails with a report, and a
// text with no shaders succeeds as a material without passes.
TEST_F(CompilerTest, SharedAndMissingMaterials) {
  AssertCapture asserts;
  GMaterial* gm = nullptr;
  bool lit = true, vsLit = true;
  HRESULT err = 0;
  EXPECT_FALSE(MatCore.CompileMaterial("data\\materials\\absent.mtl", &gm, &lit, &vsLit, &err, nullptr));
  EXPECT_TRUE(asserts.sawMessage("Material data\\materials\\absent.mtl Not Found"));
  // The out pointer may have been filled even though the call failed, so a reference found there
  // is given back.
  if (gm) gm->Release();
  // No shader closed at all: a material of no passes, reported.
  asserts.clear();
  // ok is true although an assertion was raised, so a caller cannot take success to mean that
  // there is at least one pass to draw.
  const Result empty = compile("shaders 0\n", "empty");
  EXPECT_TRUE(empty.ok);
  EXPECT_TRUE(asserts.sawExpression("!Worked"));
  EXPECT_EQ(empty.gm->Passes, 0u);
}

}  // namespace material_compiler_test
