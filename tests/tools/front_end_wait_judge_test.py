#!/usr/bin/env python3
"""The front end's wait check judges a screen by the pause menu's share beside it, not by a
share of a core: a busy machine that makes every pass dearer passes, a screen that spins or
passes three times as often as it should fails, on a quiet machine or a busy one."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "Fenwold"))
from measured_program import faults  # noqa: E402


class FrontEndWaitJudgement(unittest.TestCase):
    def test_shares_against_the_anchor(self):
        cases = [
            # (what, screens' shares, anchor's share, fails)
            ("quiet, paced as the anchor", [("title", 0.028), ("armoury", 0.032)], 0.030, False),
            ("busy (load 20): every pass dearer", [("title", 0.052), ("main menu", 0.047)], 0.049, False),
            ("busy, the load swung between title and anchor", [("title", 0.061)], 0.034, False),
            ("load 54 on 8 cores, measured", [("title", 0.056), ("save slots", 0.050), ("armoury", 0.035)], 0.036,
             False),
            ("the title spins a core", [("title", 0.99), ("armoury", 0.032)], 0.030, True),
            ("spinning on a busy machine gets half a core", [("options", 0.45)], 0.05, True),
            ("a screen passing three times as often", [("name entry", 0.090)], 0.030, True),
            ("no anchor measured", [("title", 0.028)], 0.0, True),
        ]
        for what, results, anchor, fails in cases:
            with self.subTest(what):
                self.assertEqual(bool(faults(results, anchor)), fails, faults(results, anchor))

    def test_the_benchmark_still_holds_the_aim(self):
        self.assertEqual(faults([("title", 0.052)], 0.049), [])
        self.assertTrue(faults([("title", 0.052)], 0.049, aim=True))
        self.assertEqual(faults([("title", 0.028)], 0.030, aim=True), [])


if __name__ == "__main__":
    unittest.main()
