#!/usr/bin/env python3
"""Independent model of the mech data file.

Writes a mech data file from a seed and prints what every field of the record must hold
after loading it, as read back by configparser (type tags and ':min:max' limits stripped).

  mech_data_oracle.py <out file> <seed> full|partial

Output, one line per key in the record's order: key, a tab, then the int in decimal, the
float's 32 bits as 8 hex digits, the text in brackets, or "keep" for a key the file leaves
out that has no default (the field keeps its earlier value).
"""
import configparser
import random
import struct
import sys

# key, section, kind (i int, f float, sN text field of N characters), default or None.
FIELDS = [
    ('MaxHealth', 'MECH', 'f', None),
    ('PlaneMouseMaxYawTurnThreshold', 'MECH', 'i', 0),
    ('PlaneMouseMaxPitchTurnThreshold', 'MECH', 'i', 0),
    ('MechMouseMaxYawTurnThreshold', 'MECH', 'i', 0),
    ('MechMouseMaxPitchTurnThreshold', 'MECH', 'i', 0),
    ('MousePitchTurnMaxSpeed', 'MECH', 'f', 0.1),
    ('MouseYawTurnMaxSpeed', 'MECH', 'f', 0.1),
    ('MouseYawTurnThreshold', 'MECH', 'f', 0.1),
    ('MousePitchTurnThreshold', 'MECH', 'f', 0.1),
    ('PlaneMouseYawTurnThreshold', 'MECH', 'f', 0.1),
    ('PlaneMousePitchTurnThreshold', 'MECH', 'f', 0.1),
    ('TwinStickYawAcceleration', 'MECH', 'f', 3.14),
    ('TwinStickYawMaxSpeed', 'MECH', 'f', 3.14),
    ('TwinStickPitchSpeed', 'MECH', 'f', 0.6),
    ('TwinStickYawSpeed', 'MECH', 'f', 0.6),
    ('UseSecondariesTotalDamage', 'MECH', 'i', 100000),
    ('UseReEnergiserLowHealthThreshold', 'MECH', 'f', 0.5),
    ('UsePickupAmmoThreshold', 'MECH', 'f', 0.5),
    ('LowHealthAlarmThreshold', 'MECH', 'f', 0.1),
    ('SecondaryWeaponFlapCloseDuration', 'MECH', 'i', None),
    ('MoveToRestPoseDelay', 'MECH', 'i', None),
    ('MechDeathDuration', 'MECH', 'i', None),
    ('MechDeathModelRemoveDelay', 'MECH', 'i', 2500),
    ('PlaneDeathModelRemoveDelay', 'MECH', 'i', 2500),
    ('EnableJetPack', 'MECH', 'f', None),
    ('MechInteractionSolverMass', 'MECH', 'f', None),
    ('RumbleLargeDamageThreshold', 'MECH', 'i', 100),
    ('RumbleJetGroundLargeDamageThreshold', 'MECH', 'i', 100),
    ('WalkingTransformJumpSpeed', 'MECH', 'f', 0),
    ('FreeAimAllowStrafeThreshold', 'MECH', 'f', 1.0),
    ('FreeAimAllowWalkThreshold', 'MECH', 'f', 1.0),
    ('MechISEnergyToDamage', 'MECH', 'f', None),
    ('MechISEnergyToDamageStationary', 'MECH', 'f', None),
    ('MechISDamageThreshold', 'MECH', 'f', None),
    ('MechISMaxKnockbackVelocity', 'MECH', 'f', None),
    ('MechISMaxVelocity', 'MECH', 'f', None),
    ('WalkingCollisionCylinderRadius', 'MECH', 'f', None),
    ('WalkingCollisionCylinderHeight', 'MECH', 'f', None),
    ('PlaneCollisionCylinderOffsetX', 'MECH', 'f', None),
    ('PlaneCollisionCylinderOffsetY', 'MECH', 'f', None),
    ('PlaneCollisionCylinderOffsetZ', 'MECH', 'f', None),
    ('PlaneCollisionCylinderRadius', 'MECH', 'f', None),
    ('PlaneCollisionCylinderHeight', 'MECH', 'f', None),
    ('CollisionWreckWalkingModifier', 'MECH', 'f', None),
    ('CollisionWreckFlyingModifier', 'MECH', 'f', None),
    ('CollisionWreckHoveringModifier', 'MECH', 'f', None),
    ('CollisionWaterWalkingModifier', 'MECH', 'f', None),
    ('CollisionWaterWalkingModifierHeight', 'MECH', 'f', None),
    ('ArmourRechargeUnitsPerSecond', 'MECH', 'f', None),
    ('CrashingPlaneFriction', 'MECH', 'f', None),
    ('CrashingPlaneCoeffRestitution', 'MECH', 'f', None),
    ('CrashingPlaneVelocityModifier', 'MECH', 'f', None),
    ('CrashingFallingVelocityDamageThreshold', 'MECH', 'f', None),
    ('CrashingFallingVelocityDamageModifier', 'MECH', 'f', None),
    ('LandingMaxLockoutSpeed', 'MECH', 'f', None),
    ('LandingMinLockoutSpeed', 'MECH', 'f', None),
    ('LandingMaxTimoutDuration', 'MECH', 'i', None),
    ('LandingRunVelocityThreshold', 'MECH', 'f', None),
    ('AutoAimHorizontalThreshold', 'WEAPON', 'f', None),
    ('AutoAimVerticalThreshold', 'WEAPON', 'f', None),
    ('AutoAimMinDistance', 'WEAPON', 'f', None),
    ('AutoAimMaxDistance', 'WEAPON', 'f', None),
    ('AutoAimPitchSpeed', 'WEAPON', 'f', None),
    ('AutoAimDoLOS', 'WEAPON', 'i', None),
    ('AutoAimMoveOntoTargetDelay', 'WEAPON', 'f', None),
    ('AutoAimMoveOffTargetDelay', 'WEAPON', 'f', None),
    ('TwinWeaponsHoldOnPressTime', 'MECH', 'f', None),
    ('TwinWeaponsHoldOnReleaseTime', 'MECH', 'f', None),
    ('TwinWeaponsExpandYawRate', 'MECH', 'f', None),
    ('TwinWeaponsRetractYawRate', 'MECH', 'f', None),
    ('TwinWeaponsMaximumYaw', 'MECH', 'f', None),
    ('CrouchingShieldDamageModifier', 'MECH', 'f', None),
    ('WorldUnitsPerMeter', 'UNITS', 'f', None),
    ('WalkingSpeed(mps)', 'MECH', 'f', None),
    ('WalkingAccnInertia', 'MECH', 'f', None),
    ('WalkingDccnInertia', 'MECH', 'f', None),
    ('WalkingTurnSpeed', 'MECH', 'f', None),
    ('WalkingTurnAccnInertia', 'MECH', 'f', None),
    ('WalkingTurnDccnInertia', 'MECH', 'f', None),
    ('WalkingStrafeSpeed', 'MECH', 'f', None),
    ('WalkingStrafeAccnInertia', 'MECH', 'f', None),
    ('WalkingStrafeDccnInertia', 'MECH', 'f', None),
    ('WalkingJumpSpeed', 'MECH', 'f', None),
    ('WalkingSpeedGradiantModifier', 'MECH', 'f', None),
    ('WalkingJumpBoostDuration', 'MECH', 'f', None),
    ('WalkingJumpBoostSpeed', 'MECH', 'f', None),
    ('WalkingMaxForwardElevation', 'MECH', 'f', None),
    ('WalkingMaxStrafeElevation', 'MECH', 'f', None),
    ('TemporaryWalkingSurfaceFrictionFwd', 'MECH', 'f', None),
    ('TemporaryWalkingSurfaceFrictionStrafe', 'MECH', 'f', None),
    ('AutoHoverGroundDistanceThreshold', 'MECH', 'f', None),
    ('HoveringTurnSpeed', 'MECH', 'f', None),
    ('HoveringTurnAccnInertia', 'MECH', 'f', None),
    ('HoveringTurnDccnInertia', 'MECH', 'f', None),
    ('HoveringGravity', 'MECH', 'f', None),
    ('HoveringGravityMaxSpeed', 'MECH', 'f', None),
    ('HoveringJetTurnSpeed', 'MECH', 'f', None),
    ('HoveringJetTurnAccnInertia', 'MECH', 'f', None),
    ('HoveringJetTurnDccnInertia', 'MECH', 'f', None),
    ('HoveringJetAccn', 'MECH', 'f', None),
    ('HoveringJetMaxSpeed', 'MECH', 'f', None),
    ('HoveringJetMaxPitch', 'MECH', 'f', None),
    ('HoveringDampening', 'MECH', 'f', None),
    ('HoveringJetBurnButtonLockout', 'MECH', 'f', None),
    ('HoveringJetFuelReplenishTime', 'MECH', 'f', None),
    ('HoveringJetFuelCost', 'MECH', 'f', None),
    ('HoveringStrafeAccn', 'MECH', 'f', None),
    ('HoveringMaxCeiling', 'MECH', 'f', None),
    ('FlyingSpeed', 'MECH', 'f', None),
    ('FlyingYawSpeed', 'MECH', 'f', None),
    ('FlyingPitchSpeed', 'MECH', 'f', None),
    ('FlyingAccnInertia', 'MECH', 'f', None),
    ('FlyingDccnInertia', 'MECH', 'f', None),
    ('FlyingYawTurnAccnInertia', 'MECH', 'f', None),
    ('FlyingYawTurnDccnInertia', 'MECH', 'f', None),
    ('FlyingPitchTurnAccnInertia', 'MECH', 'f', None),
    ('FlyingPitchTurnDccnInertia', 'MECH', 'f', None),
    ('FlyingSpeedBoost', 'MECH', 'f', None),
    ('FlyingStrafeSpeed', 'MECH', 'f', None),
    ('FlyingStrafeAccnInertia', 'MECH', 'f', None),
    ('FlyingStrafeDccnInertia', 'MECH', 'f', None),
    ('FlyingStrafeDuration', 'MECH', 'f', None),
    ('FlyingClimbTime', 'MECH', 'f', None),
    ('FlyingClimbRollTime', 'MECH', 'f', None),
    ('FlyingClimbDelayRollTime', 'MECH', 'f', None),
    ('FlyingClimbDelayClimbTime', 'MECH', 'f', None),
    ('FlyingClimbHoldCameraTime', 'MECH', 'f', None),
    ('FlyingDiveTime', 'MECH', 'f', None),
    ('FlyingDiveRollTime', 'MECH', 'f', None),
    ('FlyingDiveDelayRollTime', 'MECH', 'f', None),
    ('FlyingDiveDelayDiveTime', 'MECH', 'f', None),
    ('FlyingDiveHoldCameraTime', 'MECH', 'f', None),
    ('FlyingBoostReplenishTime', 'MECH', 'f', None),
    ('FlyingBoostThreshold', 'MECH', 'f', None),
    ('FlyingBoostSpeedCost', 'MECH', 'f', None),
    ('FlyingBoostAirBrakeCost', 'MECH', 'f', None),
    ('FlyingBoostDampening', 'MECH', 'f', None),
    ('FlyingDampening', 'MECH', 'f', None),
    ('FlyingBrakeSpeed', 'MECH', 'f', None),
    ('FlyingBoostAccnInertia', 'MECH', 'f', None),
    ('FlyingBrakeDccnInertia', 'MECH', 'f', None),
    ('FLyingMaxCeilingLevelOffPitchAccn', 'MECH', 'f', None),
    ('FlyingSelfRightTimeout', 'MECH', 'f', None),
    ('FlyingSelfRightRollTime', 'MECH', 'f', None),
    ('FlyingImpactDamagePerLogicUpdate', 'MECH', 'f', None),
    ('FlyingObjectImpactDamagePerLogicUpdate', 'MECH', 'f', 0),
    ('FreeAimYawSpeed', 'MECH', 'f', None),
    ('FreeAimPitchSpeed', 'MECH', 'f', None),
    ('FreeAimYawTurnAccnInertia', 'MECH', 'f', None),
    ('FreeAimYawTurnDccnInertia', 'MECH', 'f', None),
    ('FreeAimPitchTurnAccnInertia', 'MECH', 'f', None),
    ('FreeAimPitchTurnDccnInertia', 'MECH', 'f', None),
    ('FreeAimYawMax', 'MECH', 'f', None),
    ('FreeAimPitchMax', 'MECH', 'f', None),
    ('GroundAutolevelHeight', 'MECH', 'i', None),
    ('GroundAutolevelScanDistance', 'MECH', 'i', None),
    ('GroundAutolevelPitchUpSpeed', 'MECH', 'f', None),
    ('GroundAutolevelPitchDownSpeed', 'MECH', 'f', None),
    ('TransformationToMechTime', 'MECH', 'f', None),
    ('TransformationToPlaneTime', 'MECH', 'f', None),
    ('TransformationRollTime', 'MECH', 'f', None),
    ('TargetFarScale', 'MECH', 'f', None),
    ('TargetCloseScale', 'MECH', 'f', None),
    ('TargetCloseDistance', 'MECH', 'f', None),
    ('TargetFarDistance', 'MECH', 'f', None),
    ('MaxCeiling', 'MECH', 'f', None),
    ('WalkingOffsetX', 'CAMERA', 'f', None),
    ('WalkingOffsetY', 'CAMERA', 'f', None),
    ('WalkingOffsetZ', 'CAMERA', 'f', None),
    ('FlyingOffsetX', 'CAMERA', 'f', None),
    ('FlyingOffsetY', 'CAMERA', 'f', None),
    ('FlyingOffsetZ', 'CAMERA', 'f', None),
    ('FreeAimOffsetX', 'CAMERA', 'f', None),
    ('FreeAimOffsetY', 'CAMERA', 'f', None),
    ('FreeAimOffsetZ', 'CAMERA', 'f', None),
    ('ClimbingOffsetX', 'CAMERA', 'f', None),
    ('ClimbingOffsetY', 'CAMERA', 'f', None),
    ('ClimbingOffsetZ', 'CAMERA', 'f', None),
    ('DivingOffsetX', 'CAMERA', 'f', None),
    ('DivingOffsetY', 'CAMERA', 'f', None),
    ('DivingOffsetZ', 'CAMERA', 'f', None),
    ('LookatAimPoint', 'CAMERA', 'i', None),
    ('FlyingMaxVelocity', 'MECH', 'f', None),
    ('FlyingMinVelocity', 'MECH', 'f', None),
    ('Gravity', 'UNITS', 'f', None),
    ('PlaneGravity', 'UNITS', 'f', None),
    ('TransformationGravity', 'UNITS', 'f', None),
    ('WeaponChangeDelay', 'MECH', 'i', None),
    ('RocketDamage', 'WEAPON', 'f', None),
    ('WeaponsFile', 'WEAPON', 's50', None),
    ('Weapon2', 'WEAPON', 's50', None),
    ('MeleeWeaponName', 'WEAPON', 's50', None),
    ('MechDataConfig', 'MECH', 's50', None),
    ('LegsAnimStateScript', 'MECH', 's256', None),
    ('TorsoAnimStateScript', 'MECH', 's256', None),
    ('SecondaryWeaponAnimation', 'MECH', 's256', None),
    ('MeleeAttack2Delay', 'MECH', 'i', None),
    ('MeleeAttack3Delay', 'MECH', 'i', None),
    ('MeleeAttack1Duration', 'MECH', 'i', None),
    ('MeleeAttack1ReturnDuration', 'MECH', 'i', None),
    ('MeleeAttack2Duration', 'MECH', 'i', None),
    ('MeleeAttack3Duration', 'MECH', 'i', None),
    ('MeleeAttackCollisionLength', 'MECH', 'f', None),
    ('MeleeAttackCollisionWidth', 'MECH', 'f', None),
    ('MeleeJumpAttackDuration', 'MECH', 'i', None),
    ('MeleeJumpAttackVelocity', 'MECH', 'f', None),
    ('MeleeJumpAttackDelay', 'MECH', 'i', None),
    ('MeleeJumpAttackAnimationDuration', 'MECH', 'i', None),
    ('MeleeJumpAttackHoldPoseDuration', 'MECH', 'i', None),
    ('WalkingAboveGroundThreshold', 'MECH', 'f', None),
    ('Name', 'PLAYER', 's12', None),
]

