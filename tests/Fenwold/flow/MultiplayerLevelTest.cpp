// The sample level as a two-player deathmatch: both machines stand on the level's spawn
// points and apart, each carries its jet mounts, particle anchors and Grisk weapons from the
// sample models and weapons file, and a kill scores for the killer while the victim, once
// its death has played, comes back at a spawn point through the in-game frame.
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/HudMachineLink.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/weapons/VadadWeaponMachine.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "ai/WorldMgr.h"
#include "global/MultiplayerInfo.h"
#include "platform/win32/Win32Clock.h"
#include "weapons/ShotRecord.h"
#include "weapons/WeaponDesc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace multiplayer_level_test {

namespace {

// The level's four spawn points (the instantiation script's class_player_spawn_point).
const Vector3 LEVEL_SPAWN_POINTS[4] = {
    {2500.0f, 1900.0f, 0.0f}, {1880.0f, 2720.0f, 0.0f}, {2700.0f, 3400.0f, 0.0f}, {3500.0f, 2200.0f, 0.0f}};

bool onASpawnPoint(const Vector3& at) {
  for (const Vector3& p : LEVEL_SPAWN_POINTS)
    if (std::fabs(at.x - p.x) < 1.0f && std::fabs(at.y - p.y) < 1.0f) return true;
  return false;
}

void expectNear(const Vector3& got, const Vector3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 0.01f) << what;
  EXPECT_NEAR(got.y, want.y, 0.01f) << what;
  EXPECT_NEAR(got.z, want.z, 0.01f) << what;
}

class MultiplayerLevelTest : public LevelLoadTest {
 protected:
  void SetUp() override {
    LevelLoadTest::SetUp();
    platform::setClock(&clock);
    resetInGameFrameState();
    CFEGameLink& link = feLink();
    link.numplayers = 2;
    link.gametype = static_cast<std::int32_t>(CMultiplayerInfo::GAME_DEATHMATCH);
    link.PlayerController[0] = 0;
    link.PlayerController[1] = 1;
    link.PlayerTeam[0] = 0;
    link.PlayerTeam[1] = 1;
    ASSERT_TRUE(LoadLevel());
    proj = getProjData();
    proj->realClock.start();
    logic = proj->getGameLogic();
  }
  void TearDown() override {
    platform::resetClock();
    resetInGameFrameState();
    LevelLoadTest::TearDown();
  }
  void frame() {
    clock.advance(50);
    ASSERT_TRUE(InGameFrame());
  }

  platform::VirtualClock clock{5000};
  CGlobal* proj = nullptr;
  CGameLogic* logic = nullptr;
};

TEST_F(MultiplayerLevelTest, BothMachinesStandApartOnTheLevelsSpawnPoints) {
  ASSERT_EQ(logic->numPlayers, 2u);
  const CMultiplayerInfo& rules = logic->multiplayerInfo;
  ASSERT_EQ(rules.getNumSpawnPoints(), 4u);
  for (std::uint32_t i = 0; i < 4; ++i) {
    const TSpawnPoint& p = rules.getSpawnPoint(i);
    EXPECT_TRUE(onASpawnPoint(Vector3(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f))) << i;
  }
  Vector3 at[2];
  for (std::uint32_t p = 0; p < 2; ++p) {
    AnimalVadad* machine = logic->playerMachine(p);
    ASSERT_NE(machine, nullptr) << "player " << p;
    EXPECT_EQ(machine->d_team, static_cast<std::int32_t>(p) + 3);
    ASSERT_TRUE(machine->GetCurrentPosition(at[p]));
    EXPECT_TRUE(onASpawnPoint(at[p])) << "player " << p << " at " << at[p].x << ", " << at[p].y;
  }
  // The second machine skips every point within 1000 units of the first.
  const float dx = at[0].x - at[1].x, dy = at[0].y - at[1].y;
  EXPECT_GE(dx * dx + dy * dy, CMultiplayerInfo::SPAWN_CLEARANCE_SQUARED);
}

