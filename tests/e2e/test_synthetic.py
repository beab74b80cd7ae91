"""Another client lies to the program: synthetic events (send_event set)
claiming key presses that no keyboard made, a lost selection, a new size, a
lost focus or an iconic state, and floods of exposures. None of it may stop
typing, painting or the clipboard; the server's word is the one that counts."""

import os
import subprocess
import time
import unittest

from hostile import Flood, Hostile
from xsession import (EDIT, LABEL, Program, ProgramTestCase, XSession, coverage_difference,
                      main, mask_columns, wait_until)

SAME_TEXT = 0.04


def typed_text_shown(x, w, timeout=5.0):
    """Waits for the edit box to show more than its caret: the text typed."""
    wait_until(lambda: (mask_columns(x.text_mask(w, EDIT)) or (0, 0))[1] > 8,
               timeout=timeout, what="the typed text drawn")


def sanitized(binary):
    """Whether the program is built with AddressSanitizer."""
    with open(binary, "rb") as f:
        return b"libasan.so" in f.read()


# A flood's events reach the program in order, so typed keys wait behind
# what the server queued before them. The program drops synthetic exposures
# and merges real ones as it reads them, so that a flood costs it no memory
# and typing shows once the backlog ahead of it is read: a few seconds for a
# million exposures, several times that under AddressSanitizer.
FLOOD_EVENTS = 1_000_000
# A generous bound on what a flood may add to the program's resident memory.
FLOOD_MEMORY_KB = 64 * 1024


def memory_bound_kb(binary):
    """FLOOD_MEMORY_KB, and under AddressSanitizer its quarantine too: it
    keeps what was freed, up to quarantine_size_mb (256 unless set), so that
    every event Xlib reads and frees stays resident until that is full."""
    if not sanitized(binary):
        return FLOOD_MEMORY_KB
    quarantine_mb = 256
    for option in os.environ.get("ASAN_OPTIONS", "").split(":"):
        name, _, value = option.partition("=")
        if name == "quarantine_size_mb" and value.isdigit():
            quarantine_mb = int(value)
    return FLOOD_MEMORY_KB + quarantine_mb * 1024


class Lies(ProgramTestCase):
    def setUp(self):
        super().setUp()
        self.h = Hostile(self.x.display)

    def tearDown(self):
        self.h.close()
        super().tearDown()

    def label_of(self, *steps):
        """Clears the edit box, does the steps, copies the box to the label
        and returns the label's text."""
        self.x.focus_edit(self.w)
        self.x.key("ctrl+a", "BackSpace")
        for step in steps:
            step()
        self.x.press_button(self.w, self.plain_button)
        return self.x.text_coverage(self.w, LABEL)

    def test_key_presses_no_keyboard_can_make(self):
        reference = self.label_of(lambda: self.x.type("ok"))
        # 0 is what an input method's commits carry; 1 to 7 are below every
        # server's minimum keycode.
        for keycode in (0, 1, 7):
            with self.subTest(keycode=keycode):
                def hostile_keys():
                    for release in (False, True) * 20:
                        self.h.key_press(self.w, keycode, state=0, release=release)
                    self.x.type("ok")
                self.assertLessEqual(coverage_difference(self.label_of(hostile_keys), reference),
                                     SAME_TEXT, "only the typed keys reached the box")
                self.assertTrue(self.p.running())

    def test_a_claimed_selection_clear_keeps_the_copy(self):
        self.x.focus_edit(self.w)
        self.x.type("kept")
        self.x.key("ctrl+a", "ctrl+c")
        for selection in ("CLIPBOARD", "PRIMARY"):
            with self.subTest(selection):
                def read():
                    r = subprocess.run(["xclip", "-o", "-selection", selection.lower()],
                                       env=self.x.env({}), capture_output=True, timeout=10)
                    return r.stdout.decode()
                wait_until(lambda: read() == "kept", what="the copy in " + selection)
                owner = self.h.selection_owner(selection)
                self.h.selection_clear(owner, selection)
                self.assertEqual(self.h.selection_owner(selection), owner)
                self.assertEqual(read(), "kept", "the program still answers as the owner")

    def test_a_claimed_focus_out_does_not_stop_typing(self):
        self.x.focus_edit(self.w)
        self.h.focus_out(self.w)
        self.x.type("ok")
        typed_text_shown(self.x, self.w)


class ClaimsWithAndWithoutManager(unittest.TestCase):
    """Claims about the window itself, with openbox and without."""

    def check_still_painting(self, name, lie):
        for wm in (True, False):
            with self.subTest(name, wm=wm), XSession(wm=wm) as x, Hostile(x.display) as h:
                p = x.start_program()
                w = p.window()
                x.first_paint(w)
                x.focus_edit(w)
                lie(h, w)
                x.type("ok")
                typed_text_shown(x, w)
                self.assertTrue(p.running())

    def test_claimed_sizes(self):
        for name, size in (("1 x 1", (1, 1)), ("65535 x 65535", (65535, 65535))):
            self.check_still_painting("a synthetic ConfigureNotify of " + name,
                                      lambda h, w: h.configure_notify(w, 0, 0, *size))

    def test_a_claimed_iconic_state(self):
        self.check_still_painting("WM_STATE Iconic written by another client",
                                  lambda h, w: h.set_wm_state(w, 3))


class ExposureFloods(unittest.TestCase):
    def test_typing_shows_and_memory_stays_bounded_during_a_flood(self):
        rows = [
            ("synthetic Expose events", ("synthetic",)),
            ("ClearArea with exposures: real Expose events", ("clear",)),
            ("both at once, from two clients", ("synthetic", "clear")),
        ]
        wait = 300.0 if sanitized(Program.binary) else 60.0
        bound = memory_bound_kb(Program.binary)
        with XSession(wm=True) as x:
            for name, kinds in rows:
                with self.subTest(name):
                    p = x.start_program()
                    w = p.window()
                    x.first_paint(w)
                    x.focus_edit(w)
                    idle = p.peak_memory_kb()
                    floods = [Flood(x.display, w, 300, 250, kind=kind, total=FLOOD_EVENTS)
                              for kind in kinds]
                    start = time.monotonic()
                    for flood in floods:
                        flood.start()
                    # Typed once a tenth of the flood is on its way, so that
                    # the keys queue behind part of it.
                    wait_until(lambda: all(f.count >= FLOOD_EVENTS // 10 for f in floods),
                               what="the flood under way")
                    typed = time.monotonic()
                    x.type("flood")
                    typed_text_shown(x, w, timeout=wait)
                    shown = time.monotonic() - typed
                    for flood in floods:
                        flood.finish(timeout=wait)
                    with Hostile(x.display) as h:
                        h.ping(w, timeout=wait)
                    through = time.monotonic() - start
                    peak = p.peak_memory_kb()
                    print("%s: %d events sent; typed text shown %.2f s after typing; the flood "
                          "worked through in %.2f s; peak %d kB, idle %d kB (+%d kB)"
                          % (name, sum(f.count for f in floods), shown, through, peak, idle,
                             peak - idle))
                    self.assertTrue(p.running())
                    self.assertLess(peak - idle, bound,
                                    "the flood's events were not all kept")
                    # What was typed is still there once the flood is over.
                    typed_text_shown(x, w)
                    p.stop()


if __name__ == "__main__":
    main()
