"""The vale's components, as blocks of its instantiation script: an enemy gun bunker (the
gun turret model, a homing missile launcher, waking within 1200 and following a target out to 1800), a
re-energiser for the players beside the hut, and an allied carrier that drives a tank of
the allied definition (slot 2) along its haul on the plateau with a spawner riding
on it, whose two records release allied infantry in bursts while the carrier drives the
haul's east and north legs: six in bursts of three and four in bursts of two. The first
mission adds its targets, two enemy signal masts at the valley's north and south ends whose
OnDeath outputs reach the level script's mast counter, and a second enemy gun turret that
guards the north mast and fires at the players alone, with a field gun of its own
(data\\weapons\\fieldgun.txt, written by `add`)."""
import blockscript
import units
import wrecks

MODELS_GAME = "data\\sampleworld\\models\\"


def _obj(cls, name, params, children=()):
    return lambda d: blockscript.block(cls, [("instancename", name)] + [(k, str(v)) for k, v in params],
                                       list(children), depth=d)


def _events():
    return [lambda d: blockscript.block("OnWakeup", [("num_array_items", "0")], depth=d),
            lambda d: blockscript.block("OnGotosleep", [("num_array_items", "0")], depth=d)]


def _common(position, parent="SYS_NONE", team=1, active=0):
    return [("Position_Parent", parent), ("Control_Parent", parent), ("Position", position),
            ("Orientation", "0, 0, 0"), ("Team", team), ("Permanently_active", active),
            ("Input_OnWakeup", 0), ("Input_OnGotosleep", 0)]


def _scenery(mesh, health, activation, shutdown, weapon, team, position, moving=None, extra=()):
    motion = [("Is_moving", 0)] if moving is None else [("Is_moving", 1), ("Vehicle_type", moving[0]),
                                                       ("Vehicle_route", moving[1])]
    params = _common(position, team=team) + [
        ("Mesh", MODELS_GAME + mesh), ("Health", health), ("Activation_Range", activation),
        ("Shutdown_Range", shutdown), ("Weapon_file", weapon), ("Can_persist", 1), ("Persistent_wrecks", 1),
        ("shoot_units", 1), ("shoot_GSOs", 0), ("Can_Regen_0", 2), ("Can_Regen_1", 2), ("Can_Regen_2", 2),
        ("Regenerate", 0), ("Can_collide", 1)]
    # A key given again replaces the default in its place: the reader takes a key's first line.
    overrides = dict(extra)
    params = [(k, overrides.pop(k, v)) for k, v in params] + [(k, v) for k, v in extra if k in overrides]
    return params, _events() + [lambda d: blockscript.block("Motion", [(k, str(v)) for k, v in motion], depth=d)]


def _resource(unit_type, max_units, released, spawn_rate, release_rate):
    keys = [("Type", unit_type), ("Max_units", max_units), ("Local_unit_limit", 0), ("Num_released", released),
            ("FPS_score", 1), ("Spawn_rate", spawn_rate), ("Release_rate", release_rate), ("Put_in_herd", 0),
            ("Once_@_start", 0), ("Keep_ballance", 0)]
    keys += [("%s%d" % (use, r), 0) for r in range(4) for use in ("Exit_route", "Enter_route", "Hand_off_route")]
    return [(k, str(v)) for k, v in keys]


# Where the carrier's spawner rides on it: beside it, in the carrier's own frame.
SPAWNER_ON_CARRIER = "0, -300, 40"

# The guns leave their burnt hull smoking where they stood.
GUN_WRECK = [("Static_wreck_model", wrecks.MODEL_GAME), ("Smoking_wrecks", 1)]

# The bunker's barrel dips to 50 degrees: from its hilltop the valley floor within its
# following range lies up to 45 degrees below level (a barrel held level never aimed at a
# machine down there, so it never fired).
TURRET = [("Pitch_speed", 40.0), ("Yaw_speed", 60.0), ("Default_pitch", 0.0), ("Default_yaw", 0.0),
          ("Aim_tolerance", 4.0), ("Constrain_pitch", 1), ("Min_pitch", -50.0), ("Max_pitch", 60.0),
          ("Constrain_yaw", 0), ("Hold_fire_outside_constraints", 0)]

