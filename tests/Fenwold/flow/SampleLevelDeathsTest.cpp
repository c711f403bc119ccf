// The sample level's units and guns shot dead by the player's weapons, played through the in-game frame
// on a virtual clock: each kind ends as its data says (the death state, the wreck and its
// smoke, the fading corpse, or nothing), its body goes when its kind says, and the kills a
// player must answer for are counted.
#include "Effects/CEffectManager.h"
#include "Effects/DynamicMeshParticles.h"
#include "Effects/EffectSort.h"
#include "Effects/ParticleSystem.h"
#include "GameObjects/GameEffect.h"
#include "GameObjects/Wreck.h"
#include "InGameLevelFixture.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/Brain.h"
#include "ai/GenericStaticObject.h"
#include "ai/KillWarnings.h"
#include "ai/ObjAnim.h"
#include "ai/Spawner.h"
#include "ai/WorldMgr.h"
#include "ai/WreckMgr.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsCreator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sample_level_deaths_test {

namespace {

constexpr const char* WRECK_MODEL = "data\\sampleworld\\models\\wreck.rsm";
constexpr const char* WRECK_SMOKE = "wrecksmoke";
// The level's named units, guns and spawners; the roaming and spawned units are found by their slot.
const char* const NAMED[] = {"vale gun",   "vale bunker", "vale escort", "vale glider", "vale grazer",
                             "vale guard", "vale gunship", "vale hunter", "vale raider", "vale sentry",
                             "vale tank",  "vale carrier", "vale walker spawner", "vale carrier spawner"};

class SampleLevelDeathsTest : public InGameLevelTest {
 protected:
  void SetUp() override {
    LevelLoadTest::SetUp();
    if (HasFatalFailure()) return;
    // The hit flash of the guns, as start-up loads it.
    MatCore.LoadHighlight(HIGHLIGHT_MATERIAL_FILE);
    ASSERT_NO_FATAL_FAILURE(loadForPlay());
  }
  void TearDown() override {
    for (Weapon* weapon : {beam, rockets})
      if (weapon) {
        weapon->~Weapon();
        freeWeapon(weapon);
      }
    InGameLevelTest::TearDown();
  }
  // Everything that fights, walks or spawns on its own is held still but the victim: what
  // happens to it is the shots' doing and its own. Units standing near it are set aside: no
  // wreck falls on a unit (the civilians roam about the land vehicle's place).
  void holdStillAllBut(CGameObject* victim) {
    for (const char* name : NAMED)
      if (CGameObject* object = objects->findInNameTable(name); object && object != victim) object->d_enabled = false;
    // The time a unit was held does not count: a walking body and its animation measure their
    // step by the time since their last one, and a grazer held for a minute while it fled
    // covered a minute's run in its first step back, off the map's edge. (The game's wake-up
    // starts these clocks again too, but it also stops the body and resets its orders.)
    if (auto* unit = dynamic_cast<CAnimal*>(victim); unit && !unit->d_enabled && unit->motion()) {
      unit->motion()->d_physical.lastUpdateTime = proj->getTime();
      if (CAnimInstance* animation = unit->motion()->getAnimInst())
        animation->getAnimationParam().lastUpdateTime = proj->getTime();
    }
    victim->d_enabled = true;
    // One set aside for an earlier case comes back to where it stood.
    if (auto found = setAside.find(victim->getResourceHandle()); found != setAside.end()) {
      if (auto* unit = dynamic_cast<CAnimal*>(victim); unit && unit->motion()) unit->motion()->d_physical.position = found->second;
      setAside.erase(found);
    }
    const Vector3 at = positionOf(victim);
    float aside = 0.0f;
    CAnimalMgr* animals = proj->peekWorldMgr()->d_pAnimalMgr;
    for (const TAnimalDefSlot& slot : animals->d_def.d_animalDef)
      for (CGameObject* object : slot.units) {
        auto* unit = dynamic_cast<CAnimal*>(object);
        if (!unit || unit == victim || object == machine) continue;
        unit->d_enabled = false;
        const Vector3 there = positionOf(unit);
        if (std::hypot(there.x - at.x, there.y - at.y) < 2.0f * CWreckMgr::PLACEMENT_RADIUS && unit->motion()) {
          setAside.emplace(unit->getResourceHandle(), there);
          unit->motion()->d_physical.position = Vector3(400.0f + aside, 5200.0f, there.z);
          aside += 150.0f;
        }
      }
  }
  CGameObject* firstOfSlot(std::uint32_t slot) {
    const auto& units = proj->peekWorldMgr()->d_pAnimalMgr->d_def.d_animalDef[slot].units;
    return units.empty() ? nullptr : units.front();
  }
  bool alive(std::uint32_t handle) {
    CResource* resource = nullptr;
    return objects->acquireResource(handle, &resource) && resource;
  }
  static Vector3 positionOf(CGameObject* object) {
    Vector3 at(0.0f, 0.0f, 0.0f);
    object->GetCurrentPosition(at);
    return at;
  }
  // The player's weapons fired at the victim from beside it until it dies: the beam at units,
  // rockets at guns (their blast finds the model's foot); the game time of its death (0 when
  // it lived) and where it was last seen. A gun goes in the step it dies.
  std::uint32_t shootDead(CGameObject* victim, Vector3* lastSeen) {
    // Guns and machines take rockets: a machine's shield, which fills again, takes a beam's
    // 5 a step and more as fast as it comes.
    const bool gun = CGenericStaticObject::from(victim) != nullptr;
    const bool heavy = gun || victim->GetType() == ANIMAL_VADAD;
    Weapon*& weapon = heavy ? rockets : beam;
    if (!weapon) {
      weapon = createAIWeapon(heavy ? "data\\weapons\\rocket.txt" : "data\\weapons\\beam.txt", 1,
                              machine->getResourceHandle());
      if (!weapon) return 0;
      weapon->infiniteAmmo = 1;
      weapon->setElementAccuracy(1.0f, 0);
    }
    const std::uint32_t handle = victim->getResourceHandle();
    // A machine, 1,000 health behind a shield of 500 that fills again, takes longer.
    const int steps = victim->GetType() == ANIMAL_VADAD ? 3600 : 900;
    for (int step = 0; step < steps; ++step) {
      *lastSeen = positionOf(victim);
      bool ready = false;
      if (weapon->canElementFire(&ready, 0) && ready) {
        Vector3 target = *lastSeen;
        // A unit is shot at from the west, and from the east in every other second: what stands
        // west of it (a civilian may roam by the bunker's wreck) does not shield it for long.
        const float side = (step / 30) % 2 == 0 ? -1.0f : 1.0f;
        const Vector3 launch = target + (gun ? Vector3(-260.0f, 40.0f, 90.0f) : Vector3(150.0f * side, 20.0f, 60.0f));
        weapon->fireAtObject(launch, target, 0.0f, 0, handle, nullptr);
      }
      weapon->update(STEP_MS);
      frame();
      if (HasFatalFailure()) return 0;
      if (!alive(handle) || victim->d_health <= 0) return proj->getTime();
    }
    return 0;
  }
  // The wrecks standing now, by handle.
  std::vector<CWreck*> wrecks() {
    std::vector<CWreck*> found;
    for (std::uint32_t priority = 0; priority < CWreckMgr::MAX_WRECK_PRIORITIES; ++priority)
      for (std::uint32_t handle : CWreckMgr::Instance()->getWrecks(priority)) {
        CResource* resource = nullptr;
        std::uint32_t h = handle;
        if (objects->acquireResource(h, &resource))
          if (auto* wreck = dynamic_cast<CWreck*>(resource)) found.push_back(wreck);
      }
    return found;
  }
  // The wreck manager's smoke effects alive within `radius` of `at` (flat).
  int smokesNear(const Vector3& at, float radius) {
    int count = 0;
    for (std::uint32_t slot = 0; slot < CWreckMgr::MAX_WRECK_EFFECTS; ++slot) {
      std::uint32_t handle = CWreckMgr::Instance()->getEffectHandle(slot);
      CResource* resource = nullptr;
      if (handle == 0xffffffffu || handle == 0 || !objects->acquireResource(handle, &resource)) continue;
      auto* effect = dynamic_cast<CParticleSystemEffect*>(resource);
      if (!effect || !effect->getLiveEffect() || !effect->getDefinition() ||
          !effect->getDefinition()->nameMatches(WRECK_SMOKE))
        continue;
      const Vector3* p = effect->getLiveEffect()->GetPosition();
      if (std::hypot(p->x - at.x, p->y - at.y) < radius) ++count;
    }
    return count;
  }
  static int fadingCorpses() {
    int found = 0;
    const EffectSortEntry* entries = pTheEffectManager->GetSortArray();
    for (std::uint32_t i = 0; i < pTheEffectManager->GetLiveEffectCount(); ++i) {
      auto* system = dynamic_cast<ParticleSystem*>(entries[i].effect);
      found += system && dynamic_cast<DynamicMeshParticles*>(system->GetParticles()) != nullptr;
    }
    return found;
  }
  std::uint32_t modelTypeOf(const char* model) {
    std::uint32_t typeId = 0;
    return objects->getTypeIdByNameInManager(CWreckMgr::MODEL_MANAGER_ID, model, &typeId) ? typeId : 0;
  }

