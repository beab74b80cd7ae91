"""The desktop's settings, from an XSETTINGS manager played here over the X
protocol and from X resources loaded with xrdb: the caret's blink (read
through wake-ups, since each blink is one), the double-click time (read
through what a double click selects), and the look, each changed while the
program runs and measured in screenshots: the system font, antialiasing and
subpixel fringes, the dark and high-contrast palettes (mean luma, exact
colours), and the cursor theme (the cursor's image through XFixes)."""

import struct
import subprocess
import time
import unittest

import xproto
from xsession import BUTTON, EDIT, LABEL, XSession, main, mask_is_empty, wait_until

QUIET = 2.0  # seconds of counting wake-ups


def xsettings(values, serial=1):
    """A _XSETTINGS_SETTINGS value with integer and string settings, least
    significant byte first."""
    blob = struct.pack("<B3xII", 0, serial, len(values))
    for name, value in values.items():
        n = name.encode()
        kind = 1 if isinstance(value, str) else 0
        blob += struct.pack("<BxH", kind, len(n)) + n + b"\0" * xproto.pad4(len(n))
        if kind:
            v = value.encode()
            blob += struct.pack("<II", 0, len(v)) + v + b"\0" * xproto.pad4(len(v))
        else:
            blob += struct.pack("<Ii", 0, value)
    return blob


def start_settings_manager(c, values):
    """Plays a desktop's settings daemon: owns _XSETTINGS_S0 and says so.
    Returns its window."""
    owner = c.create_window()
    settings = c.intern("_XSETTINGS_SETTINGS")
    selection = c.intern("_XSETTINGS_S0")
    c.change_property(owner, settings, settings, 8, xsettings(values))
    c.set_selection_owner(owner, selection)
    c.send_client_message(c.root, c.root, c.intern("MANAGER"), [0, selection, owner],
                          event_mask=1 << 17)  # StructureNotifyMask
    c.sync()
    return owner


def change_settings(c, owner, values, serial=2):
    """The running manager publishes new values."""
    settings = c.intern("_XSETTINGS_SETTINGS")
    c.change_property(owner, settings, settings, 8, xsettings(values, serial))
    c.sync()


def quit_settings_manager(c, owner):
    c.destroy_window(owner)
    c.sync()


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


def inside(x, w, rect, image, inset=4):
    """The pixels inside a control's edges (and the button's focus
    rectangle), as one flat list."""
    return [p for row in image.region(*x.on_screen(w, rect, inset)) for p in row]


def luma(p):
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]


def mean_luma(x, w, image):
    """Over the whole client area."""
    left, top = x.client_origin(w)
    pixels = [p for row in image.region(left, top, left + 275, top + 180) for p in row]
    return sum(luma(p) for p in pixels) / len(pixels)


def ink_rows_and_columns(pixels_rect, background):
    rows = [y for y, row in enumerate(pixels_rect) if any(p != background for p in row)]
    cols = [x for x in range(len(pixels_rect[0]))
            if any(row[x] != background for row in pixels_rect)]
    return (rows[-1] - rows[0] + 1, cols[-1] - cols[0] + 1) if rows else (0, 0)


def coloured(p):
    return not (p[0] == p[1] == p[2])


