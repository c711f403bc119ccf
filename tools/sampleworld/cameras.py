"""The cameras of the sample world: the camera settings file data\\camera_setup.txt (one block
of the game cameras' tuning values, CR LF lines, tab-separated) and the vale's two script
cameras: a dolly shot "camera_level_start" along the paths camera_dolly and camera_target
(paths.py) that every player's game camera starts with, whose on_complete names the
machine-following camera "camera_follow"."""
from blockscript import block

SETUP = "data/camera_setup.txt"
START_CAMERA = "camera_level_start"
FOLLOW_CAMERA = "camera_follow"

# key, value; the two angles in degrees. The walker and free-aim distances suit the sample
# walker, a body 110 units tall from its feet: the follow cameras sit 40 above its top and
# far enough behind (the view 24 / 27 of the distance high) that it takes about a quarter of
# the picture's height in its lower middle, the valley in view over it; the view looks at the
# machine's aim point.
SETTINGS = [
    ("firstpersonfreeaim", "0"), ("freeAimDistance", "460.0"), ("freeaimheight", "150.0"), ("freeaimoffset", "-40.0"),
    ("walkerrestdistance", "500.0"), ("walkerrestheight", "150.0"), ("walkerrestoffset", "-30.0"),
    ("walkercollisiondistance", "100.0"), ("walkercollisionheight", "60.0"), ("walkercollisionoffset", "0.0"),
    ("freeaimtweenspeedin", "0.002"), ("freeaimtweenspeedout", "0.01"), ("freecamspringcoeff", "0.9"),
    ("mechcamspringcoeff", "0.9"), ("mechcamelevationspringcoeff", "0.7"), ("planecamerabanking", "1"),
    ("planecameramaxroll", "10.0"), ("heightaboveland", "120.0"), ("zoomednearplaneh", "28.44"),
    ("collisiontweenspeedin", "0.002"), ("collisiontweenspeedout", "0.002"), ("planecollisiondistance", "40.0"),
    ("planecollisionoffset", "0.0"), ("planecollisionheight", "0.0"), ("planerestdistance", "200.0"),
    ("planerestheight", "100.0"), ("planecameradampening", "0.9"), ("planespringcoeff", "0.8"),
    ("spinspeed", "4.0"), ("mechaimdownzadjust", "225.0"), ("mechaimupzadjust", "-225.0"),
    ("mechaimdowndistadjust", "0.0"), ("mechaimupdistadjust", "0.0"), ("freeaimdownzadjust", "225.0"),
    ("freeaimdowndistadjust", "-225.0"), ("freeaimupzadjust", "0.0"), ("freeaimupdistadjust", "0.0"),
    ("heightcheckrange", "15.0"), ("startspinangle", "3.1415927"), ("startfov", "6.0"),
    ("startfovtweenspeedout", "0.002"), ("planemodenearplaneh", "28.4"), ("startspindist", "150.0"),
    ("endspindist", "150.0"), ("deathcamshudderspeed", "1.2"), ("deathcamshudderdecay", "0.1"),
    ("deathcamshudderpause", "500"), ("deathcamshudderinitialamplitude", "5.0"),
]


def setup_text():
    return "// The game cameras' settings\n" + block("CameraSetup", SETTINGS) + "\n"


def script_blocks():
    """The script cameras of the vale's instantiation script (levelscript.py)."""
    return [
        block("Path_following", [("instancename", START_CAMERA), ("dolly_path", "camera_dolly"),
                                 ("target_path", "camera_target"), ("speed", "0.01"), ("timeout", "5000"),
                                 ("on_complete", FOLLOW_CAMERA)]),
        block("Mech_following", [("instancename", FOLLOW_CAMERA)]),
    ]


def add(out):
    out.text(SETUP, setup_text().replace("\n", "\r\n"), elements=len(SETTINGS))
