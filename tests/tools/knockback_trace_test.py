#!/usr/bin/env python3
"""tools/knockback_trace.py on a log of knock-back lines taken from traced runs: a sentry set
moving after a hunter driving away from it (pulled, and so into the contact), a grazer pushed
further off an escort it parts from, and a grazer knocked off a hunter ramming it (no fault).
Exit 0 when the tool counts each and says so by its exit code."""
import os
import subprocess
import sys
import tempfile

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "knockback_trace.py")
PULLED = ("trace: knock-back imposed -0.2639 -0.0658 -0.0000 at 3394.799 1808.342 199.011 contact 3392.939 "
          "1810.158 199.940 normal 0.71560 -0.69842 -0.01110 moving -0.7914 0.0291 0.0092 other -14.7417 "
          "-0.5054 0.1282 on vale sentry by vale hunter")
PUSHED = ("trace: knock-back imposed 1.1884 -0.1583 -0.0000 at 2454.203 2488.718 212.000 contact 2453.415 "
          "2486.424 212.865 normal 0.32489 0.94564 0.01428 moving -0.2647 -1.2089 0.0000 other 4.3426 "
          "-6.6230 0.0000 on AnimalSteg 0200000b by vale escort")
RAMMED = ("trace: knock-back push 0.3100 -0.9000 0.0000 at 2454.203 2488.718 212.000 contact 2453.415 "
          "2490.424 212.000 normal 0.32489 -0.94564 0.00000 moving 0.0000 0.0000 0.0000 other 0.2000 "
          "-0.8000 0.0000 on AnimalSteg 0200000b by vale hunter")


def run(lines):
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "quarnel.log")
        with open(log, "wb") as f:
            for line in lines:
                f.write(b"Time: 16/12/2026  05:00:00\r\n" + line.encode() + b"\r\n")
        done = subprocess.run([sys.executable, TOOL, log], capture_output=True, text=True, check=False)
        return done.returncode, done.stdout.splitlines()[0] if done.stdout else ""


def main():
    failures = []
    cases = [
        ([RAMMED], 0, "1 knock-backs (0 imposed): 0 pulled after a body leaving, 0 pushed off while parting, "
                      "0 into the contact"),
        ([PULLED, RAMMED], 1, "2 knock-backs (1 imposed): 1 pulled after a body leaving, 0 pushed off while "
                              "parting, 1 into the contact"),
        ([PUSHED], 1, "1 knock-backs (1 imposed): 0 pulled after a body leaving, 1 pushed off while parting, "
                      "0 into the contact"),
    ]
    for lines, code, summary in cases:
        got_code, got_summary = run(lines)
        if (got_code, got_summary) != (code, summary):
            failures.append(f"expected {code} '{summary}', got {got_code} '{got_summary}'")
    for f in failures:
        print(f)
    print(f"{len(cases) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
