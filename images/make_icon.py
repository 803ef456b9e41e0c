#!/usr/bin/env python3
"""Draws tarvolt_arrow.png: a teal arrow sweeping from the lower left up to an arrowhead at the
upper right, on opaque white. 21 x 16, 8-bit indexed colour with a 16-colour palette (white and
fifteen teal shades, the darkest 1/142/143), no interlace, no transparency chunk. A tEXt
comment pads the file to the 249 bytes of the shipped collection's image.

Usage: make_icon.py [OUTPUT]   (default: tarvolt_arrow.png beside this script)
"""
import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 21, 16
WHITE = (255, 255, 255)
DARKEST_TEAL = (1, 142, 143)
SHADES = 15
FILE_SIZE = 249
COMMENT_KEYWORD = b"Comment"
COMMENT = b"tarvolt arrow"
CHUNK_OVERHEAD = 12  # length, type and CRC


def palette():
    colours = [WHITE]
    for k in range(1, SHADES + 1):
        t = k / SHADES
        colours.append(tuple(round(w + (d - w) * t) for w, d in zip(WHITE, DARKEST_TEAL)))
    return colours


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inside_triangle(px, py, a, b, c):
    def side(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])
    d1, d2, d3 = side((px, py), a, b), side((px, py), b, c), side((px, py), c, a)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def coverage(x, y):
    """Fraction of the pixel covered by the arrow, by 4 x 4 supersampling."""
    tip = (19.5, 1.5)
    head = (tip, (12.0, 2.5), (17.5, 8.5))
    shaft_end = (15.5, 5.0)
    hits = 0
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            # The shaft bends slightly as it rises, like a sweep, not a ruler line.
            bend = 1.2 * math.sin(math.pi * min(1.0, max(0.0, (px - 1.0) / 15.0)))
            on_shaft = segment_distance(px, py + bend, 1.5, 14.5, *shaft_end) <= 1.1
            if on_shaft or inside_triangle(px, py, *head):
                hits += 1
    return hits / 16


def pixels():
    rows = []
    for y in range(HEIGHT):
        rows.append(bytes(round(coverage(x, y) * SHADES) for x in range(WIDTH)))
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def comment(length):
    """A tEXt chunk of exactly length bytes: the comment, cut or padded with blanks."""
    room = length - CHUNK_OVERHEAD - len(COMMENT_KEYWORD) - 1
    if room < 0:
        sys.exit("make_icon.py: the image is too large for %d bytes" % FILE_SIZE)
    text = (COMMENT + b" " * room)[:room]
    return chunk(b"tEXt", COMMENT_KEYWORD + b"\x00" + text)


def png():
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 3, 0, 0, 0)
    plte = b"".join(bytes(c) for c in palette())
    raw = b"".join(b"\x00" + row for row in pixels())
    start = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", plte)
    end = chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    image = start + comment(FILE_SIZE - len(start) - len(end)) + end
    assert len(image) == FILE_SIZE
    return image


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "tarvolt_arrow.png")
    with open(target, "wb") as out:
        out.write(png())


if __name__ == "__main__":
    main()
