"""Text through the input method, with no input method server: dead keys and
compose sequences type the characters they stand for, the same as the key
that has the character itself."""

import unittest

from xsession import EDIT, LABEL, XSession, coverage_difference, main, mask_is_empty

# name, the keys (xdotool names), and the row that types the same.
ROWS = [
    ("é, its keysym", ["eacute"], None),
    ("é, a dead key", ["dead_acute", "e"], "é, its keysym"),
    ("é, a compose sequence", ["Multi_key", "apostrophe", "e"], "é, its keysym"),
    # Beyond Latin-1: composing it needs the UTF-8 Compose table.
    ("€, its keysym", ["EuroSign"], None),
    ("€, a compose sequence", ["Multi_key", "equal", "e"], "€, its keysym"),
]


class Composing(unittest.TestCase):
    def test_dead_keys_and_compose(self):
        with XSession(wm=True, keysyms=("eacute", "dead_acute", "Multi_key", "EuroSign")) as x:
            # In the C locale too: the program still composes, into UTF-8.
            for locale in ("C.UTF-8", "C"):
                with self.subTest(locale=locale):
                    self.check(x, locale)

    def check(self, x, locale):
        p = x.start_program(env={"LANG": locale})
        w = p.window()
        plain_button = x.first_paint(w)
        typed = {}
        for name, keys, _ in ROWS + [("e", ["e"], None)]:
            x.focus_edit(w)
            x.key("End", *["BackSpace"] * 3)
            x.key(*keys)
            x.press_button(w, plain_button)
            self.assertFalse(mask_is_empty(x.text_mask(w, LABEL)), name + " typed something")
            typed[name] = x.text_coverage(w, LABEL)
        for name, _, same_as in ROWS:
            if same_as:
                with self.subTest(name):
                    self.assertLessEqual(coverage_difference(typed[name], typed[same_as]), 0.04)
        self.assertGreater(coverage_difference(typed["e"], typed["é, its keysym"]), 0.5,
                           "é and e look different: the comparison sees accents")
        p.stop()


if __name__ == "__main__":
    main()
