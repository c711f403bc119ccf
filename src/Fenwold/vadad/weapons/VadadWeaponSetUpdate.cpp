// The player machine's weapon set, once per frame: pending switches, the empty click, the
// tutorial hints, the aim of every weapon, the melee weapon and the posted fire requests.
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"

#include "Fenwold/vadad/MechData.h"
#include "Fenwold/vadad/weapons/MeleeWeapon.h"
#include "Fenwold/vadad/VadadControls.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "weapons/WeaponDesc.h"

#include <cmath>

namespace {

// update() hands the aim point to the guns as it is in this control style; in others
// clampAimTargets adjusts it first.
constexpr std::int32_t STYLE_KEYBOARD_MOUSE = 5;
// A gun aimed further sideways than this (dot with the side vector) while the machine hardly
// turns fires straight ahead instead.
constexpr float SIDEWAYS_LIMIT = 0.2f;
constexpr float HARDLY_TURNING = 0.2f;  // rad/s
// Below this fraction of its full load the walker is told where the pickups are.
constexpr float LOW_AMMUNITION = 0.2f;
// The motion actuator's states the melee weapon watches.
constexpr std::int32_t MOTION_STRONG_SWING = 1;
constexpr std::int32_t MOTION_GRISK_ATTACK = 16;
// The AI aims a little to the side of its target, along the machine's second axis.
constexpr float AI_AIM_SHIFT = 20.0f;

struct TAmmunition {
  std::int32_t shots = 0, spare = 0, perMagazine = 0;
  float ratio = 0.0f;
  // A gun with no shots but a spare magazine is not empty, since a reload can still fill it.
  bool empty() const { return shots == 0 && spare == 0; }
  // A reload moves rounds from the spare magazines into the gun: only a shot lowers this.
  std::int32_t rounds() const { return perMagazine * spare + shots; }
};

// Takes a weapon that is not null; the callers check this first. With 30 shots per magazine, 4
// magazines in total, 1 spare and 6 shots in the gun, rounds() is 36, the full load 120 and the
// ratio 0.3.
TAmmunition ammunitionOf(const WeaponDesc* w) {
  TAmmunition a;
  std::int32_t total = 0;
  w->getShotsLeft(&a.shots);
  w->getSpareMagazines(&a.spare);
  w->getShotsPerMagazine(&a.perMagazine);
  w->getTotalMagazines(&total);
  // A weapon without magazines has no share of a full load.
  const std::int32_t full = a.perMagazine * total;
  // Both counts become floats before the division, as an integer division would give 0 for a gun
  // below its full load.
  a.ratio = full > 0 ? static_cast<float>(a.rounds()) / static_cast<float>(full) : 0.0f;
  return a;
}

float unitsPerMeter(const TVadadWeaponPose& pose) { return pose.mechData ? pose.mechData->WorldUnitsPerMeter : 1.0f; }

}  // namespace

// Adjusts the targets in place, the right gun's in t1 and the left gun's in t2. A moved target
// keeps its distance from its own mount, which relies on pose.front having unit length. The right
// gun has to come first because the left gun's sideways direction is taken from its result.
void CVadadWeaponSet::clampAimTargets(const TVadadWeaponPose& pose, const Vector3& right, const Vector3& left,
                                      Vector3* t1, Vector3* t2) {
  Vector3 side = pose.side;
  // With unit vectors the dot with side is the sine of the sideways angle, so the limit of 0.2 is
  // about 11.5 degrees. A zero side vector gives dot 0 and turns the sideways clamp off.
  if (side.lengthSquared() > 0.0f) side.normalise();
  const bool hardlyTurning = std::fabs(pose.yawRate) < HARDLY_TURNING;
  auto clamp = [&](const Vector3& mount, Vector3* target, const Vector3* sidewaysDirection) {
    const Vector3 d = *target - mount;
    const float distance = d.length();
    // A target on the mount has no direction to clamp.
    if (distance <= 0.0f) return;
    const Vector3 dir = d * (1.0f / distance);
    // A target behind or exactly beside the mount goes straight ahead whatever the yaw rate; the
    // sideways case also needs a slow turn. With front (1,0,0), side (0,1,0), distance 50 and dir
    // about (0.95,0.3,0), 0.3 exceeds 0.2, so the target becomes the mount plus (50,0,0).
    if (dir.dot(pose.front) <= 0.0f) {
      *target = mount + pose.front * distance;
    } else if (std::fabs(dir.dot(side)) > SIDEWAYS_LIMIT && hardlyTurning) {
      *target = mount + *sidewaysDirection * distance;
    }
  };
  clamp(right, t1, &pose.front);
  // The left gun stays parallel to the right one when it is turned sideways.
  Vector3 u = *t1 - right;
  if (u.lengthSquared() > 0.0f) u.normalise();
  else u = pose.front;
  clamp(left, t2, &u);
}

