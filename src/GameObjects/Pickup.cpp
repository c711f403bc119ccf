// The pickup game object (see the header).
#include "GameObjects/Pickup.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/ModelObjectSetUp.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelInst.h"
#include "ai/AnimalTypes.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "animation/ModelAnim.h"
#include "global/ProjectData.h"
#include "global/MultiplayerInfo.h"
#include "utility/Assert.h"
#include "utility/intersection.h"

#include <cmath>
#include <new>

namespace {
// Shared by every ammo pickup of the run: it picks their models in turn.
std::uint32_t s_ammoPickupIndex = 0;
}  // namespace

// The lambda builds the pickup inside a block supplied by the factory, so the size given here must
// be that of the class constructed.
bool CPickup::registerWithFactory() {
  return CSampleObjectResourceManager::setConstructor(
      TYPE_ID, sizeof(CPickup), [](void* block, std::uint32_t) -> CGameObject* { return new (block) CPickup; });
}

void CPickup::resetAmmoPickupIndex() { s_ammoPickupIndex = 0; }

// Also cleans up after an initialise that failed halfway: each pointer stays null until its part
// exists. The model and collision object go back through their handles, while the animation is
// owned outright and deleted.
CPickup::~CPickup() {
  if (d_pCollisionObject) {
    releaseObjectResource(d_collisionHandle);
    d_pCollisionObject = nullptr;
  }
  if (d_pModelInst) {
    releaseObjectResource(d_modelHandle);
    d_pModelInst = nullptr;
  }
  delete d_pAnim;
  d_pAnim = nullptr;
}

// The owner handle decides how the arguments are read: zero means a weapon pickup, whose list
// starts with a pickup type, and anything else an ammo pickup, whose list ends with a team. The
// reads must match the caller's order and types, as nothing checks them.
bool CPickup::initialise(std::uint32_t ownerHandle, std::va_list* args) {
  CGameObject::initialise(ownerHandle, args);
  ASSERT_TEXT(args, "args");
  if (!args) return false;
  const bool ammo = ownerHandle != 0;
  std::uint32_t pickupType = 0;
  if (!ammo) {
    pickupType = va_arg(*args, std::uint32_t);
    d_team = 2;
  }
  const Vector3* pPosition = va_arg(*args, const Vector3*);
  ASSERT_TEXT(pPosition, "pPosition");
  const Matrix3x3* pOrientation = va_arg(*args, const Matrix3x3*);
  ASSERT_TEXT(pOrientation, "pOrientation");
  if (!pPosition || !pOrientation) return false;
  // The caller's point stays where it is: pickup points are used again at every restart.
  Vector3 position = *pPosition;
  // Only the clearance is added here; setUpModel adds the ground height. With a point at z 20 and
  // ground of 50, the model stands at 20 + 100 + 50 = 170.
  position.z += d_heightAboveGround;

  if (ammo) {
    const std::uint32_t numPickupTypes = getMultiplayerInfo()->getNumPickupTypes();
    ASSERTMSG(numPickupTypes > 0, "trying to add ammo pickup but level has no pickup types?");
    // Without types there is no model to show.
    if (numPickupTypes == 0) return false;
    // The index advances before it is used, so with three types the first ammo pickups of a run
    // take types 1, 2, 0, 1. The >= test also brings the index back into range when a later level
    // has fewer types.
    if (++s_ammoPickupIndex >= numPickupTypes) s_ammoPickupIndex = 0;
    pickupType = s_ammoPickupIndex;
    (void)va_arg(*args, int);  // the owner's team: an ammo pickup is everyone's
    d_ammoPickup = 1;
    d_team = 2;
  }

  // The model must come first, since the collision object is made from its instance. On failure,
  // whatever was already made is left for the destructor.
  if (!setUpModel(pickupType, position, *pOrientation) || !setUpCollision()) return false;

  d_enabled = true;
  d_health = 0;
  d_collisionFlags.d_alwaysMoving = true;
  showEnergyBar = false;
  d_available = 1;
  d_respawnCountdown = 0;
  mass = 1.0f;
  energyToDamage = 0.0f;
  energyToDamageStationary = 0.0f;
  damageThreshold = 1.0f;
  movable = false;
  passThru = PENETRABLE_YES;
  maxVelocity = 0.0f;
  maxKnockbackVelocity = 0.0f;
  return true;
}

