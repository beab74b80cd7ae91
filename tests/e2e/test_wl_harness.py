"""The Wayland harness itself, proven on a native client that Debian ships
(weston's event demo, which logs the input it gets): sway starts headless at
each scale, the virtual pointer lands where it is sent in the client's
surface coordinates, buttons, text and key combinations arrive as sent,
screenshots have the output's pixels, and everything started is stopped, also
when the compositor dies first. weston starts too and offers its
screenshooter."""

import os
import re
import subprocess
import unittest

from wlsession import OUTPUT, WlSession, main
from xsession import wait_until

EVENT_DEMO = ["weston-eventdemo", "--width=300", "--height=200", "--log-key", "--log-button",
              "--log-motion", "--log-focus"]


class EventDemo:
    """weston's event demo in a session, its log read as it grows."""

    def __init__(self, s):
        self.s = s
        self.path = os.path.join(s.tmp, "eventdemo.log")
        self.out = open(self.path, "wb")
        s.logs.append(self.out)
        self.proc = s.start_helper(["stdbuf", "-oL"] + EVENT_DEMO, stdout=self.out)
        self.view = s.settled_view(self.proc.pid, what="the event demo's window")

    def lines(self):
        with open(self.path, errors="replace") as f:
            return f.read().splitlines()

    def wait_for(self, pattern, what):
        return wait_until(lambda: [m for m in map(re.compile(pattern).search, self.lines()) if m],
                          what=what)

    def keys_pressed(self):
        """(unicode, modifiers) of each key press, in order."""
        found = []
        for line in self.lines():
            m = re.search(r"key key: \d+, unicode: (\d+), state: pressed, modifiers: (0x[0-9a-f]+)",
                          line)
            if m:
                found.append((int(m.group(1)), int(m.group(2), 16)))
        return found


def processes_using(folder):
    """The processes whose environment names the folder (the session's
    runtime folder and home): the compositor, its helpers, the clients."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                if folder.encode() in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


class Sway(unittest.TestCase):
    def test_input_reaches_a_native_client_at_every_scale(self):
        for scale in (1, 1.5, 2):
            with self.subTest(scale=scale), WlSession("sway", scale=scale) as s:
                self.assertEqual([o["scale"] for o in s.outputs()], [scale])
                demo = EventDemo(s)
                left, top, _, _ = s.content_rect(demo.view)
                # Points inside the window, in layout (logical) coordinates. The demo's
                # surface starts at its shadow, outside the window's geometry, so
                # what must hold is the distance between two reported positions.
                motion = r"motion time: \d+, x: ([\d.]+), y: ([\d.]+)"
                s.move(left + 20, top + 20)  # the pointer enters
                s.move(left + 40, top + 30)
                first = demo.wait_for(motion, "a motion")[-1]
                s.move(left + 70, top + 50)
                second = wait_until(lambda: len(demo.wait_for(motion, "")) > 1 and
                                    demo.wait_for(motion, "")[-1], what="a second motion")
                self.assertAlmostEqual(float(second.group(1)) - float(first.group(1)), 30,
                                       delta=1)
                self.assertAlmostEqual(float(second.group(2)) - float(first.group(2)), 20,
                                       delta=1)
                for name, code in (("left", 272), ("right", 273), ("middle", 274)):
                    s.send_input("click " + name)
                    demo.wait_for(r"button: %d, state: released" % code, name + " released")

    def test_text_and_key_combinations(self):
        with WlSession("sway", scale=2) as s:
            demo = EventDemo(s)
            s.activate(demo.proc.pid)
            text = "Hello, World! 1+1=2 ~/{x}"
            s.type(text)
            s.key("ctrl+c", "shift+Tab", "Return", "alt+x")
            # The demo's own modifier bits.
            shift, alt, ctrl = 0x1, 0x2, 0x4

            # The last key pressed is alt's x.
            keys = wait_until(lambda: (k := demo.keys_pressed()) and k[-1] == (ord("x"), alt) and k,
                              what="the keys in the demo's log")
            # Each character, with Shift as its modifier where the US keyboard wants it.
            chars = [(u, mods) for u, mods in keys if u not in (0xffe1, 0xffe3, 0xffe9)]
            self.assertEqual("".join(chr(u) for u, _ in chars[:len(text)]), text)
            for (u, mods), ch in zip(chars, text):
                self.assertEqual(bool(mods & shift), ch in 'H!~{}W+', ch)
            combos = chars[len(text):]
            self.assertEqual(combos, [(ord("c"), ctrl), (0xfe20, shift), (0xff0d, 0),
                                      (ord("x"), alt)])

    def test_screenshots_are_in_output_pixels(self):
        for scale in (1, 2):
            with self.subTest(scale=scale), WlSession("sway", scale=scale) as s:
                img = s.screenshot()
                self.assertEqual((img.width, img.height), OUTPUT)

    def test_everything_is_stopped(self):
        rows = [("after a normal session", lambda s: None),
                ("after the compositor died", lambda s: s.kill_compositor())]
        for name, end in rows:
            with self.subTest(name):
                with WlSession("sway") as s:
                    EventDemo(s)
                    tmp = s.tmp
                    self.assertTrue(processes_using(tmp), "the session is seen running")
                    end(s)
                self.assertFalse(os.path.exists(tmp))
                self.assertEqual(processes_using(tmp), [])

    def test_a_helper_command_that_fails_says_why(self):
        with WlSession("sway") as s:
            r = subprocess.run([s.input_helper, "type \u00e9t\u00e9"], env=s.env({}),
                               capture_output=True, text=True, timeout=10)
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stderr, "wl_input: the US keymap cannot type '\u00e9'\n")


class Weston(unittest.TestCase):
    def test_starts_headless_with_its_screenshooter(self):
        with WlSession("weston") as s:
            offered = s.globals()
            self.assertIn("xdg_wm_base", offered)
            self.assertIn("weston_screenshooter", offered)
            self.assertNotIn("zxdg_decoration_manager_v1", offered,
                             "weston draws no decorations: clients draw their own")
            img = s.screenshot()
            self.assertEqual((img.width, img.height), OUTPUT)


if __name__ == "__main__":
    main()