// Handles an empty gun. Holding the fire control gives a click, and the change to a gun with
// ammunition waits until the control is let go. The walker also gets the pickup hint here.
void CVadadWeaponSet::ammunitionStep(const TVadadWeaponPose& pose) {
  const bool firing = pose.controls && pose.input;
  auto click = [&]() {
    // A negative handle means there is no earlier click to wait for. Waiting for the previous
    // click to finish keeps a held trigger from starting a new sound in each frame.
    if (emptyClickSound < 0 || machine->soundFinished(emptyClickSound))
      emptyClickSound = machine->playSound(SFX_EMPTY_CLICK, pose.position);
  };
  if (pose.moveMode == 0) {
    // Looks at the pending weapon, not the current one, so during a switch the gun being drawn is
    // the one judged.
    const std::int32_t i = mechList.next;
    WeaponDesc* w = i >= 0 && i < mechList.count ? mechList.weapons[i] : nullptr;
    if (!w) return;
    const TAmmunition a = ammunitionOf(w);
    // No commit follows the walker's selection here: update() compares next with current in a
    // later frame and lets the switch animation run first.
    if (a.empty()) {
      if (firing && pose.controls->held(*pose.input, VC_FIRE_PRIMARY))
        click();
      else
        mechList.selectNextWithAmmo();
    }
    if ((a.empty() || a.ratio < LOW_AMMUNITION) && !machine->pickupHintGiven() && machine->isPickupInRange()) {
      // The flag is set only if playHint succeeds, so a refused hint is tried again in a later
      // frame.
      if (machine->playHint(HINT_USE_PICKUPS, "UsePickups.wav")) machine->pickupHintGiven() = 1;
    }
    return;
  }
  WeaponDesc* w = planeList.currentWeapon();
  if (!w || !ammunitionOf(w).empty()) return;
  if (firing && pose.controls->held(*pose.input, VC_PLANE_FIRE_PRIMARY)) {
    click();
  } else {
    // No switch animation is raised outside mode 0, so selection, commit and reselect follow at
    // once, in this order.
    planeList.selectNextWithAmmo();
    planeList.commitSelection();
    reselectCurrentWeapon();
  }
}

void CVadadWeaponSet::mountPoints(const TVadadWeaponPose& pose, Vector3* right, Vector3* left) {
  *right = *left = pose.basePoint();
  if (pose.moveMode != 3) {
    *right = pose.rightMount;
    *left = pose.leftMount;
  }
}

void CVadadWeaponSet::gunTransforms(const TVadadWeaponPose& pose, const Vector3& right, const Vector3& left,
                                    TCascadedNode* r, TCascadedNode* l) {
  // In mode 3 the guns turn with the whole machine; otherwise they follow the separate aim
  // rotation.
  r->rotation = l->rotation = pose.moveMode == 3 ? pose.rotation : pose.aimRotation;
  r->translation = right;
  l->translation = left;
}

void CVadadWeaponSet::placeGuns(const TVadadWeaponPose& pose, const Vector3& right, const Vector3& left) {
  TCascadedNode r, l;
  gunTransforms(pose, right, left, &r, &l);
  if (pose.moveMode == 3) {
    if (WeaponDesc* w = planeList.currentWeapon()) w->setLaunchTransform(r);
    if (planeSecondary) planeSecondary->setLaunchTransform(r);
  } else if (pose.moveMode == 0) {
    if (WeaponDesc* w = mechList.currentWeapon()) w->setLaunchTransform(r);
    if (mechList.current == mechList.twinIndex && mechList.twinPartner) mechList.twinPartner->setLaunchTransform(l);
    if (mechSecondary) mechSecondary->setLaunchTransform(r);
  }
}

