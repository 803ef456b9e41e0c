#!/usr/bin/env python3
"""Each terminal benchmark workload, run through a real terminal (tmux on a private server),
leaves exactly its tail on the screen: the body's margins, attributes and cursor moves do not
leak into the last lines the benchmark's screen check compares."""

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


class WorkloadScreens(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="workloads-")
        cls.paths = workloads.ensure(cls.folder.name, 256 * 1024)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    servers = 0

    def screen_after(self, path, expected):
        """The screen once it shows expected, or as it is after 30 s."""
        # A server of its own each time: a server being killed still holds its socket a moment.
        WorkloadScreens.servers += 1
        server = ["tmux", "-L", f"workloads-{os.getpid()}-{self.servers}", "-f", "/dev/null"]
        subprocess.run(server + ["new-session", "-d", "-x", str(workloads.COLUMNS), "-y",
                                 str(workloads.LINES), f"cat '{path}'; exec sleep 60"], check=True)
        try:
            deadline = time.monotonic() + 30
            while True:
                screen = subprocess.run(server + ["capture-pane", "-p"], capture_output=True,
                                        text=True, check=True).stdout.splitlines()
                if screen == expected or time.monotonic() > deadline:
                    return screen
                time.sleep(0.05)
        finally:
            subprocess.run(server + ["kill-server"], capture_output=True)

    def test_tail_is_the_whole_screen(self):
        for name in workloads.NAMES:
            with self.subTest(workload=name):
                path, reference = self.paths[name]
                self.assertGreaterEqual(os.path.getsize(path), 256 * 1024)
                expected = workloads.tail_lines(name)
                self.assertEqual(self.screen_after(path, expected), expected)
                self.assertEqual(self.screen_after(reference, expected), expected)


if __name__ == "__main__":
    if not shutil.which("tmux"):
        print("tmux is not installed (scripts/test installs it): skipped")
        sys.exit(77)
    unittest.main()
