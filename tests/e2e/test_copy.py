"""The copy, driven with real mouse and keyboard events: the label shows
exactly what the edit box shows, only when the button is pressed, and the
edit box takes no more than fits its width."""

from xsession import (BUTTON, EDIT, LABEL, ProgramTestCase, coverage_difference, main, mask_columns,
                      mask_is_empty, wait_until)

# Rounding on two backgrounds: coverages of the same text differ by a few steps of 255.
SAME_TEXT = 0.04


class Copy(ProgramTestCase):

    def coverages(self):
        img = self.x.screenshot()
        return self.x.text_coverage(self.w, EDIT, img), self.x.text_coverage(self.w, LABEL, img)

    def assertSameText(self, a, b, msg=None):
        self.assertLessEqual(coverage_difference(a, b), SAME_TEXT, msg)

    def type_into_edit(self, *keys, text=None):
        self.x.focus_edit(self.w)
        if keys:
            self.x.key(*keys)
        if text:
            self.x.type(text)

    def press_button(self):
        self.x.press_button(self.w, self.plain_button)

    def test_label_shows_what_the_edit_box_shows(self):
        self.type_into_edit(text="Hello, World 123")
        self.press_button()
        edit, label = self.coverages()
        self.assertFalse(mask_is_empty(self.x.text_mask(self.w, LABEL)))
        self.assertSameText(edit, label, "the label's text pixels are the edit box's")
        with self.subTest("pressing twice keeps the same text"):
            self.x.click_control(self.w, BUTTON)
            self.x.focus_edit(self.w)
            # The button has lost the focus again: both clicks are handled.
            wait_until(lambda: self.x.text_mask(self.w, BUTTON) == self.plain_button,
                       what="the focus to leave the button")
            self.assertSameText(self.coverages()[1], label)
        with self.subTest("the title stays"):
            self.assertEqual(self.x.prop_text(self.w, "_NET_WM_NAME"), "Velmora")

    def test_typing_alone_changes_nothing(self):
        self.type_into_edit(text="abc")
        self.press_button()
        _, label = self.coverages()
        end = mask_columns(self.x.text_mask(self.w, LABEL))[1]
        self.type_into_edit(text="defgh")
        # Once the edit box shows the longer text, every key has been handled.
        wait_until(lambda: mask_columns(self.x.text_mask(self.w, EDIT))[1] > end + 20,
                   what="the typing to show in the edit box")
        self.assertSameText(self.coverages()[1], label)

    def test_empty_copy_empties_the_label(self):
        self.type_into_edit(text="xyz")
        self.press_button()
        self.assertFalse(mask_is_empty(self.x.text_mask(self.w, LABEL)))
        self.type_into_edit("End", *["BackSpace"] * 5)
        self.press_button()
        self.assertTrue(mask_is_empty(self.x.text_mask(self.w, EDIT)))
        self.assertTrue(mask_is_empty(self.x.text_mask(self.w, LABEL)))

    def test_typing_stops_at_the_edit_box_width(self):
        inner_width = EDIT[2] - EDIT[0] - 4
        self.type_into_edit(text="W" * 30)
        self.press_button()
        edit, label = self.coverages()
        self.assertSameText(edit, label)
        last = mask_columns(self.x.text_mask(self.w, EDIT))[1]
        self.assertLess(last, inner_width, "the text ends inside the box")
        self.assertGreater(last, inner_width - 25, "the box is full: one W more would not fit")
        # More keys are refused: nothing changes, in the box or in the copy.
        self.type_into_edit("End", text="WWWWW")
        self.press_button()
        after_edit, after_label = self.coverages()
        self.assertSameText(after_edit, edit)
        self.assertSameText(after_label, label)


if __name__ == "__main__":
    main()
