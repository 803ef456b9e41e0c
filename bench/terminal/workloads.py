#!/usr/bin/env python3
"""The terminal benchmark's workloads: files a terminal is timed taking in through `cat`.

Nine kinds of output, each a file of at least SIZE bytes (30 MiB by default) made for a screen of
80x24 cells, plus `seq`, which the benchmark runs as a command:

  dense_cells             every cell with its own colours and attribute, screen after screen
  medium_cells            runs of one to eight cells in one foreground colour
  light_cells             one colour a line, whole lines of text
  scrolling               lines of text of any length, scrolling the whole screen
  scrolling_bottom_region the same, scrolling lines 2 to 24 under a fixed first line
  scrolling_top_region    the same, scrolling lines 1 to 23 over a fixed last line
  scrolling_fullscreen    full lines of 80 cells, a colour each, margins set to the whole screen
  unicode                 lines of Greek, Cyrillic, accented Latin, symbols and box drawing
  cursor_motion           a character at a new place each time, by absolute and relative moves

Each file starts with a history fill (more lines than any terminal here keeps) and ends with the
tail: everything reset, the screen cleared and 24 known lines written, the cursor hidden. The
reference file holds the fill and the tail alone, so a terminal that took the whole workload shows
exactly what it shows after the reference: the benchmark compares the two windows' pixels.

So that the last screen depends on the whole body, not only on the tail, the body carries a
counter the terminal keeps for us: the saved cursor (DECSC). It starts at line 2, column 1, and
after every few frames a mark restores it, moves it one cell right or one line down by a relative
move, saves it again and puts the body's own cursor back. The tail ends by restoring it and
writing `#` there in reverse video, so the `#` stands as many lines down and cells right as the terminal took
marks of each kind: a terminal that skipped any stretch of the body holding a mark shows it
elsewhere, and the reference draws it where all of them put it. Each move only ever goes right or
down and never reaches an edge (79 right, 21 down, inside every body's scrolling margins), so none
is lost to clamping and no later mark can make up for a missed one; hence at most 100 marks.
"""

import argparse
import hashlib
import os
import random
import sys

COLUMNS, LINES = 80, 24
ESC = "\x1b"
HISTORY_FILL = 10100
FRAMES = 48
NAMES = ["dense_cells", "medium_cells", "light_cells", "scrolling", "scrolling_bottom_region",
         "scrolling_top_region", "scrolling_fullscreen", "unicode", "cursor_motion"]

WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
         "incididunt ut labore et dolore magna aliqua enim ad minim veniam quis nostrud "
         "exercitation ullamco laboris nisi aliquip ex ea commodo consequat duis aute irure in "
         "reprehenderit voluptate velit esse cillum fugiat nulla pariatur excepteur sint occaecat "
         "cupidatat non proident sunt culpa qui officia deserunt mollit anim id est laborum "
         "0 1 2 3 42 1024 --flag /usr/lib/x86_64 main.cpp:117: {} [] () <> = + - * & | ; :").split()
# Single-width everywhere and in DejaVu Sans Mono, so no terminal falls back to another font.
UNICODE_WORDS = ("καλημέρα κόσμε Ελλάδα φιλοσοφία θάλασσα ψυχή "
                 "привет мир съешь же ещё этих мягких французских булок "
                 "façade naïve coöperate déjà vu Ærøskøbing Żółć gęślą jaźń "
                 "→ ← ↑ ↓ ⇒ ∀ ∃ ∑ ∏ √ ∞ ≈ ≠ ≤ ≥ ∈ ∉ ∩ ∪ ± × ÷ ° µ € £ ¥ "
                 "┌──┐ │▒▒│ └──┘ ├─┼─┤ ═══ ║ ╔═╗ ╚═╝ █▓▒░ ▀▄ ■□▪▫ ●○◆◇ "
                 "e\u0301 a\u0308 n\u0303 o\u0302").split()
ATTRIBUTES = ["0", "1", "3", "4", "7", "1;4", "3;7", "1;3;4", "22;23;24;27"]


def words_line(rng, words, limit):
    """Words up to limit cells; combining marks take no cell."""
    line, width = [], 0
    target = rng.randint(1, limit)
    while True:
        word = rng.choice(words)
        cells = sum(1 for c in word if not 0x300 <= ord(c) < 0x370)
        extra = cells + (1 if line else 0)
        if width + extra > target:
            break
        line.append(word)
        width += extra
    return " ".join(line) if line else rng.choice(words)[:limit]


def ascii_cell(rng):
    return chr(rng.randint(0x21, 0x7e))


