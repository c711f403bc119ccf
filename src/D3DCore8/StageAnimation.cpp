// The stack machine of the stage programs: every operation checks its operands and the
// room it needs first and is skipped (reported) when they are not there, so a run never
// reads or writes outside its 32-entry stack.
#include "D3DCore8/StageAnimation.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StateBlocks.h"
#include "utility/VisualRandom.h"
#include "utility/Assert.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// How many operands an opcode takes and how many results it leaves. Execute tests both against the
// stack before the switch, so a row must agree with its case there: a pop count set too low would
// let that case read below the stack.
struct OpShape {
  std::int8_t pops;
  std::int8_t pushes;
};

// Operands taken and results left by each opcode.
constexpr OpShape kShape[OP_COUNT] = {
    {2, 1}, {2, 1}, {2, 1}, {2, 1}, {1, 1},                 // add subtract multiply divide negate
    {0, 1}, {0, 1}, {3, 1}, {3, 1}, {2, 1},                 // randomfloat uniquefloat wrap clamp quantise
    {0, 1}, {1, 1}, {1, 1}, {0, 1},                         // time sin cos pi
    {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1},  // worldxyz cameraxyz worldzangle
    {0, 1}, {0, 1}, {0, 1}, {0, 1},                         // uniquebyte1..4
    {1, 2}, {2, 2},                                         // duplicate swap
    {3, 0}, {3, 0}, {1, 0}, {4, 0},                         // vregister pregister plight pcustomlight
    {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1},                 // scalexyz reltime festate
    {1, 1}, {1, 1}, {1, 1}, {1, 1}, {3, 1}, {3, 1},         // triangle softtriangle square saw pulse map
    {4, 1}, {4, 1}, {4, 1}, {4, 1}, {4, 1}, {5, 1},         // iflt ifgt ifeq ifle ifge ifbt
    {0, 1},                                                 // alphafactor
};

// Indexed by an opcode's pop count when the stack is too shallow. The longest row, OP_IFBT, takes
// five operands, so an opcode that takes more needs another entry here.
const char* const kDepthText[6] = {"", "StackSize >= 1", "StackSize >= 2", "StackSize >= 3", "StackSize >= 4",
                                   "StackSize >= 5"};

// Counts up from the next lower integer, so the waveforms keep their shape below zero: -0.25 gives
// 0.75, where fmod would give -0.25.
double frac(double x) { return x - std::floor(x); }

// A register operand that passed its range check on the real value.
int registerOf(double value) { return static_cast<int>(value); }

// For operands whose range only the setter checks: out-of-range and non-finite values
// become -1, which the setter refuses, instead of an undefined conversion.
int anyRegisterOf(double value) { return value > -1.0e6 && value < 1.0e6 ? static_cast<int>(value) : -1; }

// What Run returns for a block without a program, indexed by block type, so the order must follow
// the block numbering. Infinity means "no value": ApplyStageAnimation skips such a channel and
// keeps its texture-factor byte, which leaves 0 free as a real result.
const float kEmptyValue[ANIM_BLOCKS] = {
    1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::infinity(), 0.0f,
};

}  // namespace

float EmptyBlockValue(std::uint32_t Type) {
  if (Type >= ANIM_BLOCKS) {
    ASSERT(false);
    return 0.0f;
  }
  return kEmptyValue[Type];
}

// Replaces the block's program: the old one is freed first and its instructions are lost. The new
// slots are then filled one at a time by SetOp and SetConst. With Num at 0 the block stays empty
// and Run falls back to kEmptyValue.
void StageAnimation::AllocInstructions(std::uint32_t Type, std::int32_t Num) {
  ASSERT(Num >= 0);
  ASSERT(Type < ANIM_BLOCKS);
  if (Num < 0 || Type >= ANIM_BLOCKS) return;
  delete[] Program[Type];
  Program[Type] = nullptr;
  // Pointer and count are reset before the allocation, so a throwing new leaves an empty block and
  // not a count over a null program.
  Instructions[Type] = 0;
  if (Num == 0) return;
  Program[Type] = new Instruction[static_cast<std::size_t>(Num)];
  Instructions[Type] = Num;
}

void StageAnimation::SetOp(std::uint32_t Type, std::int32_t Num, std::uint32_t Opcode) {
  ASSERT(Num >= 0);
  ASSERT(Type < ANIM_BLOCKS);
  if (Num < 0 || Type >= ANIM_BLOCKS) return;
  ASSERT(Instructions[Type] > Num);
  // The count is 0 while no program is allocated, so this test also keeps the write below off a
  // null pointer.
  if (Instructions[Type] <= Num) return;
  // Kind 0 marks an opcode. Its number is not checked here; Execute refuses an unknown one on each
  // run.
  Program[Type][Num] = {0, Opcode};
}

