#!/usr/bin/env python3
"""Reference model of the carrier-and-bunker level, written from the rules of generic static
objects and spawners alone.

    carrier_bunker.py script <file>            writes the scripted inputs, one line per step
    carrier_bunker.py check <script> <trace>   compares the program's trace with the model

The level: a carrier (a generic static object driving an allied vehicle along the route
"convoy") carries a spawner, control- and position-linked to it, whose one record releases
allied infantry onto the least used of its two exit routes. A bunker (an allied generic
static object with activation range 1000 and shutdown range 1500 and a gun) watches an enemy
vehicle that comes and goes; every shell it fires hits the vehicle for 10 of its 100 health.

The script sets, per step, the carrier's current waypoint and speed, the enemy's distance
from the bunker, and may kill the oldest living infantry unit. A world update moves the game
time on by 33 ms and counts the update; then every object updates, then every object animates.

Spawner: nothing before the 10th update. It wakes (keep-awake, control parent present) on its
first update, its timers at 0 (Once_@_start). Ground units may spawn when the carrier's current
waypoint has Can_Spawn_ground, and, with Stop_to_spawn, only while the carrier's speed lies in
[-1, 1]. When they may: listed units that are dead are dropped (their route's count with
them); then, with stock left and fewer than Local_unit_limit listed, a unit is due when more
than Spawn_rate ms passed since the last one (or the timer is 0) and more than Release_rate ms
since the last burst ended (or that timer is 0). A due unit takes the exit route with the
fewest live units (the lower index on a tie). Num_released units make a burst.

Carrier: after the updates, while its current waypoint has Stop_to_spawn and the spawner is
busy (awake with stock left, or listing units), its vehicle is told to hold; otherwise not.

Bunker: it engages when the enemy is seen and its squared distance is below the square of the
shutdown range (when engaged before) or of the activation range (otherwise); a dead enemy is
seen no more. Engaged, it pulls its gun's trigger. When the shells leave is the gun's own
business (its trigger and recoil); the model takes the shot count from the program and checks
it: a shell leaves only while the bunker is engaged or was at the step before, the first at
once, and the next as soon as the recoil allows: the gun's timers advance by the game time of
each update, once (its brain's weapon update and the object's weapon step share it), so with
RecoilTime 1000 ms a shell follows 30 or 31 steps after the last while the engagement lasts,
and at once when the bunker engages again after a longer pause.

Trace: per step "i waypoint remaining listed onRoute0 onRoute1 hold engaged shots enemyHealth".
"""
import sys

STEPS = 600
STEP_MS = 33
START_MS = 1000

# Waypoint flags of the carrier's route.
CAN_SPAWN_GROUND, STOP_TO_SPAWN = 1, 2
WAYPOINTS = [CAN_SPAWN_GROUND, CAN_SPAWN_GROUND | STOP_TO_SPAWN, 0, CAN_SPAWN_GROUND | STOP_TO_SPAWN]

# The spawner's record.
MAX_UNITS, NUM_RELEASED, SPAWN_RATE, RELEASE_RATE, LOCAL_LIMIT = 8, 3, 400, 2500, 4

# The bunker.
ACTIVATION, SHUTDOWN, RECOIL_MS, SHELL, ENEMY_HEALTH = 1000, 1500, 1000, 10, 100

MASK = 0xFFFFFFFF


def carrier_at(step):
    """The carrier's current waypoint and speed at a step."""
    if step < 60:
        return 0, 6.0
    if step < 200:
        return 1, 6.0 if step < 90 else 0.5
    if step < 350:
        return 2, 6.0
    return 3, 1.0 if step < 450 else 1.5


def enemy_distance(step):
    """The enemy's distance from the bunker: in, out past the activation range, out past the
    shutdown range, back between the two, and in again."""
    keys = [(0, 2600), (120, 950), (130, 950), (160, 1300), (200, 1300), (230, 1600), (260, 1600),
            (300, 1200), (340, 1200), (380, 800), (599, 800)]
    for (s0, d0), (s1, d1) in zip(keys, keys[1:]):
        if s0 <= step <= s1:
            return d0 + (d1 - d0) * (step - s0) // (s1 - s0)
    return keys[-1][1]


KILLS = [150, 160, 250, 380, 400, 420, 500, 520]


