#!/usr/bin/python3
"""Judges streams of the differential corpus against xterm where pyte lacks what they use (VT52
mode, ...): each named stream is written to a fresh 80x24 xterm on an Xvfb of its own, and xterm's
screen, printed by its media copy (CSI i), goes to data/corpus-xterm/NAME.screen in the corpus's
format. The cursor comes from a CPR after ESC < (which leaves VT52 mode and nothing else), the
width from a CPR at the far right.

    make_xterm_screens.py vttest-7-01 vttest-7-02 ...

Needs xterm (its answers to the stream's queries are not read back), Xvfb and bash."""
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "data", "corpus")
JUDGED = os.path.join(HERE, "data", "corpus-xterm")
ROWS = 24

DRIVER = r"""stty raw -echo
cat "$1"
printf '\033<\033[6n'; read -t 3 -d R position
printf '\0337\033[999C\033[6n'; read -t 3 -d R width; printf '\0338'
printf '\033[i'; sleep 0.5
printf '%s\n%s\n' "$position" "$width" > "$2"
"""


def last_report(text):
    reports = re.findall(r"\x1b\[(\d+);(\d+)$", text) or re.findall(r"\x1b\[(\d+);(\d+)", text)
    return int(reports[-1][0]), int(reports[-1][1])


def judge(display, scratch, name):
    printed = os.path.join(scratch, "printed")
    reports = os.path.join(scratch, "reports")
    for path in (printed, reports):
        if os.path.exists(path):
            os.remove(path)
    subprocess.run(["timeout", "30", "xterm", "-display", display, "-geometry", "80x24",
                    "-en", "UTF-8", "-u8", "-xrm", "*c132: true",
                    "-xrm", "XTerm*printerCommand: cat > " + printed,
                    "-xrm", "XTerm*printAttributes: 0",
                    "-e", "bash", os.path.join(scratch, "driver.sh"),
                    os.path.join(CORPUS, name + ".bytes"), reports],
                   stderr=subprocess.DEVNULL, check=False)
    with open(reports, encoding="latin-1") as report:
        position, width = report.read().split("\n")[:2]
    row, column = last_report(position)
    columns = last_report(width)[1]
    with open(printed, encoding="utf-8") as shown:
        lines = [line.rstrip() for line in shown.read().split("\n")[:ROWS]]
    lines += [""] * (ROWS - len(lines))
    with open(os.path.join(JUDGED, name + ".screen"), "w", encoding="utf-8",
              newline="\n") as out:
        out.write("\n".join(lines) + "\ncursor %d %d\ncolumns %d\n" % (row - 1, column - 1,
                                                                       columns))


def main():
    os.makedirs(JUDGED, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "driver.sh"), "w") as driver:
            driver.write(DRIVER)
        display = ":%d" % (90 + os.getpid() % 100)
        server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1600x1200x24"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(1)
            for name in sys.argv[1:]:
                judge(display, scratch, name)
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
