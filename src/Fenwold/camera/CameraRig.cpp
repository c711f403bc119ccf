/*
 * Turns anchor points into a delayed, ground-limited camera pose, or lets the player steer that
 * pose directly. The anchors give a direction; advance combines it with the offset into an eye
 * point and stores eye and look point in two rings under one clock, and applyHistory reads older
 * samples back to place and aim the body. The chase mode runs those two in that order at each
 * update, so anchors, offset and step time must be set beforehand. Free flight leaves the rings
 * alone and moves the same body from its own saved position, and each mode hands over to the other
 * through the state chain.
 */
#include "Fenwold/camera/CameraRig.h"

#include "Fenwold/flow/InputMap.h"
#include "GameManagement/TreeInterface.h"
#include "global/ProjectData.h"

#include <cmath>

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
// The probe height of the ground query: well above any landscape.
constexpr float kProbeHeight = 20000.0f;
constexpr float kGroundClearance = 30.0f;

// Gates both mode-switch keys: they act only while this project flag is non-zero.
bool inGameFrontEndDisabled() { return getProjData()->DisableInGameFrontEnd != 0; }
}  // namespace

CCameraRig::CCameraRig()
    : m_eyeHistory(new CHistoryRing(HISTORY_SAMPLES)), m_lookHistory(new CHistoryRing(HISTORY_SAMPLES)) {
  m_chase = new CRigChaseMode(this);
  m_freeFly = new CRigFreeFlyMode(this);
  m_modes[0] = new CStateChain(3);
  m_modes[1] = m_chase;
  m_modes[2] = new CStateChain(1);
  m_modes[3] = m_freeFly;
  m_modes[4] = new CStateChain(4);
  m_modes[5] = new CStateChain(5);
  m_body.resetSmoothedInputs();
}

// The chase and free-flight modes are entries 1 and 3 of the array, so the loop frees them too;
// deleting m_chase or m_freeFly as well would free them twice.
CCameraRig::~CCameraRig() {
  delete m_eyeHistory;
  delete m_lookHistory;
  for (CStateChain* mode : m_modes) delete mode;
}

// Searches by id because ids and array positions differ: id 0 is found at index 1. An unknown id
// gives null.
CStateChain* CCameraRig::getMode(std::uint16_t id) {
  for (CStateChain* mode : m_modes)
    if (mode->getId() == id) return mode;
  return nullptr;
}

void CCameraRig::setAnchorPoints(const Vector3& lookPoint, const Vector3& basePoint) {
  m_anchorA = lookPoint;
  m_anchorB = basePoint;
  updateDirection();
}

void CCameraRig::setBasePoint(const Vector3& basePoint) {
  m_anchorB = basePoint;
  updateDirection();
}

// The direction runs from the base point to the look point, so both anchor setters must call this
// to keep it current.
void CCameraRig::updateDirection() {
  const Vector3 d = m_anchorA - m_anchorB;
  const float squared = d.lengthSquared();
  // Coincident anchors have no direction: the previous one stands.
  if (squared == 0.0f) return;
  m_direction = d * fastInvSqrt(squared);
}

void CCameraRig::getViewDirection(Vector3* out) const {
  const Vector3 d = m_lookPoint - m_eye;
  const float squared = d.lengthSquared();
  if (squared < 1e-8f) {
    out->set(1.0f, 0.0f, 0.0f);
    return;
  }
  *out = d * (1.0f / std::sqrt(squared));
}

// Works from the copies that advance takes. With direction (0, 1, 0), offset (-200, 50, 100) and
// base (1000, 1000, 0) the eye is (950, 800, 100).
Vector3 CCameraRig::computeEye() const {
  const Vector3& d = m_directionCopy;
  const Vector3& o = m_offsetCopy;
  Vector3 eye(m_anchorB.x + o.x * d.x - o.y * d.y, m_anchorB.y + o.x * d.y + o.y * d.x,
              m_anchorB.z + o.x * d.z + o.y * d.z + o.z);
  if (CTreeInterface* tree = getProjData()->getTree()) {
    const Vector3 probe(eye.x, eye.y, kProbeHeight);
    Vector3 normal;
    // The query result is relative to the probe, so the probe height is added back: ground at 500
    // gives -19500, and the eye may not go below 530.
    const float minimum = tree->getGroundOffset(&probe, &normal) + kProbeHeight + kGroundClearance;
    if (eye.z < minimum) eye.z = minimum;
  }
  return eye;
}

