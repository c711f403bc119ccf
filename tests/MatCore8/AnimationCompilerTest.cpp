/*
 * Compiles small texture animation scripts and checks the per-stage programs they leave in a
 * material. Each test passes script text to compileAnimation, which writes it to a scratch file
 * and runs the compiler on it, then reads gm->Animation by stage or calls Run to evaluate a
 * program. An AssertCapture alive during the compile collects the compiler's reports. The material
 * is shared by all compiles within one test, so later scripts see what earlier ones left behind.
 */
#include "D3DCore8/StageAnimation.h"
#include "MatCoreFixture.h"
#include "utility/Strings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace animation_compiler_test {

using testing_support::AssertCapture;

namespace {

// Value holds the raw bits of a float when Kind is 1. Copying the bytes recovers the number, where
// a cast would convert the integer: bits 0x3F800000 must read as 1.0.
float constant(const Instruction& i) {
  float f;
  std::memcpy(&f, &i.Value, sizeof f);
  return f;
}

}  // namespace

class AnimationTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    gm = new GMaterial;
    gm->Name = heapCopy("data\\materials\\anim.mtl");
    gm->Passes = 1;
    // With two stages, scripts may name stage 0 or 1; stage 2 is the first one refused while no
    // vertex shader is set.
    gm->Stages[0] = 2;
    compiled.push_back(gm);
  }

  void compileAnimation(const std::string& text) {
    // The same file is named with forward slashes here and with backslashes for the compiler,
    // whose reports quote the backslash form.
    dir.writeFile("data/materials/anim.anm", text);
    MatCore.CompileTextureAnimation("data\\materials\\anim.anm", gm);
  }

  GMaterial* gm = nullptr;
};

TEST_F(AnimationTest, TokensBecomeOperationsAndConstantsInOrder) {
  AssertCapture asserts;
  // Mixed case, a comma, indentation and a trailing comment are all put in on purpose; only six
  // tokens may survive.
  compileAnimation("stage 1\nUVType Cubemap\n[OffsetU]\ntime 1000\n  divide\n0, 1 // comment\nWRAP\n[end]\n");
  EXPECT_EQ(asserts.count(), 0u);
  ASSERT_NE(gm->Animation[1], nullptr);
  const StageAnimation& a = *gm->Animation[1];
  EXPECT_EQ(a.UVType, UVTYPE_CUBEMAP);
  ASSERT_EQ(a.Instructions[ANIM_OFFSETU], 6);
  const Instruction* p = a.Program[ANIM_OFFSETU];
  // Kind 0 marks an operation and 1 a constant, so time 1000 divide 0 1 WRAP gives 0 1 0 1 1 0.
  const std::uint32_t kinds[] = {0, 1, 0, 1, 1, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i].Kind, kinds[i]) << i;
  EXPECT_EQ(p[0].Value, static_cast<std::uint32_t>(OP_TIME));
  EXPECT_EQ(constant(p[1]), 1000.0f);
  EXPECT_EQ(p[2].Value, static_cast<std::uint32_t>(OP_DIVIDE));
  EXPECT_EQ(constant(p[3]), 0.0f);
  EXPECT_EQ(constant(p[4]), 1.0f);
  EXPECT_EQ(p[5].Value, static_cast<std::uint32_t>(OP_WRAP));
  EXPECT_EQ(gm->Animation[0], nullptr);
}

// Programs are postfix and work on a stack. For scaleu, 2 and 3 add to 5, and multiplying by 4
// gives 20. For offsetv, 0.25 lies between 0 and 1, so ifbt yields 2 and not 5.
TEST_F(AnimationTest, CompiledProgramsRunToTheirValues) {
  compileAnimation(
      "stage 0\nuvtype explicit\n"
      "[scaleu]\n2 3 add 4 multiply\n[end]\n"
      "[rotate]\n-0.5 negate 1e3\n[end]\n"
      "[offsetv]\n0.25 0 1 2 5 ifbt\n[end]\n"
      "[afactor]\n7\n[end]\n[afactor]\n3 duplicate multiply\n[end]\n");
  StageAnimation* a = gm->Animation[0];
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->Run(ANIM_SCALEU, gm), 20.0f);
  EXPECT_EQ(a->Instructions[ANIM_ROTATE], 2);  // "1e3" is neither number nor keyword
  EXPECT_FLOAT_EQ(a->Run(ANIM_ROTATE, gm), 0.5f);
  EXPECT_FLOAT_EQ(a->Run(ANIM_OFFSETV, gm), 2.0f);
  // The second block of a type replaces the first.
  EXPECT_EQ(a->Instructions[ANIM_AFACTOR], 3);
  // Duplicate copies the top value, so 3 becomes 3 times 3.
  EXPECT_FLOAT_EQ(a->Run(ANIM_AFACTOR, gm), 9.0f);
}

