"""The cloud layer from a TGA, worked out apart: Pillow reads the image, the first byte of
each pixel in the file (blue for true colour, the index for colour-mapped) is kept, and the
image is turned a quarter clockwise with numpy, so pixel (row i, column j) lands at
(row j, column 255 - i).  Usage: cloud_layer_oracle.py image.tga out.bin"""
import sys

import numpy as np
from PIL import Image

image = Image.open(sys.argv[1])
if image.mode == "P":
    first = np.array(image)
else:
    first = np.array(image.convert("RGBA"))[:, :, 2]
layer = np.rot90(first, -1)
open(sys.argv[2], "wb").write(np.ascontiguousarray(layer, dtype=np.uint8).tobytes())
