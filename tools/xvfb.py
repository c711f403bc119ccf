"""An X server of a script's own: Xvfb on a display number it chooses itself (-displayfd), so
that runs side by side never share one.

    server = Xvfb(1024, 768)
    if server.display is None: ...   # Xvfb could not start
    ... DISPLAY=server.display ...
    server.stop()
"""
import os
import subprocess
import time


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
