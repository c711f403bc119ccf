// The Grisk meter: thresholds from the weapons file, filling and spending within them with
// the state following, firing only in its firing state, and the report of a file without
// its effects.
#include "VadadWeaponsFixture.h"

#include "Fenwold/vadad/weapons/GriskMeter.h"
#include "support/AssertCapture.h"

namespace grisk_meter_test {

using namespace vadad_weapons_test;
using testing_support::AssertCapture;

class GriskMeterTest : public VadadWeaponsTest {
 protected:
  void SetUp() override {
    VadadWeaponsTest::SetUp();
    if (!writeListFiles()) GTEST_SKIP() << "no Python to write the block files";
  }
};

TEST_F(GriskMeterTest, BlockSizesSumToThresholdsThatBoundTheValue) {
  CGriskMeter meter;
  {
    // No effect manager in this world: the three effects are reported, the sizes still read.
    AssertCapture capture;
    ASSERT_TRUE(meter.readSettings(file("weapons.txt").c_str()));
  }
  EXPECT_EQ(meter.thresholds[0], 100);
  EXPECT_EQ(meter.thresholds[1], 150);
  EXPECT_EQ(meter.thresholds[2], 175);
  EXPECT_EQ(meter.maximum(), 175);

  // The state is the block being filled: the weapons are live from the second threshold on.
  struct Step {
    bool add;
    std::int32_t amount;
    std::int32_t value, state;
  };
  const Step steps[] = {{true, 500, 175, 2}, {false, 25, 150, 2}, {false, 1, 149, 1}, {false, 49, 100, 1},
                        {false, 1, 99, 0},   {false, 1000, 0, 0}, {true, 30, 30, 0},  {true, 0, 30, 0}};
  for (const Step& s : steps) {
    if (s.add)
      meter.add(s.amount);
    else
      meter.subtract(s.amount);
    EXPECT_EQ(meter.value, s.value) << (s.add ? "add " : "subtract ") << s.amount;
    EXPECT_EQ(meter.state, s.state) << "at " << s.value;
  }
  AssertCapture capture;
  meter.add(-5);
  meter.subtract(-5);
  EXPECT_EQ(capture.count(), 2u);
  EXPECT_TRUE(capture.sawExpression("val >=0"));
  EXPECT_EQ(meter.value, 30);
}

TEST_F(GriskMeterTest, AFileWithoutEffectsReportsOnceAndAMissingSizeAddsNothing) {
  CGriskMeter meter;
  meter.thresholds[1] = 7;
  AssertCapture capture;
  ASSERT_TRUE(meter.readSettings(file("grisk_plain.txt").c_str()));
  EXPECT_EQ(capture.count(), 1u);
  EXPECT_TRUE(capture.sawExpression("numok == MAX_STATES"));
  EXPECT_EQ(meter.thresholds[0], 100);
  EXPECT_EQ(meter.thresholds[1], 7);
  EXPECT_EQ(meter.thresholds[2], 125);
  for (std::uint32_t effect : meter.stateEffects) EXPECT_EQ(effect, 0u);

  // A meter read from nothing has no maximum: whatever it is given, it never fires.
  CGriskMeter empty;
  empty.add(1000);
  EXPECT_EQ(empty.value, 0);
  EXPECT_EQ(empty.state, 0);

  capture.clear();
  EXPECT_FALSE(meter.readSettings(file("nothing.txt").c_str()));
  EXPECT_TRUE(capture.count() >= 1u);
}

TEST_F(GriskMeterTest, WeaponsFireOnlyInTheFiringState) {
  CGriskMeter meter;
  ASSERT_TRUE(meter.loadWeapons(file("weapons.txt").c_str(), fakeCreation()));
  ASSERT_EQ(meter.weapons.count, 2);
  EXPECT_STREQ(meter.weapons.weapons[1]->name, "h.txt");
  const Vector3 launch(0.0f, 0.0f, 10.0f), target(100.0f, 0.0f, 10.0f);
  for (std::int32_t state : {0, 1, 3}) {
    meter.state = state;
    EXPECT_FALSE(meter.fire(1, launch, target, 0.0f, 0.0f)) << "state " << state;
    EXPECT_EQ(meter.weapons.current, 0);
  }
  meter.state = CGriskMeter::FIRING_STATE;
  const std::int32_t shots = meter.weapons.weapons[1]->elements[0]->shotsLeft;
  EXPECT_TRUE(meter.fire(1, launch, target, 0.0f, 0.0f));
  EXPECT_EQ(meter.weapons.current, 1);
  meter.weapons.weapons[1]->update(16);
  EXPECT_LT(meter.weapons.weapons[1]->elements[0]->shotsLeft, shots);

  AssertCapture capture;
  EXPECT_FALSE(meter.fire(2, launch, target, 0.0f, 0.0f));
  EXPECT_TRUE(capture.sawExpression("i< NumberOfWeapons"));
  EXPECT_EQ(meter.weapons.current, 1);

  ASSERT_TRUE(meter.reloadWeapons(file("weapons.txt").c_str(), fakeCreation()));
  EXPECT_EQ(refilled(), (std::vector<std::string>{"g.txt->g.txt", "h.txt->h.txt"}));
  meter.release();
  EXPECT_EQ(meter.weapons.count, 0);
}

}  // namespace grisk_meter_test
