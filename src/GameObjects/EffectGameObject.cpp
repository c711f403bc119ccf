// The level-placed effect.
#include "GameObjects/EffectGameObject.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/GameEffect.h"
#include "GameObjects/PhysicsObject.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "ai/Events.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Both attempts to instantiate and the call that adds a definition use this one id, so a
// definition added after the first failure is found by the second.
constexpr std::uint32_t EFFECT_MANAGER = 0x05000000;

// Events deliver a plain CGameObject, so the handler checks the real type itself and ignores a
// recipient that is not an effect.
void onOnInput(void* data, CGameObject* recipient) {
  ASSERT_TEXT(recipient, "pThis");
  if (auto* effect = dynamic_cast<CEffectGameObject*>(recipient)) effect->switchOn(data);
}

void onOffInput(void* data, CGameObject* recipient) {
  ASSERT_TEXT(recipient, "pThis");
  if (auto* effect = dynamic_cast<CEffectGameObject*>(recipient)) effect->switchOff(data);
}

// A string key that must fit a name field; a longer one is refused rather than cut, since a
// cut name would quietly pick another effect or parent.
bool effectGameObjectReadName(CBlock* block, const char* key, char* out, std::uint32_t capacity) {
  const std::uint32_t size = block->parseStringGetSize(key);
  if (size == 0) return false;  // missing
  // The size is taken without the terminator: for a capacity of 32, 31 characters pass and 32 are
  // refused.
  if (size >= capacity) {
    char message[96];
    std::snprintf(message, sizeof message, "%s is longer than %u characters", key, capacity - 1);
    assertFailedMsg(message, "pParamBlock->parseStringGetSize(key) < NAME_LENGTH", __FILE__, __LINE__);
    return false;
  }
  return block->parseString(key, out, capacity);
}

}  // namespace

bool CEffectGameObject::registerWithFactory() {
  // The factory is told the block size along with the constructor, and the placement new runs in
  // the block it supplies, so the object never allocates its own storage here.
  return CSampleObjectResourceManager::setConstructor(
      TYPE_ID, sizeof(CEffectGameObject),
      [](void* block, std::uint32_t) -> CGameObject* { return new (block) CEffectGameObject; });
}

CEffectGameObject::CEffectGameObject() {
  d_typeId = TYPE_ID;
  d_collisionFlags.d_collidable = false;
}

CEffectGameObject::~CEffectGameObject() {
  // Each release is guarded because the object manager may already be gone when this object is
  // destroyed.
  if (d_pCollisionObject && theObjectManager) theObjectManager->releaseResource(d_pCollisionObject->getResourceHandle());
  if (d_pPhysicsObject && theObjectManager) theObjectManager->releaseResource(d_pPhysicsObject->getResourceHandle());
  d_pCollisionObject = nullptr;
  d_pPhysicsObject = nullptr;
  dropEffect();
}

void CEffectGameObject::dropEffect() {
  if (!d_pEffect) return;
  CParticleSystemEffect* effect = d_pEffect;
  // The member is cleared before the effect is stopped and released, so nothing reached from those
  // calls can find it through this object, and a second call does nothing.
  d_pEffect = nullptr;
  effect->stop();
  if (theObjectManager) theObjectManager->releaseResource(effect->getResourceHandle());
}

bool CEffectGameObject::startEffect() {
  // The old effect goes first, so any failure below leaves the object holding none.
  dropEffect();
  if (!theObjectManager) return false;
  std::uint32_t handle = 0;
  // The first attempt fails when the definition is not loaded yet. It is then added and the
  // instantiation tried once more by name, which is why typeId is not used afterwards.
  if (!theObjectManager->instantiateByName(EFFECT_MANAGER, d_effectName, &handle)) {
    std::uint32_t typeId = 0;
    if (!theObjectManager->addDefinitionToManager(EFFECT_MANAGER, d_effectName, &typeId)) return false;
    if (!theObjectManager->instantiateByName(EFFECT_MANAGER, d_effectName, &handle)) return false;
  }
  CResource* resource = nullptr;
  if (!theObjectManager->acquireResource(handle, &resource) || !resource) return false;
  ASSERT_TEXT(resource->getResourceType() == CResource::RESOURCETYPE_EFFECT,
              "pResource->getResourceType() == CResource::RESOURCETYPE_EFFECT");
  auto* effect = dynamic_cast<CParticleSystemEffect*>(resource);
  ASSERT_TEXT(effect && effect->getEffectType() == CGameEffect::EFFECT_EFFECT,
              "pEffect->getEffectType() == EFFECT_EFFECT");
  if (!effect) {
    // The effect has not been stored in d_pEffect yet, so dropEffect could not release it; the
    // acquired handle has to be given back here.
    theObjectManager->releaseResource(handle);
    return false;
  }
  // Stored before the start, so that a failed start can be undone with dropEffect.
  d_pEffect = effect;
  if (!effect->start(d_position, d_orientation, nullptr)) {
    dropEffect();
    return false;
  }
  return true;
}

