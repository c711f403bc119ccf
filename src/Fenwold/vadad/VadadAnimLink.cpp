/*
 * Turns what the motion object asks for into calls on the animation control, which it creates and
 * owns. Requests arrive by number; a movement request is first classified from the body's forward
 * and side speeds, then passed on as a walk or strafe speed in world units. The control's events
 * go straight to the callback with the motion object as context. Once the control has been
 * destroyed, updates and requests do nothing.
 */
#include "Fenwold/vadad/VadadAnimLink.h"

#include "Fenwold/vadad/AnimAccess.h"
#include "Fenwold/vadad/VadadAnimControl.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "animation/BonedAnim.h"

#include <cmath>

CVadadAnimLink::CVadadAnimLink(CVadadMotion* motion, CAnimInstance* torso, CAnimInstance* legs, EventCallback callback)
    : motion(motion), callback(callback) {
  // A cast to the wrong kind of instance gives null, but the wrapper is still made, so the control
  // holds a valid access pointer either way.
  ownedTorso = std::make_unique<CBonedAnimAccess>(dynamic_cast<CBonedAnimInstance*>(torso));
  ownedLegs = std::make_unique<CBonedAnimAccess>(dynamic_cast<CBonedAnimInstance*>(legs));
  createControl(ownedTorso.get(), ownedLegs.get());
}

CVadadAnimLink::CVadadAnimLink(CVadadMotion* motion, CAnimAccess* torso, CAnimAccess* legs, EventCallback callback)
    : motion(motion), callback(callback) {
  createControl(torso, legs);
}

// Members go in reverse order of declaration, so the control is destroyed before the channel
// wrappers it points to. Keep that order in the header.
CVadadAnimLink::~CVadadAnimLink() = default;

void CVadadAnimLink::createControl(CAnimAccess* torso, CAnimAccess* legs) {
  const char* legsScript = motion ? motion->record.LegsAnimStateScript : "";
  const char* torsoScript = motion ? motion->record.TorsoAnimStateScript : "";
  animControl = std::make_unique<CVadadAnimControl>(torso, legs, legsScript, torsoScript);
  animControl->setEventCallback(callback, motion);
}

void CVadadAnimLink::destroy() { animControl.reset(); }

std::int32_t CVadadAnimLink::update() { return animControl ? animControl->update() : 0; }

bool CVadadAnimLink::altGait() const { return motion && motion->brain && motion->brain->weaponStance == 3; }

// Forward needs a side speed below half the forward speed: 4 forward with 1.9 sideways is forward,
// with 2 it is a strafe. Backward is more tolerant: -4 with 3 sideways still counts as backward,
// and only a side speed of 4 or more makes it a strafe.
CVadadAnimLink::MoveClass CVadadAnimLink::classifyMove() const {
  if (!motion) return MOVE_STILL;
  const float f = motion->inertiaMovement.m_forwardSpeed;
  const float s = motion->inertiaMovement.m_sideSpeed;
  if (f > 0.0f && std::fabs(s) < f * 0.5f) return MOVE_FORWARD;
  if (f < 0.0f && std::fabs(s) < std::fabs(f)) return MOVE_BACKWARD;
  if (s < 0.0f) return MOVE_STRAFE_ONE;
  if (s > 0.0f) return MOVE_STRAFE_OTHER;
  return MOVE_STILL;
}

void CVadadAnimLink::updateWalkSpeed() {
  if (!animControl || !motion) return;
  const CBehaveBody& body = motion->inertiaMovement;
  const float unitsPerMeter = motion->record.WorldUnitsPerMeter;
  switch (classifyMove()) {
    case MOVE_STRAFE_ONE:
    case MOVE_STRAFE_OTHER:
      animControl->requestStrafe(body.m_sideSpeed * unitsPerMeter * body.m_axisDamping.y, altGait());
      break;
    case MOVE_FORWARD:
    case MOVE_BACKWARD:
      // Moving backward passes a negative speed, which keeps its sign through to the playback
      // ratio.
      animControl->requestWalk(body.m_forwardSpeed * unitsPerMeter * body.m_axisDamping.x, altGait());
      break;
    case MOVE_STILL:
      break;
  }
}

bool CVadadAnimLink::request(std::int32_t id) {
  if (!animControl || !motion) return false;
  CVadadAnimControl& c = *animControl;
  switch (id) {
    case 0:
      if (!motion->stopFlag) c.requestIdle(motion->inertiaMovement.m_yawRate, altGait() ? 1 : 0, false);
      break;
    case 1: updateWalkSpeed(); break;
    case 3: c.requestTransformToWalker(); break;
    case 4: {
      // Away from the ground, or during a hold request, the pair is not started; only its torso
      // play time is updated.
      const bool airborne = !motion->isNearGround() || c.requestCode == CVadadAnimControl::REQUEST_HOLD;
      c.playActionPair(motion->actionKind, motion->actionPlayTime, airborne);
      break;
    }
    case 5: {
      const float height = motion->worldPos().z - motion->rotatedModelOffset().z - motion->groundContact.getHeight();
      c.requestSlowTorsoProgram(motion->inertiaMovement.m_verticalSpeed * motion->record.WorldUnitsPerMeter, height);
      break;
    }
    case 6: c.requestTransformToPlane(); break;
    case 7: c.requestCode8(); break;
    case 8: c.requestHover(); break;
    case 9: c.requestScriptedBoth(); break;
    case 10: return c.requestScriptedLegs();
    case 11: c.requestTorsoProgram(6); break;
    case 12: c.requestTorsoProgram(9); break;
    case 13: c.requestTorsoProgram(10); break;
    case 14: c.requestProgramBoth(); break;
    default: break;  // 2 and above 14: nothing
  }
  return false;
}
