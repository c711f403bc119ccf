#!/usr/bin/env python3
"""A discrete-event model of one spawner record's rhythm, written from the rules alone.

Each world update moves the game time on by the step. Nothing happens before the 10th update.
A record with stock left is due when more than Spawn_rate ms have passed since its last unit
and more than Release_rate ms since its last burst ended (differences in unsigned 32 bits); a
record with Once_@_start counts a timer of 0 as due. Each unit taken lowers the stock; after
Num_released units the burst is over and the release timer is set. The spawner is permanently
active: it woke while its common keys were read, before its records, which were then still as
constructed (Once_@_start set), so both timers start at 0 whatever the record's key says; a
record without Once_@_start then counts them as long past.

Reads lines "step until max released spawn_rate release_rate once start" from stdin and writes
for each the spawn times, space separated (or "-" for none).
"""
import sys

MASK = 0xFFFFFFFF


def spawn_times(step, until, max_units, released, spawn_rate, release_rate, once, start):
    t = start
    spawn_timer = release_timer = 0
    since = 0
    remaining = max_units
    update = 0
    out = []
    while t < until:
        t += step
        update += 1
        if update < 10 or remaining == 0:
            continue
        spawn_due = ((t - spawn_timer) & MASK) > spawn_rate or (spawn_timer == 0 and once)
        release_due = ((t - release_timer) & MASK) > release_rate or (release_timer == 0 and once)
        if not (spawn_due and release_due):
            continue
        spawn_timer = t
        remaining -= 1
        since += 1
        out.append(t)
        if since == released:
            since = 0
            release_timer = t
    return out


for line in sys.stdin:
    fields = [int(x) for x in line.split()]
    if len(fields) != 8:
        continue
    times = spawn_times(*fields)
    print(" ".join(str(x) for x in times) if times else "-")
