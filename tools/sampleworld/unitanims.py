"""The walking units' flip animations: every animation a soldier, a civilian or a grazer is
asked to play, each a MODEL_ANIM file beside the infantry's morph set (morph.py), and the
ANIMATION and STATIC_PHYSICAL sections their definition files carry (the animal manager reads
a unit's animation group from its definition file).

    data\\models\\infantry\\run.txt      run loop, a longer stride at twice the walk's cadence
    data\\models\\infantry\\gesture.txt  feed and look: a slow lean and back
    data\\models\\infantry\\death.txt    played once, it holds its last frame
    data\\models\\infantry\\attack.txt   the attacks of both weapon elements
    data\\models\\infantry\\turn.txt     turning on the spot, a quarter turn a run
    data\\models\\infantry\\fidget.txt   the four idle fidgets

The walk and the stand loop are morph.py's walk.txt and idle.txt. A body moves only while its
animation carries it, so the walk and run carry a distance and the turn an angle. A cycle
carries one stride of these 1.8-tall bodies (the walk 6, the run 8), so at the units' walking
and running speeds (units.py, 5 to 25 a second) a cycle lasts about a second or half of one:
a body finishes its cycle before it turns on the spot or breaks into a run, and a cycle's
length is how long it waits and how far it may carry on past its corner.
"""
import morph

FOLDER = morph.MODEL_FOLDER + "/"
FOLDER_GAME = FOLDER.replace("/", "\\")
SET = "morph.rsm"

# file -> (frames, transition frame, seconds, distance, angle); four frames at most (the set's)
FILES = {
    "run.txt": (4, 0, 0.5, morph.RUN_STRIDE, 0.0),
    "gesture.txt": (4, 0, 1.6, 0.0, 0.0),
    "death.txt": (4, 0, 1.2, 0.0, 0.0),
    "attack.txt": (4, 0, 0.8, 0.0, 0.0),
    "turn.txt": (2, 0, 0.6, 0.0, 90.0),
    "fidget.txt": (2, 0, 1.0, 0.0, 0.0),
}

# animation id -> file: walk, run, feed, death, stand, look, attacks (6-8 and the second
# element's 16-18), turn, the fidgets 12 to 15
ANIMS = [(0, "walk.txt"), (1, "run.txt"), (2, "gesture.txt"), (3, "death.txt"), (4, "idle.txt"),
         (5, "gesture.txt"), (6, "attack.txt"), (7, "attack.txt"), (8, "attack.txt"), (9, "turn.txt"),
         (12, "fidget.txt"), (13, "fidget.txt"), (14, "fidget.txt"), (15, "fidget.txt"),
         (16, "attack.txt"), (17, "attack.txt"), (18, "attack.txt")]
# Every animation blends into the next over 150 ms; the table runs over ids 0 to 18.
TWEEN = ",".join(["150"] * 19)


def animation_sections():
    """The two sections a walking unit's definition file adds (ini.py's form)."""
    items = [("animtype", 1)]
    for i, (anim_id, name) in enumerate(ANIMS):
        items += [("script%d" % i, FOLDER_GAME + name), ("script%did" % i, anim_id), ("tweentime%d" % i, TWEEN)]
    contacts = [("numparams", len(morph.CONTACT_POINTS))]
    for i, (x, y) in enumerate(morph.CONTACT_POINTS):
        contacts += [("param%dx" % i, float(x)), ("param%dy" % i, float(y)), ("param%dz" % i, 0.0)]
    return [("ANIMATION", items), ("STATIC_PHYSICAL", contacts)]


def add(out):
    for name, (frames, transition, seconds, distance, angle) in FILES.items():
        text = morph.model_anim(SET, frames, transition, seconds, distance)
        if angle:
            text = text.replace("anglez = <float> 0", "anglez = <float> %g" % angle)
        out.text(FOLDER + name, text)
