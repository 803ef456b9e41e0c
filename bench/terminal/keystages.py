#!/usr/bin/env python3
"""Where a keystroke's time goes: the stages from the key sent to the echo drawn, per terminal.

Each terminal runs `cat` on a private Xvfb, as in latency.py, and keys are typed through XTest
while `perf record` (clock CLOCK_MONOTONIC, the clock of this script) traces the terminal's
system calls. Per key, on one clock:

  sent      this script has sent the key press (as latency.py counts)
  event     the terminal (any of its threads) has read it from its X connection
  woken     the thread that writes to the pty makes its first system call after that: where
            another thread read the event, this is the hand-over between the two
  write     the terminal writes the key to the pty
  echo      the terminal's first read of the pty after that (the line discipline's echo)
  draw      the terminal's first request to the X server after the echo
  damage    this script receives the damage report

The last X read before the pty write is taken as the key's event. System calls traced cost
a few microseconds each, more for a terminal that makes more of them: the stages show where the
time goes, latency.py how long it is. Needs perf with the syscalls tracepoints (root).
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X
from Xlib.ext import xtest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import latency  # noqa: E402
import xwindows  # noqa: E402

EVENTS = ["syscalls:sys_enter_read", "syscalls:sys_exit_read", "syscalls:sys_enter_recvmsg",
          "syscalls:sys_exit_recvmsg", "syscalls:sys_enter_write", "syscalls:sys_enter_writev",
          "syscalls:sys_enter_sendmsg"]
STAGES = [("sent", "event"), ("event", "woken"), ("woken", "write"), ("write", "echo"),
          ("echo", "draw"),
          ("draw", "damage")]
LINE = re.compile(r"\s*(\d+)\s+([\d.]+):\s+syscalls:(\w+):\s*(.*)")
FD = re.compile(r"fd(?:=|: )(0x[0-9a-f]+|\d+)")
COUNT = re.compile(r"count(?:=|: )(0x[0-9a-f]+|\d+)")


def descriptors(pid):
    """The pty masters and the sockets among a process's descriptors."""
    ptys, sockets = set(), set()
    folder = f"/proc/{pid}/fd"
    for name in os.listdir(folder):
        try:
            target = os.readlink(os.path.join(folder, name))
        except OSError:
            continue
        if target == "/dev/ptmx" or target.startswith("/dev/pts/ptmx"):
            ptys.add(int(name))
        elif target.startswith("socket:"):
            sockets.add(int(name))
    return ptys, sockets


def number(text):
    return int(text, 16) if text.startswith("0x") else int(text)


def parse(script_output, ptys, sockets):
    """(time, kind, tid, value) of the calls that matter: kinds xread, write, ptyread, xwrite,
    and call for the start of any call."""
    calls = []
    entered = {}
    for line in script_output.splitlines():
        match = LINE.match(line)
        if not match:
            continue
        tid, stamp, event, fields = int(match.group(1)), float(match.group(2)), match.group(3), \
            match.group(4)
        if event.startswith("sys_enter_"):
            fd = FD.search(fields)
            fd = number(fd.group(1)) if fd else -1
            entered[tid] = (event, fd)
            calls.append((stamp, "call", tid, 0))
            if event in ("sys_enter_writev", "sys_enter_sendmsg") and fd in sockets:
                calls.append((stamp, "xwrite", tid, 0))
            elif event == "sys_enter_write" and fd in ptys:
                count = COUNT.search(fields)
                calls.append((stamp, "write", tid, number(count.group(1)) if count else 0))
        else:
            what, fd = entered.pop(tid, (None, -1))
            result = fields.strip().split()[0] if fields.strip() else "0"
            got = number(result) if not result.startswith("0xffff") else -1
            if got <= 0:
                continue
            if what in ("sys_enter_recvmsg", "sys_enter_read") and fd in sockets:
                calls.append((stamp, "xread", tid, got))
            elif what == "sys_enter_read" and fd in ptys:
                calls.append((stamp, "ptyread", tid, got))
    calls.sort()
    return calls


