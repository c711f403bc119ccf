// Overlay sprites on the headless device, beside their anchor:
//   a frame of 10,000 sprites through DrawSprite (batches of 128, each locked and drawn)
//   vs  the same vertices and indices written in a plain loop into memory
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StateBlocks.h"
#include "MatCore8/MatCore.h"
#include "WinCore/WinCore.h"
#include "platform/d3d8/D3D8Headless.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/Strings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Times a frame of sprites drawn through MatCore's overlay calls against a loop that computes the
// same quads into plain vectors. Both benchmarks call page(), which makes the device, the sprite
// list and the overlay page once, so whichever runs first does that setup ahead of its timed loop.
// The page loads after pageMaterial has been registered as MatCore's page material loader. Sprite
// positions come from the same two functions on both sides, and main compares the two times.
constexpr int kSprites = 10000, kSheet = 64;

// Fills in a material only when the acquired state block has none, so a later call that gets the
// same block keeps the first one. A failed Acquire is the only way to return false.
bool pageMaterial(const char* name, const TextureNames& names, std::uint32_t* handle) {
  const float zero[3] = {};
  if (!D3DCore.StateBlocks.Acquire(name, names, zero, zero, handle)) return false;
  StateBlock* SB = GetSB(*handle);
  if (SB->GMaterial == nullptr) {
    auto* gm = new GMaterial;
    gm->Name = heapCopy(name);
    gm->Passes = 1;
    gm->Stages[0] = 1;
    gm->FVFFormat.D3DFlags = OVERLAY_FVF1;
    gm->FVFFormat.Analyse();
    D3DCore.StateBlocks.BeginRecordPass(gm, 0);
    D3DCore.StateBlocks.RecordRenderState(D3DRS_ALPHABLENDENABLE, 1);
    D3DCore.StateBlocks.EndRecord();
    // Attached only after the recording has ended, so the block never points at a half-built
    // material.
    SB->GMaterial = gm;
  }
  // 256 x 256 is the extent of the sheet described in sprites.txt: 8 columns and 8 rows of 32.
  for (std::uint32_t i = 0; i < SB->NumDiskTextures; ++i) {
    DiskTexture* t = D3DCore.Textures.GetDiskTexture(SB->DiskTextures[i]);
    t->SizeX = 256;
    t->SizeY = 256;
  }
  return true;
}

std::int32_t page() {
  static std::int32_t made = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-overlaybench-XXXXXX");
    std::FILE* f = std::fopen("data/sprites.txt", "w");
    std::fprintf(f, "%d\n", kSheet);
    // One rectangle per line as left, top, right, bottom; sprite 10 is in column 2, row 1 and
    // gives 64 32 96 64.
    for (int i = 0; i < kSheet; ++i) std::fprintf(f, "%d %d %d %d\n", (i % 8) * 32, (i / 8) * 32, (i % 8) * 32 + 32, (i / 8) * 32 + 32);
    // Closing flushes the text to disk, which has to happen before LoadOverlayPage is given the
    // file.
    std::fclose(f);
    bench_support::createHeadlessDevice("OverlayBench", folder);
    D3DCore.StatsOverlay = 0;
    MatCore.PageMaterialLoader = pageMaterial;
    const std::int32_t p =
        MatCore.LoadOverlayPage("data\\sheet.tga", "sheet", "data\\sprites.txt", false, nullptr, 1.0f);
    if (p < 0) std::abort();
    return p;
  }();
  return made;
}

// Spreads sprites over x 0 to 599 and y 0 to 439 without random numbers; sprite 20 lands at 140,
// 60.
float spriteX(int i) { return static_cast<float>((i * 37) % 600); }
float spriteY(int i) { return static_cast<float>((i * 91) % 440); }

void BM_DrawSprite10000(benchmark::State& state) {
  const std::int32_t p = page();
  for (auto _ : state) {
    // The headless device keeps a record of every draw; a renderer keeps none.
    d3d8::headless().lastDevice()->clearRecords();
    D3DCore.BeginScene(false, false);
    MatCore.BeginOverlay(p);
    // 10,000 sprites are 78 full batches of 128 and 16 left over, so a partly filled batch remains
    // when EndOverlay is called.
    for (int i = 0; i < kSprites; ++i) MatCore.DrawSprite(i % kSheet, spriteX(i), spriteY(i), 1.0f, 1.0f, 0xFFFFFFFF);
    MatCore.EndOverlay();
    D3DCore.EndScene(false);
  }
  state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_DrawSprite10000)->Unit(benchmark::kMicrosecond);

struct PlainVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};

// The anchor: the same quads written into memory batch by batch, nothing locked or drawn.
void BM_PlainLoop10000(benchmark::State& state) {
  const OverlayPageInfo& Op = MatCore.OverlayPage[page()];
  std::vector<PlainVertex> vertices(OVERLAYVERTICES);
  std::vector<std::uint16_t> indices(OVERLAYINDICES);
  for (auto _ : state) {
    std::uint32_t nv = 0, ni = 0;
    for (int i = 0; i < kSprites; ++i) {
      const SpriteRect& r = Op.SpriteRects[i % kSheet];
      const float x0 = spriteX(i), y0 = spriteY(i);
      const float x1 = x0 + static_cast<float>(r.Width), y1 = y0 + static_cast<float>(r.Height);
      // Indices count from the start of the current batch; a quad at V = 4 gives 4 5 6 and 6 5 7,
      // two triangles sharing the edge 5-6.
      const auto V = static_cast<std::uint16_t>(nv);
      const std::uint16_t quad[6] = {V, static_cast<std::uint16_t>(V + 1), static_cast<std::uint16_t>(V + 2),
                                     static_cast<std::uint16_t>(V + 2), static_cast<std::uint16_t>(V + 1),
                                     static_cast<std::uint16_t>(V + 3)};
      std::memcpy(&indices[ni], quad, sizeof quad);
      // Corners go top left, top right, bottom left, bottom right, the order the indices expect.
      // The added half is the usual Direct3D 8 shift that lines texels up with pixels.
      vertices[nv] = {x0 + 0.5f, y0 + 0.5f, 0.01f, 100.0f, 0xFFFFFFFF, r.u0, r.v0};
      vertices[nv + 1] = {x1 + 0.5f, y0 + 0.5f, 0.01f, 100.0f, 0xFFFFFFFF, r.u1, r.v0};
      vertices[nv + 2] = {x0 + 0.5f, y1 + 0.5f, 0.01f, 100.0f, 0xFFFFFFFF, r.u0, r.v1};
      vertices[nv + 3] = {x1 + 0.5f, y1 + 0.5f, 0.01f, 100.0f, 0xFFFFFFFF, r.u1, r.v1};
      nv += 4;
      ni += 6;
      // The test is for equality, so OVERLAYVERTICES must be a multiple of 4 or the writes run
      // past the vector. The clobber keeps the compiler from dropping a batch that the next one
      // overwrites.
      if (nv == OVERLAYVERTICES) {
        benchmark::ClobberMemory();
        nv = ni = 0;
      }
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
  }
  state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_PlainLoop10000)->Unit(benchmark::kMicrosecond);

}  // namespace

// A target of 0.5 lets the DrawSprite frame take twice the time of the plain loop.
int main(int argc, char** argv) {
  // DrawSprite adds the batch locks, unlocks and 79 draws per frame to the same writes.
  bench_support::addRatio("BM_DrawSprite10000", "BM_PlainLoop10000", 0.5);
  return bench_support::runWithRatios(argc, argv);
}
