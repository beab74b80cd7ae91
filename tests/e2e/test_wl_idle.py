"""On Wayland too the process sleeps when nothing happens: no wake-up at all
while idle, only the caret's blink while the edit box has the focus, none
once the caret has stopped blinking, and none while another window is
active. Frame callbacks must not keep it awake."""

import time
import unittest

from wlsession import WlSession, main
from xsession import wait_until

QUIET = 2.0            # seconds of looking at an idle process
BLINK_TIMEOUT = 10.0   # the caret stops blinking this long after the last input


class Idle(unittest.TestCase):
    def wake_ups(self, p, seconds=QUIET):
        before = p.wake_ups()
        time.sleep(seconds)
        return p.wake_ups() - before

    def test_idle_without_a_focused_edit_box(self):
        for scale in (1, 2):
            with self.subTest(scale=scale), WlSession("sway", scale=scale) as s:
                p = s.start_program()
                s.first_paint(s.program_view(p))
                wait_until(lambda: s.focused_pid() == p.pid, what="the window to be active")
                time.sleep(1.0)  # the one-time work after the first paint
                self.assertEqual(self.wake_ups(p), 0)

    def test_caret_blinks_then_stops_and_costs_nothing_when_inactive(self):
        with WlSession("sway") as s:
            p = s.start_program()
            v = s.program_view(p)
            s.first_paint(v)
            s.focus_edit(v)
            clicked = time.monotonic()
            time.sleep(0.5)
            self.assertGreater(self.wake_ups(p), 0, "the caret blinks")
            time.sleep(max(0.0, BLINK_TIMEOUT + 1.0 - (time.monotonic() - clicked)))
            self.assertEqual(self.wake_ups(p), 0, "the caret has stopped blinking")
            # Typing starts the blink again; another window taking the focus stops it.
            s.type("a")
            time.sleep(0.3)
            self.assertGreater(self.wake_ups(p, 1.5), 0, "blinking again after input")
            other = s.start_helper(["weston-eventdemo", "--width=200", "--height=100"])
            s.settled_view(other.pid, what="the other window")
            s.activate(other.pid)
            time.sleep(0.5)
            self.assertEqual(self.wake_ups(p), 0, "no blinking in an inactive window")


if __name__ == "__main__":
    main()