def dense_cells(rng):
    out = [ESC + "[H"]
    for _ in range(LINES * COLUMNS):
        out.append(f"{ESC}[{rng.choice(ATTRIBUTES)};38;5;{rng.randrange(256)};"
                   f"48;5;{rng.randrange(256)}m{ascii_cell(rng)}")
    return "".join(out)


def medium_cells(rng):
    out = [ESC + "[H"]
    for _ in range(LINES):
        left = COLUMNS
        while left:
            run = min(left, rng.randint(1, 8))
            out.append(f"{ESC}[38;5;{rng.randrange(256)}m")
            out.append("".join(ascii_cell(rng) for _ in range(run)))
            left -= run
    return "".join(out) + ESC + "[0m"


def light_cells(rng):
    out = [ESC + "[H"]
    for _ in range(LINES):
        text = words_line(rng, WORDS, COLUMNS)
        out.append(f"{ESC}[3{rng.randrange(8)}m{text.ljust(COLUMNS)}")
    return "".join(out) + ESC + "[0m"


def scrolling(rng):
    return "".join(words_line(rng, WORDS, COLUMNS) + "\n" for _ in range(LINES * 4))


def scrolling_fullscreen(rng):
    lines = []
    for _ in range(LINES * 4):
        text = words_line(rng, WORDS, COLUMNS).ljust(COLUMNS)
        lines.append(f"{ESC}[3{rng.randrange(8)}m{text}\n")
    return "".join(lines)


def unicode(rng):
    return "".join(words_line(rng, UNICODE_WORDS, COLUMNS) + "\n" for _ in range(LINES * 4))


def cursor_motion(rng):
    out = []
    for _ in range(4096):
        if rng.random() < 0.5:
            out.append(f"{ESC}[{rng.randint(1, LINES)};{rng.randint(1, COLUMNS)}H")
        else:
            out.append(f"{ESC}[{rng.randint(1, 9)}{rng.choice('ABCD')}")
        out.append(ascii_cell(rng))
    return "".join(out)


# name -> (what comes once before the frames, frame maker). The regions' fixed lines are written
# once; the margins home the cursor, so each prelude then puts it on the region's last line.
BODIES = {
    "dense_cells": ("", dense_cells),
    "medium_cells": ("", medium_cells),
    "light_cells": ("", light_cells),
    "scrolling": ("", scrolling),
    "scrolling_bottom_region": (f"{ESC}[1;1H{ESC}[7m{'first line, fixed'.ljust(COLUMNS)}{ESC}[0m"
                                f"{ESC}[2;{LINES}r{ESC}[{LINES};1H", scrolling),
    "scrolling_top_region": (f"{ESC}[{LINES};1H{ESC}[7m{'last line, fixed'.ljust(COLUMNS - 1)}"
                             f"{ESC}[0m{ESC}[1;{LINES - 1}r{ESC}[{LINES - 1};1H", scrolling),
    "scrolling_fullscreen": (f"{ESC}[1;{LINES}r{ESC}[{LINES};1H", scrolling_fullscreen),
    "unicode": ("", unicode),
    "cursor_motion": (ESC + "[2J", cursor_motion),
}

# Where each body's cursor goes back to after a mark: the frames that start with a move of their
# own need nothing, the scrolling ones go on from their region's last line.
RESUME = {
    "scrolling": f"{ESC}[{LINES};1H",
    "scrolling_bottom_region": f"{ESC}[{LINES};1H",
    "scrolling_top_region": f"{ESC}[{LINES - 1};1H",
    "scrolling_fullscreen": f"{ESC}[{LINES};1H",
    "unicode": f"{ESC}[{LINES};1H",
}
MARK_FIRST_LINE = 2
RIGHTS, DOWNS = COLUMNS - 1, LINES - 1 - MARK_FIRST_LINE
MOST_MARKS = RIGHTS + DOWNS


def is_down(index):
    """Whether the index-th mark moves the counter down (spread evenly among the rights)."""
    return (index + 1) * DOWNS // MOST_MARKS > index * DOWNS // MOST_MARKS


def mark(index, name):
    """The index-th mark: restore the counter, move it on, save it, resume the body."""
    step = f"{ESC}[B" if is_down(index) else f"{ESC}[C"
    return f"{ESC}8{step}{ESC}7{RESUME.get(name, '')}"


def mark_place(taken):
    """(line, column) of the counter after the marks of those indexes, 1-based."""
    downs = sum(1 for index in taken if is_down(index))
    return MARK_FIRST_LINE + downs, 1 + len(taken) - downs


def history_fill():
    return "".join(f"fill {i}\n" for i in range(HISTORY_FILL))