TEXT_CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.\\ -"


def float_bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def value_text(rng, key, kind):
    if key == "WorldUnitsPerMeter":  # a scale of 0 or less is refused
        return "<float> " + ("%.6g" % rng.uniform(0.5, 200.0))
    if kind == "i":
        text = str(rng.randint(-100000, 100000))
        if rng.random() < 0.3:
            text += ":%d:%d" % (rng.randint(-5, 0), rng.randint(1, 5))  # limits: not applied
        return "<int> " + text
    if kind == "f":
        return "<float> " + ("%.6g" % rng.uniform(-5000.0, 5000.0))
    size = int(kind[1:])
    length = rng.choice([0, 1, size // 2, size - 2, size - 1, size, size + 3])
    return '<string> "%s"' % "".join(rng.choice(TEXT_CHARS) for _ in range(length)).strip()


def write_file(path, seed, partial):
    rng = random.Random(seed)
    chosen = []
    for key, section, kind, default in FIELDS:
        # The partial file leaves out every key with a default and a third of the rest.
        if partial and (default is not None or rng.random() < 0.33):
            continue
        chosen.append((section, key, value_text(rng, key, kind)))
    rng.shuffle(chosen)
    sections = {}
    for section, key, text in chosen:
        sections.setdefault(section, []).append((key, text))
    out = ["[UNKNOWN]", "MaxHealth = <float> 1.0", "Foo = <int> 3", ""]
    names = list(sections)
    rng.shuffle(names)
    for name in names:
        items = sections[name]
        half = len(items) // 2
        # A section may come back later in the file.
        for part in (items[:half], items[half:]):
            out.append("[%s]" % name)
            out.append("NotAKey = <int> 7")
            out.extend("%s = %s" % item for item in part)
            out.append("")
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(out))


def expected(path):
    parser = configparser.ConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    parser.read(path)
    lines = []
    for key, section, kind, default in FIELDS:
        raw = parser.get(section, key) if parser.has_section(section) and parser.has_option(section, key) else None
        if raw is None:
            if default is None:
                lines.append("%s\tkeep" % key)
                continue
            raw = ("<int> %d" % default) if kind == "i" else ("<float> %r" % float(default))
        tag, _, text = raw.partition(" ")
        text = text.strip()
        if kind == "i":
            lines.append("%s\t%d" % (key, int(text.split(":")[0])))
        elif kind == "f":
            lines.append("%s\t%08x" % (key, float_bits(float(text))))
        else:
            text = text[1:-1] if text.startswith('"') else text
            lines.append("%s\t[%s]" % (key, text[: int(kind[1:]) - 1]))
    return lines


def main():
    path, seed, mode = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    write_file(path, seed, mode == "partial")
    print("\n".join(expected(path)))


if __name__ == "__main__":
    main()
