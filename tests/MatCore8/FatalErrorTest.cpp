// Fatal errors of the material compiler: the process ends with code 1 and the log holds
// the text.
#include "MatCoreFixture.h"

#include "winfile/BaseFile.h"

#include <gtest/gtest.h>

#include <iterator>

namespace fatal_error_test {

class FatalTest : public MatCoreTest {
 protected:
  void expectFatal(const std::string& text, const std::string& message) {
    CBaseFile::RemoveFile("quarnel.log");
    EXPECT_EXIT(compile(text), testing::ExitedWithCode(1), "") << message;
    // The log writes line ends as CR LF.
    std::string log = logText();
    for (std::size_t at; (at = log.find('\r')) != std::string::npos;) log.erase(at, 1);
    EXPECT_NE(log.find(message), std::string::npos) << message << "\nlog:\n" << log;
  }
};

// Each case forks a process, and each child's exit under the sanitizers scans its heap for
// leaks: the table is dealt into eight interleaved parts so that test shards share it.
constexpr int kFatalTableParts = 8;
class FatalTableTest : public FatalTest, public ::testing::WithParamInterface<int> {};

TEST_P(FatalTableTest, StructureAndClassErrorsEndTheProgramWithTheirText) {
  const std::string m = "data\\materials\\test.mtl";
  const std::string head = "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\n";
  struct Case {
    std::string text;
    std::string message;
  } const cases[] = {
      {"[shader]\n", "Material " + m + " does not define number of shaders in global block"},
      {"shaders 1\nbogus\n", "Unrecognised keyword \"bogus\" at line 2 in " + m},
      {simpleMaterial("#if PS2\n"), "Unrecognised keyword \"#if\" at line 7 in " + m},
      {head + "[pass]\n", "Missing Lighting command in material " + m + " shader 1 line 5"},
      {head + "lighting true\nfvf xyz|normal\n[pass]\n", "Missing DiffuseReflection command in material " + m +
                                                             " shader 1 line 7"},
      {head + "lighting true\ndiffusereflection model\n[pass]\n",
       "Missing AmbientReflection command in material " + m + " shader 1 line 7"},
      {head + "lighting false\n[pass]\nstages 0\nsetrenderstate alphablendenable false\n[end]\n[pass]\n",
       "Too many passes in material " + m + " shader 1 line 10"},
      {"shaders 1\n[shader]\npasses 2\nsimultaneoustextures 1\nlighting false\n[pass]\nstages 0\n"
       "setrenderstate alphablendenable false\n[end]\n[end]\n",
       " Not enough passes in material " + m + " shader 1 line 10"},
      {simpleMaterial("alwayspass\nalwaysfail\n"),
       "Shader in Material " + m + " contains mutually exclusive AlwaysPass and AlwaysFail"},
      {"shaders 1\n[shader]\npasses 1\nlighting false\n[pass]\nstages 0\nsetrenderstate alphablendenable false\n"
       "[end]\n[end]\n",
       "Shader in Material " + m + " doesn't specify number of simultaneous textures"},
      {head + "lighting true\ndiffusereflection model\nambientreflection model\nfvf xyz\n[pass]\nstages 0\n"
              "setrenderstate alphablendenable false\n[end]\n[end]\n",
       "Material <" + m + "> is lit, NORMAL needed in FVF format"},
      {simpleMaterial("", "setrenderstate zvisible 1\n"),
       "Error: Never state <zvisible> not allowed in material " + m + " line 10"},
      {simpleMaterial("", "settexturestagestate 0 bumpenvloffset 1\n"),
       "Error: Never stagestate 0 <bumpenvloffset> not allowed in material " + m + " line 10"},
      {head + "lighting false\n[pass]\nstages 0\n[end]\n[end]\n",
       "Error: Missing state <alphablendenable> in material " + m},
      {simpleMaterial("", "setrenderstate textureFactor 0xFF\nbumpmaptype dot3tfactor\n"),
       "BumpMapType DOT3TFACTOR and SetRenderState TEXTUREFACTOR are mutually exclusive"},
      {simpleMaterial("", "bumpmaptype dot3tfactor\nsetrenderstate TEXTUREFACTOR 0xFF\n"),
       "BumpMapType DOT3TFACTOR and SetRenderState TEXTUREFACTOR are mutually exclusive"},
      {simpleMaterial("", "settexturestagestate 1 colorop add\n"),
       "Material: " + m + "\nShader 1 Pass 1 Line 10\nInvalid stage for COLOROP"},
      {simpleMaterial("", "settexturestagestate 1 magfilter point\n"),
       "Material: " + m + "\nShader 1 Pass 1 Line 10\nInvalid stage for SetTextureStageState"},
      {simpleMaterial("vertexshader a.vsh\n", "settexturestagestate 0 texcoordindex 1\n"),
       "Material: " + m + "\nShader 1 Pass 1 Line 11\nTexCoord Index must match stage index for VS materials"},
      {head + "lighting false\n[pass]\nsettexture 0 0\n", "Missing Stages command"},
      {simpleMaterial("", "stageid 1 x\n"), "StageID stage too big"},
      {simpleMaterial("", "stageid 0 x\nstageid 0 y\n"), "StageID already in use"},
      {simpleMaterial("", "settexture 1 0\n"), "Invalid stage for SETTEXTURE"},
  };
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < std::size(cases); i += kFatalTableParts)
    expectFatal(cases[i].text, cases[i].message);
}
INSTANTIATE_TEST_SUITE_P(Eighths, FatalTableTest, ::testing::Range(0, kFatalTableParts));

