#!/usr/bin/env python3
"""Bulk output through the reference host against the terminals users pick instead.

Every terminal runs the same command, `seq 1 N && : > MARKER` under /bin/sh -c, in a window of
80x24 cells with DejaVu Sans Mono 10 where the terminal lets us say so, on one Xvfb server, and
exits when the command ends. Each run gets a fresh HOME and XDG folders, so no user's settings
bias it. The variants run interleaved: one warm-up round, then REPS rounds, each in an order
rotated by one from the last. A run counts only when the command finished (the marker exists)
and the terminal exited by itself within the time limit.

The floor is libvterm alone taking the same bytes with nothing painted (bench/vtermfloor.cpp):
the command on a pty read into libvterm's parser and state, which no terminal built on libvterm
can skip; for reference also libvterm's own screen, that screen with a scrollback ring, the pty
alone with the bytes dropped, and the bytes fed from memory, without the pty.

Prints one table: each variant's median wall time with min and max, and the host's time divided
by the variant's, per round (median of the rounds' ratios, with min and max). Writes the runs as
JSON to --json.
"""

import argparse
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

FONT = "DejaVu Sans Mono"
FONT_SIZE = 10
COLUMNS, LINES = 80, 24
HISTORY = 10000

ALACRITTY_CONFIG = f"""\
font:
  normal:
    family: {FONT}
  size: {FONT_SIZE}
window:
  dimensions:
    columns: {COLUMNS}
    lines: {LINES}
scrolling:
  history: {HISTORY}
"""

# qterminal sizes its window in pixels, and takes the size only where it would save it at exit:
# this size gives 80x24 cells of DejaVu Sans Mono 10 under Xvfb, with its menu and tab bar.
QTERMINAL_CONFIG = f"""\
[General]
AskOnExit=false
fontFamily={FONT}
fontSize={FONT_SIZE}
HistoryLimited=true
HistoryLimitedTo={HISTORY}
SavePosOnExit=false
SaveSizeOnExit=true
showTerminalSizeHint=false

[MainWindow]
size=@Size(660 470)
pos=@Point(0 0)
"""


def terminal_commands(args):
    """name -> (argv builder taking the shell text and the run's HOME, config writer or None)."""
    shell = ["/bin/sh", "-c"]

    def alacritty_config(home):
        path = os.path.join(home, "alacritty.yml")
        with open(path, "w") as f:
            f.write(ALACRITTY_CONFIG)

    def qterminal_config(home):
        folder = os.path.join(home, ".config", "qterminal.org")
        os.makedirs(folder)
        with open(os.path.join(folder, "qterminal.ini"), "w") as f:
            f.write(QTERMINAL_CONFIG)

    def host(program):
        return (lambda text, home: [program, "--settings", os.path.join(home, "settings.xml"),
                                    "--command", text, "--exit-with-command"], None)

    st = shutil.which("stterm") or shutil.which("st") or "stterm"
    others = {}
    for extra in args.other_host:
        name, _, program = extra.partition("=")
        others[name] = host(program)
    return {
        HOST: host(args.host),
        **others,
        "rxvt-unicode": (
            lambda text, home: ["urxvt", "-fn", f"xft:{FONT}:size={FONT_SIZE}",
                                "-geometry", f"{COLUMNS}x{LINES}", "-sl", str(HISTORY),
                                "-e"] + shell + [text], None),
        "st": (
            lambda text, home: [st, "-f", f"{FONT}:size={FONT_SIZE}",
                                "-g", f"{COLUMNS}x{LINES}", "-e"] + shell + [text], None),
        "alacritty": (
            lambda text, home: ["alacritty", "--config-file", os.path.join(home, "alacritty.yml"),
                                "-e"] + shell + [text], alacritty_config),
        "qterminal": (
            # qterminal splits its -e text into words itself.
            lambda text, home: ["qterminal", "-e", "/bin/sh -c '" + text.replace("'", "'\\''")
                                + "'"], qterminal_config),
        "xterm": (
            lambda text, home: ["xterm", "-fa", FONT, "-fs", str(FONT_SIZE),
                                "-geometry", f"{COLUMNS}x{LINES}", "-sl", str(HISTORY),
                                "-e"] + shell + [text], None),
    }


# name -> vtermfloor arguments. The first is the floor the goal is measured against: a terminal
# built on libvterm must at least read the pty and run libvterm's parser and state; the host keeps
# its own cells, so libvterm's screen is no lower bound for it and is shown for reference only.
# The floor reads and parses on one thread; a terminal that reads on another can overlap the two
# and come under it, down to the pty alone.
FLOORS = {
    "floor: pty -> libvterm state": ["--source", "pty", "--layer", "state"],
    "floor: pty -> libvterm screen": ["--source", "pty", "--layer", "screen"],
    "floor: pty -> screen + scrollback": ["--source", "pty", "--layer", "scrollback"],
    "floor: pty alone, bytes dropped": ["--source", "pty", "--layer", "none"],
    "floor: memory -> libvterm state": ["--source", "memory", "--layer", "state"],
    "floor: memory -> libvterm screen": ["--source", "memory", "--layer", "screen"],
}
MAIN_FLOOR = "floor: pty -> libvterm state"
HOST = "mouseactions-host"
TIME = "/usr/bin/time"


