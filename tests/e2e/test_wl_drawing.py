"""What the window shows on Wayland, read from grim screenshots at output
scale 1 and 2: the three controls' 1-pixel borders at their places, and at
scale 2 the same layout at twice the pixels, drawn sharp at that size
(borders two pixels wide with nothing grey beside them, text rendered anew
rather than the scale-1 image stretched)."""

import unittest

from wlsession import OUTPUT, WlSession, main
from xsession import BUTTON, EDIT, LABEL, is_dark, mask_is_empty, wait_until

CONTROLS = (("edit box", EDIT), ("label", LABEL), ("button", BUTTON))


def border_faults(img, rect, width):
    """Pixels of a border `width` pixels wide that are not dark, and pixels
    just outside it that are: (x, y) output positions, at most a few of each."""
    left, top, right, bottom = rect
    on, off = [], []
    for i in range(width):
        on += [(x, y) for x in range(left, right) for y in (top + i, bottom - 1 - i)]
        on += [(x, y) for y in range(top, bottom) for x in (left + i, right - 1 - i)]
    off += [(x, y) for x in range(left - 1, right + 1) for y in (top - 1, bottom)]
    off += [(x, y) for y in range(top - 1, bottom + 1) for x in (left - 1, right)]
    return ([p for p in on if not is_dark(img.pixel(*p))][:5],
            [p for p in off if is_dark(img.pixel(*p))][:5])


def in_between(img, rect):
    """The share of a rectangle's pixels that are neither its background nor
    near black: the antialiased edges of what is drawn."""
    rows = img.region(*rect)
    counts = {}
    for row in rows:
        for p in row:
            counts[p] = counts.get(p, 0) + 1
    background = sum(max(counts, key=counts.get))
    pixels = [sum(p) for row in rows for p in row]
    drawn = [v for v in pixels if v < background - 30]
    edges = [v for v in drawn if v > 3 * 60]
    return len(edges) / max(1, len(drawn))


