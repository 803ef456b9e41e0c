#!/usr/bin/env python3
"""The host on a real X server under a window manager: an Xvfb and openbox of the test's own,
the host on the xcb platform, keys and clicks through XTest (xdotool), the window manager's
close. Usage: desktop.py HOST PTYPROBE CASE, CASE one of the cases below.

Exits 77, with the reason on stdout, where no X server with a window manager can start here: it
is skipped, never passed. Every host must end by itself with the status it should have, never
by a signal; under AddressSanitizer (ASAN_OPTIONS log_path) a report the host wrote fails its
case too, and stays where scripts/test collects the reports."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "bench", "terminal"))

SKIP = 77
# Bounds on waits for a condition, never the time anything is expected to take: a sanitized
# build on a busy machine is slow.
START_BOUND = 60
STATE_BOUND = 20
STREAM = "i=0; while :; do i=$((i+1)); echo \"line $i of a program that keeps writing\"; done"
# The same, with the count of lines written in a file every thousand lines.
STREAM_COUNTING = ("i=0; while :; do i=$((i+1)); echo \"line $i of a program that keeps writing\"; "
                   "case $i in *000) echo $i > %s;; esac; done")

WM_STATE_NORMAL, WM_STATE_ICONIC = 1, 3


class Desktop:
    """An Xvfb of its own with openbox managing it."""

    def __init__(self, scratch):
        import terminalbench
        import xwindows
        from Xlib import X
        self.X = X
        self.server = xwindows.XServer(None, "1280x1024x24")
        self.home, self.env = terminalbench.fresh_home(scratch, self.server.display)
        # A session bus, as a desktop has: without one the toolkit's D-Bus connection looks for
        # a bus to launch, and the D-Bus library leaks where it finds none.
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    env=self.env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True)
        address = self.bus.stdout.readline().strip()
        if not address:
            self.stop()
            raise RuntimeError("the session bus did not start (status %s)" % self.bus.poll())
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.openbox = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.connection = xwindows.connect(self.server.display)
        owner = self.connection.intern_atom("WM_S0")
        deadline = time.monotonic() + START_BOUND
        while self.connection.get_selection_owner(owner) == X.NONE:
            if self.openbox.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("openbox did not take the screen (status %s)"
                                   % self.openbox.poll())
            time.sleep(0.02)
        self.atoms = {name: self.connection.intern_atom(name) for name in
                      ("WM_STATE", "_NET_WM_PID", "_NET_CLOSE_WINDOW", "WM_PROTOCOLS",
                       "_NET_WM_PING")}
        # The answers to pings come to the root window (with one of these masks, by the
        # toolkit's version).
        self.connection.screen().root.change_attributes(
            event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
        self.pings = 0
        # Sanitizer reports, and what the host runs, pass on to the host.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.env["QT_QPA_PLATFORM"] = "xcb"
        # Marks every process started here, hosts and what they run, for the end.
        self.mark = "MOUSEACTIONS_DESKTOP_TEST=" + scratch
        self.env["MOUSEACTIONS_DESKTOP_TEST"] = scratch

    def stop(self):
        if hasattr(self, "mark"):
            self.end_leftovers()
        if hasattr(self, "connection"):
            self.connection.close()
        for process in (getattr(self, "openbox", None), self.bus):
            if process is None:
                continue
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
        self.bus.stdout.close()
        self.server.stop()

    def end_leftovers(self):
        """Kills what a failed case left running: a host that did not end, a program that
        escaped its hang-up."""
        mark = self.mark.encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if mark in f.read().split(b"\0"):
                        os.kill(int(entry), signal.SIGKILL)
            except OSError:
                continue

    def property(self, window, name):
        from Xlib.error import XError
        try:
            value = window.get_full_property(self.atoms[name], self.X.AnyPropertyType)
        except XError:
            return None
        return value.value[0] if value is not None and len(value.value) else None

    def clients_of(self, pid):
        """The windows with that _NET_WM_PID the window manager manages (it set WM_STATE)."""
        from Xlib.error import XError
        found = []
        try:
            frames = self.connection.screen().root.query_tree().children
        except XError:
            return found
        for frame in frames:
            try:
                candidates = [frame] + list(frame.query_tree().children)
            except XError:
                continue
            for window in candidates:
                if (self.property(window, "_NET_WM_PID") == pid
                        and self.property(window, "WM_STATE") is not None):
                    found.append(window)
        return found

    def client_of(self, pid):
        """The first window of clients_of(pid), or None."""
        clients = self.clients_of(pid)
        return clients[0] if clients else None

    def state(self, window):
        """(WM_STATE, viewable) of a managed window."""
        from Xlib.error import XError
        try:
            viewable = window.get_attributes().map_state == self.X.IsViewable
        except XError:
            viewable = False
        return self.property(window, "WM_STATE"), viewable

    def close(self, window):
        """The window manager's close, as a pager or `wmctrl -c` asks for it: openbox sends the
        window WM_DELETE_WINDOW."""
        from Xlib import protocol
        root = self.connection.screen().root
        event = protocol.event.ClientMessage(window=window,
                                             client_type=self.atoms["_NET_CLOSE_WINDOW"],
                                             data=(32, [0, 2, 0, 0, 0]))
        root.send_event(event, event_mask=self.X.SubstructureRedirectMask
                        | self.X.SubstructureNotifyMask)
        self.connection.flush()

    def ping(self, window, host):
        """Returns once the host answered a _NET_WM_PING sent now: it has taken every event
        the window had before."""
        from Xlib import protocol
        self.pings += 1
        token = 0x5000000 + self.pings
        event = protocol.event.ClientMessage(window=window, client_type=self.atoms["WM_PROTOCOLS"],
                                             data=(32, [self.atoms["_NET_WM_PING"], token,
                                                        window.id, 0, 0]))
        window.send_event(event)
        self.connection.flush()

        def answered():
            while self.connection.pending_events():
                got = self.connection.next_event()
                if (got.type == self.X.ClientMessage
                        and got.client_type == self.atoms["WM_PROTOCOLS"]
                        and list(got.data[1][:2]) == [self.atoms["_NET_WM_PING"], token]):
                    return True
            return False
        wait_for(answered, "the host answers a ping", host=host)

    def xdotool(self, *arguments):
        subprocess.run(["xdotool"] + [str(a) for a in arguments], env=self.env, check=True,
                       timeout=STATE_BOUND, stdout=subprocess.DEVNULL)


def wait_for(condition, what, bound=STATE_BOUND, host=None):
    """condition()'s first true value, polled until bound seconds passed; fails with what, or
    with how the host ended when it ended first."""
    deadline = time.monotonic() + bound
    while True:
        value = condition()
        if value:
            return value
        if host is not None and not host.alive():
            raise AssertionError("the host ended while waiting (%s): %s"
                                 % (what, host.problem() or "status 0"))
        if time.monotonic() > deadline:
            raise AssertionError("not within %d s: %s" % (bound, what))
        time.sleep(0.02)


class Host:
    """One mouseactions-host run under the desktop, with its own settings file."""

    def __init__(self, desktop, scratch, *arguments, settings=None, env=None):
        self.desktop = desktop
        folder = tempfile.mkdtemp(prefix="host-", dir=scratch)
        self.output = open(os.path.join(folder, "output"), "w+b")
        settings_file = os.path.join(folder, "settings.xml")
        if settings is not None:
            with open(settings_file, "w") as f:
                f.write(settings)
        self.argv = [HOST, "--settings", settings_file] + list(arguments)
        self.process = subprocess.Popen(self.argv, env=env or desktop.env, stdin=subprocess.DEVNULL,
                                        stdout=self.output, stderr=subprocess.STDOUT,
                                        start_new_session=True)

    def alive(self):
        return self.process.poll() is None

    def window(self):
        """The host's window once the window manager shows it."""
        def shown():
            window = self.desktop.client_of(self.process.pid)
            return window if window and self.desktop.state(window) == (WM_STATE_NORMAL, True) \
                else None
        return wait_for(shown, "the window is shown", START_BOUND, self)

    def problem(self, expected=0, bound=START_BOUND):
        """None when the host ends with status expected within bound seconds and the sanitizers
        reported nothing for it; else what went wrong."""
        try:
            status = self.process.wait(bound)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return "still running after %d s" % bound
        self.output.seek(0)
        tail = self.output.read()[-1500:].decode(errors="replace")
        self.output.close()
        reason = None
        if status < 0:
            reason = "ended by signal %d" % -status
        elif status != expected:
            reason = "exit status %d" % status
        report = sanitizer_report(self.process.pid)
        if report:
            reason = (reason + "; " if reason else "") + "sanitizer report " + report
        if reason is None:
            return None
        return "%s: %s\n%s" % (" ".join(self.argv[3:]), reason, tail)


