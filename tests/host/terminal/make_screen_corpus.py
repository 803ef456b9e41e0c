#!/usr/bin/python3
"""Captures the differential corpus in data/corpus/ beside this script: what vttest and real
programs write to an 80x24 terminal, driven through a pseudo-terminal with scripted keys, and the
screen an independent emulator (pyte) makes of those bytes.

Each stream is two files: NAME.bytes, the program's output exactly as read from the pty, and
NAME.screen, pyte's screen after all of it:

    24 lines, one per screen row, trailing blanks dropped (a row may be empty)
    cursor ROW COLUMN       0-based; a pending wrap shows as the last column
    columns N               80, unless the stream switched pyte to 132 columns

The programs run as nobody in a scratch home with neutral names (user, box), in namespaces of
their own where they would see the machine (htop sees only its own processes), and every stream
is checked for the scratch folder, this machine's names and /work before it is written. While a
program runs, pyte answers its device-attribute and cursor-position queries, so the programs
that wait for an answer get one.

Run it with scripts/terminal-corpus (which installs what it needs); it replaces data/corpus/."""
import argparse
import fcntl
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

import pyte

ROWS, COLUMNS = 24, 80
HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "data", "corpus")
NOBODY = 65534
# What a recording shows for the scratch home and the scratch folder: no path of this machine.
NEUTRAL_HOME = b"~"
NEUTRAL_SCRATCH = b"/scratch"
# The programs' home inside the scratch folder.
SCRATCH_HOME = os.path.join("home", "user")


# Streams of features pyte lacks, whose .screen is xterm 379's: kept as they are.
XTERM_JUDGED = ("tmux-margins-split", "vim-vsplit-margins")


class Screen(pyte.Screen):
    """pyte's screen, less one failure: it takes CSI > Ps m (xterm's key modifier setting, which
    vim sends) for SGR and raises. Like xterm, it leaves the screen alone."""

    def select_graphic_rendition(self, *attrs, private=False):
        if not private:
            super().select_graphic_rendition(*attrs)


def screen_of(data):
    """pyte's screen of a whole stream, as the .screen file holds it."""
    screen = Screen(COLUMNS, ROWS)
    stream = pyte.ByteStream(screen)
    stream.feed(data)
    rows = [row.rstrip() for row in screen.display]
    row = screen.cursor.y
    column = min(screen.cursor.x, screen.columns - 1)
    return "\n".join(rows) + "\ncursor %d %d\ncolumns %d\n" % (row, column, screen.columns)


class LiveScreen(Screen):
    """The screen the program talks to while it runs: it answers queries on the pty."""

    def __init__(self, master):
        super().__init__(COLUMNS, ROWS)
        self.master = master

    def write_process_input(self, data):
        os.write(self.master, data.encode())


class Corpus:
    def __init__(self, scratch):
        self.streams = {}
        self.failed = []
        self.scratch = scratch.encode()
        host = socket.gethostname().encode()
        self.forbidden = [re.compile(re.escape(self.scratch)), re.compile(rb"/work\b"),
                          re.compile(rb"/root\b"), re.compile(rb"\b" + re.escape(host) + rb"\b")]
        for name in {os.environ.get("USER", ""), os.environ.get("SUDO_USER", "")} - {"", "root"}:
            self.forbidden.append(re.compile(rb"\b" + re.escape(name.encode()) + rb"\b"))

    def add(self, name, data):
        home = os.path.join(self.scratch, SCRATCH_HOME.encode())
        data = data.replace(home, NEUTRAL_HOME).replace(self.scratch, NEUTRAL_SCRATCH)
        for pattern in self.forbidden:
            if pattern.search(data):
                self.failed.append("%s: holds %r" % (name, pattern.pattern))
                return
        try:
            screen = screen_of(data)
        except Exception as error:  # pyte gives up on some streams; leave those out
            self.failed.append("%s: pyte failed: %r" % (name, error))
            return
        self.streams[name] = (data, screen)

    def write(self, folder):
        # The streams whose screens are xterm's, recorded by hand (data/README.md), stay.
        kept = {}
        for name in XTERM_JUDGED:
            for suffix in (".bytes", ".screen"):
                path = os.path.join(folder, name + suffix)
                if os.path.exists(path):
                    with open(path, "rb") as stored:
                        kept[name + suffix] = stored.read()
        if os.path.isdir(folder):
            shutil.rmtree(folder)
        os.makedirs(folder)
        for file_name, content in kept.items():
            with open(os.path.join(folder, file_name), "wb") as out:
                out.write(content)
        for name, (data, screen) in sorted(self.streams.items()):
            with open(os.path.join(folder, name + ".bytes"), "wb") as out:
                out.write(data)
            with open(os.path.join(folder, name + ".screen"), "w", encoding="utf-8",
                      newline="\n") as out:
                out.write(screen)


