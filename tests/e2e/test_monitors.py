"""Two monitors on a server with real RandR outputs: Xorg with the dummy video
driver (Xvfb cannot place monitors), its outputs DUMMY1 on the left and
DUMMY0, the primary, on the right, with openbox. The frame lands at the
primary's 25,25; a context menu opened by a right click 12 px from a
monitor's right edge stays on that monitor, flipped to the left; unplugging
the secondary closes an open menu, and the menu opened again is on the
monitor that is left; moving the primary moves the screen's origin with it.

Xorg runs as root with a configuration of the test's own, in its temporary
folder; without root or the dummy driver the test is skipped (77)."""

import os
import select
import shutil
import subprocess
import sys
import time
import unittest

from xsession import EDIT, Timeout, XSession, main, wait_until

DUMMY_DRIVER = "/usr/lib/xorg/modules/drivers/dummy_drv.so"
MONITOR = (1024, 768)
SECONDARY = (0, 0, 1024, 768)  # root coordinates
PRIMARY = (1024, 0, 2048, 768)

XORG_CONF = """\
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 32768
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "2048x768" 130.0 2048 2080 2200 2260 768 771 781 790
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "2048x768"
        Virtual 2048 768
    EndSubSection
EndSection
"""


def why_not_runnable():
    if os.geteuid() != 0:
        return "Xorg with the dummy driver needs root"
    if shutil.which("Xorg") is None or not os.path.exists(DUMMY_DRIVER):
        return "not installed: Xorg or its dummy video driver"
    if shutil.which("xrandr") is None:
        return "not installed: xrandr"
    return None


class XorgSession(XSession):
    """XSession on Xorg with the dummy driver in place of Xvfb."""

    def start(self):
        import tempfile
        self.tmp = tempfile.mkdtemp(prefix="velmora-e2e-xorg-")
        for d in ("home", "config", "cache", "xorg.conf.d"):
            os.makedirs(os.path.join(self.tmp, d))
        conf = os.path.join(self.tmp, "xorg.conf")
        with open(conf, "w") as f:
            f.write(XORG_CONF)
        log = self.log("xorg.out")
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xorg", "-displayfd", str(w), "-config", conf,
             "-configdir", os.path.join(self.tmp, "xorg.conf.d"),
             "-logfile", os.path.join(self.tmp, "xorg.log"),
             "-noreset", "-nolisten", "tcp", "-sharevts", "-novtswitch"],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            start_new_session=True)
        os.close(w)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([r], [], [], left)[0]:
                os.close(r)
                raise Timeout("Xorg did not start")
            chunk = os.read(r, 16)
            if not chunk:
                os.close(r)
                raise AssertionError("Xorg exited: see %s" % log.name)
            number += chunk
        os.close(r)
        self.display = ":" + number.decode().strip()
        # Two real outputs side by side, the primary on the right.
        self.tool(["xrandr", "--addmode", "DUMMY1", "%dx%d" % MONITOR])
        self.xrandr("--fb", "2048x768",
                    "--output", "DUMMY0", "--mode", "%dx%d" % MONITOR, "--pos", "1024x0",
                    "--primary",
                    "--output", "DUMMY1", "--mode", "%dx%d" % MONITOR, "--pos", "0x0")
        self.start_openbox()

    def xrandr(self, *args):
        self.tool(["xrandr"] + list(args))

    def monitors(self):
        """RandR's monitors as (left, top, right, bottom), the primary first."""
        found = []
        for line in self.tool(["xrandr", "--listactivemonitors"]).splitlines()[1:]:
            fields = line.split()
            w, rest = fields[2].split("/", 1)
            h = rest.split("x", 1)[1].split("/", 1)[0]
            x, y = fields[2].split("+")[1:3]
            rect = (int(x), int(y), int(x) + int(w), int(y) + int(h))
            found.insert(0 if "*" in fields[1] else len(found), rect)
        return found

    def menus(self):
        """The mapped override-redirect windows larger than a pixel: the
        program's popup menus, as (left, top, right, bottom)."""
        out = self.tool(["xwininfo", "-root", "-children"])
        found = []
        for line in out.splitlines():
            line = line.strip()
            if not line.startswith("0x"):
                continue
            info = self.tool(["xwininfo", "-id", line.split()[0]], check=False)
            if "Override Redirect State: yes" not in info or "IsViewable" not in info:
                continue
            i = self.wininfo(line.split()[0])
            if i["width"] > 1 and i["height"] > 1:
                found.append((i["x"], i["y"], i["x"] + i["width"], i["y"] + i["height"]))
        return found


def inside(rect, area):
    return (rect[0] >= area[0] and rect[1] >= area[1] and rect[2] <= area[2]
            and rect[3] <= area[3])


