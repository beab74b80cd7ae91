"""Touch on Wayland, on KWin with its fake input's touch screen and on
GNOME Shell with a Clutter virtual touch screen: a tap in the edit box
focuses it and places the caret, a tap on the button presses it (shown
pressed while the finger is down), a finger that slides off the button
before lifting does not press it, a long press in the edit box opens the
context menu while the finger is down, and a second finger while the first
is down is ignored. The label shows what a press copied."""

import unittest

from test_wl_desktops import changed_box
from wldesktops import GnomeSession, KwinSession, ProgramOnDesktop
from wlsession import main
from xsession import BUTTON, EDIT, LABEL, coverage_difference, mask_is_empty, wait_until

SAME_TEXT = 0.04


class Touch(ProgramOnDesktop):
    session_class = None

    @classmethod
    def new_session(cls):
        return cls.session_class()

    def at(self, x, y):
        """A client position on the screen, in the compositor's logical pixels."""
        ox, oy = self.s.client_origin(self.v)
        return ox + x, oy + y

    def centre(self, rect):
        return self.at((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2)

    def tap(self, x, y, finger=0):
        self.s.touch("down", finger, x, y)
        self.s.touch("up", finger)

    def label(self):
        return self.s.text_coverage(self.v, LABEL)

    def typed_label(self, text):
        """The label after text is typed into an emptied box and copied with
        the mouse: what a touch's copy must match."""
        self.s.focus_edit(self.v)
        self.s.key("ctrl+a", "BackSpace")
        self.s.type(text)
        self.s.press_button(self.v, self.plain_button)
        return self.label()

    def shows(self, reference, what):
        """Waits for the edit box to show the text whose label is reference:
        on GNOME Shell keys reach the program through IBus, after a touch
        sent later may have."""
        wait_until(lambda: coverage_difference(self.s.text_coverage(self.v, EDIT), reference)
                   <= SAME_TEXT, what=what)

    def test_tap_focuses_the_box_and_places_the_caret_then_a_tap_copies(self):
        typed = self.typed_label("abc")
        expected = self.typed_label("Xabc")
        self.s.focus_edit(self.v)
        self.s.key("ctrl+a", "BackSpace")
        self.s.type("abc")
        self.shows(typed, "abc in the box")
        # A tap on the button takes the focus from the box; a tap at the
        # start of the text gives it back with the caret before "a".
        self.tap(*self.centre(BUTTON))
        wait_until(lambda: self.s.text_mask(self.v, BUTTON) != self.plain_button,
                   what="the button's focus rectangle")
        before = self.s.text_mask(self.v, EDIT)
        self.tap(*self.at(EDIT[0] + 3, (EDIT[1] + EDIT[3]) / 2))
        wait_until(lambda: self.s.text_mask(self.v, EDIT) != before, what="the caret")
        self.s.type("X")
        self.shows(expected, "Xabc in the box")
        self.tap(*self.centre(BUTTON))
        wait_until(lambda: coverage_difference(self.label(), expected) <= SAME_TEXT,
                   what="the copy of Xabc")

    def test_the_button_shows_pressed_while_the_finger_is_down(self):
        self.s.focus_edit(self.v)
        self.s.type("held")
        empty = self.label()
        up = self.s.screenshot().region(*self.s.on_screen(self.v, BUTTON))
        self.s.touch("down", 0, *self.centre(BUTTON))
        wait_until(lambda: self.s.screenshot().region(*self.s.on_screen(self.v, BUTTON)) != up,
                   what="the button's pressed look")
        self.assertLessEqual(coverage_difference(self.label(), empty), SAME_TEXT,
                             "nothing copied while the finger is down")
        self.s.touch("up", 0)
        wait_until(lambda: not mask_is_empty(self.s.text_mask(self.v, LABEL)), what="the copy")

    def test_a_finger_that_slides_off_does_not_press(self):
        self.s.focus_edit(self.v)
        self.s.type("slid")
        empty = self.label()
        x, y = self.centre(BUTTON)
        self.s.touch("down", 0, x, y)
        for step in range(1, 6):
            self.s.touch("move", 0, x, y + 20 * step)
        self.s.touch("up", 0)
        # Then a real tap, after which the label must show the text: the
        # slide, handled before it, copied nothing.
        self.tap(*self.at(EDIT[0] + 20, (EDIT[1] + EDIT[3]) / 2))
        self.assertLessEqual(coverage_difference(self.label(), empty), SAME_TEXT)
        self.tap(*self.centre(BUTTON))
        wait_until(lambda: not mask_is_empty(self.s.text_mask(self.v, LABEL)), what="the copy")

    def test_a_long_press_in_the_box_opens_the_context_menu(self):
        x, y = self.at(60, 40)
        self.s.park_pointer()
        before = self.s.screenshot()
        caret = self.s.on_screen(self.v, (EDIT[0], EDIT[1], EDIT[0] + 8, EDIT[3]))
        self.s.touch("down", 0, x, y)

        def menu():
            box = changed_box(before, self.s.screenshot(), (caret,))
            return box and box[2] - box[0] > self.s.px(60) and box[3] - box[1] > self.s.px(60)
        wait_until(menu, 10, interval=0.05, what="the context menu under the finger")
        self.s.touch("up", 0)
        self.s.key("Escape")

    def test_a_second_finger_is_ignored(self):
        self.s.focus_edit(self.v)
        self.s.type("two")
        empty = self.label()
        self.s.touch("down", 0, *self.at(200, 150))  # on the window's face
        self.tap(*self.centre(BUTTON), finger=1)
        self.s.touch("up", 0)
        self.tap(*self.at(EDIT[0] + 20, (EDIT[1] + EDIT[3]) / 2))
        self.assertLessEqual(coverage_difference(self.label(), empty), SAME_TEXT,
                             "the second finger pressed the button")
        self.tap(*self.centre(BUTTON))
        wait_until(lambda: not mask_is_empty(self.s.text_mask(self.v, LABEL)), what="the copy")


class OnKwin(Touch, unittest.TestCase):
    session_class = KwinSession


class OnGnomeShell(Touch, unittest.TestCase):
    session_class = GnomeSession


if __name__ == "__main__":
    main(GnomeSession.tools + KwinSession.tools)
