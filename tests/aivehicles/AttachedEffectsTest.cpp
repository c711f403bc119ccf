// A unit's attached effects: a scripted run against a Python timeline of the same script,
// and the definition faults the record mends.
#include "VehicleFixture.h"

#include "GameObjects/GameEffect.h"
#include "support/TestResourceManager.h"
#include "ai/AttachedEffects.h"
#include "weapons/WeaponElement.h"
#include "ai/AnimalTypes.h"

#include <fstream>
#include <sstream>

namespace vehicle_fixture::attached_effects_test {
namespace {

using testing_support::AssertCapture;

// The scripted run counts its slots up from here, one for each unit line; the other tests use this
// slot and, where they need a second definition, the next one.
constexpr std::uint32_t UNIT_SLOT = 5;

// Effect objects without an effect manager behind them: they start without a live effect.
CResource* blankEffect(std::uint32_t) { return new CParticleSystemEffect(nullptr); }

// A weapon element whose damage record carries an incendiary value.
class IncendiaryElement : public WeaponElement {
 public:
  explicit IncendiaryElement(float incendiary) : incendiary(incendiary) {}
  // The record is reset before the value is set, so the incendiary amount is the only thing that
  // differs between two of these elements.
  bool getDamageRecord(DamageRecord* out) override {
    *out = DamageRecord{};
    out->Incendiary = incendiary;
    return true;
  }
  float incendiary;
};

class AttachedEffectsTest : public VehicleWorld {
 protected:
  void registerMoreManagers() override {
    auto* effects = new CTestResourceManager(TAttachedEffects::EFFECT_MANAGER_ID, 4096, false);
    effects->setRuntimeFactory(blankEffect);
    ASSERT_TRUE(objects->registerResourceManager(effects));
  }
  void SetUp() override {
    VehicleWorld::SetUp();
    getProjData()->gameTime = 10000;
  }

  // Fills entry i of the slot's definition in place. A threshold of 1.0 lets an effect run even at
  // full health, so tests that don't care about damage can ignore it. The count goes up on every
  // call, so name each entry once, and do it before make(), which builds the unit's record from
  // the definition.
  TAttachedEffectDef& entry(std::uint32_t slot, std::int32_t i, const char* name) {
    TAttachedEffectDef& e = mgr->d_def.d_animalDef[slot].aiDef.d_attachedEffects[i];
    std::snprintf(e.d_name, sizeof e.d_name, "%s", name);
    e.d_activateOnHealth = 1.0f;
    ++mgr->d_def.d_animalDef[slot].aiDef.d_numAttachedEffects;
    return e;
  }
  // Two characters per table entry: the on flag, then whether an effect object is held. "10" is an
  // entry switched on without an object, "11" one with it, and "--" an entry without a name.
  static std::string state(const TAttachedEffects& effects) {
    std::string s;
    for (std::int32_t i = 0; i < TAttachedEffects::MAX_EFFECTS; ++i)
      s += effects.isNamed(i) ? std::to_string(effects.d_effects[i].on) + (effects.d_effects[i].d_pEffect ? "1" : "0")
                              : "--";
    return s;
  }
};

TEST_F(AttachedEffectsTest, AScriptedRunFollowsTheTimeline) {
#ifndef QUARNEL_AIVEHICLES_PYTHON
  GTEST_SKIP() << "no Python";
#else
  const std::string script = std::string(QUARNEL_AIVEHICLES_TEST_DIR) + "/attached_timeline.txt";
  const std::string command =
      std::string(QUARNEL_AIVEHICLES_PYTHON) + " " + QUARNEL_AIVEHICLES_TEST_DIR + "/attached_timeline.py " + script;
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::vector<std::string> expected;
  // A model line must fit in this buffer with its newline; a longer one would be split into two
  // expected entries and shift all that follow.
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) expected.emplace_back(line, std::strcspn(line, "\n"));
  // The output has been read to its end by now, so a non-zero result means the model itself
  // failed, which is reported here and not as a timeline mismatch.
  ASSERT_EQ(pclose(pipe), 0);