class XServer:
    """An Xvfb of our own, on the display number asked for or the first free one."""

    def __init__(self, display, screen):
        read_end, write_end = os.pipe()
        argv = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
                "-noreset"]
        if display:
            argv.insert(1, display)
        self.process = subprocess.Popen(argv, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number:
            self.process.kill()
            raise SystemExit("error: Xvfb did not start (display %s taken?)" % (display or "any"))
        self.display = ":" + number

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def host_runs_commands(program):
    try:
        usage = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30,
                               env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
    except (OSError, subprocess.TimeoutExpired):
        return False
    return "--command" in usage and "--exit-with-command" in usage


def fresh_home(scratch, display):
    """A new HOME with its XDG folders, and the environment that points there."""
    home = tempfile.mkdtemp(prefix="home-", dir=scratch)
    runtime = os.path.join(home, "runtime")
    os.mkdir(runtime, 0o700)
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_RUNTIME_DIR": runtime,
        "DISPLAY": display,
        "LANG": "C.UTF-8",
        "SHELL": "/bin/sh",
    }
    return home, env


def argv_is_host(name, terminals):
    return terminals[name][0]("true", "/")[0].endswith("mouseactions-host")


def terminal_argv(name, terminals, text, home, env):
    build, configure = terminals[name]
    if configure:
        configure(home)
    if argv_is_host(name, terminals):
        env["QT_QPA_PLATFORM"] = "xcb"
    return build(text, home)


def run_once(name, argv, env, timeout, marker):
    """Wall seconds, user+sys CPU seconds and peak RSS (KiB) of one run; None when it failed."""
    # A child forked from this interpreter starts with its pages, so its own peak RSS would be
    # at least ours: /usr/bin/time, small itself, reports the process it starts.
    rss_file = None
    if os.access(TIME, os.X_OK):
        descriptor, rss_file = tempfile.mkstemp(prefix="rss-")
        os.close(descriptor)
        argv = [TIME, "-f", "%M", "-o", rss_file] + argv
    start = time.monotonic()
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, start_new_session=True)
    deadline = start + timeout
    status = usage = None
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() > deadline:
            os.killpg(process.pid, signal.SIGKILL)
            os.wait4(process.pid, 0)
            print(f"  {name}: no exit within {timeout:.0f} s, killed", file=sys.stderr)
            if rss_file:
                os.unlink(rss_file)
            return None
        time.sleep(0.002)
    wall = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    rss_kib = usage.ru_maxrss
    if rss_file:
        try:
            with open(rss_file) as f:
                rss_kib = int(f.read().split()[-1])
        except (OSError, ValueError, IndexError):
            pass
        os.unlink(rss_file)
    errors = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    # The terminal's children of its own session (the shell) are gone with the pty.
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    if marker and not os.path.exists(marker):
        print(f"  {name}: the command did not finish (exit {process.returncode})\n"
              f"    {errors.strip()[-400:]}", file=sys.stderr)
        return None
    if not marker and process.returncode != 0:
        print(f"  {name}: exit {process.returncode}: {errors.strip()[-400:]}", file=sys.stderr)
        return None
    return {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime, "rss_kib": rss_kib}


def fmt(seconds):
    return f"{seconds:.2f} s"


