// The HUD on the headless device, beside its anchors:
//   the overlay pass of 4 HUDs with the message bar paging and five message boxes showing
//     vs  the same sprites and texts drawn bare through MatCore
//   a level's HUD page loads for 4 HUDs  vs  for 1
//   the radar's draw pass of 500 contacts inside the disc  vs  its 2000 sprites drawn bare
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StateBlocks.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/Hud.h"
#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/HudMessagePool.h"
#include "Fenwold/hud/HudRadar.h"
#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "Fenwold/hud/MessageBar.h"
#include "MatCore8/MatCore.h"
#include "global/ProjectData.h"
#include "platform/d3d8/D3D8Headless.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/Strings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Pages get a one-pass material of the overlay format whatever their file names.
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
    SB->GMaterial = gm;
  }
  for (std::uint32_t i = 0; i < SB->NumDiskTextures; ++i) {
    DiskTexture* t = D3DCore.Textures.GetDiskTexture(SB->DiskTextures[i]);
    t->SizeX = t->SizeY = 256;
  }
  return true;
}

void prepare() {
  static bool done = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-hudbench-XXXXXX");
    namespace fs = std::filesystem;
    fs::create_directories("data/hudii");
    fs::copy(fs::path(QUARNEL_GAME_FOLDER) / "data/hudii", "data/hudii", fs::copy_options::recursive);
    bench_support::createHeadlessDevice("HudBench", folder);
    D3DCore.StatsOverlay = 0;
    MatCore.PageMaterialLoader = pageMaterial;
    std::snprintf(getProjData()->Language, sizeof getProjData()->Language, "english");
    return true;
  }();
  (void)done;
}

void levelInit(std::uint32_t huds) {
  CGameLogic* logic = getProjData()->getGameLogic();
  const std::uint32_t* refs[MAX_NUM_HUDS] = {};
  for (std::uint32_t i = 0; i < MAX_NUM_HUDS; ++i) refs[i] = &logic->players[i].vadadHandle;
  HudLevelInit(huds, refs);
}

const char16_t kBarText[] =
    u"Command to all units: the vale is quiet. Hold the ridge and watch the river crossing. Enemy walkers were "
    u"seen at the old mill at dawn; scouts report two heavy machines.";
const char16_t kBoxText[] = u"Civilian casualties reported";

// Four quadrant HUDs, the bar paging its first page and five boxes showing.
void fourHudsShowing() {
  resetHudModule();
  levelInit(4);
  for (std::uint32_t i = 0; i < 4; ++i) {
    ViewportInfo v;
    v.X = v.InnerX = (i & 1u) ? 320 : 0;
    v.Y = v.InnerY = i >= 2 ? 240 : 0;
    v.Width = v.InnerWidth = 320;
    v.Height = v.InnerHeight = 240;
    HudSetViewport(&v, i);
    hudAt(i)->opacity = 255;
  }
  HudTextRecord r;
  r.flags = 5;
  r.x = 0.5f;
  r.y = 0.3f;
  HudGetMessageBar()->show(kBarText, &r);
  for (int i = 0; i < HudMessagePool::NUM_BOXES; ++i) HudGetMessagePool()->add(kBoxText, &r);
  HudUpdate(0);
}

void BM_HudPass4(benchmark::State& state) {
  prepare();
  fourHudsShowing();
  for (auto _ : state) {
    d3d8::headless().lastDevice()->clearRecords();
    D3DCore.BeginScene(false, false);
    HudUpdate(0);  // the game time stands still: nothing ends
    HudRenderPass();
    D3DCore.EndScene(false);
  }
  HudFree();
}
BENCHMARK(BM_HudPass4)->Unit(benchmark::kMicrosecond);

// The anchor: the bar's three sprites, its two lines and the boxes' lines, bare.
void BM_BareSpritesAndTexts(benchmark::State& state) {
  prepare();
  fourHudsShowing();
  const HudMessageBar& bar = *HudGetMessageBar();
  HudMessagePool& pool = *HudGetMessagePool();
  char line1[128], line2[128], box[128];
  hudNarrow(bar.line1(), 128, line1, sizeof line1);
  hudNarrow(bar.displayLine2(), 128, line2, sizeof line2);
  hudNarrow(pool.box(0).line1(), 128, box, sizeof box);
  const std::int32_t cursor = bar.cursorOverlayPage(), font = bar.smallFontPage();
  for (auto _ : state) {
    d3d8::headless().lastDevice()->clearRecords();
    D3DCore.BeginScene(false, false);
    MatCore.BeginOverlay(cursor);
    MatCore.DrawSpriteCentred(37, 320, 400, 39.0f, 1.0f, 0xFEFFFFFF);
    MatCore.DrawSprite(36, 0, 392, 1.0f, 1.0f, 0xFEFFFFFF);
    MatCore.DrawSprite(38, 632, 392, 1.0f, 1.0f, 0xFEFFFFFF);
    MatCore.EndOverlay();
    MatCore.BeginOverlay(font);
    MatCore.DrawOverlayText(line1, 8, 385, 1.0f, 1.0f, 0xFEFFFFFF);
    MatCore.DrawOverlayText(line2, 8, 400, 1.0f, 1.0f, 0xFEFFFFFF);
    MatCore.EndOverlay();
    for (int i = 0; i < HudMessagePool::NUM_BOXES; ++i) {
      MatCore.BeginOverlay(pool.box(i).smallFontPage());
      MatCore.DrawOverlayText(box, 250, 144, 1.0f, 1.0f, 0xFEFFFFFF);
      MatCore.DrawOverlayText(line2 + 127, 250, 159, 1.0f, 1.0f, 0xFEFFFFFF);  // the empty second line
      MatCore.EndOverlay();
    }
    D3DCore.EndScene(false);
  }
  HudFree();
}
BENCHMARK(BM_BareSpritesAndTexts)->Unit(benchmark::kMicrosecond);

