"""The desktop's look on Wayland, from the settings portal: a private session
bus running the real xdg-desktop-portal with its GTK backend (which reads
the desktop's settings from a GSettings key file, changed here with
gsettings while the program runs), and the program on a headless sway with
that bus. Measured in grim screenshots: the palette by the client area's
mean luma and exact colours, the font by the caption's ink; no wake-ups
while the desktop is quiet. Without a portal on the bus: the defaults, no
portal started for us, no message."""

import os
import select
import shutil
import subprocess
import time
import unittest

from wlsession import WlSession, main
from xsession import BUTTON, EDIT, LABEL, Timeout, end_process, wait_until

PORTAL = "/usr/libexec/xdg-desktop-portal"
PORTAL_GTK = "/usr/libexec/xdg-desktop-portal-gtk"
PORTAL_NAME = "org.freedesktop.portal.Desktop"

# Colours of the light palette and of the others, as on X11: the label's
# face, the edit box's window colour.
LIGHT = ((240, 240, 240), (255, 255, 255))
DARK = ((48, 48, 48), (30, 30, 30))
HIGH_CONTRAST = ((255, 255, 255), (255, 255, 255))


def read_until(stream, text, what, timeout=20.0):
    """Reads lines from an unbuffered pipe until one holds text."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if select.select([stream], [], [], max(0, deadline - time.monotonic()))[0]:
            line = stream.readline().decode(errors="replace")
            if not line:
                break
            if text in line:
                return
    raise Timeout("timed out waiting for %s" % what)


def luma(p):
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]


class Desktop:
    """A session bus of our own, its settings in a key file, and, when asked,
    the portal and its GTK backend on it (the backend on an Xvfb of its own,
    which it needs to start though it shows nothing). The bus may activate
    the portal by name: a service file that, if ever run, leaves a mark."""

    def __init__(self, session, keyfile, portal=True):
        self.dir = os.path.join(session.tmp, "desktop")
        self.procs = []
        for d in ("home", "config/glib-2.0/settings", "runtime", "services"):
            os.makedirs(os.path.join(self.dir, d))
        os.chmod(os.path.join(self.dir, "runtime"), 0o700)
        with open(os.path.join(self.dir, "config/glib-2.0/settings/keyfile"), "w") as f:
            f.write("[org/gnome/desktop/interface]\n" + keyfile)
        self.activated = os.path.join(self.dir, "activated")
        with open(os.path.join(self.dir, "services", "portal.service"), "w") as f:
            f.write("[D-BUS Service]\nName=%s\nExec=/usr/bin/touch %s\n"
                    % (PORTAL_NAME, self.activated))
        conf = os.path.join(self.dir, "bus.conf")
        with open(conf, "w") as f:
            f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration '
                    '1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                    "<busconfig><type>session</type><listen>unix:dir=%s</listen>"
                    "<servicedir>%s</servicedir><auth>EXTERNAL</auth>"
                    '<policy context="default"><allow send_destination="*" eavesdrop="true"/>'
                    '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n'
                    % (os.path.join(self.dir, "runtime"), os.path.join(self.dir, "services")))
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                    "HOME": os.path.join(self.dir, "home"),
                    "XDG_CONFIG_HOME": os.path.join(self.dir, "config"),
                    "XDG_RUNTIME_DIR": os.path.join(self.dir, "runtime"),
                    "XDG_CURRENT_DESKTOP": "GNOME", "GSETTINGS_BACKEND": "keyfile",
                    "GIO_USE_VFS": "local", "NO_AT_BRIDGE": "1", "LANG": "C.UTF-8"}
        self.address = self.start_saying(["dbus-daemon", "--config-file=" + conf, "--nofork",
                                          "--print-address=%d"])
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        if portal:
            self.env["DISPLAY"] = ":" + self.start_saying(
                ["Xvfb", "-displayfd", "%d", "-nolisten", "tcp", "-screen", "0", "320x240x24"])
            self.start([PORTAL_GTK])
            wait_until(lambda: self.has_owner("org.freedesktop.impl.portal.desktop.gtk"), 20,
                       interval=0.1, what="the portal's GTK backend on the bus")
            self.start([PORTAL, "--replace"])
            wait_until(lambda: self.has_owner(PORTAL_NAME), 20, interval=0.1,
                       what="the portal on the bus")

    def start(self, cmd, **kw):
        p = subprocess.Popen(cmd, env=self.env, stdin=subprocess.DEVNULL,
                             stdout=kw.pop("stdout", subprocess.DEVNULL),
                             stderr=subprocess.DEVNULL, **kw)
        self.procs.append(p)
        return p

    def start_saying(self, cmd):
        """Starts a server that writes one line on a pipe once it is ready (%d
        in cmd: the pipe's fd); returns the line."""
        r, w = os.pipe()
        self.start([a.replace("%d", str(w)) for a in cmd], pass_fds=(w,))
        os.close(w)
        with os.fdopen(r) as f:
            line = f.readline().strip()
        if not line:
            raise AssertionError("%s did not start" % cmd[0])
        return line

    def has_owner(self, name):
        r = subprocess.run(["gdbus", "call", "--address", self.address, "--dest",
                            "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                            "--method", "org.freedesktop.DBus.NameHasOwner", name],
                           env=self.env, capture_output=True, text=True, timeout=10)
        return r.stdout.strip() == "(true,)"

    def gsettings(self, schema, key, value):
        subprocess.run(["gsettings", "set", schema, key, value], env=self.env, check=True,
                       capture_output=True, timeout=10)

    def stop(self):
        # The last started first: the bus goes last.
        for p in reversed(self.procs):
            end_process(p)
            if p.stdout:
                p.stdout.close()


class PortalLook(unittest.TestCase):
    def desktop(self, keyfile, portal=True):
        """A sway session and the desktop's bus (with the portal unless not):
        (session, desktop)."""
        s = WlSession("sway")
        s.__enter__()
        self.addCleanup(s.__exit__, None, None, None)
        d = Desktop(s, keyfile, portal)
        self.addCleanup(d.stop)
        return s, d

    def painted(self, s, d):
        """The program on the session and the desktop's bus, painted:
        (program, view)."""
        p = s.start_program(env={"DBUS_SESSION_BUS_ADDRESS": d.address})
        v = s.program_view(p)
        s.first_paint(v)
        return p, v

    def mean_luma(self, s, v, image):
        """Over the whole client area."""
        pixels = [p for row in image.region(*s.on_screen(v, (0, 0, 275, 180))) for p in row]
        return sum(luma(p) for p in pixels) / len(pixels)

    def colours(self, s, v, image):
        """The label's face and the edit box's window colour."""
        label, edit = s.on_screen(v, LABEL), s.on_screen(v, EDIT)
        return (image.pixel(label[2] - 6, label[1] + 6), image.pixel(edit[2] - 6, edit[1] + 6))

    def palette(self, s, v, want, what):
        """Waits for the palette whose colours are want; its mean luma."""
        image = wait_until(lambda: (lambda i: self.colours(s, v, i) == want and i)(
            s.screenshot()), 20, interval=0.1, what=what)
        return self.mean_luma(s, v, image)

    def test_the_palette_follows_the_colour_scheme_live(self):
        s, d = self.desktop("color-scheme='prefer-dark'\n")
        p, v = self.painted(s, d)
        lumas = {"prefer-dark at start": self.palette(s, v, DARK, "the dark palette")}
        steps = [
            ("org.gnome.desktop.interface", "color-scheme", "prefer-light", LIGHT),
            ("org.gnome.desktop.interface", "color-scheme", "prefer-dark", DARK),
            ("org.gnome.desktop.interface", "color-scheme", "default", LIGHT),
            ("org.gnome.desktop.a11y.interface", "high-contrast", "true", HIGH_CONTRAST),
        ]
        for schema, key, value, want in steps:
            with self.subTest(key=key, value=value):
                d.gsettings(schema, key, value)
                lumas[value] = self.palette(s, v, want, "the palette for %s %s" % (key, value))
        print("mean luma: " + ", ".join("%s %.1f" % kv for kv in lumas.items()))
        self.assertLess(lumas["prefer-dark at start"], 60)
        self.assertLess(lumas["prefer-dark"], 60)
        self.assertGreater(lumas["prefer-light"], 230)
        self.assertEqual(lumas["default"], lumas["prefer-light"])
        self.assertGreater(lumas["true"], 240)
        # Followed without costing anything while the desktop is quiet.
        time.sleep(1.0)
        before = p.wake_ups()
        time.sleep(2.0)
        self.assertEqual(p.wake_ups() - before, 0, "wake-ups with the portal connected")

    def test_the_font_follows_font_name_live(self):
        s, d = self.desktop("font-name='DejaVu Serif 14'\n")
        p, v = self.painted(s, d)

        def caption():
            return s.screenshot().region(*s.on_screen(v, BUTTON, inset=4))

        def ink(rows):
            face = rows[0][0]
            ys = [y for y, row in enumerate(rows) if any(q != face for q in row)]
            xs = [x for x in range(len(rows[0])) if any(row[x] != face for row in rows)]
            return (xs[-1] - xs[0] + 1, ys[-1] - ys[0] + 1) if ys else (0, 0)

        serif = wait_until(lambda: (lambda r: ink(r)[1] >= 14 and r)(caption()), 20,
                           interval=0.1, what="the caption in DejaVu Serif 14")
        d.gsettings("org.gnome.desktop.interface", "font-name", "DejaVu Sans 9")
        sans = wait_until(lambda: (lambda r: r != serif and r)(caption()), 20, interval=0.1,
                          what="the caption in DejaVu Sans 9")
        print("caption ink %dx%d in DejaVu Serif 14, %dx%d in DejaVu Sans 9"
              % (ink(serif) + ink(sans)))
        self.assertGreater(ink(serif)[0], ink(sans)[0] + 20)
        self.assertGreater(ink(serif)[1], ink(sans)[1] + 4)
        d.gsettings("org.gnome.desktop.interface", "font-name", "DejaVu Serif 14")
        wait_until(lambda: caption() == serif, 20, interval=0.1, what="the serif caption again")

    def test_the_cursor_follows_its_theme_and_size_live(self):
        s, d = self.desktop("cursor-theme='DMZ-Black'\ncursor-size=24\n")
        p, v = self.painted(s, d)
        ox, oy = s.client_origin(v)
        # Over the middle of the edit box, away from its caret: the I-beam.
        at = (ox + (EDIT[0] + EDIT[2]) / 2, oy + (EDIT[1] + EDIT[3]) / 2)
        around = (s.px(at[0] - 40), s.px(at[1] - 40), s.px(at[0] + 40), s.px(at[1] + 40))
        s.park_pointer()
        bare = s.screenshot().region(*around)
        s.move(*at)

        def cursor(unlike, what, size=lambda ink: True):
            """Waits for a cursor unlike those given, of a size that size
            accepts, and the same in two screenshots a while apart: until
            the program has set its own, the compositor shows its default."""
            def settled():
                first = s.screenshot().region(*around)
                time.sleep(0.3)
                r = s.screenshot().region(*around)
                return r == first and r != bare and r not in unlike and size(ink(r)) and r
            return wait_until(settled, 20, interval=0.1, what=what)

        def ink(rows):
            """The size of what the cursor covers."""
            ys = [y for y, row in enumerate(rows) if row != bare[y]]
            xs = [x for x in range(len(rows[0])) if any(rows[y][x] != bare[y][x] for y in ys)]
            return (xs[-1] - xs[0] + 1, ys[-1] - ys[0] + 1) if ys else (0, 0)

        black = cursor((), "the DMZ-Black I-beam")
        d.gsettings("org.gnome.desktop.interface", "cursor-theme", "DMZ-White")
        white = cursor((black,), "the DMZ-White I-beam")
        d.gsettings("org.gnome.desktop.interface", "cursor-size", "48")
        large = cursor((black, white), "the DMZ-White I-beam at 48",
                       lambda i: i[1] > ink(white)[1] * 3 // 2)
        print("I-beam ink %dx%d at 24, %dx%d at 48" % (ink(white) + ink(large)))
        self.assertEqual(p.stderr(), "")

    def test_without_a_portal_the_defaults_and_nothing_started(self):
        s, d = self.desktop("color-scheme='prefer-dark'\n", portal=False)
        # What the program asks the bus for, seen from beside it.
        monitor = d.start(["stdbuf", "-oL", "dbus-monitor", "--address", d.address,
                           "interface='org.freedesktop.portal.Settings'"],
                          stdout=subprocess.PIPE, bufsize=0)
        read_until(monitor.stdout, "member=NameLost", "dbus-monitor to start monitoring")
        # One after the other: the first fills the session's font cache.
        without = s.start_program(env={"DBUS_SESSION_BUS_ADDRESS": None})
        without_view = s.program_view(without)
        s.first_paint(without_view)
        p, v = self.painted(s, d)
        read_until(monitor.stdout, "member=ReadOne", "the program to ask for the settings")
        image = s.screenshot()
        self.assertEqual(self.colours(s, v, image), LIGHT)
        self.assertEqual(image.region(*s.on_screen(v, BUTTON, inset=4)),
                         image.region(*s.on_screen(without_view, BUTTON, inset=4)),
                         "the caption as without a bus")
        self.assertFalse(d.has_owner(PORTAL_NAME))
        self.assertFalse(os.path.exists(d.activated), "the bus started a portal for us")
        s.swaymsg("[pid=%d] kill" % p.pid)
        self.assertEqual(p.wait(), 0)
        self.assertEqual(p.stderr(), "")

if __name__ == "__main__":
    if not all(os.access(t, os.X_OK) for t in (PORTAL, PORTAL_GTK)) or not all(
            shutil.which(t) for t in ("dbus-daemon", "dbus-monitor", "gdbus", "gsettings",
                                      "Xvfb")):
        if os.environ.get("CI"):
            raise SystemExit("the portal, its GTK backend or the bus's tools are not installed")
        print("skipping: the portal, its GTK backend or the bus's tools are not installed")
        raise SystemExit(77)
    main()
