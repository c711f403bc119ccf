// The radar's icons: where each contact stands on the disc, its class and colour, and the
// stem and sprite drawn for it (see HudRadar.h).
#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudRadar.h"
#include "Fenwold/kinematics/Orientation.h"
#include "Fenwold/vadad/VadadRadarFindings.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/SceneCore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::uint32_t FIRED_ELEMENT = 0x1000004;
constexpr std::uint32_t PICKUP = 0x100000B;
constexpr std::uint32_t GENERIC_STATIC = 0x4000000;

// Icon sprites of the page.
constexpr std::int32_t SPRITE_DOT = 2;
constexpr std::int32_t SPRITE_FLASHING = 3;

// Yields null for a zero handle, an absent object manager, a failed acquire or a resource of
// another type, so callers have one pointer to test. The type tag is checked before the
// static_cast because the cast itself checks nothing.
CGameObject* hudRadarIconsAcquireGameObject(std::uint32_t handle) {
  CResource* resource = nullptr;
  if (!handle || !theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource)
    return nullptr;
  return resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT ? static_cast<CGameObject*>(resource)
                                                                            : nullptr;
}

Matrix3x3 rotationZ(float a) {
  Matrix3x3 m;
  m.set(std::cos(a), -std::sin(a), 0.0f, std::sin(a), std::cos(a), 0.0f, 0.0f, 0.0f, 1.0f);
  return m;
}

Matrix3x3 rotationY(float a) {
  Matrix3x3 m;
  m.set(std::cos(a), 0.0f, std::sin(a), 0.0f, 1.0f, 0.0f, -std::sin(a), 0.0f, std::cos(a));
  return m;
}

// Swaps the top byte and keeps the RGB; only the low eight bits of alpha survive the shift.
std::uint32_t withAlpha(std::uint32_t argb, std::uint32_t alpha) { return (argb & 0x00FFFFFFu) | (alpha << 24); }

}  // namespace

// Teams 0 and 4 are red, 5 yellow, 6 green, and every other number falls through to blue. Dark
// lowers the lit channels from 0xFF to 0x7F and leaves alpha opaque.
std::uint32_t HudRadar::teamColour(std::int32_t team, bool dark) {
  switch (team) {
    case 0:
    case 4: return dark ? 0xFF7F0000u : 0xFFFF0000u;
    case 5: return dark ? 0xFF7F7F00u : 0xFFFFFF00u;
    case 6: return dark ? 0xFF007F00u : 0xFF00FF00u;
    default: return dark ? 0xFF00007Fu : 0xFF0000FFu;
  }
}

// The order of the tests matters: a re-energiser for the owner's team wins whatever its type, and
// that test is skipped when the owner's handle does not resolve. The object must not be null.
std::int32_t HudRadar::classify(CGameObject* object) const {
  if (CGameObject* owner = hudRadarIconsAcquireGameObject(ownerHandle)) {
    if (CVadadRadarFindings::isReEnergiserFor(object, owner->d_team)) return CLASS_REENERGISER;
  }
  const std::uint32_t type = object->GetType();
  // Fired elements of teams other than 0 get CLASS_NONE, which drawIcon drops without drawing.
  if (type == FIRED_ELEMENT) return object->d_team == 0 ? CLASS_HOSTILE_SHOT : CLASS_NONE;
  if (type == PICKUP) return CLASS_PICKUP;
  if (type == 0x2000001 || type == 0x2000004) return CLASS_INFANTRY;
  if ((type >= 0x2000005 && type <= 0x2000009) || type == 0x200000C || type == 0x200000D) return CLASS_VEHICLE;
  if (type == GENERIC_STATIC && CVadadRadarFindings::isAmmunitionSource(object)) return CLASS_PICKUP;
  return CLASS_OTHER;
}

// Computes everything afresh from the handle, so drawPass can keep bare handles between its
// passes. On false, out is left untouched.
bool HudRadar::place(std::uint32_t handle, std::int32_t rim, TPlacement* out) const {
  CGameObject* object = hudRadarIconsAcquireGameObject(handle);
  Vector3 p;
  if (!object || !object->GetCurrentPosition(p)) return false;
  const Vector3 d = p - centre;
  out->object = object;
  out->flashing = object->d_flashRadar;
  // Truncated like the buffer's; a contact beyond the int range counts as far away.
  const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
  // 2147483520 is the largest float below 2^31; casting a bigger value to int32 would be
  // undefined. A NaN fails the comparison too and also ends as INT32_MAX.
  out->squaredDistance = squared < 2147483520.0f ? static_cast<std::int32_t>(squared) : INT32_MAX;
  // World units to disc units, turned heading-up.
  const float s = closeRangeDistance != 0 ? gridRadius / static_cast<float>(closeRangeDistance) : 0.0f;
  TCascadedNode local, base, placed;
  local.translation = d;
  base.rotation = rotationZ(yaw);
  base.scale = Vector3(s, s, s);
  combineTransforms(local, base, &placed);
  Vector3 w = placed.translation;
  const float r = w.length();
  out->inside = r < gridRadius;
  // r is the full 3D length, so height counts toward the rim. At exactly the radius a contact is
  // not inside, and holding it there multiplies by 1.
  const bool hold = (rim == 1 && r >= gridRadius) || (rim == 2 && r > gridRadius);
  if (hold && r > 0.0f) w = w * (gridRadius / r);
  // Far contacts flatten onto the disc between 100 and 200 disc units.
  if (r > 100.0f) w.z *= 1.0f - std::min(1.0f, (r - 100.0f) * 0.01f);
  out->position = w;
  return true;
}