class DesktopLook(unittest.TestCase):
    """Each setting announced while the program runs changes what it shows."""

    def session(self):
        x = XSession(wm=True)
        x.__enter__()
        self.addCleanup(x.__exit__, None, None, None)
        c = xproto.XConnection(x.display)
        self.addCleanup(c.close)
        p = x.start_program()
        w = p.window()
        x.first_paint(w)
        return x, c, w

    def caption(self, x, w, image=None):
        image = image or x.screenshot()
        return image.region(*x.on_screen(w, BUTTON, inset=4))

    def test_the_system_font_follows_gtk_font_name(self):
        x, c, w = self.session()
        default = self.caption(x, w)
        face = default[0][0]
        height, width = ink_rows_and_columns(default, face)
        owner = start_settings_manager(c, {"Gtk/FontName": "DejaVu Serif 14"})
        serif = wait_until(lambda: (lambda r: r != default and r)(self.caption(x, w)),
                           what="the caption in the new font")
        serif_height, serif_width = ink_rows_and_columns(serif, face)
        print("caption ink %dx%d in Sans 9, %dx%d in DejaVu Serif 14"
              % (width, height, serif_width, serif_height))
        self.assertGreater(serif_height, height + 4)
        self.assertGreater(serif_width, width + 20)
        # The same font by another name looks the same to the pixel.
        change_settings(c, owner, {"Gtk/FontName": "DejaVu Sans 9"})
        wait_until(lambda: self.caption(x, w) == default, what="the default font again")
        change_settings(c, owner, {"Gtk/FontName": "DejaVu Serif 14"}, serial=3)
        wait_until(lambda: self.caption(x, w) == serif, what="the serif font again")
        # The manager quits: what the desktop said goes with it.
        quit_settings_manager(c, owner)
        wait_until(lambda: self.caption(x, w) == default, what="the default font after the "
                                                                "manager quit")

    def test_antialiasing_and_subpixel_order_from_xsettings_and_resources(self):
        def two_colours(pixels):
            return len(set(pixels)) == 2

        def fringes(pixels):
            return sum(map(coloured, pixels)) > 10

        def grey_antialiased(pixels):
            return len(set(pixels)) > 4 and not any(map(coloured, pixels))

        rows = [
            ("antialiasing off", {"Xft/Antialias": 0}, None, two_colours),
            ("subpixel rgb", {"Xft/RGBA": "rgb"}, None, fringes),
            ("subpixel vbgr, full hinting", {"Xft/RGBA": "vbgr", "Xft/HintStyle": "hintfull"},
             None, fringes),
            ("antialiasing off from the resources", None, "Xft.antialias: 0\n", two_colours),
            ("subpixel bgr from the resources", None, "Xft.rgba: bgr\n", fringes),
            ("XSETTINGS over the resources", {"Xft/Antialias": 1},
             "Xft.antialias: false\n", grey_antialiased),
        ]
        for name, values, resources, ok in rows:
            with self.subTest(name):
                x, c, w = self.session()
                before = inside(x, w, BUTTON, x.screenshot())
                self.assertTrue(grey_antialiased(before), "greyscale without settings")
                if resources:
                    x.tool(["xrdb", "-nocpp", "-merge"], input=resources.encode())
                if values:
                    start_settings_manager(c, values)
                wait_until(lambda: ok(inside(x, w, BUTTON, x.screenshot())),
                           what="the caption rendered as the desktop says")

    def test_dark_and_high_contrast_palettes(self):
        # Each palette's face (the label's inside), window (the edit box's)
        # and text colour, exactly, and its mean luma over the client area.
        rows = [
            ("a -dark theme", {"Net/ThemeName": "Adwaita-dark"},
             ((48, 48, 48), (30, 30, 30), (235, 235, 235)), lambda l: l < 60),
            ("dark preferred", {"Net/ThemeName": "Adwaita", "Gtk/ApplicationPreferDarkTheme": 1},
             ((48, 48, 48), (30, 30, 30), (235, 235, 235)), lambda l: l < 60),
            ("high contrast", {"Net/ThemeName": "HighContrast"},
             ((255, 255, 255), (255, 255, 255), (0, 0, 0)), lambda l: l > 240),
            ("high contrast inverse", {"Net/ThemeName": "HighContrastInverse"},
             ((0, 0, 0), (0, 0, 0), (255, 255, 255)), lambda l: l < 15),
        ]
        for name, values, (face, window, text), luma_ok in rows:
            with self.subTest(name):
                x, c, w = self.session()
                ox, oy = x.client_origin(w)
                face_at = (ox + LABEL[2] - 6, oy + LABEL[1] + 6)
                window_at = (ox + EDIT[2] - 6, oy + EDIT[1] + 6)
                image = x.screenshot()
                light = mean_luma(x, w, image)
                self.assertEqual(image.pixel(*face_at), (240, 240, 240))
                owner = start_settings_manager(c, values)
                image = wait_until(lambda: (lambda i: i.pixel(*face_at) == face and i)(
                    x.screenshot()), what="the palette")
                print("%s: mean luma %.1f (light %.1f)" % (name, mean_luma(x, w, image), light))
                self.assertTrue(luma_ok(mean_luma(x, w, image)))
                self.assertEqual(image.pixel(*window_at), window)
                self.assertIn(text, inside(x, w, BUTTON, image), "the caption")
                quit_settings_manager(c, owner)
                wait_until(lambda: mean_luma(x, w, x.screenshot()) == light,
                           what="the light palette after the manager quit")


class CursorTheme(unittest.TestCase):
    """The cursor theme: the environment, then XSETTINGS, then resources."""

    def ibeam(self, x, c, env=None, change=None):
        """The cursor over the edit box of a fresh program; change runs with
        the pointer there, and the cursor it leads to is returned instead."""
        p = x.start_program(env=env)
        w = p.window()
        x.first_paint(w)
        x.tool(["xdotool", "mousemove", "1000", "760"])
        outside = c.cursor_image()
        ox, oy = x.client_origin(w)
        x.tool(["xdotool", "mousemove", str(ox + 130), str(oy + 40)])
        image = wait_until(lambda: (lambda i: i != outside and i)(c.cursor_image()),
                           what="the I-beam")
        if change:
            change()
            image = wait_until(lambda: (lambda i: i != image and i)(c.cursor_image()),
                               what="the cursor of the new theme")
        p.stop()
        return image

    def test_cursor_theme_order_and_live_change(self):
        with XSession(wm=True) as x, xproto.XConnection(x.display) as c:
            black = self.ibeam(x, c, env={"XCURSOR_THEME": "DMZ-Black", "XCURSOR_SIZE": "24"})
            white = self.ibeam(x, c, env={"XCURSOR_THEME": "DMZ-White", "XCURSOR_SIZE": "24"})
            self.assertNotEqual(black[4], white[4], "two themes that differ")
            owner = start_settings_manager(c, {"Gtk/CursorThemeName": "DMZ-Black",
                                               "Gtk/CursorThemeSize": 24})
            self.assertEqual(self.ibeam(x, c), black, "XSETTINGS")
            self.assertEqual(self.ibeam(x, c, env={"XCURSOR_THEME": "DMZ-White"}), white,
                             "the environment before XSETTINGS")
            change_settings(c, owner, {"Gtk/CursorThemeName": "DMZ-White",
                                       "Gtk/CursorThemeSize": 24})
            self.assertEqual(self.ibeam(x, c), white, "a new theme name")
            live = self.ibeam(x, c, change=lambda: change_settings(
                c, owner, {"Gtk/CursorThemeName": "DMZ-Black", "Gtk/CursorThemeSize": 24}, 3))
            self.assertEqual(live, black, "changed under the pointer")
            big = self.ibeam(x, c, change=lambda: change_settings(
                c, owner, {"Gtk/CursorThemeName": "DMZ-Black", "Gtk/CursorThemeSize": 48}, 4))
            self.assertGreater(big[0], black[0], "a larger size")
            quit_settings_manager(c, owner)
            x.tool(["xrdb", "-nocpp", "-merge"], input=b"Xcursor.theme: DMZ-White\n"
                                                          b"Xcursor.size: 24\n")
            self.assertEqual(self.ibeam(x, c), white, "the resources last")


if __name__ == "__main__":
    main()