# The start plain the spawn points stand on (vale.py levels the land round it; the level's
# start shot comes down towards it).
START_PLAIN_CENTRE = (2800.0, 2800.0)
# The first mission: two signal masts on the valley floor, one at each end, 1,600 to 3,900
# from the spawn points: the way to either leads through the valley past its enemies. Each
# is shielded (invulnerable, and no weapon locks on it) until a player's machine comes within
# RELAY_RADIUS of it (levelscript.py); the death of both is the level's win. Health: five or
# more of the lancer's shots each. Both stand on open ground a machine walks round, out to the
# firing distance (MAST_WALK_ROUND): that far and more inside the land's rim (a twelfth of the
# land, 533, from its edge), where the machine's rim warden takes over its walk and turns it
# back towards the middle (at 67 inside the rim's line, a machine walked round the north
# mast's far side was turned off into the gun's fire), and with nothing of the players' side
# there, nor on the way there: the re-energiser's hut over 500 off and off the ways from the
# spawn points (at 364 from the south mast the lancer's blasts on the mast hurt it, it stood
# on the walk round the mast and a machine walking down to it met the hut's wall), and no
# ally's post within its rockets' reach (animals.py: from 608 the allied tank's rockets at
# the enemy's rounds went through the south mast and felled it).
MAST_WALK_ROUND = 450.0
REENERGISER_POSITION = (4100.0, 1900.0)
BEACON_POSITION = (2000.0, 5350.0)
SOUTH_BEACON_POSITION = (4300.0, 1000.0)
BEACONS = [("vale beacon", BEACON_POSITION), ("vale south beacon", SOUTH_BEACON_POSITION)]
RELAY_RADIUS = 600.0
# The bunker on the hills south-west of the start, more than its waking range (1200) from
# every spawn point: over the level start plain it would see them all.
BUNKER_POSITION = (1000.0, 1200.0)
BEACON_HEALTH = 300
BEACON_DEATH = "vale masts"
# The gun guards the north mast from the valley's west side south-west of it, over the way
# there, over 1,800 from every spawn point (beyond its waking range, 1200). It watches the
# players alone (neither units nor scenery): the units that pass would otherwise hold its
# barrel. Its barrel dips to 20 degrees.
GUN_POSITION = (1750.0, 5000.0)
GUN_TURRET = [(k, -20.0 if k == "Min_pitch" else v) for k, v in TURRET]
# Its field gun: a fast shell that bursts small where it strikes (a slow shell passes behind a
# moving machine), and light. Its burst counts per 40 ms of its 200 ms growth (5 counts over
# 6 steps): 6 -> 30 (5 a step), with 15 on the strike; a shell every few seconds. A machine
# standing in its fire for a minute is hurt, not ended.
GUN_WEAPON_FILE = "data/weapons/fieldgun.txt"
GUN_WEAPON = """Weapon
{
Name SampleFieldGun
ElementOne
{
Element_PROJECTILE
{
ExpireOnTimeMin 1800
ExpireOnTimeMax 1800
OnExpire
{
Explode
{
MaxRadius 40.0
TimeToMaxRadius 200
}
ExpireOnContact YES
ExpireParticleEffects
{
EffectName1 smoke
EffectDuration1 800
}
}
CollisionPrimitive SPHERE
CollisionRadius 8.0
Controller_LINEAR
{
InitSpeed 1200.0
Acceleration 0.0
MaxSpeed 1200.0
}
Targeting_SETDIRECTION
{
MaxRange 1800.0
MinRange 150.0
}
Damage
{
MaxDamageValue 6.0
ImpactDamage 15.0
}
}
RecoilTime 2500
ReloadTime 4000
TotalMagazines 5
ShotsPerMagazine 4
Accuracy 0.85
FireDelay 0
NumberElementsPerShot 1
DelayIntervalStart 0
DelayIntervalEnd 0
}
}
"""


def _script_inputs():
    """The keys the common game-object reading needs before it wires any output: every
    input off and no damage trigger."""
    return [("OnDamaged_trgr_%", 0)] + [("Input_" + e, 0) for e in ("OnDeath", "OnHidden", "OnRevealed", "OnStop",
                                                                     "OnGo")]


