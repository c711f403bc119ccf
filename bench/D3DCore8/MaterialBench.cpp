// Material application and stage programs, each beside its floor:
//   ApplyStateBlock of an unchanged pass           vs  as many cached setter calls that change nothing
//   ApplyStateBlock of two alternating materials   vs  as many cached setter calls that change nothing
//   a 64-instruction stage program                 (ns per instruction; a switch interpreter does 2-5)
// The device is the headless one, made as start-up makes it, in a temporary folder.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StageAnimation.h"
#include "D3DCore8/StateBlocks.h"
#include "WinCore/WinCore.h"
#include "support/HeadlessDevice.h"
#include "utility/Strings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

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

// The floor of an unchanged pass: its eight cached texture bindings and one cached state.
void BM_FloorUnchangedPass(benchmark::State& state) {
  scene();
  for (auto _ : state) {
    for (DWORD s = 0; s < 8; ++s) benchmark::DoNotOptimize(D3DCore.SetTexture(s, nullptr));
    benchmark::DoNotOptimize(D3DCore.SetRenderState(D3DRS_ZENABLE, D3DCore.RenderStateCache[D3DRS_ZENABLE]));
  }
  perCall(state, 1);
}
BENCHMARK(BM_FloorUnchangedPass);

void BM_ApplyAlternatingMaterials(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    D3DCore.ApplyStateBlock(s.a, 0, 0);
    D3DCore.ApplyStateBlock(s.b, 0, 0);
  }
  perCall(state, 2);
}
BENCHMARK(BM_ApplyAlternatingMaterials);

// As many cached setter calls as one alternating application makes, none changing anything.
void BM_FloorAlternatingMaterials(benchmark::State& state) {
  Scene& s = scene();
  const DWORD value = D3DCore.RenderStateCache[D3DRS_ZENABLE];
  for (auto _ : state)
    for (int i = 0; i < s.settersPerApply; ++i)
      benchmark::DoNotOptimize(D3DCore.SetRenderState(D3DRS_ZENABLE, value));
  perCall(state, 1);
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

}  // namespace
