#pragma once
// What a watcher of the running level notes about each computer-driven unit at one moment:
// where it is, how fast its data lets it move in one logic step, which behaviour state runs
// it and how it stands to its route. Units are keyed by resource handle, so a unit that goes
// and one that comes are told apart.
#include "Fenwold/vadad/VadadBrain.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "ai/Actuator.h"
#include "ai/AIMap.h"
#include "ai/Animal.h"
#include "ai/BehaviourStates.h"
#include "ai/FlightDef.h"
#include "ai/FlightMotion.h"
#include "ai/Herd.h"
#include "ai/HerdRoute.h"
#include "ai/Motion.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "ai/WorldMgr.h"
#include "ai/WorldState.h"
#include "Physics/VehiclePhysics.h"
#include "utility/LList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

namespace unit_watch {

// The logic step's length the level runs at (variableUpdateTime's default).
constexpr float STEP_SECONDS = 0.033f;

struct UnitSample {
  std::string name;
  std::uint32_t type = 0;
  Vector3 position;
  bool knockedBack = false;
  float topSpeedPerStep = 0.0f;  // the largest distance its controller may move it in one step
  std::string state;             // the running behaviour state's name, "" for none
  bool pathFollowerState = false;
  bool fighting = false;         // its weapons fire state runs (an enemy in sight alone is no fight); runs away, for the unarmed kinds
  bool dead = false;
  std::int32_t pathIdx = -1;     // the route its follower follows, -1 for none
  float routeDistance = 0.0f;    // flat distance to the nearest point of that route
  float corridor = 0.0f;         // the smallest waypoint radius of that route
  std::int32_t target = -1;
  bool outside = false;
  float groundHeight = 0.0f;
  // A land vehicle's body rests on its four corners: the lowest and the highest ground under
  // them, and how high above the ground its corners stand.
  bool restsOnCorners = false;
  float cornerGroundLow = 0.0f, cornerGroundHigh = 0.0f;
  float hoverHeight = 0.0f;
  bool airborne = false;         // a hover or flight controller holds it above the ground
  bool walks = false;            // a walking controller sets it on the ground
  bool beyondFlightArea = false; // a flyer between its flight area and the wall that turns it
  bool senseEnemy = false;       // an enemy seen or heard (a herd's danger counts as heard)
  std::uint32_t herd = 0;        // its herd's handle, 0 for none
  std::int32_t herdStep = -1;    // the step of its herd's route the herd heads for, -1 for none
};

inline float flatDistance(const Vector3& a, const Vector3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// The data's top speed as a distance per logic step, by controller kind: the vehicle
// physics' top speed (already per step), the flight model's largest speed (per step), the
// walking kinds' faster pace (per second) over one step.
inline float topSpeedPerStep(CAnimal& unit) {
  CObjAnimInstance* motion = unit.motion();
  if (auto* vehicle = dynamic_cast<CVehicleMotion*>(motion)) return vehicle->d_pVehiclePhysics->getDefinition().topspeed;
  if (auto* flight = dynamic_cast<CFlightMotion*>(motion)) return flight->d_pFlightDef->maxspeed;
  if (dynamic_cast<CNoMotion*>(motion) || !unit.d_pBrain) return 0.0f;
  auto* actuator = dynamic_cast<CActuator*>(unit.d_pBrain->d_pActuator);
  if (!actuator) return 0.0f;
  return std::max(actuator->d_runSpeed, actuator->d_walkSpeed) * STEP_SECONDS;
}

// Flat distance from p to the polyline of the path's waypoints (closed when it wraps).
inline float distanceToRoute(const CPath& path, const Vector3& p, bool closed) {
  float best = std::numeric_limits<float>::max();
  const std::uint32_t n = path.numWaypoints;
  for (std::uint32_t i = 0; i + 1 < n + (closed ? 1u : 0u); ++i) {
    Vector3 a = path.pWaypoints[i].position, b = path.pWaypoints[(i + 1) % n].position;
    a.z = b.z = 0.0f;
    Vector3 q = p;
    q.z = 0.0f;
    const Vector3 ab = b - a;
    const float ll = ab.lengthSquared();
    float t = ll > 0.0f ? (q - a).dot(ab) / ll : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    best = std::min(best, ((a + ab * t) - q).length());
  }
  return best;
}

inline UnitSample sampleUnit(CAnimal& unit) {
  UnitSample s;
  s.name = unit.getInstanceName() ? unit.getInstanceName() : unit.getTypeName();
  s.type = unit.GetType();
  unit.GetCurrentPosition(s.position);
  s.knockedBack = unit.d_knockback;
  s.topSpeedPerStep = topSpeedPerStep(unit);
  s.dead = unit.isDead();
  CObjAnimInstance* motion = unit.motion();
  s.airborne = dynamic_cast<CHoverVehicleMotion*>(motion) || dynamic_cast<CFlightMotion*>(motion);
  s.walks = dynamic_cast<CWalkingMotion*>(motion) != nullptr;
  if (auto* flight = dynamic_cast<CFlightMotion*>(motion)) {
    const Vector3& p = s.position;
    s.beyondFlightArea = p.x < flight->d_areaMin || p.x > flight->d_areaMax || p.y < flight->d_areaMin ||
                         p.y > flight->d_areaMax;
  }
  // The ground the player sees under the unit: the landscape's surface. The AI map's cell
  // height is one corner's, up to a hundred and more off the surface on the valley's slopes.
  CTreeInterface* tree = getWorldMgr()->getTree();
  if (tree) s.groundHeight = s.position.z + tree->getHeightBelow(&s.position, nullptr);
  if (auto* vehicle = dynamic_cast<CGroundVehicleMotion*>(motion); vehicle && tree) {
    const CVehiclePhysics& physics = *vehicle->d_pVehiclePhysics;
    s.restsOnCorners = true;
    s.hoverHeight = physics.getDefinition().hoverheight;
    s.cornerGroundLow = std::numeric_limits<float>::max();
    s.cornerGroundHigh = std::numeric_limits<float>::lowest();
    for (const Vector3& corner : physics.getDefinition().corners) {
      const Vector3 at = s.position + corner.multiplyByMatrix(physics.getOrientation());
      const float ground = at.z + tree->getHeightBelow(&at, nullptr);
      s.cornerGroundLow = std::min(s.cornerGroundLow, ground);
      s.cornerGroundHigh = std::max(s.cornerGroundHigh, ground);
    }
  }
  // A computer-driven walking machine's behaviour states run on its AI brain; its own brain
  // runs the machine's walking states, as a player's machine's does.
  CBrain* brain = unit.d_pBrain;
  if (auto* machine = dynamic_cast<CVadadBrain*>(brain); machine && machine->pMechAIBrain) brain = machine->pMechAIBrain;
  if (brain) {
    if (const CWorldState* ws = brain->d_pWorldState) s.senseEnemy = ws->d_enemySeen || ws->d_enemyHeard;
    if (CHerd* herd = brain->getMyHerd()) {
      s.herd = herd->getResourceHandle();
      if (const CHerdRoute* route = herd->getRoute()) s.herdStep = static_cast<std::int32_t>(route->d_currentStep);
    }
    if (auto* state = dynamic_cast<CBehaviourState*>(brain->d_pCurrent)) s.state = state->name();
    s.pathFollowerState = dynamic_cast<CPathFollowerState*>(brain->d_pCurrent) != nullptr;
    // Herd animals and civilians cannot fight: they hear the player's machine most of the
    // time and go on with their work; their answer to an enemy is to run from it.
    if (s.type == ANIMAL_STEG || s.type == ANIMAL_CIVILIAN)
      s.fighting = dynamic_cast<CRunAwayHeardState*>(brain->d_pCurrent) != nullptr;
    else
      s.fighting = dynamic_cast<CWeaponsFireState*>(brain->d_pCurrent) != nullptr;
  }
  if (CPathFollower* follower = unit.getPathFollower(); follower && follower->isPathActive()) {
    s.pathIdx = follower->d_pathIdx;
    s.target = follower->d_targetWayPoint;
    s.outside = follower->d_outside != 0;
    if (CPath* path = getWorldMgr()->getPathMgr()->getPath(follower->d_pathIdx)) {
      s.routeDistance = distanceToRoute(*path, s.position, follower->hasFlag(PATH_WRAP));
      s.corridor = std::numeric_limits<float>::max();
      for (std::uint32_t i = 0; i < path->numWaypoints; ++i)
        s.corridor = std::min(s.corridor, path->pWaypointData[i].radius);
    }
  }
  return s;
}

// A walking machine the computer drives (a spawner's walker): its AI brain rides on the
// machine's own brain. The players' machines have none.
inline bool computersMachine(CAnimal& unit) {
  auto* machine = dynamic_cast<CVadadBrain*>(unit.d_pBrain);
  return machine && machine->pMechAIBrain;
}

// Every live computer-driven unit of the active list (the player machines left out), with
// the computer's walking machines when asked for (their top speed is not the watch's to
// know: it leaves their steps' pace unchecked).
inline std::map<std::uint32_t, UnitSample> sampleUnits(CGameObjectManager& objects, bool withMachines = false) {
  std::map<std::uint32_t, UnitSample> units;
  for (LListElement* e = objects.activeObjects->pHead; e; e = e->next) {
    auto* unit = dynamic_cast<CAnimal*>(static_cast<CGameObject*>(e->pData));
    if (!unit || !unit->d_enabled) continue;
    const bool machine = computersMachine(*unit);
    if (machine ? !withMachines : unit->GetType() == ANIMAL_VADAD || !unit->motion()) continue;
    units[unit->getResourceHandle()] = sampleUnit(*unit);
  }
  return units;
}

}  // namespace unit_watch
