// The weapon set over the brain: what it reads of the brain, the motion object and the
// actuators, what it hands back, and the weapon-switch animation's event reaching it.
#include "VadadMotionFixture.h"

#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"

namespace vadad_weapon_machine_test {

TEST_F(VadadMotionTest, TheWeaponSetSeesTheBrainsMachineAndHearsItsSwitchEvent) {
  CVadadMotionActuator actuator;
  CVadadTorsoActuator torso(&brain);
  brain.d_pActuator = &actuator;
  brain.d_pTorsoActuator = &torso;
  brain.d_playerIndex = 1;
  brain.moveMode = 3;
  brain.transformPhase = 1;
  torso.aimPoint = Vector3(10.0f, 20.0f, 30.0f);
  actuator.actuationState = 16;
  motion->worldPos() = Vector3(500.0f, 600.0f, 700.0f);
  motion->aimPointA = Vector3(510.0f, 600.0f, 760.0f);

  CVadadWeaponSet weapons(&brain);
  brain.d_pWeaponSet = &weapons;
  TVadadWeaponPose pose;
  weapons.getMachine()->readPose(&pose);
  EXPECT_EQ(pose.player, 1);
  EXPECT_EQ(pose.team, 4);
  EXPECT_EQ(pose.moveMode, 3);
  EXPECT_EQ(pose.transformState, 1);
  EXPECT_EQ(pose.motionState, 16);
  EXPECT_EQ(pose.mechData, &motion->record);
  EXPECT_EQ(pose.controls, &brain.d_controls);
  EXPECT_FLOAT_EQ(pose.aimPoint.y, 20.0f);
  EXPECT_FLOAT_EQ(pose.position.z, 700.0f);
  EXPECT_FLOAT_EQ(pose.launchPoint.z, 760.0f);
  EXPECT_TRUE(pose.hasModel);

  // The lists' current weapons go to the brain's fields the torso reads.
  brain.currentMechWeapon = reinterpret_cast<WeaponDesc*>(&brain);
  weapons.reselectCurrentWeapon();
  EXPECT_EQ(brain.currentMechWeapon, nullptr);
  EXPECT_EQ(brain.currentPlaneWeapon, nullptr);

  // The switch animation's end (event 8) asks the weapon set to take the new weapon.
  motion->onAnimEvent(8);
  EXPECT_EQ(weapons.reselectRequest, 1);
  brain.d_pWeaponSet = nullptr;
}

}  // namespace vadad_weapon_machine_test
