#!/usr/bin/env python3
"""Throughput of the reference host against the terminals users pick instead, workload by workload.

Every terminal takes the same output in a window of 80x24 cells with DejaVu Sans Mono 10 where the
terminal lets us say so, on one private Xvfb, and exits when the command ends: `cat FILE` of each
of the nine workload files (bench/terminal/workloads.py), and `seq 1 COUNT`. Wall time is the
whole process from start to exit, less a pause after the command's end: there the terminal's
window waits, its program blocked on a fifo, while the benchmark reads what the terminal has spent
and checks its screen; then the program ends and the time to the terminal's exit is taken too.
Each run gets a fresh HOME and XDG folders, so no user's settings bias it.

What each terminal spent, read at the pause: its CPU alone (every thread's run time from
/proc/PID/task/*/schedstat), its read calls (/proc/PID/io) and context switches (voluntary and
involuntary, every thread's /proc/PID/task/*/status), each also per MB of output; and at its exit
the CPU of the whole session, the terminal with its shell and the writer (`cat`, `seq`), as
wait4's rusage of the terminal gives it. Nothing is pinned to processors; the load average is
recorded at the start and the end.

Rounds: one warm-up round, then REPS rounds. A round runs every workload, and for each workload
every variant, both orders rotated by one from the last round. Every run, the warm-up's and the
timed ones, checks the terminal's screen at the pause: its window must show what it shows after
the workload's reference (the history fill and the tail with the body's counter where the whole
body puts it, bench/terminal/workloads.py), to within a few pixels of glyphs that reach past
their cells. A run counts only when the command finished and the terminal exited by itself within
the time limit. A ratio is the median of the rounds' own ratios, with their min and max.

Hosts: `--host NAME=PATH`, repeatable, runs several host builds side by side in the same rounds
(the first is the one the ratios are for; every other also gets its ratio to the first).

Floors, in the same rounds (`--parser-floor`, bench/parserfloor.cpp): the pty alone (the command
on a pty, the bytes read and dropped), and on the same bytes in memory, as the pty delivers them
(LF as CR LF), the host's parser with a handler that does nothing and its whole core (parser,
state machine, grid), nothing painted. `--floor "NAME=PROGRAM ARGS..."` adds another: it is run
as `PROGRAM ARGS... --source memory --file FILE` and prints `seconds=S`, the time it took for the
bytes after reading them.

`--split` profiles each host once per workload after the rounds (perf, task-clock) and splits
its GUI thread's time into parsing, the state machine, the grid, painting, the kernel, the C
libraries, the rest, and waiting.
"""

import argparse
import json
import os
import platform
import re
import select
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import workloads  # noqa: E402
try:
    import xwindows  # noqa: E402
except ImportError:  # no python3-xlib: only --self-check says so, as a skip
    xwindows = None

FONT = "DejaVu Sans Mono"
FONT_SIZE = 10
COLUMNS, LINES = 80, 24
HISTORY = 10000
PEERS = ["rxvt-unicode", "st", "alacritty", "qterminal", "xterm"]
PTY_FLOOR = "pty alone"
MOST_DIFFERING_PIXELS = 32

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
cursor:
  blinking: Never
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


class Terminal:
    """How to start one terminal on a shell command; exits: the window closes when it ends."""

    def __init__(self, name, argv, configure=None, host=False):
        self.name, self.build, self.configure, self.host = name, argv, configure, host

    def argv(self, text, home, env, exits=True):
        if self.configure:
            self.configure(home)
        if self.host:
            env["QT_QPA_PLATFORM"] = "xcb"
        return self.build(text, home, exits)

    def program(self):
        return self.build("true", "/", True)[0]


def rotated(items, shift):
    """items in turn from the shift-th on, so that each round starts with another of them."""
    shift %= len(items)
    return items[shift:] + items[:shift]


def host_terminal(name, program):
    def build(text, home, exits):
        return [program, "--settings", os.path.join(home, "settings.xml"), "--command", text] + \
            (["--exit-with-command"] if exits else [])
    return Terminal(name, build, host=True)