bool CPickup::setUpModel(std::uint32_t pickupType, const Vector3& position, const Matrix3x3& orientation) {
  CMultiplayerInfo* rules = getMultiplayerInfo();
  // A weapon pickup of a type the level does not have has no model to show.
  ASSERT_TEXT(pickupType < rules->getNumPickupTypes(), "type < d_numPickupTypes");
  if (pickupType >= rules->getNumPickupTypes()) return false;
  const TPickupType* found = rules->getPickupType(pickupType);
  if (!found) return false;
  const TPickupType& type = *found;
  d_pModelInst = instantiateModelObject(type.modelTypeId, &d_modelHandle);
  if (!d_pModelInst) return false;
  if (type.animName[0] != '\0') attachAnimation(type.animName);

  d_modelTypeId = type.modelTypeId;
  d_pickupType = pickupType;
  Vector3 place = position;
  // Without a tree the model stays at the raised point, with no ground height added.
  if (CTreeInterface* tree = getProjData()->getTree()) place.z += tree->getGroundHeight(&position, 0, nullptr);
  d_pModelInst->transform.translation = place;
  d_pModelInst->transform.rotation = orientation;
  d_pModelInst->transform.scale = Vector3(1.0f, 1.0f, 1.0f);
  // The default distances are copied now and handed to the model at each render; without a
  // visibility manager they stay at -1.
  if (CVisMgr* vis = getWorldMgr()->d_pVisMgr) {
    d_fadeDistance = vis->defaultfadedistance;
    d_drawDistance = vis->defaultdrawdistance;
  }
  if (CModel* model = d_pModelInst->GetModel()) model->visibilityType = CModel::VISIBLE_CUSTOM;
  return true;
}

// A failure here does not fail the pickup: d_pAnim goes back to null and the model is shown
// without animation.
void CPickup::attachAnimation(const char* animFile) {
  d_pAnim = new CModelAnim(animFile);
  CModel* model = d_pModelInst->GetModel();
  // A missing model gets an id that fails the range check below, so it ends up on the same path as
  // an unknown class.
  const std::uint32_t id = model ? model->classId : 0xFFFFFFFF;
  ASSERT_TEXT(id < ModelClassManager::GetNumClasses(), "id < numClasses");
  CModelClass* pClass = id < ModelClassManager::GetNumClasses() ? ModelClassManager::GetClass(id) : nullptr;
  ASSERTMSG(pClass, "Couldn't find class for pickup");
  if (!pClass || !d_pAnim->Attach(pClass, d_pModelInst)) {
    // A missing class has already been reported by the assert above, so this message is kept for a
    // failed attach.
    if (pClass) assertFailedMsg("Failed to attach anim to pickup model", "0", __FILE__, __LINE__);
    delete d_pAnim;
    d_pAnim = nullptr;
    return;
  }
  d_pAnim->loopMode = 1;
}

bool CPickup::setUpCollision() {
  d_pCollisionObject = makeModelCollision(d_pModelInst);
  if (!d_pCollisionObject) return false;
  // The destructor gives the collision object back by this handle, not by the pointer.
  d_collisionHandle = d_pCollisionObject->getResourceHandle();
  d_collisionFlags.d_collidable = true;
  return true;
}

void CPickup::update(std::uint32_t stepMs) {
  if (d_available) return;
  d_respawnCountdown -= static_cast<std::int32_t>(stepMs);
  // The countdown is signed so that a step may overshoot: 10 ms left and a step of 33 gives -23,
  // which makes the pickup available.
  if (d_respawnCountdown <= 0) d_available = 1;
}

