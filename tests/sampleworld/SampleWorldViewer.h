#pragma once
// A test-only viewer of the sample world (the game's own level flow does not exist yet):
// it loads the vale's landscape, sky dome, models, tree clumps and smoke the way the level
// load will, lights them by the level's SUN, and draws one frame from a fixed camera over
// the valley. Models can be left out of a frame, so that a test can see what they change.
#include "Effects/CEffectManager.h"
#include "GameObjects/GameEffect.h"
#include "Fenwold/landscape/LandImport.h"
#include "Fenwold/landscape/LandTree.h"
#include "Fenwold/landscape/LandValidate.h"
#include "Fenwold/landscape/Tree.h"
#include "GameObjects/GameClump.h"
#include "GameManagement/GameObjectManager.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"
#include "R3Adudez/SceneCore.h"
#include "ai/AIMapImporter.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace sampleworld_test {

class Viewer {
 public:
  struct Placed {
    std::string file;
    CModel* model = nullptr;
    CModelInst* inst = nullptr;
  };

  // The level's named files (from level.scr) and its sun: direction, ambient, diffuse.
  bool load(const char* levelPath, const char* mesh, const char* fez, const char* aiMapDirectory,
            const char* domeFile, const char* treesFile, const float sun[9]) {
    getProjData()->setCurrentLevelPath(levelPath);
    {
      CTree builder;
      if (!builder.rebuild(mesh, aiMapDirectory, false)) return fail("rebuild");
    }
    tree = std::make_unique<CTree>();
    if (!tree->load(fez)) return fail("landscape file");
    // The AI height map the level load makes from the same mesh: the ground of the models.
    CLandImport import;
    if (!import.load(mesh)) return fail("import");
    CLandValidate valid;
    valid.validate(import);
    // The rebuild above wrote the cache; the level load reads it without a land tree.
    CAIMapImporter importer(&valid, nullptr);
    if (!importer.init(aiMapDirectory, false)) return fail("AI map");
    getWorldMgr()->setAIMap(importer.takeMap());

    sky.file = domeFile;
    if (!place(sky, 0.0f, 0.0f)) return fail(domeFile);
    const struct {
      const char* file;
      float x, y;
    } scenery[] = {{"data\\sampleworld\\models\\rock.rsm", 2850.0f, 1500.0f},
                   {"data\\sampleworld\\models\\hut.rsm", 3550.0f, 1700.0f},
                   {"data\\sampleworld\\models\\windmill.rsm", 3150.0f, 2500.0f}};
    for (const auto& s : scenery) {
      models.push_back({s.file});
      if (!place(models.back(), s.x, s.y)) return fail(s.file);
    }
    // The windmill turns its sails (across x) towards the camera in the south.
    const float quarter[9] = {0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 9; ++i) models[2].inst->transform.rotation.M[i] = quarter[i];

    CLightManager* lights = CLightManager::GetInstance();
    if (!lights->Init(32, 0)) return fail("light manager");
    lights->EnableLighting(true);
    CLight desc;
    desc.Type = D3DLIGHT_DIRECTIONAL;
    const float length = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    for (int i = 0; i < 3; ++i) {
      desc.Direction[i] = sun[i] / length;
      desc.AmbientColour[i] = sun[3 + i];
      desc.Colour[i] = sun[6 + i];
    }
    desc.Range = 1e9f;
    sunLight = lights->CreateLight();
    if (!sunLight) return fail("sun");
    sunLight->priority = true;
    sunLight->SetDesc(desc);
    lights->SetLightActive(sunLight, true);

    if (!loadGameClumps(treesFile, false)) return fail(treesFile);
    // The smoke through an effect object of the level's effect-object manager.
    CResource* resource = nullptr;
    if (!theObjectManager->instantiateByName(0x05000000, "smoke", &smokeHandle) ||
        !theObjectManager->acquireResource(smokeHandle, &resource))
      return fail("smoke");
    const Vector3 chimney = models[1].inst->transform.translation + Vector3(0.0f, 0.0f, 340.0f);
    if (!static_cast<CParticleSystemEffect*>(resource)->start(chimney, Matrix3x3(), nullptr)) return fail("smoke effect");
    return true;
  }

