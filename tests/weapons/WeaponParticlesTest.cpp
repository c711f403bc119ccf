// The particle tables' records: adding effects with their lights, rotations and trail
// points, and clearing them back to the pools.
#include "WeaponFixture.h"

#include "support/TestResourceManager.h"
#include "support/RecordingEffect.h"

namespace weapon_test::weapon_particles_test {
namespace {

using testing_support::AssertCapture;

// Adds an effect-object manager to the weapon fixture. Its ids start at 0x05000000, so
// muzzleflash, registered as number 1, gets the type id 0x05000001, while other names receive ids
// when they are first asked for.
class WeaponParticlesTest : public WeaponTest {
 protected:
  void SetUp() override {
    WeaponTest::SetUp();
    auto* effects = new CTestResourceManager(0x05000000, 64, true);
    effects->addKind("muzzleflash", 1, testing_support::RecordingEffect::factory);
    effects->setRuntimeFactory(testing_support::RecordingEffect::factory);  // other names are learnt
    this->effects = effects;
    ASSERT_TRUE(objects->registerResourceManager(effects));
  }
  CTestResourceManager* effects = nullptr;
  // A light that counts as present. A default LightEffectProperties stands for no light, and the
  // tests pass one or the other to tell lit effects from unlit ones.
  static LightEffectProperties light() {
    LightEffectProperties p;
    p.effects = 1;
    p.range = 40.0f;
    return p;
  }
};

TEST_F(WeaponParticlesTest, EffectsKeepTheirOwnLightsRotationsAndSounds) {
  // Taken before the table adds anything, so the comparison at the end covers the records of the
  // effects and of their lights.
  const std::uint32_t freeBefore = WeaponSystemMemoryManager::ElementManagedMemory->getNumFree();
  WeaponParticles table;
  const LightEffectProperties none;
  ASSERT_TRUE(table.addEffect("muzzleflash", Vector3(1, 0, 0), Vector3(0, 0, 1), 200, light(), nullptr, 0));
  ASSERT_TRUE(table.addEffect("muzzleflash", Vector3(), Vector3(0, 0, 0), 0, none, nullptr, 0));
  ASSERT_TRUE(table.addEffect("smoke", Vector3(), Vector3(1, 0, 0), 0, light(), nullptr, 3));  // learnt by name
  EXPECT_EQ(table.TotalEffects, 3);
  EXPECT_EQ(table.TotalLights, 2);
  // Lights are looked up by the index of their effect, not by their place among the lights: with
  // effects 0 and 2 lit, the second light answers to index 2, and index 1 gives false.
  LightEffectProperties got;
  EXPECT_TRUE(table.getLight(0, &got));
  EXPECT_FLOAT_EQ(got.range, 40.0f);
  EXPECT_FALSE(table.getLight(1, &got));  // effect 1 has no light
  EXPECT_TRUE(table.getLight(2, &got));
  EXPECT_EQ(table.findEffect(0)->effectTypeId, 0x05000001u);
  EXPECT_NE(table.findEffect(2)->effectTypeId, 0x05000001u);
  EXPECT_EQ(table.findEffect(2)->trailPoints, 3u);
  // A zero orientation vector gives the identity; (1, 0, 0) the rotation toward it.
  const Matrix3x3 identity;
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(table.findEffect(1)->rotation.M[i], identity.M[i]);
  // A direction along +X is the forward one, which matches the matrix of three zero angles. The
  // comparison leaves room for rounding in the computed rotation.
  Matrix3x3 forward;
  eulerZYXToMatrix(0.0f, 0.0f, 0.0f, forward);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(table.findEffect(2)->rotation.M[i], forward.M[i], 1e-5f);
  {
    AssertCapture asserts;
    EXPECT_EQ(table.findEffect(3), nullptr);
    EXPECT_TRUE(asserts.sawMessage("Can't find requested particle id"));
    // Too many trail points are reported but do not refuse the effect, so the table now holds a
    // fourth record that clear has to give back.
    EXPECT_TRUE(table.addEffect("muzzleflash", Vector3(), Vector3(0, 0, 1), 0, none, nullptr, 8));
    EXPECT_TRUE(asserts.sawMessage("Too many trail points specified"));
  }
  // A name the effect-object manager cannot learn is refused.
  effects->setRuntimeFactory(nullptr);
  // The refused effect must leave nothing behind: the pool's free count is compared after the
  // clear below, and a lost record would show there.
  EXPECT_FALSE(table.addEffect("nosuch", Vector3(), Vector3(0, 0, 1), 0, none, nullptr, 0));
  table.clear();
  EXPECT_EQ(table.TotalEffects, 0);
  EXPECT_EQ(table.TotalLights, 0);
  EXPECT_EQ(WeaponSystemMemoryManager::ElementManagedMemory->getNumFree(), freeBefore);
}

TEST_F(WeaponParticlesTest, AFullTableRefusesTheNineteenthEffect) {
  WeaponParticles table;
  const LightEffectProperties none;
  for (int i = 0; i < MAX_WEAPON_PARTICLES; ++i)
    ASSERT_TRUE(table.addEffect("muzzleflash", Vector3(), Vector3(0, 0, 1), 0, none, nullptr, 0)) << i;
  // The capture starts after the table is full, so what it sees comes from the one add too many.
  // The count must stay at the maximum, as the refused effect takes no place.
  AssertCapture asserts;
  EXPECT_FALSE(table.addEffect("muzzleflash", Vector3(), Vector3(0, 0, 1), 0, none, nullptr, 0));
  EXPECT_TRUE(asserts.sawExpression("this->TotalEffects < MAX_WEAPON_PARTICLES"));
  EXPECT_EQ(table.TotalEffects, MAX_WEAPON_PARTICLES);
}

}  // namespace
}  // namespace weapon_test::weapon_particles_test