void StageAnimation::SetConst(std::uint32_t Type, std::int32_t Num, float Value) {
  ASSERT(Num >= 0);
  ASSERT(Type < ANIM_BLOCKS);
  if (Num < 0 || Type >= ANIM_BLOCKS) return;
  ASSERT(Instructions[Type] > Num);
  if (Instructions[Type] <= Num) return;
  // The constant shares the opcode's integer field, so its bits are copied unchanged and Run
  // copies them back: 1.0f is held as 0x3F800000.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &Value, sizeof bits);
  Program[Type][Num] = {1, bits};
}

void StageAnimation::Clear() {
  for (std::uint32_t t = 0; t < ANIM_BLOCKS; ++t) {
    delete[] Program[t];
    Program[t] = nullptr;
    Instructions[t] = 0;
  }
}

// Runs one block from an empty stack, pushing constants itself and handing opcodes to Execute. The
// stack is a member that every block shares, so a run must finish before the next one starts. GM
// may be null.
float StageAnimation::Run(std::uint32_t Type, const GMaterial* GM) {
  StackSize = 0;
  if (Type >= ANIM_BLOCKS) {
    ASSERT(false);
    return 0.0f;
  }
  const Instruction* program = Program[Type];
  const std::int32_t count = Instructions[Type];
  if (program == nullptr || count == 0) return kEmptyValue[Type];

  for (std::int32_t i = 0; i < count; ++i) {
    const Instruction& in = program[i];
    if (in.Kind == 1) {
      // A constant needs room like any other push.
      if (StackSize >= STACKSIZE) {
        assertFailed("StackSize < STACKSIZE", __FILE__, __LINE__);
        // Only this constant is dropped; the program goes on with the stack as it stands.
        continue;
      }
      float value;
      std::memcpy(&value, &in.Value, sizeof value);
      Stack[StackSize++] = value;
    } else if (in.Kind == 0) {
      Execute(in.Value, GM);
    } else {
      ASSERT(false);
    }
  }

  // This block is run for the shader registers it writes, not for a value. Anything left on the
  // stack is reported and thrown away.
  if (Type == ANIM_SHADERREGISTERS) {
    if (StackSize != 0)
      assertFailedMsg("Illegal result found in ShaderRegisters block", "StackSize == 0", __FILE__, __LINE__);
    StackSize = 0;
    return 0.0f;
  }
  // A wrong depth is reported but does not stop the draw: the bottom entry is still returned, so
  // of three leftovers the first one counts.
  if (StackSize != 1) {
    char message[384];
    std::snprintf(message, sizeof message, "Instruction block returns %d results. 1 expected\nStateBlock: %s",
                  static_cast<int>(StackSize), GM && GM->Name ? GM->Name : "");
    assertFailedMsg(message, "StackSize == 1", __FILE__, __LINE__);
  }
  StackSize = 0;
  return static_cast<float>(Stack[0]);
}