class Session:
    """One program on a fresh 80x24 pty."""

    def __init__(self, corpus, name, argv, home, cwd=None, namespaces=(), extra_env=None):
        self.corpus = corpus
        self.name = name
        self.output = bytearray()
        self.snapshots = 0
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        env = {
            "HOME": home, "USER": "user", "LOGNAME": "user", "SHELL": "/bin/bash",
            "TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TZ": "UTC",
            "PATH": "/usr/local/bin:/usr/bin:/bin", "PS1": r"user@box:\w\$ ",
            "LESSHISTFILE": "-", "HISTFILE": "/dev/null", "EDITOR": "vim",
        }
        env.update(extra_env or {})
        if namespaces:
            argv = ["unshare", *namespaces, "--", "/bin/sh", "-c",
                    'hostname box 2>/dev/null; exec setpriv --reuid=%d --regid=%d --clear-groups'
                    ' "$@"' % (NOBODY, NOBODY), "sh", *argv]
            as_nobody = False
        else:
            as_nobody = True

        def child_setup():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            if as_nobody:
                os.setgroups([])
                os.setgid(NOBODY)
                os.setuid(NOBODY)

        self.process = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave,
                                        cwd=cwd or home, env=env, preexec_fn=child_setup)
        os.close(slave)
        self.master = master
        self.screen = LiveScreen(master)
        self.stream = pyte.ByteStream(self.screen)

    def read(self, quiet=0.3, limit=8.0):
        """Reads until the program has been quiet for a while."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], quiet)
            if not ready:
                return
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.output.extend(data)
            try:
                self.stream.feed(data)
            except Exception:
                pass

    def text(self):
        return "\n".join(self.screen.display)

    def wait_for(self, needle, limit=10.0):
        end = time.monotonic() + limit
        while needle not in self.text() and time.monotonic() < end:
            self.read(quiet=0.1, limit=0.5)
        self.read()

    def send(self, keys, quiet=0.3, limit=8.0):
        os.write(self.master, keys.encode() if isinstance(keys, str) else keys)
        self.read(quiet, limit)

    def snapshot(self, suffix=None):
        self.snapshots += 1
        name = self.name if suffix is None else "%s-%s" % (self.name, suffix)
        self.corpus.add(name, bytes(self.output))

    def close(self):
        if self.master is None:
            return
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except OSError:
            pass
        self.process.wait()
        os.close(self.master)
        self.master = None


class Capture:
    def __init__(self, scratch, corpus):
        self.scratch = scratch
        self.corpus = corpus
        self.home = os.path.join(scratch, SCRATCH_HOME)

    def session(self, name, argv, **kwargs):
        return Session(self.corpus, name, argv, self.home, **kwargs)

    def shell(self, name, script, **kwargs):
        """A shell script's output, whole."""
        session = self.session(name, ["/bin/bash", "--norc", "--noprofile", "-c", script], **kwargs)
        session.read(limit=15)
        try:
            session.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            pass  # what it wrote so far is the stream
        session.read(quiet=0.1, limit=1)
        session.snapshot()
        session.close()


# vttest: every menu entry but the keyboard test and the parameters, a fresh vttest for each,
# one stream per screen it stops at; entries that open a menu are followed into it.
VTTEST_SKIPPED = {(5,), (12,)}
MENU = re.compile(r"Enter choice number \(0 - (\d+)\)")