void CVadadWeaponSet::updatePrimaries(const TVadadWeaponPose& pose, const Vector3& right, const Vector3& left,
                                      Vector3 t1, Vector3 t2) {
  const float roll = pose.roll;
  if (pose.moveMode != 0) {
    if (WeaponDesc* w = planeList.currentWeapon()) w->aimAndUpdate(pose.position, t1, roll, 0.0f, pose.frameTimeMs, pose.radar);
    return;
  }
  if (handMode == HAND_TWIN) {
    effectFlag = 1;
    if (WeaponDesc* partner = mechList.twinPartner) partner->aimAndUpdate(left, t2, roll, 0.0f, pose.frameTimeMs, pose.radar);
    const std::int32_t i = mechList.twinIndex;
    if (WeaponDesc* w = i >= 0 && i < mechList.count ? mechList.weapons[i] : nullptr)
      w->aimAndUpdate(right, t1, roll, 0.0f, pose.frameTimeMs, pose.radar);
    return;
  }
  effectFlag = 0;
  WeaponDesc* w = mechList.currentWeapon();
  if (!w) return;
  if (!pose.aiDriven) {
    w->aimAndUpdate(right, t1, roll, 0.0f, pose.frameTimeMs, pose.radar);
    return;
  }
  if (!pose.aiHasWorldState) {
    ASSERT_TEXT(false, "((CVadadBrain*)d_pBrain)->pMechAIBrain->getWorldState()");
    return;
  }
  if (!pose.aiHasTarget) return;
  // Row 1 is the second axis. With that row (0,1,0) and a target at (100,50,0) the gun aims at
  // (100,30,0). firePrimaries uses the unshifted position together with the target's handle.
  Vector3 target = pose.aiTargetPosition - pose.rotation.getRow(1) * AI_AIM_SHIFT;
  w->aimAndUpdate(right, target, roll, 0.0f, pose.frameTimeMs, pose.radar);
}

// Answers the posted request once and clears it, even when no gun could fire, so a shot is not
// saved up for later. Melee requests stay untouched.
void CVadadWeaponSet::firePrimaries(const TVadadWeaponPose& pose, const Vector3& right, const Vector3& left,
                                    Vector3 t1, Vector3 t2) {
  const float roll = pose.roll;
  switch (fireRequest) {
    case FIRE_PRIMARY:
      if (pose.moveMode == 0) {
        WeaponDesc* w = mechList.currentWeapon();
        if (w && !pose.aiDriven) {
          for (std::int32_t i = 0; i < w->getNumElements(); ++i) w->triggerElement(right, t1, roll, 0.0f, i);
        } else if (w && pose.aiHasTarget) {
          Vector3 target = pose.aiTargetPosition;
          w->fireAtObject(right, target, 0.0f, 0, pose.aiTargetHandle, &pose.rotation);
        }
      } else if (pose.moveMode == 3) {
        if (WeaponDesc* w = planeList.currentWeapon())
          for (std::int32_t i = 0; i < w->getNumElements(); ++i) w->triggerElement(pose.launchPoint, t1, roll, 0.0f, i);
      }
      fireRequest = FIRE_NONE;
      break;
    case 2:
      fireRequest = FIRE_NONE;
      break;
    case FIRE_TWIN: {
      WeaponDesc* partner = mechList.twinPartner;
      const std::int32_t t = mechList.twinIndex;
      WeaponDesc* twin = t >= 0 && t < mechList.count ? mechList.weapons[t] : nullptr;
      // Both guns must exist or neither fires. One index drives both, so a partner with two
      // elements gives right 0, left 0, right 1, left 1.
      if (partner && twin) {
        for (std::int32_t i = 0; i < partner->getNumElements(); ++i) {
          twin->triggerElement(right, t1, roll, 0.0f, i);
          partner->triggerElement(left, t2, roll, 0.0f, i);
        }
      }
      fireRequest = FIRE_NONE;
      break;
    }
    default:
      break;  // none, or a melee strike the attack step answers
  }
}

