#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_hostsettings (corpus-host/ beside this script) in the input
layout that fuzz_hostsettings.cpp describes: files as they stand, and trees."""
import os
import struct

from seedcorpus import HERE, write_seeds

NAMES = {"Mouse Actions": 0, "MouseSettings": 1, "Max": 2, "ID": 3, "Act": 4, "utf8": 5,
         "latin1": 6, "special": 7, "padded": 8, "controls": 9, "c0": 10, "bad-utf8": 11,
         "": 12, "cdata-end": 13, "hexname": 14}


def raw(text):
    return b"\0" + (text if isinstance(text, bytes) else text.encode("utf-8"))


def node(name, value=None, *children):
    if isinstance(name, bytes):
        tag, tail = 15, bytes([len(name)]) + name
    else:
        tag, tail = NAMES[name], b""
    tag |= (16 if value is not None else 0) | (len(children) << 5)
    out = bytes([tag]) + tail
    if value is not None:
        out += struct.pack("<i", value)
    return out + b"".join(children)


def tree(*children):
    return b"\1" + b"".join(children)


def element(name, inner="", value=None):
    v = "" if value is None else ' value="%s"' % value
    return '<element name="%s"%s>%s</element>' % (name, v, inner) if inner else \
        '<element name="%s"%s/>' % (name, v)


def settings(inner, version="2", encoding="UTF-8"):
    v = "" if version is None else ' version="%s"' % version
    return '<?xml version="1.0" encoding="%s"?>\n<settings%s>%s</settings>\n' % (encoding, v,
                                                                                  inner)


def nested(levels):
    return settings('<element name="L">' * (levels - 1) + '<element name="V" value="1"/>'
                    + "</element>" * (levels - 1))


DEFAULTS = "".join(element("ID", value=k) + element("Act", value=a) for k, a in
                   [(1056, 1), (1057, 2), (1058, 4), (1088, 3), (1920, 4)])
TOOL = element("Mouse Actions", element("MouseSettings", element("Max", value=12) + DEFAULTS))

PINNED_PATH = os.path.join(HERE, "..", "host", "settings", "data", "settings-v1.xml")
with open(PINNED_PATH, "rb") as pinned:
    PINNED = pinned.read()

SEEDS = {
    "pinned-version-1": raw(PINNED),
    "tool-and-others": raw(settings(element("Other", element("Size", value=3)) + TOOL
                                    + element("Other Tool 日本"))),
    "version-1-names": raw(settings(element("Caf&#xe9;") + element("日本"), version="1")),
    "no-version": raw(settings(element("Caf\u00e9"), version=None)),
    "hexname": raw(settings('<element hexname="636166e9"/><element hexname="0g"/>')),
    "skipped-tags": raw(settings("<note>text<b/></note><!-- c --><![CDATA[x]]>" + TOOL)),
    "64-levels": raw(nested(64)),
    "65-levels": raw(nested(65)),
    "truncated": raw(settings(TOOL)[:80]),
    "wrong-root": raw('<config><element name="Mouse Actions"/></config>'),
    "empty": raw(b""),
    "garbage": raw(b"\x01\x02\xff binary"),
    "entities": raw('<?xml version="1.0"?><!DOCTYPE s [<!ENTITY a "aaaaaaaaaa">'
                    '<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">'
                    '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>'
                    '<settings><element name="&c;&c;&c;&c;&c;&c;&c;&c;"/></settings>'),
    "64-attributes": raw(settings('<element name="a"%s/>' % "".join(' a%d="1"' % i for i in range(63)))),
    "65-attributes": raw(settings('<element name="a"%s/>' % "".join(' a%d="1"' % i for i in range(64)))),
    "markup-in-values": raw('<!DOCTYPE settings SYSTEM "<!--"><settings><element name="a" b=">" '
                            'c="\'<!--" d=\'"?>\'/><?pi a="?>"?><!-- <e a="1" --></settings>'),
    "encoding-latin1": raw(settings(element("Caf\u00e9"), encoding="ISO-8859-1")),
    "encoding-name-across-lines": raw(settings(element("Caf\u00e9"), encoding="UT\nF-8")),
    "tree-tool": tree(node("Mouse Actions", None, node("MouseSettings", None, node("Max", 12),
                                                       node("ID", 1056), node("Act", 1)))),
    "tree-names": tree(node("utf8", 1), node("latin1", None, node("special", -1)),
                       node("controls"), node("c0", 7), node("bad-utf8"), node(""),
                       node(b"\xff\xfe raw"), node("cdata-end", 2**31 - 1)),
    "tree-deep": tree(*[b""]) + bytes([0x20 | NAMES["padded"]]) * 70,
}


def main():
    write_seeds("corpus-host", SEEDS)


if __name__ == "__main__":
    main()