def vttest(capture, path=(), depth=3, budget=None):
    budget = budget if budget is not None else [260]
    name = "vttest-" + ".".join(map(str, path)) if path else "vttest-menu"
    session = capture.session(name, ["vttest"])
    session.read()
    for choice in path:
        session.send("%d\r" % choice)
    menu = MENU.search(session.text())
    if menu and len(path) < depth:
        # The main menu, or an entry that opened one: a stream of the menu, then each entry
        # in a vttest of its own.
        session.snapshot("menu" if path else None)
        session.close()
        for entry in range(1, int(menu.group(1)) + 1):
            if path + (entry,) not in VTTEST_SKIPPED:
                vttest(capture, path + (entry,), depth, budget)
        return
    for screen in range(1, 31):
        if MENU.search(session.text()) or session.process.poll() is not None or budget[0] <= 0:
            break
        budget[0] -= 1
        session.snapshot("%02d" % screen)
        before = len(session.output)
        session.send("\r", limit=12)
        if len(session.output) - before < 16:
            break  # no new screen: the test waits for something else than RETURN
    session.close()


def prepare_home(home):
    """A home with files that ls, vim, less and mc can show: the same on every machine."""
    os.makedirs(home)
    os.makedirs(os.path.join(home, "projects", "demo"))
    os.makedirs(os.path.join(home, "music"))
    with open(os.path.join(home, "notes.txt"), "w") as out:
        for i in range(1, 121):
            out.write("Line %3d: the quick brown fox jumps over the lazy dog %s\n"
                      % (i, "." * (i % 17)))
    with open(os.path.join(home, "projects", "demo", "main.c"), "w") as out:
        out.write('#include <stdio.h>\n\n/* Prints a greeting. */\nint main(void)\n{\n'
                  '    for (int i = 0; i < 3; ++i)\n        printf("hello %d\\n", i);\n'
                  '    return 0;\n}\n')
    with open(os.path.join(home, "unicode.txt"), "w", encoding="utf-8") as out:
        out.write("Latin: café naïve Ærøskøbing\nGreek: αβγδε ΑΒΓΔΕ\n"
                  "Wide: 日本語のテキスト 한국어 中文\nCombining: e\u0301 o\u0302\u0301 a\u0308\u0304\n"
                  "Emoji: \U0001f600 \U0001f44d\U0001f3fd \u2764\ufe0f\n"
                  "Box: ┌─┬─┐ │ │ │ └─┴─┘ ▀▄█▌▐░▒▓\nMath: ≤ ≥ ≠ ∑ ∫ √ ∞\n"
                  "Tab:\tone\ttwo\tthree\n")
    script = os.path.join(home, "run.sh")
    with open(script, "w") as out:
        out.write("#!/bin/sh\necho run\n")
    os.chmod(script, 0o755)
    os.symlink("notes.txt", os.path.join(home, "link-to-notes"))
    os.symlink("missing", os.path.join(home, "broken-link"))
    with open(os.path.join(home, "archive.tar.gz"), "wb") as out:
        out.write(b"\x1f\x8b")
    with open(os.path.join(home, "music", "song.ogg"), "wb") as out:
        out.write(b"OggS")
    stamp = time.mktime((2024, 5, 6, 7, 8, 0, 0, 0, 0))
    for folder, dirs, files in os.walk(home):
        for entry in dirs + files:
            os.utime(os.path.join(folder, entry), (stamp, stamp), follow_symlinks=False)
    subprocess.run(["chown", "-R", "-h", "%d:%d" % (NOBODY, NOBODY), os.path.dirname(home)],
                   check=True)


# Terminal capabilities by name, each in a stream of its own on a screen full of text, so what
# it moves, erases or inserts shows.
FILL = ('for i in $(seq 1 30); do printf "row %02d abcdefghijklmnopqrstuvwxyz0123456789'
        ' ABCDEFGHIJKLMNOPQRSTUVWXYZ\\n" $i; done; ')
