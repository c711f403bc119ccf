// The walking kinds' senses: who is friend or foe for soldiers, civilians and walking
// machines, the query broken off by every new enemy close by, and shots that hurt (with the
// pain effect stood along the shot) while anything else only touches.
#include "WalkingFixture.h"

#include "ai/UnitHitEffect.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"

#include <cmath>

namespace walking_fixture::infantry_ai_test {
namespace {

using testing_support::AssertCapture;
using vehicle_fixture::HittingElement;

class InfantryAITest : public WalkingWorld {};

TEST(InfantryCategories, SoldiersCiviliansAndMachinesSortBySide) {
  constexpr std::uint32_t E = CATEGORY_ENEMY, F = CATEGORY_FRIEND, O = CATEGORY_OWN_KIND, N = CATEGORY_NEUTRAL;
  constexpr std::uint32_t NONE = 99;
  struct {
    std::uint32_t ownType;
    std::int32_t ownTeam;
    std::uint32_t objectType;
    std::int32_t team;
    std::uint32_t expected;  // NONE: nothing registered
  } const table[] = {
      {ANIMAL_BLOKE_ISC, 1, ANIMAL_BLOKE_ISC, 0, O},       {ANIMAL_BLOKE_ISC, 1, ANIMAL_BLOKE_EF, 0, E},
      {ANIMAL_BLOKE_ISC, 1, ANIMAL_LANDVEHICLE_ISC, 6, F}, {ANIMAL_BLOKE_ISC, 1, ANIMAL_CIVILIAN, 7, N},
      {ANIMAL_BLOKE_ISC, 1, ANIMAL_STEG, 2, N},            {ANIMAL_BLOKE_EF, 0, ANIMAL_BLOKE_EF, 1, O},
      {ANIMAL_BLOKE_EF, 0, ANIMAL_LANDVEHICLE_EF, 0, F},   {ANIMAL_BLOKE_EF, 0, ANIMAL_VADAD, 3, E},
      {ANIMAL_BLOKE_EF, 0, ANIMAL_CIVILIAN, 2, N},
      // A civilian runs from the _EF side only; its own kind and the _ISC side are neutral.
      {ANIMAL_CIVILIAN, 7, ANIMAL_BLOKE_EF, 0, E},         {ANIMAL_CIVILIAN, 7, ANIMAL_BLOKE_ISC, 1, N},
      {ANIMAL_CIVILIAN, 7, ANIMAL_CIVILIAN, 7, N},         {ANIMAL_CIVILIAN, 7, ANIMAL_STEG, 9, N},
      // Walking machines: the player's allies by the machine's side, then own kind, then team 7.
      {ANIMAL_VADAD, 1, ANIMAL_VADAD, 3, F},               {ANIMAL_VADAD, 0, ANIMAL_BLOKE_ISC, 5, E},
      {ANIMAL_VADAD, 2, ANIMAL_BLOKE_ISC, 4, NONE},        {ANIMAL_VADAD, 0, ANIMAL_VADAD, 0, O},
      {ANIMAL_VADAD, 0, ANIMAL_VADAD, 1, N},               {ANIMAL_VADAD, 7, ANIMAL_CIVILIAN, 7, F},
      {ANIMAL_VADAD, 0, ANIMAL_CIVILIAN, 7, E},            {ANIMAL_VADAD, 1, ANIMAL_BLOKE_EF, 0, N},
      // Kinds that register nothing here.
      {ANIMAL_ISCVADAD, 1, ANIMAL_BLOKE_EF, 0, NONE},      {ANIMAL_LANDVEHICLE_EF, 0, ANIMAL_BLOKE_ISC, 1, NONE},
  };
  for (const auto& row : table) {
    AssertCapture asserts;
    std::uint32_t category = NONE;
    const bool registered = CBlokeAI::categoryFor(row.ownType, row.ownTeam, row.objectType, row.team, &category);
    EXPECT_EQ(registered ? category : NONE, row.expected)
        << std::hex << row.ownType << " team " << row.ownTeam << " sees " << row.objectType << " team " << row.team;
    EXPECT_EQ(asserts.count(), 0u);
  }
  // A soldier meeting a team outside 0 to 7 reports it and registers nothing; a civilian does not care.
  for (const std::uint32_t soldier : {ANIMAL_BLOKE_ISC, ANIMAL_BLOKE_EF}) {
    AssertCapture asserts;
    std::uint32_t category = NONE;
    EXPECT_FALSE(CBlokeAI::categoryFor(soldier, 1, ANIMAL_STEG, 8, &category));
    EXPECT_TRUE(asserts.sawExpression("0"));
  }
}

TEST_F(InfantryAITest, EveryNewEnemyInRangeBreaksOffTheQuery) {
  CAnimal* civilian = make(CIVILIAN_SLOT, Vector3(0, 0, 0));
  CAnimal* ef = make(EF_SLOT, Vector3(100, 0, 0));
  CAnimal* isc = make(ISC_SLOT, Vector3(0, 100, 0));
  ASSERT_TRUE(civilian && ef && isc && senses(civilian));
  civilian->d_team = 7;
  ef->d_team = 0;
  isc->d_team = 1;
  senses(civilian)->d_sightRange = senses(civilian)->d_hearRange = 1000;
  const Vector3 east(1, 0, 0);
  EXPECT_TRUE(senses(civilian)->notice(isc->getResourceHandle(), 100 * 100, &east));
  EXPECT_EQ(world(civilian)->d_numObjects, 1u);
  EXPECT_FALSE(senses(civilian)->notice(ef->getResourceHandle(), 100 * 100, &east));
  EXPECT_EQ(world(civilian)->d_numEnemies, 1u);

  // A team-0 soldier in the land vehicles' calm definition slot gets no exception either.
  define(CLandVehicleAI::CALM_DEFINITION_SLOT, ANIMAL_BLOKE_EF);
  CAnimal* calm = make(CLandVehicleAI::CALM_DEFINITION_SLOT, Vector3(0, 0, 0));
  ASSERT_TRUE(calm);
  calm->d_team = 0;
  senses(calm)->d_sightRange = senses(calm)->d_hearRange = 1000;
  EXPECT_FALSE(senses(calm)->notice(isc->getResourceHandle(), 100 * 100, &east));
}

TEST_F(InfantryAITest, ShotsHurtAndKillOnceWhileOtherContactsOnlyTouch) {
  CAnimal* isc = make(ISC_SLOT);
  ASSERT_TRUE(isc && senses(isc));
  getWorldMgr()->setDamageEnabled(true);

  // Units the vehicles ignore still touch a soldier.
  CAnimal* other = make(EF_SLOT, Vector3(500, 0, 0));
  senses(isc)->onHit(other, 0, 0);
  EXPECT_TRUE(world(isc)->d_touched);
  EXPECT_EQ(isc->d_health, 100);

  isc->d_health = 30;
  HittingElement hit(20);
  senses(isc)->onHit(&hit, 0, 0);
  EXPECT_EQ(isc->d_health, 10);
  EXPECT_FALSE(world(isc)->d_amDead);
  senses(isc)->onHit(&hit, 0, 0);
  EXPECT_TRUE(world(isc)->d_amDead);
  isc->d_health = 20;
  senses(isc)->onHit(&hit, 0, 0);  // a body still takes hits; the kill is told once
  EXPECT_EQ(isc->d_health, 0);
  EXPECT_EQ(hit.kills, 1);

  getWorldMgr()->setDamageEnabled(false);
  CAnimal* ef = make(EF_SLOT);
  senses(ef)->onHit(&hit, 0, 0);
  EXPECT_EQ(ef->d_health, 100);
  EXPECT_FALSE(world(ef)->d_amDead);

  EXPECT_EXIT(senses(isc)->onHit(nullptr, 0, 0), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "hit by nothing");
}

TEST(InfantryHitEffect, TheEffectStandsAlongTheShot) {
  const Vector3 up(0, 0, 1);
  Vector3 slanted(1, 2, -0.5f);
  slanted.normalise();
  Vector3 nearlyDown(1e-8f, 0, -1);
  // Straight up and straight down keep the identity: the axis has no length.
  for (const Vector3& d : {up, Vector3(0, 0, -1), Vector3(1, 0, 0), Vector3(0, -1, 0), slanted, nearlyDown}) {
    const Matrix3x3 m = upOntoDirection(d);
    const Vector3 image = m.transformRowVector(up);
    const bool degenerate = std::fabs(d.x) + std::fabs(d.y) < 1e-6f;
    const Vector3 expected = degenerate ? up : d;
    EXPECT_NEAR(image.x, expected.x, 1e-5f) << d.x << " " << d.y << " " << d.z;
    EXPECT_NEAR(image.y, expected.y, 1e-5f);
    EXPECT_NEAR(image.z, expected.z, 1e-5f);
    // A rotation: the rows stay unit length and at right angles.
    EXPECT_NEAR(m.getRow(0).dot(m.getRow(1)), 0.0f, 1e-5f);
    EXPECT_NEAR(m.getRow(0).length(), 1.0f, 1e-5f);
  }
  EXPECT_FALSE(startHitEffect(-1, Vector3(), up));
}

}  // namespace
}  // namespace walking_fixture::infantry_ai_test
