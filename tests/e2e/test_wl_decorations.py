"""Client-side decorations, on weston (its headless backend offers no
xdg-decoration): the program draws its frame through libdecor. Read from
weston's screenshooter: a title bar with the title above the content, the
whole frame 285 x 230, the three controls' borders in place inside it. The
headless weston has no seat, so nothing here is typed or clicked."""

import os
import signal
import unittest

from test_wl_drawing import CONTROLS, border_faults
from wlsession import WlSession, main
from xsession import CLIENT_EDGE, Timeout, wait_until

FRAME_SIZE = (285, 230)


def is_grey(rgb):
    """The frame and the program draw in greys; the background (#305070)
    and the frame's shadow over it are blue."""
    return rgb[2] - rgb[0] < 20


def frame_of(img):
    """The frame's rectangle on the output: the bounding box of the grey
    pixels, or None while nothing is drawn."""
    rows = [y for y in range(img.height) if any(is_grey(img.pixel(x, y))
                                                for x in range(0, img.width, 3))]
    if not rows:
        return None
    cols = [x for x in range(img.width) if any(is_grey(img.pixel(x, y))
                                               for y in range(rows[0], rows[-1] + 1))]
    return cols[0], rows[0], cols[-1] + 1, rows[-1] + 1


class Decorations(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = cls.enterClassContext(WlSession("weston"))
        cls.p = cls.s.start_program()

        def drawn():
            if not cls.p.running():
                raise AssertionError("the program exited: %s" % cls.p.stderr())
            img = cls.s.screenshot()
            frame = frame_of(img)
            # The program's button caption, dark, is somewhere in the frame.
            return frame and frame[3] - frame[1] > 100 and (img, frame)
        try:
            cls.img, cls.frame = wait_until(drawn, 10, interval=0.2, what="the window drawn")
        except Timeout:
            cls.img, cls.frame = None, None

    def setUp(self):
        self.assertIsNotNone(self.frame, "the window never showed on weston")

    def title_bar(self):
        """The rows at the frame's top down to the content (whose client edge
        starts with a light grey row): left, top, right, bottom."""
        left, top, right, bottom = self.frame
        x = left + 40
        y = top
        while y < bottom and not sum(self.img.pixel(x, y)) > 3 * 150:
            y += 1
        return left, top, right, y

    def test_a_title_bar_with_the_title(self):
        left, top, right, bottom = self.title_bar()
        self.assertGreaterEqual(bottom - top, 16, "a title bar above the content")
        # Its text: light pixels on the dark bar.
        light = [(x, y) for x in range(left, right) for y in range(top, bottom)
                 if sum(self.img.pixel(x, y)) > 3 * 120]
        self.assertGreater(len(light), 30, "the title's text and the caption buttons")

    def test_whole_frame_size(self):
        left, top, right, bottom = self.frame
        self.assertEqual((right - left, bottom - top), FRAME_SIZE)

    def test_control_borders(self):
        left, _, _, content_top = self.title_bar()
        ox, oy = left + CLIENT_EDGE, content_top + CLIENT_EDGE
        for name, rect in CONTROLS:
            with self.subTest(name):
                on = (ox + rect[0], oy + rect[1], ox + rect[2], oy + rect[3])
                not_dark, dark_outside = border_faults(self.img, on, 1)
                self.assertEqual(not_dark, [])
                self.assertEqual(dark_outside, [])

    def test_offers_no_server_side_decorations(self):
        self.assertNotIn("zxdg_decoration_manager_v1", self.s.globals())

    def test_sigterm_ends_with_zero(self):
        # Last: the program of the class ends here.
        os.kill(self.p.pid, signal.SIGTERM)
        self.assertEqual(self.p.wait(5.0), 0, self.p.stderr())


if __name__ == "__main__":
    main()