  Weapon* beam = nullptr;
  Weapon* rockets = nullptr;
  std::map<std::uint32_t, Vector3> setAside;  // where the units set aside stood, by handle
};

constexpr std::int32_t UNCOUNTED = -1;
constexpr std::int32_t DEATH_CLIP = 3;  // the walkers' animation id of their death
constexpr const char* MAST_WRECK_MODEL = "data\\sampleworld\\models\\mastwreck.rsm";
constexpr std::uint32_t CORPSE_DELAY = CAnimal::CORPSE_DELAY_MS;

struct Ending {
  const char* what;
  const char* name;         // the instance name, or null for the first unit of `slot`
  std::uint32_t slot;
  const char* wreckModel;   // the wreck left smoking, or null for none
  bool corpse;              // a fading corpse is left as the body goes
  std::uint32_t minGoneMs;  // the body stays at least this long after the death
  std::uint32_t maxGoneMs;  // and is gone by then
  std::int32_t counted;     // the kill warnings' count the player's kill adds to, or UNCOUNTED
};

// What each kind's data makes of its end. Vehicles and guns leave a burnt wreck smoking
// (a vehicle's death volley tosses its hull, which stays where it lands; a gun's wreck stands
// where it stood), except over a route in use, which wrecks keep clear of: the hunter dies on
// its rounds, and the gunship over the allied land vehicle's round, which it flies above.
// Soldiers leave their
// corpse model fading; civilians, grazers and the glider leave nothing. Walkers lie for the
// corpse delay; vehicles, fliers, machines and guns go at once. Killing allies and civilians
// counts against the player.
const Ending ENDINGS[] = {
    {"land vehicle", "vale tank", 0, WRECK_MODEL, false, 0, 1500, CKillWarnings::MECH_ALLIES},
    {"land vehicle on its route", "vale hunter", 0, nullptr, false, 0, 1500, UNCOUNTED},
    {"hover gunship over a round", "vale gunship", 0, nullptr, false, 0, 1500, CKillWarnings::MECH_ALLIES},
    {"flying creature", "vale glider", 0, nullptr, false, 0, 1500, UNCOUNTED},
    {"gun bunker", "vale bunker", 0, WRECK_MODEL, false, 0, 0, UNCOUNTED},
    {"enemy soldier", "vale raider", 0, nullptr, true, CORPSE_DELAY, CORPSE_DELAY + 1500, UNCOUNTED},
    {"allied soldier", "vale guard", 0, nullptr, true, CORPSE_DELAY, CORPSE_DELAY + 1500, CKillWarnings::MECH_ALLIES},
    {"civilian", nullptr, 3, nullptr, false, CORPSE_DELAY, CORPSE_DELAY + 1500, CKillWarnings::MECH_CIVILIANS},
    {"herd grazer", nullptr, 10, nullptr, false, CORPSE_DELAY, CORPSE_DELAY + 1500, UNCOUNTED},
    {"spawned enemy walker", nullptr, 26, nullptr, false, 0, 1500, UNCOUNTED},
    // Last: the mission's masts (their shields dropped); the second's end is the mission's, won.
    {"mission's south mast", "vale south beacon", 0, MAST_WRECK_MODEL, false, 0, 0, UNCOUNTED},
    {"mission's north mast", "vale beacon", 0, MAST_WRECK_MODEL, false, 0, 0, UNCOUNTED},
};

TEST_F(SampleLevelDeathsTest, EachKindShotDeadEndsAsItsDataSays) {
  testing_support::AssertCapture asserts;
  // The victims stand all over the valley, several beyond their draw distance of the view
  // at the spawn point, where they would sleep: a sleeping unit's collision is off and the
  // shots would pass through it.
  wakeEveryUnit();
  ASSERT_NO_FATAL_FAILURE(untilThePilotHasTheControls());
  for (const Ending& e : ENDINGS) {
    SCOPED_TRACE(e.what);
    CGameObject* victim = e.name ? objects->findInNameTable(e.name) : firstOfSlot(e.slot);
    ASSERT_NE(victim, nullptr);
    holdStillAllBut(victim);
    // A mast's shield drops when a player's machine comes near it; here the shots come to it.
    if (auto* mast = CGenericStaticObject::from(victim)) mast->d_invulnerable = false;
    const std::uint32_t handle = victim->getResourceHandle();
    std::set<CWreck*> wrecksBefore;
    for (CWreck* w : wrecks()) wrecksBefore.insert(w);
    CKillWarnings& warnings = proj->peekWorldMgr()->d_warnings;
    std::int32_t countsBefore[CKillWarnings::NUM_KINDS];
    std::copy(std::begin(warnings.d_counters), std::end(warnings.d_counters), countsBefore);
    Vector3 lastSeen;
    const std::uint32_t died = shootDead(victim, &lastSeen);
    ASSERT_NE(died, 0u) << "the shots kill it";
    std::uint32_t gone = alive(handle) ? 0 : died;
    if (!gone) {
      // Still there: a unit lies dead until its removal.
      if (auto* unit = dynamic_cast<CAnimal*>(victim)) {
        EXPECT_TRUE(unit->isDead());
      }
    }
    // A corpse starts fading as its body goes; a body with flip animations plays its death.
    int corpsesStarted = 0;
    bool animated = false, playedDeath = false;
    for (int step = 0; step < 400 && !gone; ++step) {
      if (auto* unit = dynamic_cast<CAnimal*>(victim); unit && unit->motion() && unit->motion()->d_pAnimInstance) {
        animated = true;
        playedDeath |= unit->motion()->d_pAnimInstance->getAnimationParam().currentAnimId == DEATH_CLIP;
      }
      const int fading = fadingCorpses();
      ASSERT_NO_FATAL_FAILURE(frame());
      if (!alive(handle)) {
        gone = proj->getTime();
        corpsesStarted = fadingCorpses() - fading;
      }
    }
    ASSERT_NE(gone, 0u) << "the body is taken away";
    EXPECT_GE(gone - died, e.minGoneMs);
    EXPECT_LE(gone - died, e.maxGoneMs);
    // The death volley lands within a few seconds.
    std::vector<CWreck*> left;
    for (int step = 0; step < 150 && left.empty(); ++step) {
      ASSERT_NO_FATAL_FAILURE(frame());
      for (CWreck* w : wrecks())
        if (!wrecksBefore.count(w)) left.push_back(w);
    }
    for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
    if (e.wreckModel) {
      ASSERT_EQ(left.size(), 1u) << "died at (" << lastSeen.x << ", " << lastSeen.y << ", " << lastSeen.z << ")";
      CWreck* wreck = left.front();
      EXPECT_EQ(wreck->d_modelTypeId, modelTypeOf(e.wreckModel));
      const Vector3 at = positionOf(wreck);
      // Tossed by the death volley: a gunship's hull from its 400 above the ground lands further.
      EXPECT_LT(std::hypot(at.x - lastSeen.x, at.y - lastSeen.y), 400.0f);
      EXPECT_EQ(smokesNear(at, 50.0f), 1) << "its smoke over it";
    } else {
      EXPECT_TRUE(left.empty());
    }
    EXPECT_EQ(corpsesStarted, e.corpse ? 1 : 0);
    EXPECT_EQ(playedDeath, animated) << "its death clip";
    for (std::int32_t kind = 0; kind < static_cast<std::int32_t>(CKillWarnings::NUM_KINDS); ++kind)
      EXPECT_EQ(warnings.d_counters[kind], countsBefore[kind] + (kind == e.counted ? 1 : 0)) << "kill warnings " << kind;
  }
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
}

}  // namespace

}  // namespace sample_level_deaths_test

