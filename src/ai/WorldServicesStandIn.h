#pragma once
// STAND-IN for the AI units of the AI and world-management subsystem, which are built
// later. It holds only what the game objects use of them so far: the unit type ids they
// test and the component, brain, senses and held-unit interfaces. Users added later put
// the further services they call here until the real units replace this module. Nothing
// here runs AI. The world manager (ai/WorldMgr.h, included here for the users of this
// file), the state machine (ai/FState.h), the event connections (ai/Events.h) and the
// animation bases (ai/ObjAnim.h) are the real ones.
#include "ai/FState.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGameObject;
class CTreeInterface;

// Unit and component type ids that the game objects test.
constexpr std::uint32_t ANIMAL_TYPE_FIRST = 0x02000000;
constexpr std::uint32_t ANIMAL_TYPE_LAST = 0x0200000D;
constexpr std::uint32_t ANIMAL_BLOKE_ISC = 0x02000001;
constexpr std::uint32_t ANIMAL_VADAD = 0x02000002;  // the player machine
constexpr std::uint32_t ANIMAL_BLOKE_EF = 0x02000004;
constexpr std::uint32_t ANIMAL_DOODLEBUG = 0x02000009;
constexpr std::uint32_t ANIMAL_CIVILIAN = 0x0200000A;
constexpr std::uint32_t COMPONENT_GENERIC_STATIC = 0x04000000;

// ---------------------------------------------------------------------------
// Components, brains and senses. In the real subsystem these are game-object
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

  // Takes the component (and what hangs from it) out of the level; the path follower's
  // removal mode asks it of a vehicle body's owner. Test kinds record it.
  virtual void destroy(std::int32_t /*flag*/) {}

  CComponent* d_pParent = nullptr;  // null at a root
  std::uint32_t d_componentHandle = 0;
  // Added for the weapon elements' contact surfaces: a vehicle is mounted on the component.
  bool d_hasVehicle = false;
  // Added for the radar: a destroyed component is no contact.
  bool d_isDestroyed = false;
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

class CBrain {
 public:
  bool isOn() const { return d_on; }
  bool d_on = false;  // set by the brain's restart, cleared by its shut-down
};

// An AI unit that has a brain.
class CBrainOwner {
 public:
  virtual ~CBrainOwner() = default;
  virtual CBrain* getBrain() = 0;
};

// The senses of an AI body: the landscape's near-query reports each object it finds.
class CSenses {
 public:
  virtual ~CSenses() = default;
  // True lets the walk go on.
  virtual bool onObjectNear(std::uint32_t handle, std::int32_t squaredDistance, const Vector3* direction) = 0;
};