def _script_outputs(on_death=()):
    def out(name, recipients):
        items = [("num_array_items", str(len(recipients)))] + [("%s%d" % (name, i), r)
                                                                for i, r in enumerate(recipients)]
        return lambda d: blockscript.block(name, items, depth=d)
    return [out("OnDeath", list(on_death)), out("OnDamaged", []), out("OnHidden", []), out("OnRevealed", [])]


def script_blocks():
    bunker, bunker_children = _scenery(
        "gunturret.rsm", 400, 1200, 1800, units.WEAPONS_GAME + "missile.txt", 0, "%g, %g, 0" % BUNKER_POSITION,
        extra=TURRET + GUN_WRECK)
    reenergiser, reenergiser_children = _scenery(
        "hut.rsm", 1000, 0, 0, "SYS_NONE", 1, "%g, %g, 0" % REENERGISER_POSITION,
        # No health bar: the players' weapons take it for no target (their cursors mark what they
        # may hit, and a lancer held on past a mast's fall put its rounds into the hut).
        extra=[("Is_reenergiser", 1), ("Can_Regen_0", 3), ("Health_bar", 0)] +
              [("%s_matID_%d" % (kind, i), "SYS_NONE") for i in (1, 2, 3) for kind in ("OnOff", "Variable")])
    carrier, carrier_children = _scenery("rock.rsm", 800, 0, 1500, "SYS_NONE", 1, "5000, 5000, 0",
                                         moving=(2, "vale_haul"), extra=[("Health_bar", 0)])
    records = [_resource(5, 6, 3, 2000, 10000), _resource(5, 4, 2, 3000, 15000)]
    resources = lambda d: blockscript.block("Resources", [("num_array_items", "2")], [
        (lambda i, r: lambda dd: blockscript.block("Resources%d" % i, r, depth=dd))(i, r)
        for i, r in enumerate(records)], depth=d)
    # The spawner rides the carrier on its right, 300 off: the haul runs anticlockwise, so
    # its soldiers come out beyond the tank's reach (200), outside the round it drives on.
    # The carrier never wakes (no enemy comes near its plateau and nothing wakes it), so the
    # spawner keeps itself awake; the haul's east and north legs let ground units out.
    spawner = _common(SPAWNER_ON_CARRIER, parent="vale carrier", active=1) + [("Route%d" % r, "SYS_NONE")
                                                                             for r in range(4)]
    gun, gun_children = _scenery("gunturret.rsm", 400, 1200, 1800, GUN_WEAPON_FILE.replace("/", "\\"), 0,
                                 "%g, %g, 0" % GUN_POSITION[:2], extra=GUN_TURRET + [("shoot_units", 0)] + GUN_WRECK)
    masts = []
    for name, at in BEACONS:
        # The level script's shield filters reach it (Input_OnInvulnerable).
        beacon, beacon_children = _scenery("beacon.rsm", BEACON_HEALTH, 0, 0, "SYS_NONE", 0, "%g, %g, 0" % at[:2],
                                           extra=_script_inputs() + [("Input_OnInvulnerable", 1),
                                                                     ("Static_wreck_model", wrecks.MAST_MODEL_GAME),
                                                                     ("Smoking_wrecks", 1)])
        masts.append(_obj("Generic_Static_Object", name, beacon,
                          beacon_children + _script_outputs(on_death=[BEACON_DEATH])))
    return [
        _obj("Generic_Static_Object", "vale bunker", bunker, bunker_children),
        _obj("Generic_Static_Object", "vale gun", gun, gun_children),
        masts[0],
        _obj("Reenergiser", "vale reenergiser", reenergiser, reenergiser_children),
        _obj("Generic_Static_Object", "vale carrier", carrier, carrier_children),
        _obj("Spawner", "vale carrier spawner", spawner + [("Kill_on_death", 1)], _events() + [resources]),
    ] + masts[1:]


def add(out):
    """The weapons file of the gun among the spawn points."""
    out.text(GUN_WEAPON_FILE, GUN_WEAPON.replace("\n", "\r\n"))
