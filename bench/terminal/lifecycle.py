#!/usr/bin/python3
"""Start, memory and exit of each terminal, beside the others on one private Xvfb.

Each run starts a terminal on a shell that writes one line and waits on a fifo (idle), then:
  map          from starting the process to the first MapNotify of its top-level window
  first frame  from starting the process to the first XDamage report on that window or a child
               after which the window shows text (more than a few colours: a window the server
               only filled, or that still shows the root's pattern, has one or two)
  idle RSS     the terminal process's resident set once its window is quiet for half a second
               (VmRSS; PSS beside it, which shares the libraries out among their users)
  exit         from the program's end (the shell's last command, `date`, stamps the time just
               before it exits) to the terminal's exit (its pidfd turns readable)
No window manager runs; the Xvfb is the benchmark's usual 1280x1024x24. Rounds are interleaved:
every terminal once per round, the order rotated by one from the last round. The table gives the
median of each with min..max, and the first host's median over the best peer's.
"""

import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X
from Xlib.ext import damage

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import latency  # noqa: E402
import terminalbench  # noqa: E402
import xwindows  # noqa: E402

FEWEST_TEXT_COLOURS = 4


def shows_text(window):
    shot = xwindows.pixels(window)
    if shot is None:
        return False
    data = shot[2]
    colours = set()
    for start in range(0, len(data), 4 * 7):  # every seventh pixel is enough to see glyphs
        colours.add(data[start:start + 3])
        if len(colours) >= FEWEST_TEXT_COLOURS:
            return True
    return False


def memory_kib(pid):
    rss = pss = None
    try:
        with open(f"/proc/{pid}/status") as f:
            rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
        with open(f"/proc/{pid}/smaps_rollup") as f:
            pss = next(int(line.split()[1]) for line in f if line.startswith("Pss:"))
    except (OSError, StopIteration, ValueError):
        pass
    return rss, pss


def one_run(terminal, server, scratch, timeout):
    """{"map", "frame", "exit" seconds, "rss", "pss" KiB} of one start; None when it failed."""
    home, env = terminalbench.fresh_home(scratch, server.display)
    go, end = os.path.join(home, "go"), os.path.join(home, "end")
    os.mkfifo(go)
    # No quotes: qterminal splits its command into words itself.
    text = f"echo first frame; read line < {go}; exec date +%s%N > {end}"
    argv = terminal.argv(text, home, env)
    connection = xwindows.connect(server.display)
    root = connection.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    connection.damage_query_version()
    connection.sync()
    result = {}
    start = time.monotonic()
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    exited = os.pidfd_open(process.pid)
    deadline = start + timeout
    window = None
    try:
        while "frame" not in result:
            while connection.pending_events():
                event = connection.next_event()
                now = time.monotonic()
                if window is None and event.type == X.MapNotify and event.event == root:
                    geometry = event.window.get_geometry()
                    if geometry.width < 100 or geometry.height < 100:
                        continue
                    window = event.window
                    result["map"] = now - start
                    for each in latency.windows_under(window):
                        each.damage_create(damage.DamageReportRawRectangles)
                    connection.sync()
                    # A frame painted before the damage was there shows already.
                    if shows_text(window):
                        result["frame"] = time.monotonic() - start
                elif window is not None and latency.is_damage(event) and shows_text(window):
                    result["frame"] = now - start
                if "frame" in result:
                    break
            if "frame" in result:
                break
            left = deadline - time.monotonic()
            if left <= 0 or process.poll() is not None:
                print(f"  {terminal.name}: no first frame", file=sys.stderr)
                return None
            select.select([connection], [], [], left)
        latency.drain(connection, 0.5, longest=5)
        result["rss"], result["pss"] = memory_kib(process.pid)
        if not terminalbench.release(go, deadline):
            return None
        ready, _, _ = select.select([exited], [], [], max(0, deadline - time.monotonic()))
        gone = time.time_ns()
        if not ready:
            print(f"  {terminal.name}: no exit", file=sys.stderr)
            return None
        try:
            with open(end) as f:
                ended = int(f.read().strip())
        except (OSError, ValueError):
            print(f"  {terminal.name}: the program did not stamp its end", file=sys.stderr)
            return None
        result["exit"] = (gone - ended) / 1e9
        return result
    finally:
        os.close(exited)
        connection.close()
        terminalbench.end_group(process)
        process.wait()
        shutil.rmtree(home, ignore_errors=True)


