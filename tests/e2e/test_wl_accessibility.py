"""The accessibility bridge on the Wayland display (a headless sway at
scale 2): the program on the accessibility bus as on X11, read through
pyatspi, with its positions as Wayland allows them. No client knows where
its window is, so screen coordinates are the window's own, in device
pixels; typing reaches the edit box with the keys held for the registry."""

import os
import sys
import unittest

from wlsession import WlSession, main
from xsession import BUTTON, EDIT, LABEL, wait_until

try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib
    import a11ysession
    from a11ysession import BusSession
except (ImportError, ValueError) as e:
    print("skipping: %s" % e)
    sys.exit(77)

CLIENT_EDGE = 2


class OnWayland(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = cls.enterClassContext(WlSession("sway", scale=2))
        cls.bus = cls.enterClassContext(BusSession(cls.s, screen_reader=True))
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.bus.address
        import pyatspi
        cls.pyatspi = pyatspi

    def find_app(self, pid):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount:
                    return app
            except GLib.Error:
                pass
        return None

    def test_the_tree_and_window_relative_positions(self):
        P = self.pyatspi
        p = self.s.start_program(env={"DBUS_SESSION_BUS_ADDRESS": self.bus.address})
        try:
            v = self.s.program_view(p)
            self.s.first_paint(v)
            app = wait_until(lambda: self.find_app(p.pid), 10, what="the program on the bus")
            frame = app[0]
            self.assertEqual((frame.getRole(), frame.name), (P.ROLE_FRAME, "Velmora"))
            self.assertEqual([c.getRole() for c in frame],
                             [P.ROLE_ENTRY, P.ROLE_LABEL, P.ROLE_PUSH_BUTTON])
            corner = frame.queryComponent().getExtents(P.DESKTOP_COORDS)
            self.assertEqual((corner.x, corner.y), (0, 0), "the window's own corner")
            content = frame[0].queryComponent().getExtents(P.WINDOW_COORDS)
            for name, acc, rect in (("edit box", frame[0], EDIT), ("label", frame[1], LABEL),
                                    ("button", frame[2], BUTTON)):
                with self.subTest(name):
                    screen = acc.queryComponent().getExtents(P.DESKTOP_COORDS)
                    window = acc.queryComponent().getExtents(P.WINDOW_COORDS)
                    self.assertEqual((screen.x, screen.y, screen.width, screen.height),
                                     (window.x, window.y, window.width, window.height))
                    # Device pixels: twice the layout's, placed as the edit box is.
                    self.assertEqual((window.width, window.height),
                                     (2 * (rect[2] - rect[0]), 2 * (rect[3] - rect[1])))
                    self.assertEqual((window.x - content.x, window.y - content.y),
                                     (2 * (rect[0] - EDIT[0]), 2 * (rect[1] - EDIT[1])))
            # Typing, with the keys going to the registry first.
            self.s.focus_edit(v)
            self.s.type("way")
            wait_until(lambda: frame[0].queryText().getText(0, -1) == "way", 10,
                       what="the typed text")
        finally:
            p.stop()


if __name__ == "__main__":
    missing = a11ysession.missing()
    if missing:
        print("skipping: not installed: " + ", ".join(missing))
        sys.exit(77)
    main()
