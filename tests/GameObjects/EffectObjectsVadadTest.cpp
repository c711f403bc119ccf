// The player machine's particle registry on real effect objects: definitions by name, the
// fixed live slots of each identifier, and stopping that lets an effect play out.
#include "EffectObjectsFixture.h"

#include "Fenwold/vadad/VadadParticles.h"
#include "utility/blockFile.h"

namespace effect_objects_vadad_test {

using testing_support::AssertCapture;

TEST_F(EffectObjectsTest, VadadParticlesStartEachSlotOnceAndStopLetsThemPlayOut) {
  make();
  AssertCapture asserts;
  {
    CVadadParticles particles;
    EXPECT_TRUE(particles.define("spark", CVadadParticles::KIND_TRAIL, CVadadParticles::JET_VAPOUR_TRAIL));
    EXPECT_TRUE(particles.define("smoke", CVadadParticles::KIND_POINT, 4));
    EXPECT_EQ(particles.NumDefinitions, 2);
    particles.attachments[1].points[0] = Vector3(100, 0, 0);
    particles.attachments[2].points[0] = Vector3(100, 5, 0);

    const std::uint32_t before = liveEffects();
    particles.start(CVadadParticles::JET_VAPOUR_TRAIL);
    EXPECT_EQ(liveEffects(), before + 2);  // the two wing-tip slots
    const std::uint32_t first = particles.liveSlots[1];
    EXPECT_NE(first, 0u);
    EXPECT_NE(particles.liveSlots[2], 0u);
    // Started again while running: no second trail.
    particles.start(CVadadParticles::JET_VAPOUR_TRAIL);
    EXPECT_EQ(liveEffects(), before + 2);
    EXPECT_EQ(particles.liveSlots[1], first);
    EXPECT_TRUE(particles.isRunning(CVadadParticles::JET_VAPOUR_TRAIL));

    // Damage smoke fills its one slot; identifier 1 has no definition and starts nothing.
    particles.start(4);
    EXPECT_EQ(liveEffects(), before + 3);
    EXPECT_NE(particles.liveSlots[7], 0u);
    EXPECT_EQ(particles.liveSlots[8], 0u);
    // Stopping the medium smoke leaves the small one burning.
    particles.stop(5);
    EXPECT_NE(particles.liveSlots[7], 0u);
    particles.start(1);
    EXPECT_EQ(liveEffects(), before + 3);
    EXPECT_EQ(particles.liveSlots[3], 0u);

    particles.stop(CVadadParticles::JET_VAPOUR_TRAIL);
    EXPECT_EQ(particles.liveSlots[1], 0u);
    EXPECT_EQ(particles.liveSlots[2], 0u);
    EXPECT_FALSE(particles.isRunning(CVadadParticles::JET_VAPOUR_TRAIL));
  }  // the registry gives up the smoke slots as it goes
  // The stub effect has no emitter to switch back on; it says so, and nothing else is reported.
  std::size_t other = 0;
  for (const auto& f : asserts.failures())
    other += f.message.find("sphere.rsm") == std::string::npos && f.message.find("unpause emitter") == std::string::npos;
  EXPECT_EQ(other, 0u);
}

TEST_F(EffectObjectsTest, VadadParticlesRefuseIdsBeyondTheirRecordsAndReportUnknownNames) {
  make();
  AssertCapture asserts;
  CVadadParticles particles;
  EXPECT_FALSE(particles.define("spark", CVadadParticles::KIND_POINT, 13));
  EXPECT_TRUE(asserts.sawExpression("id < MAX_VADAD_PARTICLES"));
  asserts.clear();
  EXPECT_FALSE(particles.define("ghost", CVadadParticles::KIND_POINT, 5));
  EXPECT_TRUE(asserts.sawMessage("Failed to create particle ghost"));
  EXPECT_EQ(particles.definitions[5].typeId, -1);
  particles.start(5);  // nothing defined: nothing started
  EXPECT_EQ(particles.liveSlots[7], 0u);

  // The block names every definition; a key it lacks is reported with its file.
  asserts.clear();
  CBlock block("VadadParticleEffects");
  for (const char* key : {"JetVapourTrail", "JetBoost", "JetDeathTrail", "MechSmallDamage", "MechMediumDamage",
                          "MechLargeDamage", "JetSmallDamage", "JetMediumDamage"})
    block.addString(key, "smoke");
  CVadadParticles fromBlock;
  EXPECT_EQ(fromBlock.defineFromBlock(&block, "data\\mechconfig.txt"), 11);
  EXPECT_TRUE(asserts.sawMessage("Missing particle JetLargeDamage in VadadParticleEffects (data\\mechconfig.txt)"));
  EXPECT_EQ(fromBlock.definitions[10].kind, CVadadParticles::KIND_POINT);
  EXPECT_EQ(fromBlock.definitions[0].kind, CVadadParticles::KIND_TRAIL);
  EXPECT_EQ(fromBlock.definitions[9].typeId, -1);
}

}  // namespace effect_objects_vadad_test
