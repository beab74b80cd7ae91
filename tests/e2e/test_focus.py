"""The focus rule: after start, and after every re-activation, keys go to
the frame and are ignored until a click into the edit box."""

from xsession import (BUTTON, EDIT, LABEL, ProgramTestCase, coverage_difference, main, mask_is_empty, wait_until)


class FocusRule(ProgramTestCase):
    def setUp(self):
        super().setUp()
        wait_until(lambda: self.x.focused_window() == self.w, what="the window to be active")

    def button_has_focus(self):
        return self.x.text_mask(self.w, BUTTON) != self.plain_button

    def press_button(self):
        self.x.press_button(self.w, self.plain_button)

    def label(self):
        return self.x.text_coverage(self.w, LABEL)

    def test_keys_are_ignored_until_a_click_into_the_edit_box(self):
        self.x.type("abc")
        self.press_button()
        self.assertTrue(mask_is_empty(self.x.text_mask(self.w, LABEL)))
        self.assertTrue(mask_is_empty(self.x.text_mask(self.w, EDIT)))
        self.x.focus_edit(self.w)
        self.x.type("x")
        self.press_button()
        self.assertFalse(mask_is_empty(self.x.text_mask(self.w, LABEL)), "typing works now")

    def test_after_switching_away_and_back(self):
        self.x.focus_edit(self.w)
        self.x.type("ab")
        self.press_button()
        before = self.label()
        # Another program's window takes the focus, then ours gets it back.
        self.x.start_helper(["xmessage", "-geometry", "+500+300", "another window"])
        other = wait_until(lambda: self.x.tool(["xdotool", "search", "--class", "^Xmessage$"],
                                               check=False).split(), what="xmessage")[0]
        self.x.activate(other)
        wait_until(lambda: self.x.focused_window() == int(other), what="xmessage to be active")
        self.x.type("zz")
        self.x.activate(self.w)
        wait_until(lambda: self.x.focused_window() == self.w, what="the window to be active again")
        # Activation gives the focus to the frame: the button loses its rectangle.
        wait_until(lambda: not self.button_has_focus(), what="the button to lose the focus")
        self.x.type("cd")
        self.press_button()
        self.assertLessEqual(coverage_difference(self.label(), before), 0.04,
                             "keys after re-activation reached no control")
        self.x.focus_edit(self.w)
        self.x.type("e")
        self.press_button()
        self.assertLessEqual(
            coverage_difference(self.label(), self.x.text_coverage(self.w, EDIT)), 0.04,
            "the label shows the edit box's text, 'abe'")
        self.assertGreater(coverage_difference(self.label(), before), 0.5,
                           "after a click into the edit box, typing works again")


if __name__ == "__main__":
    main()
