#!/usr/bin/env python3
"""Draws the host's icon: a dark terminal with a green prompt and a white mouse pointer over its
lower right corner. Writes the scalable SVG and a PNG of the same shapes at one size, both from
the one list of shapes below, so the two cannot drift apart.

Usage: make_host_icon.py SVG_OUTPUT PNG_OUTPUT [SIZE]   (SIZE default 48)
"""
import math
import struct
import sys
import zlib

VIEW = 48.0  # the shapes' coordinates, in a 48 x 48 box
SAMPLES = 4  # per pixel and axis, for smooth edges

BACKGROUND = (38, 50, 56)
BAR = (69, 90, 100)
PROMPT = (102, 187, 106)
POINTER = (250, 250, 250)
OUTLINE = (20, 26, 30)

ROUND_RECT = (3.0, 5.0, 42.0, 38.0, 5.0)  # x, y, width, height, corner radius
BAR_HEIGHT = 6.0
CHEVRON = [(10.0, 18.0), (17.0, 23.5), (10.0, 29.0)]
CHEVRON_WIDTH = 3.2
UNDERSCORE = (19.5, 27.0, 7.0, 3.0)
ARROW = [(27.0, 24.0), (27.0, 45.0), (32.0, 40.5), (35.5, 47.0), (39.0, 45.2), (35.6, 38.8),
         (42.0, 38.2)]
ARROW_OUTLINE = 1.4


def inside_round_rect(px, py, rect):
    x, y, w, h, r = rect
    if px < x or px > x + w or py < y or py > y + h:
        return False
    cx = min(max(px, x + r), x + w - r)
    cy = min(max(py, y + r), y + h - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def segment_distance(px, py, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inside_polygon(px, py, points):
    inside = False
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
            inside = not inside
    return inside


def colour_at(px, py):
    """The colour of the point, or None where the icon is transparent."""
    edges = list(zip(ARROW, ARROW[1:] + ARROW[:1]))
    if inside_polygon(px, py, ARROW):
        near_edge = min(segment_distance(px, py, a, b) for a, b in edges) < ARROW_OUTLINE
        return OUTLINE if near_edge else POINTER
    if min(segment_distance(px, py, a, b) for a, b in edges) < ARROW_OUTLINE / 2:
        return OUTLINE
    if not inside_round_rect(px, py, ROUND_RECT):
        return None
    ux, uy, uw, uh = UNDERSCORE
    if ux <= px <= ux + uw and uy <= py <= uy + uh:
        return PROMPT
    if min(segment_distance(px, py, a, b) for a, b in zip(CHEVRON, CHEVRON[1:])) < CHEVRON_WIDTH / 2:
        return PROMPT
    if py < ROUND_RECT[1] + BAR_HEIGHT:
        return BAR
    return BACKGROUND


def rgba_rows(size):
    scale = VIEW / size
    rows = []
    for y in range(size):
        row = bytearray([0])  # filter: none
        for x in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = colour_at((x + (sx + 0.5) / SAMPLES) * scale,
                                       (y + (sy + 0.5) / SAMPLES) * scale)
                    if colour:
                        covered += 1
                        total = [t + c for t, c in zip(total, colour)]
            alpha = round(255 * covered / (SAMPLES * SAMPLES))
            pixel = [round(t / covered) for t in total] if covered else [0, 0, 0]
            row += bytes(pixel + [alpha])
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(size):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(rgba_rows(size), 9)) + chunk(b"IEND", b""))


def hex_colour(colour):
    return "#%02x%02x%02x" % colour


def svg():
    x, y, w, h, r = ROUND_RECT
    points = lambda pts: " ".join("%g,%g" % p for p in pts)
    ux, uy, uw, uh = UNDERSCORE
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
  <defs><clipPath id="bar"><rect x="{x}" y="{y}" width="{w}" height="{BAR_HEIGHT}"/></clipPath></defs>
  <rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{hex_colour(BACKGROUND)}"/>
  <rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{hex_colour(BAR)}" clip-path="url(#bar)"/>
  <polyline points="{points(CHEVRON)}" fill="none" stroke="{hex_colour(PROMPT)}" stroke-width="{CHEVRON_WIDTH}" stroke-linecap="round" stroke-linejoin="round"/>
  <rect x="{ux}" y="{uy}" width="{uw}" height="{uh}" fill="{hex_colour(PROMPT)}"/>
  <polygon points="{points(ARROW)}" fill="{hex_colour(POINTER)}" stroke="{hex_colour(OUTLINE)}" stroke-width="{ARROW_OUTLINE}" stroke-linejoin="round"/>
</svg>
"""


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    size = int(sys.argv[3]) if len(sys.argv) == 4 else 48
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write(svg())
    with open(sys.argv[2], "wb") as out:
        out.write(png(size))


if __name__ == "__main__":
    main()
