"""The conformance table (tests/conformance/conformance_cases.cpp) on Wayland:
each case run by winsys-conformance on a headless sway, and the cases that
need no seat on a headless weston (client-side decorations, through
libdecor). The answers are the table's with Wayland's declared differences
(winsys-conformance --on wayland); where a difference leaves an answer to
the compositor ("?"), it is checked against what the compositor shows:
sway's tree (visible, fullscreen, focused, the surface's size), weston's
screen (the frame's size).

What someone else does is sway's: minimising moves the window to the
scratchpad, maximising makes it fullscreen, activating is sway's focus
command, closing its kill command; another program's selection is
wl-copy's, and what others read of ours is wl-paste's. As on X11 the
program stops itself after each step and before each step someone else
does, and after a copy keeps serving until Escape."""

import os
import signal
import subprocess
import unittest
import urllib.parse

from test_conformance import Lines, rect, words
from test_wl_decorations import frame_of
from wlsession import WlSession, main
from xsession import Program, wait_until

SERVER_FRAME = (4, 24, 4, 4)  # what the display counts around sway's surfaces
OUTPUT_RECT = (0, 0, 1024, 768)
# The popups' background: the light palette's COLOR_HIGHLIGHT, which neither
# sway's decorations nor its background have.
POPUP_RGB = bytes((0, 120, 215))
# The cases that need no seat: weston's headless backend has none, so no
# input, no activation, no selections, and nobody to close a window.
SEATLESS = ("show", "move", "popup")


def size(text):
    return tuple(int(v) for v in text.split("x"))


def clipped(r, to):
    return (max(r[0], to[0]), max(r[1], to[1]), min(r[2], to[2]), min(r[3], to[3]))