// Every key read here is required except Time_period, and the first failure ends the reading. The
// effect is started last because it needs the position, orientation and name.
bool CEffectGameObject::readParameters(CBlock* block, std::uint32_t owner) {
  if (!CGameObject::readParameters(block, owner)) return false;
  std::int32_t inputOn = 0, inputOff = 0, restartable = 0;
  if (!block->parseInt("Input_OnOn", &inputOn)) return false;
  if (!block->parseInt("Input_OnOff", &inputOff)) return false;
  if (!block->parseInt("Restartable", &restartable)) return false;
  // The period is demanded only of a restartable effect. Zero, also the default, means no
  // restarts, since animate tests for more than zero.
  if (restartable != 0) {
    std::int32_t period = 0;
    if (!block->parseInt("Time_period", &period)) return false;
    ASSERT_TEXT(period >= 0, "tmp>=0");
    d_restartPeriod = static_cast<std::uint32_t>(period);
  }
  if (inputOn > 0 || inputOff > 0) {
    // Events are allocated only if an input is wanted, and an existing set is reused if parameters
    // are read again.
    if (!d_pEvents) {
      d_pEvents = CEvents::allocate(getResourceHandle());
      ASSERT_TEXT(d_pEvents, "d_pEvents");
    }
    if (d_pEvents) {
      if (inputOn > 0) d_pEvents->addInProcess(CEvents::ON_ON, &onOnInput);
      if (inputOff > 0) d_pEvents->addInProcess(CEvents::ON_OFF, &onOffInput);
    }
  }
  if (!block->parseVector("position", &d_position)) return false;
  Vector3 angles;
  if (!block->parseVector("orientation", &angles)) return false;
  eulerZYXToMatrix(angles.x, angles.y, angles.z, d_orientation);
  if (!effectGameObjectReadName(block, "Position_Parent", d_parentName, NAME_LENGTH)) return false;
  // The marker becomes an empty name, which is what animate takes to mean there is no parent. The
  // key itself must still be present.
  if (std::strcmp(d_parentName, NO_PARENT) == 0) d_parentName[0] = '\0';
  if (!effectGameObjectReadName(block, "name", d_effectName, NAME_LENGTH)) return false;
  return startEffect();
}

bool CEffectGameObject::animate(std::uint32_t) {
  const std::uint32_t now = getProjData()->getTime();
  // With a period of 1000 and a last restart at 5000, the next comes once the clock reads 6001 or
  // more. The unsigned difference survives clock wrap: 0x10 minus 0xFFFFFFF0 is 32.
  if (d_restartPeriod > 0 && now - d_lastRestartTime > d_restartPeriod) {
    // Stamped before the start, so a failed start waits a full period before the next try.
    d_lastRestartTime = now;
    startEffect();
  }
  if (d_parentName[0] == '\0') return false;
  // The parent is searched for by name until found, then its handle is cached; zero means not
  // found yet. While it cannot be found the effect is dropped.
  if (d_parentHandle == 0 && !(theObjectManager && theObjectManager->findHandleByName(d_parentName, &d_parentHandle))) {
    d_parentHandle = 0;
    dropEffect();
    return false;
  }
  CResource* resource = nullptr;
  if (!theObjectManager->acquireResource(d_parentHandle, &resource) || !resource) {
    dropEffect();
    return false;
  }
  ASSERT_TEXT(resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT,
              "pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT");
  if (resource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT) return false;
  auto* parent = static_cast<CGameObject*>(resource);
  Vector3 position(0.0f, 0.0f, 0.0f);
  parent->GetCurrentPosition(position);
  const Matrix3x3* orientation = nullptr;
  // A parent without an orientation leaves the effect turned as it was.
  const bool turned = parent->getOrientation(&orientation) && orientation;
  if (d_pEffect) {
    // Only the effect is moved. d_position keeps the placed spot, which is where startEffect
    // begins again and what GetCurrentPosition reports.
    d_pEffect->setPosition(position + Vector3(0.0f, 0.0f, PARENT_CLEARANCE));
    if (turned) d_pEffect->setOrientation(*orientation);
  }
  return false;
}

bool CEffectGameObject::GetCurrentPosition(Vector3& out) {
  out = d_position;
  return true;
}

void CEffectGameObject::switchOn(void*) {
  // The on or off state is held by the effect object, not here, so a restart does not carry it
  // over to the fresh one.
  if (d_pEffect) d_pEffect->turnOn();
}

void CEffectGameObject::switchOff(void*) {
  if (d_pEffect) d_pEffect->turnOff();
}
