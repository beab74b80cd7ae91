"""Text through the input method, with no input method server: dead keys and
compose sequences type the characters they stand for, the same as the key
that has the character itself."""

import unittest

from xsession import EDIT, LABEL, XSession, coverage_difference, main, mask_is_empty

# name, the keys (xdotool names); all but the last type "é".
ROWS = [
    ("the keysym itself", ["eacute"]),
    ("a dead key", ["dead_acute", "e"]),
    ("a compose sequence", ["Multi_key", "apostrophe", "e"]),
    ("a plain e, for contrast", ["e"]),
]


class Composing(unittest.TestCase):
    def test_dead_keys_and_compose(self):
        with XSession(wm=True, keysyms=("eacute", "dead_acute", "Multi_key")) as x:
            p = x.start_program()
            w = p.window()
            plain_button = x.first_paint(w)
            typed = {}
            for name, keys in ROWS:
                x.focus_edit(w)
                x.key("End", *["BackSpace"] * 3)
                x.key(*keys)
                x.press_button(w, plain_button)
                self.assertFalse(mask_is_empty(x.text_mask(w, LABEL)), name + " typed something")
                typed[name] = x.text_coverage(w, LABEL)
            reference = typed["the keysym itself"]
            for name in ("a dead key", "a compose sequence"):
                with self.subTest(name):
                    self.assertLessEqual(coverage_difference(typed[name], reference), 0.04)
            self.assertGreater(coverage_difference(typed["a plain e, for contrast"], reference),
                               0.5, "é and e look different")


if __name__ == "__main__":
    main()
