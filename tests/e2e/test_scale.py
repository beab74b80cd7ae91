"""The desktop's scale on X11: from a settings manager's Xft/DPI, else the
Xft.dpi resource, else 1, WINSYS_SCALE over both. Measured in screenshots in
the server's pixels: the frame's size and place, the controls' borders, the
caption inside its button; a change of Xft/DPI while the program runs; and
clicks, in device pixels, landing on the right control."""

import math
import time
import unittest

import xproto
from test_settings import xsettings
from xsession import BUTTON, EDIT, FRAME, LABEL, XSession, main, mask_is_empty, wait_until

FRAME_SIZE = (FRAME[2] - FRAME[0], FRAME[3] - FRAME[1])  # logical pixels
CLIENT_EDGE = 2  # logical pixels


def dpi_setting(scale):
    return {"Xft/DPI": int(round(96 * 1024 * scale))}


class SettingsManager:
    """A desktop's settings daemon: owns _XSETTINGS_S0, and can change what it says."""

    def __init__(self, c, integers):
        self.c = c
        self.owner = c.create_window()
        self.prop = c.intern("_XSETTINGS_SETTINGS")
        self.set(integers)
        selection = c.intern("_XSETTINGS_S0")
        c.set_selection_owner(self.owner, selection)
        c.send_client_message(c.root, c.root, c.intern("MANAGER"), [0, selection, self.owner],
                              event_mask=1 << 17)  # StructureNotifyMask
        c.sync()

    def set(self, integers):
        self.c.change_property(self.owner, self.prop, self.prop, 8, xsettings(integers))
        self.c.sync()


def device(v, scale):
    """A logical length or position on the screen in device pixels, as the
    display rounds it (down)."""
    return int(math.floor(v * scale + 1e-9))


def expected_outer(scale):
    left, top = device(FRAME[0], scale), device(FRAME[1], scale)
    return (left, top, left + device(FRAME_SIZE[0], scale), top + device(FRAME_SIZE[1], scale))