namespace sample_level_deaths_test {

namespace {

// The walker spawner's record as the level gives it: one machine of the computer-driven
// walker's slot, once at the start, out on its exit route's first waypoint, released at the
// first world update a spawner may act on (the level's objects settle first), and no more
// once its stock of one is out.
class SampleLevelSpawnsTest : public SampleLevelDeathsTest {};

TEST_F(SampleLevelSpawnsTest, TheWalkerSpawnerReleasesItsOneMachineOnceTheWorldHasSettled) {
  testing_support::AssertCapture asserts;
  auto* spawner = dynamic_cast<CSpawner*>(objects->findInNameTable("vale walker spawner"));
  ASSERT_NE(spawner, nullptr);
  ASSERT_EQ(spawner->d_totalResources, 1);
  const CSpawner::TResource& record = spawner->d_resourceDef[0];
  EXPECT_EQ(record.type, 26);
  EXPECT_EQ(record.maxUnits, 1);
  const auto& walkers = proj->peekWorldMgr()->d_pAnimalMgr->d_def.d_animalDef[26].units;
  std::set<std::uint32_t> released;
  std::uint32_t firstUpdate = 0;
  Vector3 firstAt;
  for (int step = 0; step < 1800; ++step) {
    ASSERT_NO_FATAL_FAILURE(frame());
    for (CGameObject* unit : walkers)
      if (released.insert(unit->getResourceHandle()).second && released.size() == 1) {
        firstUpdate = proj->peekWorldMgr()->d_updateCount;
        firstAt = positionOf(unit);
        EXPECT_EQ(unit->GetType(), static_cast<std::uint32_t>(ANIMAL_VADAD));
      }
  }
  EXPECT_EQ(released.size(), 1u) << "its stock is one";
  EXPECT_EQ(firstUpdate, CSpawner::FIRST_ACTIVE_UPDATE);
  EXPECT_EQ(record.remaining, 0);
  // Its beat's first waypoint.
  EXPECT_LT(std::hypot(firstAt.x - 2600.0f, firstAt.y - 4500.0f), 1.0f);
  for (const auto& f : asserts.failures())
    if (f.expression != "pResource") ADD_FAILURE() << f.expression << " " << f.message;
}

}  // namespace

}  // namespace sample_level_deaths_test