def peer_terminals():
    shell = ["/bin/sh", "-c"]

    def alacritty_config(home):
        with open(os.path.join(home, "alacritty.yml"), "w") as f:
            f.write(ALACRITTY_CONFIG)

    def qterminal_config(home):
        folder = os.path.join(home, ".config", "qterminal.org")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "qterminal.ini"), "w") as f:
            f.write(QTERMINAL_CONFIG)

    st = shutil.which("stterm") or shutil.which("st") or "stterm"
    return [
        Terminal("rxvt-unicode", lambda text, home, exits: [
            "urxvt", "-fn", f"xft:{FONT}:size={FONT_SIZE}", "-geometry", f"{COLUMNS}x{LINES}",
            "-sl", str(HISTORY), "-e"] + shell + [text]),
        Terminal("st", lambda text, home, exits: [
            st, "-f", f"{FONT}:size={FONT_SIZE}", "-g", f"{COLUMNS}x{LINES}", "-e"] + shell + [text]),
        Terminal("alacritty", lambda text, home, exits: [
            "alacritty", "--config-file", os.path.join(home, "alacritty.yml"), "-e"] + shell + [text],
            alacritty_config),
        # qterminal splits its -e text into words itself.
        Terminal("qterminal", lambda text, home, exits: [
            "qterminal", "-e", "/bin/sh -c " + shlex.quote(text)], qterminal_config),
        Terminal("xterm", lambda text, home, exits: [
            "xterm", "-fa", FONT, "-fs", str(FONT_SIZE), "-geometry", f"{COLUMNS}x{LINES}",
            "-sl", str(HISTORY), "-e"] + shell + [text]),
    ]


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


def end_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def run_once(name, argv, env, timeout, marker):
    """Wall seconds and user+sys CPU seconds of one floor run; None when it failed."""
    start = time.monotonic()
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, start_new_session=True)
    try:
        output, errors = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        end_group(process)
        process.communicate()
        print(f"  {name}: no exit within {timeout:.0f} s, killed", file=sys.stderr)
        return None
    wall = time.monotonic() - start
    end_group(process)
    if marker and not os.path.exists(marker):
        print(f"  {name}: the command did not finish (exit {process.returncode})\n"
              f"    {errors.decode(errors='replace').strip()[-400:]}", file=sys.stderr)
        return None
    if not marker and process.returncode != 0:
        print(f"  {name}: exit {process.returncode}: "
              f"{errors.decode(errors='replace').strip()[-400:]}", file=sys.stderr)
        return None
    return {"wall": wall, "output": output.decode(errors="replace")}


def tasks_of(pid):
    try:
        return os.listdir(f"/proc/{pid}/task")
    except OSError:
        return []


def spent(pid):
    """What the process has spent so far: CPU seconds of all its live threads, read calls,
    context switches (voluntary, involuntary) and peak resident KiB."""
    cpu, voluntary, involuntary = 0, 0, 0
    for task in tasks_of(pid):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                cpu += int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        voluntary += int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches:"):
                        involuntary += int(line.split()[1])
        except (OSError, ValueError, IndexError):
            pass  # a thread that ended meanwhile
    reads, peak = None, None
    try:
        with open(f"/proc/{pid}/io") as f:
            reads = next(int(line.split()[1]) for line in f if line.startswith("syscr:"))
        with open(f"/proc/{pid}/status") as f:
            peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
    except (OSError, StopIteration, ValueError):
        pass
    return {"cpu": cpu / 1e9, "reads": reads, "voluntary": voluntary,
            "involuntary": involuntary, "rss_kib": peak}


def wait_readable(descriptors, deadline):
    """The first of descriptors that is readable before deadline, else None."""
    left = deadline - time.monotonic()
    if left <= 0:
        return None
    ready, _, _ = select.select(descriptors, [], [], left)
    return ready[0] if ready else None


def release(fifo, deadline):
    """Opens the fifo the program waits on and closes it again: its read ends."""
    while time.monotonic() < deadline:
        try:
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
            return True
        except OSError:  # ENXIO: the program is not at its read yet
            time.sleep(0.0005)
    return False


