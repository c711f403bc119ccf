"""The log the program writes in its game folder (quarnel.log, with the trace when
QUARNEL_TRACE is set), read whole for the scripts that watch a run from outside.

    import game_log
    text = game_log.read_log(folder)   # "" until the program has opened it
"""
import os


def read_log(folder):
    # latin-1: the log holds the scripts' own bytes, which need not be UTF-8.
    try:
        with open(os.path.join(folder, "quarnel.log"), "rb") as f:
            return f.read().decode("latin-1")
    except OSError:
        return ""