def write_script(path):
    with open(path, "w") as f:
        for step in range(STEPS):
            waypoint, speed = carrier_at(step)
            f.write("%d %d %.2f %d %d\n" % (step, waypoint, speed, enemy_distance(step), step in KILLS))


def model(program_shots):
    """The expected trace; the shots come from the program and are checked here (a string
    saying what is wrong, or the trace)."""
    remaining = MAX_UNITS
    units = []  # [alive, route] in spawn order
    on_route = [0, 0]
    spawn_timer = release_timer = 0
    since = 0
    engaged = was_engaged = False
    shots = 0
    last_shot = None  # step of the last shell and whether the engagement lasted since
    steady = False
    health = ENEMY_HEALTH
    trace = []
    for step in range(STEPS):
        now = START_MS + STEP_MS * (step + 1)
        update = step + 1
        waypoint, speed = carrier_at(step)
        flags = WAYPOINTS[waypoint]
        if step in KILLS:
            for unit in units:
                if unit[0]:
                    unit[0] = False
                    break

        # The spawner.
        if update >= 10:
            stopped = -1.0 <= speed <= 1.0
            ground = bool(flags & CAN_SPAWN_GROUND) and (not flags & STOP_TO_SPAWN or stopped)
            if ground:
                for unit in [u for u in units if not u[0]]:
                    units.remove(unit)
                    on_route[unit[1]] -= 1
                due = (((now - spawn_timer) & MASK) > SPAWN_RATE or spawn_timer == 0) and \
                      (((now - release_timer) & MASK) > RELEASE_RATE or release_timer == 0)
                if remaining and len(units) < LOCAL_LIMIT and due:
                    route = 0 if on_route[0] <= on_route[1] else 1
                    spawn_timer = now
                    units.append([True, route])
                    on_route[route] += 1
                    remaining -= 1
                    since += 1
                    if since == NUM_RELEASED:
                        since = 0
                        release_timer = now

        # The bunker.
        seen = health > 0
        distance = enemy_distance(step)
        limit = SHUTDOWN if engaged else ACTIVATION
        was_engaged, engaged = engaged, seen and limit * limit > distance * distance
        steady = steady and engaged
        fired = program_shots[step] - shots
        if fired not in (0, 1):
            return "step %d: %d shells in one step" % (step, fired)
        if fired and not (engaged or was_engaged):
            return "step %d: a shell while not engaged" % step
        if fired and last_shot is not None and steady and not 30 <= step - last_shot <= 31:
            return "step %d: a shell %d steps after the last" % (step, step - last_shot)
        if not fired and engaged and (last_shot is None or not steady or step - last_shot >= 31):
            return "step %d: the gun was ready but no shell left" % step
        if fired:
            shots += 1
            last_shot, steady = step, True
            health = max(0, health - SHELL)

        # The carrier's animate.
        busy = remaining > 0 or len(units) > 0
        hold = bool(flags & STOP_TO_SPAWN) and busy
        trace.append("%d %d %d %d %d %d %d %d %d %d" % (step, waypoint, remaining, len(units), on_route[0],
                                                         on_route[1], hold, engaged, shots, health))
    return trace


def check(trace_path):
    got = [line.strip() for line in open(trace_path) if line.strip()]
    if len(got) != STEPS:
        print("the program traced %d steps, the model %d" % (len(got), STEPS))
        return 1
    expected = model([int(line.split()[8]) for line in got])
    if isinstance(expected, str):
        print(expected)
        return 1
    if len(got) != len(expected):
        print("the program traced %d steps, the model %d" % (len(got), len(expected)))
        return 1
    for want, have in zip(expected, got):
        if want != have:
            print("first difference (i waypoint remaining listed route0 route1 hold engaged shots health)")
            print("model:   " + want)
            print("program: " + have)
            return 1
    # A run in which nothing happened would match a model in which nothing happens.
    last = expected[-1].split()
    if int(last[2]) == MAX_UNITS or int(last[8]) < 5 or int(last[9]) != 0:
        print("the scenario no longer exercises spawning and firing")
        return 1
    print("ok %d" % len(expected))
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "script":
        write_script(sys.argv[2])
        sys.exit(0)
    sys.exit(check(sys.argv[3]))