def stages_of(calls, sent, damaged):
    """One dict of stage times per key, from the key's send and damage times."""
    keys = []
    for start, end in zip(sent, damaged):
        if end is None:
            continue
        inside = [c for c in calls if start <= c[0] <= end]
        writes = [c for c in inside if c[1] == "write" and c[3] == 1]
        if not writes:
            continue
        write, writer = writes[0][0], writes[0][2]
        reads = [c[0] for c in inside if c[1] == "xread" and c[0] <= write]
        echoes = [c[0] for c in inside if c[1] == "ptyread" and c[0] > write]
        if not reads or not echoes:
            continue
        draws = [c[0] for c in inside if c[1] == "xwrite" and c[0] > echoes[0]]
        if not draws:
            continue
        woken = [c[0] for c in inside if c[1] == "call" and c[2] == writer and reads[-1] < c[0]]
        keys.append({"sent": start, "event": reads[-1], "woken": woken[0], "write": write,
                     "echo": echoes[0],
                     "draw": draws[0], "damage": end})
    return keys


def traced_session(terminal, keys, server, scratch):
    with latency.typing_window(terminal, "exec cat", server, scratch) as opened:
        if opened is None:
            return []
        process, connection, code = opened
        ptys, sockets = descriptors(process.pid)
        data = os.path.join(scratch, f"perf-{process.pid}.data")
        perf = subprocess.Popen(["perf", "record", "-q", "-k", "mono", "-o", data,
                                 "-p", str(process.pid)] + sum((["-e", e] for e in EVENTS), []),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)  # perf attaches to every thread
        sent, damaged = [], []
        for _ in range(keys + 1):
            latency.drain(connection, 0.04)
            xtest.fake_input(connection, X.KeyPress, code)
            connection.flush()
            start = time.monotonic()
            took = latency.first_damage(connection, latency.LIMIT)
            sent.append(start)
            damaged.append(start + took if took is not None else None)
            xtest.fake_input(connection, X.KeyRelease, code)
            connection.flush()
        latency.drain(connection, 0.1)
        perf.send_signal(2)
        perf.wait()
        script = subprocess.run(["perf", "script", "-i", data, "-F", "tid,time,event,trace"],
                                capture_output=True, text=True).stdout
        os.remove(data)
        # The first key pays for a first paint.
        return stages_of(parse(script, ptys, sockets), sent[1:], damaged[1:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", action="append", required=True, metavar="[NAME=]PATH")
    parser.add_argument("--peers", default="xterm", help="comma-separated terminals (xterm)")
    parser.add_argument("--keys", type=int, default=40, help="keys per terminal and round (40)")
    parser.add_argument("--rounds", type=int, default=3, help="rounds (3)")
    parser.add_argument("--display", default="", help="X display number to use, e.g. :114")
    args = parser.parse_args()
    if not shutil.which("perf"):
        raise SystemExit("error: perf not found (Debian: linux-perf)")

    terminals = latency.chosen_terminals(args.host, args.peers)
    scratch = tempfile.mkdtemp(prefix="keystages-")
    server = xwindows.XServer(args.display, "1280x1024x24")
    found = {t.name: [] for t in terminals}
    try:
        for index in range(args.rounds):
            order = latency.terminalbench.rotated(terminals, index)
            for terminal in order:
                got = traced_session(terminal, args.keys, server, scratch)
                found[terminal.name] += got
                print(f"  round {index + 1}, {terminal.name}: {len(got)} keys", file=sys.stderr)
    finally:
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)

    print("\nMedian microseconds of each stage of a keystroke, system calls traced\n")
    print("| terminal | keys | " + " | ".join(f"{a} to {b}" for a, b in STAGES) + " | total |")
    print("|---|---:|" + "---:|" * (len(STAGES) + 1))
    for terminal in terminals:
        keys = found[terminal.name]
        if not keys:
            print(f"| {terminal.name} | 0 |" + " |" * (len(STAGES) + 1))
            continue
        cells = [statistics.median((k[b] - k[a]) * 1e6 for k in keys) for a, b in STAGES]
        total = statistics.median((k["damage"] - k["sent"]) * 1e6 for k in keys)
        print(f"| {terminal.name} | {len(keys)} | " + " | ".join(f"{c:.0f}" for c in cells) +
              f" | {total:.0f} |")
    return 0 if all(found.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
