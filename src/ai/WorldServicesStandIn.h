#pragma once
// STAND-IN for the AI units of the AI and world-management subsystem, which are built
// later. It holds only what the game objects use of them so far: the unit type ids they
// test and the held-unit interfaces. Users added later put the further services they call
// here until the real units replace this module. Nothing here runs AI. The world manager
// (ai/WorldMgr.h), the brain (ai/Brain.h) and the components (ai/Component.h), included here
// for the users of this file, the state machine (ai/FState.h), the event connections
// (ai/Events.h) and the animation bases (ai/ObjAnim.h) are the real ones.
#include "ai/AnimalTypes.h"
#include "ai/Brain.h"
#include "ai/Component.h"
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
// Brains. In the real subsystem these are parts of the unit kinds; here they are small
// interfaces that test kinds mix into their game objects, found again with dynamic_cast.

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