TPUT = {
    "cup": "tput cup 5 10; printf X; tput cup 23 79; printf Y; tput cup 0 0; printf Z",
    "cursor-relative": "tput cup 10 40; tput cuu 3; printf U; tput cud 5; printf D; tput cub 20;"
                       " printf L; tput cuf 10; printf R; tput cuu1; printf u; tput cub1; printf b",
    "hpa-vpa": "tput hpa 70; printf H; tput vpa 3; printf V",
    "home-clear": "tput home; printf home; tput clear; printf cleared",
    "el-el1": "tput cup 4 20; tput el; tput cup 6 20; tput el1; tput cup 8 0",
    "ed": "tput cup 12 30; tput ed",
    "ech": "tput cup 3 5; tput ech 10; tput cup 20 75; tput ech 20",
    "ich-dch": "tput cup 2 10; tput ich 5; tput cup 3 10; tput dch 7; tput cup 4 75; tput ich 10;"
               " tput cup 5 0; tput dch 100",
    "il-dl": "tput cup 5 0; tput il 3; tput cup 15 0; tput dl 2; tput cup 22 0",
    "scroll-region": "tput csr 5 15; tput cup 15 0; printf 'a\\nb\\nc\\nd'; tput cup 5 0; tput ri;"
                     " tput ri; printf top; tput csr 0 23; tput cup 23 0",
    "scroll-region-il-dl": "tput csr 4 12; tput cup 6 0; tput il 2; tput cup 8 0; tput dl 3;"
                           " tput csr 0 23; tput cup 20 0",
    "scroll-region-three-rows": "tput csr 10 12; tput cup 11 0; tput il1; tput cup 10 0; tput dl1;"
                                " tput csr 0 23; tput cup 20 0",
    "ind-ri": "tput cup 23 0; tput ind; tput ind; printf bottom; tput cup 0 0; tput ri; printf top",
    "indn-rin": "tput indn 3; tput rin 2; tput cup 10 0",
    "save-restore": "tput cup 7 7; tput sc; tput cup 20 60; printf far; tput rc; printf back",
    "tabs": "tput clear; printf 'a\\tb\\tc\\td\\te\\tf\\tg\\th\\ti\\tj\\tk\\n'; printf "
            "'1234567890\\r\\t\\t|\\n'; tput cup 5 3; tput hts; tput cup 6 0;"
            " printf '\\tafter-hts';"
            " tput cup 7 0; tput tbc; printf '\\tafter-tbc\\n'",
    "backtab": "tput cup 3 45; tput cbt; printf B; tput cup 4 79; tput cbt; tput cbt; printf C",
    "wrap": "tput clear; printf '%0100d' 0; printf '\\n'; printf '%080d' 0; printf 'next\\n';"
            " printf '%080d\\n' 0; printf after",
    "no-autowrap": "tput clear; tput rmam; printf '%0100d' 0; printf '\\n'; tput smam;"
                   " printf '%0100d' 1",
    "pending-wrap-cr": "tput clear; printf '%080d' 0; printf '\\rX'; tput cup 3 0; printf "
                       "'%080d' 0; tput el; printf Y",
    "insert-mode": "tput cup 4 10; tput smir; printf INSERTED; tput rmir; tput cup 6 70; tput smir;"
                   " printf 0123456789; tput rmir",
    "repeat": "tput clear; printf 'x'; tput rep = 20; printf '\\n'; printf 'ab'; tput rep - 100",
    "attributes": "tput clear; tput bold; printf bold; tput sgr0; tput dim; printf ' dim';"
                  " tput sgr0; tput smul; printf ' under'; tput rmul; tput rev;"
                  " printf ' reverse'; tput sgr0; tput blink; printf ' blink'; tput sgr0;"
                  " tput invis; printf ' hidden'; tput sgr0; tput sitm; printf ' italic';"
                  " tput ritm; tput smso; printf ' standout'; tput rmso",
    "colours": "tput clear; for c in 0 1 2 3 4 5 6 7 8 15 16 88 196 231 232 255; do tput setaf $c;"
               " printf '%4d' $c; tput setab $c; printf '  '; tput sgr0; done; printf '\\n';"
               " printf '\\e[38;2;255;100;0mtruecolour\\e[48:2::0:0:255m colon\\e[0m\\n'",
    "line-drawing": "tput clear; tput smacs; printf 'lqqqqwqqqqk\\nx    x    x\\ntqqqqnqqqqu\\n"
                    "x    x    x\\nmqqqqvqqqqj\\n'; printf '`afgjklmnopqrstuvwxyz{|}~\\n';"
                    " tput rmacs;"
                    " printf 'back to ascii\\n'",
    "shift-out": "tput clear; printf '\\e)0ab\\016lqk\\017cd\\n'; printf '\\e(0lqk\\e(B done\\n'",
    "alternate-screen": "printf 'primary text'; tput smcup; tput clear; printf 'alternate text';"
                        " tput rmcup; printf ' and back'",
    "alternate-screen-1047": "printf primary; printf '\\e[?1047h'; printf alternate; "
                             "printf '\\e[?1047l'; printf ' back'",
    "alternate-screen-47": "printf primary; printf '\\e[?47h'; printf alternate; printf '\\e[?47l';"
                           " printf ' back'",
    "cursor-visibility": "tput civis; printf hidden; tput cnorm; printf ' shown'; tput cvvis",
    "flash": "tput flash; printf flashed",
    "decaln": "printf '\\e#8'; tput cup 10 10; printf ' aligned '",
    "origin-mode": "tput csr 5 10; printf '\\e[?6h'; printf '\\e[1;1Horigin';"
                   " printf '\\e[20;5Hclamped';"
                   " printf '\\e[?6l'; tput csr 0 23; printf '\\e[1;1Hhome'",
    "nel-and-index": "tput cup 3 10; printf '\\eEnel'; printf '\\eDindex'; printf '\\eMreverse'",
    "erase-variants": "tput cup 5 40; printf '\\e[1J'; tput cup 15 40; printf '\\e[0K\\e[1K';"
                      " tput cup 18 0; printf '\\e[2K'",
    "erase-display-2": "printf '\\e[2J'; printf 'after clear'",
    "erase-display-3": "printf '\\e[3J'; printf 'scrollback gone'",
    "bell-and-backspace": "tput clear; printf 'abc\\bX\\a\\b\\b\\bY\\n'; printf 'tab\\t\\bZ'",
    "cr-lf-vt-ff": "tput clear; printf 'one\\ntwo\\rTW\\vvertical\\fformfeed'",
    "large-moves": "printf '\\e[999;999Hcorner'; printf '\\e[999Aup'; printf '\\e[999Dleft';"
                   " printf '\\e[0;0Hzero'",
    "scroll-up-down-csi": "printf '\\e[3S'; printf '\\e[2T'; tput cup 10 0",
    "delete-beyond": "tput cup 22 0; printf '\\e[50M'; printf '\\e[50L'; tput cup 0 0",
    "title-and-hyperlink": "printf '\\e]0;a title\\a\\e]2;another\\e\\\\'; tput clear; printf "
                           "'\\e]8;;http://example.com/\\e\\\\link text\\e]8;;\\e\\\\ after\\n'",
    "palette": "tput clear; printf '\\e]4;1;rgb:ff/00/00\\a\\e[31mred\\e[0m\\e]104\\a\\n'",
    "cursor-shape": "printf '\\e[2 q\\e[5 q\\e[0 q'; printf shapes",
    "soft-and-hard-reset": "tput cup 10 10; printf '\\e[!p'; printf soft; tput cup 12 0;"
                           " printf '\\ec';"
                           " printf hard",
    "c1-in-utf8": "tput clear; printf 'It\\302\\222s\\n'; printf '\\e[4h\\302\\230a\\e[4l\\n';"
                  " printf 'x\\302\\2331my\\n'",
    "invalid-utf8": "tput clear;"
                    " printf 'a\\300\\257b\\355\\240\\200c\\364\\220\\200\\200d\\342\\202e\\n'",
    "many-parameters": "tput clear;"
                       " printf '\\e[0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16mX\\e[0m\\n';"
                       " printf '\\e[99999999999Cfar\\n'; printf '\\eP$q\"p\\e\\\\after\\n'; printf"
                       " '\\e[bnothing-repeated\\n'",
    "wide-characters": "tput clear; printf '日本語テキスト\\n'; printf '%079d' 0; printf '日x\\n';"
                       " tput rmam; printf '%079d' 0; printf '本y'; tput smam; printf '\\n';"
                       " printf 'abc日本def'; tput cup 2 4; printf Z",
    "combining": "tput clear; printf 'e\\314\\201 o\\314\\202\\314\\201 a\\314\\210\\314\\204\\n';"
                 " printf '%079d' 0; printf 'e\\314\\201\\n'",
    "unicode-file": "tput clear; cat unicode.txt",
    "long-scroll": "seq 1 500",
    "long-lines": "tput clear; for i in 1 2 3 4 5; do printf '%0250d\\n' $i; done",
    "dsr-and-da": "printf '\\e[6n\\e[c\\e[5n'; sleep 0.2; printf '\\rqueried\\n'",
}
for name, body in list(TPUT.items()):
    if not body.startswith(("seq", "tput clear", "printf '\\e[2J", "printf primary")):
        TPUT[name] = FILL + body


