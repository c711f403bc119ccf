// Material application and stage programs, each beside its floor:
//   ApplyStateBlock of an unchanged pass           vs  a renderer's check of the last applied block:
//                                                      a call taking block, pass and drawn format and
//                                                      comparing them and the state serial
//   ApplyStateBlock of two alternating materials   vs  as many cached setter calls that change nothing
//   a 64-instruction stage program                 vs  a bare switch interpreter of the same program
// The device is the headless one, made as start-up makes it, in a temporary folder. The ratios
// are printed after the run.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StageAnimation.h"
#include "D3DCore8/StateBlocks.h"
#include "WinCore/WinCore.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/Strings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Scene {
  StateBlock* a = nullptr;
  StateBlock* b = nullptr;
  int settersPerApply = 0;  // cached setter calls one alternating application makes
};

StateBlock* material(const char* name, DWORD blend, DWORD colourOp) {
  const float zero[3] = {};
  std::uint32_t handle = 0;
  if (!D3DCore.StateBlocks.Acquire(name, TextureNames{}, zero, zero, &handle)) std::abort();
  auto* gm = new GMaterial;
  gm->Name = heapCopy(name);
  gm->Passes = 1;
  gm->Stages[0] = 2;
  gm->FVFFormat.D3DFlags = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
  D3DCore.StateBlocks.BeginRecordPass(gm, 0);
  D3DCore.StateBlocks.RecordRenderState(D3DRS_ALPHABLENDENABLE, blend);
  D3DCore.StateBlocks.RecordRenderState(D3DRS_SRCBLEND, 5);
  D3DCore.StateBlocks.RecordRenderState(D3DRS_DESTBLEND, 6);
  D3DCore.StateBlocks.RecordRenderState(D3DRS_ZWRITEENABLE, !blend);
  D3DCore.StateBlocks.RecordTextureStageState(0, D3DTSS_COLOROP, colourOp);
  D3DCore.StateBlocks.RecordTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  D3DCore.StateBlocks.EndRecord();
  D3DCore.StateBlocks.BeginRecordEndStates(gm);
  D3DCore.StateBlocks.RecordRenderState(D3DRS_ALPHABLENDENABLE, 0);
  D3DCore.StateBlocks.RecordRenderState(D3DRS_ZWRITEENABLE, 1);
  D3DCore.StateBlocks.EndRecord();
  StateBlock* sb = GetSB(handle);
  sb->GMaterial = gm;
  return sb;
}

Scene& scene() {
  static Scene s = [] {
    bench_support::createHeadlessDevice("MaterialBench",
                                        bench_support::enterScratchFolder("/tmp/quarnel-matbench-XXXXXX"));
    D3DCore.InvalidateStateCaches();

    Scene made;
    made.a = material("opaque", 0, D3DTOP_MODULATE);
    made.b = material("glass", 1, D3DTOP_SELECTARG1);
    // Textures (8), the pass's states, the other material's end states.
    made.settersPerApply = 8 + 6 + 2;
    return made;
  }();
  return s;
}

