// The target cursors' sets and the projection of a tracked object (see HudTargetCursors.h).
#include "Fenwold/camera/CameraRig.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/Hud.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/HudTargetCursors.h"
#include "FEGameLink/FEGameLink.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/GameObjectBase.h"
#include "R3Adudez/SceneCore.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <cmath>

namespace {

// Keeps the objects a HUD's target cursors follow and works out where each appears on screen.
// Weapons register handles through the functions near the end: sets[0] of the first HUD takes the
// main-HUD targets, sets[1] of every HUD takes the shared ones. A handle of 0 marks a free entry
// throughout. update projects the entries, frees those whose object is gone and saves a copy in
// previous, from which carryOver restores targets that were registered again.
constexpr std::int32_t HUD_CURSOR_SET_AUTOMATIC_ASPECT = 6;

// The resource type is checked before the static_cast, which would not itself notice a handle to
// another kind of resource.
CGameObject* acquireGameObject(std::uint32_t handle) {
  CResource* resource = nullptr;
  if (!handle || !theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource)
    return nullptr;
  return resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT ? static_cast<CGameObject*>(resource)
                                                                            : nullptr;
}

}  // namespace

// Returns whether the projected depth is below 1. A false result has two meanings that present
// tells apart: 0 when the object is gone, with the old position left in place, and 1 when it was
// projected but lies at or beyond that depth.
bool projectCursorEntry(HudCursorEntry* entry, std::uint32_t handle, std::int32_t playerIndex, float width) {
  CGameObject* object = acquireGameObject(handle);
  if (!object) {
    entry->present = 0;
    return false;
  }
  CGameLogic* logic = getProjData()->getGameLogic();
  Vector3 dir(1.0f, 0.0f, 0.0f);
  if (logic && playerIndex >= 0 && playerIndex < static_cast<std::int32_t>(CGameLogic::MAX_PLAYERS))
    logic->players[playerIndex].cameraRig.getViewDirection(&dir);
  // A horizontal vector at right angles to the view: looking along (1, 0, 0) gives (0, -1, 0). A
  // tilted view such as (0.6, 0, 0.8) gives a length of only 0.6, hence the scaling to unit
  // length.
  Vector3 side(dir.y, -dir.x, 0.0f);
  const float sideLength = side.length();
  // Looking straight up or down there is no sideways: the size comes out at its floor.
  side = sideLength > 0.0f ? side * (1.0f / sideLength) : Vector3(0.0f, 0.0f, 0.0f);

  Vector3 centre;
  float radius = 0.0f;
  CCollisionObject* collision = object->d_pCollisionObject;
  // Without a collision centre the object's own position serves, and without a bounding radius the
  // radius is 0, so such an object still gets a cursor.
  if (!collision || !collision->getCentre(&centre)) object->GetCurrentPosition(centre);
  if (!collision || !collision->getBoundingRadius(&radius)) radius = 0.0f;

  Vector3 a, b;
  // The size is measured on screen, as the distance between the projected centre and a point one
  // radius to its side.
  WorldToScreen(centre, &a);
  WorldToScreen(centre + side * radius, &b);
  // With split 0 and a width of 640, x values of 0, 320 and 640 become 160, 320 and 480: halved
  // about the middle.
  if (logic && logic->numPlayers == 2 && getProjData()->aspectCode == HUD_CURSOR_SET_AUTOMATIC_ASPECT) {
    // The two-player views squeeze the whole screen's projection into their half.
    const float d = feLink().TwoPlayerSplit == 0 ? (width / 2.0f) * (1.0f - (width / 2.0f + a.x) / width) : a.x - width;
    // Both points move by the same amount, so the size measured from them doesn't change.
    a.x += d;
    b.x += d;
  }
  entry->x = a.x;
  entry->y = a.y;
  entry->depth = a.z;
  // Keeps the target size above zero even for a radius of 0; the inner test avoids dividing by a
  // zero screen width.
  const float minimum = 0.015625f / static_cast<float>(GetScreenWidth() ? GetScreenWidth() : 1);
  const float size = (b - a).length();
  entry->targetSize = size > minimum ? size : minimum;
  entry->present = 1;
  entry->handle = handle;
  return entry->depth < 1.0f;
}