def probe_record(path):
    """The bytes ptyprobe has recorded in path so far, or none while it has not written them."""
    try:
        with open(path) as f:
            return bytes.fromhex(f.read())
    except (OSError, ValueError):
        return b""


def sanitizer_report(pid):
    """The file AddressSanitizer wrote for process pid, where ASAN_OPTIONS sends reports to
    files; None when there is none."""
    match = re.search(r"(?:^|:)log_path=([^:]+)", os.environ.get("ASAN_OPTIONS", ""))
    if not match:
        return None
    path = "%s.%d" % (match.group(1), pid)
    return path if os.path.exists(path) else None


class DesktopTest(unittest.TestCase):
    desktop = None

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="desktop-", dir=SCRATCH)

    def host(self, *arguments, settings=None, env=None):
        return Host(self.desktop, self.scratch, *arguments, settings=settings, env=env)

    def rows(self, window):
        """The pixels of the window's upper half below its menu bar, where the output scrolls;
        None while they cannot be read."""
        import xwindows
        shot = xwindows.pixels(window)
        if shot is None:
            return None
        width, height, data = shot
        stride = len(data) // height
        top, bottom = min(40, height // 4), height // 2
        return width, bottom - top, data[top * stride:bottom * stride]

    def drawing(self, host, window, what):
        """Fails unless the rows of output change, again and again, while the program writes:
        the view draws the output itself, not only when the window is exposed."""
        last = wait_for(lambda: self.rows(window), what + ": the window can be read", host=host)
        for change in range(3):
            last = wait_for(lambda: (lambda now: now if now and now != last else None)(
                self.rows(window)), "%s: the window draws the output (%d)" % (what, change + 1),
                host=host)

    def test_starts(self):
        """Many starts of short programs, several at a time: none may end by a signal."""
        runs = [("-e", "true")] * 100 + [("-e", "sh", "-c", "sleep 0.4")] * 60

        def run(arguments):
            return self.host(*arguments).problem()
        with ThreadPoolExecutor(4) as pool:
            problems = [p for p in pool.map(run, runs) if p]
        if problems:
            self.fail("%d of %d starts went wrong, the first:\n%s"
                      % (len(problems), len(runs), "".join(problems[:3])))

    def test_window_states(self):
        """Mapped, resized, moved, minimised and restored while the output streams; the host
        still draws afterwards and ends with the window manager's close. The host takes each
        state (it answers a ping sent after it) before the next; minimised, the program's output
        goes on for a while."""
        count = os.path.join(self.scratch, "count")
        host = self.host("-e", "sh", "-c", STREAM_COUNTING % count)
        window = host.window()
        self.drawing(host, window, "at the start")
        desktop = self.desktop
        root = desktop.connection.screen().root

        def written():
            try:
                with open(count) as f:
                    return int(f.read() or 0)
            except (OSError, ValueError):
                return 0
        for width, height, x, y in ((500, 300, 40, 30), (1000, 700, 200, 150), (320, 200, 0, 0)):
            before = window.get_geometry()
            desktop.xdotool("windowsize", window.id, width, height)
            wait_for(lambda: (lambda now: (now.width, now.height) != (before.width, before.height))(
                window.get_geometry()), "resized to %dx%d" % (width, height), host=host)
            desktop.ping(window, host)
            placed = window.translate_coords(root, 0, 0)
            desktop.xdotool("windowmove", window.id, x, y)
            wait_for(lambda: window.translate_coords(root, 0, 0) != placed,
                     "moved to %d,%d" % (x, y), host=host)
            desktop.ping(window, host)
            desktop.xdotool("windowminimize", window.id)
            wait_for(lambda: desktop.state(window) == (WM_STATE_ICONIC, False), "minimised",
                     host=host)
            desktop.ping(window, host)
            lines = written()
            wait_for(lambda: written() >= lines + 20000, "output while minimised", host=host)
            desktop.xdotool("windowactivate", window.id)
            wait_for(lambda: desktop.state(window) == (WM_STATE_NORMAL, True), "restored",
                     host=host)
            self.drawing(host, window, "after %dx%d, minimised and restored" % (width, height))
        desktop.close(window)
        self.assertIsNone(host.problem(bound=STATE_BOUND))

    def test_input(self):
        """Keys and clicks through XTest reach the program: typed text, Return and Control+C
        in the probe's raw mode, and a click at two places as mouse reports of two cells."""
        record = os.path.join(self.scratch, "probe")
        host = self.host("-e", PTYPROBE, record, "mouse")
        window = host.window()
        wait_for(lambda: os.path.exists(record + ".size"), "the probe is ready", host=host)
        desktop = self.desktop
        desktop.xdotool("windowactivate", "--sync", window.id)
        desktop.xdotool("type", "--delay", 10, "typed on a desktop")
        desktop.xdotool("key", "Return", "ctrl+c")
        geometry = window.get_geometry()
        for x in (geometry.width // 5, geometry.width // 2):
            desktop.xdotool("mousemove", "--window", window.id, x, geometry.height // 2,
                            "click", 1)

        def received():
            return probe_record(record)
        press = re.compile(rb"\x1b\[<0;(\d+);(\d+)M")
        wait_for(lambda: len(press.findall(received())) == 2, "two clicks reach the program",
                 host=host)
        got = received()
        self.assertTrue(got.startswith(b"typed on a desktop\r\x03"), got)
        (first_column, first_row), (second_column, second_row) = press.findall(got)
        self.assertEqual(first_row, second_row, got)
        self.assertGreater(int(second_column), int(first_column) + 5, got)
        desktop.close(window)
        self.assertIsNone(host.problem(bound=STATE_BOUND))

    def test_override_modifier(self):
        """With Control as the override modifier, a Control+click is the bindings' while the
        program has the mouse, and a Shift+click goes to the program."""
        record = os.path.join(self.scratch, "probe")
        settings = ('<?xml version="1.0" encoding="UTF-8"?><settings version="1">'
                    '<element name="Mouse actions host">'
                    '<element name="Override Modifier" value="2"/></element></settings>')
        host = self.host("-e", PTYPROBE, record, "mouse", settings=settings)
        window = host.window()
        wait_for(lambda: os.path.exists(record + ".size"), "the probe is ready", host=host)
        desktop = self.desktop
        desktop.xdotool("windowactivate", "--sync", window.id)
        geometry = window.get_geometry()
        desktop.xdotool("mousemove", "--window", window.id, geometry.width // 3,
                        geometry.height // 2)
        for key in ("ctrl", "shift"):
            desktop.xdotool("keydown", key, "click", 1, "keyup", key)

        def received():
            return probe_record(record)
        press = re.compile(rb"\x1b\[<(\d+);\d+;\d+M")
        wait_for(lambda: press.findall(received()), "the Shift+click reaches the program",
                 host=host)
        # The Control+click came first and sent nothing: the one press is Shift's (4).
        self.assertEqual(press.findall(received()), [b"4"], received())
        desktop.close(window)
        self.assertIsNone(host.problem(bound=STATE_BOUND))
    def test_links(self):
        """Control+click on a URL opens it in the browser ($BROWSER, a stand-in that records its
        argument); on a hyperlink whose text hides its target it asks first, and opens it once
        the user says Open."""
        opened = os.path.join(self.scratch, "opened")
        browser = os.path.join(self.scratch, "browser")
        with open(browser, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> %s\n" % opened)
        os.chmod(browser, 0o755)
        env = dict(self.desktop.env, BROWSER=browser)
        # Lines of one long URL each, or of one hyperlink each: the upper half shows nothing else.
        url = "https://example.com/desk/" + "a" * 275
        hidden = "\033]8;;https://evil.example/\007" + "click here " * 27 + "\033]8;;\007"
        desktop = self.desktop
        for line, target, asks in ((url, url, False), (hidden, "https://evil.example/", True)):
            with self.subTest(target=target):
                if os.path.exists(opened):
                    os.remove(opened)
                # line is printf's format: its escapes become the control sequences.
                host = self.host("-e", "sh", "-c", "for i in 1 2 3 4 5 6 7 8 9 10; do "
                                 "printf '%s\\n'; done; exec sleep 600" % line, env=env)
                window = host.window()
                self.drawing_once(host, window)
                desktop.xdotool("windowactivate", "--sync", window.id)
                geometry = window.get_geometry()
                desktop.xdotool("mousemove", "--window", window.id, geometry.width // 2,
                                geometry.height // 3, "keydown", "ctrl", "click", 1, "keyup", "ctrl")
                if asks:
                    # The question is a window of its own, of the host's process.
                    question = wait_for(lambda: [w for w in self.windows_of(host)
                                                 if w.id != window.id], "the question is shown",
                                        host=host)[0]
                    self.assertFalse(os.path.exists(opened), "opened before the answer")
                    desktop.xdotool("windowactivate", "--sync", question.id)
                    desktop.xdotool("key", "alt+o")
                got = wait_for(lambda: read(opened).strip(), "the browser is started", host=host)
                self.assertEqual(got, target)
                desktop.close(window)
                self.assertIsNone(host.problem(bound=STATE_BOUND))

    def drawing_once(self, host, window):
        wait_for(lambda: self.rows(window), "the window can be read", host=host)

    def windows_of(self, host):
        """The managed windows of the host's process."""
        return self.desktop.clients_of(host.process.pid)
        for frame in frames:
            try:
                candidates = [frame] + list(frame.query_tree().children)
            except XError:
                continue
            for window in candidates:
                if (self.desktop.property(window, "_NET_WM_PID") == host.process.pid
                        and self.desktop.property(window, "WM_STATE") is not None):
                    found.append(window)
        return found

    def test_triple_click(self):
        """A triple click through XTest selects a wrapped line whole, into the primary selection,
        which Shift+Insert then pastes to the program, its line break as Return."""
        record = os.path.join(self.scratch, "probe")
        # At 80 columns the line fills its last row: its line break is still part of it.
        length = 1200
        program = "printf '%%0%dd\\n' 7; exec \"$0\" \"$1\"" % length
        host = self.host("-e", "sh", "-c", program, PTYPROBE, record)
        window = host.window()
        wait_for(lambda: os.path.exists(record + ".size"), "the probe is ready", host=host)
        desktop = self.desktop
        desktop.xdotool("windowactivate", "--sync", window.id)
        geometry = window.get_geometry()
        desktop.xdotool("mousemove", "--window", window.id, geometry.width // 3,
                        geometry.height // 4, "click", "--repeat", 3, "--delay", 60, 1)
        desktop.xdotool("key", "shift+Insert")
        expected = b"0" * (length - 1) + b"7\r"

        def received():
            return probe_record(record)
        wait_for(lambda: received().endswith(b"\r"), "the line and its break pasted", host=host)
        self.assertEqual(received(), expected)
        desktop.close(window)
        self.assertIsNone(host.problem(bound=STATE_BOUND))

    def primary(self):
        """The text of the primary selection, "" when nobody holds it."""
        from Xlib import X, display
        connection = display.Display(self.desktop.env["DISPLAY"])
        try:
            window = connection.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
            target = connection.intern_atom("UTF8_STRING")
            into = connection.intern_atom("DESKTOP_TEST_PRIMARY")
            window.convert_selection(connection.intern_atom("PRIMARY"), target, into,
                                     X.CurrentTime)
            connection.flush()
            while True:
                event = connection.next_event()
                if event.type == X.SelectionNotify:
                    break
            if event.property == X.NONE:
                return ""
            value = window.get_full_property(into, X.AnyPropertyType)
            return value.value.decode("utf-8", "replace") if value else ""
        finally:
            connection.close()

    def test_paste_other_client(self):
        """A Middle click pastes another client's primary selection to the program: asked for
        as UTF-8 alone when the owner gives it (one request, no list of targets first); from
        an owner that offers only Latin-1 STRING, by the toolkit's clipboard."""
        from Xlib import X, Xatom, display
        from Xlib.protocol import event as xevent
        cases = [("UTF-8", "UTF8_STRING", "pasted \u00e9t\u00e9 words ", ["UTF8_STRING"]),
                 ("Latin-1 only", "STRING", "latin \u00e9t\u00e9 words ", None)]
        for name, offered, text, asked in cases:
            with self.subTest(name):
                record = os.path.join(self.scratch, "probe-" + offered)
                host = self.host("-e", PTYPROBE, record)
                window = host.window()
                wait_for(lambda: os.path.exists(record + ".size"), "the probe is ready",
                         host=host)
                owner = display.Display(self.desktop.env["DISPLAY"])
                try:
                    holder = owner.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
                    targets = owner.intern_atom("TARGETS")
                    given = owner.intern_atom(offered) if offered != "STRING" else Xatom.STRING
                    holder.set_selection_owner(Xatom.PRIMARY, X.CurrentTime)
                    owner.sync()
                    requests = []

                    def answer():
                        while owner.pending_events():
                            event = owner.next_event()
                            if event.type != X.SelectionRequest:
                                continue
                            requests.append(owner.get_atom_name(event.target))
                            into = event.property or event.target
                            if event.target == targets:
                                event.requestor.change_property(into, Xatom.ATOM, 32,
                                                                [targets, given])
                            elif event.target == given:
                                data = text.encode("utf-8" if offered != "STRING" else "latin-1")
                                event.requestor.change_property(into, given, 8, data)
                            else:
                                into = X.NONE
                            event.requestor.send_event(xevent.SelectionNotify(
                                time=event.time, requestor=event.requestor,
                                selection=event.selection, target=event.target,
                                property=into), event_mask=0)
                            owner.flush()

                    desktop = self.desktop
                    desktop.xdotool("windowactivate", "--sync", window.id)
                    geometry = window.get_geometry()
                    desktop.xdotool("mousemove", "--window", window.id, geometry.width // 3,
                                    geometry.height // 4, "click", 2)
                    expected = text.encode("utf-8")

                    def pasted():
                        answer()
                        return probe_record(record) == expected
                    wait_for(pasted, "the selection pasted", host=host)
                    if asked is not None:
                        self.assertEqual(requests, asked)
                finally:
                    owner.close()
                desktop.close(window)
                self.assertIsNone(host.problem(bound=STATE_BOUND))

    def test_find(self):
        """Edit > Find by its keys finds a word 9,000 lines up the scrollback and selects it
        into the primary selection; Escape closes the bar."""
        done = os.path.join(self.scratch, "written")
        host = self.host("-e", "sh", "-c", "echo the needle here; seq 1 9000; touch %s; exec cat"
                         % done)
        window = host.window()
        wait_for(lambda: os.path.exists(done), "the program wrote its lines", host=host)
        desktop = self.desktop
        desktop.xdotool("windowactivate", "--sync", window.id)
        desktop.xdotool("key", "ctrl+shift+f")
        desktop.xdotool("type", "--delay", 10, "NEEDLE")
        wait_for(lambda: self.primary() == "needle", "the match is the primary selection",
                 host=host)
        desktop.xdotool("key", "Escape")
        desktop.close(window)
        self.assertIsNone(host.problem(bound=STATE_BOUND))

    def test_output_after_help(self):
        """Once the help window was opened and closed, what the program prints still reaches
        the screen at once, without an expose. Nothing here opens a page (the PATH has no
        program to hand it to), so the settings dialog's Help opens the host's own window. No
        click depends on the font: the menu bar's first title (File) is at the window's top
        left corner, the arrow keys go on to Settings, and the rest are mnemonics (Mouse
        Actions..., the dialog's Help) and Escape."""
        nowhere = os.path.join(self.scratch, "no-programs")
        os.mkdir(nowhere)
        env = dict(self.desktop.env, PATH=nowhere)
        host = self.host("-e", "/bin/cat", env=env)
        window = host.window()
        self.drawing_once(host, window)
        desktop = self.desktop

        def others(count):
            found = [w for w in self.windows_of(host) if w.id != window.id]
            return found if len(found) == count else None
        desktop.xdotool("windowactivate", "--sync", window.id)
        # Alt and a letter are the terminal's program's, so the menu bar opens by a click.
        desktop.xdotool("mousemove", "--window", window.id, 8, 8, "click", 1)
        desktop.xdotool("key", "Right", "Right", "Right", "m")
        dialog = wait_for(lambda: others(1), "the settings dialog is shown", host=host)[0]
        desktop.xdotool("windowactivate", "--sync", dialog.id)
        desktop.xdotool("key", "alt+h")
        helper = wait_for(lambda: [w for w in others(2) or [] if w.id != dialog.id],
                          "the help window is shown", host=host)[0]
        desktop.xdotool("windowactivate", "--sync", helper.id)
        desktop.xdotool("key", "Escape")
        wait_for(lambda: others(1), "Escape closes the help window", host=host)
        desktop.xdotool("windowactivate", "--sync", dialog.id)
        desktop.xdotool("key", "Escape")
        wait_for(lambda: others(0) is not None or not self.windows_of(host),
                 "Escape closes the settings dialog", host=host)
        desktop.xdotool("windowactivate", "--sync", window.id)
        before = wait_for(lambda: self.rows(window), "the window can be read", host=host)
        # Echoed as typed, and printed again by cat at Return: text over more than a quarter
        # of the row, where the cursor alone (drawn anew as the focus comes back) is one cell.
        desktop.xdotool("type", "--delay", 10, "printed after the help window closed")
        desktop.xdotool("key", "Return")

        def text_shown():
            now = self.rows(window)
            if not now or now[:2] != before[:2]:
                return None
            return text_width(before, now) > now[0] // 4
        wait_for(text_shown, "the printed text is drawn", host=host)
        desktop.close(window)
        self.assertIsNone(host.problem(bound=STATE_BOUND))

    def test_close_while_writing(self):
        """The window manager's close while the program writes, at once and once the output
        shows, by a writer that ignores the hang-up too: the host exits with 0 and the writer is
        gone."""
        rounds = [(output, ignores) for ignores in (False, True) for output in (False, True)] * 2
        for number, (output, ignores) in enumerate(rounds):
            with self.subTest(round=number, output_shown=output, ignores_hangup=ignores):
                pidfile = os.path.join(self.scratch, "writer%d" % number)
                program = "echo $$ > %s; %s%s" % (pidfile, "trap '' HUP; " if ignores else "",
                                                   STREAM)
                host = self.host("-e", "sh", "-c", program)
                window = host.window()
                if output:
                    self.drawing(host, window, "before the close")
                self.desktop.close(window)
                self.assertIsNone(host.problem(bound=STATE_BOUND))
                writer = int(wait_for(lambda: read(pidfile).strip(), "the writer's pid"))
                wait_for(lambda: read("/proc/%d/stat" % writer).split(") ")[-1][:1] in ("", "Z"),
                         "the writer is gone")


def text_width(first, second):
    """How wide, in pixels, the part of two rows() shots of one size that differs is."""
    width, height, a = first
    b = second[2]
    stride = len(a) // height
    pixel = stride // width
    columns = [x for x in range(width)
               if any(a[y * stride + x * pixel:y * stride + (x + 1) * pixel]
                      != b[y * stride + x * pixel:y * stride + (x + 1) * pixel]
                      for y in range(height))]
    return columns[-1] - columns[0] + 1 if columns else 0


def read(path):
    """The file's text, "" when there is none."""
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def skip(reason):
    print("skipped: " + reason)
    sys.exit(SKIP)


def main():
    global HOST, PTYPROBE, SCRATCH
    if len(sys.argv) != 4:
        sys.exit("usage: desktop.py HOST PTYPROBE CASE")
    HOST, PTYPROBE, case = sys.argv[1:]
    missing = [p for p in ("Xvfb", "openbox", "xdotool", "dbus-daemon") if not shutil.which(p)]
    if missing:
        skip("not installed: " + ", ".join(missing))
    try:
        import Xlib  # noqa: F401
    except ImportError:
        skip("no python3-xlib for " + sys.executable)
    with tempfile.TemporaryDirectory(prefix="desktop-") as SCRATCH:
        try:
            DesktopTest.desktop = Desktop(SCRATCH)
        except SystemExit as failed:  # Xvfb did not start
            skip(str(failed.code))
        try:
            result = unittest.main(argv=[sys.argv[0], "DesktopTest.test_" + case], exit=False,
                                   verbosity=2).result
        finally:
            DesktopTest.desktop.stop()
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
