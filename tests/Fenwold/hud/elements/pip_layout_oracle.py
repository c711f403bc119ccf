"""The shield pips' offsets from the anchor, worked out with numpy from the layout chain of
the sample world's shield model: the first element's offset places pips 0 and 1; each next
element's offset (x, y, 0), turned by the product of the turns before it (row vector times
matrix), is added to the previous pair's place; only the first ten elements place pips.

argv: the sample-world tools folder, the global HUD scale. stdout: twenty lines "x y".
"""
import sys

import numpy as np

sys.path.insert(0, sys.argv[1])
import hudshield  # noqa: E402  (the chain's offsets and turns, as the model file holds them)

gs = float(sys.argv[2])
chain = hudshield.chain_elements()[:10]
places = []
accumulated = None
for j, (t, r) in enumerate(chain):
    m = np.array(r, dtype=np.float64).reshape(3, 3)
    if j == 0:
        accumulated = m
        p = gs * np.array(t[:2])
    else:
        p = places[-1] + gs * (np.array([t[0], t[1], 0.0]) @ accumulated)[:2]
        accumulated = m @ accumulated
    places.append(p)
for p in places:
    print("%.6f %.6f" % (p[0], p[1]))
    print("%.6f %.6f" % (p[0], p[1]))