def run_terminal(name, terminal, command, home, env, timeout, check=None):
    """One timed run of terminal on command. The program tells its end through one fifo and
    waits on another; at that pause check(window) may look at the screen. Returns the run:
    wall seconds (start to the program's end, plus the release to the exit), exit seconds,
    what the terminal spent alone at the pause and the whole session's CPU at its exit, and
    the check's verdict ("" when it passed); None when the run failed."""
    done, go = os.path.join(home, "done"), os.path.join(home, "go")
    os.mkfifo(done)
    os.mkfifo(go)
    text = f"{command} && printf x > {done}; read line < {go}"
    argv = terminal.argv(text, home, env)
    reader = os.open(done, os.O_RDONLY | os.O_NONBLOCK)
    start = time.monotonic()
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, start_new_session=True)
    deadline = start + timeout
    exited = os.pidfd_open(process.pid)
    try:
        ready = wait_readable([reader, exited], deadline)
        ended = time.monotonic()
        if ready != reader or os.read(reader, 1) != b"x":
            why = "no exit" if ready is None else "the command did not finish"
            print(f"  {name}: {why} within {timeout:.0f} s", file=sys.stderr)
            return None
        alone = spent(process.pid)
        verdict = check() if check else ""
        released = time.monotonic()
        if not release(go, deadline) or wait_readable([exited], deadline) is None:
            print(f"  {name}: no exit within {timeout:.0f} s after the program's end",
                  file=sys.stderr)
            return None
        gone = time.monotonic()
        _, status, usage = os.wait4(process.pid, 0)
        code = os.waitstatus_to_exitcode(status)
        if code not in (0, 1):  # a program whose read met the end of the fifo ends with 1
            print(f"  {name}: exit {code}: {process.stderr.read().decode(errors='replace')[-400:]}",
                  file=sys.stderr)
            return None
        return {"wall": (ended - start) + (gone - released), "exit": gone - released,
                "alone": alone, "session": usage.ru_utime + usage.ru_stime,
                "session_switches": usage.ru_nvcsw + usage.ru_nivcsw, "screen": verdict}
    finally:
        os.close(exited)
        os.close(reader)
        process.stderr.close()
        if process.poll() is None:
            end_group(process)
            process.wait()
        end_group(process)


def floor_seconds(result):
    found = re.search(r"seconds=([0-9.]+)", result["output"]) if result else None
    return float(found.group(1)) if found else None


class Workload:
    def __init__(self, name, path, reference, count):
        self.name, self.path, self.reference = name, path, reference
        # What the terminal runs; seq writes its numbers, then the same kind of tail.
        if name == "seq":
            self.command = f"seq 1 {count} && cat {shlex.quote(path)}"
            self.bytes_file = path.replace("seq.txt", "seq.bytes")
        else:
            self.command = f"cat {shlex.quote(path)}"
            self.bytes_file = path

    def size(self):
        extra = os.path.getsize(self.path) if self.name == "seq" else 0
        return os.path.getsize(self.bytes_file) + extra


def write_seq_bytes(workload, count):
    """seq's output as a file, for the floors that take the bytes from memory."""
    if os.path.exists(workload.bytes_file):
        with open(workload.bytes_file + ".count") as f:
            if f.read().strip() == str(count):
                return
    with open(workload.bytes_file, "w") as f:
        for start in range(1, count + 1, 100000):
            f.write("".join(f"{i}\n" for i in range(start, min(count, start + 99999) + 1)))
    with open(workload.bytes_file + ".count", "w") as f:
        f.write(f"{count}\n")


def screen_of(terminal, text, scratch, server, connection, timeout):
    """The terminal's settled window after text ran, or a reason it has none."""
    home, env = fresh_home(scratch, server.display)
    marker = os.path.join(home, "done")
    argv = terminal.argv(f"{text} && : > {marker} && exec sleep 600", home, env, exits=False)
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    deadline = time.monotonic() + timeout
    try:
        while not os.path.exists(marker):
            if time.monotonic() > deadline or process.poll() is not None:
                return None, "the command did not finish"
            time.sleep(0.02)
        window = xwindows.wait_for_window(connection, deadline)
        if window is None:
            return None, "no window"
        shot = xwindows.settled_pixels(window, time.monotonic() + 15)
        return (shot, "") if shot else (None, "window gone")
    finally:
        end_group(process)
        process.wait()
        shutil.rmtree(home, ignore_errors=True)


def check_screen(terminal, workload, connection, reference, keep):
    """The verdict on the window of the run now at its pause: "" when it shows the reference
    (screen_of's answer for the workload's reference file)."""
    window = xwindows.wait_for_window(connection, time.monotonic() + 10)
    shot = xwindows.settled_pixels(window, time.monotonic() + 15) if window else None
    if shot is None:
        return "no window at the program's end"
    reference, why = reference
    if reference is None:
        return "reference: " + why
    # A glyph that reaches past its cell (an underscore's foot) blends with what the pixels held
    # before, so a terminal that drew there earlier may differ in a few pixels and nothing else;
    # a missing line, or the counter's # in another cell, differs in more.
    differing = xwindows.differing_pixels(shot, reference)
    if differing <= MOST_DIFFERING_PIXELS:
        return ""
    stem = os.path.join(keep, f"{terminal.name}-{workload.name}")
    xwindows.save_ppm(stem + ".ppm", shot)
    xwindows.save_ppm(stem + ".reference.ppm", reference)
    return f"{differing} pixels differ from the reference ({stem}.ppm)"


