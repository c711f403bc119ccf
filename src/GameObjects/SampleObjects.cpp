// What the three sample objects share: attachments through the object manager and the
// common part of their create messages.
#include "GameObjects/SampleObjects.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/PhysicsObject.h"
#include "R3Adudez/ModelInst.h"
#include "global/ProjectData.h"
#include "network/NetMessage.h"

#include <cstring>

namespace {

// Gives the sample classes their parts and their common network header. Each attach method asks
// the object manager for a new resource, and one helper turns the handle into a pointer or gives
// the handle back. The pointers kept in the object stand for handles it owns, and the destructor
// releases them through the same manager. The header and float helpers fix the byte layout that
// the classes' own create messages build on.
constexpr std::uint32_t SAMPLE_OBJECTS_COLLISION_MANAGER = 0x81000000;
constexpr std::uint32_t PHYSICS_MANAGER = 0x82000000;
constexpr std::uint32_t SAMPLE_OBJECTS_MODEL_MANAGER = 0x83000000;

// An object destroyed after the manager has gone simply skips the release.
void sampleObjectsReleaseHandle(std::uint32_t handle) {
  if (theObjectManager) theObjectManager->releaseResource(handle);
}

// The resource of a fresh handle, of the wanted resource type; the handle is released when
// it cannot be had.
CResource* sampleObjectsAcquireFresh(bool made, std::uint32_t handle, std::uint32_t resourceType) {
  // The flag is false when there is no object manager, so this return also guards the use of
  // theObjectManager below.
  if (!made) return nullptr;
  CResource* resource = nullptr;
  // The type check is what makes the callers' static_cast valid; a resource of another kind is
  // released, not kept.
  if (!theObjectManager->acquireResource(handle, &resource) || !resource ||
      resource->getResourceType() != resourceType) {
    sampleObjectsReleaseHandle(handle);
    return nullptr;
  }
  return resource;
}

}  // namespace

CSampleObject::~CSampleObject() {
  // The parts are released by handle and not deleted, because their own managers hold them.
  if (d_pPhysicsObject) sampleObjectsReleaseHandle(d_pPhysicsObject->getResourceHandle());
  if (d_pCollisionObject) sampleObjectsReleaseHandle(d_pCollisionObject->getResourceHandle());
  if (d_pModelInst) sampleObjectsReleaseHandle(d_pModelInst->getResourceHandle());
  d_pPhysicsObject = nullptr;
  d_pCollisionObject = nullptr;
  d_pModelInst = nullptr;
}

float CSampleObject::readF32(const std::uint8_t* at) {
  float value;
  const std::uint32_t bits = net::getU32(at);
  // Copying the bits avoids reading an integer through a float pointer, which C++ does not allow.
  // 1.0f travels as 0x3F800000, bytes 00 00 80 3F.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void CSampleObject::writeF32(std::uint8_t* at, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  net::putU32(at, bits);
}

bool CSampleObject::isNetworkClient() {
  const CGlobal* global = getProjData();
  // A game without a network gives false, so it takes the same path as a server and deletes its
  // own objects.
  return global->hasNetwork() && !global->isServer();
}

std::uint32_t CSampleObject::stepLengthMs() {
  // Without an object manager the step falls back to the project's frame time.
  return theObjectManager ? theObjectManager->getStepLength() : getProjData()->getFrameTime();
}

bool CSampleObject::writeCreateHeader(std::uint8_t* message, std::uint32_t size, std::uint32_t total) {
  if (!message || size < total) return false;
  // The length written is the message's own total, even when the buffer is larger.
  net::putU16(message + net::OFF_LENGTH, static_cast<std::uint16_t>(total));
  message[net::OFF_TYPE] = CREATE_MESSAGE_TYPE;
  net::putU16(message + net::OFF_OBJECT_ID, getObjectId());
  net::putU16(message + net::OFF_SPAWNER_ID, getSpawnerId());
  // The sender's clock lets the receiver work out how long the message was under way, as the
  // bullet does.
  net::putU32(message + net::OFF_CLOCK, getProjData()->getTime());
  net::putU32(message + net::OFF_CREATE_TYPE_ID, GetType());
  return true;
}