// A damaged file's bytes quoted by the stop reach neither the terminal nor the log raw (an
// escape sequence would clear the player's terminal): each byte that is not printable ASCII
// is shown as \xHH.
TEST_F(FatalTest, DamagedBytesQuotedByTheStopAreShownEscaped) {
  const std::string escaped = "Unrecognised keyword \"\\xA4\\x1B[2J\\x7F\" at line 2 in data\\materials\\test.mtl";
  CBaseFile::RemoveFile("quarnel.log");
  EXPECT_EXIT(compile("shaders 1\n\xA4\x1B[2J\x7F\n"), testing::ExitedWithCode(1),
              "quarnel: Unrecognised keyword \"\\\\xA4\\\\x1B\\[2J\\\\x7F\" at line 2 in data.materials.test.mtl\n");
  const std::string log = logText();
  EXPECT_NE(log.find(escaped), std::string::npos) << log;
  for (const char raw : {'\xA4', '\x1B', '\x7F'}) EXPECT_EQ(log.find(raw), std::string::npos) << log;
}

TEST_F(FatalTest, TheTextureFactorIsKeptOutOfThePassStates) {
  const Result r = compile(simpleMaterial("", "setrenderstate TEXTUREFACTOR 0x40302010\n"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(countState(r.gm->PassStates[0], 0, D3DRS_TEXTUREFACTOR), 0);
  EXPECT_EQ(r.gm->TextureFactorUsed, 1);
  EXPECT_EQ(r.gm->TextureFactor, 0x40302010u);
  EXPECT_EQ(countState(r.gm->EndStates, 0, D3DRS_TEXTUREFACTOR), 0);
}

namespace {

struct Stopped {};
[[noreturn]] void throwStop(const char*) { throw Stopped{}; }

}  // namespace

// Window messages reach only the thread that made the window, so these run in this
// process with a fatal handler that unwinds instead of exiting.
TEST_F(FatalTest, OnTheFullScreenLoadingScreenAKeyTypedReplacesTheLog) {
  const std::string text = "shaders 1\nbogus\n";
  const std::string message = "Unrecognised keyword \"bogus\" at line 2 in data\\materials\\test.mtl";
  setMatCoreFatalHandler(throwStop);
  D3DCore.FullScreen = 1;
  BYTE keys[KeyStack::CAPACITY];
  KeyStack stack{keys, 0, KeyStack::CAPACITY};
  WinCore.pWinKeyStack = &stack;
  CBaseFile::RemoveFile("quarnel.log");
  platform::nativeChar(window, 'x');
  EXPECT_THROW(compile(text), Stopped);
  EXPECT_EQ(logText().find(message), std::string::npos);
  EXPECT_EQ(stack.count, 0u);  // the key was taken
  EXPECT_EQ(D3DCore.Loading.History[D3DCore.Loading.HistoryIndex], " Error: " + message + " ");
  // No key: the headless run is not held and the text is logged.
  EXPECT_THROW(compile(text), Stopped);
  EXPECT_NE(logText().find(message), std::string::npos);
  EXPECT_EQ(stack.count, 0u);
  WinCore.pWinKeyStack = nullptr;
  D3DCore.FullScreen = 0;
  setMatCoreFatalHandler(nullptr);
}

}  // namespace fatal_error_test
