// A tree clump's saved level state ("Elem%04d" entries of the elements that are no longer
// intact) and the level restart that puts every element back.
#include "GameObjects/GameClump.h"

#include "GameObjects/Clump.h"
#include "GameObjects/ClumpManager.h"
#include "GameObjects/CollisionHierarchy.h"
#include "R3Adudez/ModelClump.h"
#include "R3Adudez/ModelInst.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Writes the changed elements of a clump to a block, reads them back and restores the clump to its
// starting condition. saveState stores hit points, fallen flag and state under a key made from the
// element's index; loadState looks up the same keys and leaves each value to loadElementState,
// which checks it before changing anything. Elements without an entry are not touched on loading,
// so the clump must already be intact by then, as after resetClump. Running actions and their
// times are not saved.
constexpr std::size_t MAX_STATE_STRING = 64;
// 1/255, which maps a colour byte to 0..1: 255 gives 1.0 and 128 about 0.502.
constexpr float GAME_CLUMP_STATE_BYTE_TO_UNIT = 0.003921569f;
constexpr float FALL_ANGLE_STEP = 0.0062831859f;  // 2 pi / 1000

void elementKey(std::uint32_t i, char (&key)[32]) { std::snprintf(key, sizeof key, "Elem%04u", i); }

// "%d %d %d": three decimal integers; false when fewer are there.
bool readThree(const char* text, long out[3]) {
  const char* p = text;
  for (int k = 0; k < 3; ++k) {
    char* end = nullptr;
    out[k] = crt::strtol(p, &end, 10);
    // strtol leaves end at its start when it finds no digits, so "150 1" fails on the third round.
    // Text after the third number is ignored.
    if (end == p) return false;
    p = end;
  }
  return true;
}

}  // namespace

// The block is newly allocated and passes to the caller. Null means there is nothing to save,
// either because the clump has no element array or because all its elements are intact.
CBlock* CGameClump::saveState() {
  const CClumpType* type = getClumpType();
  if (!d_pElements || !type) return nullptr;
  auto* pParamBlock = new CBlock;
  const std::int32_t full = static_cast<std::int32_t>(std::lround(type->hitPoints));
  const std::int32_t normal = getWorldMgr()->d_trees.normalstate;
  bool any = false;
  for (std::uint32_t i = 0; i < numElements(); ++i) {
    const bool fallen = d_pTreeElements && d_pTreeElements[i].fallen;
    const std::int32_t state = d_pClump->getElementState(i);
    // All three values must match to skip an element: a fallen tree can still have full hit points
    // and the normal state.
    if (d_pElements[i].hitPoints == full && state == normal && !fallen) continue;
    char key[32];
    char value[48];
    elementKey(i, key);
    std::snprintf(value, sizeof value, "%d %d %d", d_pElements[i].hitPoints, fallen ? 1 : 0, state);
    pParamBlock->addString(key, value);
    any = true;
  }
  if (!any) {
    delete pParamBlock;
    return nullptr;
  }
  return pParamBlock;
}

bool CGameClump::loadState(CBlock* pBlock) {
  ASSERT(pBlock);
  ASSERT(d_pElements);
  if (!pBlock || !d_pElements) return true;
  // Only this clump's own elements are looked up: an entry past the count is never reached.
  for (std::uint32_t i = 0; i < numElements(); ++i) {
    char key[32];
    elementKey(i, key);
    CParameter* parameter = nullptr;
    // The type test has to come before the cast below, which is only valid for an actual
    // parameter.
    if (!pBlock->findParameter(key, &parameter) || parameter->getType() != PARAMETER_ACTUAL) continue;
    const auto* entry = static_cast<const CActualParameter*>(parameter);
    if (std::strlen(entry->getValue()) > MAX_STATE_STRING) {
      assertFailedMsg("Clump state string too long", "strlen(value) <= 64", __FILE__, __LINE__);
      // A refused entry affects its own element only; the loop goes on and loadState still returns
      // true.
      continue;
    }
    loadElementState(i, entry->getValue());
  }
  return true;
}

