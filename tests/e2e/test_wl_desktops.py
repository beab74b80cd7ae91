"""The program on the desktops people run, natively on Wayland: the same
checks on sway, GNOME Shell and KWin (wldesktops.py), each headless on its
own runtime folder and buses: the window as the desktop lists it and who
draws its frame, typing and the copy, the clipboard both ways with the
desktop's own clipboard, the edit box's context menu opened mid-screen and
at the screen's corner (whole, on the screen), closing from the compositor,
and the compositor killed. weston's headless seat has no input: its frame
is checked in test_wl_decorations.py.

The context menu's time from the right button's press to the menu on the
screen is printed ("menu shown after"), read from screenshots taken as fast
as the desktop gives them: a figure to compare, not a limit."""

import os
import signal
import subprocess
import sys
import time
import unittest

from wldesktops import GnomeSession, KwinSession, ProgramOnDesktop
from wlsession import OUTPUT, WlSession, main
from xsession import (EDIT, LABEL, coverage_difference, mask_columns, mask_is_empty,
                      wait_until)

SAME_TEXT = 0.04
FRAME = (285, 230)
SERVER_SIDE_CONTENT = (285 - 4 - 4, 230 - 24 - 4)  # what the frame extents leave
CLIENT_SIDE_CONTENT = (285, 230 - 24)  # libdecor's title bar above it


def changed_box(before, after, ignored=()):
    """The bounding box of the pixels that differ, outside the ignored
    rectangles: left, top, right, bottom (exclusive), or None."""
    xs, ys = [], []
    w = before.width
    for y in range(before.height):
        row = slice(y * w * 3, (y + 1) * w * 3)
        a, b = before.data[row], after.data[row]
        if a == b:
            continue
        holes = [(r[0], r[2]) for r in ignored if r[1] <= y < r[3]]
        changed = [x for x in range(w) if a[3 * x:3 * x + 3] != b[3 * x:3 * x + 3]
                   and not any(left <= x < right for left, right in holes)]
        if changed:
            xs += [changed[0], changed[-1]]
            ys.append(y)
    if not ys:
        return None
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def desktop_session(desktop, **kw):
    if desktop == "gnome":
        return GnomeSession(**kw)
    if desktop == "kwin":
        return KwinSession(**kw)
    return WlSession(desktop, **kw)