// Each case pairs a faulty script with the exact expression and text of its report, including
// places where the message runs straight into the path without a space.
TEST_F(AnimationTest, ReportsAndRecoveries) {
  struct Case {
    std::string text;
    const char* expression;
    std::string message;
  } const cases[] = {
      {"stage 0\nuvtype sideways\n", "Processed", "Illegal Arg sidewaysdata\\materials\\anim.anm"},
      {"stage 0\n[scaleu]\n1\n[end]\n", "FoundType", "Missing UVType in data\\materials\\anim.anm"},
      {"stage 0\nuvtype explicit\n[scaleu]\n1 nosuchop\n[end]\n", "Found",
       "Illegal instruction: nosuchop in\ndata\\materials\\anim.anm"},
      {"frobnicate 1\n", "Processed == true", "Illegal Command frobnicate in data\\materials\\anim.anm"},
      {"vertexshaderregister 4 tmatrix\n", "StageNum != -1",
       "vertexshaderregister command must appear after stage command in <data\\materials\\anim.anm>"},
      {"stage 0\nvertexshaderregister 93 tmatrix\n", "Processed",
       "Illegal argument for vertexshaderregister in data\\materials\\anim.anm"},
      {"stage 0\nvertexshaderregister 4 wmatrix\n", "Processed",
       "Illegal argument for vertexshaderregister in data\\materials\\anim.anm"},
      {"stage 2\n", "StageNum < GM->Stages[0]", "data\\materials\\anim.anm accesses invalid texture stage"},
  };
  for (const Case& c : cases) {
    AssertCapture asserts;
    compileAnimation(c.text);
    bool seen = false;
    // Expression and message must match in the same report. Other reports from the same script are
    // tolerated.
    for (const auto& f : asserts.failures()) seen = seen || (f.expression == c.expression && f.message == c.message);
    EXPECT_TRUE(seen) << c.text;
  }
  AssertCapture asserts;
  MatCore.CompileTextureAnimation("data\\materials\\absent.anm", gm);
  EXPECT_TRUE(asserts.sawMessage("Failed to find data\\materials\\absent.anm"));
}

// Which stage numbers are accepted depends on whether the material has a vertex shader, so the
// same stage 7 is compiled once without and once with one.
TEST_F(AnimationTest, StageLimitsAndTheTextureMatrixRegister) {
  compileAnimation("stage 1\nvertexshaderregister 4 TMATRIX\nstage 7\n");
  EXPECT_EQ(gm->TMatrixRegister[1], 4);
  EXPECT_EQ(gm->Animation[7], nullptr);  // past the fixed-function material's stages
  // With a vertex shader stages up to 7 are pseudo-stages; 8 is refused and leaves no stage.
  gm->VertexShader = 1;
  AssertCapture asserts;
  compileAnimation("stage 7\nuvtype nomatrix\nstage 8\nuvtype explicit\n[scaleu]\n5\n[end]\n");
  // Put back before the ASSERT below, which would leave the test at once on failure.
  gm->VertexShader = 0;
  ASSERT_NE(gm->Animation[7], nullptr);
  EXPECT_EQ(gm->Animation[7]->UVType, UVTYPE_NOMATRIX);
  // The scaleu block follows the refused stage 8, so it must not land in stage 7, the last
  // accepted one.
  EXPECT_EQ(gm->Animation[7]->Instructions[ANIM_SCALEU], 0);
  EXPECT_TRUE(asserts.sawExpression("StageNum < 8"));
}

TEST_F(AnimationTest, BlocksThatCannotBeKeptAreDropped) {
  // Not closed: the stage keeps what it had.
  compileAnimation("stage 0\nuvtype explicit\n[scaleu]\n1 2 add\n[end]\n[scaleu]\n5\n");
  ASSERT_NE(gm->Animation[0], nullptr);
  // Three instructions are 1, 2 and add; had the unclosed block been taken, the count would be 1.
  EXPECT_EQ(gm->Animation[0]->Instructions[ANIM_SCALEU], 3);
  // Before any stage, and longer than 256 instructions: reported, nothing written.
  std::string longBlock = "stage 1\nuvtype explicit\n[scalev]\n";
  // One more than the limit of 256.
  for (int i = 0; i < 257; ++i) longBlock += "1\n";
  longBlock += "[end]\n";
  AssertCapture asserts;
  compileAnimation("[scaleu]\n1\n[end]\n" + longBlock);
  EXPECT_EQ(asserts.count(), 3u);  // missing uvtype, no stage, too long
  ASSERT_NE(gm->Animation[1], nullptr);
  // The stage and its uvtype were accepted, so the animation exists, but the oversized block left
  // its count at zero.
  EXPECT_EQ(gm->Animation[1]->Instructions[ANIM_SCALEV], 0);
}

}  // namespace animation_compiler_test