void HudRadar::drawPass() {
  overlayNotBegun = true;
  overlayBegun = false;
  m_inside.clear();
  m_special.clear();
  for (std::int32_t i = 0; i < entryCount; ++i) {
    TPlacement p;
    if (!place(contacts[i].handle, 1, &p)) continue;
    // A special contact inside the disc goes into both lists, so it is drawn in the second pass
    // and again on top in the third.
    if (p.inside) m_inside.push_back(contacts[i].handle);
    const std::int32_t k = classify(p.object);
    if (!p.flashing && k != CLASS_REENERGISER && k != CLASS_PICKUP)
      drawIcon(p, true);
    else
      m_special.push_back(contacts[i].handle);
  }
  // Contacts inside the disc again, bright over their dark copies.
  for (std::uint32_t handle : m_inside) {
    TPlacement p;
    if (place(handle, 0, &p)) drawIcon(p, false);
  }
  // Re-energisers, pickups and flashing contacts over everything.
  for (std::uint32_t handle : m_special) {
    TPlacement p;
    // The dark flag does not show here: drawIcon replaces the team colour of every re-energiser,
    // pickup and flashing contact.
    if (place(handle, 2, &p)) drawIcon(p, true);
  }
  // The overlay is opened by the first icon actually drawn, so with no icons there is nothing to
  // end.
  if (overlayBegun) MatCore.EndOverlay();
  m_inside.clear();
  m_special.clear();
}

void HudRadar::drawIcon(const TPlacement& p, bool dark) {
  std::uint32_t colour = teamColour(p.object->d_team, dark);
  const std::int32_t k = classify(p.object);
  if (k == CLASS_NONE) return;
  // The class less one picks the sprite: vehicle 0, re-energiser 1, other 2, pickup 4. Hostile
  // shots share sprite 0 with vehicles, and infantry shares the dot.
  std::int32_t sprite = k == CLASS_HOSTILE_SHOT ? 0 : k == CLASS_INFANTRY ? SPRITE_DOT : k - 1;
  if (p.flashing) sprite = SPRITE_FLASHING;
  Vector3 w = p.position;
  // Infantry lies flat on the disc.
  if (k == CLASS_INFANTRY) w.z = 0.0f;

  TCascadedNode tilt, placed, icon, foot, footPlaced;
  tilt.rotation = rotationY(TILT);
  tilt.scale = Vector3(1.0f, 1.0f, heightModifier);
  placed.translation = w;
  combineTransforms(placed, tilt, &icon);
  // The foot is the contact's spot on the disc plane, put through the same tilt as the icon so the
  // stem joins the two. For infantry both points coincide and the stem has no length.
  foot.translation = Vector3(p.position.x, p.position.y, 0.0f);
  combineTransforms(foot, tilt, &footPlaced);
  Vector3 s1, s2;
  WorldToViewport(icon.translation, &s1);
  WorldToViewport(footPlaced.translation, &s2);

  const float dotHeight = frame->glyphHeight(iconPage, SPRITE_DOT);
  const float stem = (s1 - s2).length();
  // The stem is the dot sprite stretched vertically: 30 pixels of stem over a 12 pixel dot gives a
  // ratio of 2.5.
  const float ratio = dotHeight != 0.0f ? stem / dotHeight : 0.0f;
  // A contact below the disc shows its stem hanging down, half transparent.
  float offset = 0.0f;
  if (s2.z >= s1.z) {
    colour = withAlpha(colour, 0xFF);
  } else {
    colour = withAlpha(colour, 0x7F);
    offset = -dotHeight;
  }
  // ratio times -dotHeight is minus the stem's length, which shifts a hanging stem by exactly that
  // length.
  const float yOffset = ratio * offset - frame->glyphHeight(iconPage, sprite) * 0.2f;

  const float phase = static_cast<float>(pulse.value) / 255.0f;
  // From here later cases overwrite earlier ones: the pulse replaces a shot's alpha, fixed colours
  // replace the team colour, and flashing replaces them all.
  if (k == CLASS_HOSTILE_SHOT) colour = withAlpha(colour, pulse.value);
  if (k == CLASS_REENERGISER || k == CLASS_PICKUP) {
    colour = k == CLASS_REENERGISER ? 0xFF006A2Au : 0xFF00FF00u;
    if (p.flashing) colour = lerpColour(0xFF000000u, colour, phase);
  }
  if (p.flashing) colour = lerpColour(0xFF000000u, 0xFFFFFF00u, phase);

  if (overlayNotBegun) {
    MatCore.BeginOverlay(iconPage);
    overlayNotBegun = false;
    overlayBegun = true;
  }
  // 0.06 is half of the 0.12 width scale, which centres the stem on the icon's x.
  hudDrawSprite(*frame, SPRITE_DOT, s1.x - frame->glyphWidth(iconPage, SPRITE_DOT) * 0.06f, s1.y + yOffset,
                frame->scaledWidth(0.12f), frame->scaledHeight(ratio), colour);
  // The later test wins, so a flashing infantry icon still draws at a quarter size.
  float f = p.flashing ? 0.75f : 0.5f;
  if (k == CLASS_REENERGISER) f = 1.0f;
  if (k == CLASS_INFANTRY) f = 0.25f;
  hudDrawSprite(*frame, sprite, s1.x - frame->glyphWidth(iconPage, sprite) * f / 2.0f,
                s1.y - frame->glyphHeight(iconPage, sprite) * f / 2.0f, frame->scaledWidth(f), frame->scaledHeight(f),
                colour);
}
