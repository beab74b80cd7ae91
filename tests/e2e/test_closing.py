"""Ending the program: every way of closing the window exits 0 at once; no
display, and a display that goes away, give one line and a failing code."""

import os
import signal
import subprocess
import time
import unittest

import xproto
from hostile import Hostile
from xsession import Program, XSession, main, wait_until


def close_button(x, w):
    # Clearlooks (pinned in openbox-rc.xml) puts the 12-pixel close button
    # last on the title bar, 5 pixels in from the frame's right edge.
    left, top, right, bottom = x.outer_rect(w)
    return right - 11, top + 10


# name, with a window manager, how to close.
CLOSE_PATHS = [
    ("wmctrl -c", True, lambda x, w: x.tool(["wmctrl", "-c", "Velmora"])),
    ("Alt+F4 taken by openbox", True, lambda x, w: x.key("alt+F4")),
    ("Alt+F4 without a window manager", False, lambda x, w: x.key("alt+F4")),
    ("the caption's close button", True, lambda x, w: x.click(*close_button(x, w))),
]


def unused_display():
    for n in range(180, 400):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise AssertionError("no free display number")


def run_alone(env_changes):
    """The program started without any X server, with its outcome and time."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WINSYS_DISPLAY", "WAYLAND_DISPLAY")}
    env.update(env_changes)
    start = time.monotonic()
    r = subprocess.run([Program.binary], env=env, capture_output=True, timeout=10)
    return r.returncode, r.stderr.decode(errors="replace"), time.monotonic() - start


class Closing(unittest.TestCase):
    def test_close_paths(self):
        for name, wm, close in CLOSE_PATHS:
            with self.subTest(name), XSession(wm=wm) as x:
                p = x.start_program()
                w = p.window()
                if wm:
                    wait_until(lambda: x.focused_window() == w, what="the window to be active")
                else:
                    wait_until(lambda: x.wininfo(w)["map_state"] == "IsViewable", what="mapping")
                    x.tool(["xdotool", "windowfocus", "--sync", str(w)])
                start = time.monotonic()
                close(x, w)
                self.assertEqual(p.wait(3.0), 0)
                self.assertLess(time.monotonic() - start, 2.0, "closed promptly")
                self.assertEqual(p.stderr(), "")

    def test_arguments_are_ignored(self):
        with XSession(wm=True) as x:
            p = x.start_program(["--help", "-display", ":99", "file.txt"])
            w = p.window()
            self.assertEqual(x.prop_text(w, "_NET_WM_NAME"), "Velmora")
            wait_until(lambda: x.focused_window() == w, what="the window to be active")
            x.tool(["wmctrl", "-c", "Velmora"])
            self.assertEqual(p.wait(3.0), 0)
            self.assertEqual(p.stderr(), "")


class ClosedByOthers(unittest.TestCase):
    """Ends that another program brings about: they close the window as
    the window system does, so the copy goes to the clipboard manager."""

    def check_ends_as_closed(self, name, end):
        for wm in (True, False):
            with self.subTest(name, wm=wm), XSession(wm=wm) as x:
                p = x.start_program()
                w = p.window()
                x.first_paint(w)
                x.focus_edit(w)
                x.type("handed over")
                x.key("ctrl+a", "ctrl+c")
                wait_until(lambda: x.tool(["xclip", "-o", "-selection", "clipboard"],
                                          check=False) == "handed over",
                           what="the copy on the clipboard")
                with xproto.ClipboardManager(x.display) as manager:
                    end(x, p, w)
                    self.assertEqual(manager.save(), "handed over")
                    self.assertEqual(p.wait(5.0), 0)
                self.assertEqual(p.stderr(), "")

    def test_window_destroyed_by_another_client(self):
        def destroy(x, p, w):
            with Hostile(x.display) as h:
                h.destroy(w)
        self.check_ends_as_closed("XDestroyWindow", destroy)

    def test_session_ending_signals(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            self.check_ends_as_closed(sig.name, lambda x, p, w: os.kill(p.pid, sig))


class NoDisplay(unittest.TestCase):
    def test_display_unset_or_without_server(self):
        absent = unused_display()
        rows = [
            ("DISPLAY unset", {}, "DISPLAY"),
            ("DISPLAY empty", {"DISPLAY": ""}, "DISPLAY"),
            ("no server there", {"DISPLAY": absent}, '"%s"' % absent),
            ("x11 named, no server there", {"WINSYS_DISPLAY": "x11", "DISPLAY": absent},
             'x11: cannot open display "%s"' % absent),
            ("an unknown display named", {"WINSYS_DISPLAY": "nonesuch", "DISPLAY": absent},
             "x11, headless)"),
        ]
        for name, env, named in rows:
            with self.subTest(name):
                code, err, took = run_alone(env)
                self.assertEqual(code, 1)
                lines = err.splitlines()
                self.assertEqual(len(lines), 1, err)
                self.assertTrue(lines[0].startswith("velmora: "), err)
                self.assertIn(named, lines[0])
                self.assertLess(took, 2.0, "at once")

    def test_server_killed_while_running(self):
        with XSession(wm=True) as x:
            p = x.start_program()
            w = p.window()
            wait_until(lambda: x.focused_window() == w, what="the window to be active")
            x.kill_server()
            code = p.wait(5.0)
            self.assertNotEqual(code, 0)
            self.assertGreater(code, 0, "an exit code, not a signal")
            lines = p.stderr().splitlines()
            self.assertEqual(len(lines), 1, p.stderr())
            self.assertTrue(lines[0].startswith("velmora: "))


if __name__ == "__main__":
    main()
