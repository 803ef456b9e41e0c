"""The X side of the terminal benchmark: a private Xvfb, the terminal's window, its pixels."""

import collections
import os
import subprocess
import time

from Xlib import X, display as xdisplay
from Xlib.error import XError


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


def connect(name):
    return xdisplay.Display(name)


def top_level(connection, minimum=100):
    """The largest viewable window straight under the root (no window manager runs, so a
    terminal's window is one of those), or None."""
    best, best_area = None, 0
    for window in connection.screen().root.query_tree().children:
        try:
            if window.get_attributes().map_state != X.IsViewable:
                continue
            geometry = window.get_geometry()
        except XError:
            continue
        area = geometry.width * geometry.height
        if geometry.width >= minimum and geometry.height >= minimum and area > best_area:
            best, best_area = window, area
    return best


def wait_for_window(connection, deadline, alive=lambda: True):
    while time.monotonic() < deadline and alive():
        window = top_level(connection)
        if window is not None:
            return window
        time.sleep(0.02)
    return None


def pixels(window):
    """(width, height, raw pixels) of the window as shown; None when it is gone."""
    try:
        geometry = window.get_geometry()
        image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xffffffff)
    except XError:
        return None
    return geometry.width, geometry.height, image.data


def settled_pixels(window, deadline, quiet=0.3):
    """The window's pixels once they stop changing for quiet seconds (or at the deadline)."""
    last = pixels(window)
    since = time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.05)
        now = pixels(window)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            break
    return last


def differing_pixels(first, second):
    """How many pixels of two pixels() shots differ (all of them when the sizes do)."""
    width, height, a = first
    if (width, height) != second[:2] or len(a) != len(second[2]):
        return width * height
    b = second[2]
    row = len(a) // height
    count = 0
    for y in range(height):
        start = y * row
        if a[start:start + row] != b[start:start + row]:
            count += sum(1 for x in range(start, start + row, 4) if a[x:x + 4] != b[x:x + 4])
    return count


def save_ppm(path, shot):
    """Writes pixels() as a PPM (the server's 32-bit BGRX order)."""
    width, height, data = shot
    rgb = bytearray(width * height * 3)
    rgb[0::3] = data[2::4]
    rgb[1::3] = data[1::4]
    rgb[2::3] = data[0::4]
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (width, height))
        f.write(bytes(rgb))


def longest_run(flags):
    """(start, length) of the longest run of true flags; (0, 0) when there is none."""
    best, start = (0, 0), None
    for index, flag in enumerate(list(flags) + [False]):
        if flag and start is None:
            start = index
        elif not flag and start is not None:
            if index - start > best[1]:
                best = (start, index - start)
            start = None
    return best


def text_area(shot, share=0.25):
    """(x, y, width, height) of a terminal's text area in a pixels() shot of its window: the
    terminal's background is the window's most common colour, and the text area the longest band
    of rows, then of columns within it, where at least share of the pixels have that colour (menu
    bars, status bars, scroll bars and frames have almost none). None for an empty shot."""
    width, height, data = shot
    if not width or not height:
        return None
    colours = memoryview(data).cast("I")
    row = len(colours) // height
    background = collections.Counter(colours[::7]).most_common(1)[0][0]
    rows = [colours[y * row:y * row + width].tolist().count(background) >= share * width
            for y in range(height)]
    top, tall = longest_run(rows)
    counts = [0] * width
    for y in range(top, top + tall):
        for x, colour in enumerate(colours[y * row:y * row + width].tolist()):
            counts[x] += colour == background
    left, wide = longest_run(count >= share * tall for count in counts)
    return left, top, wide, tall


def crop(shot, rectangle):
    """The raw pixels of a rectangle (x, y, width, height) of a pixels() shot."""
    width, height, data = shot
    x, y, wide, tall = rectangle
    row = len(data) // height if height else 0
    return b"".join(data[(y + line) * row + 4 * x:(y + line) * row + 4 * (x + wide)]
                    for line in range(tall) if y + line < height)
