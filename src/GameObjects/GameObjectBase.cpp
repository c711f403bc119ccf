/*
 * Gives every game object workable answers for queries its kind does not override: direction
 * defaults to +x and speed to zero. Velocity is built from those two virtual calls, and step
 * motion from velocity, so a kind that overrides only direction or speed still gets a matching
 * motion in the swept tests.
 */
#include "GameObjects/GameObjectBase.h"

#include "ai/PathFollower.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"

#include <cstring>

CGameObject::CGameObject() = default;

CGameObject::~CGameObject() {
  delete d_pPathFollower;  // its three arrays go with it
  d_pPathFollower = nullptr;
  delete[] pInstanceName;
  pInstanceName = nullptr;
}

void CGameObject::reportKill(CGameObject* victim) { getWorldMgr()->reportKill(victim, this); }

bool CGameObject::initialise(std::uint32_t ownerHandle, std::va_list* /*args*/) {
  d_ownerHandle = ownerHandle;
  return true;
}

bool CGameObject::GetCurrentDirection(Vector3& out) {
  out.set(1.0f, 0.0f, 0.0f);
  return true;
}

bool CGameObject::GetCurrentSpeed(float& out) {
  out = 0.0f;
  return true;
}

bool CGameObject::getOrientation(const Matrix3x3** out) {
  *out = nullptr;
  return false;
}

bool CGameObject::GetCurrentVelocity(Vector3& out) {
  Vector3 direction;
  float speed = 0.0f;
  if (GetCurrentDirection(direction) && GetCurrentSpeed(speed))
    out = direction * speed;
  else
    out.set(0.0f, 0.0f, 0.0f);
  return true;
}

Vector3 CGameObject::getStepMotion() {
  Vector3 motion;
  GetCurrentVelocity(motion);
  return motion;
}

void CGameObject::onDefault(void* data) {
  if (!data) return;
  const unsigned char* record = static_cast<const unsigned char*>(data);
  std::uint32_t typeId;
  // Copied bytewise, so the record needs no 32-bit alignment.
  std::memcpy(&typeId, record, sizeof typeId);
  // The flag byte sits at offset 4 and is read only once the type word matches, so other event
  // data may end after its first four bytes.
  if (typeId == SCRIPT_TYPE_FILTER) d_flashRadar = record[sizeof typeId] != 0;
}

void CGameObject::setPathFollower(CPathFollower* pPathFollower) {
  ASSERT(pPathFollower);
  d_pPathFollower = pPathFollower;
}
