#!/usr/bin/env python3
"""Keystroke and click to screen: how long a terminal takes to show a typed key, and a press
that selects.

Each terminal runs `cat` on one private Xvfb with no window manager, its window given the input
focus. A key (`a`) is pressed through XTest, and the time runs from sending the press to the first
XDamage report on the terminal's window or any of its children: the line discipline echoes the key,
the terminal reads the echo and draws it. The key is released once that report came, and the next
key follows after the window has been quiet for a while (a random extra pause, so that no timer of
the terminal's falls into step with the keys). The first key of each window is typed but not
counted.

The control runs `stty -echo; exec cat`: nothing is echoed, so a terminal that draws nothing for
a key it sends shows that the time measured is the echo's. Keys that drew nothing within the time
limit count as misses.

Clicks: in a window of a dozen lines of text, a left click at one cell clears the last selection
and leaves its anchor there; after a pause longer than a double click, a press at another cell
extends a selection from there (the host: Shift+Left, its default binding; xterm: the right
button), timed from sending the press through XTest to the first damage report, as for keys. The
window's pixels before the press and after it must differ: the table counts the presses that
changed them. Only the hosts and xterm are clicked; `--no-clicks` leaves it out.

Sessions are interleaved: in each round every terminal gets a fresh window for PER_ROUND keys and
one for the control, in an order rotated from the last round. The table gives, per terminal, the
median with p10..p90 and min..max over all keys, and the first host's median over each other's.
"""

import argparse
import contextlib
import os
import random
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, Xatom
from Xlib.protocol import event as Xevent
from Xlib.ext import damage, xtest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import terminalbench  # noqa: E402
import xwindows  # noqa: E402

LIMIT = 0.2  # seconds a key may take to draw before it counts as a miss


def windows_under(window):
    found = [window]
    for child in window.query_tree().children:
        found += windows_under(child)
    return found


def is_damage(event):
    # The extension registers a copy of the event class, so isinstance() would not match.
    return type(event).__name__ == "DamageNotify"


def drain(connection, quiet, longest=2.0, other=None):
    """Takes every event until no damage came for quiet seconds (or for longest at most);
    whether any was damage. other(event) takes every other event."""
    damaged = False
    deadline = time.perf_counter() + quiet
    give_up = time.perf_counter() + longest
    while time.perf_counter() < give_up:
        # A window that never stops reporting ends this at give_up too.
        while connection.pending_events() and time.perf_counter() < give_up:
            event = connection.next_event()
            if is_damage(event):
                damaged = True
                deadline = time.perf_counter() + quiet
            elif other:
                other(event)
        left = deadline - time.perf_counter()
        if left <= 0:
            return damaged
        select.select([connection], [], [], left)
    return damaged


def first_damage(connection, limit, counts=is_damage, other=None):
    """Seconds until the next damage report that counts, None when none came within limit;
    other(event) takes every other event."""
    start = time.perf_counter()
    while True:
        while connection.pending_events():
            event = connection.next_event()
            if counts(event):
                return time.perf_counter() - start
            if other:
                other(event)
        left = start + limit - time.perf_counter()
        if left <= 0:
            return None
        select.select([connection], [], [], left)


