#pragma once
// Effect objects on the real effect manager (the stub effect type of the effect tests behind
// PARTICLESYSTEM), registered with an object manager. Definition files and precache lists
// come from effect_definitions.py: the level folder "level\", the world folder "world\" and
// "data\" each have a list, so the rows are levelfx, worldfx, spark, smoke, ending, limited.
#include "EffectsFixture.h"

#include "Effects/CEffectManager.h"
#include "GameManagement/GameMemoryManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/EffectObjectResourceManager.h"
#include "GameObjects/GameEffect.h"
#include "support/AssertCapture.h"

#include <cstdlib>
#include <string>

class EffectObjectsTest : public EffectsTest {
 protected:
  static constexpr std::uint32_t ID = CEffectObjectResourceManager::MANAGER_ID;

  void SetUp() override {
    EffectsTest::SetUp();
    if (HasFatalFailure()) return;
    if (!writeFiles("")) GTEST_SKIP() << "no Python to write the definition files";
    getProjData()->setCurrentLevelPath("level\\");
    std::snprintf(getProjData()->currentworldpath, sizeof getProjData()->currentworldpath, "world\\");
  }

  void TearDown() override {
    delete objects;  // deletes the registered managers
    objects = nullptr;
    EXPECT_EQ(pTheEffectObjectManager, nullptr);
    EXPECT_EQ(pTheEffectManager, nullptr);
    EffectsTest::TearDown();
  }

  bool writeFiles(const std::string& mode) {
#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_EFFECT_WRITER)
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_EFFECT_WRITER + " " + dir.path() + " " + mode;
    return std::system(command.c_str()) == 0;
#else
    (void)mode;
    return false;
#endif
  }

  // The object manager with the effect-object manager registered and initialised.
  CEffectObjectResourceManager* make() {
    objects = new CGameObjectManager;
    effects = new CEffectObjectResourceManager;
    EXPECT_TRUE(objects->registerResourceManager(effects));
    objects->initialiseResourceManagers();
    return effects;
  }

  std::uint32_t instantiate(const char* name) {
    std::uint32_t handle = 0;
    EXPECT_TRUE(objects->instantiateByName(ID, name, &handle)) << name;
    return handle;
  }
  CParticleSystemEffect* acquire(std::uint32_t handle) {
    CResource* resource = nullptr;
    if (!objects->acquireResource(handle, &resource)) return nullptr;
    return static_cast<CParticleSystemEffect*>(resource);
  }
  // A started object of that definition at a place.
  CParticleSystemEffect* started(const char* name, const Vector3& at, void* extra = nullptr) {
    CParticleSystemEffect* object = acquire(instantiate(name));
    if (object) {
      EXPECT_TRUE(object->start(at, Matrix3x3(), extra)) << name;
    }
    return object;
  }
  // Reports other than the effect manager's missing debug sphere (a new effect manager
  // looks for data\sphere.rsm, which these tests do not write).
  static std::size_t reports(const testing_support::AssertCapture& asserts) {
    std::size_t n = 0;
    for (const auto& failure : asserts.failures()) n += failure.message.find("sphere.rsm") == std::string::npos;
    return n;
  }
  std::uint32_t liveEffects() const { return pTheEffectManager->GetLiveEffectCount(); }

  CGameObjectManager* objects = nullptr;
  CEffectObjectResourceManager* effects = nullptr;
};
