"""The input method on Wayland: GNOME Shell with IBus (ibus-daemon as the
shell starts it) and m17n's Vietnamese VIQR engine, reaching the program
through text-input-v3. The preedit shows in the edit box and its cursor
rectangle goes to the shell (where the candidate window would sit); a
commit is inserted, and cut to the box's width as typing is; focus loss
ends the composition (committed or cleared, never left in the box); the
input method restarting mid-composition clears the preedit. What the box
holds is read through the desktop's clipboard."""

import signal
import subprocess
import sys
import unittest

from wldesktops import GnomeSession, ProgramOnDesktop
from wlsession import main
from xsession import (EDIT, LABEL, coverage_difference, mask_columns, mask_is_empty,
                      wait_until)

SAME_TEXT = 0.04

ENGINE = "m17n:vi:viqr"


class InputMethod(ProgramOnDesktop, unittest.TestCase):
    @classmethod
    def new_session(cls):
        return GnomeSession(ibus_engine=ENGINE)

    def setUp(self):
        super().setUp()
        self.s.focus_edit(self.v)

    def text(self):
        """The box's whole text (which must not be empty), as a copy gives it
        to the desktop: the clipboard holds a mark until the copy comes."""
        def marked():
            self.s.set_clipboard("\u2014")
            return self.s.clipboard_text() == "\u2014"
        wait_until(marked, 15, interval=0.3, what="the mark on the clipboard")
        self.s.key("ctrl+a", "ctrl+c")
        self.s.key("End")
        return wait_until(lambda: (lambda t: t != "\u2014" and [t])(self.s.clipboard_text()), 10,
                          interval=0.1, what="the copy on the clipboard")[0]

    def preedit(self):
        return self.s.input_method()["preedit"]

    def test_preedit_with_its_cursor_then_the_commit(self):
        empty = self.s.text_mask(self.v, EDIT)
        self.s.type("a")
        wait_until(lambda: self.preedit() == "a", what="the preedit 'a'")
        self.s.type("'")
        wait_until(lambda: self.preedit() == "\u00e1", what="the preedit 'á'")
        shown = wait_until(lambda: (lambda m: m != empty and m)(self.s.text_mask(self.v, EDIT)),
                           what="the preedit in the box")
        self.assertFalse(mask_is_empty(shown))
        # The cursor rectangle: in the box, at the preedit's end.
        cursor = self.s.input_method()["cursor"]
        left, top, right, bottom = self.s.on_screen(self.v, EDIT)
        self.assertTrue(left < cursor["x"] < right and top <= cursor["y"] < bottom, cursor)
        self.assertGreater(cursor["x"], left + 4, "after the preedit, not at the box's start")
        self.s.type(" ")
        wait_until(lambda: self.preedit() is None, what="the commit")
        self.assertEqual(self.text(), "\u00e1 ")
        self.s.type("a")
        wait_until(lambda: self.s.input_method()["cursor"]["x"] > cursor["x"],
                   what="the cursor rectangle to follow the caret")

    def test_commits_are_cut_to_the_box_s_width(self):
        for _ in range(45):
            self.s.type("a' ")
        text = self.text()
        self.assertTrue(text, "something committed")
        self.assertLess(len(text), 45 * 2, "cut to the box's width: %r" % text)
        self.assertEqual(text, ("\u00e1 " * 45)[:len(text)])

    def test_focus_loss_ends_the_composition(self):
        self.s.type("a'")
        wait_until(lambda: self.preedit() == "\u00e1", what="the preedit")
        self.s.press_button(self.v, self.plain_button)
        wait_until(lambda: self.preedit() is None, what="the composition to end")
        self.s.focus_edit(self.v)
        ink = mask_columns(self.s.text_mask(self.v, EDIT)) or (0, 0)
        self.s.type("b")
        # IBus commits "b" through the input method, while Ctrl+A and Ctrl+C
        # come as keys: the copy waits for the commit to show.
        wait_until(lambda: (mask_columns(self.s.text_mask(self.v, EDIT)) or (0, 0))[1] > ink[1] + 2,
                   what="the typed b in the box")
        self.assertIn(self.text(), ("b", "\u00e1b"), "committed or cleared, and typing goes on")

    def test_the_input_method_restarting_mid_composition(self):
        # GNOME Shell 43 tells the client nothing when IBus goes: the preedit
        # stays until the next "done", which the first key after the restart
        # brings; it then goes, and only what was typed after is in the box.
        # Read through the label (the button pressed with the mouse): IBus
        # just restarted may not see the Control key yet.
        self.s.type("b ")
        self.s.press_button(self.v, self.plain_button)
        typed = self.s.text_coverage(self.v, LABEL)
        self.s.focus_edit(self.v)
        self.s.key("ctrl+a", "BackSpace")
        self.s.type("a'")
        wait_until(lambda: self.preedit() == "\u00e1", what="the preedit")
        # As "ibus restart" does it: the daemon starts itself again.
        self.s.ibus(["restart"])
        wait_until(lambda: self.s.input_method()["preedit"] is None, 15, interval=0.2,
                   what="the shell to see IBus go")
        wait_until(lambda: self.s.ibus(["engine"], check=False) is not None, 15, interval=0.2,
                   what="IBus to be back")
        self.s.use_input_method()
        wait_until(lambda: self.s.ibus(["engine"], check=False) == ENGINE, 15, interval=0.2,
                   what="the engine in use again")
        self.assertTrue(self.p.running(), self.p.stderr())
        self.s.type("b ")
        wait_until(lambda: coverage_difference(self.s.text_coverage(self.v, EDIT), typed)
                   <= SAME_TEXT, 15, interval=0.2,
                   what="the box to hold what was typed after the restart, alone")
        self.s.press_button(self.v, self.plain_button)
        self.assertLessEqual(coverage_difference(self.s.text_coverage(self.v, LABEL), typed),
                             SAME_TEXT)


if __name__ == "__main__":
    main(GnomeSession.tools + ["ibus-daemon"])