# The GUI thread's self time by where it was spent, by the function's name or library (libvterm,
# in a host built on it, counts as parse). Order matters: the first match wins.
SPLIT = [
    ("parse", lambda dso, sym: "libvterm" in dso or sym.startswith("Vt")),
    ("state", lambda dso, sym: "TerminalCore" in sym),
    ("grid", lambda dso, sym: any(name in sym for name in (
        "TerminalGrid", "TerminalRing", "TerminalScreen", "TerminalMarks", "characterWidth"))),
    ("paint", lambda dso, sym: "TerminalView" in sym or "CellStyle" in sym or any(
        lib in dso for lib in ("libQt6Gui", "libQt5Gui", "libfreetype", "libharfbuzz",
                               "libfontconfig", "libxcb", "libX11", "libpixman", "XcbQpa",
                               "libpng"))),
    ("kernel", lambda dso, sym: "kernel" in dso),
    ("libc", lambda dso, sym: "libc.so" in dso or "libstdc++" in dso),
]


def host_split(terminal, workload, scratch, server, timeout):
    """One profiled run: wall seconds and the GUI thread's seconds by part, with "wait".
    The parts are self time of the functions, by name: the parser (Vt*), the state machine
    (TerminalCore), the grid and screen (TerminalGrid, TerminalScreen, ...), the view and Qt's
    painting, fonts and X (paint)."""
    home, env = fresh_home(scratch, server.display)
    marker = os.path.join(home, "done")
    data = os.path.join(home, "perf.data")
    argv = ["perf", "record", "-q", "-B", "-N", "-e", "task-clock", "-F", "4000", "-o", data, "--"] + \
        terminal.argv(f"{workload.command} && : > {marker}", home, env)
    process = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, timeout=timeout)
    if process.returncode != 0 or not os.path.exists(marker):
        shutil.rmtree(home, ignore_errors=True)
        return None
    script = subprocess.run(["perf", "script", "-i", data, "-F", "pid,tid,time,period,ip,sym,dso"],
                            capture_output=True, text=True).stdout
    shutil.rmtree(home, ignore_errors=True)
    parts = {name: 0.0 for name, _ in SPLIT}
    parts["other"] = 0.0
    threads = {}
    line_format = re.compile(
        r"^\s*(\d+)/(\d+)\s+([0-9.]+):\s+(\d+)\s+[0-9a-f]+\s+(.*?)\s*\(([^()]*)\)\s*$")
    host_pid = None
    first = last = None
    for line in script.splitlines():
        found = line_format.match(line)
        if not found:
            continue
        pid, tid, stamp, period, sym, dso = found.groups()
        seconds = int(period) / 1e9
        if pid == (host_pid or pid):
            first = first if first is not None else float(stamp)
            last = float(stamp)
        threads[(pid, tid)] = threads.get((pid, tid), 0.0) + seconds
        if host_pid is None:
            host_pid = pid  # perf starts the host first: its main thread is the GUI thread
        if pid != host_pid or tid != pid:
            continue
        for name, matches in SPLIT:
            if matches(dso, sym):
                parts[name] += seconds
                break
        else:
            parts["other"] += seconds
    gui = sum(parts.values())
    # The host's life from its first sample to its last: perf's own start and end left out.
    wall = (last - first) if first is not None else 0.0
    parts["wait"] = max(0.0, wall - gui)
    others = sum(s for (pid, tid), s in threads.items() if pid == host_pid and tid != pid)
    return {"wall": wall, "gui": parts, "host_other_threads": others,
            "children": sum(s for (pid, _), s in threads.items() if pid != host_pid)}


def summary(values):
    return statistics.median(values), min(values), max(values)


def ratio_text(values):
    return "%.2f (%.2f..%.2f)" % summary(values) if values else "-"


