// The component base: classification, wake and sleep, the trees' links and transforms
// (see the header). The keys and script events are in ComponentParameters.cpp.
#include "ai/Component.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "ai/Animal.h"
#include "ai/Events.h"
#include "ai/ScriptPlace.h"
#include "ai/WorldMgr.h"
#include "ai/Brain.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"
#include "utility/Log.h"

#include <cstdio>
#include <string>

// Finds each component's place in a tree and keeps the tree's transforms, awake state and flags in
// step. linkToParents looks the parent up by name, so the objects named in the script must exist
// first; it sets d_pParent for walks up and d_children for walks down. updatePositionTree climbs
// to the top, and propagateTransform then works down from there, turning local offsets into world
// transforms. The static, hide, reveal and reveal-time walks recurse over d_children in the same
// way. Wake and sleep act on one component and raise its script events if it has an event record.
CComponent::CComponent(std::uint32_t typeId) : CComponentNode(this) {
  d_typeId = typeId;
  d_team = 1;
}

CComponent::~CComponent() = default;

// The known ranges have gaps: 0x1000008 and 0x2000003 fall through to the unknown-type report,
// while 0x2000004 is known and quietly answers false.
bool CComponent::isComponent(std::uint32_t typeId) {
  if (typeId == COMPONENT_GENERIC_STATIC_OBJECT || typeId == COMPONENT_SPAWNER) return true;
  // 0x100000A is the collision test object the sample world places: known, not a component.
  const bool gameObject = (typeId >= 0x1000000 && typeId <= 0x100000B && typeId != 0x1000008);
  const bool unit = (typeId >= 0x2000000 && typeId <= 0x2000002) || (typeId >= 0x2000004 && typeId <= 0x200000D);
  const bool other = typeId >= 0x6000001 && typeId <= 0x6000006;
  if (gameObject || unit || other) return false;
  char message[64];
  std::snprintf(message, sizeof message, "unknown object type %i", static_cast<int>(typeId));
  ASSERTMSG(0, message);
  return false;
}

// --- wake and sleep ----------------------------------------------------------------------------

void CComponent::wakeUp(bool force) {
  // Without force only a control-linked component reacts. The early return on d_isAwake raises the
  // event once per change from asleep to awake.
  if (d_isAwake || (!force && !d_isControlLinked)) return;
  d_isAwake = true;
  if (d_pEvents) d_pEvents->triggerEvent(EVENT_WAKEUP);
}

void CComponent::goToSleep(bool force) {
  if (!d_isAwake || (!force && !d_isControlLinked)) return;
  // The base clears d_isAwake unless d_keepAwake is set, so the flag may still be true after this
  // call.
  CComponentNode::goToSleep(force);
  // Told even when the keep-awake flag kept it awake.
  if (d_pEvents) d_pEvents->triggerEvent(EVENT_GOTOSLEEP);
}

// These four are the game-object message slots taking void*, distinct from the bool overloads that
// walk the tree. A kind that can receive such a message has to override its slot, or the message
// ends in an assertion.
void CComponent::reset(void*) { ASSERTMSG(0, "Component cannot reset"); }
void CComponent::onInvulnerability(void*) { ASSERTMSG(0, "I cannot respond to invulnerability messages"); }
void CComponent::wakeUp(void*) { ASSERTMSG(0, "Component can't wakeup"); }
void CComponent::goToSleep(void*) { ASSERTMSG(0, "Component can't goto sleep"); }

// Gives the record's position as last propagated; call updatePositionTree first when this update's
// place matters. Without a record out stays untouched.
bool CComponent::GetCurrentPosition(Vector3& out) {
  ASSERT_TEXT(getRealNode(), "getRealNode()");
  if (!getRealNode()) return false;
  out = getRealNode()->position;
  return true;
}

// Fills in a unit x vector yet answers false, so callers must test the result before using the
// direction.
bool CComponent::GetCurrentDirection(Vector3& out) {
  out = Vector3(1.0f, 0.0f, 0.0f);
  return false;
}

// --- tree walks --------------------------------------------------------------------------------

CComponent* CComponent::getParentComponent() const { return d_pParent ? d_pParent->getMyComponent() : nullptr; }

// Stops quietly after MAX_ROOT_STEPS links and returns the node reached, which in a deeper tree is
// not the real root.
CComponent* CComponent::root() {
  CComponent* at = this;
  for (std::int32_t steps = 0; steps < MAX_ROOT_STEPS; ++steps) {
    CComponent* parent = at->getParentComponent();
    if (!parent) break;
    at = parent;
  }
  return at;
}

const CComponent* CComponent::root() const { return const_cast<CComponent*>(this)->root(); }