def summary_text(values, scale, digits=1):
    if not values:
        return "failed"
    middle, low, high = terminalbench.summary([v * scale for v in values])
    return f"{middle:.{digits}f} ({low:.{digits}f}..{high:.{digits}f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", action="append", required=True, metavar="[NAME=]PATH",
                        help="a build of mouseactions-host; repeat to run several side by side")
    parser.add_argument("--peers", default=",".join(terminalbench.PEERS),
                        help="comma-separated terminals beside the hosts (all five)")
    parser.add_argument("--rounds", type=int, default=10, help="starts of each terminal (10)")
    parser.add_argument("--timeout", type=float, default=30, help="seconds a run may take (30)")
    parser.add_argument("--display", default="", help="X display number to use, e.g. :114")
    parser.add_argument("--screen", default="1280x1024x24", help="Xvfb screen (1280x1024x24)")
    args = parser.parse_args()

    terminals = latency.chosen_terminals(args.host, args.peers)
    scratch = tempfile.mkdtemp(prefix="lifecycle-")
    server = xwindows.XServer(args.display, args.screen)
    runs = {t.name: [] for t in terminals}
    load_start = os.getloadavg()
    try:
        for index in range(args.rounds):
            order = terminalbench.rotated(terminals, index)
            print(f"round {index + 1}: " + ", ".join(t.name for t in order), file=sys.stderr)
            for terminal in order:
                result = one_run(terminal, server, scratch, args.timeout)
                if result:
                    runs[terminal.name].append(result)
                    print(f"  {terminal.name}: map {result['map'] * 1e3:.1f} ms, first frame "
                          f"{result['frame'] * 1e3:.1f} ms, RSS {result['rss'] / 1024:.1f} MiB, "
                          f"exit {result['exit'] * 1e3:.2f} ms", file=sys.stderr)
    finally:
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    load_end = os.getloadavg()

    def values(name, key):
        return [r[key] for r in runs[name] if r.get(key) is not None]

    print(f"\nStart, idle memory and exit, {args.rounds} interleaved rounds, Xvfb {args.screen}, "
          f"load average {load_start[0]:.1f} at the start, {load_end[0]:.1f} at the end; "
          "median (min..max)\n")
    print("| terminal | runs | start to map, ms | start to first frame, ms | idle RSS, MiB | "
          "idle PSS, MiB | program's end to exit, ms |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for terminal in terminals:
        name = terminal.name
        print(f"| {name} | {len(runs[name])} | {summary_text(values(name, 'map'), 1e3)} | "
              f"{summary_text(values(name, 'frame'), 1e3)} | "
              f"{summary_text(values(name, 'rss'), 1 / 1024)} | "
              f"{summary_text(values(name, 'pss'), 1 / 1024)} | "
              f"{summary_text(values(name, 'exit'), 1e3, 2)} |")
    first = terminals[0].name
    peers = [t.name for t in terminals if not t.host and runs[t.name]]
    if runs[first] and peers:
        print()
        for key, what, better in (("frame", "first frame", min), ("rss", "idle RSS", min),
                                  ("exit", "exit", min)):
            best = better(peers, key=lambda p: statistics.median(values(p, key)))
            ours = statistics.median(values(first, key))
            print(f"{first} / the best peer ({best}), {what}: "
                  f"{ours / statistics.median(values(best, key)):.2f}")
    complete = all(len(runs[t.name]) == args.rounds for t in terminals)
    return 0 if complete else 1


if __name__ == "__main__":
    sys.exit(main())
