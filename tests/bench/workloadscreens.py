#!/usr/bin/env python3
"""Each terminal benchmark workload, run through a real terminal (tmux on a private server),
leaves exactly its tail on the screen: the body's margins, attributes and cursor moves do not
leak into the last lines the benchmark's screen check compares. And the screen check sees the
whole body: a workload with frames cut out of it leaves another screen than its reference."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "bench", "terminal"))
import workloads  # noqa: E402

SIZE = 256 * 1024


def screens_after(cases):
    """{key: screen} for {key: (path, expected)}, each file cat in a tmux server of its own, all
    at once; each screen once it shows what is expected, or as it is after 30 s."""
    servers = {key: ["tmux", "-L", f"workloads-{os.getpid()}-{index}", "-f", "/dev/null"]
               for index, key in enumerate(cases)}
    screens = {}
    try:
        for key, (path, _) in cases.items():
            subprocess.run(servers[key] + [
                "new-session", "-d", "-x", str(workloads.COLUMNS), "-y", str(workloads.LINES),
                f"cat '{path}'; exec sleep 60"], check=True)
        deadline = time.monotonic() + 30
        waiting = dict(cases)
        while waiting:
            for key, (_, expected) in list(waiting.items()):
                screens[key] = subprocess.run(servers[key] + ["capture-pane", "-p"],
                                              capture_output=True, text=True,
                                              check=True).stdout.splitlines()
                if screens[key] == expected or time.monotonic() > deadline:
                    del waiting[key]
            time.sleep(0.05)
    finally:
        for server in servers.values():
            subprocess.run(server + ["kill-server"], capture_output=True)
    return screens


class WorkloadScreens(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="workloads-")
        cls.paths = workloads.ensure(cls.folder.name, SIZE)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_tail_is_the_whole_screen(self):
        cases = {}
        for name in workloads.NAMES:
            path, reference = self.paths[name]
            self.assertGreaterEqual(os.path.getsize(path), SIZE)
            expected = workloads.tail_screen(name, range(workloads.marks_in(name, SIZE)))
            cases[(name, "workload")] = (path, expected)
            cases[(name, "reference")] = (reference, expected)
        cases[("seq", "reference")] = (self.paths["seq"][1], workloads.tail_lines("seq"))
        screens = screens_after(cases)
        for key, (_, expected) in cases.items():
            with self.subTest(workload=key[0], file=key[1]):
                self.assertEqual(screens[key], expected)

    # (case, the frames cut out of a body of count frames with a mark after every `every`)
    CUTS = [
        ("95% of the body", lambda count, every: range(count // 20, count)),
        ("the frames of one mark in the middle",
         lambda count, every: range(count // every // 2 * every, (count // every // 2 + 1) * every)),
        ("the frames of the first mark", lambda count, every: range(0, every)),
        ("the frames of the last mark",
         lambda count, every: range((count // every - 1) * every, count // every * every)),
    ]

    def test_cut_body_fails_the_check(self):
        cases = {}
        for name in workloads.NAMES:
            _, count, every = workloads.plan(name, SIZE)
            whole = workloads.tail_screen(name, range(workloads.marks_in(name, SIZE)))
            for index, (case, frames) in enumerate(self.CUTS):
                path = os.path.join(self.folder.name, f"{name}-cut-{index}.txt")
                taken = workloads.write_workload(path, name, SIZE, skip=frames(count, every))
                expected = workloads.tail_screen(name, taken)
                cases[(name, case)] = (path, expected)
                with self.subTest(workload=name, cut=case):
                    self.assertNotEqual(expected, whole, "the cut took no mark with it")
        screens = screens_after(cases)
        for key, (_, expected) in cases.items():
            with self.subTest(workload=key[0], cut=key[1]):
                self.assertEqual(screens[key], expected)


if __name__ == "__main__":
    if not shutil.which("tmux"):
        print("tmux is not installed (scripts/test installs it): skipped")
        sys.exit(77)
    unittest.main()