// Carries out one opcode. Operands are addressed from the deepest upward, so a[0] is the one
// pushed first. Cases that break leave their value in result for the common ending; cases that
// return have already set StackSize themselves.
void StageAnimation::Execute(std::uint32_t Opcode, const GMaterial* GM) {
  if (Opcode >= OP_COUNT) {
    assertFailedMsg("invalid instruction in animation", "false", __FILE__, __LINE__);
    return;
  }
  const OpShape shape = kShape[Opcode];
  // Both depth tests come before any change, so a refused opcode leaves the stack as it found it.
  if (StackSize < shape.pops) {
    if (Opcode == OP_SIN || Opcode == OP_COS)
      assertFailed("StackSize > 0", __FILE__, __LINE__);
    else if (Opcode == OP_DUPLICATE)
      assertFailed("StackSize != 0", __FILE__, __LINE__);
    else
      assertFailed(kDepthText[shape.pops], __FILE__, __LINE__);
    return;
  }
  // Only an opcode that grows the stack needs room. At depth 32 duplicate would reach 32 - 1 + 2 =
  // 33 and is refused, while swap leaves the depth alone and passes.
  if (shape.pushes > shape.pops && StackSize - shape.pops + shape.pushes > STACKSIZE) {
    assertFailed("StackSize < STACKSIZE", __FILE__, __LINE__);
    return;
  }

  class D3DCore& core = D3DCore;
  double* const top = Stack + StackSize;  // one past the top
  const int base = StackSize - shape.pops;
  double* const a = Stack + base;  // the operands, bottom first
  double result = 0.0;
  const Matrix4x4& W = core.WorldMatrix;

  switch (Opcode) {
    case OP_ADD: result = a[0] + a[1]; break;
    case OP_SUBTRACT: result = a[0] - a[1]; break;
    case OP_MULTIPLY: result = a[0] * a[1]; break;
    case OP_DIVIDE: result = a[0] / a[1]; break;
    case OP_NEGATE: result = -a[0]; break;
    // Evaluated per draw: from the visual generator, never the game's.
    case OP_RANDOMFLOAT: result = visualRand() * (1.0f / 32767.0f); break;
    // The mask keeps the index inside the table, which relies on RANDOM_TABLE_SIZE being a power
    // of two. The value depends on UniqueIndex, so repeated runs for the same index agree, unlike
    // randomfloat.
    case OP_UNIQUEFLOAT: result = core.RandomFloats[core.UniqueIndex & (RANDOM_TABLE_SIZE - 1)]; break;
    case OP_WRAP: {
      const double range = a[2] - a[1];
      double t = std::fmod((a[0] - a[1]) / range, 1.0);
      // fmod keeps the sign of its first operand, so values under the lower bound need one more
      // turn. Wrapping -10 into 0..360 gives -0.028, then 0.972, then 350.
      if (t < 0) t += 1.0;
      result = a[1] + range * t;
      break;
    }
    case OP_CLAMP: {
      // The lower bound is applied first, so the upper one wins when they are crossed: 5 held to
      // 8..3 gives 3.
      const double low = a[0] > a[1] ? a[0] : a[1];
      result = low < a[2] ? low : a[2];
      break;
    }
    case OP_QUANTISE:
      // Rounds down to a multiple of a[1]: with a step of 3, 7 gives 6 and -7 gives about -9. The
      // 0.0001 keeps an exact negative multiple on its own step: -6 gives about -6, where without
      // it the result would be -9.
      result = a[0] >= 0 ? a[0] - std::fmod(a[0], a[1]) : a[0] - (std::fmod(a[0] + 0.0001, a[1]) + a[1]);
      break;
    case OP_TIME: result = core.AnimTime; break;
    case OP_SIN: result = std::sin(a[0] * 0.017453293); break;
    case OP_COS: result = std::cos(a[0] * 0.017453293); break;
    case OP_PI: result = 3.1415927f; break;
    case OP_WORLDX: result = W(3, 0); break;
    case OP_WORLDY: result = W(3, 1); break;
    case OP_WORLDZ: result = W(3, 2); break;
    // The camera rotation's translation row, which the view setters keep at zero.
    case OP_CAMERAX: result = core.CameraRotation(3, 0); break;
    case OP_CAMERAY: result = core.CameraRotation(3, 1); break;
    case OP_CAMERAZ: result = core.CameraRotation(3, 2); break;
    case OP_WORLDZANGLE:
      // With both elements zero the matrix gives no direction, so the angle is reported and set to
      // 0.
      if (W(0, 1) == 0.0f && W(0, 0) == 0.0f) {
        ASSERT(false);
        result = 0.0;
      } else {
        // The factor turns radians into degrees and flips the sign: elements 1 and 0 give -90.
        result = std::atan2(double{W(0, 1)}, double{W(0, 0)}) * -57.295776;  // in double, as the C library's
      }
      break;
    case OP_UNIQUEBYTE1:
    case OP_UNIQUEBYTE2:
    case OP_UNIQUEBYTE3:
    case OP_UNIQUEBYTE4:
      // The opcode's distance from the first picks the table, so these four must stay consecutive
      // in the enumeration.
      result = core.RandomBytes[Opcode - OP_UNIQUEBYTE1][core.UniqueIndex & (RANDOM_TABLE_SIZE - 1)];
      break;
    case OP_DUPLICATE:
      top[0] = top[-1];
      ++StackSize;
      return;
    case OP_SWAP: {
      const double t = a[0];
      a[0] = a[1];
      a[1] = t;
      return;
    }
    case OP_VREGISTER:
      // The operands are dropped before the range checks, so a refused register number still
      // leaves the stack balanced. Their values stay readable through a.
      StackSize = base;
      // Written as a negated range so that NaN fails as well and never reaches the integer
      // conversion. A fraction passes and is cut: 94.6 writes register 94.
      if (!(a[1] >= 0 && a[1] <= 95)) {
        assertFailedMsg("Register failed: Illegal vregister number in animation", "Arg2 >= 0 && Arg2 <= 95", __FILE__,
                        __LINE__);
      } else if (!(a[2] >= 0 && a[2] <= 3)) {
        assertFailedMsg("Register failed: Illegal vregister conponent in animation", "Arg3 >= 0 && Arg3 <= 3",
                        __FILE__, __LINE__);
      } else {
        core.SetVShaderConstComponent(registerOf(a[1]), registerOf(a[2]), static_cast<float>(a[0]));
      }
      return;
    case OP_PREGISTER:
      StackSize = base;
      if (!(a[1] >= 0 && a[1] <= 7)) {
        assertFailedMsg("Register failed: Illegal pregister number in animation", "Arg2 >= 0 && Arg2 <= 7", __FILE__,
                        __LINE__);
      } else if (!(a[2] >= 0 && a[2] <= 3)) {
        assertFailedMsg("Register failed: Illegal pregister conponent in animation", "Arg3 >= 0 && Arg3 <= 3",
                        __FILE__, __LINE__);
      } else {
        core.SetPShaderConstComponent(registerOf(a[1]), registerOf(a[2]), static_cast<float>(a[0]));
      }
      return;
    case OP_PLIGHT:
      StackSize = base;
      if (!(a[0] >= 0 && a[0] <= 7)) {
        assertFailedMsg("Register failed: Illegal plight number in animation", "Arg1 >= 0 && Arg1 <= 7", __FILE__,
                        __LINE__);
      } else {
        core.SetPShaderConst(registerOf(a[0]), core.PackedLight[0] / 255.0f, core.PackedLight[1] / 255.0f,
                             core.PackedLight[2] / 255.0f, 0.0f);
      }
      return;
    case OP_PCUSTOMLIGHT: {
      StackSize = base;
      const float d[3] = {static_cast<float>(-a[0]), static_cast<float>(-a[1]), static_cast<float>(-a[2])};
      float v[3];
      // Each component is the dot product of a matrix row with the reversed direction. As the
      // translation sits in row 3, this is the transposed product, which for a pure rotation takes
      // a world direction into the object's space.
      for (int r = 0; r < 3; ++r) v[r] = W(r, 0) * d[0] + W(r, 1) * d[1] + W(r, 2) * d[2];
      const float inv = fastInvSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      // Packs each component from -1..1 into 0..1, so 0 is stored as 0.5.
      core.SetPShaderConst(anyRegisterOf(a[3]), (v[0] * inv + 1.0f) * 0.5f, (v[1] * inv + 1.0f) * 0.5f,
                           (v[2] * inv + 1.0f) * 0.5f, 0.0f);
      return;
    }
    case OP_SCALEX:
    case OP_SCALEY:
    case OP_SCALEZ: {
      const int r = static_cast<int>(Opcode - OP_SCALEX);
      // The length of a row of the world matrix is the scale along that axis. Row numbers come
      // from the opcode, so the three scale opcodes must stay consecutive.
      result = std::sqrt(double(W(r, 0)) * W(r, 0) + double(W(r, 1)) * W(r, 1) + double(W(r, 2)) * W(r, 2));
      break;
    }
    case OP_RELTIME: result = core.AnimTime - (GM ? GM->StartTime : 0.0f); break;
    case OP_FESTATE: result = GM ? GM->FEState : 0; break;
    case OP_TRIANGLE: {
      const double f = frac(a[0]);
      // Rises from 0 to 1 over the first half of each unit and falls back over the second: 0.25
      // and 0.75 both give 0.5.
      result = f <= 0.5 ? 2 * f : 2 - 2 * f;
      break;
    }
    // The phase of three quarters of a turn starts the sine at its lowest point, so the curve is 0
    // at whole numbers and 1 halfway, like the triangle.
    case OP_SOFTTRIANGLE: result = (std::sin(frac(a[0]) * 6.2831855 + 4.712389) + 1) * 0.5; break;
    case OP_SQUARE: result = frac(a[0]) < 0.5 ? 0.0 : 1.0; break;
    case OP_SAW: result = frac(a[0]); break;
    case OP_PULSE: {
      // On for a[1], then off for a[2], repeating. With 1 and 3 the period is 4, so 4.5 lies 0.5
      // into it and gives 1, while 6 lies 2 into it and gives 0.
      const double p = a[1] + a[2];
      double t = std::fmod(a[0] / p, 1.0);
      if (t < 0) t += 1.0;
      result = t * p < a[1] ? 1.0 : 0.0;
      break;
    }
    // Not clamped: 1.5 between 10 and 20 gives 25.
    case OP_MAP: result = a[1] + (a[2] - a[1]) * a[0]; break;
    case OP_IFLT: result = a[0] < a[1] ? a[2] : a[3]; break;
    case OP_IFGT: result = a[0] > a[1] ? a[2] : a[3]; break;
    case OP_IFEQ: result = a[0] == a[1] ? a[2] : a[3]; break;
    case OP_IFLE: result = a[0] <= a[1] ? a[2] : a[3]; break;
    case OP_IFGE: result = a[0] >= a[1] ? a[2] : a[3]; break;
    // The lower bound belongs to the range and the upper one does not, so adjoining ranges never
    // both match.
    case OP_IFBT: result = a[1] <= a[0] && a[0] < a[2] ? a[3] : a[4]; break;
    case OP_ALPHAFACTOR: result = core.GlobalAlpha; break;
    default: break;
  }
  // The result takes the place of the deepest operand, or a new slot when there were none.
  Stack[base] = result;
  StackSize = base + 1;
}