// The clock moves first, so both samples of a step carry the same new time.
void CCameraRig::advance() {
  m_timeCounter += m_step;
  m_directionCopy = m_direction;
  m_offsetCopy = m_offset;
  m_eye = computeEye();
  m_eyeHistory->push(m_timeCounter, m_eye);
  m_lookPoint = m_anchorA;
  m_lookHistory->push(m_timeCounter, m_anchorA);
}

void CCameraRig::applyHistory() {
  Vector3 eye, look;
  // At clock 1000 the eye comes from 700 and the look point from 900.
  m_eyeHistory->sample(&eye, m_timeCounter - EYE_LAG_MS);
  m_lookHistory->sample(&look, m_timeCounter - LOOK_LAG_MS);
  m_body.setPosition(eye);
  aimBody(eye, look);
}

void CCameraRig::aimBody(const Vector3& from, const Vector3& to) {
  const Vector3 d = to - from;
  if (d.x != 0.0f || d.y != 0.0f) {
    float yaw = angleBetween(Vector3(1.0f, 0.0f, 0.0f), Vector3(d.x, d.y, 0.0f));
    // The angle between two vectors has no sign, so targets towards negative y need the mirrored
    // value: (0, -1) measures a quarter turn and becomes three quarters. A purely vertical view
    // keeps the previous yaw.
    if (to.y < from.y) yaw = kTwoPi - yaw;
    m_body.setYaw(yaw);
  }
  if (d.lengthSquared() != 0.0f) {
    Vector3 n = d;
    n.normalise();
    m_body.setPitch(kHalfPi - angleBetween(Vector3(0.0f, 0.0f, 1.0f), n));
  }
}

std::int32_t CRigChaseMode::update(std::intptr_t input, std::intptr_t /*context*/) {
  const CInputMap* map = reinterpret_cast<const CInputMap*>(input);
  if (inGameFrontEndDisabled() && map != nullptr && (map->m_pressed0 & 0x200u) != 0)
    chainNext(m_rig->getFreeFlyMode());
  m_rig->advance();
  m_rig->applyHistory();
  return 0;
}

// Restores the angles of the last flight; the saved position follows with the first active update.
void CRigFreeFlyMode::enter() {
  m_rig->m_body.setYaw(m_savedYaw);
  m_rig->m_body.setPitch(m_savedPitch);
  m_active = 1;
}

std::int32_t CRigFreeFlyMode::update(std::intptr_t input, std::intptr_t /*context*/) {
  const CInputMap* map = reinterpret_cast<const CInputMap*>(input);
  if (map == nullptr) return 0;
  if (inGameFrontEndDisabled() && (map->m_pressed0 & 0x100u) != 0) {
    chainNext(m_rig->getChaseMode());
    return 0;
  }
  if ((map->m_doubleTap0 & 0x40u) != 0) m_active = m_active ? 0 : 1;
  if (!m_active) return 0;

  CBehaveBody& body = m_rig->m_body;
  body.setYawRate(0.002f * map->m_x);
  body.setPitchRate(-0.002f * map->m_y);
  m_savedYaw = body.getYaw();
  m_savedPitch = body.getPitch();
  body.step(0.0f);
  const Vector3 front = body.getFront();
  // A later key overrides an earlier one; distances are per step.
  const std::uint32_t held = map->m_held0;
  float step = 0.0f;
  if (held & 0x02u) step = -55.0f;
  if (held & 0x01u) step = 55.0f;
  if (held & 0x04u) step = -15.0f;
  if (held & 0x10u) step = 15.0f;
  float vertical = 0.0f;
  if (held & 0x40u) vertical = -20.0f;
  if (held & 0x20u) vertical = 20.0f;
  // Only the vertical keys change the height; the front's z is left out, so looking down while
  // moving forward does not descend.
  m_savedPosition += Vector3(front.x * step, front.y * step, vertical);
  body.setPosition(m_savedPosition);
  return 0;
}
