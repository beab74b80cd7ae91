"""The process sleeps when nothing happens: no wake-up at all while idle,
only the caret's blink while the edit box has the focus, and none once the
caret has stopped blinking after some seconds without input."""

import time
import unittest

from xsession import EDIT, XSession, main, wait_until

QUIET = 2.0            # seconds of looking at an idle process
BLINK_TIMEOUT = 10.0   # the caret stops blinking this long after the last input


class Idle(unittest.TestCase):
    def wake_ups(self, p, seconds=QUIET):
        before = p.wake_ups()
        time.sleep(seconds)
        return p.wake_ups() - before

    def test_idle_without_a_focused_edit_box(self):
        with XSession(wm=True) as x:
            p = x.start_program()
            w = p.window()
            x.first_paint(w)
            wait_until(lambda: x.focused_window() == w, what="the window to be active")
            time.sleep(1.0)  # the one-time work after the first paint
            self.assertEqual(self.wake_ups(p), 0)

    def test_caret_blinks_then_stops_and_costs_nothing_when_inactive(self):
        with XSession(wm=True) as x:
            p = x.start_program()
            w = p.window()
            x.first_paint(w)
            x.focus_edit(w)
            clicked = time.monotonic()
            time.sleep(0.5)
            self.assertGreater(self.wake_ups(p), 0, "the caret blinks")
            time.sleep(max(0.0, BLINK_TIMEOUT + 1.0 - (time.monotonic() - clicked)))
            self.assertEqual(self.wake_ups(p), 0, "the caret has stopped blinking")
            # Typing starts the blink again; another window taking the focus stops it.
            x.type("a")
            time.sleep(0.3)
            self.assertGreater(self.wake_ups(p, 1.5), 0, "blinking again after input")
            x.start_helper(["xmessage", "-geometry", "+500+300", "another window"])
            other = wait_until(lambda: x.tool(["xdotool", "search", "--class", "^Xmessage$"],
                                              check=False).split(), what="xmessage")[0]
            x.activate(other)
            wait_until(lambda: x.focused_window() == int(other), what="xmessage to be active")
            time.sleep(0.5)
            self.assertEqual(self.wake_ups(p), 0, "no blinking in an inactive window")


if __name__ == "__main__":
    main()