TEST_F(MultiplayerLevelTest, TheJetsMountsAnchorsAndGriskWeaponsComeFromTheSampleFiles) {
  AnimalVadad* machine = logic->playerMachine(0);
  ASSERT_NE(machine, nullptr);
  CVadadBrain* brain = machine->brain();
  ASSERT_NE(brain->d_pWeaponSet, nullptr);
  CVadadWeaponSet& weapons = *brain->d_pWeaponSet;

  // The jet secondary's four launch offsets: jet model elements 0 to 3 (the body, the wing,
  // the tail and the grip of tools/sampleworld/vadadmodels.py).
  ASSERT_NE(weapons.planeSecondary, nullptr);
  WeaponElementDef* element = weapons.planeSecondary->getElement(0);
  ASSERT_NE(element, nullptr);
  ASSERT_GE(element->NumberElementsPerShot, 4);
  const Vector3 mounts[4] = {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, -6.0f}, {-55.0f, 0.0f, 10.0f}, {30.0f, 0.0f, -10.0f}};
  for (std::int32_t i = 0; i < 4; ++i) expectNear(element->getShot(i)->offset, mounts[i], "jet mount");

  {
    // A secondary of fewer shots a burst than the jet has mounts is reported, not overrun.
    testing_support::AssertCapture capture;
    const std::int32_t shots = element->NumberElementsPerShot;
    element->NumberElementsPerShot = 2;
    machine->placeJetWeaponMounts();
    element->NumberElementsPerShot = shots;
    EXPECT_TRUE(capture.sawExpression("i <(signed )NumberElementsPerShot"));
  }

  // The particle anchors: elements 9, 11, 17 and 18, and after an update where they stand.
  const Vector3 anchors[4] = {{-60.0f, 10.0f, 0.0f}, {-60.0f, -10.0f, 0.0f}, {-10.0f, 78.0f, 0.0f}, {-10.0f, -78.0f, 0.0f}};
  for (std::int32_t i = 0; i < 4; ++i) expectNear(brain->localParticleAnchors[i], anchors[i], "local anchor");
  // The machine joins the world in the first step and is first updated in the next.
  frame();
  frame();
  const CVadadMotion& m = *brain->motion;
  const Matrix3x3& r = m.d_physical.orientation;
  for (std::int32_t i = 0; i < 4; ++i) {
    Vector3 want = m.worldPos() + r.transformRowVector(anchors[i]);
    if (i == 3) want += r.transformRowVector(m.modelOffset);
    expectNear(brain->worldParticleAnchors[i], want, "world anchor");
  }
  // The walker's guns: the right one at the aim point, the left hand where the walker
  // model's hand dummy (element 7) stands from its aim dummy (element 4), turned with the
  // torso, whether or not anything was drawn.
  CVadadWeaponMachine* link = weapons.getMachine();
  TVadadWeaponPose pose;
  link->readPose(&pose);
  expectNear(pose.rightMount, m.aimPointA, "right mount");
  const Vector3 handFromAim(20.0f - 110.0f, -40.0f - 24.0f, 30.0f - 57.0f);
  expectNear(pose.leftMount, m.aimPointA + m.freeAimMovement.getRotation().transformRowVector(handFromAim),
             "left mount");
  // The radar's pickup finding as the weapons read it, and the mech data's hand weapon named
  // while the melee weapon is in hand.
  EXPECT_FALSE(link->isPickupInRange());
  brain->setPickupInRange(true);
  EXPECT_TRUE(link->isPickupInRange());
  brain->setPickupInRange(false);
  EXPECT_FALSE(link->isPickupInRange());
  ASSERT_EQ(pose.moveMode, 0);
  // The settings' list marks no melee weapon: the current one stands in for it.
  weapons.mechList.meleeIndex = weapons.mechList.current;
  EXPECT_STREQ(weapons.getCurrentWeaponName(), "data\\weapons\\beam.txt");
  EXPECT_STREQ(weapons.getCurrentWeaponInfoText(), "data\\weapons\\beam.txt");

  // The boost trail leaves the two exhausts.
  expectNear(brain->particles->attachments[5].points[0], brain->worldParticleAnchors[0], "boost trail");
  expectNear(brain->particles->attachments[5].points[1], brain->worldParticleAnchors[1], "boost trail");

  // The Grisk meter: three blocks of 100, 50 and 25, a weapon for each melee blow, and its
  // weapons live from the second threshold on.
  CGriskMeter& grisk = weapons.griskMeter;
  EXPECT_EQ(grisk.thresholds[0], 100);
  EXPECT_EQ(grisk.thresholds[1], 150);
  EXPECT_EQ(grisk.thresholds[2], 175);
  EXPECT_EQ(grisk.weapons.count, 3);
  EXPECT_EQ(grisk.state, 0);
  grisk.add(120);
  EXPECT_EQ(grisk.state, 1);
  const Vector3 launch = m.worldPos(), target = launch + Vector3(1000.0f, 0.0f, 0.0f);
  EXPECT_FALSE(grisk.fire(2, launch, target, 0.0f, 0.0f));
  grisk.add(30);
  EXPECT_EQ(grisk.state, CGriskMeter::FIRING_STATE);
  EXPECT_TRUE(grisk.fire(2, launch, target, 0.0f, 0.0f));
  EXPECT_EQ(grisk.weapons.current, 2);
  grisk.subtract(1000);
  EXPECT_EQ(grisk.state, 0);
}