def programs(capture):
    capture.shell("ls-color", "ls --color=always -F")
    capture.shell("ls-color-long", "ls --color=always -l -g -G --time-style=+%Y-%m-%d")
    capture.shell("ls-color-single-column", "ls --color=always -1a")
    capture.shell("grep-color", "grep --color=always -n -e fox -e 'Line  1' notes.txt | head -40")
    capture.shell("cat-notes", "cat notes.txt")
    capture.shell("column-table", "printf 'name size kind\\nnotes.txt 9000 text\\nrun.sh 20 "
                                   "script\\n' | column -t")
    capture.shell("diff-color", "mkdir -p .diff; cp notes.txt .diff/a; sed 's/fox/cat/;3d'"
                                " notes.txt > .diff/b; cd .diff; diff --color=always -u a b |"
                                " head -30")

    git_env = {"GIT_CONFIG_NOSYSTEM": "1", "GIT_PAGER": "cat", "GIT_AUTHOR_NAME": "A",
               "GIT_AUTHOR_EMAIL": "a@example.com", "GIT_COMMITTER_NAME": "A",
               "GIT_COMMITTER_EMAIL": "a@example.com", "GIT_AUTHOR_DATE": "2024-05-06T07:08:00",
               "GIT_COMMITTER_DATE": "2024-05-06T07:08:00"}
    capture.shell("git-diff", "cd projects/demo && git -c init.defaultBranch=main init -q . &&"
                              " git add . && git commit -qm first && sed -i 's/hello/goodbye/'"
                              " main.c && git -c color.ui=always diff", extra_env=git_env)
    capture.shell("git-log", "cd projects/demo && git -c color.ui=always log --stat"
                             " --date=short", extra_env=git_env)

    for name, body in TPUT.items():
        capture.shell("tput-" + name, body)

    # An interactive shell: typing, completion, history, a cleared screen.
    shell = capture.session("bash", ["/bin/bash", "--norc", "--noprofile", "-i"])
    shell.read()
    shell.send("echo hello world\r")
    shell.send("ls --color=auto\r")
    shell.snapshot("commands")
    shell.send("cat not")
    shell.send("\t")
    shell.snapshot("completion")
    shell.send("\r")
    shell.send("\x0c")
    shell.snapshot("cleared")
    shell.send("printf 'partial line'\r")
    shell.send("\x1b[A")
    shell.snapshot("history")
    shell.close()

    vim = capture.session("vim", ["vim", "-N", "-u", "NONE", "-i", "NONE", "-n",
                                  "--cmd", "set t_u7=", "notes.txt"])
    vim.wait_for("notes.txt")
    vim.snapshot("open")
    vim.send("50G")
    vim.snapshot("line-50")
    vim.send(":set number\r")
    vim.snapshot("numbers")
    vim.send("/brown\r")
    vim.snapshot("search")
    vim.send("ggOnew text at the top\x1b")
    vim.snapshot("insert")
    vim.send("\x16jjj$")
    vim.snapshot("visual-block")
    vim.send("\x1b:split\r")
    vim.snapshot("split")
    vim.send(":vsplit unicode.txt\r")
    vim.snapshot("vsplit-unicode")
    vim.send(":only\r:e projects/demo/main.c\r:syntax on\r")
    vim.snapshot("syntax")
    vim.send(":set list\r")
    vim.snapshot("list")
    vim.send(":q!\r")
    vim.snapshot("quit")
    vim.close()

    less = capture.session("less", ["less", "notes.txt"])
    less.wait_for("Line")
    less.snapshot("open")
    less.send(" ")
    less.snapshot("page")
    less.send("/lazy dog \\.\\.\\.\\.\r")
    less.snapshot("search")
    less.send("G")
    less.snapshot("end")
    less.send("h")
    less.snapshot("help")
    less.send("q")
    less.send("q")
    less.snapshot("quit")
    less.close()

    man = capture.session("man", ["man", "ls"], extra_env={"MANPAGER": "less", "MANWIDTH": "80"})
    man.wait_for("LS(1)", limit=20)
    man.snapshot("open")
    man.send("  ")
    man.snapshot("page")
    man.close()

    nano = capture.session("nano", ["nano", "--ignorercfiles", "notes.txt"])
    nano.wait_for("notes.txt")
    nano.snapshot("open")
    nano.send("typed here ")
    nano.send("\x17fox\r")
    nano.snapshot("search")
    nano.send("\x07")
    nano.snapshot("help")
    nano.close()

    htop = capture.session("htop", ["htop", "-d", "10"],
                           namespaces=("--pid", "--fork", "--mount-proc", "--uts"))
    htop.read(limit=3)
    time.sleep(1.2)
    htop.read()
    htop.snapshot("start")
    htop.send("t")
    htop.snapshot("tree")
    htop.send("\x1bOP")
    htop.snapshot("help")
    htop.close()

    top = capture.session("top", ["top", "-d", "10"],
                          namespaces=("--pid", "--fork", "--mount-proc", "--uts"))
    top.read(limit=3)
    top.snapshot("start")
    top.close()

    mc = capture.session("mc", ["mc", "--nosubshell", "--nocolor"],
                         namespaces=("--uts",), extra_env={"MC_SKIN": "default"})
    mc.wait_for("Quit", limit=15)
    mc.snapshot("start")
    mc.send("\x1b[B\x1b[B")
    mc.snapshot("moved")
    mc.send("\t")
    mc.snapshot("other-panel")
    mc.send("\x1bOR")
    mc.snapshot("view-menu")
    mc.close()

    mc = capture.session("mc-colour", ["mc", "--nosubshell"], namespaces=("--uts",))
    mc.wait_for("Quit", limit=15)
    mc.snapshot("start")
    mc.send("\x1b1")
    mc.snapshot("help")
    mc.close()

    for name, argv in {
        "dialog-msgbox": ["dialog", "--msgbox", "A message with several words to wrap inside the"
                          " box that dialog draws", "10", "40"],
        "dialog-menu": ["dialog", "--menu", "Pick one", "15", "50", "5", "1", "First",
                        "2", "Second", "3", "Third"],
        "dialog-checklist": ["dialog", "--checklist", "Pick some", "15", "50", "5", "a",
                             "Apples", "on", "b", "Bananas", "off"],
        "dialog-gauge": ["sh", "-c", "echo 42 | dialog --gauge 'Working' 8 50 0"],
    }.items():
        box = capture.session(name, argv)
        box.read(limit=4)
        box.snapshot()
        box.send("\x1b[B")
        box.snapshot("moved")
        box.close()

    curses = capture.session("python-curses", ["/usr/bin/python3", "-c", CURSES_DEMO])
    curses.wait_for("done")
    curses.snapshot()
    curses.close()