def popup_on_screen(img):
    """The bounding box of the popup's pixels, or None."""
    stride, box = img.width * 3, None
    for y in range(img.height):
        row = img.data[y * stride:(y + 1) * stride]
        hits = [i // 3 for i in (row.find(POPUP_RGB), row.rfind(POPUP_RGB)) if i >= 0 and i % 3 == 0]
        if hits:
            box = (min(hits[0], box[0]) if box else hits[0], box[1] if box else y,
                   max(hits[-1] + 1, box[2]) if box else hits[-1] + 1, y + 1)
    return box


class Run:
    """One case's run: the program, its output, and what the harness did."""

    def __init__(self, session, name):
        self.name = name
        self.proc = subprocess.Popen(
            [Program.binary, "--pause", "--on", "wayland", name],
            env=session.env({"WINSYS_DISPLAY": "wayland"}), stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = Lines(self.proc.stdout)
        self.pid = self.proc.pid

    def stopped(self):
        def state():
            if self.proc.poll() is not None:
                raise AssertionError("the program exited: " + self.proc.stderr.read().decode())
            with open("/proc/%d/stat" % self.pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0] in ("T", "t")
        wait_until(state, 10, what="the program to stop")

    def go_on(self):
        os.kill(self.pid, signal.SIGCONT)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)
        self.proc.stdout.close()
        self.proc.stderr.close()


class Conformance:
    """The table on one compositor; the subclasses say which and how it is
    looked at."""

    compositor = None

    @classmethod
    def setUpClass(cls):
        cls.s = cls.enterClassContext(WlSession(cls.compositor))
        out = subprocess.run([Program.binary, "--list"], capture_output=True, check=True)
        cls.names = out.stdout.decode().split()

    def setUp(self):
        self.helpers = []

    def tearDown(self):
        for h in self.helpers:
            if h.poll() is None:
                h.kill()
                h.wait(5)
        self.helpers = []

    def test_every_case(self):
        ran = 0
        for name in self.names:
            if self.runs(name):
                ran += 1
                with self.subTest(name):
                    self.run_case(name)
        self.assertTrue(ran)

    def runs(self, name):
        return True

    def run_case(self, name):
        r = Run(self.s, name)
        self.begin_case(r)
        try:
            self.assertEqual(r.lines.next(), "case " + name)
            line = r.lines.next()
            while not line.startswith("end "):
                self.assertTrue(line.startswith("step "), line)
                step, action, args = line.split(" ")[1], line.split(" ")[2], line.split(" ")[3:]
                if action.startswith("user_") or action == "foreign":
                    r.stopped()
                    self.act(r, action, args)
                    r.go_on()
                got, whys, want = r.lines.next(), set(), r.lines.next()
                while want.startswith("differs "):
                    whys.add(want.split(" ")[1])
                    want = r.lines.next()
                self.assertTrue(got.startswith("got ") and want.startswith("want "))
                got, want = words(got[4:]), words(want[5:])
                with self.subTest(step=step, action=" ".join([action] + args)[:80]):
                    self.assertEqual({k: got.get(k) if want[k] != "?" else "?" for k in want},
                                     want)
                    if action == "copy":
                        self.check_copied(args, whys)
                    else:
                        r.stopped()
                        if want.get("window") != "gone":
                            self.check_compositor(r, action, got, want, whys)
                if action == "copy":
                    self.s.key("Escape")
                else:
                    r.go_on()
                line = r.lines.next()
            self.assertEqual(r.proc.wait(10), 0, r.proc.stderr.read().decode(errors="replace"))
            # Gone from the compositor once the program has ended.
            wait_until(lambda: self.s.kind != "sway" or self.s.view(r.pid) is None,
                       what="the window to leave sway's tree")
        finally:
            r.close()
            self.tearDown()

    def begin_case(self, r):
        pass

    def act(self, r, action, args):
        self.fail("%s is not done on %s" % (action, self.compositor))

    def check_copied(self, args, whys):
        self.fail("no selections on " + self.compositor)


class OnSway(Conformance, unittest.TestCase):
    compositor = "sway"

    def begin_case(self, r):
        self.in_scratchpad = False
        self.foreign = {}  # the text of each selection another program last took

    def act(self, r, action, args):
        criteria = "[pid=%d]" % r.pid
        if action == "foreign":
            self.offer(args[0], urllib.parse.unquote_to_bytes(args[1]))
        elif action == "user_minimize":
            self.s.swaymsg(criteria, "move", "scratchpad")
            wait_until(lambda: (v := self.s.view(r.pid)) and v["scratchpad"]
                       and not v["visible"], what="the window in the scratchpad")
            self.in_scratchpad = True
        elif action == "user_maximize":
            self.s.swaymsg(criteria, "fullscreen", "enable")
        elif action == "user_activate":
            self.s.activate(r.pid)
            self.in_scratchpad = False
        elif action == "user_close":
            self.s.swaymsg(criteria, "kill")
        else:
            self.fail("unknown action " + action)

    def read(self, selection):
        cmd = ["wl-paste", "--no-newline"] + (["--primary"] if selection == "primary" else [])
        r = subprocess.run(cmd, env=self.s.env({}), capture_output=True, timeout=10)
        return r.stdout if r.returncode == 0 else None

    def offer(self, selection, data):
        """wl-copy takes the selection with data, from whoever had it."""
        path = os.path.join(self.s.tmp, "offer-%d" % len(self.helpers))
        with open(path, "wb") as f:
            f.write(data)
        self.foreign[selection] = data
        with open(path, "rb") as f:
            self.helpers.append(subprocess.Popen(
                ["wl-copy", "--foreground", "--type", "text/plain;charset=utf-8"]
                + (["--primary"] if selection == "primary" else []),
                env=self.s.env({}), stdin=f, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL))
        # wl-copy offers STRING, which the program never does. Not read,
        # since the program, which may own the selection still, is stopped.
        flag = ["--primary"] if selection == "primary" else []
        wait_until(lambda: "STRING" in self.s.tool(["wl-paste", "--list-types"] + flag,
                                                   check=False).split(),
                   what="wl-copy to own the selection")

    def check_copied(self, args, whys):
        selection, text = args[0], urllib.parse.unquote_to_bytes(args[1])
        if "selection_serial" in whys:
            # Refused: the program has had no input since wl-copy took it.
            text = self.foreign[selection]
        self.assertEqual(self.read(selection), text, "what another program reads of the selection")

    def check_compositor(self, r, action, got, want, whys):
        v = self.s.view(r.pid)
        if got["visible"] == "0":
            self.assertTrue(v is None or not v["visible"], "hidden: no view shown")
            self.assertEqual(got["active"], "0")
            # Shown again, it is a new view, out of the scratchpad.
            self.in_scratchpad = False
            return
        if self.in_scratchpad:
            # Wayland never tells: the window system still counts it shown.
            self.assertTrue(v["scratchpad"] and not v["visible"])
            self.assertEqual(got["active"], "0")
            return
        v = self.s.settled_view(r.pid, what="the window shown and placed")
        self.assertEqual(v["focused"], got["active"] == "1", "the focus")
        fullscreen = v.get("fullscreen_mode", 0) != 0
        # sway maximises nothing: its fullscreen is what the display counts
        # as maximised.
        self.assertEqual(fullscreen, got["zoomed"] == "1", "fullscreen")
        left, top, right, bottom = self.s.content_rect(v)
        content = rect(got["content"])
        self.assertEqual((right - left, bottom - top),
                         (content[2] - content[0], content[3] - content[1]), "the surface's size")
        frame = (0, 0, 0, 0) if fullscreen else SERVER_FRAME
        self.assertEqual(size(got["outer_size"]),
                         (right - left + frame[0] + frame[2], bottom - top + frame[1] + frame[3]))
        if fullscreen:
            self.assertEqual((right - left, bottom - top), (1024, 768))
        if "popup" in got:
            self.check_popup(got, (left, top))

    def check_popup(self, got, origin):
        """The popup is on the output, kept there by sway, where the answer
        puts it against the window's content: the answer is only off by
        where sway put the window."""
        popup, content = rect(got["popup"]), rect(got["content"])
        dx, dy = origin[0] - content[0], origin[1] - content[1]
        on_screen = (popup[0] + dx, popup[1] + dy, popup[2] + dx, popup[3] + dy)
        if on_screen[2] - on_screen[0] <= OUTPUT_RECT[2] and \
                on_screen[3] - on_screen[1] <= OUTPUT_RECT[3]:
            self.assertEqual(clipped(on_screen, OUTPUT_RECT), on_screen, "kept on the output")
        want = clipped(on_screen, OUTPUT_RECT)
        found = [None]

        def drawn():
            found[0] = popup_on_screen(self.s.screenshot())
            return found[0] == want
        try:
            wait_until(drawn, what="the popup drawn where it is answered")
        except Exception:
            self.assertEqual(found[0], want, "the popup on the screen")


class OnWeston(Conformance, unittest.TestCase):
    compositor = "weston"

    def runs(self, name):
        out = subprocess.run([Program.binary, "--describe", name], capture_output=True,
                             check=True).stdout.decode()
        return all(line.split(" ")[0] in SEATLESS for line in out.splitlines())

    def begin_case(self, r):
        self.minimised = False  # weston minimises; nothing brings the window back

    def check_compositor(self, r, action, got, want, whys):
        self.assertEqual(got["active"], "0", "weston without a seat activates nothing")
        if got["iconic"] == "1" or got["visible"] == "0":
            # Minimised by weston, or hidden: a new showing maps it again.
            self.minimised = got["visible"] == "1"
        if action == "popup":
            return  # its pixels would join the window's in the frame found
        frame = frame_of(self.s.screenshot())
        if got["visible"] == "0" or self.minimised:
            self.assertIsNone(frame, "nothing on the screen")
            return
        self.assertIsNotNone(frame, "the window on the screen")
        self.assertEqual((frame[2] - frame[0], frame[3] - frame[1]), size(got["outer_size"]),
                         "the frame libdecor draws is the outer rectangle")


if __name__ == "__main__":
    main()