class Geometry:
    """Where the window system's logical pixels are in a screenshot: the X
    window's origin plus each logical edge on its nearest device pixel."""

    def __init__(self, x, window, scale):
        self.left, self.top, _, _ = x.client_rect(window)
        self.scale = scale

    def at(self, cx, cy):
        """A client coordinate of the frame (inside its client edge) on the screen."""
        s = self.scale
        return (self.left + int(math.floor((cx + CLIENT_EDGE) * s + 0.5)),
                self.top + int(math.floor((cy + CLIENT_EDGE) * s + 0.5)))

    def rect(self, r, inset=0):
        l, t = self.at(r[0] + inset, r[1] + inset)
        rr, b = self.at(r[2] - inset, r[3] - inset)
        return (l, t, rr, b)

    def centre(self, r):
        l, t, rr, b = self.rect(r)
        return ((l + rr) // 2, (t + b) // 2)


def ink_box(mask, left, top):
    """The bounding box of a dark mask's pixels, in screen coordinates, or None."""
    rows = [y for y, row in enumerate(mask) if any(row)]
    cols = [x for x in range(len(mask[0]) if mask else 0) if any(row[x] for row in mask)]
    if not rows or not cols:
        return None
    return (left + cols[0], top + rows[0], left + cols[-1] + 1, top + rows[-1] + 1)


def caption(image, g):
    inner = g.rect(BUTTON, inset=2)
    return ink_box(image.dark_mask(*inner), inner[0], inner[1])


class Scale(unittest.TestCase):
    def start(self, x, c, integers=None, resources=None, env=None):
        if resources:
            x.tool(["xrdb", "-merge"], input=resources.encode())
        manager = SettingsManager(c, integers) if integers is not None else None
        p = x.start_program(env=env or {})
        w = p.window()
        return p, w, manager

    def wait_drawn_at(self, x, w, scale):
        """Waits until the frame has its size at scale and its caption is
        drawn there; returns the screenshot and the geometry."""
        wait_until(lambda: x.outer_rect(w) == expected_outer(scale),
                   what="the frame at scale %g (it is %s)" % (scale, x.outer_rect(w)))

        def drawn():
            g = Geometry(x, w, scale)
            image = x.screenshot()
            box = caption(image, g)
            # Drawn at this scale: the caption is in the middle of the
            # button as laid out at this scale.
            if not box:
                return None
            try:
                self.check_drawn(image, g, box)
            except AssertionError:
                return None  # not yet repainted at this scale
            return image, g, box
        found = None
        try:
            found = wait_until(drawn, what="the window drawn at scale %g" % scale)
        finally:
            if not found:  # say what is wrong with the last look
                g = Geometry(x, w, scale)
                image = x.screenshot()
                self.check_drawn(image, g, caption(image, g) or (0, 0, 0, 0))
        return found

    def check_drawn(self, image, g, box):
        s = g.scale
        self.assertIsNotNone(box, "no caption")
        # The caption is inside its button, clear of the raised edge.
        inner = g.rect(BUTTON, inset=3)
        self.assertGreaterEqual(box[0], inner[0])
        self.assertLessEqual(box[2], inner[2])
        self.assertGreaterEqual(box[1], inner[1])
        self.assertLessEqual(box[3], inner[3])
        # Every control's one-pixel frame: black from the device pixel nearest
        # its outer edge to the one nearest its inner edge.
        for name, r in (("edit", EDIT), ("label", LABEL), ("button", BUTTON)):
            ol, ot, orr, ob = g.rect(r)
            il, it, ir, ib = g.rect(r, inset=1)
            my = (ot + ob) // 2
            mx = (ol + orr) // 2
            for what, pixels, outside in (
                    ("left", [(px, my) for px in range(ol, il)], [(ol - 1, my), (il, my)]),
                    ("right", [(px, my) for px in range(ir, orr)], [(ir - 1, my), (orr, my)]),
                    ("top", [(mx, py) for py in range(ot, it)], [(mx, ot - 1), (mx, it)]),
                    ("bottom", [(mx, py) for py in range(ib, ob)], [(mx, ib - 1), (mx, ob)])):
                self.assertIn(len(pixels), (math.floor(s), math.ceil(s)), (name, what))
                for p in pixels:
                    self.assertEqual(image.pixel(*p), (0, 0, 0), (name, what, p))
                for p in outside:
                    self.assertNotEqual(image.pixel(*p), (0, 0, 0), (name, what, p))

    def test_the_frame_and_caption_at_each_scale_the_desktop_gives(self):
        rows = [
            # name, settings manager's integers, X resources, environment, scale
            ("nothing said", None, None, {}, 1.0),
            ("a manager without Xft/DPI", {"Net/CursorBlink": 1}, None, {}, 1.0),
            ("Xft/DPI 144", dpi_setting(1.5), None, {}, 1.5),
            ("Xft/DPI 192 before Xft.dpi 144", dpi_setting(2), "Xft.dpi: 144\n", {}, 2.0),
            ("Xft.dpi 144", None, "Xft.dpi: 144\n", {}, 1.5),
            ("Xft.dpi 192", None, "Xft.dpi:\t192\n", {}, 2.0),
            ("Xft.dpi 120", None, "Xft.dpi: 120\n", {}, 1.25),
            ("WINSYS_SCALE 2 over Xft/DPI 144", dpi_setting(1.5), None, {"WINSYS_SCALE": "2"}, 2.0),
            ("a bad WINSYS_SCALE", dpi_setting(1.5), None, {"WINSYS_SCALE": "wide"}, 1.5),
        ]
        figures = []
        for name, integers, resources, env, scale in rows:
            with self.subTest(name), XSession(wm=True) as x, xproto.XConnection(x.display) as c:
                p, w, _ = self.start(x, c, integers, resources, env)
                image, g, box = self.wait_drawn_at(x, w, scale)
                outer = x.outer_rect(w)
                figures.append("%-32s scale %.2f: frame %d x %d at %d,%d; caption %d x %d"
                               % (name, scale, outer[2] - outer[0], outer[3] - outer[1],
                                  outer[0], outer[1], box[2] - box[0], box[3] - box[1]))
                if env.get("WINSYS_SCALE") == "wide":
                    x.tool(["wmctrl", "-i", "-c", str(w)])
                    self.assertEqual(p.wait(), 0)
                    self.assertIn("ignoring WINSYS_SCALE value \"wide\"", p.stderr())
        print("\n" + "\n".join(figures))

    def test_a_change_of_xft_dpi_rescales_the_window_live_keeping_its_logical_size(self):
        with XSession(wm=True) as x, xproto.XConnection(x.display) as c:
            p, w, manager = self.start(x, c, dpi_setting(1))
            self.wait_drawn_at(x, w, 1.0)
            x.focus_edit(w)
            x.type("Hello")
            for scale in (1.5, 2.0, 1.25, 1.0):
                with self.subTest(scale):
                    manager.set(dpi_setting(scale))
                    image, g, box = self.wait_drawn_at(x, w, scale)
                    # The edit box's text is laid out again at the new scale.
                    text = ink_box(image.dark_mask(*g.rect(EDIT, inset=2)), 0, 0)
                    self.assertIsNotNone(text)
            # The manager going away leaves the resource's scale, or 1.
            c.destroy_window(manager.owner)
            c.sync()
            manager = SettingsManager(c, dpi_setting(2))  # and a new one is followed
            self.wait_drawn_at(x, w, 2.0)
            c.destroy_window(manager.owner)
            c.sync()
            self.wait_drawn_at(x, w, 1.0)
            self.assertTrue(p.running())

    def test_clicks_in_device_pixels_land_on_the_controls(self):
        rows = [("Xft/DPI 144", dpi_setting(1.5), None, 1.5),
                ("Xft.dpi 192", None, "Xft.dpi: 192\n", 2.0)]
        for name, integers, resources, scale in rows:
            with self.subTest(name), XSession(wm=True) as x, xproto.XConnection(x.display) as c:
                p, w, _ = self.start(x, c, integers, resources)
                self.wait_drawn_at(x, w, scale)
                g = Geometry(x, w, scale)
                label = g.rect(LABEL, inset=2)
                edit = g.rect(EDIT, inset=2)
                x.click(*g.centre(EDIT))
                wait_until(lambda: not mask_is_empty(x.screenshot().dark_mask(*edit)),
                           what="the caret in the edit box")
                x.type("abc")
                # Just below the button, on the frame: nothing is copied.
                bl, bt, br, bb = g.rect(BUTTON)
                x.click((bl + br) // 2, bb + 2)
                time.sleep(0.3)
                self.assertTrue(mask_is_empty(x.screenshot().dark_mask(*label)))
                # Just inside the button's corner: the copy.
                x.click(bl + 2, bt + 2)
                shown = wait_until(lambda: ink_box(x.screenshot().dark_mask(*label), 0, 0),
                                   what="the copy in the label")
                typed = ink_box(x.screenshot().dark_mask(*edit), 0, 0)
                self.assertEqual(shown[3] - shown[1], typed[3] - typed[1])

    def test_the_cursor_grows_with_the_scale_unless_its_size_is_set(self):
        def cursor_size(env, scale):
            with XSession(wm=True) as x, xproto.XConnection(x.display) as c:
                env = dict(env, XCURSOR_THEME="Adwaita")
                p, w, _ = self.start(x, c, env=env)
                self.wait_drawn_at(x, w, scale)
                g = Geometry(x, w, scale)
                # Until the program has set its I-beam, the pointer shows
                # the cursor of what is under it: openbox's, the root's.
                theirs = c.cursor_image()
                x.tool(["xdotool", "mousemove"] + [str(v) for v in g.centre(EDIT)])
                image = wait_until(lambda: (lambda i: i[0] > 1 and i != theirs and i)(
                    c.cursor_image()), what="our cursor")
                return image[0], image[1]

        at1 = cursor_size({"WINSYS_SCALE": "1"}, 1.0)
        at2 = cursor_size({"WINSYS_SCALE": "2"}, 2.0)
        sized = cursor_size({"WINSYS_SCALE": "2", "XCURSOR_SIZE": str(at1[0])}, 2.0)
        self.assertGreater(at2[0], at1[0])
        self.assertGreater(at2[1], at1[1])
        self.assertEqual(sized, at1)


if __name__ == "__main__":
    main()