// Runs on one snapshot of the machine. Switching and ammunition come first, then placing, aiming,
// melee and primary fire, which need a model, and after them the secondary trigger. The order
// matters: melee may cancel a primary request before firePrimaries sees it, and the shot trace has
// to count the rounds after firing.
void CVadadWeaponSet::update() {
  TVadadWeaponPose pose;
  machine->readPose(&pose);

  if (pose.transformState == 1)
    if (WeaponDesc* w = mechList.currentWeapon()) w->stopEffects();

  if (pose.moveMode == 0) {
    if (reselectRequest) {
      mechList.commitSelection();
      reselectCurrentWeapon();
      if (mechList.twinPartner) mechList.twinPartner->stopEffects();
      reselectRequest = 0;
    }
    // The switch animation raises event 8 when it is done, which asks for the reselect.
    if (mechList.next != mechList.current) {
      // With twinIndex 2, going from 0 to 2 raises 12, from 2 to 1 raises 13 and from 0 to 1
      // raises 11. The event is raised in each frame in which the two indices still differ.
      if (mechList.next == mechList.twinIndex) machine->raiseAnimationEvent(12);
      else if (mechList.current == mechList.twinIndex) machine->raiseAnimationEvent(13);
      else machine->raiseAnimationEvent(11);
    }
  }

  ammunitionStep(pose);

  // secondaryFireStep sets the same flag after a successful shot, so a player who has already used
  // the secondary weapon is not told about it.
  if (pose.mechData && pose.damageTaken > static_cast<float>(pose.mechData->UseSecondariesTotalDamage) &&
      !machine->secondaryHintGiven()) {
    if (machine->playHint(HINT_USE_SECONDARIES, "UseSecondaries.wav")) machine->secondaryHintGiven() = 1;
  }

  selectionReleased = 0;
  bool anyPushed = false;
  if (pose.controls && pose.input)
    for (std::int32_t slot : {VC_SELECT_WEAPON_1, VC_SELECT_WEAPON_2, VC_SELECT_WEAPON_3, VC_SELECT_WEAPON_4})
      anyPushed = anyPushed || pose.controls->value(*pose.input, slot) >= SELECTION_PUSH;
  if (!anyPushed) selectionReleased = 1;

  // Without a model a posted primary request is kept, because firePrimaries is not reached; the
  // secondary request below is still handled.
  if (pose.hasModel) {
    Vector3 t1 = pose.aimPoint, t2 = pose.aimPoint;
    Vector3 right, left;
    mountPoints(pose, &right, &left);
    if (pose.controlStyle != STYLE_KEYBOARD_MOUSE) clampAimTargets(pose, right, left, &t1, &t2);

    placeGuns(pose, right, left);
    updatePrimaries(pose, right, left, t1, t2);

    const float speed = pose.forwardSpeed * unitsPerMeter(pose);
    // Both secondary weapons are updated whatever the mode; the mode comparison passed along tells
    // them apart.
    if (mechSecondary) {
      const float height = pose.mechData ? pose.mechData->WalkingCollisionCylinderHeight * unitsPerMeter(pose) : 0.0f;
      const Vector3 launch = pose.position + Vector3(0.0f, 0.0f, height);
      mechSecondary->updateWithSecondaryTrigger(launch, pose.aimPoint, pose.roll, speed, pose.frameTimeMs, pose.radar,
                                                pose.moveMode == 0, pose.team);
    }
    if (planeSecondary)
      planeSecondary->updateWithSecondaryTrigger(pose.position, pose.aimPoint, pose.roll, speed, pose.frameTimeMs,
                                                 pose.radar, pose.moveMode != 0, pose.team);

    if (handMode == HAND_MELEE) {
      meleeSweep(pose);
      if (pose.motionState == MOTION_GRISK_ATTACK)
        griskMeter.fire(0, pose.position, pose.aimPoint, pose.roll, speed);
      else
        meleeAttackStep(pose);
    }

    firePrimaries(pose, right, left, t1, t2);
  }

  secondaryFireStep(pose);
  if (pose.tracesShots) traceRoundsSpent(pose);
}

// Infers a shot from the rounds falling since the previous call for the same weapon. With 30 per
// magazine, 0 shots and 2 spares make 60, and 30 shots with 1 spare after a reload still make 60,
// so nothing is traced. A change of weapon just sets a new starting count.
void CVadadWeaponSet::traceRoundsSpent(const TVadadWeaponPose& pose) {
  WeaponDesc* w = pose.moveMode == 3 ? planeList.currentWeapon() : mechList.currentWeapon();
  if (!w) return;
  const std::int32_t rounds = ammunitionOf(w).rounds();
  if (w == roundsWeapon && rounds < roundsLeft) trace("weapon shot %s", w->getWeaponNameAbbr());
  roundsWeapon = w;
  roundsLeft = rounds;
}

