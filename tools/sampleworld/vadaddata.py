"""The Vadad's data: its mech data file (an ini file of every tuning value, set so that it
walks, hovers and flies in the sample level), its mech configuration file (a block file:
the radar's range, the energy shield, the 19 sounds of its registry and the twelve rumble
effects) and those 19 sounds, short 16-bit mono PCM tones and noises made here, under
data\\vadad\\ and data\\sounds\\vadad\\."""
import math

import blockscript
import ini
import wavefile
from binio import Rng

RATE = 22050
FOLDER = "data/vadad/"
SOUNDS = "data/sounds/vadad/"

# Every key of the record in its order, with its section and value; ints and floats keep
# the types the loader stores (an int where a float belongs would be read as its bits).
MECH_DATA = [
    ('MaxHealth', 'MECH', 1000.0),
    ('PlaneMouseMaxYawTurnThreshold', 'MECH', 0),
    ('PlaneMouseMaxPitchTurnThreshold', 'MECH', 0),
    ('MechMouseMaxYawTurnThreshold', 'MECH', 0),
    ('MechMouseMaxPitchTurnThreshold', 'MECH', 0),
    # The mouse steers while the cursor is off the middle: the thresholds leave a dead zone of
    # 1 - 2 x 0.46 = 8 % of the screen, then the turn grows with the square of the distance
    # to the fastest at the edge, 3.0 radians a second (172 degrees: a half turn in about a
    # second). Off the middle by a tenth of the width it turns 3 degrees a second, by 15 %
    # 10, by a quarter 36 and by three eighths 91: small aiming turns near the middle, quick
    # ones without reaching the edge. The aim's pitch 1.2; the jet turns at FlyingYawSpeed
    # at the edge.
    ('MousePitchTurnMaxSpeed', 'MECH', 1.2),
    ('MouseYawTurnMaxSpeed', 'MECH', 3.0),
    ('MouseYawTurnThreshold', 'MECH', 0.46),
    ('MousePitchTurnThreshold', 'MECH', 0.46),
    ('PlaneMouseYawTurnThreshold', 'MECH', 0.46),
    ('PlaneMousePitchTurnThreshold', 'MECH', 0.46),
    ('TwinStickYawAcceleration', 'MECH', 3.14),
    ('TwinStickYawMaxSpeed', 'MECH', 3.14),
    ('TwinStickPitchSpeed', 'MECH', 0.6),
    ('TwinStickYawSpeed', 'MECH', 0.6),
    ('UseSecondariesTotalDamage', 'MECH', 100000),
    ('UseReEnergiserLowHealthThreshold', 'MECH', 0.5),
    ('UsePickupAmmoThreshold', 'MECH', 0.5),
    ('LowHealthAlarmThreshold', 'MECH', 0.1),
    ('SecondaryWeaponFlapCloseDuration', 'MECH', 400),
    ('MoveToRestPoseDelay', 'MECH', 3000),
    ('MechDeathDuration', 'MECH', 3000),
    ('MechDeathModelRemoveDelay', 'MECH', 2500),
    ('PlaneDeathModelRemoveDelay', 'MECH', 2500),
    ('EnableJetPack', 'MECH', 1.0),
    # A hundred times a land vehicle's (units.py). Lighter than a quarter of a unit's mass, a
    # body counts for the unit's avoiding as one it may push through: at 40 a land vehicle
    # (2,000) drove on into a standing machine, each contact set the machine to 1.14 times the
    # vehicle's velocity, and the vehicle carried it off. Heavier, it is steered round; a
    # vehicle that meets it all the same is turned back and gives the machine a share of its
    # velocity each contact: left on the enemy vehicle's rounds for 150 s the machine went 53
    # units at 40,000, 42 at 50,000, 25 at 60,000, 21 at 100,000 and 8 at 200,000 with the
    # masts where they stood before, but 111 at 50,000 once they moved (under 50 is not
    # carried), so the mass keeps its margin. Above the other body's mass it changes nothing in
    # the air: the lighter body of a contact is set to 1.14 times the two's speed difference
    # whatever the mass (the jet flown into the gunship at full speed sets it to 306 units a
    # second, its top speed 240, at 50,000 as at 200,000), the jet's crashes cost it its own
    # crash damage at any mass, and the sample's units and masts take no solver damage (their
    # energy to damage is 0). The jet-pack hover's particle has a mass of its own
    # (AnimalVadad::HOVER_PARTICLE_MASS).
    ('MechInteractionSolverMass', 'MECH', 200000.0),
    ('RumbleLargeDamageThreshold', 'MECH', 100),
    ('RumbleJetGroundLargeDamageThreshold', 'MECH', 100),
    ('WalkingTransformJumpSpeed', 'MECH', 0.0),
    ('FreeAimAllowStrafeThreshold', 'MECH', 1.0),
    ('FreeAimAllowWalkThreshold', 'MECH', 1.0),
    ('MechISEnergyToDamage', 'MECH', 0.01),
    ('MechISEnergyToDamageStationary', 'MECH', 0.005),
    ('MechISDamageThreshold', 'MECH', 10.0),
    ('MechISMaxKnockbackVelocity', 'MECH', 20.0),
    ('MechISMaxVelocity', 'MECH', 60.0),
    ('WalkingCollisionCylinderRadius', 'MECH', 2.5),
    ('WalkingCollisionCylinderHeight', 'MECH', 7.0),
    ('PlaneCollisionCylinderOffsetX', 'MECH', 0.0),
    ('PlaneCollisionCylinderOffsetY', 'MECH', 0.0),
    ('PlaneCollisionCylinderOffsetZ', 'MECH', 1.0),
    ('PlaneCollisionCylinderRadius', 'MECH', 3.0),
    ('PlaneCollisionCylinderHeight', 'MECH', 2.0),
    ('CollisionWreckWalkingModifier', 'MECH', 0.5),
    ('CollisionWreckFlyingModifier', 'MECH', 0.3),
    ('CollisionWreckHoveringModifier', 'MECH', 0.4),
    ('CollisionWaterWalkingModifier', 'MECH', 0.6),
    ('CollisionWaterWalkingModifierHeight', 'MECH', 2.0),
    ('ArmourRechargeUnitsPerSecond', 'MECH', 5.0),
    ('CrashingPlaneFriction', 'MECH', 0.6),
    ('CrashingPlaneCoeffRestitution', 'MECH', 0.3),
    ('CrashingPlaneVelocityModifier', 'MECH', 0.8),
    # A landing from the jet hurts only from high: coming down from 50 m (400 units) the
    # machine meets the ground at about 60 m/s, under the threshold; from 180 m at about 90,
    # which costs some 350.
    ('CrashingFallingVelocityDamageThreshold', 'MECH', 70.0),
    ('CrashingFallingVelocityDamageModifier', 'MECH', 4.0),
    ('LandingMaxLockoutSpeed', 'MECH', 20.0),
    ('LandingMinLockoutSpeed', 'MECH', 5.0),
    ('LandingMaxTimoutDuration', 'MECH', 800),
    ('LandingRunVelocityThreshold', 'MECH', 8.0),
    ('AutoAimHorizontalThreshold', 'WEAPON', 0.2),
    ('AutoAimVerticalThreshold', 'WEAPON', 0.15),
    ('AutoAimMinDistance', 'WEAPON', 40.0),
    ('AutoAimMaxDistance', 'WEAPON', 4000.0),
    ('AutoAimPitchSpeed', 'WEAPON', 1.5),
    ('AutoAimDoLOS', 'WEAPON', 1),
    ('AutoAimMoveOntoTargetDelay', 'WEAPON', 0.2),
    ('AutoAimMoveOffTargetDelay', 'WEAPON', 0.5),
    ('TwinWeaponsHoldOnPressTime', 'MECH', 0.3),
    ('TwinWeaponsHoldOnReleaseTime', 'MECH', 0.5),
    ('TwinWeaponsExpandYawRate', 'MECH', 1.2),
    ('TwinWeaponsRetractYawRate', 'MECH', 1.5),
    ('TwinWeaponsMaximumYaw', 'MECH', 0.5),
    ('CrouchingShieldDamageModifier', 'MECH', 0.5),
    ('WorldUnitsPerMeter', 'UNITS', 8.0),
    ('WalkingSpeed(mps)', 'MECH', 6.0),
    ('WalkingAccnInertia', 'MECH', 0.4),
    ('WalkingDccnInertia', 'MECH', 0.3),
    ('WalkingTurnSpeed', 'MECH', 1.6),
    ('WalkingTurnAccnInertia', 'MECH', 0.2),
    ('WalkingTurnDccnInertia', 'MECH', 0.15),
    ('WalkingStrafeSpeed', 'MECH', 4.0),
    ('WalkingStrafeAccnInertia', 'MECH', 0.3),
    ('WalkingStrafeDccnInertia', 'MECH', 0.2),
    # A jump that lifts the machine about 30 units (four times its own height of 7) clear of the
    # ground: one a player sees.
    ('WalkingJumpSpeed', 'MECH', 24.0),
    ('WalkingSpeedGradiantModifier', 'MECH', 0.5),
    # Held, the jump keeps its launch speed for the boost's 0.4 s and then hands the key to the
    # jet pack in the air. At 4.0 the boost slowed a held jump to a crawl: still within half a
    # metre of the ground two steps after the launch, the jump counted as landed there and the
    # jet pack never had the air to take over in.
    ('WalkingJumpBoostDuration', 'MECH', 0.4),
    ('WalkingJumpBoostSpeed', 'MECH', 24.0),
    ('WalkingMaxForwardElevation', 'MECH', 0.7),
    ('WalkingMaxStrafeElevation', 'MECH', 0.6),
    # The slide the ground gathers settles at WorldUnitsPerMeter x sin 2a / (2 x 0.02) on a
    # slope of angle a, 200 at most (at 45 degrees); the friction holds a slide of up to
    # 10 F / (1 - F), 240 with 0.96: a walker stands where it stops on any slope and walks
    # along one without being pushed down it.
    ('TemporaryWalkingSurfaceFrictionFwd', 'MECH', 0.96),
    ('TemporaryWalkingSurfaceFrictionStrafe', 'MECH', 0.96),
    ('AutoHoverGroundDistanceThreshold', 'MECH', 3.0),
    ('HoveringTurnSpeed', 'MECH', 1.4),
    ('HoveringTurnAccnInertia', 'MECH', 0.2),
    ('HoveringTurnDccnInertia', 'MECH', 0.2),
    ('HoveringGravity', 'MECH', 6.0),
    ('HoveringGravityMaxSpeed', 'MECH', 8.0),
    ('HoveringJetTurnSpeed', 'MECH', 1.2),
    ('HoveringJetTurnAccnInertia', 'MECH', 0.2),
    ('HoveringJetTurnDccnInertia', 'MECH', 0.2),
    ('HoveringJetAccn', 'MECH', 14.0),
    ('HoveringJetMaxSpeed', 'MECH', 10.0),
    ('HoveringJetMaxPitch', 'MECH', 0.4),
    ('HoveringDampening', 'MECH', 0.95),
    ('HoveringJetBurnButtonLockout', 'MECH', 0.25),
    ('HoveringJetFuelReplenishTime', 'MECH', 4.0),
    ('HoveringJetFuelCost', 'MECH', 20.0),
    ('HoveringStrafeAccn', 'MECH', 6.0),
    ('HoveringMaxCeiling', 'MECH', 40.0),
    ('FlyingSpeed', 'MECH', 60.0),
    ('FlyingYawSpeed', 'MECH', 1.6),
    ('FlyingPitchSpeed', 'MECH', 1.0),
    ('FlyingAccnInertia', 'MECH', 1.0),
    ('FlyingDccnInertia', 'MECH', 1.0),
    ('FlyingYawTurnAccnInertia', 'MECH', 0.3),
    ('FlyingYawTurnDccnInertia', 'MECH', 0.3),
    ('FlyingPitchTurnAccnInertia', 'MECH', 0.3),
    ('FlyingPitchTurnDccnInertia', 'MECH', 0.3),
    ('FlyingSpeedBoost', 'MECH', 110.0),
    ('FlyingStrafeSpeed', 'MECH', 30.0),
    ('FlyingStrafeAccnInertia', 'MECH', 0.2),
    ('FlyingStrafeDccnInertia', 'MECH', 0.2),
    ('FlyingStrafeDuration', 'MECH', 0.6),
    ('FlyingClimbTime', 'MECH', 1.2),
    ('FlyingClimbRollTime', 'MECH', 0.8),
    ('FlyingClimbDelayRollTime', 'MECH', 0.4),
    ('FlyingClimbDelayClimbTime', 'MECH', 0.2),
    ('FlyingClimbHoldCameraTime', 'MECH', 1.0),
    ('FlyingDiveTime', 'MECH', 1.2),
    ('FlyingDiveRollTime', 'MECH', 0.8),
    ('FlyingDiveDelayRollTime', 'MECH', 0.4),
    ('FlyingDiveDelayDiveTime', 'MECH', 0.2),
    ('FlyingDiveHoldCameraTime', 'MECH', 1.0),
    ('FlyingBoostReplenishTime', 'MECH', 5.0),
    ('FlyingBoostThreshold', 'MECH', 0.2),
    ('FlyingBoostSpeedCost', 'MECH', 15.0),
    ('FlyingBoostAirBrakeCost', 'MECH', 10.0),
    ('FlyingBoostDampening', 'MECH', 0.9),
    ('FlyingDampening', 'MECH', 0.97),
    ('FlyingBrakeSpeed', 'MECH', 30.0),
    ('FlyingBoostAccnInertia', 'MECH', 0.5),
    ('FlyingBrakeDccnInertia', 'MECH', 0.5),
    ('FLyingMaxCeilingLevelOffPitchAccn', 'MECH', 0.5),
    ('FlyingSelfRightTimeout', 'MECH', 2.0),
    ('FlyingSelfRightRollTime', 'MECH', 1.5),
    ('FlyingImpactDamagePerLogicUpdate', 'MECH', 2.0),
    # The jet's contacts with objects do not hurt it through the collisions' blows: flying
    # into the mast costs this a step of the crash instead.
    ('FlyingObjectImpactDamagePerLogicUpdate', 'MECH', 10.0),
    ('FreeAimYawSpeed', 'MECH', 1.5),
    ('FreeAimPitchSpeed', 'MECH', 1.0),
    ('FreeAimYawTurnAccnInertia', 'MECH', 0.1),
    ('FreeAimYawTurnDccnInertia', 'MECH', 0.1),
    ('FreeAimPitchTurnAccnInertia', 'MECH', 0.1),
    ('FreeAimPitchTurnDccnInertia', 'MECH', 0.1),
    ('FreeAimYawMax', 'MECH', 2.0),
    ('FreeAimPitchMax', 'MECH', 1.2),
    ('GroundAutolevelHeight', 'MECH', 200),
    ('GroundAutolevelScanDistance', 'MECH', 400),
    ('GroundAutolevelPitchUpSpeed', 'MECH', 0.8),
    ('GroundAutolevelPitchDownSpeed', 'MECH', 0.4),
    ('TransformationToMechTime', 'MECH', 1.5),
    ('TransformationToPlaneTime', 'MECH', 1.5),
    ('TransformationRollTime', 'MECH', 1.0),
    ('TargetFarScale', 'MECH', 0.5),
    ('TargetCloseScale', 'MECH', 1.0),
    ('TargetCloseDistance', 'MECH', 100.0),
    ('TargetFarDistance', 'MECH', 4000.0),
    ('MaxCeiling', 'MECH', 3000.0),
    ('WalkingOffsetX', 'CAMERA', -120.0),
    ('WalkingOffsetY', 'CAMERA', 0.0),
    ('WalkingOffsetZ', 'CAMERA', 60.0),
    ('FlyingOffsetX', 'CAMERA', -160.0),
    ('FlyingOffsetY', 'CAMERA', 0.0),
    ('FlyingOffsetZ', 'CAMERA', 40.0),
    ('FreeAimOffsetX', 'CAMERA', -60.0),
    ('FreeAimOffsetY', 'CAMERA', 25.0),
    ('FreeAimOffsetZ', 'CAMERA', 50.0),
    ('ClimbingOffsetX', 'CAMERA', -200.0),
    ('ClimbingOffsetY', 'CAMERA', 0.0),
    ('ClimbingOffsetZ', 'CAMERA', -20.0),
    ('DivingOffsetX', 'CAMERA', -200.0),
    ('DivingOffsetY', 'CAMERA', 0.0),
    ('DivingOffsetZ', 'CAMERA', 80.0),
    ('LookatAimPoint', 'CAMERA', 1),
    ('FlyingMaxVelocity', 'MECH', 120.0),
    ('FlyingMinVelocity', 'MECH', 25.0),
    ('Gravity', 'UNITS', 9.8),
    ('PlaneGravity', 'UNITS', 2.0),
    ('TransformationGravity', 'UNITS', 4.0),
    ('WeaponChangeDelay', 'MECH', 300),
    ('RocketDamage', 'WEAPON', 100.0),
    ('WeaponsFile', 'WEAPON', 'data\\vadad\\weapons.txt'),
    ('Weapon2', 'WEAPON', 'data\\weapons\\grenade.txt'),
    ('MeleeWeaponName', 'WEAPON', 'data\\weapons\\beam.txt'),
    ('MechDataConfig', 'MECH', 'data\\vadad\\mechconfig.txt'),
    ('LegsAnimStateScript', 'MECH', 'data\\vadad\\legs.txt'),
    ('TorsoAnimStateScript', 'MECH', 'data\\vadad\\torso.txt'),
    ('SecondaryWeaponAnimation', 'MECH', 'data\\vadad\\secondary.txt'),
    ('MeleeAttack2Delay', 'MECH', 250),
    ('MeleeAttack3Delay', 'MECH', 250),
    ('MeleeAttack1Duration', 'MECH', 400),
    ('MeleeAttack1ReturnDuration', 'MECH', 300),
    ('MeleeAttack2Duration', 'MECH', 400),
    ('MeleeAttack3Duration', 'MECH', 500),
    ('MeleeAttackCollisionLength', 'MECH', 6.0),
    ('MeleeAttackCollisionWidth', 'MECH', 2.0),
    ('MeleeJumpAttackDuration', 'MECH', 700),
    ('MeleeJumpAttackVelocity', 'MECH', 12.0),
    ('MeleeJumpAttackDelay', 'MECH', 200),
    ('MeleeJumpAttackAnimationDuration', 'MECH', 600),
    ('MeleeJumpAttackHoldPoseDuration', 'MECH', 300),
    ('WalkingAboveGroundThreshold', 'MECH', 0.5),
    ('Name', 'PLAYER', 'Vadad'),
]

