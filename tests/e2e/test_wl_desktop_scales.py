"""Scales on GNOME Shell (2: a monitor of twice the density) and KWin (2,
and 1.5 through fractional scaling): the window keeps its logical size and
is drawn at the output's pixels, sharp: the button's caption at the scale's
size, not the scale-1 drawing stretched, with fewer antialiased pixels at 2.
Typing and the copy work at each scale."""

import unittest

from test_wl_drawing import in_between
from test_wl_desktops import CLIENT_SIDE_CONTENT, SERVER_SIDE_CONTENT
from wldesktops import GnomeSession, KwinSession
from wlsession import main
from xsession import BUTTON, EDIT, LABEL, mask_is_empty


def extent(mask):
    cols = [x for x in range(len(mask[0])) if any(row[x] for row in mask)]
    rows = [y for y in range(len(mask)) if any(mask[y])]
    return cols[-1] - cols[0] + 1, rows[-1] - rows[0] + 1


class Scales(unittest.TestCase):
    rows = [("GNOME Shell at 2", GnomeSession, 2, CLIENT_SIDE_CONTENT),
            ("KWin at 2", KwinSession, 2, SERVER_SIDE_CONTENT),
            ("KWin at 1.5", KwinSession, 1.5, SERVER_SIDE_CONTENT)]

    def caption(self, cls, scale):
        """A session's window at a scale: its content size and the caption's
        ink and antialiased share, after a copy typed and pressed."""
        with cls(scale=scale) as s:
            p = s.start_program()
            v = s.program_view(p)
            plain = s.first_paint(v)
            img = s.screenshot()
            mask = s.text_mask(v, BUTTON, img)
            share = in_between(img, s.on_screen(v, BUTTON, inset=s.px(4)))
            s.focus_edit(v)
            s.type("Scaled 123")
            s.press_button(v, plain)
            img = s.screenshot()
            self.assertFalse(mask_is_empty(s.text_mask(v, LABEL, img)))
            # The same text in both: the same ink, to a device pixel (at 1.5
            # the two boxes' origins round differently, so their pixels differ).
            (ew, eh), (lw, lh) = (extent(s.text_mask(v, r, img)) for r in (EDIT, LABEL))
            self.assertLessEqual(abs(ew - lw), 1)
            self.assertLessEqual(abs(eh - lh), 1)
            return tuple(v["content"][2:]), mask, share

    def test_logical_size_kept_and_drawn_sharp(self):
        at_1 = {}
        for name, cls, scale, content in self.rows:
            with self.subTest(name):
                if cls not in at_1:
                    at_1[cls] = self.caption(cls, 1)
                size, mask, share = self.caption(cls, scale)
                self.assertEqual(size, content, "the logical size")
                _, mask1, share1 = at_1[cls]
                (w1, h1), (w, h) = extent(mask1), extent(mask)
                self.assertAlmostEqual(w / w1, scale, delta=0.2)
                self.assertAlmostEqual(h / h1, scale, delta=0.35)
                stretched = tuple(tuple(row[int(x / scale)] for x in range(int(len(row) * scale)))
                                  for y in range(int(len(mask1) * scale))
                                  for row in [mask1[int(y / scale)]])
                self.assertNotEqual(mask, stretched[:len(mask)], "drawn anew at the scale")
                if scale == 2:
                    self.assertLess(share, share1, "sharper at twice the pixels")


if __name__ == "__main__":
    main(GnomeSession.tools + KwinSession.tools)