void CComponent::linkToParents() {
  // With neither link the component is a root of its own and has no name to look up.
  if (!d_isControlLinked && !d_isPositionLinked) return;
  // The parent's name came from Position_Parent, or from Control_Parent when the position is not linked.
  const std::string key = std::string(d_isPositionLinked ? "Position_Parent " : "Control_Parent ") + d_positionParentName;
  const std::string notFound = key + ": Cannot find pos/ctl parent, no object has this name; the object stands on its own";
  std::uint32_t handle = 0;
  if (!theObjectManager || !theObjectManager->findHandleByName(d_positionParentName, &handle)) {
    reportScriptObject(this, notFound);
    return;
  }
  CResource* pResource = nullptr;
  if (!theObjectManager->acquireResource(handle, &pResource)) {
    reportScriptObject(this, notFound);
    return;
  }
  ASSERT(pResource);
  if (!pResource) return;
  const bool gameObject = pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT;
  ASSERT_TEXT(gameObject, "pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT");
  if (!gameObject) return;
  auto* pObj = static_cast<CGameObject*>(pResource);
  // The type id is tested before the cast, so an object of another subsystem is turned away by its
  // id alone.
  const bool component = isComponent(pObj->GetType());
  auto* parent = component ? dynamic_cast<CComponent*>(pObj) : nullptr;
  if (!parent) {
    reportScriptObject(this, key + ": names an object that is no component (CComponent::isComponent(pObj->GetType())); " +
                                 "the object stands on its own");
    return;
  }
  // A link that would make the tree a cycle is refused: every later walk would loop.
  for (const CComponent* at = parent; at; at = at->getParentComponent()) {
    if (at == this) {
      reportScriptObject(this, key + ": bad hierarchy in model, the link would close a cycle; the object stands on its own");
      return;
    }
  }
  // Both directions are set together because upward walks use d_pParent and downward walks
  // d_children. Each call appends an entry, so link an object once.
  d_pParent = parent;
  parent->d_children.push_back(this);
  parent->d_childrenAwake = false;
  // Placed under the parent at once: until the tree's next pass it would stand at its offset
  // from the world's origin, where the landscape may not even reach.
  if (d_isPositionLinked && parent->getRealNode() && d_pRealNode) propagateTransform(d_updateStamp);
  // What hangs on a moving parent can move as well, so the flag is cleared here and in children
  // linked earlier. Under a static parent the flags stay as they are.
  if (!parent->isStatic()) {
    setStatic(false);
    setStaticTree(false);
  }
}

void CComponent::updatePositionTree(bool force) {
  const auto n = static_cast<std::int32_t>(getWorldMgr()->d_updateCount);
  // propagateTransform stamps every node it visits, so after one pass at count 5 a second unforced
  // call on any of them returns here. Count 0 is never skipped.
  if (!force && d_updateStamp == n && n != 0) return;
  d_updateStamp = n;
  CComponentNode* top = this;
  std::int32_t pooCounter = 0;
  while (top->d_pParent) {
    // A broken chain is cut off after 999 moves up, and the pass then starts from the node
    // reached.
    if (++pooCounter >= MAX_HIERARCHY_STEPS) {
      ASSERTMSG(pooCounter < MAX_HIERARCHY_STEPS, "bad hierarchy in model");
      break;
    }
    top = top->d_pParent;
  }
  top->getMyComponent()->propagateTransform(n);
}

// Works parent first: a child reads its parent's record, which must already be current. A child
// linked only for control keeps its own transform, but the walk still goes on through it.
void CComponent::propagateTransform(std::int32_t stamp) {
  d_updateStamp = stamp;
  if (d_pParent && d_isPositionLinked) {
    TTransformRecord* parentNode = d_pParent->getRealNode();
    ASSERT_TEXT(parentNode && d_pRealNode, "d_pParent->getRealNode() && d_pRealNode");
    if (parentNode && d_pRealNode) {
      // The offset is in the parent's axes. With the parent at (10,0,0) and its forward row
      // (0,1,0), an offset of (2,0,0) lands at (10,2,0).
      d_pRealNode->position = parentNode->position + parentNode->rotation.transformRowVector(d_localOffset);
      d_pRealNode->scale = parentNode->scale;
      // Vectors are rows, so the left factor applies first: the local rotation, then the parent's.
      d_pRealNode->rotation = d_localRotation.multiply(parentNode->rotation);
    }
  }
  for (std::size_t i = 0; i < d_children.size(); ++i) d_children[i]->getMyComponent()->propagateTransform(stamp);
}

void CComponent::setStaticTree(bool isStaticNow) {
  setStatic(isStaticNow);
  for (std::size_t i = 0; i < d_children.size(); ++i) d_children[i]->getMyComponent()->setStaticTree(isStaticNow);
}

void CComponent::hideTree() {
  d_enabled = false;
  if (d_pVehicle) d_pVehicle->d_enabled = false;
  for (std::size_t i = 0; i < d_children.size(); ++i) d_children[i]->getMyComponent()->hideTree();
}

// Enables every node below, including parts that were hidden on their own before hideTree ran.
void CComponent::revealTree() {
  d_enabled = true;
  if (d_pVehicle) d_pVehicle->d_enabled = true;
  for (std::size_t i = 0; i < d_children.size(); ++i) d_children[i]->getMyComponent()->revealTree();
}

// The time must be positive. Kinds that don't override setRevealTime ignore it, but their children
// are still reached.
void CComponent::setRevealTimeTree(std::int32_t time) {
  ASSERT_TEXT(d_pMyComponent && time > 0, "d_pMyComponent && time>0");
  setRevealTime(time);
  for (std::size_t i = 0; i < d_children.size(); ++i) d_children[i]->getMyComponent()->setRevealTimeTree(time);
}

void CComponent::shutDownBrains() {
  if (CBrain* brain = getBrain()) brain->shutDown(true);
  // Direct children only: deeper parts are shut down by their own parents' deaths.
  for (std::size_t i = 0; i < d_children.size(); ++i)
    if (CBrain* brain = d_children[i]->getMyComponent()->getBrain()) brain->shutDown(true);
}

// A child's own busy state counts only if it is control-linked, yet the search descends through
// every child. A busy control-linked part below a position-only child is therefore found. The
// component itself is not tested.
bool CComponent::hasBusyControlledChild() {
  for (std::size_t i = 0; i < d_children.size(); ++i) {
    CComponent* child = d_children[i]->getMyComponent();
    if (child->d_isControlLinked && child->isBusy()) return true;
    if (child->hasBusyControlledChild()) return true;
  }
  return false;
}
