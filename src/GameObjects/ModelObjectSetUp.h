#pragma once
// What the factory's model-carrying kinds (pickups, wrecks) share when they are made and
// destroyed: a model instance of a model-object definition (manager 0x83) and the collision
// object that follows it: a simple hierarchy from the model's collision chunks, else a
// sphere of the model's bounding radius. Failures are reported and answered with null, so
// the kind's initialise can refuse the object and the level goes on.
#include <cstdint>

class CCollisionObject;
class CModelInst;

// A new instance of the model definition, acquired; null after "Failed to instantiate
// model" or "Failed to acquire model" (the handle is given back then).
CModelInst* instantiateModelObject(std::uint32_t modelTypeId, std::uint32_t* outHandle);

// The instance's collision object, bound to its translation and rotation; null when neither
// a hierarchy nor a sphere can be made.
CCollisionObject* makeModelCollision(CModelInst* pModelInst);

// Gives a handle of the collision (0x81) or model (0x83) manager back through the object
// manager, when there still is one.
void releaseObjectResource(std::uint32_t handle);
