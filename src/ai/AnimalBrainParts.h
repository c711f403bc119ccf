#pragma once
// ===========================================================================================
// STAND-IN for the part of the brain's init that gives a level's unit its body: until the
// brain and behaviour states are built, the level load hands every unit brain the motion
// controller of the unit's kind, a world state and the default senses here, so the units
// stand on the ground, collide, draw and move when asked. The actuator comes with the real
// brain, which replaces this file.
// ===========================================================================================
class CBrain;

// Gives the brain what it lacks of the motion controller (the kind of its unit), world state
// and senses.
void giveLevelUnitBody(CBrain* brain);
// Installs giveLevelUnitBody as the brains' parts when no one else (a test fixture) has;
// uninstall takes away only its own.
void installLevelUnitBodies();
void uninstallLevelUnitBodies();
