#!/usr/bin/env python3
"""The waiting-screen checks (loading_wait_cpu, menu_wait_cpu, front_end_wait_cpu) ask whether a
screen spins a core: each screen and the pause menu under a fixed quarter of a core, and no
thread of the program awake through a whole measure. A busy machine that makes every pass
dearer, or a screen measured while the load swung, passes; a screen or a pause menu that spins
fails, whatever the other measures read and however little of a core the load leaves it."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "Fenwold"))
from measured_program import Share, faults  # noqa: E402


class WaitJudgement(unittest.TestCase):
    def test_a_screen_that_spins_fails_and_a_busy_machine_does_not(self):
        cases = [
            # (what, shares of one core with the pause menu's, fails)
            ("quiet, paced as the pause menu", [("title", 0.028), ("armoury", 0.032), ("pause menu", 0.030)], False),
            ("busy (load 20): every pass dearer", [("title", 0.052), ("main menu", 0.047), ("pause menu", 0.049)],
             False),
            ("load 41: the save slots 3.2 times the pause menu", [("save slots", 0.096), ("pause menu", 0.030)], False),
            ("beside four busy loops on the program's two cores", [("loading screen", 0.12), ("pause menu", 0.10)],
             False),
            ("the title spins a core", [("title", 0.99), ("armoury", 0.032), ("pause menu", 0.030)], True),
            ("a thread spins all along: the screen and the pause menu alike",
             [("loading screen", 0.75), ("pause menu", 0.63)], True),
            ("the pause menu alone spins", [("Game Over screen", 0.03), ("pause menu", 0.95)], True),
            ("spinning on a busy machine gets a third of a core", [("options", 0.33), ("pause menu", 0.04)], True),
            ("load 54 on 8 cores leaves a spinning thread a tenth of a core; it never slept",
             [("armoury", Share(0.105, never_slept=1)), ("pause menu", Share(0.030))], True),
            ("the pause menu's thread never slept", [("title", Share(0.03)), ("pause menu", Share(0.15, 1))], True),
            ("every thread slept, beside four busy loops", [("title", Share(0.044)), ("pause menu", Share(0.034))],
             False),
        ]
        for what, results, fails in cases:
            with self.subTest(what):
                self.assertEqual(bool(faults(results)), fails, faults(results))

    def test_the_benchmark_still_holds_the_aim(self):
        self.assertEqual(faults([("title", 0.052), ("pause menu", 0.049)]), [])
        self.assertTrue(faults([("title", 0.052), ("pause menu", 0.049)], aim=True))
        self.assertEqual(faults([("title", 0.028), ("pause menu", 0.030)], aim=True), [])


if __name__ == "__main__":
    unittest.main()
