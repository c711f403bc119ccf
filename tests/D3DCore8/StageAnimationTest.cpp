// Stage programs: the worked examples, empty blocks, stack and register checks, and
// agreement with an independent evaluator on random well-formed programs.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StageAnimation.h"
#include "D3DCore8/StateBlocks.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/Strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace stage_animation_test {

using testing_support::AssertCapture;

namespace {

// The language's keywords in opcode order.
const char* const kKeywords[] = {
    "add",        "subtract",    "multiply",    "divide",      "negate",     "randomfloat", "uniquefloat",
    "wrap",       "clamp",       "quantise",    "time",        "sin",        "cos",         "pi",
    "worldx",     "worldy",      "worldz",      "camerax",     "cameray",    "cameraz",     "worldzangle",
    "uniquebyte1", "uniquebyte2", "uniquebyte3", "uniquebyte4", "duplicate", "swap",        "vregister",
    "pregister",  "plight",      "pcustomlight", "scalex",     "scaley",     "scalez",      "reltime",
    "festate",    "triangle",    "softtriangle", "square",     "saw",        "pulse",       "map",
    "iflt",       "ifgt",        "ifeq",        "ifle",        "ifge",       "ifbt",        "alphafactor"};

// Fills block `type` from postfix text: numbers are constants, words are keywords, and
// "#n" is opcode n.
void compile(StageAnimation& anim, std::uint32_t type, const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  // The block needs its full length before filling, because SetOp and SetConst refuse an index
  // outside it.
  anim.AllocInstructions(type, static_cast<std::int32_t>(words.size()));
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const auto n = static_cast<std::int32_t>(i);
    // Opcodes can be given by number, which allows values that have no keyword.
    if (w[0] == '#') {
      anim.SetOp(type, n, static_cast<std::uint32_t>(std::stoul(w.substr(1))));
      continue;
    }
    bool keyword = false;
    // A keyword's position in the table is its opcode, so the table's order and the count of 49
    // must agree with the opcodes.
    for (std::uint32_t op = 0; op < 49; ++op)
      if (w == kKeywords[op]) {
        anim.SetOp(type, n, op);
        keyword = true;
      }
    // std::stof throws on text that is not a number, so a misspelt keyword stops the test and does
    // not turn into a constant.
    if (!keyword) anim.SetConst(type, n, std::stof(w));
  }
}

// Keeps the wrapper's fields that programs read, and puts them back.
class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Programs read these fields from the global D3DCore, so a test may change them freely as long
    // as TearDown restores them.
    savedTime = D3DCore.AnimTime;
    savedWorld = D3DCore.WorldMatrix;
    savedCamera = D3DCore.CameraRotation;
    // The name is quoted in depth reports, as in "StateBlock: ripple".
    gm.Name = heapCopy("ripple");
    // Register programs widen the update ranges, so each test begins and ends with them empty.
    D3DCore.EmptyShaderConstRanges();
  }
  void TearDown() override {
    D3DCore.AnimTime = savedTime;
    D3DCore.WorldMatrix = savedWorld;
    D3DCore.CameraRotation = savedCamera;
    D3DCore.EmptyShaderConstRanges();
  }
  float run(const std::string& text, std::uint32_t type = ANIM_ROTATE) {
    // A new object for each run, so no values from an earlier program remain on the stack.
    StageAnimation anim;
    compile(anim, type, text);
    return anim.Run(type, &gm);
  }

  double savedTime = 0;
  Matrix4x4 savedWorld, savedCamera;
  GMaterial gm;
};

}  // namespace