@contextlib.contextmanager
def typing_window(terminal, text, server, scratch):
    """A fresh window of terminal running text, settled, its damage reported and the input focus
    its: yields (process, connection, keycode of `a`), or None when no window came."""
    home, env = terminalbench.fresh_home(scratch, server.display)
    argv = terminal.argv(text, home, env, exits=False)
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    connection = xwindows.connect(server.display)
    try:
        window = xwindows.wait_for_window(connection, time.monotonic() + 30,
                                          lambda: process.poll() is None)
        if window is None:
            print(f"  {terminal.name}: no window", file=sys.stderr)
            yield None
            return
        xwindows.settled_pixels(window, time.monotonic() + 10, quiet=0.5)
        connection.damage_query_version()
        for each in windows_under(window):
            each.damage_create(damage.DamageReportRawRectangles)
        geometry = window.get_geometry()
        xtest.fake_input(connection, X.MotionNotify, x=geometry.x + geometry.width // 2,
                         y=geometry.y + geometry.height // 2)
        window.set_input_focus(X.RevertToPointerRoot, X.CurrentTime)
        connection.sync()
        drain(connection, 0.3)
        yield process, connection, connection.keysym_to_keycode(XK.string_to_keysym("a"))
    finally:
        # After keys that drew nothing the server may still hold `a` down and repeat it into
        # the next window; let go of it before leaving.
        xtest.fake_input(connection, X.KeyRelease,
                         connection.keysym_to_keycode(XK.string_to_keysym("a")))
        connection.sync()
        connection.close()
        terminalbench.end_group(process)
        process.wait()
        shutil.rmtree(home, ignore_errors=True)


def session(terminal, text, keys, server, scratch, rng):
    """Latencies (seconds, None for a miss) of keys typed into a fresh window running text."""
    with typing_window(terminal, text, server, scratch) as opened:
        if opened is None:
            return []
        _, connection, code = opened
        latencies = []
        # The first key of a window is not counted: it found a damage report still on its way
        # (0.01 ms) or paid for a first paint (up to 3x the others).
        for _ in range(keys + 1):
            drain(connection, 0.03 + rng.random() * 0.02)
            xtest.fake_input(connection, X.KeyPress, code)
            connection.flush()
            latencies.append(first_damage(connection, LIMIT))
            xtest.fake_input(connection, X.KeyRelease, code)
            connection.flush()
        return latencies[1:]


# A press that selects at once, without a drag: a left click at one cell clears the last
# selection and leaves its anchor there, and the press at another cell extends from it, on the
# host Shift+Left (its default binding), in xterm the right button (its default translations).
# (modifier keysym or None, button) of each.
SELECTING_PRESS = {"xterm": (None, 3)}
HOST_SELECTING_PRESS = ("Shift_L", 1)
CLEARING_PRESS = (None, 1)
CLICK_TEXT = "; ".join(["printf 'some words on line %s to select\\n' " + str(n)
                        for n in range(1, 13)]) + "; exec cat"


class TextArea:
    """The text area of a terminal's window, found in its pixels (xwindows.text_area), and which
    damage reports fall into it: a report's rectangle is its own window's, moved by where that
    window lies in the top-level one."""

    def __init__(self, window):
        self.rectangle = xwindows.text_area(xwindows.pixels(window))
        self.offsets = {}
        for each in windows_under(window):
            place = window.translate_coords(each, 0, 0)
            self.offsets[each.id] = (place.x, place.y)

    def pixels(self, window):
        shot = xwindows.pixels(window)
        if shot is None or self.rectangle is None:
            return shot
        return xwindows.crop(shot, self.rectangle)

    def damaged(self, event):
        if not is_damage(event) or self.rectangle is None:
            return False
        dx, dy = self.offsets.get(event.drawable.id, (0, 0))
        x, y, width, height = self.rectangle
        area = event.area
        return (area.x + dx < x + width and x < area.x + dx + area.width and
                area.y + dy < y + height and y < area.y + dy + area.height)


def press(connection, chord, down):
    keysym, button = chord
    if keysym and down:
        xtest.fake_input(connection, X.KeyPress,
                         connection.keysym_to_keycode(XK.string_to_keysym(keysym)))
    xtest.fake_input(connection, X.ButtonPress if down else X.ButtonRelease, button)
    if keysym and not down:
        xtest.fake_input(connection, X.KeyRelease,
                         connection.keysym_to_keycode(XK.string_to_keysym(keysym)))
    connection.flush()


def click_session(terminal, chord, clicks, server, scratch, rng):
    """Latencies (seconds, None for a miss) of presses that select, into a fresh window of text,
    each after a press that cleared the last selection, to the first damage inside the text area;
    and how many of them changed the text area's pixels at all (the check that the damage timed
    was the selection's)."""
    with typing_window(terminal, CLICK_TEXT, server, scratch) as opened:
        if opened is None:
            return [], 0
        _, connection, _ = opened
        window = xwindows.top_level(connection)
        geometry = window.get_geometry()
        text = TextArea(window)
        latencies, changed = [], 0
        for index in range(clicks + 1):
            # Both inside the lines of text in every terminal's window, menu bars included.
            xtest.fake_input(connection, X.MotionNotify, x=geometry.x + 40, y=geometry.y + 70)
            press(connection, CLEARING_PRESS, True)
            press(connection, CLEARING_PRESS, False)
            xtest.fake_input(connection, X.MotionNotify, x=geometry.x + 200, y=geometry.y + 120)
            connection.flush()
            # Longer than a double click's time, so that the next press is a click of its own.
            drain(connection, 0.3 + rng.random() * 0.02)
            before = text.pixels(window)
            if chord[0]:
                xtest.fake_input(connection, X.KeyPress,
                                 connection.keysym_to_keycode(XK.string_to_keysym(chord[0])))
                connection.flush()
                drain(connection, 0.01)
            # Damage comes in after the shot (xterm's window reports some), before the press.
            drain(connection, 0.02)
            xtest.fake_input(connection, X.ButtonPress, chord[1])
            connection.flush()
            latency = first_damage(connection, LIMIT, text.damaged)
            press(connection, (chord[0], chord[1]), False)
            drain(connection, 0.05)
            if index == 0:
                continue  # the first press of a window pays for a first paint of its kind
            latencies.append(latency)
            changed += text.pixels(window) != before
        return latencies, changed


PASTED = "pasted words "


class PrimaryOwner:
    """Owns PRIMARY on the benchmark's connection and hands out PASTED as UTF8_STRING, STRING or
    TEXT to every terminal that asks (answer() takes each event while the benchmark waits)."""

    def __init__(self, connection):
        self.connection = connection
        self.window = connection.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        atom = connection.intern_atom
        self.targets = atom("TARGETS")
        self.texts = [atom("UTF8_STRING"), Xatom.STRING, atom("TEXT")]
        self.window.set_selection_owner(Xatom.PRIMARY, X.CurrentTime)
        connection.sync()
        self.requests = 0

    def answer(self, event):
        if event.type != X.SelectionRequest:
            return
        self.requests += 1
        target_property = event.property or event.target
        if event.target == self.targets:
            event.requestor.change_property(target_property, Xatom.ATOM, 32,
                                            [self.targets] + self.texts)
        elif event.target in self.texts:
            event.requestor.change_property(target_property, event.target, 8, PASTED.encode())
        else:
            target_property = X.NONE
        event.requestor.send_event(Xevent.SelectionNotify(
            time=event.time, requestor=event.requestor, selection=event.selection,
            target=event.target, property=target_property), event_mask=0)
        self.connection.flush()


def paste_session(terminal, clicks, server, scratch, rng):
    """Latencies (seconds, None for a miss) of Middle clicks (the press and release sent
    together) into a fresh window running `cat`, each pasting PRIMARY, which the benchmark owns,
    to the first damage inside the text area; how many changed the text area's pixels; and
    how many selection requests the terminal made."""
    with typing_window(terminal, "exec cat", server, scratch) as opened:
        if opened is None:
            return [], 0, 0
        _, connection, _ = opened
        window = xwindows.top_level(connection)
        geometry = window.get_geometry()
        text = TextArea(window)
        owner = PrimaryOwner(connection)
        latencies, changed = [], 0
        for index in range(clicks + 1):
            # Clicks far apart in turn, so that no two make a double click.
            xtest.fake_input(connection, X.MotionNotify, x=geometry.x + 200 + 200 * (index % 2),
                             y=geometry.y + 120 + 100 * (index % 2))
            drain(connection, 0.05 + rng.random() * 0.02, other=owner.answer)
            before = text.pixels(window)
            drain(connection, 0.02, other=owner.answer)  # what the shot made xterm report
            xtest.fake_input(connection, X.ButtonPress, 2)
            xtest.fake_input(connection, X.ButtonRelease, 2)
            connection.flush()
            latency = first_damage(connection, LIMIT, text.damaged, owner.answer)
            drain(connection, 0.05, other=owner.answer)  # the paste's drawing over
            if index == 0:
                continue  # the first paste of a window pays for a first paint of its kind
            latencies.append(latency)
            changed += text.pixels(window) != before
        return latencies, changed, owner.requests


def chosen_terminals(host_specs, peers):
    """The hosts ([NAME=]PATH each), then the installed peers among the comma-separated names."""
    terminals = []
    for spec in host_specs:
        name, _, program = spec.rpartition("=")
        terminals.append(terminalbench.host_terminal(name or "mouseactions-host", program))
    wanted = peers.split(",") if peers else []
    return terminals + [t for t in terminalbench.peer_terminals() if t.name in wanted
                        and shutil.which(t.program())]


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def latency_table(terminals, first, latencies, what, last_header, last_cell):
    """A table of latencies: per terminal the median with p10..p90 and min..max, the first's
    median over this one's, and last_cell(terminal) under last_header."""
    print(f"| terminal | {what} | median | p10..p90 | min..max | {first} / this | "
          f"{last_header} |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    medians = {}
    for terminal in terminals:
        drawn = [t * 1e3 for t in latencies[terminal.name] if t is not None]
        if drawn:
            medians[terminal.name] = statistics.median(drawn)
    for terminal in terminals:
        drawn = [t * 1e3 for t in latencies[terminal.name] if t is not None]
        misses = len(latencies[terminal.name]) - len(drawn)
        if not drawn:
            print(f"| {terminal.name} | 0 | failed | | | | {last_cell(terminal)} |")
            continue
        ratio = "" if terminal.name == first or first not in medians else \
            f"{medians[first] / medians[terminal.name]:.2f}"
        print(f"| {terminal.name} | {len(drawn)}" + (f" ({misses} missed)" if misses else "") +
              f" | {statistics.median(drawn):.2f} ms | {percentile(drawn, 0.1):.2f}.."
              f"{percentile(drawn, 0.9):.2f} | {min(drawn):.2f}..{max(drawn):.2f} | {ratio} | "
              f"{last_cell(terminal)} |")


def click_table(terminals, first, latencies, changed, what):
    """The table of one kind of click, with how many changed the text area."""
    latency_table(terminals, first, latencies, what, f"{what} that changed the text area",
                  lambda t: f"{changed[t.name]} of {len(latencies[t.name])}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", action="append", required=True, metavar="[NAME=]PATH",
                        help="a build of mouseactions-host; repeat to run several side by side")
    parser.add_argument("--peers", default="xterm,alacritty",
                        help="comma-separated terminals beside the hosts (xterm,alacritty)")
    parser.add_argument("--keys", type=int, default=120, help="keys per terminal (120)")
    parser.add_argument("--per-round", type=int, default=20, help="keys per window (20)")
    parser.add_argument("--display", default="", help="X display number to use, e.g. :113")
    parser.add_argument("--screen", default="1280x1024x24", help="Xvfb screen (1280x1024x24)")
    parser.add_argument("--no-clicks", dest="clicks", action="store_false",
                        help="keys only, no press-to-selection latency")
    args = parser.parse_args()

    terminals = chosen_terminals(args.host, args.peers)
    rounds = max(1, -(-args.keys // args.per_round))
    control_keys = max(1, args.per_round // 2)
    rng = random.Random(7)
    scratch = tempfile.mkdtemp(prefix="latency-")
    server = xwindows.XServer(args.display, args.screen)
    echoed = {t.name: [] for t in terminals}
    silent = {t.name: [] for t in terminals}
    clicking = [t for t in terminals if t.host or t.name in SELECTING_PRESS] if args.clicks else []
    clicked = {t.name: [] for t in clicking}
    changed = {t.name: 0 for t in clicking}
    pasted = {t.name: [] for t in clicking}
    paste_changed = {t.name: 0 for t in clicking}
    paste_requests = {t.name: 0 for t in clicking}
    load_start = os.getloadavg()
    try:
        for index in range(rounds):
            order = terminalbench.rotated(terminals, index)
            print(f"round {index + 1}: " + ", ".join(t.name for t in order), file=sys.stderr)
            for terminal in order:
                got = session(terminal, "exec cat", args.per_round, server, scratch, rng)
                echoed[terminal.name] += got
                control = session(terminal, "stty -echo; exec cat", control_keys, server,
                                  scratch, rng)
                silent[terminal.name] += control
                drawn = [t for t in got if t is not None]
                print(f"  {terminal.name}: median {statistics.median(drawn) * 1e3:.2f} ms"
                      if drawn else f"  {terminal.name}: nothing drawn", file=sys.stderr)
                if terminal in clicking:
                    chord = HOST_SELECTING_PRESS if terminal.host else SELECTING_PRESS[terminal.name]
                    got, moved = click_session(terminal, chord, args.per_round // 2, server,
                                               scratch, rng)
                    clicked[terminal.name] += got
                    changed[terminal.name] += moved
                    drawn = [t for t in got if t is not None]
                    print(f"  {terminal.name}: clicks median {statistics.median(drawn) * 1e3:.2f} ms"
                          if drawn else f"  {terminal.name}: no click drawn", file=sys.stderr)
                    got, moved, asked = paste_session(terminal, args.per_round // 2, server,
                                                      scratch, rng)
                    pasted[terminal.name] += got
                    paste_changed[terminal.name] += moved
                    paste_requests[terminal.name] += asked
                    drawn = [t for t in got if t is not None]
                    print(f"  {terminal.name}: pastes median {statistics.median(drawn) * 1e3:.2f} ms"
                          if drawn else f"  {terminal.name}: no paste drawn", file=sys.stderr)
    finally:
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)

    load_end = os.getloadavg()
    print(f"\nKeystroke to first damage, `cat` in 80x24, Xvfb {args.screen}, {rounds} windows of "
          f"{args.per_round} keys each, load average {load_start[0]:.1f} at the start, "
          f"{load_end[0]:.1f} at the end\n")
    first = terminals[0].name
    latency_table(terminals, first, echoed, "keys",
                  f"echo off: keys that drew within {LIMIT * 1e3:.0f} ms",
                  lambda t: f"{sum(1 for d in silent[t.name] if d is not None)} of "
                            f"{len(silent[t.name])}")
    if clicking:
        print(f"\nPress to the first damage inside the text area: a press that selects (the host: "
              f"Shift+Left, xterm: the right button, each extending from a left click at another "
              f"cell that cleared the last selection), {args.per_round // 2} presses per window\n")
        click_table(clicking, first, clicked, changed, "presses")
        print(f"\nMiddle click to the first damage inside the text area: the press and release "
              f"sent together into `cat`, pasting PRIMARY (`{PASTED}`, owned by the benchmark, "
              f"which answers the terminal's requests), {args.per_round // 2} clicks per window; "
              f"selection requests made: " + ", ".join(f"{t.name} {paste_requests[t.name]}"
                                                       for t in clicking) + "\n")
        click_table(clicking, first, pasted, paste_changed, "clicks")
    complete = all(echoed[t.name] and None not in echoed[t.name] for t in terminals) and \
        all(clicked[t.name] and None not in clicked[t.name] for t in clicking) and \
        all(pasted[t.name] and None not in pasted[t.name] for t in clicking)
    return 0 if complete else 1


if __name__ == "__main__":
    sys.exit(main())
