// The sample target: a sphere standing on the ground until a sample bullet or laser touches it.
#include "GameObjects/SampleObjects.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "global/ProjectData.h"
#include "utility/blockFile.h"

#include <new>

namespace {
// Places a stationary sphere and removes it at its first touch by one of the two sample weapons.
// It can be made by code, from a level block or from a create message, and all three ways attach
// the same collision, physics and model parts. Touches come in through onContact, which tests the
// shapes itself, or through onCollision, where the other object has already done so; both end in
// hitBy.
constexpr const char* TARGET_MODEL = "models\\sphere.rsm";
}  // namespace

bool CSampleObjectTarget::registerWithFactory() {
  return CSampleObjectResourceManager::setConstructor(
      TYPE_ID, sizeof(CSampleObjectTarget),
      [](void* block, std::uint32_t) -> CGameObject* { return new (block) CSampleObjectTarget; });
}

bool CSampleObjectTarget::attachAll() {
  if (!attachCollisionByName("CollisionSphere")) return false;
  if (auto* sphere = dynamic_cast<CCollisionSphere*>(d_pCollisionObject)) {
    // The sphere follows d_position through the pointer, so the position may be set after
    // attaching.
    sphere->position = &d_position;
    // A sphere has no facing, so it borrows the shared identity matrix, which must outlive the
    // target.
    sphere->orientation = &getProjData()->m3Ident;
    // The collision radius is fixed at 100; d_scale changes only the drawn size.
    sphere->radius = RADIUS;
  }
  if (!attachPhysicsByName("PhysicsNone")) return false;
  return attachModelByName(TARGET_MODEL);
}

bool CSampleObjectTarget::initialise(std::uint32_t creator, std::va_list* args) {
  d_creatorValue = creator;
  if (!attachAll()) return false;
  d_enabled = true;
  d_position = *va_arg(*args, const Vector3*);
  if (CTreeInterface* tree = getProjData()->getTree()) {
    Vector3 normal;
    // Only the height is replaced; x and y stay as given. Without a tree interface the caller's
    // height stands.
    d_position.z = tree->getGroundHeight(&d_position, 0, &normal);
  }
  return true;
}

bool CSampleObjectTarget::readParameters(CBlock* block, std::uint32_t owner) {
  if (!CGameObject::readParameters(block, owner)) return false;
  if (!attachAll()) return false;
  // A position from a level block is used as written and not dropped to the ground. Both values
  // are required: a block without either makes the call fail.
  if (!block->parseVector("position", &d_position)) return false;
  if (!block->parseFloat("scale", &d_scale)) return false;
  // The flag goes on the model, not on this instance. The instance itself is known to exist
  // because attachAll succeeded.
  if (d_pModelInst->GetModel()) d_pModelInst->GetModel()->flags |= CModel::UNBOUNDED;
  return true;
}

void CSampleObjectTarget::initialiseForNetwork() { attachAll(); }

// Callers check for null first, since the type is asked for straight away.
void CSampleObjectTarget::hitBy(CGameObject* other) {
  const std::uint32_t type = other->GetType();
  if (type != CSampleObjectBullet::TYPE_ID && type != CSampleObjectLaser::TYPE_ID) return;
  if (theObjectManager) theObjectManager->queueDelete(this);
  // Deletion is only queued, so this is what makes further touches in the same pass do nothing.
  d_enabled = false;
}

void CSampleObjectTarget::onContact(CGameObject* other) {
  if (!d_enabled || !other || !d_pCollisionObject || !other->d_pCollisionObject) return;
  Vector3 point, normal;
  if (d_pCollisionObject->intersect(other->d_pCollisionObject, &point, &normal, nullptr)) hitBy(other);
}

void CSampleObjectTarget::onCollision(CGameObject* other, const Vector3&, const Vector3&, LList*) {
  // The laser arrives here from its postCollision, with the hit already worked out, so no shape
  // test is repeated.
  if (d_enabled && other) hitBy(other);
}

void CSampleObjectTarget::render() {
  if (!d_enabled || !d_pModelInst) return;
  d_pModelInst->transform.rotation.setIdentity();
  d_pModelInst->transform.translation = d_position;
  // The scale is written on each draw, so a value read from a block or message takes effect
  // without another call.
  d_pModelInst->transform.scale = Vector3(d_scale, d_scale, d_scale);
  d_pModelInst->Render();
}

bool CSampleObjectTarget::GetCurrentPosition(Vector3& out) {
  out = d_position;
  return true;
}

bool CSampleObjectTarget::writeCreateMessage(std::uint8_t* message, std::uint32_t size) {
  if (!writeCreateHeader(message, size, CREATE_MESSAGE_SIZE)) return false;
  std::uint8_t* at = message + CREATE_HEADER_SIZE;
  writeF32(at, d_position.x);
  writeF32(at + 4, d_position.y);
  writeF32(at + 8, d_position.z);
  // Four floats fill the 16-byte payload, 35 bytes with the header. The scale travels too, as a
  // copy cannot work it out.
  writeF32(at + 12, d_scale);
  return true;
}

bool CSampleObjectTarget::readCreateMessage(const std::uint8_t* message, std::uint32_t size) {
  if (!readCreateHeader(message, size, CREATE_MESSAGE_SIZE)) return false;
  const std::uint8_t* at = message + CREATE_HEADER_SIZE;
  d_position = Vector3(readF32(at), readF32(at + 4), readF32(at + 8));
  d_scale = readF32(at + 12);
  return true;
}