TEST_F(AnimationTest, WorkedExamples) {
  // Chosen so that the first program gives 250 * 0.36 = 90, and sin works in degrees.
  D3DCore.AnimTime = 250.0;
  // Operands are pushed left to right. map takes a fraction and two ends: 2 + 0.25 * (6 - 2) = 3.
  // pulse takes a value, an on-length and an off-length: with 1 and 1 the cycle is 2, so 2.3 falls
  // at 0.3 and is on again. ifbt excludes its upper bound, so 5 in 0 to 5 picks the second choice
  // while 4 picks the first. quantise goes down for negative values and lands slightly below the
  // step, at -0.2501.
  struct Case {
    const char* program;
    float expected;
  } cases[] = {
      {"time 0.36 multiply sin", 1.0f},
      {"-0.5 0 1 wrap", 0.5f},
      {"1.5 0 1 wrap", 0.5f},
      {"0.7 0.25 quantise", 0.5f},
      {"-0.1 0.25 quantise", -0.2501f},
      {"0.3 1 1 pulse", 1.0f},
      {"1.3 1 1 pulse", 0.0f},
      {"2.3 1 1 pulse", 1.0f},
      {"0.75 triangle", 0.5f},
      {"0.25 softtriangle", 0.5f},
      {"0.5 square", 1.0f},
      {"2 3 10 20 iflt", 10.0f},
      {"3 3 10 20 ifle", 10.0f},
      {"5 0 5 1 2 ifbt", 2.0f},
      {"4 0 5 1 2 ifbt", 1.0f},
      {"7 2 5 clamp", 5.0f},
      {"0.25 2 6 map", 3.0f},
      {"1 2 swap subtract", 1.0f},
      {"3 duplicate multiply", 9.0f},
      {"2.5 saw negate", -0.5f},
      {"pi", 3.1415927f},
      {"60 cos", 0.5f},
  };
  AssertCapture asserts;
  for (const Case& c : cases) EXPECT_NEAR(run(c.program), c.expected, 1e-5) << c.program;
  // Each example ends with exactly one value, so no depth report may appear.
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(AnimationTest, EmptyBlocksGiveTheirNeutralValues) {
  StageAnimation anim;
  const float inf = std::numeric_limits<float>::infinity();
  // One value per block type, in the order of the type numbers. Neutral means without effect for
  // the reader of the block: a scale is 1 and an offset 0.
  const float expected[ANIM_BLOCKS] = {1, 1, 0, 0, 0, 0, 0, 0, 0, inf, inf, inf, inf, 0};
  for (std::uint32_t t = 0; t < ANIM_BLOCKS; ++t) EXPECT_EQ(anim.Run(t, &gm), expected[t]) << t;
  // A block emptied again gives its neutral value too.
  compile(anim, ANIM_SCALEU, "3");
  EXPECT_EQ(anim.Run(ANIM_SCALEU, &gm), 3.0f);
  // A length of 0 drops the program, so Run takes the path for empty blocks again.
  anim.AllocInstructions(ANIM_SCALEU, 0);
  EXPECT_EQ(anim.Run(ANIM_SCALEU, &gm), 1.0f);
}

TEST_F(AnimationTest, WrongDepthsAreReportedAndTheBottomValueReturned) {
  {
    AssertCapture asserts;
    // The bottom entry is returned, not the top: the stack ends as 4, 5 and the result is 4.
    EXPECT_EQ(run("4 5"), 4.0f);
    EXPECT_TRUE(asserts.sawMessage("Instruction block returns 2 results. 1 expected\nStateBlock: ripple"));
    EXPECT_TRUE(asserts.sawExpression("StackSize == 1"));
  }
  {
    // Operations without their operands are skipped, stack untouched.
    AssertCapture asserts;
    // add needs two values and finds one, so it is skipped and the 7 remains as a proper result.
    EXPECT_EQ(run("7 add"), 7.0f);
    EXPECT_TRUE(asserts.sawExpression("StackSize >= 2"));
    // ifbt needs five values. Skipped, it leaves all four on the stack, and the bottom one is the
    // result.
    EXPECT_EQ(run("1 2 3 4 ifbt"), 1.0f);
    EXPECT_TRUE(asserts.sawExpression("StackSize >= 5"));
    // sin finds an empty stack and does nothing, and the run goes on to push the 2.
    EXPECT_EQ(run("sin 2"), 2.0f);
    EXPECT_TRUE(asserts.sawExpression("StackSize > 0"));
    EXPECT_EQ(run("duplicate 2"), 2.0f);
    EXPECT_TRUE(asserts.sawExpression("StackSize != 0"));
  }
  {
    // The stack holds 32 values: further pushes are refused.
    AssertCapture asserts;
    std::string program;
    // Pushes 1 to 40. The first 32 fit, so entry 31 holds 32, and the other eight as well as the
    // duplicate and the time are refused.
    for (int i = 0; i < 40; ++i) program += std::to_string(i + 1) + " ";
    StageAnimation anim;
    compile(anim, ANIM_ROTATE, program + "duplicate time");
    EXPECT_EQ(anim.Run(ANIM_ROTATE, &gm), 1.0f);
    EXPECT_TRUE(asserts.sawExpression("StackSize < STACKSIZE"));
    EXPECT_EQ(anim.Stack[31], 32.0);  // nothing past the top was written
  }
  {
    // Instructions never filled and unknown kinds.
    AssertCapture asserts;
    StageAnimation anim;
    // Only the second instruction is filled. The first is reported as invalid and passed over, and
    // the constant after it still runs.
    anim.AllocInstructions(ANIM_ROTATE, 2);
    anim.SetConst(ANIM_ROTATE, 1, 6.0f);
    EXPECT_EQ(anim.Run(ANIM_ROTATE, &gm), 6.0f);
    EXPECT_TRUE(asserts.sawMessage("invalid instruction in animation"));
    // Known kinds are 0 for an operation and 1 for a constant; any other is reported without
    // stopping the program.
    anim.Program[ANIM_ROTATE][0].Kind = 7;
    EXPECT_EQ(anim.Run(ANIM_ROTATE, &gm), 6.0f);
    EXPECT_TRUE(asserts.sawExpression("false"));
  }
  {
    // A block ending empty gives what its bottom entry holds, which starts as zero.
    AssertCapture asserts;
    StageAnimation fresh;
    // 1 - 2 = -1 leaves one value, so the second subtract lacks an operand and is skipped.
    compile(fresh, ANIM_ROTATE, "1 2 subtract subtract");
    EXPECT_EQ(fresh.Run(ANIM_ROTATE, &gm), -1.0f);
    StageAnimation empty;
    // Nothing was ever pushed, so the result is the untouched bottom entry of a new object.
    compile(empty, ANIM_ROTATE, "add");
    EXPECT_EQ(empty.Run(ANIM_ROTATE, &gm), 0.0f);
  }
}

TEST_F(AnimationTest, SetOpAndSetConstOutsideTheBlockWriteNothing) {
  AssertCapture asserts;
  StageAnimation anim;
  anim.AllocInstructions(ANIM_ROTATE, 1);
  anim.SetConst(ANIM_ROTATE, 0, 2.0f);
  // The block has one instruction, so index 1 is already outside and -1 is too.
  anim.SetOp(ANIM_ROTATE, 1, OP_ADD);
  anim.SetConst(ANIM_ROTATE, -1, 5.0f);
  anim.SetOp(ANIM_SCALEU, 0, OP_PI);  // a block with no instructions
  // ANIM_BLOCKS is the number of types and so one past the last valid type.
  anim.SetOp(ANIM_BLOCKS, 0, OP_PI);
  anim.AllocInstructions(ANIM_BLOCKS, 3);
  anim.AllocInstructions(ANIM_OFFSETU, -1);
  // Still 2, so none of the refused writes reached the only instruction.
  EXPECT_EQ(anim.Run(ANIM_ROTATE, &gm), 2.0f);
  // SetOp does not create a program, and a refused allocation does not either.
  EXPECT_EQ(anim.Program[ANIM_SCALEU], nullptr);
  EXPECT_EQ(anim.Program[ANIM_OFFSETU], nullptr);
  // A type outside the table runs nothing and gives 0.
  EXPECT_EQ(anim.Run(ANIM_BLOCKS, &gm), 0.0f);
  EXPECT_TRUE(asserts.sawExpression("Instructions[Type] > Num"));
  EXPECT_TRUE(asserts.sawExpression("Num >= 0"));
}

TEST_F(AnimationTest, RegisterOperationsWriteTheShadowsOnlyInRange) {
  // Light bytes become fractions of 255: 255, 0 and 51 give 1, 0 and 0.2.
  D3DCore.PackedLight[0] = 255;
  D3DCore.PackedLight[1] = 0;
  D3DCore.PackedLight[2] = 51;
  {
    AssertCapture asserts;
    // The register number, or register and component, comes last: "1.5 3.9 2 vregister" writes 1.5
    // to register 3, component 2. Each operation removes all its operands, so a register block
    // must end with an empty stack, and Run gives 0.
    EXPECT_EQ(run("1.5 3.9 2 vregister 0.25 7 3 pregister 4 plight 0 0 -1 6 pcustomlight", ANIM_SHADERREGISTERS),
              0.0f);
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_EQ(D3DCore.VShaderConst[3][2], 1.5f);  // the register is truncated
    // A single vertex register was written, so both ends of its range are 3. The pixel registers
    // 7, 4 and 6 give the range 4 to 7.
    EXPECT_EQ(D3DCore.MinUpdatedVShaderConst, 3);
    EXPECT_EQ(D3DCore.MaxUpdatedVShaderConst, 3);
    EXPECT_EQ(D3DCore.PShaderConst[7][3], 0.25f);
    const float light[4] = {1.0f, 0.0f, 0.2f, 0.0f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(D3DCore.PShaderConst[4][i], light[i]);
    // Towards (0, 0, -1) with the identity world: the light comes along +z.
    EXPECT_NEAR(D3DCore.PShaderConst[6][0], 0.5f, 1e-3);
    EXPECT_NEAR(D3DCore.PShaderConst[6][2], 1.0f, 1e-3);
    EXPECT_EQ(D3DCore.MinUpdatedPShaderConst, 4);
    EXPECT_EQ(D3DCore.MaxUpdatedPShaderConst, 7);
  }

  // Illegal registers and components: reported, popped, nothing written.
  float v[96][4], p[8][4];
  std::memcpy(v, D3DCore.VShaderConst, sizeof v);
  std::memcpy(p, D3DCore.PShaderConst, sizeof p);
  D3DCore.EmptyShaderConstRanges();
  // The odd rows show that a register is checked as a floating-point value before it is truncated.
  // -0.5 would otherwise become register 0, 0 / 0 is NaN and fails every comparison, and 1e30 does
  // not fit in an int.
  struct Case {
    const char* program;
    const char* message;
  } cases[] = {
      {"1 96 0 vregister", "Register failed: Illegal vregister number in animation"},
      {"1 -0.5 0 vregister", "Register failed: Illegal vregister number in animation"},
      {"1 0 0 divide 0 vregister", "Register failed: Illegal vregister number in animation"},
      {"1 5 4 vregister", "Register failed: Illegal vregister conponent in animation"},
      {"1 8 0 pregister", "Register failed: Illegal pregister number in animation"},
      {"1 2 -1 pregister", "Register failed: Illegal pregister conponent in animation"},
      {"8 plight", "Register failed: Illegal plight number in animation"},
      {"1 1 1 8 pcustomlight", ""},
      {"1 1 1 1e30 pcustomlight", ""},
  };
  for (const Case& c : cases) {
    AssertCapture asserts;
    EXPECT_EQ(run(c.program, ANIM_SHADERREGISTERS), 0.0f) << c.program;
    EXPECT_GE(asserts.count(), 1u) << c.program;
    // An empty text means only that some report is required, whatever its wording.
    if (c.message[0]) {
      EXPECT_TRUE(asserts.sawMessage(c.message)) << c.program;
    }
    EXPECT_FALSE(asserts.sawExpression("StackSize == 0")) << c.program;  // operands were popped
  }
  EXPECT_EQ(std::memcmp(v, D3DCore.VShaderConst, sizeof v), 0);
  EXPECT_EQ(std::memcmp(p, D3DCore.PShaderConst, sizeof p), 0);
  EXPECT_EQ(D3DCore.MinUpdatedVShaderConst, 1000);
  EXPECT_EQ(D3DCore.MinUpdatedPShaderConst, 1000);

  AssertCapture asserts;
  // A register block should leave nothing behind; two values left over are reported with its own
  // message instead of the one for blocks with a result.
  run("1 2", ANIM_SHADERREGISTERS);
  EXPECT_TRUE(asserts.sawMessage("Illegal result found in ShaderRegisters block"));
}

TEST_F(AnimationTest, CameraOperationsReadTheCameraRotationTranslation) {
  // The view setters keep that row at zero; a camera position kept elsewhere is not read.
  D3DCore.CameraRotation.setIdentity();
  // A decoy: if camerax read this field the result would be 5.
  D3DCore.CameraPosition[0] = 5.0f;
  EXPECT_EQ(run("camerax"), 0.0f);
  // Row 3 of the matrix holds the translation, and column 1 is y.
  D3DCore.CameraRotation(3, 1) = 2.5f;
  EXPECT_EQ(run("cameray"), 2.5f);
  // Put back by hand, because the fixture does not save CameraPosition.
  D3DCore.CameraPosition[0] = 0.0f;
}

#ifdef QUARNEL_PYTHON3
// Random well-formed programs: every operation has its operands, the stack never holds
// more than 32 values and one is left at the end.
TEST_F(AnimationTest, AgreesWithAnIndependentEvaluatorOnRandomPrograms) {
  testing_support::ScratchDir dir;
  // A fixed seed gives the same 600 programs on each run, so a reported program number can be
  // looked up again.
  std::mt19937 rng(20261212);
  D3DCore.AnimTime = 12345.678;
  gm.StartTime = 2000.5f;
  gm.FEState = 3;
  D3DCore.GlobalAlpha = 200;
  // Selects entry 17 of the random tables, which is why that entry is written to the file for the
  // oracle.
  D3DCore.UniqueIndex = 17;
  // A rotation in x and y with 0.8 and 0.6, so those rows have length 1, a z scale of 2, and a
  // translation of 10, -20, 30. Every value that programs read from the matrix is then different
  // from its identity value.
  const float world[16] = {0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 2, 0, 10, -20, 30, 1};
  std::memcpy(D3DCore.WorldMatrix.M, world, sizeof world);
  D3DCore.CameraRotation.setIdentity();
  D3DCore.CameraRotation(3, 2) = -4.0f;

  // Opcodes whose result the oracle can know (no rand, no register writes).
  std::vector<std::uint32_t> nullary, unary, binary, ternary, quaternary;
  // Sorted by operand count, since that fixes the change in depth: these add one value, unary ones
  // keep the depth, binary ones take one away, ternary two and quaternary three. The numbers are
  // positions in kKeywords. 25, 26 and 47 are duplicate, swap and ifbt, which the generator
  // handles on its own.
  for (std::uint32_t op : {6u, 10u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 24u, 31u, 32u, 33u, 34u,
                           35u, 48u})
    nullary.push_back(op);
  for (std::uint32_t op : {4u, 11u, 12u, 36u, 37u, 38u, 39u}) unary.push_back(op);
  for (std::uint32_t op : {0u, 1u, 2u, 3u, 9u}) binary.push_back(op);
  for (std::uint32_t op : {7u, 8u, 40u, 41u}) ternary.push_back(op);
  for (std::uint32_t op : {42u, 43u, 44u, 45u, 46u}) quaternary.push_back(op);

  std::ostringstream file;
  // 17 significant digits carry a double through text unchanged, so both evaluators start from
  // equal inputs. The order of the fields is the format the oracle reads.
  file << "env " << std::setprecision(17) << D3DCore.AnimTime << " " << gm.StartTime << " " << gm.FEState << " "
       << D3DCore.GlobalAlpha << " " << D3DCore.RandomFloats[17];
  for (int b = 0; b < 4; ++b) file << " " << int(D3DCore.RandomBytes[b][17]);
  for (int c = 0; c < 3; ++c) file << " " << D3DCore.CameraRotation(3, c);
  for (float w : world) file << " " << w;
  file << "\n";

  std::vector<float> results;
  for (int program = 0; program < 600; ++program) {
    std::vector<Instruction> code;
    // Follows the size the stack will have when the program runs, so every operation is chosen
    // with its operands present.
    int depth = 0;
    const int length = 1 + static_cast<int>(rng() % 64);
    auto pick = [&](const std::vector<std::uint32_t>& from) { return from[rng() % from.size()]; };
    auto constant = [&] {
      float value;
      // Small whole numbers and quarter steps bring up ties, zero divisors and exact boundaries,
      // which the two continuous ranges would hardly ever hit.
      switch (rng() % 4) {
        case 0: value = static_cast<float>(static_cast<int>(rng() % 9) - 4); break;
        case 1: value = std::uniform_real_distribution<float>(-2, 2)(rng); break;
        case 2: value = std::uniform_real_distribution<float>(-500, 500)(rng); break;
        default: value = static_cast<float>(rng() % 4) * 0.25f; break;
      }
      Instruction in{1, 0};
      // An instruction stores a constant as the bits of a float, so they are copied and not
      // converted.
      std::memcpy(&in.Value, &value, sizeof value);
      return in;
    };
    // Up to the wanted length the depth wanders freely. After that nothing more is pushed, and the
    // loop runs on until one value is left.
    while (static_cast<int>(code.size()) < length || depth != 1) {
      const bool wantMore = static_cast<int>(code.size()) < length;
      const std::uint32_t choice = rng() % 10;
      // An empty stack forces a push, since nothing else could run. The limit of 32 is the stack's
      // size.
      if (depth == 0 || (wantMore && depth < 32 && choice < 4)) {
        if (rng() % 3 == 0)
          code.push_back({0, pick(nullary)});
        else
          code.push_back(constant());
        ++depth;
      } else if (depth >= 5 && choice == 4) {
        code.push_back({0, 47});
        depth -= 4;
      } else if (depth >= 4 && choice == 5) {
        code.push_back({0, pick(quaternary)});
        depth -= 3;
      } else if (depth >= 3 && choice == 6) {
        code.push_back({0, pick(ternary)});
        depth -= 2;
      } else if (depth >= 2 && (choice == 7 || !wantMore)) {
        code.push_back({0, pick(binary)});
        depth -= 1;
      } else if (wantMore && depth < 32 && choice == 8) {
        code.push_back({0, 25});  // duplicate
        ++depth;
      } else if (depth >= 2 && choice == 9) {
        code.push_back({0, 26});  // swap
      } else {
        // Reached when the drawn choice does not fit the depth. A unary operation leaves the depth
        // as it is, and the depth is at least 1 here.
        code.push_back({0, pick(unary)});
      }
    }
    StageAnimation anim;
    anim.AllocInstructions(ANIM_OFFSETU, static_cast<std::int32_t>(code.size()));
    file << "prog";
    for (std::size_t i = 0; i < code.size(); ++i) {
      // Written directly so that the exact bits of the constant are used.
      anim.Program[ANIM_OFFSETU][i] = code[i];
      char token[16];
      // Constants go to the file as eight hex digits of their bits, so the oracle gets the same
      // float without decimal rounding.
      if (code[i].Kind == 1)
        std::snprintf(token, sizeof token, " c%08x", code[i].Value);
      else
        std::snprintf(token, sizeof token, " o%u", code[i].Value);
      file << token;
    }
    file << "\n";
    AssertCapture asserts;
    results.push_back(anim.Run(ANIM_OFFSETU, &gm));
    // Any report means the generator made a malformed program, and comparing its result would be
    // pointless.
    ASSERT_EQ(asserts.count(), 0u) << "program " << program << ": " << asserts.failures()[0].expression;
  }
  dir.writeFile("programs.txt", file.str());

  // The file is named without a folder, so the command relies on the scratch directory being the
  // current one.
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_ANIMATION_ORACLE + " programs.txt";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  // Read to the end before pclose, or the oracle could be stopped while still writing its output.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  // A failed oracle ends the test here, before its partial output is compared.
  ASSERT_EQ(pclose(pipe), 0);
  std::istringstream lines(output);
  std::size_t i = 0;
  int finite = 0;
  for (std::string line; std::getline(lines, line); ++i) {
    // More lines than programs would otherwise read past the end of results.
    ASSERT_LT(i, results.size());
    const double expected = line == "nan" ? std::nan("") : std::strtod(line.c_str(), nullptr);
    const float got = results[i];
    // NaN is not equal to itself, so both sides are tested for it. Infinities are compared exactly
    // below, because their difference is NaN and EXPECT_NEAR could not accept it.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got)) << "program " << i;
    } else if (std::isinf(expected)) {
      EXPECT_EQ(got, expected) << "program " << i;
    } else {
      ++finite;
      // The tolerance is relative above 1 and fixed below: 500 allows 0.005, 0.1 allows 0.00001.
      EXPECT_NEAR(got, expected, 1e-5 * std::max(1.0, std::fabs(expected))) << "program " << i;
    }
  }
  // Catches an oracle that stopped early, since missing lines would leave programs uncompared.
  EXPECT_EQ(i, results.size());
  EXPECT_GT(finite, 400);  // the comparison is mostly about real numbers
}
#endif

}  // namespace stage_animation_test
