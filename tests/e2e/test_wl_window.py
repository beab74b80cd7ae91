"""The window on a Wayland compositor (headless sway) as the desktop sees it:
an xdg-shell top-level with its title, app id and process, the size the
frame leaves at every output scale; closing by the compositor ends the
program with 0, and a missing or dying compositor with one line and 1."""

import os
import signal
import subprocess
import unittest

from wlsession import WlSession, main
from xsession import Program, wait_until

# The frame is 285 x 230 as on X11. sway draws the decorations: the content
# is what the frame leaves inside the edges the display assumes for them
# (4 left, right and bottom, 24 on top).
CONTENT = (285 - 4 - 4, 230 - 24 - 4)


def run_alone(env):
    """The program started with the environment changed, no compositor of
    ours: its exit code and its stderr."""
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WINSYS_DISPLAY", "XDG_RUNTIME_DIR")}
    base.update(env)
    r = subprocess.run([Program.binary], env=base, capture_output=True, timeout=10,
                       stdin=subprocess.DEVNULL)
    return r.returncode, r.stderr.decode(errors="replace")


class Window(unittest.TestCase):
    def test_title_app_id_and_size_at_every_scale(self):
        for scale in (1, 1.5, 2):
            with self.subTest(scale=scale), WlSession("sway", scale=scale) as s:
                p = s.start_program()
                v = s.program_view(p)
                rows = [("name", "Velmora"), ("app_id", "velmora"), ("shell", "xdg_shell"),
                        ("pid", p.pid), ("type", "floating_con")]
                for key, expected in rows:
                    with self.subTest(key):
                        self.assertEqual(v[key], expected)
                with self.subTest("sway draws the decorations"):
                    self.assertEqual(v["border"], "normal")
                # Logical pixels: the same size whatever the scale.
                left, top, right, bottom = s.content_rect(v)
                self.assertEqual((right - left, bottom - top), CONTENT)
                self.assertEqual((v["geometry"]["width"], v["geometry"]["height"]), CONTENT)

    def test_active_at_start(self):
        with WlSession("sway") as s:
            p = s.start_program()
            s.program_view(p)
            wait_until(lambda: s.focused_pid() == p.pid, what="the window to be focused")


class Closing(unittest.TestCase):
    def test_close_paths_end_with_zero(self):
        rows = [
            ("the compositor's close (swaymsg kill)",
             lambda s, p: s.swaymsg("[pid=%d] kill" % p.pid)),
            ("SIGTERM", lambda s, p: os.kill(p.pid, signal.SIGTERM)),
        ]
        for name, close in rows:
            with self.subTest(name), WlSession("sway") as s:
                p = s.start_program()
                s.first_paint(s.program_view(p))
                close(s, p)
                self.assertEqual(p.wait(5.0), 0, p.stderr())
                self.assertEqual(p.stderr(), "")
                wait_until(lambda: s.view(p.pid) is None, what="the view to go")

    def test_no_compositor(self):
        with WlSession("sway") as s:
            runtime = s.runtime
            rows = [
                # Nothing listens there and there is no X display to fall back on.
                ("WAYLAND_DISPLAY names no socket", {"WAYLAND_DISPLAY": "wayland-absent",
                                                      "XDG_RUNTIME_DIR": runtime}, "wayland"),
                ("wayland named, nothing there", {"WINSYS_DISPLAY": "wayland",
                                                  "WAYLAND_DISPLAY": "wayland-absent",
                                                  "XDG_RUNTIME_DIR": runtime}, "wayland: "),
                # libwayland has its own complaint about this: it joins our line.
                ("wayland named, no runtime folder", {"WINSYS_DISPLAY": "wayland",
                                                      "WAYLAND_DISPLAY": "wayland-absent"},
                 "wayland: "),
            ]
            for name, env, named in rows:
                with self.subTest(name):
                    self.check_one_line(env, named)

    def check_one_line(self, env, named):
        code, err = run_alone(env)
        self.assertEqual(code, 1, err)
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertTrue(lines[0].startswith("velmora: "), err)
        self.assertIn(named, lines[0])

    def test_compositor_killed_while_running(self):
        with WlSession("sway") as s:
            p = s.start_program()
            s.first_paint(s.program_view(p))
            s.kill_compositor()
            code = p.wait(5.0)
            self.assertGreater(code, 0, "an exit code, not a signal: %s" % p.stderr())
            self.assertEqual(code, 1)
            lines = p.stderr().splitlines()
            self.assertEqual(len(lines), 1, p.stderr())
            self.assertTrue(lines[0].startswith("velmora: "), p.stderr())


if __name__ == "__main__":
    main()