CURSES_DEMO = r'''
import curses
def main(screen):
    curses.start_color()
    curses.use_default_colors()
    for i in range(1, 8):
        curses.init_pair(i, i, -1)
    screen.border()
    screen.addstr(1, 2, "curses demo", curses.A_BOLD)
    for i in range(1, 8):
        screen.addstr(2 + i, 4, "colour pair %d" % i, curses.color_pair(i))
    win = curses.newwin(8, 30, 5, 40)
    win.box()
    win.addstr(1, 1, "a window")
    win.hline(3, 1, curses.ACS_HLINE, 28)
    win.addstr(4, 1, "\u00e9\u00e8 \u65e5\u672c")
    win.refresh()
    screen.scrollok(True)
    screen.setscrreg(12, 18)
    for i in range(12):
        screen.addstr(18, 2, "scrolled line %d" % i)
        screen.scroll(1)
    screen.setscrreg(0, 23)
    screen.addstr(21, 2, "done")
    screen.refresh()
    screen.getch()
curses.wrapper(main)
'''


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default=CORPUS)
    parser.add_argument("--only", choices=["vttest", "programs"])
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="corpus-")
    os.chmod(scratch, 0o755)
    corpus = Corpus(scratch)
    capture = Capture(scratch, corpus)
    try:
        prepare_home(capture.home)
        if args.only != "programs":
            vttest(capture)
        if args.only != "vttest":
            programs(capture)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    corpus.write(args.output)
    for failure in corpus.failed:
        print("left out:", failure, file=sys.stderr)
    print("%d streams in %s" % (len(corpus.streams), os.path.relpath(args.output)))


if __name__ == "__main__":
    main()
