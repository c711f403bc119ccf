"""Reference cases for the herd animal's steering band and the flying creature's fire cone.

    steering_thresholds.py <file>    writes one case a line

Herd animal, steering towards a heading along +x with the body's forward vector turned by
an angle (degrees, positive counter-clockwise seen from above): a body that is not turning
starts to turn only when cos(angle) <= 0.65 and then turns until cos(angle) > 0.95. The
turn goes towards the heading: a heading to the body's right (clockwise) gives a positive
yaw rate. Lines: "steer <angle> <turning before> <result is 1.0> <turning after> <yaw sign>".

Turn to face, on a body turning at 90 degrees a second in 33 ms steps: a heading within the
start angle ends the request on its first frame without a turn; one beyond it is turned to
until the first frame whose angle has cos above 0.95.
Lines: "face <start angle> <frames until done> <angle left when done>".

Flying creature, an enemy ahead of the body at an angle: it fires only when the cosine of the
angle exceeds the flight definition's fire angle.
Lines: "fire <fireangle> <angle> <fires>".
"""
import sys

import numpy as np

START, STOP = np.float32(0.65), np.float32(0.95)
TURN_RATE = 90.0  # degrees a second
STEP_MS = 33
MARGIN = 0.1  # degrees either side of a threshold


def threshold_angle(cosine):
    return float(np.degrees(np.arccos(np.float64(cosine))))


def steer_case(angle, turning):
    a = np.float32(np.cos(np.radians(angle)))
    if not turning and a > START:
        return 1, 0, 0
    if turning and a > STOP:
        return 1, 0, 0
    # The body's forward is rotated counter-clockwise by angle: the heading lies clockwise of
    # it (to its right) for a positive angle.
    return 0, 1, (1 if angle > 0 else -1)


def face_case(start):
    angle = abs(start)
    if np.cos(np.radians(angle)) > START:
        return 1, angle
    frames = 0
    while True:
        frames += 1
        if np.cos(np.radians(angle)) > STOP:
            return frames, angle
        angle -= TURN_RATE * STEP_MS / 1000.0


def main(path):
    lines = []
    start, stop = threshold_angle(START), threshold_angle(STOP)
    for angle in (start - MARGIN, start + MARGIN, stop - MARGIN, stop + MARGIN, 30.0, 120.0, 179.0):
        for sign in (1, -1):
            for turning in (0, 1):
                one, after, yaw = steer_case(sign * angle, turning)
                lines.append("steer %.6f %d %d %d %d" % (sign * angle, turning, one, after, yaw))
    for angle in (45.0, 50.0, -50.0, 120.0):
        frames, left = face_case(angle)
        lines.append("face %.6f %d %.6f" % (angle, frames, left))
    for fireangle in (0.8, 0.95):
        edge = threshold_angle(fireangle)
        for angle in (edge - MARGIN, edge + MARGIN, 0.0, 90.0):
            fires = int(np.float32(np.cos(np.radians(angle))) > np.float32(fireangle))
            lines.append("fire %.6f %.6f %d" % (fireangle, angle, fires))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
