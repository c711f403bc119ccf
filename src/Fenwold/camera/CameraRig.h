#pragma once
// CCameraRig: each player's free camera. It trails the player's machine through two
// history rings (the eye 300 ms behind, the look point 100 ms behind) or, switched by a
// debug key, flies freely under stick and key control. The game logic feeds it anchor
// points and its step time and runs its modes through the player's state-chain runner,
// with the rig as the runner's context; the scene camera is set from the rig's body
// whenever the game camera does not place it.
#include "Fenwold/kinematics/BehaveBody.h"
#include "Fenwold/kinematics/HistoryRing.h"
#include "Fenwold/vadad/StateChain.h"

#include <cstdint>

class CInputMap;
class CCameraRig;

// Mode ids; 1, 3, 4 and 5 are never made current.
enum : std::uint16_t { RIG_MODE_CHASE = 0, RIG_MODE_FREE_FLY = 2 };

// Trails the machine: the debug key 0x200 switches to free flight.
class CRigChaseMode : public CStateChain {
 public:
  explicit CRigChaseMode(CCameraRig* rig) : CStateChain(RIG_MODE_CHASE), m_rig(rig) {}
  std::int32_t update(std::intptr_t input, std::intptr_t context) override;

 private:
  CCameraRig* m_rig;
};

// Flies freely: stick X and Y turn, held bits move; 0x100 goes back to the chase.
class CRigFreeFlyMode : public CStateChain {
 public:
  explicit CRigFreeFlyMode(CCameraRig* rig) : CStateChain(RIG_MODE_FREE_FLY), m_rig(rig) {}
  void enter() override;
  std::int32_t update(std::intptr_t input, std::intptr_t context) override;

  float m_savedYaw = 0.0f;
  float m_savedPitch = 0.0f;
  Vector3 m_savedPosition;  // level load puts every player's at (15000, 15000, 4000)
  std::uint8_t m_active = 0;

 private:
  CCameraRig* m_rig;
};

class CCameraRig {
 public:
  static constexpr std::int32_t HISTORY_SAMPLES = 300;
  static constexpr std::uint32_t EYE_LAG_MS = 300;
  static constexpr std::uint32_t LOOK_LAG_MS = 100;
  static constexpr std::uint32_t NUM_MODES = 6;

  CCameraRig();
  ~CCameraRig();
  CCameraRig(const CCameraRig&) = delete;
  CCameraRig& operator=(const CCameraRig&) = delete;

  // x along the direction, y across it, z straight up.
  void setOffsetVector(const Vector3& offset) { m_offset = offset; }
  void setAnchorPoints(const Vector3& lookPoint, const Vector3& basePoint);
  void setBasePoint(const Vector3& basePoint);
  // Unit vector from the eye to the look point; (1, 0, 0) when they (nearly) coincide.
  void getViewDirection(Vector3* out) const;

  // One step of the rig clock: the eye and the look point pushed into their rings.
  void advance();
  // The body placed at the eye of EYE_LAG_MS ago, aimed at the look point of LOOK_LAG_MS ago.
  void applyHistory();
  Vector3 computeEye() const;
  // Yaw as the orientation's lookAt gives it, pitch positive when looking up.
  void aimBody(const Vector3& from, const Vector3& to);

  CStateChain* getMode(std::uint16_t id);
  CRigFreeFlyMode* getFreeFlyMode() { return m_freeFly; }
  CRigChaseMode* getChaseMode() { return m_chase; }

  CBehaveBody m_body;
  Vector3 m_eye;
  Vector3 m_directionCopy;
  Vector3 m_offsetCopy;
  Vector3 m_direction{1.0f, 0.0f, 0.0f};
  Vector3 m_anchorA;  // look point
  Vector3 m_anchorB;  // base point
  CHistoryRing* m_eyeHistory;
  CHistoryRing* m_lookHistory;
  CStateChain* m_modes[NUM_MODES];  // in construction order: ids 3, 0, 1, 2, 4, 5
  Vector3 m_offset;
  std::uint32_t m_timeCounter = 0;
  std::uint32_t m_step = 0;
  Vector3 m_lookPoint;

 private:
  void updateDirection();

  CRigChaseMode* m_chase;
  CRigFreeFlyMode* m_freeFly;
};
