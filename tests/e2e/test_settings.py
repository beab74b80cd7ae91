"""The desktop's settings, from an XSETTINGS manager played here over the X
protocol: the caret's blink (read through wake-ups, since each blink is one)
and the double-click time (read through what a double click selects)."""

import struct
import subprocess
import time
import unittest

import xproto
from xsession import EDIT, LABEL, XSession, main, mask_is_empty, wait_until

QUIET = 2.0  # seconds of counting wake-ups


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


class DoubleClick(unittest.TestCase):
    def selected_by_double_click(self, integers, gap):
        """What two clicks gap seconds apart on the edit box's first word put
        on the clipboard (via Ctrl+C), with these desktop settings."""
        with XSession(wm=True) as x, xproto.XConnection(x.display) as c:
            start_settings_manager(c, integers)
            p = x.start_program()
            w = p.window()
            x.first_paint(w)
            x.focus_edit(w)
            x.type("alpha beta")
            x.key("Home")
            ox, oy = x.client_origin(w)
            spot = [str(ox + EDIT[0] + 12), str(oy + EDIT[1] + 15)]
            x.tool(["xdotool", "mousemove"] + spot + ["click", "1", "sleep", str(gap),
                                                     "click", "1"])
            x.key("ctrl+c")
            time.sleep(0.5)
            r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=x.env({}),
                               capture_output=True, timeout=10)
            return r.stdout.decode()

    def test_double_click_time_from_xsettings(self):
        rows = [
            ("quick clicks, default time", {}, 0.1, "alpha"),
            ("slow clicks, default time", {}, 0.7, ""),
            ("slow clicks, a long double-click time", {"Net/DoubleClickTime": 1500}, 0.7,
             "alpha"),
            ("quick clicks, a short double-click time", {"Net/DoubleClickTime": 100}, 0.3, ""),
        ]
        for name, integers, gap, selected in rows:
            with self.subTest(name):
                self.assertEqual(self.selected_by_double_click(integers, gap), selected)


class HostileManager(unittest.TestCase):
    """Another client makes our own top-level the settings manager: it
    writes _XSETTINGS_SETTINGS on our window, gives it _XSETTINGS_S0 and
    announces it. Taking that for a manager would select events on our own
    window as a stranger's, and replace the mask that brings us input."""

    def test_our_own_window_announced_as_the_manager(self):
        for wm in (True, False):
            with self.subTest(wm=wm), XSession(wm=wm) as x, xproto.XConnection(x.display) as c:
                p = x.start_program()
                w = p.window()
                plain_button = x.first_paint(w)
                if not wm:
                    x.tool(["xdotool", "windowfocus", "--sync", str(w)])
                x.focus_edit(w)  # reads the desktop's settings, for the caret
                settings = c.intern("_XSETTINGS_SETTINGS")
                selection = c.intern("_XSETTINGS_S0")
                c.change_property(w, settings, settings, 8, xsettings({"Net/CursorBlink": 0}))
                c.sock.sendall(struct.pack("<BxHIII", 22, 4, w, selection, 0))  # SetSelectionOwner
                c.sync()
                c.send_client_message(c.root, c.root, c.intern("MANAGER"), [0, selection, w],
                                      event_mask=1 << 17)
                time.sleep(0.3)
                # Input still arrives: the typing and the click are handled,
                # and the button copies the text into the label.
                x.type("abc")
                x.press_button(w, plain_button)
                wait_until(lambda: not mask_is_empty(x.text_mask(w, LABEL)),
                           what="the copy in the label")
                c.send_client_message(w, w, c.intern("WM_PROTOCOLS"),
                                      [c.intern("WM_DELETE_WINDOW"), 0])
                self.assertEqual(p.wait(5.0), 0)
                self.assertEqual(p.stderr(), "velmora: ignoring an XSETTINGS manager that is "
                                             "our own window\n")


if __name__ == "__main__":
    main()
