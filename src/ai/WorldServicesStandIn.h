#pragma once
// STAND-IN for the AI units of the AI and world-management subsystem, which are built
// later. It holds only what the game objects use of them so far: the unit type ids they
// test and the brain and held-unit interfaces; the brain is an AI object base
// holding the senses, world state and herd the default senses work with. Users added later put
// the further services they call here until the real units replace this module. Nothing
// here runs AI. The world manager (ai/WorldMgr.h, included here for the users of this
// file), the state machine (ai/FState.h), the event connections (ai/Events.h), the
// animation bases (ai/ObjAnim.h) and the components (ai/Component.h, included here for the
// users of this file) are the real ones.
#include "ai/AIBase.h"
#include "ai/AnimalTypes.h"
#include "ai/Component.h"
#include "ai/FState.h"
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

// The brain of a unit as far as its senses, herd and the game objects reach it: its owned
// senses and world state, its herd and switches. The per-step work (init, updateAI, restart,
// shut-down) comes with the brain and behaviour states; until then this runs nothing.
class CBrain : public CAIBase {
 public:
  explicit CBrain(CGameObject* body) : CAIBase(body) {}
  // Deletes the senses and the world state.
  ~CBrain() override;

  // The real init makes the motion controller, world state, senses and actuator of the
  // unit's kind; until then a test fixture may hand them out here (null: nothing).
  void init() override {
    if (s_giveParts) s_giveParts(this);
  }
  static inline void (*s_giveParts)(CBrain* brain) = nullptr;
  void updateAI() override {}
  void actuate() override {}
  std::int32_t drawDebug(std::int32_t, std::int32_t y) override { return y; }
  CWorldState* getWorldState() override;
  bool isOn() override { return d_on; }

  // Added for the AI units: switched on and off by their wake-up, sleep and hiding, and
  // told the body's size once it has grown.
  void restart() { d_on = true; }
  void shutDown(bool /*keepState*/) { d_on = false; }
  void setScale(float scale) { d_scale = scale; }

  CSenses* getSenses() const { return d_pSenses; }
  CHerd* getMyHerd() const { return d_pMyHerd; }
  // The world state re-picks its references, then the senses evaluate again: for callers
  // whose entry's object has gone.
  void reevaluate();

  CSenses* d_pSenses = nullptr;         // owned
  CWorldState* d_pWorldState = nullptr;  // owned
  CHerd* d_pMyHerd = nullptr;            // not owned; null outside a herd
  bool d_on = false;  // set by the brain's restart, cleared by its shut-down
  bool d_leaveMech = false;
  bool d_collisionOffByBrain = false;
  bool d_restartable = true;
  std::uint32_t d_activationRangeSq = 0;
  float d_scale = 1.0f;
  bool d_permanentlyActive = false;  // never shut down for being out of range
  bool d_aiDriven = false;           // a player machine's AI brain drives it
};

// An AI unit that has a brain.
class CBrainOwner {
 public:
  virtual ~CBrainOwner() = default;
  virtual CBrain* getBrain() = 0;
};