def summary(values):
    return statistics.median(values), min(values), max(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", required=True, help="the mouseactions-host executable")
    parser.add_argument("--floor", help="the mouseactions_vtermfloor executable")
    parser.add_argument("--other-host", action="append", default=[], metavar="NAME=PATH",
                        help="another build of the host to run beside it, e.g. before a change")
    parser.add_argument("--reps", type=int, default=3, help="rounds after the warm-up (3)")
    parser.add_argument("--count", type=int, default=2000000, help="seq 1 COUNT (2000000)")
    parser.add_argument("--timeout", type=float, default=120,
                        help="seconds one run may take before it is killed (120)")
    parser.add_argument("--display", default="", help="X display number to use, e.g. :112")
    parser.add_argument("--screen", default="1280x1024x24", help="Xvfb screen (1280x1024x24)")
    parser.add_argument("--only", default="",
                        help="comma-separated variants to run (default: all that are installed)")
    parser.add_argument("--json", help="write every run here")
    args = parser.parse_args()

    terminals = terminal_commands(args)
    variants = []
    for name, (build, _) in terminals.items():
        program = build("true", "/")[0]
        is_host = program.endswith("mouseactions-host")
        if is_host and os.access(program, os.X_OK) and not host_runs_commands(program):
            print(f"  {name}: {program} has no --command, left out", file=sys.stderr)
        elif shutil.which(program) or os.access(program, os.X_OK):
            variants.append(name)
        else:
            print(f"  {name}: {program} not found, left out", file=sys.stderr)
    if args.floor:
        variants += list(FLOORS)
    if args.only:
        wanted = [w.strip() for w in args.only.split(",")]
        variants = [v for v in variants if any(v == w or v.startswith(w) for w in wanted)]
    if not variants:
        raise SystemExit("error: nothing to run")

    scratch = tempfile.mkdtemp(prefix="terminalbench-")
    server = XServer(args.display, args.screen)
    text_template = f"seq 1 {args.count} && : > %s"
    probe_template = "sleep 0.3; stty size > %s"
    runs = {name: [] for name in variants}
    rounds = []
    try:
        print(f"Xvfb {server.display} {args.screen}; command: /bin/sh -c "
              f"'seq 1 {args.count} && : > MARKER'; {args.reps} rounds after a warm-up",
              file=sys.stderr)
        grids = {}
        for name in variants:
            if name in FLOORS:
                continue
            home, env = fresh_home(scratch, server.display)
            size_file = os.path.join(home, "size")
            argv = terminal_argv(name, terminals, probe_template % size_file, home, env)
            if run_once(name + " (size)", argv, env, args.timeout, size_file):
                with open(size_file) as f:
                    rows, columns = f.read().split()
                grids[name] = f"{columns}x{rows}"
            shutil.rmtree(home, ignore_errors=True)
        print("cells: " + ", ".join(f"{n} {g}" for n, g in grids.items()), file=sys.stderr)
        for round_index in range(args.reps + 1):
            shift = round_index % len(variants)
            order = variants[shift:] + variants[:shift]
            label = "warm-up" if round_index == 0 else f"round {round_index}"
            print(f"{label}: " + ", ".join(order), file=sys.stderr)
            this_round = {}
            for name in order:
                home, env = fresh_home(scratch, server.display)
                marker = os.path.join(home, "done")
                if name in FLOORS:
                    argv = [args.floor, "--command", text_template % marker] + FLOORS[name]
                    if "memory" in FLOORS[name]:
                        argv += ["--count", str(args.count)]
                        marker = None
                else:
                    argv = terminal_argv(name, terminals, text_template % marker, home, env)
                result = run_once(name, argv, env, args.timeout, marker)
                shutil.rmtree(home, ignore_errors=True)
                if result:
                    print(f"  {name}: {fmt(result['wall'])}", file=sys.stderr)
                    this_round[name] = result
                    if round_index > 0:
                        runs[name].append(result)
            if round_index > 0:
                rounds.append(this_round)
    finally:
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)

    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next(line.split(":", 1)[1].strip() for line in f if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    load = os.getloadavg()
    print(f"\n{args.reps} rounds, seq 1 {args.count}, Xvfb {args.screen}, {os.cpu_count()} cores "
          f"({cpu}), load average {load[0]:.1f} at the end")
    print("| terminal | cells | median wall (min..max) | CPU user+sys | peak RSS "
          "| ratio ours/theirs (min..max) |")
    print("|---|---|---:|---:|---:|---:|")
    for name in variants:
        if not runs[name]:
            print(f"| {name} | {grids.get(name, '')} | failed | | | |")
            continue
        wall = summary([r["wall"] for r in runs[name]])
        cpu_time = statistics.median(r["cpu"] for r in runs[name])
        rss = statistics.median(r["rss_kib"] for r in runs[name]) / 1024
        ratios = [r[HOST]["wall"] / r[name]["wall"] for r in rounds if HOST in r and name in r]
        ratio = "" if name == HOST or not ratios else \
            "%.2f (%.2f..%.2f)" % summary(ratios)
        print(f"| {name} | {grids.get(name, '-')} | {fmt(wall[0])} ({wall[1]:.2f}..{wall[2]:.2f}) "
              f"| {fmt(cpu_time)} | {rss:.0f} MiB | {ratio} |")

    goal = []
    host_ratios = {}
    for name in variants:
        if name == HOST:
            continue
        ratios = [r[HOST]["wall"] / r[name]["wall"] for r in rounds if HOST in r and name in r]
        if ratios:
            host_ratios[name] = statistics.median(ratios)
    theirs = [n for n in host_ratios if n not in FLOORS and not argv_is_host(n, terminals)]
    if theirs:
        slower = [n for n in theirs if host_ratios[n] >= 1]
        goal.append("faster than every terminal: " + ("met" if not slower else
                    "MISSED (not faster than " + ", ".join(slower) + ")"))
    if MAIN_FLOOR in host_ratios:
        goal.append(f"within 1.3x of the floor ({MAIN_FLOOR}): " +
                    ("met" if host_ratios[MAIN_FLOOR] <= 1.3 else "MISSED") +
                    f", {host_ratios[MAIN_FLOOR]:.2f}x")
    if goal:
        print("\nGoal: " + "; ".join(goal))

    if args.json:
        with open(args.json, "w") as f:
            json.dump({"count": args.count, "reps": args.reps, "screen": args.screen,
                       "cells": grids,
                       "variants": variants, "rounds": rounds}, f, indent=1)
    return 0 if all(runs[name] for name in variants) else 1


if __name__ == "__main__":
    sys.exit(main())