class OnEveryDesktop(ProgramOnDesktop):
    """The checks; each subclass names its desktop."""

    desktop = None

    @classmethod
    def new_session(cls):
        return desktop_session(cls.desktop)

    def assertSameText(self, a, b, msg=None):
        self.assertLessEqual(coverage_difference(a, b), SAME_TEXT, msg)

    def label_after_typing(self, text):
        """The label's text pixels after the edit box is emptied, text typed
        and the button pressed."""
        self.clear_edit()
        self.s.type(text)
        self.s.press_button(self.v, self.plain_button)
        return self.s.text_coverage(self.v, LABEL)

    def typed_text_shown(self):
        """Waits for the edit box to show more than its caret, the same in two
        screenshots a while apart: all that was typed has come."""
        def settled():
            first = self.s.text_mask(self.v, EDIT)
            time.sleep(0.2)
            now = self.s.text_mask(self.v, EDIT)
            return now == first and (mask_columns(now) or (0, 0))[1] > 8
        wait_until(settled, 10, what="the typed text in the box")

    def clear_edit(self):
        self.s.focus_edit(self.v)
        self.s.key("ctrl+a", "BackSpace")

    def test_window_as_the_desktop_lists_it(self):
        facts = self.s.window_facts(self.v)
        self.assertEqual((facts["title"], facts["app_id"], facts["pid"]),
                         ("Velmora", "velmora", self.p.pid))
        _, _, width, height = facts["content"]
        if self.desktop == "gnome":
            # libdecor draws the frame, the whole of it 285 x 230.
            self.assertFalse(facts["server_side"])
            self.assertEqual(tuple(facts["frame"][2:]), FRAME)
            self.assertEqual((width, height), CLIENT_SIDE_CONTENT)
        else:
            # The compositor draws it, at its own size around the content.
            self.assertTrue(facts["server_side"])
            self.assertEqual((width, height), SERVER_SIDE_CONTENT)
            fx, fy, fw, fh = facts["frame"]
            self.assertGreater(fh, height, "a title bar above the content")
        wait_until(lambda: self.s.focused_pid() == self.p.pid, what="the window to be active")

    def test_a_title_bar_with_the_title(self):
        facts = self.s.window_facts(self.v)
        x, y, width, _ = facts["content"]
        fx, fy, fw, fh = facts["frame"]
        bar = self.s.screenshot().region(self.s.px(x + 4), self.s.px(fy + 2),
                                         self.s.px(x + width - 4), self.s.px(y - 2))
        self.assertGreater(len(set(bar)), 4, "the title's text and the buttons: more than "
                           "the bar's colour")

    def test_typing_and_the_copy(self):
        self.s.focus_edit(self.v)
        self.s.type("Hello, World 123")
        self.s.press_button(self.v, self.plain_button)
        img = self.s.screenshot()
        self.assertFalse(mask_is_empty(self.s.text_mask(self.v, LABEL, img)))
        self.assertSameText(self.s.text_coverage(self.v, EDIT, img),
                            self.s.text_coverage(self.v, LABEL, img))

    def test_clipboard_both_ways(self):
        with self.subTest("from the program to the desktop"):
            self.s.focus_edit(self.v)
            self.s.type("to the desktop")
            # On GNOME Shell the letters come through IBus's commits and
            # Ctrl+A, Ctrl+C as keys: the copy waits for the text to show.
            self.typed_text_shown()
            self.s.key("ctrl+a", "ctrl+c")
            try:
                wait_until(lambda: self.s.clipboard_text() == "to the desktop", 10,
                           interval=0.2, what="the desktop's clipboard to hold the copy")
            except AssertionError:
                raise AssertionError("the desktop's clipboard holds %r" % self.s.clipboard_text())
        with self.subTest("from the desktop to the program"):
            typed = self.label_after_typing("from the desktop")
            self.s.set_clipboard("from the desktop")
            wait_until(lambda: self.s.clipboard_text() == "from the desktop", 10,
                       interval=0.2, what="the desktop's clipboard to hold the text")
            self.clear_edit()
            self.s.key("ctrl+v")
            # The paste comes when the desktop's clipboard has sent it.
            wait_until(lambda: coverage_difference(self.s.text_coverage(self.v, EDIT), typed)
                       <= SAME_TEXT, 10, interval=0.1, what="the paste in the edit box")
            self.s.press_button(self.v, self.plain_button)
            self.assertSameText(self.s.text_coverage(self.v, LABEL), typed)

    def open_menu(self, at):
        """Right-clicks at a client position of the edit box; waits for the
        menu: the box of what changed on the screen, and how long after the
        press it showed."""
        ox, oy = self.s.client_origin(self.v)
        # What changes beside the menu: the caret, which may blink, on sway
        # the pointer, which it draws into the screenshot (parked in the
        # output's corner before, over the menu after), and the desktop's
        # clock.
        px = self.s.px
        caret = (px(ox + EDIT[0]), px(oy + EDIT[1]), px(ox + EDIT[0] + 8), px(oy + EDIT[3]))
        pointer = (px(ox + at[0] - 24), px(oy + at[1] - 24), px(ox + at[0] + 24),
                   px(oy + at[1] + 24))
        parked = (OUTPUT[0] - 32, OUTPUT[1] - 32, OUTPUT[0], OUTPUT[1])
        own = self.s.changing_by_itself()
        self.s.park_pointer()
        before = self.s.screenshot()
        # The pointer comes in and presses at once, as a quick hand does.
        self.s.move(ox + at[0], oy + at[1])
        pressed = time.monotonic()
        self.s.send_input("press right")
        self.s.send_input("release right")

        last = [None, None]

        def shown():
            # Once the same box shows twice: the menu whole, not a frame of
            # it being drawn. The time is the first of the two.
            box = changed_box(before, self.s.screenshot(), [caret, pointer, parked] + own)
            if not (box and box[2] - box[0] > self.s.px(60) and box[3] - box[1] > self.s.px(60)):
                last[0] = None
                return None
            if box != last[0]:
                last[0], last[1] = box, time.monotonic() - pressed
                return None
            return box, last[1]
        box, after = wait_until(shown, 10, interval=0.01, what="the context menu on the screen")
        print("%s: menu shown after %.2f s" % (self.desktop, after), file=sys.stderr)
        return box

    def close_menu(self):
        self.s.key("Escape")

    def test_context_menu_opens_whole_on_the_screen(self):
        # Mid-screen: the menu's top left corner at the click.
        at = (60, 40)
        box = self.open_menu(at)
        ox, oy = self.s.client_origin(self.v)
        self.assertLessEqual(abs(box[0] - self.s.px(ox + at[0])), self.s.px(2), box)
        self.assertLessEqual(abs(box[1] - self.s.px(oy + at[1])), self.s.px(2), box)
        size = (box[2] - box[0], box[3] - box[1])
        self.close_menu()
        # With the window at the screen's bottom right corner, the menu would
        # run off both edges from the click: it is flipped or slid onto the
        # screen, whole.
        width, height = self.s.output_size()
        fx, fy, fw, fh = self.s.window_facts(self.v)["frame"]
        content = self.s.window_facts(self.v)["content"]
        self.s.place_window(self.p.pid, width - fw, height - (content[1] - fy) - 60)
        self.v = self.s.program_view(self.p)
        self.s.first_paint(self.v)
        corner = self.open_menu((240, 40))
        # (A row of the menu's edge may match what is under it.)
        for got, whole in zip((corner[2] - corner[0], corner[3] - corner[1]), size):
            self.assertLessEqual(abs(got - whole), self.s.px(1),
                                 "the whole menu at the corner, as mid-screen %s: %s"
                                 % (size, corner))
        self.assertLessEqual(corner[2], self.s.px(width))
        self.assertLessEqual(corner[3], self.s.px(height))
        self.close_menu()

    def test_close_from_the_compositor_ends_with_zero(self):
        self.s.close_window(self.p.pid)
        self.assertEqual(self.p.wait(5.0), 0, self.p.stderr())
        self.assertEqual(self.p.stderr(), "")
        wait_until(lambda: self.s.window(self.p.pid) is None, what="the window to go")


class CompositorKilled:
    desktop = None

    def test_compositor_killed_ends_with_one_line(self):
        with desktop_session(self.desktop) as s:
            p = s.start_program()
            s.first_paint(s.program_view(p))
            s.kill_compositor()
            code = p.wait(5.0)
            self.assertEqual(code, 1, p.stderr())
            lines = p.stderr().splitlines()
            self.assertEqual(len(lines), 1, p.stderr())
            self.assertTrue(lines[0].startswith("velmora: lost the connection to compositor"),
                            p.stderr())


class Sway(OnEveryDesktop, unittest.TestCase):
    desktop = "sway"


class GnomeShell(OnEveryDesktop, unittest.TestCase):
    desktop = "gnome"


class Kwin(OnEveryDesktop, unittest.TestCase):
    desktop = "kwin"


class SwayKilled(CompositorKilled, unittest.TestCase):
    desktop = "sway"


class GnomeShellKilled(CompositorKilled, unittest.TestCase):
    desktop = "gnome"


class KwinKilled(CompositorKilled, unittest.TestCase):
    desktop = "kwin"


if __name__ == "__main__":
    main(GnomeSession.tools + KwinSession.tools)