  // The camera south of the vale, above the plateau's height, looking north and a little down.
  void setCamera() {
    camera = Vector3(3200.0f, -500.0f, 1900.0f);
    const float pitch = 0.22f;
    const float c = std::cos(pitch), s = std::sin(pitch);
    const float rows[9] = {0.0f, c, -s, -1.0f, 0.0f, 0.0f, 0.0f, s, c};  // forward, left, up
    for (int i = 0; i < 9; ++i) orientation.M[i] = rows[i];
    SetProjection(20.0f, 1000000.0f, 32.0f, 24.0f);
    SetCameraPositionOrientation(camera, orientation);
  }

  // Advances the smoke and the clumps by steps of 33 ms of game time.
  void advance(std::uint32_t steps) {
    for (std::uint32_t i = 0; i < steps; ++i) {
      getProjData()->setTime(getProjData()->getTime() + 33);
      pTheEffectManager->Update();
    }
  }

  void drawFrame(bool withModels) {
    // In play there is no loading screen over the picture.
    const auto loadingScreen = D3DCore.Loading.LoadingScreenOn;
    D3DCore.Loading.LoadingScreenOn = 0;
    // As start-up leaves it without debug output: only forced text is shown.
    D3DCore.SetTextMode(2);
    setCamera();
    D3DCore.BeginScene(true, false);
    // The dome around the eye, at height 0, before everything else (it writes no depth).
    sky.inst->transform.translation = Vector3(camera.x, camera.y, 0.0f);
    sky.inst->Render();
    tree->render();
    if (withModels)
      for (Placed& p : models) p.inst->Render();
    for (LListElement* e = getGameClumpObjects()->pHead; e; e = e->next) {
      std::uint32_t handle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(e->pData));
      CResource* resource = nullptr;
      if (theObjectManager->acquireResource(handle, &resource))
        if (auto* clump = dynamic_cast<CGameClump*>(resource)) clump->render();
    }
    pTheEffectManager->Render(1.0f);
    D3DCore.EndScene(true);
    D3DCore.Present(false);
    D3DCore.Loading.LoadingScreenOn = loadingScreen;
  }

  void release() {
    if (smokeHandle) theObjectManager->releaseResource(smokeHandle);
    smokeHandle = 0;
    freeGameClumps();
    for (Placed* p : all()) {
      if (p->inst) DestroyModelInst(p->inst);
      if (p->model) DestroyModel(p->model, true);
      p->inst = nullptr;
      p->model = nullptr;
    }
    if (sunLight) CLightManager::GetInstance()->DestroyLight(sunLight);
    sunLight = nullptr;
    CLightManager::ResetInstance();
    tree.reset();
  }

  std::vector<Placed*> all() {
    std::vector<Placed*> out{&sky};
    for (Placed& p : models) out.push_back(&p);
    return out;
  }

  Placed sky;
  std::vector<Placed> models;
  std::string failed;  // what load could not make
  std::unique_ptr<CTree> tree;
  std::uint32_t smokeHandle = 0;  // the smoke's effect object
  CSceneLight* sunLight = nullptr;
  Vector3 camera;
  Matrix3x3 orientation;

 private:
  bool fail(const std::string& what) {
    failed = what;
    return false;
  }

  // Loads a model and stands an instance of it on the ground at (x, y).
  bool place(Placed& p, float x, float y) {
    p.model = CModelUtil::LoadModel(p.file.c_str());
    if (!p.model) return false;
    p.inst = CreateModelInst(p.model);
    if (!p.inst) return false;
    float z = 0.0f;
    if (x != 0.0f || y != 0.0f) z = getWorldMgr()->getAIMap()->getGroundHeight(x, y, nullptr);
    p.inst->transform.translation = Vector3(x, y, z);
    p.inst->transform.scale = Vector3(1.0f, 1.0f, 1.0f);
    return true;
  }
};

}  // namespace sampleworld_test