void perCall(benchmark::State& state, double calls) {
  state.counters["per_call"] =
      benchmark::Counter(calls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ApplyUnchangedPass(benchmark::State& state) {
  Scene& s = scene();
  D3DCore.ApplyStateBlock(s.a, 0, 0);
  for (auto _ : state) D3DCore.ApplyStateBlock(s.a, 0, 0);
  perCall(state, 1);
}
BENCHMARK(BM_ApplyUnchangedPass);

// What a renderer that remembers its last application does with an unchanged pass: one call
// that takes the block, the pass and the drawn vertex format as ApplyStateBlock does (a
// block, a pass it has and a device, or nothing to do), compares them and the serial of the
// device's state with the last ones and returns. The drawn format is part of the question:
// the same pass drawn with another format binds anew.
struct LastApplied {
  const StateBlock* block = nullptr;
  std::uint32_t pass = 0, fvf = 0;
  std::uint64_t serial = 0;
};

[[gnu::noinline]] bool applyUnlessLast(LastApplied& last, const StateBlock* block, std::uint32_t pass,
                                       std::uint32_t fvf, std::uint64_t serial) {
  if (block == nullptr || block->GMaterial == nullptr || pass >= block->GMaterial->Passes ||
      DXInterface.ID3DDevice == nullptr)
    return false;
  if (block == last.block && pass == last.pass && fvf == last.fvf && serial == last.serial) return false;
  last = {block, pass, fvf, serial};
  return true;
}

void BM_Anchor_PointerAndSerialCompare(benchmark::State& state) {
  Scene& s = scene();
  LastApplied last;
  std::uint64_t serial = 1;
  std::uint32_t fvf = 0;
  const StateBlock* block = s.a;
  applyUnlessLast(last, block, 0, fvf, serial);
  for (auto _ : state) {
    benchmark::DoNotOptimize(block);
    benchmark::DoNotOptimize(fvf);
    benchmark::DoNotOptimize(serial);
    benchmark::DoNotOptimize(applyUnlessLast(last, block, 0, fvf, serial));
  }
  perCall(state, 1);
}
BENCHMARK(BM_Anchor_PointerAndSerialCompare);

void BM_ApplyAlternatingMaterials(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    D3DCore.ApplyStateBlock(s.a, 0, 0);
    D3DCore.ApplyStateBlock(s.b, 0, 0);
  }
  perCall(state, 2);
}
BENCHMARK(BM_ApplyAlternatingMaterials);

// As many cached setter calls as the two applications of an iteration above make, none
// changing anything.
void BM_FloorAlternatingMaterials(benchmark::State& state) {
  Scene& s = scene();
  const DWORD value = D3DCore.RenderStateCache[D3DRS_ZENABLE];
  for (auto _ : state)
    for (int i = 0; i < 2 * s.settersPerApply; ++i)
      benchmark::DoNotOptimize(D3DCore.SetRenderState(D3DRS_ZENABLE, value));
  perCall(state, 2);
}
BENCHMARK(BM_FloorAlternatingMaterials);

// 64 instructions of the kinds texture programs use: "time", then nine groups of
// constant-multiply, "sin", constant-add and constant-multiply, which keep one value.
void BM_StageProgram64(benchmark::State& state) {
  scene();
  StageAnimation anim;
  anim.AllocInstructions(ANIM_ROTATE, 64);
  int n = 0;
  anim.SetOp(ANIM_ROTATE, n++, OP_TIME);
  for (int group = 0; group < 9; ++group) {
    const float k = 0.5f + 0.1f * static_cast<float>(group);
    anim.SetConst(ANIM_ROTATE, n++, k);
    anim.SetOp(ANIM_ROTATE, n++, OP_MULTIPLY);
    anim.SetOp(ANIM_ROTATE, n++, OP_SIN);
    anim.SetConst(ANIM_ROTATE, n++, 1.0f);
    anim.SetOp(ANIM_ROTATE, n++, OP_ADD);
    anim.SetConst(ANIM_ROTATE, n++, 90.0f);
    anim.SetOp(ANIM_ROTATE, n++, OP_MULTIPLY);
  }
  if (n != 64) std::abort();
  GMaterial gm;
  gm.Name = heapCopy("bench");
  D3DCore.AnimTime = 1234.5;
  for (auto _ : state) benchmark::DoNotOptimize(anim.Run(ANIM_ROTATE, &gm));
  perCall(state, 64);
}
BENCHMARK(BM_StageProgram64);

// The anchor: the same 64 instructions run by a bare switch over a double stack.
void BM_Anchor_SwitchInterpreter64(benchmark::State& state) {
  enum Op : std::uint8_t { PUSH, TIME, MULTIPLY, SIN, ADD };
  struct Instruction {
    Op op;
    double value;
  };
  std::vector<Instruction> program{{TIME, 0}};
  for (int group = 0; group < 9; ++group) {
    const double k = 0.5f + 0.1f * static_cast<float>(group);
    program.insert(program.end(), {{PUSH, k}, {MULTIPLY, 0}, {SIN, 0}, {PUSH, 1.0}, {ADD, 0}, {PUSH, 90.0}, {MULTIPLY, 0}});
  }
  if (program.size() != 64) std::abort();
  double time = 1234.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(time);
    double stack[16];
    int size = 0;
    for (const Instruction& in : program) {
      switch (in.op) {
        case PUSH: stack[size++] = in.value; break;
        case TIME: stack[size++] = time; break;
        case MULTIPLY: --size, stack[size - 1] *= stack[size]; break;
        case ADD: --size, stack[size - 1] += stack[size]; break;
        case SIN: stack[size - 1] = std::sin(stack[size - 1] * 0.017453293); break;
      }
    }
    benchmark::DoNotOptimize(static_cast<float>(stack[0]));
  }
  perCall(state, 64);
}
BENCHMARK(BM_Anchor_SwitchInterpreter64);

}  // namespace

int main(int argc, char** argv) {
  // The unchanged pass answers for more than one serial covers: the material's texture factor
  // against the device's, its vertex and pixel shaders and pending pixel-shader constants,
  // and the bindings apart from the states (twice the anchor's comparisons).
  bench_support::addRatio("BM_ApplyUnchangedPass", "BM_Anchor_PointerAndSerialCompare", 0.4);
  bench_support::addRatio("BM_ApplyAlternatingMaterials", "BM_FloorAlternatingMaterials", 0.5);
  bench_support::addRatio("BM_StageProgram64", "BM_Anchor_SwitchInterpreter64", 0.5);
  return bench_support::runWithRatios(argc, argv);
}