  std::vector<std::string> actual;
  std::ifstream in(script);
  std::string text;
  // One below the first slot, because each unit line increments before it defines; unitNumber
  // starts at -1 for the same reason.
  std::uint32_t slot = UNIT_SLOT - 1;
  int unitNumber = -1, step = 0;
  CAnimal* unit = nullptr;
  std::int32_t maxHealth = 0;
  while (std::getline(in, text)) {
    std::istringstream words(text);
    std::string kind;
    words >> kind;
    if (kind == "unit") {
      words >> maxHealth;
      define(++slot, ANIMAL_LANDVEHICLE_EF);
      // The unit is not made yet: the def lines that follow still have to fill its definition, so
      // the first step line makes it.
      unit = nullptr;
      ++unitNumber;
      step = 0;
    } else if (kind == "def") {
      int i = 0, moving = 0, stopped = 0, pulse = 0, fire = 0, mn = 0, mx = 0;
      float health = 1.0f;
      std::string name, replace;
      words >> i >> name >> moving >> stopped >> pulse >> fire >> mn >> mx >> health >> replace;
      TAttachedEffectDef& e = entry(slot, i, name.c_str());
      e.d_onWhenMoving = moving;
      e.d_onWhenStopped = stopped;
      e.d_pulse = pulse;
      e.d_fireDamage = fire;
      e.d_minPulseDelay = mn;
      e.d_maxPulseDelay = mx;
      e.d_activateOnHealth = health;
      // The fields are split on whitespace and cannot be empty, so the script writes "-" for an
      // entry without replacements.
      if (replace != "-") std::snprintf(e.d_replacement, sizeof e.d_replacement, "%s", replace.c_str());
    } else if (kind == "step") {
      if (!unit) {
        unit = make(slot);
        ASSERT_TRUE(unit && unit->d_pAttachedEffects);
        unit->d_maxHealth = unit->d_health = maxHealth;
      }
      std::uint32_t ms = 0;
      int moving = 0, drawn = 0, health = 0;
      std::uint32_t ignite = 0;
      words >> ms >> moving >> drawn >> health >> ignite;
      // The clock moves before the update, so the effects see the time at the end of the step.
      getProjData()->gameTime += ms;
      // A negative health in the script leaves the unit's health as the earlier steps left it.
      if (health >= 0) unit->d_health = health;
      TAttachedEffects& effects = *unit->d_pAttachedEffects;
      // The fire is set directly with the script's duration, since onHit may take several hits to
      // light it and picks its own end time.
      if (ignite) {
        effects.d_onFire = 1;
        effects.d_fireEndTime = getProjData()->getTime() + ignite;
      }
      effects.update(moving != 0, 0, drawn != 0);
      // Health is read after the update, so whatever the update does to it is compared as well.
      actual.push_back(std::to_string(unitNumber) + " " + std::to_string(step++) + " " +
                       std::to_string(unit->d_health) + " " + state(effects));
    }
  }
  EXPECT_EQ(actual, expected);
#endif
}

TEST_F(AttachedEffectsTest, ADefinitionWithoutNamedEntriesGetsNoRecord) {
  define(UNIT_SLOT, ANIMAL_LANDVEHICLE_EF);
  CAnimal* plain = make(UNIT_SLOT);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->d_pAttachedEffects, nullptr);
  define(UNIT_SLOT + 1, ANIMAL_LANDVEHICLE_EF);
  entry(UNIT_SLOT + 1, 2, "smoke");
  CAnimal* smoky = make(UNIT_SLOT + 1);
  ASSERT_TRUE(smoky && smoky->d_pAttachedEffects);
  // Making the unit builds the record but switches nothing on; that is left to update.
  EXPECT_FALSE(smoky->d_pAttachedEffects->d_effects[2].on);
  smoky->d_pAttachedEffects->update(false, 0, true);  // neither switch: on from the first frame
  EXPECT_TRUE(smoky->d_pAttachedEffects->d_effects[2].on);
}