# The registry's sound blocks: name, looping, volume, Doppler.
SFX = [
    ("FootStep", False, 0.8, True), ("FootStepAlternate", False, 0.8, True), ("TransToPlane", False, 1.0, True),
    ("TransToWalk", False, 1.0, True), ("JumpStart", False, 1.0, True), ("JumpLand", False, 1.0, True),
    ("JetBurn", True, 0.9, True), ("MechEngine", True, 0.6, True), ("JetBoost", False, 1.0, True),
    ("ImpactSmall", False, 0.7, True), ("ImpactMedium", False, 0.85, True), ("ImpactLarge", False, 1.0, True),
    ("EmptyGunTriggerClick", False, 0.5, False), ("ChangeWeapon", False, 0.6, False),
    ("ChangeWeaponFailed", False, 0.6, False), ("MissileLockedOnWarning", True, 1.0, False),
    ("LowHealthAlarm", True, 0.8, False), ("ShieldHit", False, 0.9, True), ("MainBodyHit", False, 1.0, True),
]

# The twelve rumble effects: (left, right), each (pause, attack, attack speed, sustain,
# sustain speed, decay, decay speed) in ms and levels per second.
RUMBLES = [
    ("MechLandRumble", (0, 60, 10.0, 90, 0.6, 150, 4.0), (0, 60, 8.0, 90, 0.5, 150, 3.3)),
    ("MechShieldHitRumble", (0, 30, 20.0, 60, 0.4, 90, 4.4), (0, 30, 20.0, 60, 0.6, 90, 6.6)),
    ("MechBodyHitMediumRumble", (0, 30, 20.0, 90, 0.6, 120, 5.0), (0, 30, 20.0, 90, 0.6, 120, 5.0)),
    ("MechBodyHitLargeRumble", (0, 30, 30.0, 150, 1.0, 240, 4.1), (0, 30, 30.0, 150, 0.9, 240, 3.7)),
    ("JetCollisionSmallRumble", (0, 30, 15.0, 60, 0.45, 90, 5.0), (0, 30, 15.0, 60, 0.45, 90, 5.0)),
    ("JetCollisionLargeRumble", (0, 30, 30.0, 180, 1.0, 300, 3.3), (0, 30, 30.0, 180, 1.0, 300, 3.3)),
    ("TransformToMechRumble", (0, 300, 1.5, 600, 0.45, 300, 1.5), (150, 300, 1.0, 450, 0.3, 300, 1.0)),
    ("TransformToPlaneRumble", (0, 300, 1.5, 600, 0.45, 300, 1.5), (150, 300, 1.0, 450, 0.3, 300, 1.0)),
    ("JetBoostRumble", (0, 120, 5.0, 600, 0.6, 240, 2.5), (0, 120, 6.0, 600, 0.7, 240, 2.9)),
    ("MechJumpRumble", (0, 60, 8.0, 60, 0.5, 120, 4.1), (0, 60, 8.0, 60, 0.5, 120, 4.1)),
    ("MechRightFootRumble", (0, 30, 10.0, 30, 0.3, 60, 5.0), (0, 30, 12.0, 30, 0.35, 60, 5.8)),
    ("MechLeftFootRumble", (0, 30, 12.0, 30, 0.35, 60, 5.8), (0, 30, 10.0, 30, 0.3, 60, 5.0)),
]


