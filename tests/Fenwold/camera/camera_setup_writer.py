"""Writes camera settings files in the block-file layout (a name line, "{", "key<TAB>value"
lines, "}") for the settings tests: python3 camera_setup_writer.py <folder>.

  all.txt       every key, each float key i (in the order below) set to 10 + i, the three
                integer keys and the two angles given in degrees, plus the keys read but unused
  empty.txt     one block without keys
  noblock.txt   a comment and no block
  two.txt       two blocks: only the first one counts
"""
import os
import sys

FLOAT_KEYS = [
    "freeAimDistance", "freeaimheight", "freeaimoffset", "walkerrestdistance", "walkerrestheight",
    "walkerrestoffset", "walkercollisiondistance", "walkercollisionheight", "walkercollisionoffset",
    "freeaimtweenspeedin", "freeaimtweenspeedout", "freecamspringcoeff", "mechcamspringcoeff",
    "mechcamelevationspringcoeff", "heightaboveland", "zoomednearplaneh", "collisiontweenspeedin",
    "collisiontweenspeedout", "planecollisiondistance", "planecollisionoffset", "planecollisionheight",
    "planerestdistance", "planerestheight", "planecameradampening", "planespringcoeff",
    "mechaimdownzadjust", "mechaimupzadjust", "mechaimdowndistadjust", "mechaimupdistadjust",
    "freeaimdownzadjust", "freeaimdowndistadjust", "freeaimupzadjust", "freeaimupdistadjust",
    "heightcheckrange", "startspinangle", "startfov", "startfovtweenspeedout", "planemodenearplaneh",
    "startspindist", "endspindist", "deathcamshudderinitialamplitude",
]


def block(name, params):
    lines = [name, "{"] + ["\t%s\t%s" % (k, v) for k, v in params] + ["}"]
    return "\n".join(lines)


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", newline="\r\n") as out:
        out.write(text + "\n")


def main(folder):
    params = [(k, "%.1f" % (10 + i)) for i, k in enumerate(FLOAT_KEYS)]
    params += [("firstpersonfreeaim", 7), ("planecamerabanking", 0), ("deathcamshudderpause", 250),
               ("planecameramaxroll", "45.0"), ("spinspeed", "4.0"),
               ("deathcamshudderspeed", "1.2"), ("deathcamshudderdecay", "0.1"),
               ("freeAimOcclusionMultiplier", "3.0"), ("walkerocclusionmultiplier", "3.0"),
               ("modetweenspeedint", "3.0"), ("modetweenspeedout", "3.0"), ("planespringdistmultiplier", "3.0"),
               ("notacamerakey", "1.0")]
    write(folder, "all.txt", "// every camera key\n" + block("CameraSetup", params))
    write(folder, "empty.txt", block("CameraSetup", []))
    write(folder, "noblock.txt", "// nothing but a comment")
    write(folder, "two.txt", block("First", [("walkerrestdistance", "111.0")]) + "\n" +
          block("Second", [("walkerrestdistance", "222.0"), ("heightaboveland", "333.0")]))


if __name__ == "__main__":
    main(sys.argv[1])
