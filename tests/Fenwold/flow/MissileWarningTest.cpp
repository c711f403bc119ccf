// The radar's missile warning in the sample level: the enemy gun bunker's missiles show on the
// player machine's radar (their weapons file flags them), and one homing in on the machine
// raises the warning: in the jet, the missile-lock sound and (on a training level) the
// manoeuvre hint; once the missile is gone the warning stops.
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/hud/Hud.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "ai/GenericStaticObject.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponElement.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"

#include <gtest/gtest.h>

#include <string>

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

// A virtual clock for the test's span: the frame's waits pass at once.
struct ClockInstalled {
  platform::VirtualClock clock{5000};
  ClockInstalled() { platform::setClock(&clock); }
  ~ClockInstalled() { platform::resetClock(); }
};

TEST_F(LevelLoadTest, AHostileMissileClosingOnThePlayerRaisesTheRadarsWarningAndTheHint) {
  ClockInstalled clock;
  CFEGameLink& link = feLink();
  link.numplayers = 1;
  link.gametype = 0;
  resetInGameFrameState();
  // The machine's spawn point is drawn by the game's random numbers: seeded, so that what the
  // tests run before this one drew does not move it (the missile is fired from beside it).
  crt::srand(1);
  ASSERT_TRUE(LoadLevel());
  CGlobal* proj = getProjData();
  proj->variableUpdate = 0;  // one logic step a pass
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  ASSERT_TRUE(InGameFrame());
  // The level's start spin over: the camera hands the controls (and the HUD) to the player.
  CGameCamera* camera = proj->getGameLogic()->players[0].gameCamera;
  CHud* hud = hudAt(0);
  ASSERT_TRUE(camera && hud);
  camera->m_holdsControl = false;
  AnimalVadad* machine = hud->getPlayerMachine();
  ASSERT_NE(machine, nullptr);
  CVadadBrain* brain = machine->GetVadadBrain();
  ASSERT_TRUE(brain && brain->motion);

  auto* bunker = CGenericStaticObject::from(objects->findInNameTable("vale bunker"));
  ASSERT_TRUE(bunker && bunker->d_pWeapons);
  ASSERT_EQ(bunker->d_team, 0);
  Weapon* launcher = bunker->d_pWeapons;
  ASSERT_NE(launcher->getElement(0), nullptr);
  EXPECT_NE(launcher->getElement(0)->ShowOnRadar, 0) << "the sample world's missile shows on radars";

  // Before anything is fired nothing warns.
  for (int frame = 0; frame < 5; ++frame) ASSERT_TRUE(InGameFrame());
  EXPECT_EQ(brain->d_enemyCloseInJet, 0);
  EXPECT_FALSE(hud->radar.missileClose);

  // The bunker's missile, fired at the machine from 600 units off, homes in on it.
  Vector3 at;
  ASSERT_TRUE(machine->GetCurrentPosition(at));
  const Vector3 launch = at + Vector3(600.0f, 0.0f, 60.0f);
  Vector3 target = at;
  launcher->fireAtObject(launch, target, 0.0f, 0, machine->getResourceHandle(), nullptr);
  bool listed = false, warned = false;
  for (int frame = 0; frame < 240 && !warned; ++frame) {
    launcher->update(16);
    ASSERT_TRUE(InGameFrame());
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

}  // namespace

}  // namespace missile_warning_test
