"""_NET_FRAME_EXTENTS written by a client that is not the window manager:
without a manager nobody frames the window, so nothing may move or shrink
it; with one, a bogus early value must not outlive the manager's own."""

import time
import unittest

from Xlib import X

from hostile import Hostile
from xsession import FRAME, Timeout, XSession, main, mask_is_empty, wait_until


class Extents(unittest.TestCase):
    def test_without_a_window_manager(self):
        rows = [
            ("1000 on each side", [1000, 1000, 1000, 1000]),
            ("2^32 - 16: negative as a C long", [0xFFFFFFF0] * 4),
            ("a title bar taller than the screen", [0, 0, 5000, 0]),
        ]
        with XSession(wm=False) as x, Hostile(x.display) as h:
            p = x.start_program()
            w = p.window()
            x.first_paint(w)
            for name, values in rows:
                with self.subTest(name):
                    h.set_cardinals(w, "_NET_FRAME_EXTENTS", values)
                    h.ping(w)
                    self.assertEqual(x.client_rect(w), FRAME, "while they are there")
                    h.delete_property(w, "_NET_FRAME_EXTENTS")
                    h.ping(w)
                    self.assertEqual(x.client_rect(w), FRAME, "after they are gone")
            self.assertTrue(p.running())

    def test_a_bogus_value_before_the_window_managers(self):
        bogus = (1000, 1000, 1000, 1000)
        good = tries = 0
        with XSession(wm=True) as x:
            while good < 5:
                tries += 1
                self.assertLessEqual(tries, 15, "the 1000s came before openbox's in 5 starts")
                with self.subTest(start=tries), Hostile(x.display) as h:
                    # Write 1000s on every new top-level as soon as it exists,
                    # before the program can ask openbox for the real ones.
                    h.root.change_attributes(event_mask=X.SubstructureNotifyMask)
                    h.d.sync()
                    p = x.start_program()
                    deadline = time.monotonic() + 5
                    written = 0
                    while not written and time.monotonic() < deadline:
                        if not h.d.pending_events():
                            time.sleep(0.001)
                            continue
                        ev = h.d.next_event()
                        if ev.type == X.CreateNotify and ev.parent == h.root:
                            h.set_cardinals(ev.window.id, "_NET_FRAME_EXTENTS", list(bogus))
                            written = ev.window.id
                    w = p.window()
                    self.assertEqual(written, w, "the 1000s went on the program's window")
                    wait_until(lambda: x.prop(w, "WM_STATE"), what="the window managed")
                    try:
                        wait_until(lambda: x.frame_extents(w) != bogus, timeout=1.0)
                    except Timeout:
                        p.stop()
                        continue  # a slow start: the 1000s came after openbox's own
                    wait_until(lambda: x.outer_rect(w) == FRAME,
                               what="the frame at 25,25 285 x 230 (now %s, extents %s)"
                               % (x.outer_rect(w), x.frame_extents(w)))
                    self.assertFalse(mask_is_empty(x.first_paint(w)))
                    good += 1
                    p.stop()

if __name__ == "__main__":
    main()