void pageLoads(benchmark::State& state, std::uint32_t huds) {
  prepare();
  for (auto _ : state) {
    resetHudModule();
    levelInit(huds);
    HudFree();
  }
}
void BM_PageLoads4(benchmark::State& state) { pageLoads(state, 4); }
void BM_PageLoads1(benchmark::State& state) { pageLoads(state, 1); }
BENCHMARK(BM_PageLoads4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageLoads1)->Unit(benchmark::kMicrosecond);

// The radar's contacts: 500 vehicles of mixed teams spread over the inside of the disc, so
// each is drawn dark and then bright (stem and icon each time).
class RadarContact : public CInertGameObject {
 public:
  explicit RadarContact(std::uint32_t typeId) : CInertGameObject(typeId) { d_enabled = true; }
  const char* getTypeName() const override { return "RadarContact"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  Vector3 position;
};

struct RadarScene {
  static constexpr int CONTACTS = 500;
  RadarScene() {
    prepare();
    resetHudModule();
    objects = std::make_unique<CGameObjectManager>();
    auto* kinds = new CTestResourceManager(0x02000000, CONTACTS + 8, false);
    kinds->addKind("vehicle", 6, [](std::uint32_t t) -> CResource* { return new RadarContact(t); });
    objects->registerResourceManager(kinds);
    objects->initialiseResourceManagers();
    frame.width = 640;
    frame.height = 480;
    radar.init(&frame);
    radar.gridRadius = 100.0f;
    radar.heightModifier = 0.5f;
    for (int i = 0; i < CONTACTS; ++i) {
      std::uint32_t handle = 0;
      CResource* r = nullptr;
      objects->instantiateByTypeId(0x02000000, 0x02000006, &handle);
      objects->acquireResource(handle, &r);
      auto* c = static_cast<RadarContact*>(r);
      const float a = 0.37f * static_cast<float>(i), d = 900.0f * static_cast<float>(i) / CONTACTS;
      c->position = Vector3(d * std::cos(a), d * std::sin(a), static_cast<float>(i % 9) * 40.0f - 160.0f);
      c->d_team = i % 7;
      radar.contacts[radar.entryCount++] = {handle, 0};
    }
  }
  ~RadarScene() {
    radar.free();
    objects->releaseAllObjects();
  }
  std::unique_ptr<CGameObjectManager> objects;
  HudFrame frame;
  HudRadar radar;
};

void BM_RadarPass500(benchmark::State& state) {
  RadarScene scene;
  for (auto _ : state) {
    d3d8::headless().lastDevice()->clearRecords();
    D3DCore.BeginScene(false, false);
    scene.radar.render(20);
    D3DCore.EndScene(false);
  }
}
BENCHMARK(BM_RadarPass500)->Unit(benchmark::kMicrosecond);

// The anchor: as many sprites of the icon page drawn bare, no placing or classifying.
void BM_RadarBareSprites(benchmark::State& state) {
  RadarScene scene;
  const std::int32_t page = scene.radar.iconPage;
  for (auto _ : state) {
    d3d8::headless().lastDevice()->clearRecords();
    D3DCore.BeginScene(false, false);
    MatCore.BeginOverlay(page);
    for (int i = 0; i < 4 * RadarScene::CONTACTS; ++i)
      MatCore.DrawSprite(i & 1 ? 0 : 2, static_cast<float>(i % 200), static_cast<float>(i % 150), 0.5f, 0.5f,
                         0xFF7F0000u);
    MatCore.EndOverlay();
    D3DCore.EndScene(false);
  }
}
BENCHMARK(BM_RadarBareSprites)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Each contact is acquired, placed, classified and projected twice for its two draws.
  bench_support::addRatio("BM_RadarPass500", "BM_RadarBareSprites", 0.3);
  // The ratios are the anchor's time over the subject's. The pass adds the HUDs' layouts,
  // fades, the text measures and the fade of each line: at most 3 times the bare draws.
  bench_support::addRatio("BM_HudPass4", "BM_BareSpritesAndTexts", 1.0 / 3.0);
  // Each HUD reads hud.ini again; the shared displays' pages are loaded once: 4 HUDs' loads
  // take at most twice one HUD's.
  bench_support::addRatio("BM_PageLoads4", "BM_PageLoads1", 0.5);
  return bench_support::runWithRatios(argc, argv);
}
