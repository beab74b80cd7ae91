"""orca, the screen reader, against the real program on Xvfb with openbox,
on a private session bus with the accessibility bus: what it speaks on the
paths a blind user takes, read from its debug log. The window spoken as it
opens and when accessibility comes on late; typing echoed; the copy made
from orca's flat review (it clicks the button) and the label read back;
flat review reading the window line by line; orca's own commands, which
must not type; the edit box's context menu opened from the keyboard and
read item by item; and orca hung, which must not stop the typing."""

import os
import sys
import unittest

import xsession
from xsession import EDIT, XSession, wait_until

try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib
    import a11ysession
    import orcasession
    from a11ysession import BusSession
    from orcasession import Orca
except (ImportError, ValueError) as e:
    print("skipping: %s" % e)
    sys.exit(77)


def said_in_order(*expected):
    """A condition on what orca said: each expected phrase, in this order."""
    def check(spoken):
        i = 0
        for s in spoken:
            if i < len(expected) and expected[i].lower() in s.lower():
                i += 1
        return i == len(expected)
    return check


class WithOrca(unittest.TestCase):
    """One X session, one accessibility bus with the screen reader's switch
    on, and orca running before each program starts, as for a blind user."""

    @classmethod
    def setUpClass(cls):
        cls.x = cls.enterClassContext(XSession(wm=True))
        cls.bus = cls.enterClassContext(BusSession(cls.x, screen_reader=True))
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.bus.address
        os.environ["DISPLAY"] = cls.x.display
        import pyatspi
        cls.pyatspi = pyatspi
        cls.orca = cls.enterClassContext(Orca(cls.bus))

    def setUp(self):
        self.orca.forget()

    def tearDown(self):
        if hasattr(self, "p"):
            self.p.stop()
        self.orca.resume()
        print("\n  orca said: %r" % self.orca.spoken(), file=sys.stderr)

    def start(self):
        self.orca.settle()
        self.orca.forget()
        self.p = self.x.start_program(env={"DBUS_SESSION_BUS_ADDRESS": self.bus.address})
        self.w = self.p.window()
        self.x.first_paint(self.w)
        self.app = wait_until(self.find_app, 10, what="the program on the accessibility bus")

    def find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.p.pid and app.childCount:
                    return app
            except GLib.Error:
                pass
        return None

    def edit_text(self):
        t = self.app[0][0].queryText()
        return t.getText(0, -1)

    def typed(self, text):
        """Clicks into the edit box and types, until the box holds it."""
        self.x.focus_edit(self.w)
        self.x.type(text)
        wait_until(lambda: self.edit_text() == text, 10, what="the typed text")

    # Paths.

    def test_start_speaks_the_window(self):
        self.start()
        self.orca.said(said_in_order("Velmora frame"), what="the window's title and role")

    def test_turned_on_late_the_window_and_the_focus_are_spoken(self):
        # The desktop turns accessibility on while the program runs with the
        # edit box focused, and starts orca: the program joins late.
        self.orca.stop()
        try:
            self.bus.set_switch("ScreenReaderEnabled", False)
            self.bus.set_switch("IsEnabled", False)
            self.p = self.x.start_program(env={"DBUS_SESSION_BUS_ADDRESS": self.bus.address})
            self.w = self.p.window()
            self.x.first_paint(self.w)
            self.x.focus_edit(self.w)
        finally:
            self.bus.set_switch("ScreenReaderEnabled", True)
            self.orca.start()
        self.orca.said(said_in_order("Velmora frame", "entry"),
                       what="the window, then the focused edit box")

    def test_typing_is_echoed(self):
        self.start()
        self.x.focus_edit(self.w)
        self.orca.settle()
        self.orca.forget()
        self.x.type("abc")
        self.orca.said(said_in_order("a", "b", "c"), what="each letter echoed")
        self.assertEqual(self.edit_text(), "abc")

    def test_flat_review_reads_the_window_and_clicks_the_button(self):
        self.start()
        self.typed("hello")
        self.orca.settle()
        # Flat review from the edit box: its line, then the next, which is
        # the button while the label is empty.
        self.orca.forget()
        self.x.key("KP_Up")  # the current line
        self.orca.said(said_in_order("hello"), what="the edit box's line")
        self.x.key("KP_Page_Up")  # the next line
        self.orca.said(said_in_order("hello", "Copy button"), what="the button's line")
        # orca's left click on what it reviews: the copy, as a click makes it.
        self.x.key("KP_Divide")
        label = self.app[0][1]
        wait_until(lambda: label.queryText().getText(0, -1) == "hello", 10,
                   what="the copy made from orca's click")
        # The label's line, read back.
        self.orca.settle()
        self.orca.forget()
        self.x.key("KP_Home")  # the previous line
        self.orca.said(said_in_order("hello"), what="the label read back")
        # The review keys were orca's: the edit box is as typed.
        self.assertEqual(self.edit_text(), "hello")

    def test_orcas_commands_do_not_type(self):
        self.start()
        self.typed("ab")
        self.orca.settle()
        self.orca.forget()
        # Flat review's previous line (there is none above the edit box):
        # orca's, so the caret stays at the end.
        self.x.key("KP_Home")
        self.orca.took("KP_Home")
        # Orca+H, learn mode, and Escape out of it: orca's keys too.
        self.x.key("Insert+h")
        self.orca.said(said_in_order("learn mode"), what="learn mode")
        self.x.key("Escape")
        self.orca.said(said_in_order("learn mode", "exiting learn mode"),
                       what="learn mode left")
        self.x.type("c")
        wait_until(lambda: self.edit_text() == "abc", 10,
                   what="the letter typed at the end, and nothing else")
        self.orca.settle()
        self.assertEqual(self.edit_text(), "abc")

    def test_the_context_menu_is_read_item_by_item(self):
        self.start()
        self.typed("abc")
        self.orca.settle()
        for name, opening in (("Shift+F10", "shift+F10"), ("the Menu key", "Menu")):
            with self.subTest(name):
                self.orca.forget()
                self.x.key(opening)
                self.orca.said(said_in_order("popup menu"), what="the menu opening")
                # Cut, Copy and Delete are disabled without a selection:
                # the highlight, and orca with it, goes past them.
                self.x.key("Down")
                self.orca.said(said_in_order("popup menu", "Undo"), what="the first item")
                self.x.key("Down")
                self.orca.said(said_in_order("popup menu", "Undo", "Paste"),
                               what="the next enabled item")
                self.x.key("Down")
                self.orca.said(said_in_order("popup menu", "Undo", "Paste", "Select All"),
                               what="the last item")
                self.x.key("Escape")
                self.orca.said(said_in_order("popup menu", "Undo", "Paste", "Select All",
                                             "entry"), what="the focus back in the edit box")
                self.orca.settle()
        self.assertEqual(self.edit_text(), "abc")

    def test_orca_hung_cannot_stop_the_typing(self):
        self.start()
        self.x.focus_edit(self.w)
        self.orca.settle()
        self.orca.pause()
        self.x.type("hung")
        wait_until(lambda: self.edit_text() == "hung", 20,
                   what="the letters, in order, with orca stopped")
        self.orca.resume()


if __name__ == "__main__":
    missing = a11ysession.missing() + orcasession.missing()
    if missing:
        print("skipping: not installed: " + ", ".join(missing))
        sys.exit(77)
    xsession.main()