void CVadadWeaponSet::playSecondaryEmptySound(const TVadadWeaponPose& pose) {
  if (secondaryEmptySound < 0 || machine->soundFinished(secondaryEmptySound))
    secondaryEmptySound = machine->playSound(SFX_REFUSED, pose.position);
}

void CVadadWeaponSet::secondaryFireStep(const TVadadWeaponPose& pose) {
  if (!secondaryFireRequest) return;
  // Cleared before the mode is checked, so a press in a mode other than 0 or 3 is dropped.
  secondaryFireRequest = 0;
  const Vector3 target = pose.aimPoint;
  const float speed = pose.forwardSpeed * unitsPerMeter(pose);
  if (pose.moveMode == 0) {
    const bool fired = mechSecondary && mechSecondary->pressSecondaryTrigger(pose.launchPoint, target, pose.roll, speed, 0);
    std::int32_t shots = 0, spare = 0;
    if (mechSecondary) {
      mechSecondary->getShotsLeft(&shots);
      mechSecondary->getSpareMagazines(&spare);
    }
    if (fired && (shots > 0 || spare >= 1)) {
      machine->startSecondaryWeaponAction();
      machine->secondaryHintGiven() = 1;
    } else {
      playSecondaryEmptySound(pose);
    }
  } else if (pose.moveMode == 3) {
    const bool fired = planeSecondary && planeSecondary->pressSecondaryTrigger(pose.launchPoint, target, pose.roll, speed, 0);
    if (fired)
      machine->secondaryHintGiven() = 1;
    else
      playSecondaryEmptySound(pose);
  }
}

// Moves the melee weapon as a segment from a to a point beyond b. With a at (0,0,0), b at (3,0,0)
// and a reach of 2 it ends at (5,0,0). Without melee points both ends fall on the machine's
// position and the reach has no effect.
void CVadadWeaponSet::meleeSweep(const TVadadWeaponPose& pose) {
  MeleeWeapon* melee = nullptr;
  if (!acquireMeleeObject(meleeObject, &melee)) {
    ASSERT_TEXT(false, "ret");
    return;
  }
  const Vector3 a = pose.hasMeleePoints ? pose.meleeA : pose.position;
  const Vector3 b = pose.hasMeleePoints ? pose.meleeB : pose.position;
  Vector3 along = b - a;
  if (along.lengthSquared() > 0.0f) along.normalise();
  const float reach = pose.mechData ? pose.mechData->MeleeAttackCollisionLength * unitsPerMeter(pose) : 0.0f;
  melee->update(static_cast<std::int32_t>(pose.frameTimeMs), a, b + along * reach, pose.motionState == MOTION_STRONG_SWING);
}

void CVadadWeaponSet::meleeAttackStep(const TVadadWeaponPose& pose) {
  MeleeWeapon* melee = nullptr;
  if (!acquireMeleeObject(meleeObject, &melee)) {
    ASSERT_TEXT(false, "ret");
    return;
  }
  // Attack type: the motion animation state, the Grisk weapon fired (-1 none) and whether
  // the posted primary requests are used up.
  struct TAttack {
    std::int32_t animation, griskWeapon;
    bool hold, clearsFire;
  };
  // The row is the sequencer's state. State 1 requests animation 5, fires Grisk weapon 1 and uses
  // up the primary request; state 3 holds animation 7, fires nothing and leaves the request.
  static constexpr TAttack ATTACKS[5] = {
      {4, 0, false, true}, {5, 1, false, true}, {6, 2, false, true}, {7, -1, true, false}, {8, -1, false, true}};
  const std::int32_t t = melee->sequencer.state;
  if (t < 0 || t >= 5) return;
  const TAttack& attack = ATTACKS[t];
  machine->requestMeleeAnimation(attack.animation, attack.hold);
  if (attack.griskWeapon >= 0)
    griskMeter.fire(attack.griskWeapon, pose.position, pose.aimPoint, pose.roll, pose.forwardSpeed * unitsPerMeter(pose));
  // The gun would otherwise shoot in this same frame, since firePrimaries runs after the melee
  // step. Other requests, such as a melee strike, stay posted.
  if (attack.clearsFire && (fireRequest == FIRE_PRIMARY || fireRequest == FIRE_TWIN)) fireRequest = FIRE_NONE;
}