bool CSampleObject::readCreateHeader(const std::uint8_t* message, std::uint32_t size, std::uint32_t total) {
  // The size is checked against the whole message, so after success the classes can read their
  // payload without further checks.
  if (!message || size < total) return false;
  return CNetworkObject::readCreateMessage(message, size);
}

bool CSampleObject::attachCollisionByTypeId(std::uint32_t typeId) {
  std::uint32_t handle = 0;
  const bool made = theObjectManager && theObjectManager->instantiateByTypeId(SAMPLE_OBJECTS_COLLISION_MANAGER, typeId, &handle);
  // The pointer is overwritten without releasing an earlier part, so attach each kind once per
  // object. The same holds for the other attach methods.
  d_pCollisionObject =
      static_cast<CCollisionObject*>(sampleObjectsAcquireFresh(made, handle, CResource::RESOURCETYPE_COLLISIONOBJECT));
  return d_pCollisionObject != nullptr;
}

bool CSampleObject::attachCollisionByName(const char* name) {
  std::uint32_t handle = 0;
  // The lookup by name is given no manager id, so a name that belongs to another kind of resource
  // is caught only by the type check.
  const bool made = theObjectManager && theObjectManager->instantiateAnyByName(name, &handle);
  d_pCollisionObject =
      static_cast<CCollisionObject*>(sampleObjectsAcquireFresh(made, handle, CResource::RESOURCETYPE_COLLISIONOBJECT));
  return d_pCollisionObject != nullptr;
}

bool CSampleObject::attachPhysicsByTypeId(std::uint32_t typeId) {
  std::uint32_t handle = 0;
  const bool made = theObjectManager && theObjectManager->instantiateByTypeId(PHYSICS_MANAGER, typeId, &handle);
  d_pPhysicsObject = static_cast<CPhysicsObject*>(sampleObjectsAcquireFresh(made, handle, CResource::RESOURCETYPE_PHYSICSOBJECT));
  return d_pPhysicsObject != nullptr;
}

bool CSampleObject::attachPhysicsByName(const char* name) {
  std::uint32_t handle = 0;
  // As with collision by name, the resource type check decides whether the result is kept.
  const bool made = theObjectManager && theObjectManager->instantiateAnyByName(name, &handle);
  d_pPhysicsObject = static_cast<CPhysicsObject*>(sampleObjectsAcquireFresh(made, handle, CResource::RESOURCETYPE_PHYSICSOBJECT));
  return d_pPhysicsObject != nullptr;
}

bool CSampleObject::attachModelByTypeId(std::uint32_t typeId) {
  std::uint32_t handle = 0;
  const bool made = theObjectManager && theObjectManager->instantiateByTypeId(SAMPLE_OBJECTS_MODEL_MANAGER, typeId, &handle);
  // On failure the pointer becomes null, which the render methods test before drawing.
  d_pModelInst = static_cast<CModelInst*>(sampleObjectsAcquireFresh(made, handle, CResource::RESOURCETYPE_MODEL));
  return d_pModelInst != nullptr;
}

bool CSampleObject::attachModelByName(const char* fileName) {
  std::uint32_t handle = 0;
  // Unlike the other lookups by name, this one is limited to the model manager, where the name is
  // a model's file name.
  const bool made = theObjectManager && theObjectManager->instantiateByName(SAMPLE_OBJECTS_MODEL_MANAGER, fileName, &handle);
  d_pModelInst = static_cast<CModelInst*>(sampleObjectsAcquireFresh(made, handle, CResource::RESOURCETYPE_MODEL));
  return d_pModelInst != nullptr;
}
