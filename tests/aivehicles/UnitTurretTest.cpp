// A unit whose model is a gun turret gets a turret controller that follows its closest enemy;
// a computer-driven player machine's brain fires the gun its gun actuator holds.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "support/RecordingWeaponSet.h"
#include "support/BareVadad.h"
#include "StaticObjectFixture.h"
#include "ai/TurretController.h"
#include "ai/WorldState.h"
#include "support/AssertCapture.h"

namespace unit_turret_test {

using namespace static_object_fixture;
using testing_support::AssertCapture;

namespace {

constexpr std::uint32_t GUN_TANK = 4;
constexpr std::uint32_t PLAIN_TANK = 5;
constexpr std::uint32_t MACHINE = 9;

}  // namespace

class UnitTurretTest : public StaticObjectWorld {
 protected:
  void SetUp() override {
    StaticObjectWorld::SetUp();
    TAnimalDefSlot& gun = define(GUN_TANK, ANIMAL_LANDVEHICLE_EF, MOTION_GROUND_VEHICLE);
    std::snprintf(gun.aiDef.d_modelFile, sizeof gun.aiDef.d_modelFile, "%s", "turret.mdl");
    TAnimalDefSlot& plain = define(PLAIN_TANK, ANIMAL_LANDVEHICLE_ISC, MOTION_GROUND_VEHICLE);
    std::snprintf(plain.aiDef.d_modelFile, sizeof plain.aiDef.d_modelFile, "%s", "bunker.mdl");
    define(MACHINE, ANIMAL_VADAD);
  }
};

TEST_F(UnitTurretTest, AGunTurretModelGetsATurretThatFollowsTheClosestEnemy) {
  CAnimal* gun = make(GUN_TANK, Vector3(0.0f, 0.0f, 0.0f));
  CAnimal* plain = make(PLAIN_TANK, Vector3(0.0f, 500.0f, 0.0f));
  ASSERT_TRUE(gun && plain);
  EXPECT_EQ(plain->d_pTurretController, nullptr);
  ASSERT_TRUE(gun->d_pTurretController);
  EXPECT_EQ(gun->d_pTurretController->getFlags() & 0x07u, 0x07u);  // yaw, pitch and pivot elements

  // The brain aims the turret at its closest enemy once it has a weapon to fire.
  gun->d_pWeaponDesc = CAIWeapon::wrap(makeWeapon());
  CWorldState& ws = *gun->getBrain()->d_pWorldState;
  ws.d_enemies[0] = entryFor(plain, 500u * 500u, Vector3(0.0f, 1.0f, 0.0f));
  ws.d_numEnemies = 1;
  ws.d_pClosestEnemy = &ws.d_enemies[0];
  gun->getBrain()->updateAI();
  ASSERT_TRUE(gun->getBrain()->isOn());
  Vector3 target;
  ASSERT_TRUE(gun->d_pTurretController->getTargetPosition(target));
  EXPECT_FLOAT_EQ(target.y, 500.0f);
  // The body's animate turns it: towards -90 degrees of yaw (the target is on +y).
  const float before = gun->d_pTurretController->getCurrentYaw();
  gun->animate(33);
  EXPECT_NE(gun->d_pTurretController->getCurrentYaw(), before);

  ws.d_pClosestEnemy = nullptr;
  ws.d_numEnemies = 0;
  gun->getBrain()->updateAI();
  EXPECT_FALSE(gun->d_pTurretController->getTargetPosition(target));
  Weapon* w = gun->d_pWeaponDesc->d_pW;
  delete gun->d_pWeaponDesc;
  gun->d_pWeaponDesc = nullptr;
  destroy(w);
}

TEST_F(UnitTurretTest, AComputerDrivenMachineBorrowsItsGunActuatorsWeapon) {
  std::uint32_t handle = 0;
  ASSERT_TRUE(objects->instantiateByTypeId(0x02000000, ANIMAL_VADAD, &handle));
  CResource* resource = nullptr;
  ASSERT_TRUE(objects->acquireResource(handle, &resource));
  auto* machine = dynamic_cast<AnimalVadad*>(resource);
  ASSERT_TRUE(machine);
  CVadadBrain* machineBrain = giveBareBrain(machine);
  RecordingWeaponSet* weapons = giveRecordingWeaponSet(machineBrain);

  // Without a gun actuator there is nothing to borrow (and that is reported).
  {
    AssertCapture asserts;
    machineBrain->d_pWeaponSet = nullptr;
    CBrain ai(machine);
    ai.init(MOTION_NONE, ANIMAL_EFVADAD, MACHINE);
    EXPECT_EQ(machine->getWeaponDesc(), nullptr);
    EXPECT_TRUE(asserts.sawExpression("((CVadadBrain*) Vadad->getBrain())->getGunActuator()"));
    machineBrain->d_pWeaponSet = weapons;
  }

  Weapon* gun = makeWeapon();
  weapons->gun = gun;
  {
    CBrain ai(machine);
    ai.init(MOTION_NONE, ANIMAL_EFVADAD, MACHINE);
    ASSERT_TRUE(machine->getWeaponDesc());
    EXPECT_EQ(machine->getWeaponDesc()->d_pW, gun);
    EXPECT_TRUE(machine->getWeaponDesc()->d_borrowed);
    EXPECT_EQ(machine->getWeaponDesc()->d_fire1Frame, 0);
    // Releasing the borrowed record leaves the gun to its owner.
    machine->getWeaponDesc()->release();
    delete machine->d_pWeaponDesc;
    machine->d_pWeaponDesc = nullptr;
  }
  EXPECT_EQ(gun->owner, 0u);
  weapons->gun = nullptr;
  destroy(gun);
}

}  // namespace unit_turret_test
