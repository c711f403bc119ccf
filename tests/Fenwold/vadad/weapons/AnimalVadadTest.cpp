// The player machine's logic step: death by health share and what follows it for each side,
// the low-health radio warning, the level's health override and invulnerability.
#include "VadadWeaponsFixture.h"
#include "VadadWeaponSetFixture.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "ai/WorldMgr.h"
#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/flow/GameLogic.h"
#include "global/MultiplayerInfo.h"

#include <string>

namespace animal_vadad_test {

using namespace vadad_weapons_test;

// Most checks here drive a real machine through update(100) after setting its health fields
// directly, then read what came of it. The outcome lies partly on the machine and partly in shared
// state: the player records of the game logic, the world's damage switch, the radio request list
// and the front-end link. That state outlives a single machine, so SetUp and TearDown reset it,
// and the test that loops over several machines also restores it between rows.
class AnimalVadadTest : public VadadWeaponsTest {
 protected:
  void SetUp() override {
    VadadWeaponsTest::SetUp();
    resetFELink();
    resetMultiplayerInfo();
    radioRequests().clear();
    getProjData()->setFrameTime(100);
  }
  void TearDown() override {
    radioRequests().clear();
    resetWorldMgr();
    VadadWeaponsTest::TearDown();
  }
  // A machine of a team with a health and maximum, its last health the same.
  AnimalVadad* machineWith(std::int32_t team, std::int32_t health, std::int32_t maxHealth) {
    // Teams from 3 up belong to players, so team 3 is player 0 and team 4 is player 1; a lower
    // team gets -1, no player.
    AnimalVadad* v = machine(team);
    if (!v) return nullptr;
    v->d_player = team >= 3 ? team - 3 : -1;
    // Both values start equal so that the first update sees no fall from an older health; the
    // warning test counts on 50 as its starting point.
    v->d_health = v->d_previousHealth = health;
    v->d_maxHealth = maxHealth;
    return v;
  }
  // Asks by handle and not by pointer, because the machine may already be deleted when this is
  // called.
  bool isLive(std::uint32_t handle) {
    CResource* resource = nullptr;
    return objects->acquireResource(handle, &resource) && resource;
  }
};

TEST_F(AnimalVadadTest, AMachineDiesBelowOnePercentAndEachSideEndsItsOwnWay) {
  struct Row {
    const char* what;
    std::int32_t team, health, maxHealth;
    bool dies, deleted;
  };
  const Row rows[] = {
      {"exactly 1 %", 3, 10, 1000, false, false},
      {"just below 1 %", 3, 9, 1000, true, false},
      {"no maximum at all", 3, 0, 0, true, false},
      {"an enemy machine", 0, 1, 1000, true, true},
      {"an allied machine", 1, 1, 1000, true, true},
      {"the second player", 4, 0, 1000, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    resetMultiplayerInfo();
    // The player records outlive each row's machine, so a death registered by one row would be
    // counted again in the next.
    for (CGamePlayer& player : getProjData()->getGameLogic()->players) player.deathRegistered = 0;
    AnimalVadad* v = machineWith(row.team, row.health, row.maxHealth);
    ASSERT_TRUE(v);
    // Taken while the machine surely exists: after the object manager's update the pointer of a
    // deleted machine must not be used.
    const std::uint32_t handle = v->getResourceHandle();
    v->update(100);
    EXPECT_EQ(v->isDead(), row.dies);
    if (row.dies) {
      // Death sets the health to 0 even when some was left, as with the 9 of 1000 in the second
      // row.
      EXPECT_EQ(v->d_health, 0);
    }
    CGameLogic* logic = getProjData()->getGameLogic();
    ASSERT_NE(logic, nullptr);
    const std::uint8_t registered = row.team >= 3 ? logic->players[row.team - 3].deathRegistered : 0;
    if (row.dies && !row.deleted) {
      EXPECT_EQ(registered, 1) << "the player's death goes to the rules";
      // A single-player death switches damage off.
      EXPECT_FALSE(getWorldMgr()->isDamageEnabled());
    } else {
      EXPECT_EQ(registered, 0);
      // A computer-driven machine's death leaves the world's damage on: the level plays on.
      EXPECT_TRUE(getWorldMgr()->isDamageEnabled());
    }
    // Deletion takes effect here and not in the machine's own update, which is why isDead() could
    // still be read above.
    objects->update();
    EXPECT_EQ(isLive(handle), !row.deleted);
    // A player's death leaves damage switched off; without this the enemy row that follows would
    // fail its check that damage is on.
    getWorldMgr()->setDamageEnabled(true);
  }
}

TEST_F(AnimalVadadTest, TheWarningPlaysOnceForEachFallThroughTwentyPercent) {
  AnimalVadad* v = machineWith(3, 50, 100);
  ASSERT_TRUE(v);
  // The request counts are running totals. Exactly 20 of 100 already warns, 15 and 5 stay silent,
  // 30 arms the warning again, and 12 brings the second request.
  const struct {
    std::int32_t health;
    std::size_t requests;
  } steps[] = {{21, 0}, {20, 1}, {15, 1}, {5, 1}, {30, 1}, {21, 1}, {12, 2}, {19, 2}};
  for (const auto& s : steps) {
    SCOPED_TRACE("health " + std::to_string(s.health));
    v->d_health = s.health;
    v->update(100);
    ASSERT_EQ(radioRequests().size(), s.requests);
  }
  const TRadioRequest& r = radioRequests()[0];
  EXPECT_EQ(r.type, ComsRequest::TYPE_VITAL);
  EXPECT_EQ(r.textId, AnimalVadad::WARN_TEXT_ID);
  EXPECT_NEAR(r.x, 0.5f, 1e-6f);
  EXPECT_NEAR(r.y, 0.3f, 1e-6f);
}

TEST_F(AnimalVadadTest, TheLevelsHealthOverrideCountsOnlyAboveZero) {
  AnimalVadad* v = machine(3);
  ASSERT_TRUE(v);
  v->brain()->motion->record.MaxHealth = 800.0f;
  const struct {
    std::int32_t override, health;
  } rows[] = {{-1, 800}, {0, 800}, {250, 250}};
  for (const auto& row : rows) {
    getWorldMgr()->d_levelMaxHealth = row.override;
    // Sets current and maximum health together, from the override if it is above zero and
    // otherwise from the mech record's 800.
    v->setHealthFromMechData();
    EXPECT_EQ(v->d_health, row.health) << row.override;
    EXPECT_EQ(v->d_maxHealth, row.health) << row.override;
  }
  // A machine made with an override of 0 lives through its first update.
  v->update(100);
  EXPECT_FALSE(v->isDead());
}

TEST_F(AnimalVadadTest, InvulnerabilityKeepsDamageOffButTheShieldStillFeedsHealth) {
  AnimalVadad* v = machineWith(3, 500, 1000);
  ASSERT_TRUE(v);
  v->brain()->motion->record.ArmourRechargeUnitsPerSecond = 20.0f;
  scratch.writeFile("mechconfig.txt",
                    "Vadad\r\n{\r\n\tUnitsPerMeter\t8\r\n\tEnergyShield\r\n\t{\r\n\t\tEnergyDefaultPoints\t100\r\n"
                    "\t\tEnergyReplenishRate\t10\r\n\t\tEnergyBaseRadius\t40\r\n\t\tPauseReplenishTime\t0\r\n"
                    "\t\tEnergyAlwaysReplenish\t0\r\n\t}\r\n}\r\n");
  // The two -1 arguments keep the block's own values, so the shield starts full at 100 points.
  ASSERT_TRUE(v->d_shield.readSettings(file("mechconfig.txt").c_str(), Vector3(), Matrix3x3(), -1.0f, -1.0f));
  // 50 units away lies well inside the shield's reach of 40 m at 8 units each, 320 units.
  CGenericStaticObject* regenerator = structure(Vector3(0.0f, 50.0f, 0.0f));
  ASSERT_TRUE(regenerator);
  regenerator->regenPlayers = true;
  regenerator->regenerationLeft = CGenericStaticObject::FULL_REGENERATION_MS;

  // The flag reaches the machine through update(), which copies it into d_damageable; setting it
  // without an update would not change how the next hit is taken.
  feLink().Invulnerable = 1;
  v->update(100);
  EXPECT_EQ(v->d_damageable, 0);
  const std::int32_t fed = v->d_health;
  EXPECT_EQ(fed, 502);  // 100 ms at 20 a second
  v->takeHit(300.0f, Vector3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(v->d_health, fed);

  feLink().Invulnerable = 0;
  v->update(100);
  EXPECT_EQ(v->d_damageable, 1);
  v->takeHit(300.0f, Vector3(1.0f, 0.0f, 0.0f));
  // With 502 before the update, 2 are fed and 200 of the 300 pass the shield, which leaves 304.
  EXPECT_EQ(v->d_health, fed + 2 - 200);  // the full shield takes the first 100
  EXPECT_EQ(v->d_shield.getEnergy(), 0.0f);
}

}  // namespace animal_vadad_test
