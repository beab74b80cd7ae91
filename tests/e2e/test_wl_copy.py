"""The copy on Wayland, driven with the virtual keyboard and pointer at
output scale 1 and 2: the label shows exactly what the edit box shows, only
when the button is pressed; wtype's own keymap types what a US keyboard
cannot."""

from wlsession import WlProgramTestCase, main
from xsession import EDIT, LABEL, coverage_difference, mask_is_empty, wait_until

# Rounding on two backgrounds: coverages of the same text differ by a few steps of 255.
SAME_TEXT = 0.04


class CopyAtScale1(WlProgramTestCase):
    scale = 1

    def coverages(self):
        img = self.s.screenshot()
        return self.s.text_coverage(self.v, EDIT, img), self.s.text_coverage(self.v, LABEL, img)

    def assertSameText(self, a, b, msg=None):
        self.assertLessEqual(coverage_difference(a, b), SAME_TEXT, msg)

    def press_button(self):
        self.s.press_button(self.v, self.plain_button)

    def test_label_shows_what_the_edit_box_shows(self):
        self.s.focus_edit(self.v)
        self.s.type("Hello, World 123")
        self.press_button()
        edit, label = self.coverages()
        self.assertFalse(mask_is_empty(self.s.text_mask(self.v, LABEL)))
        self.assertSameText(edit, label, "the label's text pixels are the edit box's")
        self.assertEqual(self.s.view(self.p.pid)["name"], "Velmora", "the title stays")

    def test_typing_alone_changes_nothing(self):
        self.s.focus_edit(self.v)
        self.s.type("abc")
        self.press_button()
        _, label = self.coverages()
        self.s.focus_edit(self.v)
        self.s.key("End")
        self.s.type("def")
        wait_until(lambda: coverage_difference(self.s.text_coverage(self.v, EDIT), label) > 0.5,
                   what="the typing to show in the edit box")
        self.assertSameText(self.coverages()[1], label)

    def test_keys_that_edit(self):
        # Each row: keys typed into an empty box, and the text they leave.
        rows = [
            ("BackSpace", ["type abcd", "key BackSpace"], "abc"),
            ("Home and Delete", ["type abcd", "key Home", "key Delete"], "bcd"),
            ("shift selects, typing replaces", ["type abcd", "key shift+Left", "key shift+Left",
                                                "type X"], "abX"),
            ("ctrl+a selects all", ["type abcd", "key ctrl+a", "type z"], "z"),
        ]
        for name, steps, shown in rows:
            with self.subTest(name):
                self.s.focus_edit(self.v)
                self.s.key("ctrl+a", "BackSpace")
                for step in steps:
                    self.s.send_input(step)
                self.press_button()
                got = self.s.text_coverage(self.v, LABEL)
                self.s.focus_edit(self.v)
                self.s.key("ctrl+a", "BackSpace")
                self.s.type(shown)
                self.press_button()
                self.assertSameText(got, self.s.text_coverage(self.v, LABEL))

    def test_text_beyond_a_us_keyboard(self):
        self.s.focus_edit(self.v)
        self.s.tool(["wtype", "Grüße €"])
        self.press_button()
        edit, label = self.coverages()
        self.assertFalse(mask_is_empty(self.s.text_mask(self.v, LABEL)))
        self.assertSameText(edit, label)


class CopyAtScale2(CopyAtScale1):
    scale = 2


if __name__ == "__main__":
    main()
