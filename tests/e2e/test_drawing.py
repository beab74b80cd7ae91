"""What the window shows at start, read from a screenshot: the sunken client
edge, the three controls' borders at their places, the empty label and the
button's caption."""

import unittest

import xproto
from xsession import (BUTTON, CLIENT_EDGE, EDIT, LABEL, XSession, is_dark, main,
                      mask_columns, mask_is_empty, wait_until)


def border_faults(img, rect):
    """Pixels of a 1-pixel border that are not dark, and pixels just outside
    it that are: (x, y) screen positions, at most a few of each."""
    left, top, right, bottom = rect
    on = [(x, y) for x in range(left, right) for y in (top, bottom - 1)]
    on += [(x, y) for y in range(top, bottom) for x in (left, right - 1)]
    off = [(x, y) for x in range(left - 1, right + 1) for y in (top - 1, bottom)]
    off += [(x, y) for y in range(top - 1, bottom + 1) for x in (left - 1, right)]
    return ([p for p in on if not is_dark(img.pixel(*p))][:5],
            [p for p in off if is_dark(img.pixel(*p))][:5])


class StartScreen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = cls.enterClassContext(XSession(wm=True))
        cls.w = cls.x.start_program().window()

        def caption_drawn():
            img = cls.x.screenshot()
            return not mask_is_empty(cls.x.text_mask(cls.w, BUTTON, img)) and img
        cls.img = wait_until(caption_drawn, what="the first paint")

    def test_control_borders(self):
        for name, rect in (("edit box", EDIT), ("label", LABEL), ("button", BUTTON)):
            with self.subTest(name):
                not_dark, dark_outside = border_faults(self.img, self.x.on_screen(self.w, rect))
                self.assertEqual(not_dark, [], "border pixels that are not drawn")
                self.assertEqual(dark_outside, [], "dark pixels just outside the border")

    def test_client_edge(self):
        left, top, right, bottom = self.x.client_rect(self.w)
        background = self.img.pixel(left + CLIENT_EDGE + 5, top + CLIENT_EDGE + 5)
        # Sunken: the top and left lines are darker than the client area,
        # the inner bottom-right line is lighter than the inner top-left one.
        for i in range(CLIENT_EDGE):
            with self.subTest(line=i):
                self.assertLess(sum(self.img.pixel(left + 50, top + i)), sum(background))
                self.assertLess(sum(self.img.pixel(left + i, top + 50)), sum(background))
        self.assertGreater(sum(self.img.pixel(right - 2, bottom - 2)),
                           sum(self.img.pixel(left + 1, top + 1)))
        # Inside the edge, the client background starts at once.
        self.assertEqual(self.img.pixel(left + CLIENT_EDGE, top + CLIENT_EDGE), background)

    def test_label_is_empty_and_bordered(self):
        inside = self.x.on_screen(self.w, LABEL, inset=1)
        colours = {p for row in self.img.region(*inside) for p in row}
        self.assertEqual(len(colours), 1, "the label's inside is one colour: no text")
        self.assertTrue(mask_is_empty(self.x.text_mask(self.w, EDIT, self.img)),
                        "the edit box is empty too")

    def test_button_caption(self):
        mask = self.x.text_mask(self.w, BUTTON, self.img)
        first, last = mask_columns(mask)
        # "Copy button" in the system font: a line of text some 70 pixels
        # wide, centred in the 121-pixel inside of the button.
        width = last - first + 1
        self.assertGreater(width, 50)
        self.assertLess(width, 110)
        centre = (first + last) / 2
        self.assertLess(abs(centre - (len(mask[0]) - 1) / 2), 3)
        rows = [y for y, row in enumerate(mask) if any(row)]
        self.assertLess(abs((rows[0] + rows[-1]) / 2 - (len(mask) - 1) / 2), 4)

    def test_cursor_is_an_i_beam_over_the_edit_box_only(self):
        def opaque_width(image):
            width, height, _, _, pixels = image
            cols = {i % width for i in range(width * height) if pixels[4 * i + 3] > 128}
            return max(cols) - min(cols) + 1

        with xproto.XConnection(self.x.display) as c:
            def cursor_over(rect, previous):
                ox, oy = self.x.client_origin(self.w)
                x, y = ox + (rect[0] + rect[2]) // 2, oy + (rect[1] + rect[3]) // 2
                self.x.tool(["xdotool", "mousemove", str(x), str(y)])
                # Each move below goes between shapes, so it shows when seen.
                return wait_until(lambda: (lambda i: i != previous and i)(c.cursor_image()),
                                  what="the cursor to change")
            self.x.tool(["xdotool", "mousemove", "900", "700"])
            start = c.cursor_image()
            ibeam = cursor_over(EDIT, start)
            label = cursor_over(LABEL, ibeam)
            self.assertEqual(cursor_over(EDIT, label), ibeam)
            button = cursor_over(BUTTON, ibeam)
        self.assertEqual(label, button, "the arrow over the label and the button")
        self.assertLess(opaque_width(ibeam), opaque_width(label), "an I-beam is narrower")

    def test_title_and_no_menu_bar(self):
        self.assertEqual(self.x.prop_text(self.w, "_NET_WM_NAME"), "Velmora")
        # No menu bar: the edit box's border is at client y 25, nothing above.
        ox, oy = self.x.client_origin(self.w)
        row = self.img.region(ox, oy, ox + 270, oy + 24)
        self.assertEqual(len({p for line in row for p in line}), 1)


if __name__ == "__main__":
    main()
