"""_NET_FRAME_EXTENTS written by a client that is not the window manager:
without a manager nobody frames the window, so nothing may move or shrink
it; with one, a bogus early value must not outlive the manager's own, and
once the manager has placed the window no value moves or resizes it."""

import time
import unittest

from Xlib import X, Xatom

import xproto
from hostile import Hostile
from test_scale import SettingsManager, dpi_setting, expected_outer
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

    def test_junk_after_the_window_is_placed(self):
        # Each written by another client once openbox has framed the window,
        # then openbox's own value written back; the frame is openbox's
        # window that holds ours.
        rows = [
            ("format 8", Xatom.CARDINAL, 8, bytes([200] * 16)),
            ("format 16", Xatom.CARDINAL, 16, [1000] * 4),
            ("0 items", Xatom.CARDINAL, 32, []),
            ("1 item", Xatom.CARDINAL, 32, [1000]),
            ("3 items", Xatom.CARDINAL, 32, [100, 100, 100]),
            ("huge", Xatom.CARDINAL, 32, [0x7FFFFFFF] * 4),
            ("negative", Xatom.CARDINAL, 32, [0xFFFFFFF0] * 4),
            ("1000 each", Xatom.CARDINAL, 32, [1000] * 4),
            ("60000 items", Xatom.CARDINAL, 32, [1000] * 60000),
            ("a string", Xatom.STRING, 8, b"1000 1000 1000 1000"),
        ]
        with XSession(wm=True) as x, Hostile(x.display) as h:
            p = x.start_program()
            w = p.window()
            x.first_paint(w)
            wait_until(lambda: x.outer_rect(w) == FRAME, what="the frame at 25,25")
            real = list(x.frame_extents(w))
            placed = (x.client_rect(w), x.parent_rect(w))

            def settled():
                # The program has handled everything written so far, and
                # openbox whatever the program asked of it in return; twice,
                # for anything the program does about openbox's answer.
                for _ in range(2):
                    h.ping(w)
                    x.wait_for_openbox(5)
                return x.client_rect(w), x.parent_rect(w)

            print("\nplaced by openbox: client %s, frame %s, extents %s" % (*placed, real))
            for name, kind, format, values in rows:
                with self.subTest(name):
                    before = settled()
                    h.set_property(w, "_NET_FRAME_EXTENTS", kind, format, values)
                    junk = settled()
                    h.set_cardinals(w, "_NET_FRAME_EXTENTS", real)
                    back = settled()
                    print("%-12s frame %s -> %s with the junk -> %s with the real value back"
                          " (client %s -> %s -> %s)"
                          % (name, before[1], junk[1], back[1], before[0], junk[0], back[0]))
                    self.assertEqual(junk, placed, "with the junk: client and frame")
                    self.assertEqual(back, placed, "with the real value back: client and frame")
            self.assertEqual(x.outer_rect(w), FRAME)

            # The program's own later requests size the frame as the server
            # has it, and start from where it reported the window: a rescale
            # with 1000s in the property keeps the logical rectangle.
            h.set_cardinals(w, "_NET_FRAME_EXTENTS", [1000] * 4)
            settled()
            with xproto.XConnection(x.display) as c:
                manager = SettingsManager(c, dpi_setting(2))
                frame = expected_outer(2)
                el, er, et, eb = real
                client = (frame[0] + el, frame[1] + et, frame[2] - er, frame[3] - eb)
                wait_until(lambda: x.parent_rect(w) == frame, what="the frame at scale 2")
                self.assertEqual(settled(), (client, frame))
                c.destroy_window(manager.owner)
            self.assertTrue(p.running())


if __name__ == "__main__":
    main()