bool CGameClump::loadElementState(std::uint32_t i, const char* value) {
  const CClumpType* type = getClumpType();
  if (!type) return false;
  long v[3];
  const bool three = readThree(value, v);
  ASSERT_TEXT(three, "sscanf(value, \"%d %d %d\", &hitPoints, &fallen, &state) == 3");
  if (!three) return false;
  // A state must have a model slot, an element can hold no more than full hit points and the
  // fallen flag is 0 or 1: anything else did not come from a save.
  const std::int32_t full = static_cast<std::int32_t>(type->hitPoints);
  // The state bound matters beyond this method, since drawing uses the state as an index into the
  // element's model list.
  const bool sane = v[0] <= full && (v[1] == 0 || v[1] == 1) && v[2] >= 0 &&
                    v[2] < static_cast<long>(MAX_CLUMP_ELEMENT_STATES);
  ASSERT_TEXT(sane, "hitPoints <= full && (fallen == 0 || fallen == 1) && state < MAX_CLUMP_ELEMENT_STATES");
  if (!sane) return false;

  const TTreeSettings& trees = getWorldMgr()->d_trees;
  const bool fallen = v[1] == 1;
  const auto state = static_cast<std::uint32_t>(v[2]);
  d_pElements[i].hitPoints = static_cast<std::int32_t>(v[0]);
  if (d_pTreeElements) d_pTreeElements[i].fallen = fallen;
  d_pClump->setElementState(i, state, CLUMP_MASK_ALL, nullptr, false);
  // The save holds no collision data, so the leaves are switched off again here, as they were when
  // the element became a trunk in play.
  if (static_cast<std::int32_t>(state) == trees.trunkstate || static_cast<std::int32_t>(state) == trees.burnttrunkstate) {
    if (CCollisionHierarchy* h = hierarchy()) CCollisionHierarchy::setLeavesEnabledById(h, i, false);
  }
  // Only trees lie down; a prop's flag has nothing to turn.
  if (fallen && d_pTreeElements) {
    // The save keeps only that a tree fell, not which way, so a direction is drawn anew. A
    // remainder of 250 gives a quarter turn: the push point lies one unit towards +X of the
    // collision centre, and a tree standing below that centre falls towards -X.
    const float a = static_cast<float>(crt::rand() % 1000) * FALL_ANGLE_STEP;
    const Vector3 from = d_pElements[i].collisionCentre + Vector3(std::sin(a), std::cos(a), 0.0f);
    Matrix3x3 m;
    calcFallMatrix(i, from, &m);
    // The rotation is set directly and no action is started, so a loaded tree lies down at once
    // instead of falling again.
    if (CModelInst* inst = elementInstance(i)) inst->transform.rotation = m;
    d_pClump->d_pClump->pElementList[i].UpdateGeometry(CLUMP_MASK_KEEP_TINT);
  }
  return true;
}

void CGameClump::resetClump() {
  ASSERT(d_pClump);
  CClumpType* pClumpType = getClumpType();
  ASSERT(pClumpType);
  if (!d_pClump || !pClumpType) return;
  // The list is emptied together with the action fields below; an entry left for an element
  // without an action would make updateActions report an inconsistency.
  d_actionList.removeAllListElements();
  // This count covers all clumps, not just this one, so zeroing it fits a restart in which every
  // clump is reset.
  s_numBurning = 0;
  const TTreeSettings& trees = getWorldMgr()->d_trees;
  for (std::uint32_t i = 0; d_pElements && i < numElements(); ++i) {
    d_pElements[i].hitPoints = static_cast<std::int32_t>(pClumpType->hitPoints);
    d_pElements[i].action = CGameClumpElement::ACTION_NONE;
    if (d_pTreeElements) {
      d_pTreeElements[i].fallen = false;
      if (CModelInst* inst = elementInstance(i))
        quaternionToMatrix(d_pTreeElements[i].uprightRotation, inst->transform.rotation);
    }
    d_pClump->setElementState(i, static_cast<std::uint32_t>(trees.normalstate), CLUMP_MASK_ALL, nullptr, true);
    CClumpElement& e = d_pClump->d_pClump->pElementList[i];
    if (!(pClumpType->flags & CLUMP_SUN_LIT))
      e.ScaleVertexColours(e.colour[0] * GAME_CLUMP_STATE_BYTE_TO_UNIT, e.colour[1] * GAME_CLUMP_STATE_BYTE_TO_UNIT, e.colour[2] * GAME_CLUMP_STATE_BYTE_TO_UNIT);
  }
  if (!isGhost()) {
    // Brings back the leaves that falls, trunks and fires had switched off.
    if (CCollisionHierarchy* h = hierarchy()) h->enableAll();
  }
}
