#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_vtparser (corpus-vtparser/ beside this script) in the input
layout that fuzz_vtparser.cpp describes: four header bytes, then the stream."""
from seedcorpus import write_seeds

ESC = b"\x1b"
CSI = ESC + b"["
ST = ESC + b"\\"


def seed(stream, cuts=0x07, repeat=0, prefix=0, middle=0):
    return bytes([cuts, repeat, prefix, middle]) + stream


def repeated(prefix, middle, suffix, power, cuts=0x3f):
    """The middle 2**power times (31: up to a little past the longest string kept)."""
    return seed(prefix + middle + suffix, cuts, 0xe0 + power, len(prefix), len(middle))


SEEDS = {
    "empty": seed(b""),
    "shell-prompt": seed(b"user@box:~$ ls\r\n" + CSI + b"0m" + CSI + b"01;34mdir" + CSI
                         + b"0m  file.txt\r\n" + ESC + b"]0;user@box: ~\x07$ "),
    "editor-screen": seed(CSI + b"?1049h" + CSI + b"22;0;0t" + CSI + b"1;24r" + CSI + b"?12h"
                          + CSI + b"?1h" + ESC + b"=" + CSI + b"H" + CSI + b"2J" + CSI
                          + b"2;1H~" + CSI + b"K" + CSI + b"24;63H0,0-1" + CSI + b"9CAll"
                          + CSI + b"1;1H" + CSI + b"?25h" + CSI + b"2 q"),
    "mouse-modes": seed(CSI + b"?1006;1000h" + CSI + b"?1002;1003;1004;1005;1015h"
                        + CSI + b"<0;10;20M" + CSI + b"?2004h"),
    "sgr-colon-forms": seed(CSI + b"38:2::10:20:30;48:5:17;4:3;58:2::1:2:3m" + CSI
                            + b"38;2;10;20;30mX" + CSI + b"m"),
    "many-parameters": seed(CSI + b";".join(str(i).encode() for i in range(40)) + b"mX"),
    "huge-numbers": seed(CSI + b"99999999999999999999;4294967296H" + CSI + b"65536C"),
    "decrqss-unknown": seed(ESC + b"P$q\"p" + ST),
    "repeat-first": seed(CSI + b"b" + CSI + b"5bA" + CSI + b"b"),
    "c1-as-utf8": seed(b"It\xc2\x92s" + CSI + b"4h\xc2\x98a\xc2\x9b31m\xc2\x9d0;t\xc2\x9c"),
    "raw-c1-bytes": seed(b"\x84\x85\x88\x8d\x90q\x9b31m\x9d0;t\x07\x9c"),
    "utf8-valid": seed("é€😀\U0010ffff\u00a0\u0800\U00010000ố".encode()),
    "utf8-invalid": seed(b"\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80\xf5\xfe\xff"
                         b"\xe2\x82a\xc3\n\xf0\x9f\x98" + CSI + b"m"),
    "strings-terminators": seed(ESC + b"]2;title" + ST + ESC + b"]0;t\x07" + ESC
                                + b"]8;;http://x/" + ST + b"link" + ESC + b"]8;;" + ST
                                + ESC + b"]52;c;aGk=\x07" + ESC + b"]4;1;?\x07"),
    "sos-pm-apc": seed(ESC + b"Xsos\x07" + ST + ESC + b"^pm" + ST + ESC + b"_apc" + CSI
                       + b"1mQ"),
    "cancel-everywhere": seed(CSI + b"1\x18m" + ESC + b"(\x1aB" + ESC + b"]0;a\x18" + ESC
                              + b"Pqa\x1a" + ESC + b"_x\x18" + b"\xe2\x1a"),
    "escapes": seed(ESC + b"7" + ESC + b"8" + ESC + b"(0lqk" + ESC + b"(B" + ESC + b"#8"
                    + ESC + b"%G" + ESC + b" F" + ESC + b"$(B" + ESC + b" !\"T" + ESC + b"D"
                    + ESC + b"M" + ESC + b"c"),
    "intermediates-and-markers": seed(CSI + b"?5$p" + CSI + b"!p" + CSI + b"1 !\"p" + CSI
                                      + b"1?h" + CSI + b" 1q" + CSI + b">4;2m" + CSI
                                      + b"=c" + ESC + b"P>0;1|abc" + ST + ESC + b"P1?qx"
                                      + ST),
    "non-ascii-in-sequences": seed(CSI + b"1;\xc3\xa9;4mX" + ESC + b"\xc3\xa9J" + CSI
                                   + b"1\xff2m" + ESC + b"P\xe2\x82\xacq" + ST),
    "bytewise-cuts": seed(CSI + b"38:2::1:2:3m\xf0\x9f\x98\x80" + ESC + b"]0;\xc3\xa9" + ST,
                          cuts=0x00),
    "osc52-over-cap": repeated(ESC + b"]52;c;", b"QUFB", b"\x07X", 31),
    "osc52-many": repeated(b"", ESC + b"]52;c;" + b"QUFB" * 60 + b"\x07", b"X", 12),
    "dcs-at-cap": repeated(ESC + b"Pq", b"abcd", ST + b"X", 14),
    "dcs-over-cap": repeated(ESC + b"Pq", b"abcd", b"e" + ST + b"X", 14),
    "parameters-without-end": repeated(CSI, b"1;", b"m", 12),
    "apc-without-end": repeated(ESC + b"_", b"apc!", ST + b"Y", 19),
}


def main():
    write_seeds("corpus-vtparser", SEEDS)


if __name__ == "__main__":
    main()
