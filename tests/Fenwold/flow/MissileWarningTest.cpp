// The radar's missile warning in the sample level: the enemy gun bunker's missiles show on the
// player machine's radar (their weapons file flags them), and one homing in on the machine
// raises the warning: in the jet, the missile-lock sound and (on a training level) the
// manoeuvre hint; once the missile is gone the warning stops. Every missile that closes in
// warns, whatever its speed and side, and the warning is the logic's: drawing fewer passes
// or none of the HUD gives the same warning and the same world at every step.
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/SettingsFiles.h"
#include "Fenwold/flow/WorldDigest.h"
#include "Fenwold/hud/Hud.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadRadarFindings.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/GenericStaticObject.h"
#include "ai/WorldMgr.h"
#include "weapons/ElementController.h"
#include "weapons/ElementDrawData.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponElement.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace missile_warning_test {

namespace {

// Whether the machine's radar list holds a fired element of team 0 that shows on radars.
bool radarHoldsHostileMissile(const CVadadRadarList& list) {
  for (std::int32_t i = 0; i < list.getCount(); ++i) {
    std::uint32_t handle = list.getEntry(i).handle;
    CResource* resource = nullptr;
    if (!theObjectManager->acquireResource(handle, &resource) || !resource) continue;
    auto* element = dynamic_cast<WeaponElement*>(resource);
    if (element && element->d_team == 0 && element->showsOnRadar()) return true;
  }
  return false;
}

// Whether the machine's gathering of this step holds a hostile missile.
bool gatheredHostileMissile(const CVadadBrain& brain) {
  TWorldObjectEntry entry;
  for (std::int32_t i = 0; brain.d_radarBuffer.getEntry(i, &entry); ++i) {
    CResource* resource = nullptr;
    std::uint32_t handle = entry.handle;
    if (!theObjectManager->acquireResource(handle, &resource) || !resource) continue;
    if (resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT &&
        CVadadRadarFindings::isHostileMissile(static_cast<CGameObject*>(resource)))
      return true;
  }
  return false;
}

// A virtual clock for the test's span: the frame's waits pass at once.
struct ClockInstalled {
  platform::VirtualClock clock{5000};
  ClockInstalled() { platform::setClock(&clock); }
  ~ClockInstalled() { platform::resetClock(); }
};

// The sample level loaded for one player, the start spin over, the machine on the spawn
// point the random numbers seeded with seed give it, and the bunker's missile launcher.
struct Play {
  CGlobal* proj = nullptr;
  CHud* hud = nullptr;
  AnimalVadad* machine = nullptr;
  CVadadBrain* brain = nullptr;
  Weapon* launcher = nullptr;
};

void startPlay(Play* play, std::uint32_t seed = 1) {
  CFEGameLink& link = feLink();
  link.numplayers = 1;
  link.gametype = 0;
  resetInGameFrameState();
  crt::srand(seed);
  ASSERT_TRUE(LoadLevel());
  CGlobal* proj = getProjData();
  proj->variableUpdate = 0;  // one logic step a pass
  ASSERT_TRUE(InGameFrame());
  CGameCamera* camera = proj->getGameLogic()->players[0].gameCamera;
  CHud* hud = hudAt(0);
  ASSERT_TRUE(camera && hud);
  camera->m_holdsControl = false;
  AnimalVadad* machine = hud->getPlayerMachine();
  ASSERT_NE(machine, nullptr);
  CVadadBrain* brain = machine->GetVadadBrain();
  ASSERT_TRUE(brain && brain->motion);
  auto* bunker = CGenericStaticObject::from(proj->getGameLogic()->theObjectManager->findInNameTable("vale bunker"));
  ASSERT_TRUE(bunker && bunker->d_pWeapons);
  // The test presses the launcher's trigger itself: the bunker's own brain, which aims it at
  // the valley's units, the machine among them, stays off, so its missiles neither take the
  // test's reload nor warn of their own.
  ASSERT_TRUE(bunker->getBrain());
  bunker->getBrain()->shutDown(true);
  *play = Play{proj, hud, machine, brain, bunker->d_pWeapons};
}

// The test's missiles alone in the machine's sky: the bunker's own brain, which aims the
// launcher at the valley's units (the machine among them), stays off, so its missiles neither
// take the test's reload nor warn of their own; and the units hold still, those within reach
// of the missiles' lines standing aside far off: the escort's patrol crosses the lines from the
// west and north, and a missile that strikes a passing vehicle never closes in.
void quietValley(const Play& play) {
  auto* bunker = CGenericStaticObject::from(play.proj->getGameLogic()->theObjectManager->findInNameTable("vale bunker"));
  ASSERT_TRUE(bunker && bunker->getBrain());
  bunker->getBrain()->shutDown(true);
  Vector3 at;
  ASSERT_TRUE(play.machine->GetCurrentPosition(at));
  float aside = 0.0f;
  for (const TAnimalDefSlot& slot : play.proj->peekWorldMgr()->d_pAnimalMgr->d_def.d_animalDef)
    for (CGameObject* object : slot.units) {
      auto* unit = dynamic_cast<CAnimal*>(object);
      if (!unit || unit == play.machine || !unit->motion()) continue;
      unit->d_enabled = false;
      Vector3& there = unit->motion()->d_physical.position;
      if (std::hypot(there.x - at.x, there.y - at.y) > 1500.0f) continue;
      there = Vector3(400.0f + aside, 5200.0f, there.z);
      aside += 150.0f;
    }
}

// Presses the bunker launcher's trigger at the machine from offset, the launcher given speed on
// top of the missile's own (units a second). A press is a request, not a shot: one made while the
// launcher recoils or reloads is dropped, so nothing is pressed (false) until the launcher is
// ready. The next update of the launcher fires it.
bool fireAt(const Play& play, const Vector3& offset, float speed, Vector3* launch = nullptr) {
  bool ready = false;
  if (!play.launcher->canElementFire(&ready, 0) || !ready) return false;
  Vector3 at;
  if (!play.machine->GetCurrentPosition(at)) return false;
  Vector3 target = at;
  play.launcher->fireAtObject(at + offset, target, speed, 0, play.machine->getResourceHandle(), nullptr);
  if (launch) *launch = at + offset;
  return true;
}

// Whether a missile of the bunker's launcher left from launch (after the logic step that
// activates it).
bool launchedFrom(const Play& play, const Vector3& launch) {
  const WeaponElementDef* missile = play.launcher->getElement(0);
  for (LListElement* e = theObjectManager->getActiveObjects()->pHead; e; e = e->next) {
    auto* element = dynamic_cast<WeaponElement*>(static_cast<CGameObject*>(e->pData));
    if (!element || element->getDefinition() != missile || !element->getDrawData()) continue;
    if ((element->getDrawData()->launchPosition - launch).length() < 1.0f) return true;
  }
  return false;
}

using MissileWarningTest = LevelLoadTest;

TEST_F(LevelLoadTest, AHostileMissileClosingOnThePlayerRaisesTheRadarsWarningAndTheHint) {
  ClockInstalled clock;
  // The machine's spawn point is drawn by the game's random numbers: seeded, so that what the
  // tests run before this one drew does not move it (the missile is fired from beside it).
  Play play;
  startPlay(&play, 1);
  if (HasFatalFailure()) return;
  CGlobal* proj = play.proj;
  CHud* hud = play.hud;
  AnimalVadad* machine = play.machine;
  CVadadBrain* brain = play.brain;
  Weapon* launcher = play.launcher;
  ASSERT_EQ(CGenericStaticObject::from(proj->getGameLogic()->theObjectManager->findInNameTable("vale bunker"))->d_team, 0);
  ASSERT_NE(launcher->getElement(0), nullptr);
  EXPECT_NE(launcher->getElement(0)->ShowOnRadar, 0) << "the sample world's missile shows on radars";

  // Before anything is fired nothing warns.
  for (int frame = 0; frame < 5; ++frame) ASSERT_TRUE(InGameFrame());
  EXPECT_EQ(brain->d_enemyCloseInJet, 0);
  EXPECT_FALSE(hud->radar.missileClose);

  // The bunker's missile, fired at the machine from 600 units off, homes in on it.
  Vector3 launch;
  ASSERT_TRUE(fireAt(play, Vector3(600.0f, 0.0f, 60.0f), 0.0f, &launch)) << "the launcher ready";
  bool listed = false, warned = false;
  for (int frame = 0; frame < 240 && !warned; ++frame) {
    launcher->update(16);
    ASSERT_TRUE(InGameFrame());
    if (frame == 0) {
      ASSERT_TRUE(launchedFrom(play, launch)) << "the missile left the launcher";
    }
    listed = listed || radarHoldsHostileMissile(brain->radarList);
    warned = brain->d_enemyCloseInJet != 0;
  }
  EXPECT_TRUE(listed) << "the missile on the radar";
  ASSERT_TRUE(warned) << "the radar's missile warning";
  // In the jet the warning sounds; the spoken hint is for the training levels alone, so this
  // level gives none until it is taken for one.
  EXPECT_EQ(machine->d_manoeuvreSound, -1);
  brain->moveMode = CVadadMotion::MOVE_PLANE;
  for (int frame = 0; frame < 3 && machine->d_manoeuvreSound == -1; ++frame) ASSERT_TRUE(InGameFrame());
  EXPECT_NE(machine->d_manoeuvreSound, -1) << "the missile-lock warning";
  EXPECT_EQ(brain->manoeuvreHintGiven, 0);
  const std::string levelPath = proj->getCurrentLevelPath();
  proj->setCurrentLevelPath("data\\grass\\grass01\\");
  for (int frame = 0; frame < 3 && !brain->manoeuvreHintGiven; ++frame) ASSERT_TRUE(InGameFrame());
  proj->setCurrentLevelPath(levelPath.c_str());
  EXPECT_EQ(brain->manoeuvreHintGiven, 1) << "the manoeuvre hint";
  brain->moveMode = CVadadMotion::MOVE_WALKER;

  // The missile spent, the warning stops.
  bool cleared = false;
  for (int frame = 0; frame < 600 && !cleared; ++frame) {
    ASSERT_TRUE(InGameFrame());
    cleared = brain->d_enemyCloseInJet == 0 && !radarHoldsHostileMissile(brain->radarList);
  }
  EXPECT_TRUE(cleared);
}

TEST_F(MissileWarningTest, EveryMissileClosingInWarnsWhateverItsSpeedAndSide) {
  ClockInstalled clock;
  Play play;
  // The spawn point (2700, 3400), where the bunker's missile once closed in and struck
  // without a warning.
  startPlay(&play, 8);
  if (HasFatalFailure()) return;
  Vector3 spawn;
  ASSERT_TRUE(play.machine->GetCurrentPosition(spawn));
  ASSERT_NEAR(spawn.x, 2700.0f, 1.0f);
  ASSERT_NEAR(spawn.y, 3400.0f, 1.0f);
  ASSERT_NO_FATAL_FAILURE(quietValley(play));
  struct Case {
    const char* side;
    Vector3 offset;
  } sides[] = {{"east, low", {600.0f, 0.0f, 60.0f}},
               {"west, low", {-600.0f, 0.0f, 60.0f}},
               {"north, from above", {0.0f, 500.0f, 250.0f}},
               {"south-west, from above", {-400.0f, -400.0f, 300.0f}}};
  // The missile's own top speed raised by the launch speed, so each case flies that much faster.
  auto* controller = dynamic_cast<LinearController*>(play.launcher->getElement(0)->controller);
  ASSERT_NE(controller, nullptr);
  const float ownTopSpeed = controller->maxSpeed;
  for (const Case& c : sides) {
    // From the missile's own speed to one that crosses the warning's reach in a single step.
    for (float speed : {0.0f, 1500.0f, 6000.0f, 30000.0f}) {
      SCOPED_TRACE(std::string(c.side) + " at launch speed " + std::to_string(speed));
      controller->maxSpeed = ownTopSpeed + speed;
      play.machine->d_health = play.machine->d_maxHealth;
      for (int frame = 0; frame < 60 && (play.brain->d_enemyCloseInJet || gatheredHostileMissile(*play.brain)); ++frame)
        ASSERT_TRUE(InGameFrame());
      ASSERT_EQ(play.brain->d_enemyCloseInJet, 0) << "no missile left over from the case before";
      // The launcher's reload between two missiles.
      for (int frame = 0; frame < 150; ++frame) {
        play.launcher->update(16);
        ASSERT_TRUE(InGameFrame());
      }
      Vector3 launch;
      bool fired = fireAt(play, c.offset, speed, &launch);
      for (int frame = 0; frame < 300 && !fired; ++frame) {
        play.launcher->update(16);
        ASSERT_TRUE(InGameFrame());
        fired = fireAt(play, c.offset, speed, &launch);
      }
      ASSERT_TRUE(fired) << "the launcher reloaded";
      bool gathered = false, warned = false;
      for (int frame = 0; frame < 400 && !warned; ++frame) {
        play.launcher->update(16);
        ASSERT_TRUE(InGameFrame());
        if (frame == 0) {
          ASSERT_TRUE(launchedFrom(play, launch)) << "the missile left the launcher";
        }
        gathered = gathered || gatheredHostileMissile(*play.brain);
        warned = play.brain->d_enemyCloseInJet != 0;
      }
      EXPECT_TRUE(gathered) << "the missile around the machine";
      EXPECT_TRUE(warned);
    }
  }
  controller->maxSpeed = ownTopSpeed;
}

// What the logic step holds after each step: the world and the radar's findings.
struct StepRecord {
  std::uint64_t digest = 0;
  bool missileClose = false;
  std::uint32_t reEnergiser = 0;
  bool ammunitionSource = false;
  bool operator==(const StepRecord&) const = default;
};

TEST_F(MissileWarningTest, TheWarningAndTheWorldAreTheSameWhateverPassesAreDrawn) {
  constexpr std::uint32_t STEPS = 120;
  constexpr std::uint32_t FIRE_STEP = 20;
  struct Run {
    const char* name;
    std::int32_t skipFrames;
    bool hudShown;
  } runs[] = {{"every pass drawn", 1, true}, {"every third pass drawn", 3, true}, {"the HUD switched off", 1, false}};
  std::vector<std::vector<StepRecord>> records;
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    if (!records.empty()) {
      TearDown();
      SetUp();
    }
    ClockInstalled clock;
    moduleSettings().skipFrames = run.skipFrames;
    Play play;
    startPlay(&play);
    if (HasFatalFailure()) return;
    if (!run.hudShown) HudToggleDrawSwitch();
    CGameLogic* logic = play.proj->getGameLogic();
    std::vector<StepRecord> steps;
    bool fired = false;
    for (std::uint32_t pass = 0; steps.size() < STEPS && pass < 4 * STEPS; ++pass) {
      if (!fired && steps.size() >= FIRE_STEP) fired = fireAt(play, Vector3(600.0f, 0.0f, 60.0f), 6000.0f);
      const std::uint32_t before = logic->stepsRun;
      ASSERT_TRUE(InGameFrame());
      if (logic->stepsRun == before) continue;
      play.launcher->update(16);
      steps.push_back({worldDigest(*logic->theObjectManager), play.brain->d_enemyCloseInJet != 0,
                       play.brain->d_reEnergiserHandle, play.brain->isPickupInRange()});
    }
    ASSERT_EQ(steps.size(), STEPS);
    records.push_back(steps);
    UnloadLevel();
  }
  bool warned = false;
  for (const StepRecord& r : records[0]) warned = warned || r.missileClose;
  EXPECT_TRUE(warned) << "the missile warned while every pass was drawn";
  for (std::size_t run = 1; run < records.size(); ++run) {
    SCOPED_TRACE(runs[run].name);
    for (std::uint32_t i = 0; i < STEPS; ++i) {
      const StepRecord& a = records[0][i];
      const StepRecord& b = records[run][i];
      ASSERT_EQ(b, a) << "step " << i + 1 << ": digest " << std::hex << b.digest << " against " << a.digest
                      << std::dec << ", warning " << b.missileClose << " against " << a.missileClose
                      << ", re-energiser " << b.reEnergiser << " against " << a.reEnergiser << ", ammunition "
                      << b.ammunitionSource << " against " << a.ammunitionSource;
    }
  }
}

}  // namespace

}  // namespace missile_warning_test
