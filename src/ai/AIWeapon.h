#pragma once
// CAIWeapon: how brains, actuators and behaviour states hold a weapon. The record either
// owns a weapon read from a weapons file (a unit's own gun) or borrows one that belongs to
// someone else (a computer-driven player machine's gun), and remembers the target and the
// animation frames of the shots. The free functions answer the questions an attack asks:
// which element reaches a sensed target, whether it can fire now, whether the line to the
// target is clear, and from how far to shoot.
//
//   CAIWeapon* w = CAIWeapon::create("data\\weapons\\tank.txt", scale, owner, 0);
//   std::int32_t e = chooseElement(target, w, true, body, nullptr);
//   if (e < 0) e = chooseElement(target, w, false, body, nullptr);  // any element, then
//   if (e >= 0 && isElementReady(e, w)) w->d_pW->fireAtObject(...);
//   w->release(); delete w;
#include <cstdint>

class CBrain;
class CGameObject;
class CSenses;
class Weapon;
struct TSensedObject;

class CAIWeapon {
 public:
  // A weapon read from the file in AI mode; the record keeps a null weapon (reported with the
  // file name) when the file gives none.
  static CAIWeapon* create(const char* fileName, std::uint32_t scale, std::uint32_t owner, std::uint32_t firstWord);
  // Someone else's weapon, never freed here.
  static CAIWeapon* wrap(Weapon* weapon);
  // Destroys an owned weapon; a borrowed one is only forgotten by the caller's delete.
  void release();

  std::uint32_t d_firstWord = 0;
  std::uint32_t d_target = 0xFFFFFFFFu;  // handle; 0xFFFFFFFF: none
  Weapon* d_pW = nullptr;
  std::int32_t d_fire1Frame = 0;  // animation frame of the first shot
  std::int32_t d_fire2Frame = 0;  // animation frame of the second shot
  // The preferred firing distance of a set-direction element is a random point in its band,
  // drawn once so that the unit does not hover between distances.
  std::uint32_t d_fireRangeOffset = 0;
  std::uint32_t d_fireRangeDrawn = 0;
  bool d_borrowed = false;
};

constexpr std::int32_t AI_WEAPON_NO_ELEMENT = -1;

// The element to use against the entry's object: one in range at once, else the nearest miss;
// -1 when none applies. Works on the plain weapon when given, else on the AI weapon's.
std::int32_t chooseElement(const TSensedObject* pTgt, const CAIWeapon* pAIWeaponDesc, bool strict,
                           CGameObject* body, const Weapon* pPureWeaponDesc);
// True when the target counts as an air target for the element choice.
bool isAirTarget(CGameObject* target);
// Whether element weaponIdx can fire now (an element out of ammunition cannot unless the
// weapon is AI-driven).
bool isElementReady(std::int32_t weaponIdx, const CAIWeapon* pWeaponDesc);
// Whether the target lies within the element's band of ranges (whole units, as chooseElement
// measures it): chooseElement answers an element out of reach as well, the nearest miss.
bool elementReaches(const TSensedObject* pTgt, std::int32_t weaponIdx, const CAIWeapon* pWeaponDesc);
// A callback that decides whether a blocking object may be fired through (false: fire).
using FireLineCallback = bool (*)(CGameObject* blocker, void* argument);
// True when the senses find the line to the entry clear, or when the callback lets the
// object in the way be fired through; a line blocked by the terrain is never clear.
bool isFireLineClear(const TSensedObject* pTgt, CSenses* pSenses, FireLineCallback callback, void* argument);
// chooseElement without the strict flag, then the line test when a callback is given.
std::int32_t chooseElementAndCheck(const TSensedObject* pTgt, CSenses* pSenses, void* argument,
                                   FireLineCallback callback, const CAIWeapon* pWeaponDesc);
// Player 0's machine when it is within the larger of the senses' ranges of the body; null
// otherwise.
CGameObject* findPlayerInRange(CBrain* pB);
// The distance to fire element weaponIdx from, by its targeting kind, kept clear of the
// current waypoint by the path follower's safe distance.
float getFireRange(std::int32_t weaponIdx, CAIWeapon* pWeaponDesc, CGameObject* body);
