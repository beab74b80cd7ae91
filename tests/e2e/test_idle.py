"""The process sleeps when nothing happens: no wake-up at all while idle,
only the caret's blink while the edit box has the focus, and none once the
caret has stopped blinking after some seconds without input."""

import struct
import time
import unittest

import xproto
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


def xsettings(integers):
    """A _XSETTINGS_SETTINGS value with integer settings, least significant byte first."""
    blob = struct.pack("<B3xII", 0, 1, len(integers))
    for name, value in integers.items():
        n = name.encode()
        blob += struct.pack("<BxH", 0, len(n)) + n + b"\0" * xproto.pad4(len(n))
        blob += struct.pack("<Ii", 0, value)
    return blob


def start_settings_manager(c, integers):
    """Plays a desktop's settings daemon: owns _XSETTINGS_S0 and says so."""
    owner = c.create_window()
    settings = c.intern("_XSETTINGS_SETTINGS")
    selection = c.intern("_XSETTINGS_S0")
    c.change_property(owner, settings, settings, 8, xsettings(integers))
    c.set_selection_owner(owner, selection)
    c.send_client_message(c.root, c.root, c.intern("MANAGER"), [0, selection, owner],
                          event_mask=1 << 17)  # StructureNotifyMask


class DesktopSettings(unittest.TestCase):
    """The caret blinks at the rate the desktop's settings manager gives."""

    def blink_wake_ups(self, integers, manager_first=True):
        with XSession(wm=True) as x, xproto.XConnection(x.display) as c:
            if manager_first:
                start_settings_manager(c, integers)
            p = x.start_program()
            w = p.window()
            x.first_paint(w)
            time.sleep(0.5)
            if not manager_first:
                start_settings_manager(c, integers)
                time.sleep(0.5)
            x.focus_edit(w)
            time.sleep(0.3)
            before = p.wake_ups()
            time.sleep(QUIET)
            return p.wake_ups() - before

    def test_blink_rate_from_xsettings(self):
        default = self.blink_wake_ups({})
        self.assertGreater(default, 0)
        rows = [
            ("blinking off", {"Net/CursorBlink": 0}, True, lambda n: n == 0),
            ("blinking off, manager started later", {"Net/CursorBlink": 0}, False,
             lambda n: n == 0),
            ("a 200 ms period", {"Net/CursorBlinkTime": 200}, True, lambda n: n > 2 * default),
        ]
        for name, integers, first, ok in rows:
            with self.subTest(name):
                n = self.blink_wake_ups(integers, first)
                self.assertTrue(ok(n), "%d wake-ups in %.0f s (%d without a manager)"
                                % (n, QUIET, default))


if __name__ == "__main__":
    main()
