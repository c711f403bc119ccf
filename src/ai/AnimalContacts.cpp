// How the AI unit classes answer contacts and collision notices (see ai/AnimalClasses.h).
#include "ai/AnimalClasses.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/InteractionSolver.h"
#include "GameObjects/CollisionObject.h"
#include "ai/AttachedEffects.h"
#include "ai/ObjAnim.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "ai/Senses.h"
#include "utility/Assert.h"
#include "utility/LList.h"
#include "utility/intersection.h"
#include "weapons/WeaponElement.h"

namespace {

constexpr std::uint32_t TREE_CLUMP = 0x01000003;
constexpr float ANIMAL_CONTACTS_CRUSHING_DAMAGE = 99999.0f;

enum class ContactForm { Walker, Bloke, Machine };

// A weapon element that may not hurt this unit is no contact at all.
bool refusedElement(CGameObject* other, CGameObject* unit) {
  if (other->GetType() != WeaponElement::TYPE_ID) return false;
  auto* element = dynamic_cast<WeaponElement*>(other);
  return !element || !element->canDamage(unit->getResourceHandle());
}

void tellSenses(CAnimal* unit, CGameObject* other) {
  if (unit->d_pAttachedEffects && other->GetType() == WeaponElement::TYPE_ID) unit->d_pAttachedEffects->onHit(other);
  CBrain* brain = unit->getBrain();
  ASSERT_TEXT(brain && brain->getSenses(), "d_pSenses");
  if (brain && brain->getSenses()) brain->getSenses()->onHit(other, 0, 0);
}

// A walker under the player machine is crushed, and the machine has the kill: with no source
// the kill was traced to nothing and credited to nobody.
void crush(CAnimal* unit, CGameObject* machine) { unit->takeDamage(ANIMAL_CONTACTS_CRUSHING_DAMAGE, machine); }

void contact(CAnimal* unit, CGameObject* other, ContactForm form) {
  currentContactPair.first = unit;
  currentContactPair.second = other;
  if (form == ContactForm::Bloke && other->GetType() == TREE_CLUMP) return;
  if (other->GetType() == CGameObjectManager::GAME_CAMERA_TYPE) {
    other->onContact(unit);
    return;
  }
  // Each side's motion over this step; the player machine is held still, as its own test of
  // the pair holds it, so that both tests of one pair sweep one relative motion and find one
  // contact (swept with its walking step, a machine stepping past a unit met it in one test
  // and not in the other).
  Vector3 ownMotion = unit->getStepMotion();
  Vector3 otherMotion = other->GetType() == ANIMAL_VADAD ? Vector3(0.0f, 0.0f, 0.0f) : other->getStepMotion();
  CCollisionObject* own = unit->d_pCollisionObject;
  CCollisionObject* theirs = other->d_pCollisionObject;
  if (!own || !theirs) return;
  LList intersections;
  Vector3 point, normal;
  float time = 0.0f;
  if (!own->intersectTemporal(theirs, &ownMotion, &otherMotion, &point, &normal, &time, &intersections)) {
    deleteIntersectionList(&intersections);
    return;
  }
  bool respond = true;
  const std::uint32_t type = other->GetType();
  if (type == TREE_CLUMP) {
    respond = false;
  } else if (type == WeaponElement::TYPE_ID) {
    if (refusedElement(other, unit)) {
      deleteIntersectionList(&intersections);
      return;
    }
    respond = false;
    if (form == ContactForm::Machine) static_cast<CAnimalMachine*>(unit)->requestHitFlash(other);
  } else if (type == ANIMAL_VADAD && form != ContactForm::Machine) {
    crush(unit, other);
    deleteIntersectionList(&intersections);
    return;
  }
  tellSenses(unit, other);
  if (respond) solveObjectInteraction(unit, other, point, normal, time);
  other->onCollision(unit, point, normal, &intersections);
  deleteIntersectionList(&intersections);
}

void collision(CAnimal* unit, CGameObject* other, ContactForm form) {
  const std::uint32_t type = other->GetType();
  if (type == CGameObjectManager::GAME_CAMERA_TYPE) return;
  if (form == ContactForm::Bloke && type == TREE_CLUMP) return;
  if (type == WeaponElement::TYPE_ID) {
    if (refusedElement(other, unit)) return;
    if (form == ContactForm::Machine) static_cast<CAnimalMachine*>(unit)->requestHitFlash(other);
  }
  if (type == ANIMAL_VADAD && form != ContactForm::Machine) {
    crush(unit, other);
    return;
  }
  tellSenses(unit, other);
}

}  // namespace

void CAnimalWalker::onContact(CGameObject* other) {
  if (other) contact(this, other, ignoresTreeClumps() ? ContactForm::Bloke : ContactForm::Walker);
}

void CAnimalWalker::onCollision(CGameObject* other, const Vector3&, const Vector3&, LList*) {
  if (other) collision(this, other, ignoresTreeClumps() ? ContactForm::Bloke : ContactForm::Walker);
}

void CAnimalMachine::onContact(CGameObject* other) {
  if (other) contact(this, other, ContactForm::Machine);
}

void CAnimalMachine::onCollision(CGameObject* other, const Vector3&, const Vector3&, LList*) {
  if (other) collision(this, other, ContactForm::Machine);
}

void CAnimalMachine::requestHitFlash(CGameObject* element) {
  auto* shot = dynamic_cast<WeaponElement*>(element);
  if (!shot || !motion()) return;
  if (shot->d_team == UNIT_TEAM_PLAYER && d_health > 0 && d_team == UNIT_TEAM_EF && getShowEnergyBar() && !shot->isStopped())
    motion()->getStatus()->highlightRequest = 1;
}