class Drawing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.shots = {}
        for scale in (1, 2):
            s = cls.enterClassContext(WlSession("sway", scale=scale))
            v = s.program_view(s.start_program())

            def caption_drawn():
                img = s.screenshot()
                return not mask_is_empty(s.text_mask(v, BUTTON, img)) and img
            cls.shots[scale] = (s, v, wait_until(caption_drawn, what="the first paint"))

    def test_control_borders(self):
        for scale, (s, v, img) in self.shots.items():
            for name, rect in CONTROLS:
                with self.subTest(name, scale=scale):
                    not_dark, dark_outside = border_faults(img, s.on_screen(v, rect), scale)
                    self.assertEqual(not_dark, [], "border pixels that are not drawn")
                    self.assertEqual(dark_outside, [], "dark pixels just outside the border")

    def test_label_is_empty(self):
        for scale, (s, v, img) in self.shots.items():
            with self.subTest(scale=scale):
                colours = {p for row in img.region(*s.on_screen(v, LABEL, inset=scale))
                           for p in row}
                self.assertEqual(len(colours), 1, "the label's inside is one colour: no text")

    def test_scale_2_is_the_layout_at_twice_the_pixels_drawn_sharp(self):
        s1, v1, img1 = self.shots[1]
        s2, v2, img2 = self.shots[2]
        r1, r2 = s1.on_screen(v1, BUTTON), s2.on_screen(v2, BUTTON)
        self.assertEqual((r2[2] - r2[0], r2[3] - r2[1]), (2 * (r1[2] - r1[0]), 2 * (r1[3] - r1[1])))
        # The caption's ink spans twice the columns and rows...
        m1, m2 = s1.text_mask(v1, BUTTON, img1), s2.text_mask(v2, BUTTON, img2)

        def extent(mask):
            cols = [x for x in range(len(mask[0])) if any(row[x] for row in mask)]
            rows = [y for y in range(len(mask)) if any(mask[y])]
            return cols[-1] - cols[0] + 1, rows[-1] - rows[0] + 1
        (w1, h1), (w2, h2) = extent(m1), extent(m2)
        self.assertAlmostEqual(w2 / w1, 2, delta=0.2)
        self.assertAlmostEqual(h2 / h1, 2, delta=0.35)
        # ...but is not the scale-1 caption doubled: the glyphs are drawn anew.
        doubled = tuple(tuple(row[x // 2] for x in range(2 * len(row)))
                        for row in m1 for _ in range(2))
        self.assertNotEqual(m2, doubled[:len(m2)])
        # Sharp: at twice the pixels a smaller share of the caption's ink is
        # antialiased edge; a stretched image would keep (or grow) the share.
        inside1, inside2 = s1.on_screen(v1, BUTTON, inset=4), s2.on_screen(v2, BUTTON, inset=8)
        self.assertLess(in_between(img2, inside2), in_between(img1, inside1))

    def test_cursor_is_an_i_beam_over_the_edit_box_only(self):
        """sway draws the pointer into its output, so screenshots show the
        shape the program set: the columns that differ from the first
        screenshot (taken with the pointer parked) around the pointer."""
        widths = {}
        for scale, (s, v, clean) in self.shots.items():
            def shape_over(rect, previous):
                ox, oy = s.client_origin(v)
                x, y = (ox + (rect[0] + rect[2]) / 2, oy + (rect[1] + rect[3]) / 2)
                box = (s.px(x) - s.px(24), s.px(y) - s.px(24), s.px(x) + s.px(24),
                       s.px(y) + s.px(24))
                without = clean.region(*box)
                s.move(x, y)

                def width():
                    now = s.screenshot().region(*box)
                    cols = [i for i in range(len(now[0]))
                            if any(now[j][i] != without[j][i] for j in range(len(now)))]
                    return cols[-1] - cols[0] + 1 if cols else None
                # Each move below goes between shapes, so it shows when drawn.
                return wait_until(lambda: (w := width()) and w != previous and w,
                                  what="the pointer's new shape drawn")
            try:
                # Entering, the pointer first has whatever shape it had outside.
                entered = shape_over(LABEL, None)
                ibeam = shape_over(EDIT, entered)
                label = shape_over(LABEL, ibeam)
                again = shape_over(EDIT, label)
                button = shape_over(BUTTON, again)
            finally:
                s.park_pointer()
            with self.subTest(scale=scale):
                self.assertEqual(again, ibeam)
                self.assertEqual(label, button, "the arrow over the label and the button")
                self.assertLess(ibeam, label, "an I-beam is narrower than the arrow")
            widths[scale] = label
        self.assertAlmostEqual(widths[2] / widths[1], 2, delta=0.3,
                               msg="the cursor scaled with the output")

class AnotherOutput(unittest.TestCase):
    def test_moved_to_an_output_of_scale_2_it_is_drawn_at_2(self):
        with WlSession("sway", scale=1, second_output=2) as s:
            v = s.program_view(s.start_program())
            s.first_paint(v)
            before = in_between(s.screenshot(), s.on_screen(v, BUTTON, inset=4))
            s.swaymsg("[pid=%d] move output HEADLESS-2" % v["pid"])
            s.swaymsg("[pid=%d] move position center" % v["pid"])

            def on_second():
                now = s.view(v["pid"])
                out = [o for o in s.outputs() if o["name"] == "HEADLESS-2"][0]["rect"]
                return now["rect"]["x"] >= out["x"] and now

            moved = wait_until(on_second, what="the window on the second output")
            moved = s.settled_view(v["pid"], what="the window placed there")
            # Output pixels of the second output: its logical origin is 1024, 0.
            ox, oy = s.client_origin(moved)
            ox -= OUTPUT[0]

            def at(rect, inset=0):
                return (2 * (ox + rect[0]) + inset, 2 * (oy + rect[1]) + inset,
                        2 * (ox + rect[2]) - inset, 2 * (oy + rect[3]) - inset)

            def drawn_at_2():
                img = s.screenshot("HEADLESS-2")
                return all(border_faults(img, at(r), 2) == ([], []) for _, r in CONTROLS) and img
            img = wait_until(drawn_at_2, what="two-pixel borders on the second output")
            self.assertFalse(mask_is_empty(img.dark_mask(*at(BUTTON, 4))))
            # Drawn anew at twice the pixels, not the scale-1 buffer stretched.
            self.assertLess(in_between(img, at(BUTTON, 8)), before)


if __name__ == "__main__":
    main()
