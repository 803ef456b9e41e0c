#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus (corpus/ beside this script) in the input layout that
fuzz_toolsettings.cpp describes. Run it again after changing that layout."""
import struct

from seedcorpus import write_seeds

NAMES = {"Max": 0, "ID": 1, "Act": 2, "MouseSettings": 3, "Mouse Actions": 4, "max": 5, "MAX": 6,
         "id": 7, "Id": 8, "act": 9, "ACT": 10, "mousesettings": 11, "MOUSESETTINGS": 12,
         "Mouse actions": 13, "mouse actions": 14, "MouseSetting": 15, "MouseSettingsX": 16,
         " Max": 17, "": 18, "long801": 19, "long802": 20, "long2000": 21, "Max\0Act": 22,
         "MouseSettings\0ID": 23}
INT_MIN, INT_MAX = -2**31, 2**31 - 1


def name_tag(name, kind):
    if name in NAMES:
        return bytes([(kind << 5) | NAMES[name]])
    raw = name.encode("latin-1")
    return bytes([(kind << 5) | 24, len(raw)]) + raw


def integer(name, value):
    return name_tag(name, 3) + struct.pack("<i", value)


def group(name, *children):
    kind = 7 if len(children) > 8 else 4
    return name_tag(name, kind) + bytes([len(children)]) + b"".join(children)


def tree(*children, flags=0):
    return bytes([flags, len(children)]) + b"".join(children)


def settings(*elements, outer="Mouse Actions"):
    return group(outer, group("MouseSettings", *elements))


def pairs(bindings):
    out = []
    for key, action in bindings:
        out += [integer("ID", key), integer("Act", action)]
    return out


def key(click, modifiers, button):
    field = {1: 0x020, 2: 0x040, 4: 0x380}[button]
    return modifiers | field | (click << 10)


def lookup(click, modifiers, button):
    return bytes([0, click, modifiers, button])


def store(click, modifiers, button, action):
    return bytes([4, click, modifiers, button, action & 0xFF])


RESET = bytes([7, 0, 0, 0])
DEFAULTS = [(0x420, 1), (0x421, 2), (0x422, 4), (0x423, 9), (0x820, 5), (0x780, 4), (0x440, 3),
            (0x444, 11), (0x840, 13), (0x841, 7), (0x843, 8), (0x424, 6)]
# What the dialog stores after OK with every list set: 48 bindings and one free slot.
FULL = [(key(click, m, button), 1 + (g * 16 + m * 2 + click) % 18)
        for g, button in enumerate((1, 2, 4)) for m in range(8) for click in (1, 2)]

SEEDS = {
    "defaults": tree(settings(integer("Max", 12), *pairs(DEFAULTS))),
    "defaults-then-lookups-and-stores": tree(settings(integer("Max", 12), *pairs(DEFAULTS)))
    + lookup(1, 0, 1) + lookup(2, 1, 2) + store(1, 0, 1, 3) + store(2, 2, 1, 7) + lookup(1, 0, 1)
    + RESET + store(1, 4, 4, -1),
    "full-table-49": tree(settings(integer("Max", 49), *pairs(FULL))),
    "full-table-then-stores": tree(settings(integer("Max", 49), *pairs(FULL)))
    + store(1, 0, 1, 0) + store(1, 8, 1, 5) + store(3, 0, 1, 2) + lookup(1, 0, 1),
    "max-0": tree(settings(integer("Max", 0), *pairs(DEFAULTS[:2]))),
    "max-minus-1": tree(settings(integer("Max", -1), *pairs(DEFAULTS[:2]))),
    "max-int-min": tree(settings(integer("Max", INT_MIN), *pairs(DEFAULTS[:2]))),
    "max-int-max": tree(settings(integer("Max", INT_MAX), *pairs(DEFAULTS[:2]))),
    "max-65536": tree(settings(integer("Max", 65536), *pairs(DEFAULTS[:3]))),
    "max-65537": tree(settings(integer("Max", 65537), *pairs(DEFAULTS[:3]))),
    "max-3-four-pairs": tree(settings(integer("Max", 3), *pairs(DEFAULTS[:4]))),
    "act-without-id": tree(settings(integer("Max", 2), integer("Act", 5), integer("ID", 1088),
                                    integer("Act", 3))),
    "id-without-act": tree(settings(integer("Max", 4), integer("ID", 1056), integer("ID", 1057),
                                    integer("Act", 2))),
    "no-max": tree(settings(*pairs([(0x440, 9), (0x441, 10)]))),
    "max-twice": tree(settings(integer("Max", 5), *pairs(DEFAULTS[:2]), integer("Max", 3),
                               *pairs(DEFAULTS[2:4]))),
    "key-bits-above-11": tree(settings(integer("Max", 3), *pairs([(0xF420, 1), (65537, 2),
                                                                  (-1, -1)]))),
    "other-child-then-two-settings": tree(group("Mouse Actions", group("Other", integer("Max", 1)),
                                                group("MouseSettings", integer("Max", 2),
                                                      *pairs(DEFAULTS[:1])),
                                                group("MouseSettings", *pairs(DEFAULTS[5:6])))),
    "names-in-other-case": tree(group("Mouse Actions",
                                      group("mousesettings", integer("Max", 1)),
                                      group("MOUSESETTINGS", integer("Max", 1)),
                                      group("MouseSettings", integer("max", 1), integer("MAX", 2),
                                            integer("id", 1056), integer("Id", 1056),
                                            integer("act", 3), integer("ACT", 3)))),
    "near-miss-names": tree(group("Mouse Actions",
                                  group("MouseSetting", integer("Max", 1)),
                                  group("MouseSettingsX", integer("Max", 1)),
                                  group("MouseSettings", integer(" Max", 1), integer("", 0),
                                        integer("Max\0Act", 2), *pairs(DEFAULTS[:1])))),
    "long-names": tree(group("Mouse Actions", group("long801", integer("Max", 1)),
                             group("long802", integer("Max", 1)),
                             group("MouseSettings\0ID", integer("long2000", 1),
                                   integer("Max", 2), *pairs(DEFAULTS[:2])))),
    "long-names-unterminated": tree(group("Mouse Actions", group("long802", integer("Max", 1)),
                                          group("MouseSettings", integer("Max", 2),
                                                *pairs(DEFAULTS[:2]))), flags=1),
    "tool-enter-fails": tree(settings(integer("Max", 1)), flags=1 << 1),
    "settings-enter-fails": tree(settings(integer("Max", 1), *pairs(DEFAULTS[:1])), flags=2 << 1),
    "empty-settings": tree(group("Mouse Actions", group("MouseSettings"))),
    "no-tool-element": tree(),
}


def main():
    write_seeds("corpus", SEEDS)


if __name__ == "__main__":
    main()
