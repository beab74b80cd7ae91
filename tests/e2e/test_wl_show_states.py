"""Show states on Wayland, as far as sway can say them: the compositor's
fullscreen and tiling (sway's maximised) come back as a larger window that
the program paints whole, with the controls where they were; the
scratchpad (sway has no minimising) hides the window and shows it again
painted; WINSYS_SHOW=hide maps nothing."""

import unittest

from wlsession import OUTPUT, WlProgramTestCase, WlSession, main
from xsession import BUTTON, EDIT, is_dark, wait_until


class ShowStates(WlProgramTestCase):
    scale = 2

    def painted_whole(self, rect):
        """The controls' corners are drawn and the surface's far corner is
        the client background: the larger surface is painted, not stretched."""
        def check():
            v = self.s.view(self.p.pid)
            if v is None or not v.get("visible") or self.s.content_rect(v) != rect:
                return False
            img = self.s.screenshot()
            corners = [self.s.on_screen(v, r) for r in (EDIT, BUTTON)]
            left, top, right, bottom = (self.s.px(c) for c in rect)
            background = img.pixel(*self.s.on_screen(v, (10, 10, 11, 11))[:2])
            return (all(is_dark(img.pixel(c[0], c[1])) for c in corners)
                    and img.pixel(right - self.s.px(5), bottom - self.s.px(5)) == background)
        return check

    def test_fullscreen_and_back(self):
        normal = self.s.content_rect(self.v)
        self.s.swaymsg("[pid=%d] fullscreen enable" % self.p.pid)
        whole = (0, 0, OUTPUT[0] // self.scale, OUTPUT[1] // self.scale)
        wait_until(self.painted_whole(whole), what="the fullscreen window painted whole")
        self.s.swaymsg("[pid=%d] fullscreen disable" % self.p.pid)
        wait_until(self.painted_whole(normal), what="the window back at its size, painted")

    def test_tiled_fills_the_workspace(self):
        self.s.swaymsg("[pid=%d] floating disable" % self.p.pid)
        def tiled():
            v = self.s.view(self.p.pid)
            left, top, right, bottom = self.s.content_rect(v)
            return v["type"] == "con" and right - left > 400 and self.s.content_rect(v)
        rect = wait_until(tiled, what="the window tiled")
        wait_until(self.painted_whole(rect), what="the tiled window painted whole")

    def test_hidden_in_the_scratchpad_and_shown_again(self):
        normal = self.s.content_rect(self.v)
        self.s.swaymsg("[pid=%d] move scratchpad" % self.p.pid)
        wait_until(lambda: (v := self.s.view(self.p.pid)) and v["scratchpad"]
                   and not v["visible"], what="the window in the scratchpad")
        self.assertTrue(self.p.running())
        self.s.swaymsg("[pid=%d] scratchpad show" % self.p.pid)
        rect = wait_until(lambda: (v := self.s.view(self.p.pid)) and v["visible"]
                          and self.s.content_rect(v), what="the window shown again")
        self.assertEqual((rect[2] - rect[0], rect[3] - rect[1]),
                         (normal[2] - normal[0], normal[3] - normal[1]))
        wait_until(self.painted_whole(rect), what="the window painted again")


class FirstShowing(unittest.TestCase):
    def test_hide_maps_nothing(self):
        with WlSession("sway") as s:
            p = s.start_program(env={"WINSYS_SHOW": "hide"})
            shown = s.start_program()
            s.program_view(shown)
            # The second program is up: the first had as long to show itself.
            v = s.view(p.pid)
            self.assertTrue(v is None or not v.get("visible"), v)
            self.assertTrue(p.running())


if __name__ == "__main__":
    main()