def mech_data_text():
    sections = {}
    for key, section, value in MECH_DATA:
        sections.setdefault(section, []).append((key, value))
    order = ["PLAYER", "CAMERA", "MECH", "UNITS", "WEAPON"]
    return ini.ini([(name, sections[name]) for name in order],
                   comment="The sample Vadad: every tuning value of the player machine.")


def rumble_side(name, values):
    keys = ("PauseTime", "AttackTime", "AttackSpeed", "SustainTime", "SustainSpeed", "DecayTime", "DecaySpeed")
    return lambda depth: blockscript.block(name, [(k, repr(v) if isinstance(v, float) else str(v))
                                                  for k, v in zip(keys, values)], depth=depth)


# The particle definitions the brain registers by name: the sample world's smoke for all.
PARTICLE_EFFECTS = [(key, "smoke") for key in (
    "JetVapourTrail", "JetBoost", "JetDeathTrail", "MechSmallDamage", "MechMediumDamage", "MechLargeDamage",
    "JetSmallDamage", "JetMediumDamage", "JetLargeDamage")]


def mech_config_text():
    children = [
        lambda d: blockscript.block("EnergyShield", [
            ("EnergyDefaultPoints", "500.0"), ("EnergyReplenishRate", "25.0"),
            ("EnergyParticleEffect", "shield"), ("EnergyBaseRadius", "40.0"),
            ("PauseReplenishTime", "3000"), ("EnergyAlwaysReplenish", "1")], depth=d),
        lambda d: blockscript.block("VadadRadar", [("VadadRadarMaxRange", "300")], depth=d),
        lambda d: blockscript.block("VadadSFX", children=[sfx_block(*s) for s in SFX], depth=d),
        lambda d: blockscript.block("VadadParticleEffects", PARTICLE_EFFECTS, depth=d),
    ]
    for name, left, right in RUMBLES:
        children.append(lambda d, n=name, l=left, r=right: blockscript.block(
            n, children=[rumble_side("LeftRumble", l), rumble_side("RightRumble", r)], depth=d))
    return blockscript.script([lambda d: blockscript.block("Vadad", [("UnitsPerMeter", "8")], children, d)])


