"""Ending a started game program the way a desktop session does: SIGTERM, which the program
answers with its normal shut-down, then a kill only when it does not end in time (so a hung
shut-down never leaves a stray process behind a script).

    code = stop(process, 30)   # the exit code; None when it had to be killed
"""
import signal
import subprocess


def stop(process, seconds=30):
    if process.poll() is not None:
        return process.returncode
    process.send_signal(signal.SIGTERM)
    try:
        return process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None
