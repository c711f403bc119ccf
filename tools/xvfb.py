"""An X server of a script's own: Xvfb on a display number it chooses itself (-displayfd), so
that runs side by side never share one.

    server = Xvfb(1024, 768)
    if server.display is None: ...   # Xvfb could not start
    ... DISPLAY=server.display ...
    server.stop()

A measuring script that cannot run without one takes it from `own_or_skip`.
"""
import os
import shutil
import subprocess
import sys
import time

SKIP = 77  # the exit ctest counts as skipped


class Xvfb:
    def __init__(self, width=800, height=600):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                      "%dx%dx24" % (width, height), "-nolisten", "tcp"],
                                     pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip() if number.strip() else None
        if self.display is None:
            self.stop()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def own_or_skip(script, needs=("Xvfb",)):
    """An X server of `script`'s own. When a program in `needs` is missing or Xvfb does not
    start, says so and exits SKIP: a machine without them cannot measure, which is no fault."""
    if not all(shutil.which(name) for name in needs):
        print("%s: skipped: no %s" % (script, " or ".join(needs)))
        sys.exit(SKIP)
    server = Xvfb()
    if server.display is None:
        print("%s: skipped: Xvfb did not start" % script)
        sys.exit(SKIP)
    return server