bool CPickup::animate(std::uint32_t stepMs) {
  if (d_available && d_pAnim) d_pAnim->Update(stepMs);
  return false;
}

void CPickup::render() {
  if (!d_enabled || !d_available || !d_pModelInst) return;
  if (CVisMgr* vis = getWorldMgr()->d_pVisMgr) vis->setModelDistances(d_pModelInst->GetModel(), d_fadeDistance, d_drawDistance);
  // The spin is only shown: the instance's rotation is the pickup's place in the world (its
  // collision shape and whatever asks its orientation read it), so a pass that is not drawn
  // must leave the same world as one that is.
  Matrix3x3& r = d_pModelInst->transform.rotation;
  const Matrix3x3 placed = r;
  // The spin replaces the placed rotation for the draw instead of being combined with it.
  r = spinAt(getProjData()->getTime());
  d_pModelInst->Render();
  r = placed;
}

Matrix3x3 CPickup::spinAt(std::uint32_t timeMs) const {
  // The angle comes from the absolute game time, not from a running sum, so skipped frames cause
  // no drift. At 0.5 turns per second, 1000 ms gives 1000 * 0.5 * 0.0062831854, about 3.14 radians
  // or half a turn.
  const float angle = static_cast<float>(timeMs) * d_spinRate * SPIN_RADIANS_PER_MS;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  Matrix3x3 r;
  r.setRow(0, Vector3(c, -s, 0.0f));
  r.setRow(1, Vector3(s, c, 0.0f));
  r.setRow(2, Vector3(0.0f, 0.0f, 1.0f));
  return r;
}

// The contact pair is recorded before any test, so it is set even when nothing is collected. A
// contact alone is not enough here: the two collision shapes must really intersect, though the
// point and normal found are not used.
void CPickup::onContact(CGameObject* other) {
  currentContactPair.first = this;
  currentContactPair.second = other;
  if (!d_available || !other || other->GetType() != ANIMAL_VADAD) return;
  if (!d_pCollisionObject || !other->d_pCollisionObject) return;
  Vector3 point, normal;
  if (d_pCollisionObject->intersect(other->d_pCollisionObject, &point, &normal, nullptr)) collect(other);
}

// Unlike onContact, this collects without an intersection test of its own.
void CPickup::onCollision(CGameObject* other, const Vector3&, const Vector3&, LList*) {
  if (d_available && other && other->GetType() == ANIMAL_VADAD) collect(other);
}

void CPickup::collect(CGameObject* other) {
  auto* machine = dynamic_cast<AnimalVadad*>(other);
  if (!machine) return;
  if (d_ammoPickup) {
    // A machine with full weapons leaves the pickup available for a later touch.
    if (machine->areWeaponsFull()) return;
    machine->addWeaponAmmo(AMMO_REFILL);
    d_available = 0;
    // Deletion is queued rather than done here because this runs inside the pickup's own contact
    // callbacks, which still use the object.
    if (theObjectManager) theObjectManager->queueDelete(this);
    return;
  }
  // Cleared before the weapon is given, so a further contact while the countdown runs does not
  // collect it again.
  d_available = 0;
  CMultiplayerInfo* rules = getMultiplayerInfo();
  d_respawnCountdown = static_cast<std::int32_t>(rules->d_pickupRespawnTime);
  rules->GivePickupToPlayer(machine->getPlayerNumber(), d_pickupType);
}

bool CPickup::GetCurrentPosition(Vector3& out) {
  if (!d_pModelInst) return false;
  out = d_pModelInst->transform.translation;
  return true;
}

// The result points into the model instance, so it is valid only while the pickup keeps that
// instance. During render it briefly holds the spin.
bool CPickup::getOrientation(const Matrix3x3** out) {
  if (!d_pModelInst) return false;
  *out = &d_pModelInst->transform.rotation;
  return true;
}
