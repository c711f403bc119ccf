// The energy shield: its settings, damage through it, the pause before it refills, the
// regenerators of each team and the plane mode in which it rests.
#include "VadadWeaponsFixture.h"

#include "Fenwold/vadad/weapons/EnergyShield.h"
#include "support/AssertCapture.h"
#include "utility/Log.h"

#include <cstdlib>

namespace energy_shield_test {

using namespace vadad_weapons_test;
using testing_support::AssertCapture;

// The tests take a shield through its three stages: readSettings fills it from a configuration
// file, absorbDamage lowers its energy and starts the pause, and updateArmourEnergy refills it as
// time passes. The last one needs the handle of the owning machine, because team and move mode
// decide whether a nearby structure may feed the shield. Its answer tells whether a regenerator
// fed the shield in that step, not whether the energy rose. Structures are found through the
// fixture's tree, whose query count shows if a search took place at all.
class EnergyShieldTest : public VadadWeaponsTest {
 protected:
  // A mech configuration file with an EnergyShield block of these values.
  std::string config(float points, float rate, std::int32_t pause, std::int32_t always, float radius = 40.0f) {
    const std::string text = "Vadad\r\n{\r\n\tUnitsPerMeter\t8\r\n\tEnergyShield\r\n\t{\r\n\t\tEnergyDefaultPoints\t" +
                             std::to_string(points) + "\r\n\t\tEnergyReplenishRate\t" + std::to_string(rate) +
                             "\r\n\t\tEnergyBaseRadius\t" + std::to_string(radius) + "\r\n\t\tPauseReplenishTime\t" +
                             std::to_string(pause) + "\r\n\t\tEnergyAlwaysReplenish\t" + std::to_string(always) +
                             "\r\n\t}\r\n}\r\n";
    // The same file name is used for each call, so a returned path holds only the latest settings
    // and must be read before the next call.
    scratch.writeFile("mechconfig.txt", text);
    return file("mechconfig.txt");
  }
  bool setUpShield(CEnergyShield& shield, float points, float rate, std::int32_t pause, std::int32_t always) {
    // The negative override values leave the points and rate of the block in force.
    return shield.readSettings(config(points, rate, pause, always).c_str(), Vector3(), Matrix3x3(), -1.0f, -1.0f);
  }
  static std::uint32_t handleOf(CGameObject* o) { return o->getResourceHandle(); }
};

TEST_F(EnergyShieldTest, SettingsScaleTheRadiusAndOverridesReplaceTheBlock) {
  CEnergyShield shield;
  EXPECT_EQ(shield.pauseReplenishTime, 1000);
  ASSERT_TRUE(setUpShield(shield, 500.0f, 25.0f, 3000, 1));
  EXPECT_EQ(shield.getEnergy(), 500.0f);
  EXPECT_EQ(shield.getMaxEnergy(), 500.0f);
  // 40 m at 8 units per meter.
  EXPECT_EQ(shield.radius, 320.0f);
  EXPECT_EQ(shield.pauseReplenishTime, 3000);
  EXPECT_EQ(shield.alwaysReplenish, 1);
  EXPECT_EQ(shield.effect, 0u);

  ASSERT_TRUE(shield.readSettings(config(500.0f, 25.0f, 3000, 1).c_str(), Vector3(), Matrix3x3(), 80.0f, 0.0f));
  // An override of zero or more wins over the block: 80 replaces the 500 points.
  EXPECT_EQ(shield.getEnergy(), 80.0f);

  // A file without an EnergyShield block is still read successfully and leaves a shield with no
  // energy and no reach.
  scratch.writeFile("bare.txt", "Vadad\r\n{\r\n\tUnitsPerMeter\t8\r\n}\r\n");
  CEnergyShield bare;
  ASSERT_TRUE(bare.readSettings(file("bare.txt").c_str(), Vector3(), Matrix3x3(), -1.0f, -1.0f));
  EXPECT_EQ(bare.getEnergy(), 0.0f);
  EXPECT_EQ(bare.alwaysReplenish, 0);
  EXPECT_EQ(bare.radius, 0.0f);

  // Opened before the read so that the report about the missing file is caught here.
  AssertCapture capture;
  CEnergyShield missing;
  EXPECT_FALSE(missing.readSettings(file("none.txt").c_str(), Vector3(), Matrix3x3(), -1.0f, -1.0f));
  EXPECT_TRUE(capture.count() >= 1u);
}

TEST_F(EnergyShieldTest, DamageGoesThroughOnlyWhatTheShieldCannotHold) {
  struct Case {
    const char* what;
    float energy, damage;
    bool bypass;
    float through, left;
    bool broken;
  };
  // What goes through is the damage beyond the energy, as with 30 on 20 leaving 10. A shield that
  // ends at exactly 0 counts as broken, and so does one that is bypassed, although its 20 points
  // stay untouched.
  const Case cases[] = {
      {"more than the shield", 20.0f, 30.0f, false, 10.0f, 0.0f, true},
      {"less than the shield", 20.0f, 10.0f, false, 0.0f, 10.0f, false},
      {"exactly the shield", 20.0f, 20.0f, false, 0.0f, 0.0f, true},
      {"an empty shield", 0.0f, 5.0f, false, 5.0f, 0.0f, true},
      {"bypassing", 20.0f, 10.0f, true, 10.0f, 20.0f, true},
      {"no damage", 20.0f, 0.0f, false, 0.0f, 20.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CEnergyShield shield;
    // The block gives 100 points, and the override sets each case's starting energy in their
    // place.
    shield.readSettings(config(100.0f, 0.0f, 1000, 1).c_str(), Vector3(), Matrix3x3(), c.energy, -1.0f);
    EXPECT_EQ(shield.absorbDamage(c.damage, c.bypass), c.through);
    EXPECT_EQ(shield.getEnergy(), c.left);
    EXPECT_EQ(shield.brokenThisHit, c.broken ? 1 : 0);
    // Whether a hit is shown depends on the damage alone, so a bypassing hit and one on an empty
    // shield are shown as well.
    EXPECT_EQ(shield.hitShown, c.damage > 0.0f ? 1 : 0);
  }
}

TEST_F(EnergyShieldTest, TheTraceLineGivesTheDamageAndWhatWentThrough) {
  CEnergyShield shield;
  shield.readSettings(config(100.0f, 0.0f, 1000, 1).c_str(), Vector3(), Matrix3x3(), 20.0f, -1.0f);
  // The log must go to memory before the hit, or there would be nothing to search afterwards. The
  // variable is set around that single call only, so that tracing doesn't spill into other tests.
  keepLogInMemory(true);
  setenv("QUARNEL_TRACE", "1", 1);
  shield.absorbDamage(30.0f, false);
  unsetenv("QUARNEL_TRACE");
  // Copied out first, because the reset that follows discards the log.
  const std::string log = memoryLogContents();
  resetLog();
  EXPECT_NE(log.find("trace: damage 30 through 10"), std::string::npos) << log;
}

TEST_F(EnergyShieldTest, TheShieldRefillsAtItsRateOnlyAfterThePause) {
  AnimalVadad* vadad = machine();
  ASSERT_TRUE(vadad);
  CEnergyShield shield;
  ASSERT_TRUE(setUpShield(shield, 100.0f, 10.0f, 1000, 1));
  EXPECT_EQ(shield.absorbDamage(50.0f, false), 0.0f);
  // 100 ms steps: ten steps inside the pause, then 1 point (10 per second) per step.
  float expected = 50.0f;
  for (int step = 1; step <= 15; ++step) {
    // The answer stays false even in the steps that refill, since here the shield recovers by
    // itself and not from a regenerator.
    EXPECT_FALSE(shield.updateArmourEnergy(100, handleOf(vadad), Vector3(), false));
    // The tenth step completes the 1000 ms but adds nothing yet; the eleventh is the first to add,
    // and the fifteenth ends at 55.
    if (step > 10) expected += 1.0f;
    EXPECT_FLOAT_EQ(shield.getEnergy(), expected) << "step " << step;
    // A hit stays shown for 200 ms.
    EXPECT_EQ(shield.hitShown, step <= 2 ? 1 : 0) << "step " << step;
  }
}

TEST_F(EnergyShieldTest, WithoutAlwaysReplenishOnlyARegeneratorRefillsEvenRightAfterAHit) {
  AnimalVadad* vadad = machine();
  ASSERT_TRUE(vadad);
  CEnergyShield shield;
  ASSERT_TRUE(setUpShield(shield, 100.0f, 10.0f, 1000, 0));
  shield.absorbDamage(50.0f, false);
  // Two seconds are twice the pause, so the energy staying at 50 is due to the setting and not to
  // waiting.
  for (int step = 0; step < 20; ++step) EXPECT_FALSE(shield.updateArmourEnergy(100, handleOf(vadad), Vector3(), false));
  EXPECT_EQ(shield.getEnergy(), 50.0f);

  CGenericStaticObject* regenerator = structure(Vector3(100.0f, 0.0f, 0.0f));
  ASSERT_TRUE(regenerator);
  regenerator->regenPlayers = true;
  // Enough for two full steps and half of a third: 150, 50, then 0 and not below. The last step
  // still feeds a whole point, which brings the energy to 43.
  regenerator->regenerationLeft = 250;
  // A fresh hit starts the pause again just before the feeding step, to show that a regenerator
  // doesn't wait for it.
  shield.absorbDamage(10.0f, false);
  EXPECT_EQ(shield.getEnergy(), 40.0f);
  EXPECT_TRUE(shield.updateArmourEnergy(100, handleOf(vadad), Vector3(), false));
  EXPECT_FLOAT_EQ(shield.getEnergy(), 41.0f);
  EXPECT_EQ(shield.regenerator, regenerator);
  EXPECT_EQ(regenerator->regenerationLeft, 150);
  EXPECT_TRUE(shield.updateArmourEnergy(100, handleOf(vadad), Vector3(), false));
  EXPECT_TRUE(shield.updateArmourEnergy(100, handleOf(vadad), Vector3(), false));
  EXPECT_EQ(regenerator->regenerationLeft, 0);
  // A spent regenerator feeds nothing.
  EXPECT_FALSE(shield.updateArmourEnergy(100, handleOf(vadad), Vector3(), false));
  EXPECT_FLOAT_EQ(shield.getEnergy(), 43.0f);
}

TEST_F(EnergyShieldTest, EachTeamUsesOnlyTheRegeneratorsMeantForIt) {
  struct Case {
    std::int32_t team;
    bool players, team1, team0;
    bool fed;
  };
  // As the rows show, the players flag feeds team 3 but not 4, the team 1 flag feeds team 1, and
  // the team 0 flag feeds 0, 1 and 3. Teams 2 and 4 get nothing even with all flags set.
  const Case cases[] = {
      {0, false, false, true, true},  {0, true, true, false, false}, {1, false, false, true, true},
      {1, false, true, false, true},  {1, true, false, false, false}, {3, true, false, false, true},
      {3, false, false, true, true},  {4, true, true, true, false},  {2, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("team " + std::to_string(c.team) + " flags " + std::to_string(c.players) + std::to_string(c.team1) +
                 std::to_string(c.team0));
    // Drops the structures of earlier rows, which could otherwise feed this row's machine.
    tree.near.clear();
    AnimalVadad* vadad = machine(c.team);
    CGenericStaticObject* regenerator = structure(Vector3(0.0f, 50.0f, 0.0f));
    ASSERT_TRUE(vadad && regenerator);
    regenerator->regenPlayers = c.players;
    regenerator->regenTeam1 = c.team1;
    regenerator->regenTeam0 = c.team0;
    regenerator->regenerationLeft = CGenericStaticObject::FULL_REGENERATION_MS;
    CEnergyShield shield;
    ASSERT_TRUE(setUpShield(shield, 100.0f, 10.0f, 1000, 1));
    // The shield is full here, so the answer shows that a regenerator was accepted even where no
    // energy can be gained.
    EXPECT_EQ(shield.updateArmourEnergy(100, handleOf(vadad), Vector3(), false), c.fed);
  }
}

TEST_F(EnergyShieldTest, OutOfReachPlaneModeOrAMissingOwnerChangeNothing) {
  CGenericStaticObject* regenerator = structure(Vector3(0.0f, 400.0f, 0.0f));
  ASSERT_TRUE(regenerator);
  regenerator->regenPlayers = true;
  regenerator->regenerationLeft = 1000;
  AnimalVadad* vadad = machine(3);
  CEnergyShield shield;
  ASSERT_TRUE(setUpShield(shield, 100.0f, 10.0f, 0, 0));
  shield.absorbDamage(50.0f, false);
  // 400 units away is beyond 40 m of 8 units.
  EXPECT_FALSE(shield.updateArmourEnergy(100, handleOf(vadad), Vector3(), false));
  // 300 units is within the reach of 320, so from here on only the move mode can keep the shield
  // from being fed.
  regenerator->d_transform.position = Vector3(0.0f, 300.0f, 0.0f);
  vadad->brain()->setMoveMode(3);
  const int queries = tree.queries;
  EXPECT_FALSE(shield.updateArmourEnergy(100, handleOf(vadad), Vector3(), false));
  // The mode is tested before the search, so resting costs no tree query and uses up none of the
  // regenerator's time.
  EXPECT_EQ(tree.queries, queries);
  EXPECT_EQ(shield.getEnergy(), 50.0f);
  EXPECT_EQ(regenerator->regenerationLeft, 1000);

  AssertCapture capture;
  // No object has this handle; the failure is reported and the call ends before any search.
  EXPECT_FALSE(shield.updateArmourEnergy(100, 0x02000777, Vector3(), false));
  EXPECT_TRUE(capture.sawMessage("Update Armour Energy failed to acquire vadad resource"));
  EXPECT_EQ(tree.queries, queries);
  // Leaving the mode is the only change, and the same regenerator feeds at once, which proves that
  // the mode was the obstacle.
  vadad->brain()->setMoveMode(0);
  EXPECT_TRUE(shield.updateArmourEnergy(100, handleOf(vadad), Vector3(), false));
}

}  // namespace energy_shield_test