TEST_F(AttachedEffectsTest, ReplacementIndexesOutsideTheTableAreDroppedAndReversedPulseBoundsUseTheMinimum) {
  define(UNIT_SLOT, ANIMAL_LANDVEHICLE_EF);
  TAttachedEffectDef& lamp = entry(UNIT_SLOT, 0, "lamp");
  // Of the three indexes only 1 lies inside the table, so a single replacement remains.
  std::snprintf(lamp.d_replacement, sizeof lamp.d_replacement, "%s", "7,1,-2");
  lamp.d_onWhenMoving = lamp.d_onWhenStopped = 1;
  TAttachedEffectDef& beacon = entry(UNIT_SLOT, 1, "beacon");
  beacon.d_pulse = 1;
  beacon.d_minPulseDelay = 700;
  beacon.d_maxPulseDelay = 300;
  TAttachedEffectDef& trail = entry(UNIT_SLOT, 2, "trail");
  std::snprintf(trail.d_pointTrail, sizeof trail.d_pointTrail, "%s", "1,2,3,4,5");  // not whole points
  std::snprintf(trail.d_offset, sizeof trail.d_offset, "%s", "10,20,30");
  std::snprintf(trail.d_orientation, sizeof trail.d_orientation, "%s", "90,0,180");
  // The capture has to exist before make(), because the asserts checked below are raised while the
  // record is built.
  AssertCapture asserts;
  CAnimal* unit = make(UNIT_SLOT);
  ASSERT_TRUE(unit && unit->d_pAttachedEffects);
  const TAttachedEffects& effects = *unit->d_pAttachedEffects;
  EXPECT_EQ(effects.d_effects[0].numReplacements, 1u);
  EXPECT_EQ(effects.d_effects[0].replaceList[0], 1);
  EXPECT_TRUE(effects.d_effects[1].keepOff);
  // With 700 as minimum and 300 as maximum, the interval comes out as the minimum plus one.
  EXPECT_EQ(effects.d_effects[1].pulseInterval, 701u);
  EXPECT_TRUE(asserts.sawExpression("d_pDefs[i].maxPulseDelay >= d_pDefs[i].minPulseDelay"));
  EXPECT_EQ(effects.d_effects[2].numTrailPoints, 0u);
  EXPECT_TRUE(asserts.sawExpression(
      "worked && numFloats<=(TAttachedEffects::MAX_TRAIL_VECS*3) && (numFloats%3)==0"));
  EXPECT_FLOAT_EQ(effects.d_effects[2].offset.z, 30.0f);
  // The definition gives degrees and the record holds radians: 90 becomes half pi, 180 becomes pi.
  EXPECT_NEAR(effects.d_effects[2].angles.x, 1.5707963f, 1e-6f);
  EXPECT_NEAR(effects.d_effects[2].angles.z, 3.1415927f, 1e-6f);
}

TEST_F(AttachedEffectsTest, OnlyIncendiaryHitsOnAUnitWithFlamesSetItOnFire) {
  define(UNIT_SLOT, ANIMAL_LANDVEHICLE_EF);
  entry(UNIT_SLOT, 0, "flames").d_fireDamage = 5;
  CAnimal* unit = make(UNIT_SLOT);
  ASSERT_TRUE(unit && unit->d_pAttachedEffects);
  TAttachedEffects& effects = *unit->d_pAttachedEffects;
  IncendiaryElement plain(0.0f), incendiary(2.0f);
  // One hit without fire would prove little, as even an incendiary hit may fail to ignite; hence
  // the many repeats.
  for (int i = 0; i < 200; ++i) effects.onHit(&plain);
  EXPECT_FALSE(effects.d_onFire);
  int hits = 0;
  // The limit makes a unit that never catches fire fail the assertion below instead of looping
  // forever.
  while (!effects.d_onFire && hits < 1000) {
    effects.onHit(&incendiary);
    ++hits;
  }
  ASSERT_TRUE(effects.d_onFire);
  EXPECT_TRUE(unit->getBrain()->d_pWorldState->d_onFire);
  // The clock has not moved since the igniting hit, so the burn time can be bounded from now: 1000
  // to 4999.
  const std::uint32_t now = getProjData()->getTime();
  EXPECT_GE(effects.d_fireEndTime, now + 1000);
  EXPECT_LE(effects.d_fireEndTime, now + 4999);
}

// The smoke of a damaged unit rises whether or not the last pass drew it: the draw is not
// the logic step's to read, and a unit out of view still smokes when the player turns to it.
TEST_F(AttachedEffectsTest, AUnitsEffectsStartWhetherOrNotItWasDrawn) {
  define(UNIT_SLOT, ANIMAL_LANDVEHICLE_EF);
  entry(UNIT_SLOT, 0, "smoke").d_activateOnHealth = 0.5f;
  entry(UNIT_SLOT, 1, "exhaust").d_onWhenStopped = 1;
  CAnimal* unit = make(UNIT_SLOT);
  ASSERT_TRUE(unit && unit->d_pAttachedEffects && unit->motion());
  // A quarter of full health is under the smoke's threshold of one half, while the exhaust needs
  // only a standing unit.
  unit->d_health = unit->d_maxHealth / 4;
  // The undrawn pass comes first, on the same unit, so the effects have to start without having
  // been drawn.
  for (bool drawn : {false, true}) {
    SCOPED_TRACE(drawn ? "drawn" : "not drawn");
    unit->motion()->getStatus()->drawn = drawn ? 1 : 0;
    unit->animate(33);
    // The first four characters cover entries 0 and 1, each switched on and holding its effect
    // object.
    EXPECT_EQ(state(*unit->d_pAttachedEffects).substr(0, 4), "1111");
  }
}

}  // namespace
}  // namespace vehicle_fixture::attached_effects_test
