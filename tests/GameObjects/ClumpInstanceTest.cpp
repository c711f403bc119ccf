// Clump instances and the manager's services: the tilt against an axis-angle reference, the
// shadow tint, state switches with and without effects, the effect ring and the sounds.
#include "ClumpFixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "MatCore8/HWDynamicSubMesh.h"
#include "ai/WorldMgr.h"

namespace clump_instance_test {

namespace {

TEST_F(ClumpTest, TheTiltTurnsUpOntoTheGroundNormal) {
  const Vector3 n(0.3f, 0.3f, 0.906f);
  const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  const Vector3 unit(n.x / len, n.y / len, n.z / len);
  const Matrix3x3 r = clumpTiltToNormal(unit);
  // The up axis ends on the normal.
  EXPECT_NEAR(r.M[6], unit.x, 1e-5f);
  EXPECT_NEAR(r.M[7], unit.y, 1e-5f);
  EXPECT_NEAR(r.M[8], unit.z, 1e-5f);
  const Matrix3x3 level = clumpTiltToNormal(Vector3(0, 0, 1));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(level.M[i], Matrix3x3().M[i]);
#if defined(QUARNEL_NUMPY_PYTHON) && defined(QUARNEL_TILT_ORACLE)
  char command[512];
  std::snprintf(command, sizeof command, "%s %s %.9g %.9g %.9g", QUARNEL_NUMPY_PYTHON, QUARNEL_TILT_ORACLE, unit.x, unit.y,
                unit.z);
  FILE* pipe = popen(command, "r");
  ASSERT_NE(pipe, nullptr);
  float want[9] = {};
  int got = 0;
  for (float& v : want) got += std::fscanf(pipe, "%f", &v);
  pclose(pipe);
  if (got != 9) GTEST_SKIP() << "no numpy for the reference";
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(r.M[i], want[i], 1e-5f) << i;
#endif
}

TEST_F(ClumpTest, ShadowTintTable) {
  const struct {
    std::uint32_t depth;
    float ambientMean, tint;
  } cases[] = {
      {150, 0.5f, 0.65f},  // 75/150 = 0.5 raised to the floor
      {100, 0.5f, 0.75f},
      {75, 0.5f, 1.0f},  // exactly 75: unchanged
      {0, 0.5f, 1.0f},
      {300, 0.9f, 0.9f},  // a bright ambient is the floor
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(clumpShadowTint(c.depth, c.ambientMean), c.tint) << c.depth;
}

TEST_F(ClumpTest, ObjectsAreTintedByShadowAndTiltedOnSlopes) {
  if (!writeFiles()) GTEST_SKIP() << "no Python to write the files";
  // Object 0 of type 0 stands at (150, 250): cell (1, 2). Ambient mean 0.5.
  getWorldMgr()->getAIMap()->setCell(1, 2, GROUND, false, 150);
  const Vector3 slope(0.3f / 1.0f, 0.3f, 0.906f);
  ground.fixedNormal = &slope;
  CClumpManager* m = fresh();
  ASSERT_TRUE(m->load("data\\clumps\\v11.cgn"));
  CClump& clump = m->getClumpType(0)->pClumpList[0];
  const CClumpElement& shaded = clump.d_pClump->pElementList[0];
  // 0xFF8000 times 0.65, rounded.
  EXPECT_EQ(shaded.colour[0], 166);
  EXPECT_EQ(shaded.colour[1], 83);
  EXPECT_EQ(shaded.colour[2], 0);
  const CClumpElement& lit = clump.d_pClump->pElementList[2];
  EXPECT_EQ(lit.colour[0], 255);
  // Type 0 tilts: the file rotation (about z) times the tilt.
  const Matrix3x3 tilt = clumpTiltToNormal(slope);
  const Matrix3x3& rot = clump.d_ppModelInst[2]->transform.rotation;  // file angle 0
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(rot.M[i], tilt.M[i], 1e-5f) << i;
  // Type 1 does not tilt.
  const Matrix3x3& flat = m->getClumpType(1)->pClumpList[0].d_ppModelInst[0]->transform.rotation;
  EXPECT_NEAR(flat.M[8], 1.0f, 1e-6f);
}

TEST_F(ClumpTest, StateSwitchesStartTheStatesEffectAndSoundOnlyWhenAsked) {
  if (!writeFiles()) GTEST_SKIP() << "no Python to write the files";
  CClumpManager* m = fresh();
  ASSERT_TRUE(m->load("data\\clumps\\v11.cgn"));
  manager->releaseEffects();
  backEnd->calls.clear();
  CClump& clump = m->getClumpType(0)->pClumpList[0];
  clump.setElementState(1, 2, nullptr, false);
  EXPECT_EQ(clump.getElementState(1), 2);
  EXPECT_EQ(liveEffects(), 0u);
  EXPECT_EQ(backEnd->count("play "), 0);
  const Vector3 at(1, 2, 3);
  clump.setElementState(1, 0, &at, true);
  ASSERT_EQ(liveEffects(), 1u);
  EXPECT_FLOAT_EQ(startedAt(slot(0)).z, 3.0f);
  // Sound 0 at volume 0.5 with the type's range of 250 as minimum distance.
  EXPECT_EQ(backEnd->count("play 100 0.5 1 0 250 "), 1) << backEnd->lastCall();
  // State 1's effect name was unknown: no effect; it has no sound either.
  clump.setElementState(1, 1, nullptr, true);
  EXPECT_EQ(liveEffects(), 1u);
  EXPECT_EQ(backEnd->count("play "), 1);
}

TEST_F(ClumpTest, TheEffectRingFillsReusesRunOutSlotsAndAdvancesFromWhereItBegan) {
  CClumpManager* m = fresh();
  const Vector3 p(10, 20, 30);
  for (std::uint32_t i = 0; i < 32; ++i) ASSERT_TRUE(m->spawnEffect(FIREBALL, p)) << i;
  EXPECT_EQ(liveEffects(), 32u);
  EXPECT_EQ(m->getEffectCursor(), 0u);
  EXPECT_FALSE(m->spawnEffect(FIREBALL, p));
  EXPECT_EQ(m->getEffectCursor(), 0u);
  // Slot 5 runs out: the search from the cursor finds it; the cursor moves by one only.
  runOut(slot(5));
  EXPECT_TRUE(m->spawnEffect(FIREBALL, p));
  EXPECT_NE(slot(5), nullptr);
  EXPECT_TRUE(slot(5)->getLiveEffect());
  EXPECT_EQ(m->getEffectCursor(), 1u);
  EXPECT_EQ(liveEffects(), 32u);
  // An unknown type starts nothing but reports success; a failed start empties the slot
  // (the effect manager refuses a further instance of a definition at its limit).
  runOut(slot(7));
  EXPECT_TRUE(m->spawnEffect(0x05000099, p));
  EXPECT_EQ(m->getEffectCursor(), 1u);
  const_cast<EffectDefinition*>(pTheEffectManager->FindDefinition("fireball"))->data->MaxInstances = 1;
  const_cast<EffectDefinition*>(pTheEffectManager->FindDefinition("fireball"))->data->AbortTechnique = EffectAbort::CREATE_NOTHING;
  EXPECT_TRUE(m->spawnEffect(FIREBALL, p));
  EXPECT_EQ(slot(7), nullptr);
  m->releaseEffects();
  EXPECT_EQ(liveEffects(), 0u);
  EXPECT_EQ(m->getEffectCursor(), 0u);
  EXPECT_EQ(effects->getNumLive(), 0u);
}

TEST_F(ClumpTest, SoundsPlayThroughTheAudioManager) {
  if (!writeFiles()) GTEST_SKIP() << "no Python to write the files";
  CClumpManager* m = fresh();
  ASSERT_TRUE(m->load("data\\clumps\\v11.cgn"));
  backEnd->calls.clear();
  std::int32_t id = -5;
  EXPECT_FALSE(m->playSound(CLUMP_NO_SOUND, Vector3(1, 2, 3), 1.0f, 100.0f, &id));
  EXPECT_EQ(id, -5);
  EXPECT_EQ(backEnd->count("play "), 0);
  EXPECT_TRUE(m->playSound(0, Vector3(1, 2, 3), 0.25f, 0.0f, &id));
  EXPECT_NE(id, -1);
  // Range 0: the audio manager's default minimum distance, not 0.
  ASSERT_EQ(backEnd->count("play 100 0.25 1 0 "), 1);
  EXPECT_EQ(backEnd->count("play 100 0.25 1 0 0 "), 0) << backEnd->lastCall();
  // Fire weapons advance one 33 ms step per update.
  Weapon* w = m->getClumpType(0)->pFireWeapon;
  ASSERT_NE(w, nullptr);
  const WeaponElementDef* element = giveElement(w);
  m->update();
  m->update();
  EXPECT_EQ(element->recoilTimer, 66u);
  EXPECT_EQ(element->trigger.runningTime, 66u);
}

}  // namespace

namespace {

// The diffuse colour of vertex n of an element's merged copy (format xyz | diffuse).
std::uint32_t mergedColour(const CClumpElement& e, std::uint32_t n) {
  const CClumpElementData* d = e.GetData();
  if (!d || !d->pMesh) return 0xDEADBEEF;
  const auto* bytes = static_cast<const std::uint8_t*>(d->pMesh->LockVertices(DSM_LOCK_READ));
  std::uint32_t colour = 0xDEADBEEF;
  if (bytes) std::memcpy(&colour, bytes + (d->vertexOffset + n) * d->pMesh->GetVertexSize() + 12, 4);
  d->pMesh->UnlockVertices(0, 0);
  return colour;
}

TEST_F(ClumpTest, SunLitTypesAreLitNotScaled) {
  if (!writeFiles()) GTEST_SKIP() << "no Python to write the files";
  // Element 0 has the tint 0xFF8000: scaling would leave no blue; the sun's ambient does.
  for (const bool sunLit : {false, true}) {
    SCOPED_TRACE(sunLit);
    CClumpManager* m = fresh();
    ASSERT_TRUE(m->load(sunLit ? "data\\clumps\\sun_lit.cgn" : "data\\clumps\\v11.cgn"));
    const CClumpElement& e = m->getClumpType(0)->pClumpList[0].d_pClump->pElementList[0];
    ASSERT_EQ(m->getClumpType(0)->flags & CLUMP_SUN_LIT, sunLit ? CLUMP_SUN_LIT : 0u);
    EXPECT_EQ(e.colour[2], 0);
    const std::uint32_t blue = mergedColour(e, 0) & 0xFF;
    if (sunLit)
      EXPECT_GT(blue, 0u);
    else
      EXPECT_EQ(blue, 0u);
    m->free();
  }
}

TEST_F(ClumpTest, ADefaultStateOutOfRangeIsReportedAndMadeOfStateZero) {
  if (!writeFiles()) GTEST_SKIP() << "no Python to write the files";
  CClumpManager* m = fresh();
  testing_support::AssertCapture asserts;
  ASSERT_TRUE(m->load("data\\clumps\\default_state.cgn"));
  EXPECT_TRUE(asserts.sawMessage(
      "Clump default state out of range. If file looks OK, check for VSS misidentifying file as text"));
  const CClump& clump = m->getClumpType(0)->pClumpList[0];
  EXPECT_EQ(clump.d_ppModelInst[0]->GetModel(), m->getModel(0));
  EXPECT_EQ(clump.getElementState(0), 0);
}

TEST_F(ClumpTest, AnObjectBeyondEveryMapIsUnshadowed) {
  if (!writeFiles()) GTEST_SKIP() << "no Python to write the files";
  // Its x (3e38) is beyond the integers the height map is indexed by.
  getWorldMgr()->getAIMap()->setCell(0, 0, GROUND, false, 150);
  CClumpManager* m = fresh();
  ASSERT_TRUE(m->load("data\\clumps\\far_object.cgn"));
  const CModelClump& merged = *m->getClumpType(0)->pClumpList[0].d_pClump;
  EXPECT_EQ(merged.pElementList[0].colour[0], 0xFF);  // 0xFF8000 untouched
  EXPECT_EQ(merged.pElementList[0].colour[1], 0x80);
}

}  // namespace

}  // namespace clump_instance_test
