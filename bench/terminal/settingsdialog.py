#!/usr/bin/python3
"""The host's settings dialog as its user sees it: from the click on Settings > Mouse Actions...
to the dialog's window mapped and to its first painted frame, beside the host's own question
behind Settings > Reset to Defaults... in the same rounds.

Each host runs `cat` on one private Xvfb with no window manager. The menu bar is the band above
the text area (latency.TextArea); its titles are the runs of columns that hold text, Settings the
fourth. A click on its title opens the menu; the items are the runs of rows of the menu's window
that hold text, Mouse Actions... the first and Reset to Defaults... the second. The time runs
from sending the click on the item (press and release together) to the MapNotify of the new
top-level window, and to the first damage report on it after which it shows more than a few
colours (lifecycle.shows_text). The dialog's title is checked, then Escape closes it.

Rounds are interleaved: every host and both dialogs once per round, in an order rotated from the
last. The table gives the median with min..max, and per round the plugin's dialog over the host's
question.
"""

import argparse
import os
import select
import shutil
import statistics
import sys
import tempfile
import time

from Xlib import X, XK
from Xlib.ext import damage, xtest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import latency  # noqa: E402
import lifecycle  # noqa: E402
import terminalbench  # noqa: E402
import xwindows  # noqa: E402

SETTINGS_MENU = 3  # File, Edit, View, Settings, Help
# (name, item of the Settings menu, the title its window must have)
DIALOGS = [("plugin's settings dialog", 0, "Mouse Action Settings"),
           ("host's reset question", 1, None)]
LIMIT = 5.0


