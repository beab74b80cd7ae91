"""Dark and light as each desktop says it, on Wayland: GNOME Shell with the
portal's GNOME and GTK backends (its colour scheme in GSettings, changed
with gsettings while the program runs), and KWin with the portal's KDE
backend (the colour scheme in kdeglobals, its change announced as KConfig
announces it). The GTK backend alone is test_wl_settings.py's. Measured in
the desktop's screenshots: the label's face and the edit box's colours, and
the client area's mean luma (under 110 is dark)."""

import os
import shutil
import sys
import unittest

from wldesktops import (PORTAL, PORTAL_GNOME, PORTAL_GTK, PORTAL_KDE, GnomeSession,
                        KwinSession)
from wlsession import main
from xsession import EDIT, LABEL, wait_until

LIGHT = ((240, 240, 240), (255, 255, 255))
DARK = ((48, 48, 48), (30, 30, 30))


def luma(p):
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]


class FollowsTheDesktop:
    session_class = None

    def change(self, s, dark):
        raise NotImplementedError

    def colours(self, s, v, image):
        label, edit = s.on_screen(v, LABEL), s.on_screen(v, EDIT)
        return (image.pixel(label[2] - 6, label[1] + 6), image.pixel(edit[2] - 6, edit[1] + 6))

    def palette(self, s, v, want, what):
        image = wait_until(lambda: (lambda i: self.colours(s, v, i) == want and i)(
            s.screenshot()), 20, interval=0.1, what=what)
        pixels = [p for row in image.region(*s.on_screen(v, (0, 0, 275, 180))) for p in row]
        return sum(luma(p) for p in pixels) / len(pixels)

    def test_dark_at_start_then_light_then_dark_live(self):
        with self.session_class(dark=True) as s:
            s.start_portal()
            p = s.start_program()
            v = s.program_view(p)
            s.first_paint(v)
            lumas = [("dark at start", self.palette(s, v, DARK, "the dark palette"))]
            for dark in (False, True):
                with self.subTest(dark=dark):
                    self.change(s, dark)
                    lumas.append(("dark" if dark else "light", self.palette(
                        s, v, DARK if dark else LIGHT, "the palette for dark=%s" % dark)))
            print("%s: mean luma %s" % (s.kind, ", ".join("%s %.1f" % kv for kv in lumas)),
                  file=sys.stderr)
            self.assertLess(lumas[0][1], 110)
            self.assertGreater(lumas[1][1], 230)
            self.assertLess(lumas[2][1], 110)

    def test_light_at_start(self):
        with self.session_class(dark=False) as s:
            s.start_portal()
            p = s.start_program()
            v = s.program_view(p)
            s.first_paint(v)
            self.assertGreater(self.palette(s, v, LIGHT, "the light palette"), 230)


class OnGnomeShell(FollowsTheDesktop, unittest.TestCase):
    session_class = GnomeSession

    def change(self, s, dark):
        s.gsettings("org.gnome.desktop.interface", "color-scheme",
                    "prefer-dark" if dark else "default")


class OnKwin(FollowsTheDesktop, unittest.TestCase):
    session_class = KwinSession

    def change(self, s, dark):
        s.write_colour_scheme(dark, notify=True)


if __name__ == "__main__":
    missing = [b for b in (PORTAL, PORTAL_GNOME, PORTAL_GTK, PORTAL_KDE)
               if not os.access(b, os.X_OK)] + [t for t in ("gsettings",)
                                                 if shutil.which(t) is None]
    if missing:
        if os.environ.get("CI"):
            raise SystemExit("not installed on CI: " + ", ".join(missing))
        print("skipping: not installed: " + ", ".join(missing))
        raise SystemExit(77)
    main(GnomeSession.tools + KwinSession.tools)