// Also empties the set, so targets have to be added after setup, not before.
void HudCursorSet::setup(std::int32_t player, float w) {
  playerIndex = player;
  width = w;
  for (HudCursorEntry& e : entries) {
    e.rate = 3.0f;
    e.epsilon = 0.001f;
    e.handle = 0;
  }
}

// All entries are searched for a duplicate before a free one is taken, because remove can leave a
// gap ahead of the match. A full set reports the failure and returns false.
bool HudCursorSet::add(std::uint32_t handle) {
  for (const HudCursorEntry& e : entries)
    if (e.handle == handle) return false;
  for (HudCursorEntry& e : entries) {
    if (e.handle == 0) {
      e.handle = handle;
      return true;
    }
  }
  assertFailedMsg("target cursor buffer full", "i < MAX_SECONDARY_CURSORS", __FILE__, __LINE__);
  return false;
}

bool HudCursorSet::remove(std::uint32_t handle) {
  if (handle == 0) return false;  // 0 marks a free entry, not an object
  // add refuses duplicates, so the first match is the only one.
  for (HudCursorEntry& e : entries) {
    if (e.handle == handle) {
      e.handle = 0;
      return true;
    }
  }
  return false;
}

// previous is left untouched, which lets carryOver find the old entries after the set is cleared
// and refilled.
void HudCursorSet::clear() {
  for (HudCursorEntry& e : entries) e.handle = 0;
}

HudCursorEntry& HudCursorSet::getEntry(std::int32_t i) {
  ASSERTMSG(i >= 0 && i < MAX_SECONDARY_CURSORS, "i < MAX_SECONDARY_CURSORS");
  // After the assertion a bad index falls back to entry 0, so the returned reference is always to
  // a real entry.
  return entries[i >= 0 && i < MAX_SECONDARY_CURSORS ? i : 0];
}

bool HudCursorSet::update() {
  bool inFront = false;
  for (HudCursorEntry& e : entries) {
    if (e.handle == 0) continue;
    if (projectCursorEntry(&e, e.handle, playerIndex, width)) inFront = true;
    if (!e.present) e.handle = 0;
  }
  // Copied after the loop, so entries freed above are free in previous too.
  for (std::int32_t i = 0; i < MAX_SECONDARY_CURSORS; ++i) previous[i] = entries[i];
  return inFront;
}

// Has to run after the handles are registered again and before the next update, which overwrites
// previous. A match is copied whole, so its size continues from where it was.
void HudCursorSet::carryOver() {
  for (HudCursorEntry& e : entries) {
    if (e.handle == 0) continue;
    bool found = false;
    for (const HudCursorEntry& p : previous) {
      if (p.handle == e.handle) {
        e = p;
        found = true;
        break;
      }
    }
    // A target not seen before starts at half the width, 320 for 640, whatever its targetSize.
    if (!found) e.size = width / 2.0f;
  }
}

// --- the weapons' registrations ---

void AddTargetCursorToMainHud(std::uint32_t handle) {
  // With no HUD the request is dropped.
  if (hudCount() > 0) hudAt(0)->targetCursors.sets[0].add(handle);
}

void AddTargetCursorToAllHuds(std::uint32_t handle) {
  for (std::uint32_t i = 0; i < hudCount() && i < MAX_NUM_HUDS; ++i) hudAt(i)->targetCursors.sets[1].add(handle);
}

void RemoveTargetCursorFromMainHud(std::uint32_t handle) {
  if (hudCount() > 0) hudAt(0)->targetCursors.sets[0].remove(handle);
}

void RemoveTargetCursorFromAllHuds(std::uint32_t handle) {
  for (std::uint32_t i = 0; i < hudCount() && i < MAX_NUM_HUDS; ++i) hudAt(i)->targetCursors.sets[1].remove(handle);
}

// Moves a share of the remaining distance: from 0 to 10 at rate 3 over 0.1 s gives 3. Over 0.5 s
// the step would land on 15, past the target, so the result is exactly 10. A result within epsilon
// also snaps to the target, which ends the approach.
float hudApproach(float value, float target, float rate, float epsilon, float seconds) {
  const float next = value + (target - value) * rate * seconds;
  const bool passed = (target - value) * (target - next) < 0.0f;
  return passed || std::fabs(target - next) < epsilon ? target : next;
}