def runs_of_text(shot, across, start, end):
    """Centres of the runs of text in a pixels() shot: across=True takes columns (of the rows
    start..end), False rows (of all columns). Text is any pixel far darker than the band's most
    common colour, the window's frame left out; gaps of up to 6 pixels belong to one run (a
    word's letters, an underline)."""
    width, height, data = shot
    colours = memoryview(data).cast("I")
    row = len(colours) // height

    def level(colour):
        return (colour & 0xff) + (colour >> 8 & 0xff) + (colour >> 16 & 0xff)

    lines = range(start, end) if across else range(height)
    band = [colours[y * row + x] for y in lines for x in range(0, width, 3)]
    background = level(max(set(band), key=band.count))
    if across:
        marked = [any(level(colours[y * row + x]) < background - 200 for y in lines)
                  for x in range(width)]
    else:
        # Not the frame's edges, which run the whole height.
        marked = [any(level(colours[y * row + x]) < background - 200 for x in range(4, width - 4))
                  for y in range(height)]
    centres, first, last = [], None, None
    for index, flag in enumerate(marked + [False] * 8):
        if flag:
            first = index if first is None else first
            last = index
        elif first is not None and index - last > 6:
            centres.append((first + last) // 2)
            first = None
    return centres


def new_window(connection, deadline, override):
    """The next window mapped straight under the root, override-redirect or not, None by the
    deadline; damage is asked for on each window created meanwhile."""
    while time.perf_counter() < deadline:
        while connection.pending_events():
            event = connection.next_event()
            if event.type == X.CreateNotify and not event.override:
                event.window.damage_create(damage.DamageReportRawRectangles)
            elif event.type == X.MapNotify and bool(event.override) == override:
                return event.window
        select.select([connection], [], [], max(0, deadline - time.perf_counter()))
    return None


def click(connection, x, y):
    xtest.fake_input(connection, X.MotionNotify, x=x, y=y)
    xtest.fake_input(connection, X.ButtonPress, 1)
    xtest.fake_input(connection, X.ButtonRelease, 1)
    connection.flush()


def open_dialog(connection, window, item, title):
    """(to map, to first frame) in seconds of one dialog opened from the Settings menu and closed
    again; None when a step failed."""
    shot = xwindows.pixels(window)
    area = xwindows.text_area(shot)
    titles = runs_of_text(shot, True, 0, area[1])
    if len(titles) <= SETTINGS_MENU:
        print(f"  menu bar: {len(titles)} titles", file=sys.stderr)
        return None
    click(connection, titles[SETTINGS_MENU], area[1] // 2)
    menu = new_window(connection, time.perf_counter() + LIMIT, True)
    if menu is None:
        print("  no menu", file=sys.stderr)
        return None
    xwindows.settled_pixels(menu, time.monotonic() + 2, quiet=0.1)
    items = runs_of_text(xwindows.pixels(menu), False, 0, 0)
    if len(items) <= item:
        print(f"  menu: {len(items)} items", file=sys.stderr)
        return None
    place = menu.get_geometry()
    latency.drain(connection, 0.05)
    start = time.perf_counter()
    click(connection, place.x + place.width // 2, place.y + items[item])
    dialog = new_window(connection, start + LIMIT, False)
    if dialog is None:
        print("  no dialog", file=sys.stderr)
        return None
    mapped = time.perf_counter() - start
    framed = None
    if lifecycle.shows_text(dialog):
        framed = time.perf_counter() - start
    while framed is None and time.perf_counter() < start + LIMIT:
        while connection.pending_events():
            if latency.is_damage(connection.next_event()) and lifecycle.shows_text(dialog):
                framed = time.perf_counter() - start
                break
        select.select([connection], [], [], 0.05)
    name = dialog.get_wm_name()
    latency.drain(connection, 0.1)
    dialog.set_input_focus(X.RevertToPointerRoot, X.CurrentTime)
    escape = connection.keysym_to_keycode(XK.string_to_keysym("Escape"))
    xtest.fake_input(connection, X.KeyPress, escape)
    xtest.fake_input(connection, X.KeyRelease, escape)
    window.set_input_focus(X.RevertToPointerRoot, X.CurrentTime)
    connection.sync()
    latency.drain(connection, 0.2)
    if title and name != title:
        print(f"  the dialog was {name!r}, not {title!r}", file=sys.stderr)
        return None
    return (mapped, framed) if framed is not None else None


def session(terminal, opens, server, scratch):
    """{dialog name: [(map, frame)]} of opens of each dialog, in turns, in one window."""
    got = {name: [] for name, _, _ in DIALOGS}
    with latency.typing_window(terminal, "exec cat", server, scratch) as opened:
        if opened is None:
            return got
        _, connection, _ = opened
        window = xwindows.top_level(connection)
        connection.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        connection.sync()
        for index in range(opens + 1):
            for name, item, title in DIALOGS[index % 2:] + DIALOGS[:index % 2]:
                result = open_dialog(connection, window, item, title)
                if index and result:  # the first of each pays for loading what it shows
                    got[name].append(result)
    return got


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", action="append", required=True, metavar="[NAME=]PATH",
                        help="a build of mouseactions-host; repeat to run several side by side")
    parser.add_argument("--rounds", type=int, default=10, help="windows of each host (10)")
    parser.add_argument("--per-round", type=int, default=4, help="opens of each per window (4)")
    parser.add_argument("--display", default="", help="X display number to use, e.g. :115")
    parser.add_argument("--screen", default="1280x1024x24", help="Xvfb screen (1280x1024x24)")
    args = parser.parse_args()

    hosts = latency.chosen_terminals(args.host, "")
    scratch = tempfile.mkdtemp(prefix="dialog-")
    server = xwindows.XServer(args.display, args.screen)
    runs = {(h.name, d[0]): [] for h in hosts for d in DIALOGS}
    ratios = {h.name: [] for h in hosts}
    load_start = os.getloadavg()
    try:
        for index in range(args.rounds):
            order = terminalbench.rotated(hosts, index)
            print(f"round {index + 1}: " + ", ".join(h.name for h in order), file=sys.stderr)
            for host in order:
                got = session(host, args.per_round, server, scratch)
                for name, values in got.items():
                    runs[(host.name, name)] += values
                plugin, question = (got[d[0]] for d in DIALOGS)
                if plugin and question:
                    ratios[host.name].append(statistics.median(v[1] for v in plugin) /
                                             statistics.median(v[1] for v in question))
                print(f"  {host.name}: " + ", ".join(
                    f"{name} {statistics.median(v[1] for v in values) * 1e3:.1f} ms"
                    for name, values in got.items() if values), file=sys.stderr)
    finally:
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    load_end = os.getloadavg()

    print(f"\nClick on the Settings menu's item to the window's map and first painted frame, "
          f"`cat` running, {args.rounds} interleaved rounds of {args.per_round} opens each, "
          f"Xvfb {args.screen}, load average {load_start[0]:.1f} at the start, "
          f"{load_end[0]:.1f} at the end; median (min..max)\n")
    print("| host | dialog | opens | to map, ms | to first frame, ms |")
    print("|---|---|---:|---:|---:|")
    for host in hosts:
        for name, _, _ in DIALOGS:
            values = runs[(host.name, name)]
            print(f"| {host.name} | {name} | {len(values)} | "
                  f"{lifecycle.summary_text([v[0] for v in values], 1e3)} | "
                  f"{lifecycle.summary_text([v[1] for v in values], 1e3)} |")
    print()
    for host in hosts:
        print(f"{host.name}, the plugin's dialog over the host's question, first frame, per "
              f"round: {terminalbench.ratio_text(ratios[host.name])}")
    complete = all(len(v) == args.rounds * args.per_round for v in runs.values())
    return 0 if complete else 1


if __name__ == "__main__":
    sys.exit(main())