TEST_F(MultiplayerLevelTest, AKillScoresAndTheVictimComesBackAtASpawnPoint) {
  AnimalVadad* victim = logic->playerMachine(0);
  ASSERT_NE(victim, nullptr);
  ASSERT_NE(logic->playerMachine(1), nullptr);
  // Only the kill given here counts: the killer waits on the quiet first spawn point, out of
  // the way of the level's guns and the carrier's route.
  logic->playerMachine(1)->d_damageable = 0;
  logic->playerMachine(1)->GetVadadBrain()->motion->placeAt(LEVEL_SPAWN_POINTS[0], Vector3(0.0f, 0.0f, 0.0f),
                                                             Vector3(1.0f, 1.0f, 1.0f));
  const std::uint32_t oldHandle = logic->players[0].vadadHandle;
  frame();
  // Player 1's shot reports its kill before the victim's own update finds itself dead;
  // the victim's death is then not counted again.
  logic->multiplayerInfo.RegisterKill(0, 1);
  victim->takeHit(static_cast<float>(victim->d_maxHealth) * 2.0f, Vector3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(victim->d_health, 0);
  for (int i = 0; i < 200 && logic->players[0].vadadHandle == oldHandle; ++i) frame();
  ASSERT_NE(logic->players[0].vadadHandle, oldHandle) << "no respawn after the death sequence";
  EXPECT_EQ(logic->players[1].score, 1);
  EXPECT_EQ(logic->players[0].score, 0);
  EXPECT_EQ(logic->players[0].deaths, 1);
  EXPECT_EQ(logic->players[1].deaths, 0) << "player 1's machine " << logic->playerMachine(1) << " health "
                                         << (logic->playerMachine(1) ? logic->playerMachine(1)->d_health : -1);
  EXPECT_EQ(logic->players[0].deathRegistered, 0);

  AnimalVadad* reborn = logic->playerMachine(0);
  ASSERT_NE(reborn, nullptr);
  EXPECT_FALSE(reborn->isDead());
  EXPECT_EQ(reborn->d_health, reborn->d_maxHealth);
  Vector3 at;
  ASSERT_TRUE(reborn->GetCurrentPosition(at));
  EXPECT_TRUE(onASpawnPoint(at)) << at.x << ", " << at.y;
  // The new machine carries its jet mounts again.
  ASSERT_NE(reborn->brain()->d_pWeaponSet->planeSecondary, nullptr);
  expectNear(reborn->brain()->d_pWeaponSet->planeSecondary->getElement(0)->getShot(3)->offset,
             Vector3(30.0f, 0.0f, -10.0f), "reborn's jet mount");
}

}  // namespace

}  // namespace multiplayer_level_test