class Monitors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = cls.enterClassContext(XorgSession(wm=True))

    def setUp(self):
        self.p = self.x.start_program()
        self.w = self.p.window()
        self.x.first_paint(self.w)

    def tearDown(self):
        self.p.stop()

    def move_edit_under(self, root_x, root_y):
        """Moves the window so that a point of its edit box is at root_x, root_y,
        and returns that point."""
        ox, oy = self.x.client_origin(self.w)
        fx, fy = self.x.outer_rect(self.w)[:2]
        in_edit = (EDIT[0] + 90, (EDIT[1] + EDIT[3]) // 2)
        # openbox puts the frame where a client moves its window.
        target = (root_x - in_edit[0] - (ox - fx), root_y - in_edit[1] - (oy - fy))
        self.x.tool(["xdotool", "windowmove", str(self.w), str(target[0]), str(target[1])])
        wait_until(lambda: self.x.outer_rect(self.w)[:2] == target, what="the window moved")
        ox, oy = self.x.client_origin(self.w)
        return ox + in_edit[0], oy + in_edit[1]

    def open_menu_at(self, point):
        """Right-clicks at a root point; returns the menu's rectangle and the
        pixels that changed on the screen when it opened."""
        before = self.x.screenshot()
        self.x.click(point[0], point[1], button=3)
        menus = wait_until(self.x.menus, what="the context menu")
        self.assertEqual(len(menus), 1)
        # Drawn: the screen changed, and only inside the menu's rectangle.
        changed = wait_until(lambda: self.changed_since(before), what="the menu's pixels")
        return menus[0], changed

    def changed_since(self, before):
        after = self.x.screenshot()
        changed = [(x, y) for y in range(0, after.height, 2) for x in range(0, after.width, 2)
                   if after.pixel(x, y) != before.pixel(x, y)]
        return changed

    def assertMenuOn(self, menu, changed, area, anchor):
        self.assertTrue(inside(menu, area), "menu %s not on %s" % (menu, area))
        # The edit box under it may repaint (its caret, its selection).
        own = self.x.outer_rect(self.w)
        strays = [p for p in changed if not inside(p + (p[0] + 1, p[1] + 1), menu)
                  and not inside(p + (p[0] + 1, p[1] + 1), own)]
        self.assertEqual(strays[:5], [], "pixels changed outside the menu")
        # Beside the point it was opened at: from it, or flipped to end at it.
        self.assertIn(anchor[0], (menu[0], menu[2]))
        self.assertIn(anchor[1], (menu[1], menu[3]))

    def close_menu(self):
        self.x.key("Escape")
        wait_until(lambda: not self.x.menus(), what="the menu to close")

    def test_primary_on_the_right_then_the_secondary_unplugged(self):
        self.assertEqual(self.x.monitors(), [PRIMARY, SECONDARY])
        # The frame asked at 25,25 lands at the primary's 25,25.
        self.assertEqual(self.x.outer_rect(self.w)[:2], (PRIMARY[0] + 25, PRIMARY[1] + 25))

        rows = [
            ("12 px from the primary's right edge", PRIMARY, (PRIMARY[2] - 12, 300)),
            ("12 px from the secondary's right edge", SECONDARY, (SECONDARY[2] - 12, 300)),
        ]
        for name, area, wanted in rows:
            with self.subTest(name):
                point = self.move_edit_under(*wanted)
                self.assertEqual(point, wanted)
                menu, changed = self.open_menu_at(point)
                self.assertMenuOn(menu, changed, area, point)
                self.assertEqual(menu[2], point[0], "flipped to the left")
                self.close_menu()

        # Unplugged while the menu is open on the secondary: it closes.
        # xrandr packs what is left into the root's corner, so the primary
        # moves on the root and the window, which the server leaves where
        # it is, is now on the primary.
        menu, _ = self.open_menu_at(point)
        self.x.xrandr("--output", "DUMMY1", "--off")
        wait_until(lambda: not self.x.menus(), what="the menu to close on the unplug")
        remaining = self.x.monitors()
        self.assertEqual([(r[2] - r[0], r[3] - r[1]) for r in remaining], [MONITOR])
        self.assertTrue(self.p.running())
        self.reopen_on(remaining[0])

        # Plugged in again on the left, the primary back on the right: the
        # origin moves with the primary, the window is on the secondary now.
        self.x.xrandr("--fb", "2048x768", "--output", "DUMMY0", "--pos", "1024x0", "--primary",
                      "--output", "DUMMY1", "--mode", "%dx%d" % MONITOR, "--pos", "0x0")
        wait_until(lambda: self.x.monitors() == [PRIMARY, SECONDARY], what="the monitors back")
        self.reopen_on(SECONDARY)

    def reopen_on(self, area):
        """A menu opened on the edit box where the window is now, which has
        not moved since the monitors changed, opens at the pointer on area:
        the program follows where its window is in the new coordinates
        without a move to tell it."""
        ox, oy = self.x.client_origin(self.w)
        point = (ox + EDIT[0] + 90, oy + (EDIT[1] + EDIT[3]) // 2)
        self.assertTrue(inside(point + (point[0] + 1, point[1] + 1), area))
        menu, changed = self.open_menu_at(point)
        self.assertMenuOn(menu, changed, area, point)
        self.close_menu()

if __name__ == "__main__":
    reason = why_not_runnable()
    if reason:
        print("skipping: " + reason)
        sys.exit(77)
    main()