# (case, the frames cut out of a body of count frames with a mark after every `every`)
SELF_CHECK_CUTS = [
    ("95% of the body", lambda count, every: range(count // 20, count)),
    ("the frames of one mark in the middle",
     lambda count, every: range(count // every // 2 * every, (count // every // 2 + 1) * every)),
]


def self_check(terminal, names, size, timeout):
    """Runs terminal on each workload whole and with frames cut out, as a timed run with its
    check: the whole must pass and every cut must fail. Returns the lines of what went wrong."""
    wrong = []
    folder = tempfile.mkdtemp(prefix="terminalbench-self-check-")
    server = xwindows.XServer("", "1280x1024x24")
    connection = xwindows.connect(server.display)
    try:
        paths = workloads.ensure(os.path.join(folder, "files"), size)
        for name in names:
            whole, reference_file = paths[name]
            reference = screen_of(terminal, f"cat {shlex.quote(reference_file)}", folder, server,
                                  connection, timeout)
            _, count, every = workloads.plan(name, size)
            cases = [("whole", whole, True)]
            for index, (case, frames) in enumerate(SELF_CHECK_CUTS):
                cut = os.path.join(folder, f"{name}-cut-{index}.txt")
                workloads.write_workload(cut, name, size, skip=frames(count, every))
                cases.append((case, cut, False))
            for case, path, passes in cases:
                home, env = fresh_home(folder, server.display)
                result = run_terminal(f"{name}/{case}", terminal, f"cat {shlex.quote(path)}", home,
                                      env, timeout, lambda: check_screen(
                                          terminal, Workload(name, path, reference_file, 0),
                                          connection, reference, folder))
                shutil.rmtree(home, ignore_errors=True)
                verdict = None if result is None else result["screen"]
                print(f"  {name}, {case}: " + ("no run" if verdict is None else
                                               verdict or "screen ok"), file=sys.stderr)
                if verdict is None or (verdict == "") != passes:
                    wrong.append(f"{name}, {case}: " + (
                        "no run" if verdict is None else
                        f"the check failed: {verdict}" if passes else "the check passed"))
    finally:
        connection.close()
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)
    return wrong


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", action="append", required=True, metavar="[NAME=]PATH",
                        help="a build of mouseactions-host; repeat to run several side by side")
    parser.add_argument("--other-host", action="append", default=[], metavar="NAME=PATH",
                        help="the same as a further --host")
    parser.add_argument("--parser-floor", help="the mouseactions_parserfloor executable")
    parser.add_argument("--floor", action="append", default=[], metavar="NAME=PROGRAM ARGS",
                        help="a parser floor: PROGRAM ARGS --source memory --file FILE")
    parser.add_argument("--workloads", default="", help="comma-separated (default: all ten)")
    parser.add_argument("--size-mb", type=float, default=30,
                        help="MiB of each workload file (30; less for a quick look)")
    parser.add_argument("--count", type=int, default=2000000, help="seq 1 COUNT (2000000)")
    parser.add_argument("--reps", type=int, default=3, help="rounds after the warm-up (3)")
    parser.add_argument("--timeout", type=float, default=120,
                        help="seconds one run may take before it is killed (120)")
    parser.add_argument("--display", default="", help="X display number to use, e.g. :112")
    parser.add_argument("--screen", default="1280x1024x24", help="Xvfb screen (1280x1024x24)")
    parser.add_argument("--only", default="",
                        help="comma-separated variants to run (default: all that are installed)")
    parser.add_argument("--no-check", action="store_true", help="skip the screen checks")
    parser.add_argument("--split", action="store_true", help="profile the host's time split")
    parser.add_argument("--files", default="", help="folder for the workload files")
    parser.add_argument("--json", help="write every run here")
    parser.add_argument("--self-check", action="store_true",
                        help="check the screen check instead: the first host (or the one "
                        "terminal --only names) on the workloads (default light_cells,scrolling) "
                        "whole must pass, with frames cut out must fail")
    args = parser.parse_args()

    hosts = []
    for spec in args.host + args.other_host:
        name, _, program = spec.rpartition("=")
        hosts.append(host_terminal(name or "mouseactions-host", program))
    terminals = {}
    for terminal in hosts + peer_terminals():
        program = terminal.program()
        if terminal.host and os.access(program, os.X_OK) and not host_runs_commands(program):
            print(f"  {terminal.name}: {program} has no --command, left out", file=sys.stderr)
        elif shutil.which(program) or os.access(program, os.X_OK):
            terminals[terminal.name] = terminal
        else:
            print(f"  {terminal.name}: {program} not found, left out", file=sys.stderr)
    if args.self_check and (xwindows is None or not shutil.which("Xvfb")):
        print("skipped: the self-check needs Xvfb and python3-xlib")
        return 77
    if args.self_check:
        chosen = [terminals[n] for n in args.only.split(",") if n in terminals] if args.only else \
            [t for t in hosts if t.name in terminals]
        if not chosen:
            raise SystemExit("error: no terminal to check")
        names = args.workloads.split(",") if args.workloads else ["light_cells", "scrolling"]
        wrong = self_check(chosen[0], names, int(args.size_mb * 2**20), args.timeout)
        print("self-check: " + ("the screen check passed every whole workload and failed every "
                                "cut one" if not wrong else "; ".join(wrong)))
        return 1 if wrong else 0
    floors = {}
    if args.parser_floor:
        floors["parser alone"] = [args.parser_floor, "--layer", "parser"]
        floors["whole core"] = [args.parser_floor, "--layer", "state"]
    for spec in args.floor:
        name, _, command = spec.partition("=")
        floors[name] = shlex.split(command)
    variants = list(terminals) + ([PTY_FLOOR] if args.parser_floor else []) + list(floors)
    if args.only:
        wanted = [w.strip() for w in args.only.split(",")]
        variants = [v for v in variants if v in wanted]
    host_names = [t.name for t in hosts if t.name in variants]
    peers = [v for v in variants if v in terminals and not terminals[v].host]
    if not variants:
        raise SystemExit("error: nothing to run")

    files = args.files or os.path.join(tempfile.gettempdir(), "terminalbench-workloads")
    paths = workloads.ensure(files, int(args.size_mb * 2**20))
    names = workloads.NAMES + ["seq"]
    if args.workloads:
        names = [n for n in names if n in args.workloads.split(",")]
    jobs = [Workload(n, paths[n][0], paths[n][1], args.count) for n in names]
    for job in jobs:
        if job.name == "seq":
            write_seq_bytes(job, args.count)

    scratch = tempfile.mkdtemp(prefix="terminalbench-")
    keep = os.path.join(files, "screens")
    os.makedirs(keep, exist_ok=True)
    server = xwindows.XServer(args.display, args.screen)
    connection = xwindows.connect(server.display)
    runs = {(j.name, v): [] for j in jobs for v in variants}
    rounds = []
    checks = {}
    checked = [0]
    references = {}
    splits = {}
    load_start = os.getloadavg()

    def run_variant(job, name, this_round):
        home, env = fresh_home(scratch, server.display)
        label = f"{job.name}/{name}"
        if name in terminals:
            terminal = terminals[name]
            check = None
            if not args.no_check:
                # The reference's own window, once, while no other terminal's is open.
                key = (name, job.name)
                if key not in references:
                    references[key] = screen_of(terminal, f"cat {shlex.quote(job.reference)}",
                                                scratch, server, connection, args.timeout)
                check = lambda: check_screen(terminal, job, connection, references[key], keep)
            result = run_terminal(label, terminal, job.command, home, env, args.timeout, check)
        else:
            if name == PTY_FLOOR:
                marker = os.path.join(home, "done")
                argv = [args.parser_floor, "--source", "pty", "--layer", "none", "--command",
                        f"{job.command} && : > {marker}"]
            else:
                argv = floors[name] + ["--source", "memory", "--file", job.bytes_file]
                marker = None
            result = run_once(label, argv, env, args.timeout, marker)
            seconds = floor_seconds(result)
            result = {"wall": seconds} if seconds else None
        shutil.rmtree(home, ignore_errors=True)
        if result:
            this_round[name] = result
        return result

    try:
        print(f"Xvfb {server.display} {args.screen}; workloads of {args.size_mb:g} MiB; "
              f"{args.reps} rounds after a warm-up; load average {load_start[0]:.1f}",
              file=sys.stderr)
        for round_index in range(args.reps + 1):
            shift = round_index
            job_order = rotated(jobs, shift)
            order = rotated(variants, shift)
            label = "warm-up" if round_index == 0 else f"round {round_index}"
            print(f"{label}: " + ", ".join(order), file=sys.stderr)
            for job in job_order:
                this_round = {}
                for name in order:
                    result = run_variant(job, name, this_round)
                    if not result:
                        continue
                    verdict = result.get("screen")
                    if verdict is not None and not args.no_check:
                        checked[0] += 1
                    if verdict:
                        checks.setdefault((job.name, name), []).append(f"{label}: {verdict}")
                    screen = "" if verdict is None else " screen ok" if not verdict else \
                        f" screen: {verdict}"
                    print(f"  {job.name}/{name}: {result['wall']:.2f} s" +
                          (f", CPU {result['session']:.2f} s" if "session" in result else "") +
                          screen, file=sys.stderr)
                    if round_index > 0:
                        runs[(job.name, name)].append(result)
                if round_index > 0:
                    rounds.append({"round": round_index, "workload": job.name,
                                   "runs": this_round})
        if args.split:
            for host in host_names:
                splits[host] = {job.name: host_split(terminals[host], job, scratch, server,
                                                     args.timeout) for job in jobs}
    finally:
        connection.close()
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)

    def per_round(workload, ours, theirs, value=lambda run: run["wall"]):
        return [value(r["runs"][ours]) / value(r["runs"][theirs]) for r in rounds
                if r["workload"] == workload and ours in r["runs"] and theirs in r["runs"]
                and value(r["runs"][theirs])]

    def median_of(workload, name, value):
        values = [value(r) for r in runs[(workload, name)] if value(r) is not None]
        return statistics.median(values) if values else None

    def median_wall(workload, name):
        return median_of(workload, name, lambda run: run["wall"])

    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next(line.split(":", 1)[1].strip() for line in f if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    load_end = os.getloadavg()
    print(f"\n{args.reps} rounds after a warm-up, workloads of {args.size_mb:g} MiB and "
          f"seq 1 {args.count}, Xvfb {args.screen}, {os.cpu_count()} cores ({cpu}), "
          f"load average {load_start[0]:.1f} at the start, {load_end[0]:.1f} at the end")
    print("Median wall seconds of the whole process; ratio: host over the fastest peer, the "
          "median of the rounds' ratios (min..max).\n")
    terminal_columns = host_names + peers
    header = ["workload"] + terminal_columns + [f"{h} / fastest peer" for h in host_names]
    if len(host_names) > 1:
        header += [f"{h} / {host_names[0]}" for h in host_names[1:]]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * 1 + "---:|" * (len(header) - 1))
    failures = []
    for job in jobs:
        cells = [job.name]
        for name in terminal_columns:
            wall = median_wall(job.name, name)
            why = checks.get((job.name, name))
            if why:
                failures.append(f"{job.name}/{name}: " + "; ".join(why))
            cells.append("failed" if wall is None else f"{wall:.2f}" + (" (!)" if why else ""))
        timed_peers = [p for p in peers if median_wall(job.name, p) is not None]
        fastest = min(timed_peers, key=lambda p: median_wall(job.name, p)) if timed_peers else None
        for host in host_names:
            cells.append(f"{ratio_text(per_round(job.name, host, fastest))} {fastest}"
                         if fastest else "-")
        for host in host_names[1:]:
            cells.append(ratio_text(per_round(job.name, host, host_names[0])))
        print("| " + " | ".join(cells) + " |")
    if not args.no_check:
        print(f"\nScreen at the program's end, checked in every run ({checked[0]} runs): " +
              ("every terminal showed the tail and the whole body's counter on every workload"
               if not failures else "(!) " + "; ".join(failures)))

    def session(run):
        return run["session"]

    def alone(run):
        return run["alone"]["cpu"]

    cpu_columns = [n for n in terminal_columns if any(runs[(j.name, n)] for j in jobs)]
    if cpu_columns:
        print("\nCPU seconds, median of the rounds: the whole session (the terminal, its shell "
              "and the writer, wait4's rusage at the exit) / the terminal alone (its threads' run "
              "time at the program's end).\n")
        print("| workload | " + " | ".join(cpu_columns) + " |")
        print("|---|" + "---:|" * len(cpu_columns))
        for job in jobs:
            cells = [job.name]
            for name in cpu_columns:
                whole, own = median_of(job.name, name, session), median_of(job.name, name, alone)
                cells.append("-" if whole is None else f"{whole:.3f} / {own:.3f}")
            print("| " + " | ".join(cells) + " |")
        for host in host_names:
            others = [n for n in cpu_columns if n != host]
            if not others:
                continue
            for title, value in (("the whole session's", session), ("the terminal's own", alone)):
                print(f"\n{host} over each other terminal, {title} CPU: the median of the "
                      "rounds' ratios (min..max).\n")
                print("| workload | " + " | ".join(f"{host} / {n}" for n in others) + " |")
                print("|---|" + "---:|" * len(others))
                for job in jobs:
                    print(f"| {job.name} | " + " | ".join(
                        ratio_text(per_round(job.name, host, n, value)) for n in others) + " |")

        def per_mb(job, key):
            megabytes = job.size() / 1e6
            return lambda run: run["alone"][key] / megabytes \
                if run["alone"].get(key) is not None else None

        def switches(run):
            return run["alone"]["voluntary"] + run["alone"]["involuntary"]

        print("\nThe terminal alone per MB of output, median of the rounds: read calls / context "
              "switches (voluntary + involuntary) / CPU milliseconds.\n")
        print("| workload | " + " | ".join(cpu_columns) + " |")
        print("|---|" + "---:|" * len(cpu_columns))
        for job in jobs:
            megabytes = job.size() / 1e6
            cells = [job.name]
            for name in cpu_columns:
                reads = median_of(job.name, name, per_mb(job, "reads"))
                cs = median_of(job.name, name, lambda run: switches(run) / megabytes)
                ms = median_of(job.name, name, lambda run: alone(run) * 1e3 / megabytes)
                cells.append("-" if cs is None else
                             f"{reads:.0f} / {cs:.0f} / {ms:.1f}" if reads is not None else
                             f"- / {cs:.0f} / {ms:.1f}")
            print("| " + " | ".join(cells) + " |")

        print("\nFrom the program's end to the terminal's exit, every timed run of every workload: "
              "milliseconds, median (min..max).\n")
        print("| terminal | runs | exit |")
        print("|---|---:|---:|")
        for name in cpu_columns:
            exits = [r["exit"] * 1e3 for j in jobs for r in runs[(j.name, name)]]
            print(f"| {name} | {len(exits)} | " + ("%.1f (%.1f..%.1f)" % summary(exits)) + " |")

    floor_names = [v for v in variants if v == PTY_FLOOR or v in floors]
    if floor_names and host_names:
        print("\nFloors: seconds for the same bytes (pty alone: the command on a pty, read and "
              "dropped; parsers: from memory); host over the pty alone, per round.\n")
        header = ["workload", "MB"] + floor_names + [host_names[0]]
        if PTY_FLOOR in floor_names:
            header.append(f"{host_names[0]} / pty alone")
        print("| " + " | ".join(header) + " |")
        print("|---|" + "---:|" * (len(header) - 1))
        for job in jobs:
            cells = [job.name, f"{job.size() / 1e6:.1f}"]
            for name in floor_names + [host_names[0]]:
                wall = median_wall(job.name, name)
                cells.append("-" if wall is None else f"{wall:.3f}" if wall < 1 else f"{wall:.2f}")
            if PTY_FLOOR in floor_names:
                cells.append(ratio_text(per_round(job.name, host_names[0], PTY_FLOOR)))
            print("| " + " | ".join(cells) + " |")

    parts = [n for n, _ in SPLIT] + ["other", "wait"]
    for host, by_workload in splits.items():
        print(f"\n{host}'s GUI thread, one profiled run per workload (perf task-clock): "
              "seconds of its own time by part; wait: wall time it was not running.\n")
        print("| workload | wall | " + " | ".join(parts) + " | reader thread | cat/seq |")
        print("|---|" + "---:|" * (len(parts) + 3))
        for job in jobs:
            split = by_workload.get(job.name)
            if not split:
                print(f"| {job.name} | failed |" + " |" * (len(parts) + 2))
                continue
            gui = split["gui"]
            print(f"| {job.name} | {split['wall']:.2f} | " +
                  " | ".join(f"{gui[p]:.2f}" for p in parts) +
                  f" | {split['host_other_threads']:.2f} | {split['children']:.2f} |")

    if args.json:
        with open(args.json, "w") as f:
            json.dump({"size_mb": args.size_mb, "count": args.count, "reps": args.reps,
                       "screen": args.screen, "variants": variants, "hosts": host_names,
                       "load": [load_start[0], load_end[0]],
                       "checks": {f"{w}/{v}": why for (w, v), why in checks.items()},
                       "load_averages": {"start": load_start, "end": load_end},
                       "splits": splits, "rounds": rounds}, f, indent=1)
    complete = all(runs[key] for key in runs) and not failures
    return 0 if complete else 1


if __name__ == "__main__":
    sys.exit(main())
