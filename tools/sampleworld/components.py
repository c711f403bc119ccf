"""The vale's components, as blocks of its instantiation script: an enemy gun bunker (the
gun turret model, a cannon, waking within 1200 and following a target out to 1800), a
re-energiser for the players beside the hut, and an allied carrier that drives a tank of
the allied definition (slot 2) along the patrol path with a spawner riding on it, whose two
records release allied infantry in bursts at the patrol path's firing points."""
import blockscript
import units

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


def script_blocks():
    bunker, bunker_children = _scenery(
        "gunturret.rsm", 400, 1200, 1800, units.WEAPONS_GAME + "cannon.txt", 0, "1800, 3200, 0",
        extra=[("Pitch_speed", 40.0), ("Yaw_speed", 60.0), ("Default_pitch", 0.0), ("Default_yaw", 0.0),
               ("Aim_tolerance", 4.0), ("Constrain_pitch", 1), ("Min_pitch", 0.0), ("Max_pitch", 60.0),
               ("Constrain_yaw", 0), ("Hold_fire_outside_constraints", 0)])
    reenergiser, reenergiser_children = _scenery(
        "hut.rsm", 1000, 0, 0, "SYS_NONE", 1, "3300, 1600, 0",
        extra=[("Is_reenergiser", 1), ("Can_Regen_0", 3)] +
              [("%s_matID_%d" % (kind, i), "SYS_NONE") for i in (1, 2, 3) for kind in ("OnOff", "Variable")])
    carrier, carrier_children = _scenery("rock.rsm", 800, 0, 1500, "SYS_NONE", 1, "2400, 2400, 0",
                                         moving=(2, "vale_patrol"))
    records = [_resource(5, 6, 3, 2000, 10000), _resource(5, 4, 2, 3000, 15000)]
    resources = lambda d: blockscript.block("Resources", [("num_array_items", "2")], [
        (lambda i, r: lambda dd: blockscript.block("Resources%d" % i, r, depth=dd))(i, r)
        for i, r in enumerate(records)], depth=d)
    spawner = _common("0, 0, 40", parent="vale carrier") + [("Route%d" % r, "SYS_NONE") for r in range(4)]
    return [
        _obj("Generic_Static_Object", "vale bunker", bunker, bunker_children),
        _obj("Reenergiser", "vale reenergiser", reenergiser, reenergiser_children),
        _obj("Generic_Static_Object", "vale carrier", carrier, carrier_children),
        _obj("Spawner", "vale carrier spawner", spawner + [("Kill_on_death", 1)], _events() + [resources]),
    ]
