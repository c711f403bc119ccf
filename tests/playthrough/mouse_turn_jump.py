#!/usr/bin/env python3
"""The walker as a keyboard-and-mouse player steers it, on the real program (Xvfb, a fresh copy
of the whole game folder, the mouse moved and keys typed by xdotool), calm and beside two busy
processes on the program's core:

- the cursor near the window's edge turns the walker half round within about two seconds of
  the game's time, either way;
- a cursor a little off the middle (outside its middle tenth) turns it, gently;
- the cursor back in the middle stops the turn;
- Space lifts the machine in a jump a player sees (20 units and more), and it comes down;
- Space held on goes on to the jet-pack hover, and the cursor held near the edge turns the
  hovering machine its way at the hover's own turn rate (the cursor's share of the band,
  squared, of the mech data's HoveringTurnSpeed: 70 degrees a second at 300 pixels).

    mouse_turn_jump.py --program build/release/quarnel --game build/release

The level is entered straight (the settings' BypassFrontEnd). Measured from the pose lines the
trace gives every five logic steps, on the game's clock. Exit 0 on success, 1 on a fault (said
on stderr), 77 when Xvfb or xdotool cannot start.
"""
import shutil
import tempfile
import time

import playthrough as pt

HALF_WIDTH = 320      # the sample settings' 640-wide window
NEAR_EDGE = 300       # pixels right of the middle: 0.94 of the way to the edge
GENTLE = 64           # a fifth of the way: past the middle tenth, short of the edge
HALF_TURN_SECONDS = 2.0
LEAST_JUMP = 20.0     # units: well over the machine's height of 7
POSES_FOR = 4.0       # seconds of game time a measurement watches
HOVER_TURN = (45.0, 95.0)  # degrees a second at NEAR_EDGE while hovering (70 from the data)


def pose_of(line):
    """(x, y, z, heading in degrees, game seconds) of a pose line, as pt.pose reads it."""
    words = line[len(pt.POSE):].split()
    return float(words[0]), float(words[1]), float(words[2]), float(words[4]), float(words[6]) / 1000.0


def poses_since(game, start):
    return [pose_of(e) for e in game.events()[start:] if isinstance(e, str) and e.startswith(pt.POSE)]


def watch(game, seconds):
    """The poses of the next `seconds` of the game's time."""
    start = len(game.events())
    first = None
    deadline = time.time() + seconds * 20 + 30
    while time.time() < deadline:
        poses = poses_since(game, start)
        if poses:
            first = first or poses[0]
            if poses[-1][4] - first[4] >= seconds:
                return poses
        if game.proc.poll() is not None:
            pt.fail("the program ended (code %d)" % game.proc.returncode)
        time.sleep(0.1)
    pt.fail("the game's clock ran less than %g s in %g s" % (seconds, seconds * 20 + 30))


def turned(poses):
    """The heading's change (degrees, positive to the left) summed pose by pose, and the game
    seconds from the first pose until half a turn was reached (None when it was not)."""
    total, half = 0.0, None
    for a, b in zip(poses, poses[1:]):
        total += pt.off_by(a[3], b[3])
        if half is None and abs(total) >= 180.0:
            half = b[4] - poses[0][4]
    return total, half


def turn_with_cursor(game, offset, seconds=POSES_FOR):
    game.steer(offset)
    poses = watch(game, seconds)
    game.steer(0)
    watch(game, 1.0)  # the turn dies away
    return turned(poses)


def hover_turn(game):
    """Space held into the hover, the cursor held near the edge for two seconds of it: the
    hover's turn, in degrees a second (negative, to the right)."""
    start = len(game.events())
    game.hold("space")
    try:
        for _ in range(100):
            if "state jet-pack hover" in game.events()[start:]:
                break
            watch(game, 0.2)
        else:
            pt.fail("Space held never went on to the hover")
        game.steer(NEAR_EDGE)
        watch(game, 0.5)  # the turn's inertia
        poses = watch(game, 2.0)
        hovering = "state landing" not in game.events()[start:]
        game.steer(0)
    finally:
        game.release("space")
    total, _ = turned(poses)
    rate = total / (poses[-1][4] - poses[0][4])
    watch(game, 8.0)  # it floats down and stands
    if not hovering:
        pt.fail("the hover ended while the cursor turned it")
    if not HOVER_TURN[0] <= -rate <= HOVER_TURN[1]:
        pt.fail("the cursor %+d px from the middle turned the hovering machine %.1f degrees a second"
                % (NEAR_EDGE, rate))
    return "hovering, %+d px: %.0f degrees a second" % (NEAR_EDGE, -rate)


def run(program, game_folder, busy):
    folder = tempfile.mkdtemp(prefix="quarnel-mouse-turn-")
    helpers = []
    server = pt.Xserver()
    game = None
    try:
        game, helpers, _ = pt.start_in_level(program, game_folder, folder, server.display, busy)
        watch(game, 1.0)

        found = []
        for offset in (NEAR_EDGE, -NEAR_EDGE):
            total, half = turn_with_cursor(game, offset)
            if half is None or half > HALF_TURN_SECONDS:
                pt.fail("the cursor %+d px from the middle turned the walker %.0f degrees in %g s (half a turn %s)"
                        % (offset, total, POSES_FOR, "in %.2f s" % half if half else "not reached"))
            if (total < 0) != (offset > 0):
                pt.fail("the cursor right of the middle should turn right: %+d px turned %+.0f degrees" % (offset, total))
            found.append("%+d px: half a turn in %.2f s" % (offset, half))
        gentle, _ = turn_with_cursor(game, GENTLE, 2.0)
        if not 1.0 < -gentle < 180.0:
            pt.fail("the cursor %d px from the middle turned the walker %.1f degrees in 2 s, not a gentle turn"
                    % (GENTLE, gentle))
        found.append("%+d px: %.0f degrees in 2 s" % (GENTLE, -gentle))
        still, _ = turned(watch(game, 2.0))
        if abs(still) > 0.5:
            pt.fail("with the cursor in the middle the walker turned %.1f degrees in 2 s" % still)

        start = len(game.events())
        ground = pt.pose(game)[2]
        game.key("space", after=0.0)
        poses = watch(game, 3.0)
        top = max(p[2] for p in poses) - ground
        if top < LEAST_JUMP:
            pt.fail("Space lifted the machine %.0f units only" % top)
        if abs(poses[-1][2] - ground) > 3.0:
            pt.fail("the machine did not come down: %.0f units above the ground it left" % (poses[-1][2] - ground))
        if "state jump" not in game.events()[start:]:
            pt.fail("no jump state in the trace after Space")
        found.append("Space lifted the machine %.0f units" % top)
        found.append(hover_turn(game))
        print("mouse_turn_jump: %s: %s" % ("beside two busy processes" if busy else "calm", "; ".join(found)))
    finally:
        pt.end_run([game], helpers, server)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    pt.run_calm_and_busy(run)
