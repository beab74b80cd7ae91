"""The focus rule on Wayland: after start, and after every re-activation
(another client's window focused, then ours again), keys go to the frame and
are ignored until a click into the edit box. The other client is weston's
event demo, a native one."""

from wlsession import WlProgramTestCase, main
from xsession import EDIT, LABEL, BUTTON, coverage_difference, mask_is_empty, wait_until

SAME_TEXT = 0.04


class FocusRule(WlProgramTestCase):
    scale = 2

    def setUp(self):
        super().setUp()
        wait_until(lambda: self.s.focused_pid() == self.p.pid, what="the window to be active")

    def press_button(self):
        self.s.press_button(self.v, self.plain_button)

    def button_has_focus(self):
        return self.s.text_mask(self.v, BUTTON) != self.plain_button

    def label(self):
        return self.s.text_coverage(self.v, LABEL)

    def test_keys_are_ignored_until_a_click_into_the_edit_box(self):
        self.s.type("abc")
        self.press_button()
        self.assertTrue(mask_is_empty(self.s.text_mask(self.v, LABEL)))
        self.assertTrue(mask_is_empty(self.s.text_mask(self.v, EDIT)))
        self.s.focus_edit(self.v)
        self.s.type("x")
        self.press_button()
        self.assertFalse(mask_is_empty(self.s.text_mask(self.v, LABEL)), "typing works now")

    def test_after_switching_away_and_back(self):
        self.s.focus_edit(self.v)
        self.s.type("ab")
        self.press_button()
        before = self.label()
        other = self.s.start_helper(["weston-eventdemo", "--width=200", "--height=100"])
        self.s.settled_view(other.pid, what="the other window")
        self.s.activate(other.pid)
        self.s.type("zz")
        self.s.activate(self.p.pid)
        # Activation gives the focus to the frame: the button loses its rectangle.
        wait_until(lambda: not self.button_has_focus(), what="the button to lose the focus")
        self.s.type("cd")
        self.press_button()
        self.assertLessEqual(coverage_difference(self.label(), before), SAME_TEXT,
                             "keys after re-activation reached no control")
        self.s.focus_edit(self.v)
        self.s.type("e")
        self.press_button()
        self.assertLessEqual(coverage_difference(self.label(), self.s.text_coverage(self.v, EDIT)),
                             SAME_TEXT, "the label shows the edit box's text, 'abe'")
        self.assertGreater(coverage_difference(self.label(), before), 0.5,
                           "after a click into the edit box, typing works again")


if __name__ == "__main__":
    main()
