"""Independent transcription of the sprite records' nearest-first sort.

Reads one line of distance keys and prints the order of the original indices after a
median-of-three quicksort that leaves ranges of fewer than six records to a final
insertion sort over the whole range.
"""
import sys

import numpy as np


def quick(r, lo, hi):
    while hi - lo >= 5:
        mid = (lo + hi) // 2
        if r[lo][0] > r[mid][0]:
            r[lo], r[mid] = r[mid], r[lo]
        if r[lo][0] > r[hi][0]:
            r[lo], r[hi] = r[hi], r[lo]
        if r[mid][0] > r[hi][0]:
            r[mid], r[hi] = r[hi], r[mid]
        pivot = r[mid]
        r[mid] = r[hi - 1]
        r[hi - 1] = pivot
        i, j = lo, hi - 1
        while True:
            i += 1
            while r[i][0] < pivot[0]:
                i += 1
            j -= 1
            while r[j][0] > pivot[0]:
                j -= 1
            if j < i:
                break
            r[i], r[j] = r[j], r[i]
        r[i], r[hi - 1] = r[hi - 1], r[i]
        quick(r, lo, j)
        lo = i + 1


def insertion(r, lo, hi):
    for k in range(lo + 1, hi + 1):
        taken = r[k]
        m = k
        while m > lo and r[m - 1][0] > taken[0]:
            r[m] = r[m - 1]
            m -= 1
        r[m] = taken


for line in sys.stdin:
    keys = np.array(line.split(), dtype=np.float32)
    records = [(float(k), n) for n, k in enumerate(keys)]
    quick(records, 0, len(records) - 1)
    insertion(records, 0, len(records) - 1)
    print(" ".join(str(n) for _, n in records))
