#pragma once
// STAND-IN for the AI units of the AI and world-management subsystem, which are built
// later. It holds only what the game objects use of them so far: the unit type ids they
// test and the component and held-unit interfaces. Users added later put the further
// services they call here until the real units replace this module. Nothing here runs AI.
// The world manager (ai/WorldMgr.h) and the brain (ai/Brain.h), included here for the users
// of this file, the event connections (ai/Events.h) and the animation bases (ai/ObjAnim.h)
// are the real ones.
#include "ai/AnimalTypes.h"
#include "ai/Brain.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGameObject;
class CHerd;
class CSenses;
class CTreeInterface;
class CWorldState;

// ---------------------------------------------------------------------------
// Components and brains. In the real subsystem these are game-object
// kinds and parts of them; here they are small interfaces that test kinds mix
// into their game objects, found again with dynamic_cast.

class CComponent {
 public:
  virtual ~CComponent() = default;
  // The component type ids: the generic static object and the component.
  static bool isComponent(std::uint32_t typeId) { return typeId == 0x04000000 || typeId == 0x04000001; }
  // The handle of the root of this component's tree (parent links followed at most
  // 100 steps), or its own handle when it has no parent link.
  std::uint32_t rootHandle() const;
  // The root of the tree (parent links followed at most 100 steps).
  const CComponent* root() const;
  // Added for the senses: a component that counts itself neutral whoever senses it.
  virtual bool isNeutral() const { return false; }

  // Takes the component (and what hangs from it) out of the level; the path follower's
  // removal mode asks it of a vehicle body's owner. Test kinds record it.
  virtual void destroy(std::int32_t /*flag*/) {}

  CComponent* d_pParent = nullptr;  // null at a root
  std::uint32_t d_componentHandle = 0;
  // Added for the weapon elements' contact surfaces: a vehicle is mounted on the component.
  bool d_hasVehicle = false;
  // Added for the radar: a destroyed component is no contact.
  bool d_isDestroyed = false;
  // Added for the AI weapons' element choice: the vehicle mounted on the component, which
  // stands for it as a target (null: none; the tree's root is asked next).
  virtual CGameObject* getVehicle() const { return nullptr; }
};

// Added for the weapon elements' contact surfaces: the player machine's energy-shield meter
// (full at 1.0) and its move mode. Test kinds of the player machine mix it in.
class CShieldedBody {
 public:
  virtual ~CShieldedBody() = default;
  virtual float getEnergyShieldMeter() = 0;
  virtual std::int32_t getMoveMode() = 0;
};

// The two switches of an AI unit that the path follower's hold mode sets (a unit's stop
// request and its facing on hold). Unit kinds mix it in; the follower finds it with dynamic_cast.
class CHoldingUnit {
 public:
  virtual ~CHoldingUnit() = default;
  static bool isAnimal(std::uint32_t typeId) { return typeId >= ANIMAL_TYPE_FIRST && typeId <= ANIMAL_TYPE_LAST; }
  bool d_stopRequested = false;
  bool d_faceOnHold = false;
};

