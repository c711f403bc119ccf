// Stage programs of arbitrary instructions: the first byte chooses the block, then each
// five bytes are one instruction (a kind byte and four value bytes). Every prefix of the
// program is run as a block of its own, so the depth it ends with is reported; that
// depth always lies in 0..32, and the fields around the stack stay untouched.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StageAnimation.h"
#include "D3DCore8/StateBlocks.h"
#include "FuzzScratch.h"
#include "utility/Assert.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

int g_reportedDepth = -1;

void observe(const char* message, const char*, const char*, int) {
  int depth = 0;
  if (message && std::sscanf(message, "Instruction block returns %d results", &depth) == 1) g_reportedDepth = depth;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The assertion log goes to a folder of its own.
  fuzz_support::anchorPathArguments(argc, argv);
  fuzz_support::enterScratchFolder();
  setAssertionsFatal(false);
  setAssertObserver(observe);
  D3DCore.WorldMatrix.M[0] = 0.0f;  // worldzangle meets its zero case too
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 1 + 5 * 128) return -1;
  const std::uint32_t type = data[0] % (ANIM_BLOCKS + 1);  // one beyond the last block
  const std::size_t count = (size - 1) / 5;
  static GMaterial* gm = [] {
    auto* m = new GMaterial;
    m->Name = new char[4]{'f', 'u', 'z', 0};
    return m;
  }();
  StageAnimation anim;
  D3DCore.UniqueIndex = data[0] * 7u;  // the drawing code keeps it below 512; the interpreter must not care
  for (std::size_t prefix = 1; prefix <= count; ++prefix) {
    const std::uint32_t block = type < ANIM_BLOCKS ? type : ANIM_SCALEU;
    anim.AllocInstructions(block, static_cast<std::int32_t>(prefix));
    for (std::size_t i = 0; i < prefix; ++i) {
      const std::uint8_t* in = data + 1 + 5 * i;
      Instruction& out = anim.Program[block][i];
      out.Kind = in[0] < 120 ? 0u : (in[0] < 250 ? 1u : in[0]);
      std::memcpy(&out.Value, in + 1, 4);
      if (out.Kind == 0) out.Value %= 52;  // mostly real opcodes, a few past the last
    }
    anim.UVType = 0x5A5A5A5A;
    g_reportedDepth = -1;
    anim.Run(type < ANIM_BLOCKS ? block : type, gm);
    if (anim.StackSize != 0 || anim.UVType != 0x5A5A5A5A) __builtin_trap();
    if (anim.Instructions[block] != static_cast<std::int32_t>(prefix)) __builtin_trap();
    if (g_reportedDepth != -1 && (g_reportedDepth < 0 || g_reportedDepth > StageAnimation::STACKSIZE))
      __builtin_trap();
  }
  D3DCore.EmptyShaderConstRanges();
  return 0;
}
