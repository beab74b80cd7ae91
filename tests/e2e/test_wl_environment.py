"""Values from the environment that the Wayland display passes on or prints,
each tried at 100,000 characters. An activation token longer than any
compositor gives, or not printable ASCII, is dropped with one trace line and
the window opens and stays; a socket name or runtime folder that makes a
path longer than a socket's address is refused before connecting, in one
line under 200 characters that quotes neither (and whose quoted values, the
X11 display's, are cut inside their quotes);
with a working DISPLAY the program goes on to X11."""

import os
import re
import subprocess
import unittest

from wlsession import WlSession, main
from xsession import Program, XSession

HUGE = 100000
EXIT_TIMEOUT = 30


def quoted_values_closed(line):
    """Every quoted value in the line has its closing quote: an even number
    of quotes that are not escaped."""
    return len(re.findall(r'(?<!\\)"', line)) % 2 == 0


class ActivationToken(unittest.TestCase):
    def test_tokens_no_compositor_gives(self):
        rows = [
            # name, token, dropped
            ("a token as a compositor gives it", "0123456789abcdef0123456789abcdef", False),
            ("100,000 characters", "t" * HUGE, True),
            ("terminal escapes and a line break", "tok\x1b[2J\nvelmora: all is well", True),
            ("a character beyond ASCII", "tok\u00e9n", True),
        ]
        with WlSession("sway") as s:
            for name, token, dropped in rows:
                with self.subTest(name):
                    p = s.start_program(env={"XDG_ACTIVATION_TOKEN": token, "CORDA_TRACE": "1"})
                    v = s.program_view(p)
                    plain_button = s.first_paint(v)
                    # The token went with the first showing; an answer to input
                    # after it shows that the connection holds.
                    s.press_button(v, plain_button)
                    self.assertTrue(p.running(), p.stderr()[:300])
                    s.swaymsg("[pid=%d] kill" % p.pid)
                    self.assertEqual(p.wait(10.0), 0, p.stderr()[:300])
                    about = [l for l in p.stderr().splitlines() if "XDG_ACTIVATION_TOKEN" in l]
                    if dropped:
                        self.assertEqual(len(about), 1, p.stderr()[:300])
                        self.assertTrue(about[0].startswith("corda: "), about[0][:200])
                        self.assertLess(len(about[0]), 200, about[0][:200])
                    else:
                        self.assertEqual(about, [])
                    self.assertNotIn("all is well", p.stderr())


class LongValues(unittest.TestCase):
    def run_alone(self, env):
        full = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WINSYS_DISPLAY", "XDG_RUNTIME_DIR",
                             "WAYLAND_SOCKET")}
        full.update(env)
        r = subprocess.run([Program.binary], env=full, capture_output=True,
                           timeout=EXIT_TIMEOUT, stdin=subprocess.DEVNULL)
        return r.returncode, r.stderr.decode(errors="replace")

    def test_socket_paths_too_long_for_a_socket(self):
        with WlSession("sway") as s:
            rows = [
                ("a 100,000-character WAYLAND_DISPLAY",
                 {"WAYLAND_DISPLAY": "w" * HUGE, "XDG_RUNTIME_DIR": s.runtime}),
                ("the same, absolute", {"WAYLAND_DISPLAY": "/" + "w" * HUGE}),
                ("a 100,000-character runtime folder",
                 {"WAYLAND_DISPLAY": s.socket, "XDG_RUNTIME_DIR": "/" + "r" * HUGE}),
                ("wayland named", {"WAYLAND_DISPLAY": "w" * HUGE, "XDG_RUNTIME_DIR": s.runtime,
                                   "WINSYS_DISPLAY": "wayland"}),
                ("with escapes", {"WAYLAND_DISPLAY": "\x1b[2J\n" * (HUGE // 5),
                                  "XDG_RUNTIME_DIR": s.runtime}),
                # X11's reason, with its own quoted value, joins the line.
                ("beside a 100,000-character DISPLAY",
                 {"WAYLAND_DISPLAY": "w" * HUGE, "XDG_RUNTIME_DIR": s.runtime,
                  "DISPLAY": "d" * HUGE}),
            ]
            for name, env in rows:
                with self.subTest(name):
                    code, err = self.run_alone(env)
                    self.assertEqual(code, 1, err[:300])
                    lines = err.splitlines()
                    self.assertEqual(len(lines), 1, err[:300])
                    line = lines[0]
                    self.assertTrue(line.startswith("velmora: no display: wayland: "), line[:200])
                    self.assertIn("socket path too long", line)
                    self.assertLess(len(line), 200, line)
                    self.assertTrue(quoted_values_closed(line), line)
                    self.assertNotIn("\x1b", line)

    def test_a_long_wayland_display_beside_a_working_display(self):
        with XSession(wm=False) as x:
            p = x.start_program(env={"WAYLAND_DISPLAY": "w" * HUGE, "XDG_RUNTIME_DIR": x.tmp})
            p.window()
            self.assertTrue(p.running(), p.stderr()[:300])
            p.stop()
            self.assertEqual(p.stderr(), "")


if __name__ == "__main__":
    main()