def tail_lines(name):
    return [f"{name}: the last lines, {i:02d} of {LINES}" for i in range(1, LINES + 1)]


def tail(name, marked=True):
    """Resets what a body may have set, clears the screen and writes the known lines; no final LF,
    so nothing scrolls. A marked body's tail then shows its counter as `#`."""
    return (f"{ESC}[0m{ESC}[r{ESC}[?25l{ESC}[H{ESC}[2J" + "\n".join(tail_lines(name)) +
            (f"{ESC}8{ESC}[7m#" if marked else ""))


def reference_tail(name, marks):
    """The tail as a terminal shows it after a body with all its marks, the `#` put there
    directly."""
    line, column = mark_place(range(marks))
    return tail(name, marked=False) + f"{ESC}[{line};{column}H{ESC}[7m#"


def tail_screen(name, taken):
    """The 24 lines of text the tail leaves after the marks of those indexes."""
    lines = [text.ljust(COLUMNS) for text in tail_lines(name)]
    line, column = mark_place(taken)
    row = lines[line - 1]
    lines[line - 1] = row[:column - 1] + "#" + row[column:]
    return [text.rstrip() for text in lines]


def frame_count(frames, size):
    """How many frames, taken in turn, make at least size bytes."""
    cycle = sum(len(f) for f in frames)
    count = (size // cycle) * len(frames)
    written = (size // cycle) * cycle
    while written < size:
        written += len(frames[count % len(frames)])
        count += 1
    return count


def plan(name, size):
    """(frames, how many of them the body takes in turn, a mark after how many)."""
    rng = random.Random(f"{name}-1")
    frames = [BODIES[name][1](rng).encode() for _ in range(FRAMES)]
    count = frame_count(frames, size)
    return frames, count, max(1, -(-count // MOST_MARKS))


def marks_in(name, size):
    """How many marks the whole body of the workload of size bytes holds."""
    _, count, every = plan(name, size)
    return count // every


def write_workload(path, name, size, skip=None):
    """Writes the workload and returns the indexes of the marks it holds."""
    prelude = BODIES[name][0]
    frames, count, every = plan(name, size)
    skip = skip or range(0)
    marks, taken = 0, []
    with open(path + ".part", "wb") as f:
        f.write(history_fill().encode())
        # The counter starts saved with the default attributes, which each mark's restore sets
        # again: the bodies set their own before they draw.
        f.write(f"{ESC}[0m{ESC}[{MARK_FIRST_LINE};1H{ESC}7".encode())
        f.write(prelude.encode())
        for index in range(count):
            kept = index not in skip
            if kept:
                f.write(frames[index % FRAMES])
            if (index + 1) % every == 0:
                if kept:
                    f.write(mark(marks, name).encode())
                    taken.append(marks)
                marks += 1
        f.write(tail(name).encode())
    os.replace(path + ".part", path)
    return taken


def stamp(size):
    with open(__file__, "rb") as f:
        return hashlib.sha256(f.read() + str(size).encode()).hexdigest()[:16]


def ensure(folder, size):
    """name -> (workload file, reference file) for the nine and for `seq` (whose workload file
    is its tail alone, for the command to write after `seq`), made unless a build for the same
    generator and size is there."""
    os.makedirs(folder, exist_ok=True)
    stamp_path = os.path.join(folder, "stamp")
    wanted = stamp(size)
    try:
        with open(stamp_path) as f:
            fresh = f.read().strip() == wanted
    except OSError:
        fresh = False
    paths = {name: (os.path.join(folder, name + ".txt"), os.path.join(folder, name + ".reference"))
             for name in NAMES + ["seq"]}
    if fresh and all(os.path.exists(p) for pair in paths.values() for p in pair):
        return paths
    marks = {"seq": None}
    for name in NAMES:
        print(f"  making {name} ({size / 2**20:.0f} MiB)", file=sys.stderr)
        marks[name] = len(write_workload(paths[name][0], name, size))
    # seq's own output carries no marks: its screen shows the tail alone.
    with open(paths["seq"][0], "w") as f:
        f.write(tail("seq", marked=False))
    for name, (_, reference) in paths.items():
        with open(reference, "w") as f:
            f.write(history_fill() +
                    (reference_tail(name, marks[name]) if marks[name] is not None else
                     tail(name, marked=False)))
    with open(stamp_path, "w") as f:
        f.write(wanted + "\n")
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--size-mb", type=float, default=30, help="MiB of each body (30)")
    args = parser.parse_args()
    for name, (path, reference) in ensure(args.folder, int(args.size_mb * 2**20)).items():
        print(name, path, os.path.getsize(path), reference)


if __name__ == "__main__":
    main()