def sfx_block(name, loop, volume, doppler):
    params = [("SFXFilename", "data\\sounds\\vadad\\%s.wav" % name.lower()), ("Loop", "YES" if loop else "NO"),
              ("Volume", repr(volume)), ("ApplyDoppler", "YES" if doppler else "NO")]
    return lambda depth: blockscript.block(name, params, depth=depth)


def sound(index, loop):
    """A short tone over a little noise: pitch and length from the index; loops end where
    they start so that they repeat without a click. Integer arithmetic for the noise."""
    n = RATE * (400 if loop else 120 + 20 * (index % 7)) // 1000
    freq = 110 * (1 + index % 9)
    if loop:
        freq = RATE / n * max(1, round(freq * n / RATE))  # whole periods in the loop
    rng = Rng(0x56414400 + index)
    out = []
    for i in range(n):
        fade = 1.0 if loop else 1.0 - i / n
        tone = 6000 * math.sin(2 * math.pi * freq * i / RATE)
        noise = ((rng.next() >> 8) - 32768) // 16
        out.append(int(round((tone + noise) * fade)))
    return out


def add(out):
    out.text(FOLDER + "mechdata.txt", mech_data_text())
    out.text(FOLDER + "mechconfig.txt", mech_config_text().replace("\n", "\r\n"))
    for index, (name, loop, _, _) in enumerate(SFX):
        samples = sound(index, loop)
        out.binary(SOUNDS + name.lower() + ".wav", wavefile.pcm16_file(samples, RATE), samples=len(samples))
