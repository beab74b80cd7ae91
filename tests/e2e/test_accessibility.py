"""Screen readers: the program on the accessibility bus (AT-SPI2), read the
way a screen reader reads it, through pyatspi: the tree, the states and the
text, typing with xdotool and the events it makes, the button's action and
a click on it, activation, keys forwarded to the registry. And what it costs
when no assistive technology runs: with no session bus, and with a bus whose
accessibility switch is off, no connection to the accessibility bus and no
wake-up; turned on while running, it appears, and turned off, it leaves."""

import os
import subprocess
import sys
import time
import unittest

import xsession
from xsession import BUTTON, EDIT, XSession, wait_until

try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib
    import a11ysession
    from a11ysession import BusSession
except (ImportError, ValueError) as e:
    print("skipping: %s" % e)
    sys.exit(77)

QUIET = 2.0  # seconds of looking at an idle process


def wake_ups(pid):
    """Voluntary context switches of every thread of the process."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total


def quiet_wake_ups(pid, seconds=QUIET):
    before = wake_ups(pid)
    time.sleep(seconds)
    return wake_ups(pid) - before


def children_of(pid):
    """Processes whose parent is pid (a bus or a service it started)."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except (FileNotFoundError, ProcessLookupError):
                continue
            if int(fields[1]) == pid:
                found.append(int(entry))
    return found


def module_loaded(pid):
    with open("/proc/%d/maps" % pid) as f:
        return "velmora-a11y.so" in f.read()


def thread_names(pid):
    names = []
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
            names.append(f.read().strip())
    return names


class ScreenReaderOn(unittest.TestCase):
    """One X session and one accessibility bus with the screen reader's
    switch on; a fresh program for each test, found through the registry."""

    keysyms = ("eacute", "odiaeresis")

    @classmethod
    def setUpClass(cls):
        cls.x = cls.enterClassContext(XSession(wm=True, keysyms=cls.keysyms))
        cls.bus = cls.enterClassContext(BusSession(cls.x, screen_reader=True))
        # pyatspi finds the buses from the environment, once.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.bus.address
        os.environ["DISPLAY"] = cls.x.display
        import pyatspi
        cls.pyatspi = pyatspi
        cls.events = []
        cls.keys = []
        names = ["object:state-changed:focused", "object:state-changed:active",
                 "object:text-changed:insert", "object:text-changed:delete",
                 "object:text-caret-moved", "object:text-selection-changed",
                 "object:property-change:accessible-name", "window:activate",
                 "window:deactivate", "object:children-changed", "window:create",
                 "window:destroy", "object:state-changed:showing",
                 "object:state-changed:selected"]
        pyatspi.Registry.registerEventListener(cls.events.append, *names)
        pyatspi.Registry.registerKeystrokeListener(
            cls.on_key, mask=pyatspi.allModifiers(),
            kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT))

    taken = set()  # what the test's keystroke listener takes, as a screen reader takes its commands

    @classmethod
    def on_key(cls, event):
        cls.keys.append((event.type, event.event_string))
        return event.event_string in cls.taken

    def setUp(self):
        self.p = self.x.start_program(env={"DBUS_SESSION_BUS_ADDRESS": self.bus.address})
        self.w = self.p.window()
        self.plain_button = self.x.first_paint(self.w)
        self.app = self.until(self.find_app, what="the program on the accessibility bus")
        self.frame = self.app[0]
        self.edit, self.label, self.button = self.frame[0], self.frame[1], self.frame[2]
        self.until(lambda: self.x.focused_window() == self.w, what="the window to be active")
        self.settle()
        self.at_start = list(self.events)
        del self.events[:]
        del self.keys[:]

    def tearDown(self):
        self.p.stop()

    # Waiting while pyatspi's events come in on this thread's main context.

    def pump(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def until(self, condition, timeout=10.0, what="condition"):
        def pumped():
            self.pump()
            return condition()
        return wait_until(pumped, timeout, what=what)

    def settle(self, seconds=0.3):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pump()
            time.sleep(0.02)

    def find_app(self, pid=None):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == (pid or self.p.pid) \
                        and app.childCount:
                    return app
            except GLib.Error:
                pass  # an application that went meanwhile
        return None

    def states(self, acc):
        return {self.pyatspi.stateToString(s) for s in acc.getState().getStates()}

    def of(self, acc, kind=None, events=None):
        """The events so far on acc, as (type, detail1, detail2, any_data)."""
        return [(e.type, e.detail1, e.detail2, e.any_data)
                for e in (self.events if events is None else events)
                if e.source == acc and (kind is None or e.type.startswith(kind))]

    def text(self, acc):
        t = acc.queryText()
        return t.getText(0, -1)

    # The tree, as a screen reader first meets it.

    def test_tree_roles_names_and_states(self):
        P = self.pyatspi
        self.assertEqual(self.app.name, "velmora")
        self.assertEqual(self.app.getRole(), P.ROLE_APPLICATION)
        self.assertEqual(self.app.get_toolkit_name(), "winsys")
        self.assertTrue(self.app.get_toolkit_version())
        self.assertEqual(self.app.childCount, 1)
        rows = [
            ("frame", self.frame, P.ROLE_FRAME, "Velmora",
             {"active", "showing", "visible", "enabled", "sensitive"}),
            ("edit box", self.edit, P.ROLE_ENTRY, "",
             {"editable", "focusable", "single line", "enabled", "sensitive", "showing",
              "visible"}),
            ("label", self.label, P.ROLE_LABEL, "",
             {"enabled", "sensitive", "showing", "visible"}),
            ("button", self.button, P.ROLE_PUSH_BUTTON, "Copy button",
             {"focusable", "enabled", "sensitive", "showing", "visible"}),
        ]
        for name, acc, role, accessible_name, states in rows:
            with self.subTest(name):
                self.assertEqual(acc.getRole(), role)
                self.assertEqual(acc.name, accessible_name)
                self.assertLessEqual(states, self.states(acc))
                # Nothing has the focus at start.
                self.assertNotIn("focused", self.states(acc))
                self.assertEqual(acc.parent, self.app if acc == self.frame else self.frame)
        self.assertEqual(self.frame.childCount, 3)
        self.assertEqual([c.getIndexInParent() for c in self.frame], [0, 1, 2])
        self.assertEqual(self.text(self.label), "")
        self.assertEqual(self.button.queryAction().nActions, 1)
        self.assertEqual(self.button.queryAction().getName(0), "click")

    def test_extents_on_the_screen_and_hit_test(self):
        P = self.pyatspi
        for name, acc, rect in (("edit box", self.edit, EDIT), ("label", self.label, xsession.LABEL),
                                ("button", self.button, BUTTON)):
            with self.subTest(name):
                e = acc.queryComponent().getExtents(P.DESKTOP_COORDS)
                self.assertEqual((e.x, e.y, e.x + e.width, e.y + e.height),
                                 self.x.on_screen(self.w, rect))
                cx, cy = e.x + e.width // 2, e.y + e.height // 2
                self.assertEqual(self.frame.queryComponent().getAccessibleAtPoint(
                    cx, cy, P.DESKTOP_COORDS), acc)
                self.assertTrue(acc.queryComponent().contains(cx, cy, P.DESKTOP_COORDS))
                self.assertFalse(acc.queryComponent().contains(e.x - 1, cy, P.DESKTOP_COORDS))

    # Joining late: what a screen reader that was there would have heard.

    def test_a_late_join_tells_the_present_state(self):
        P = self.pyatspi
        # At start the window is already active when the bridge joins.
        self.assertEqual([(t, d1) for t, d1, _, _ in self.of(self.frame, events=self.at_start)],
                         [("object:state-changed:active", 1), ("window:activate", 0)])
        # Accessibility turned off and on again while the edit box has the
        # focus: the window's activation, then the focus, in that order.
        self.x.focus_edit(self.w)
        try:
            self.bus.set_switch("ScreenReaderEnabled", False)
            self.bus.set_switch("IsEnabled", False)
            self.until(lambda: self.find_app() is None, what="the program to leave")
            del self.events[:]
            self.bus.set_switch("ScreenReaderEnabled", True)
            app = self.until(self.find_app, what="the program back on the bus")

            def ours():
                told = []
                for e in self.events:
                    try:
                        if e.source.get_process_id() == self.p.pid:
                            told.append((e.type, e.detail1, e.source.getRole()))
                    except GLib.Error:
                        pass
                return told
            self.until(lambda: len(ours()) >= 3, what="the present state told")
            self.assertEqual(ours(), [
                ("object:state-changed:active", 1, P.ROLE_FRAME),
                ("window:activate", 0, P.ROLE_FRAME),
                ("object:state-changed:focused", 1, P.ROLE_ENTRY)])
            self.assertIn("focused", self.states(app[0][0]))
        finally:
            self.bus.set_switch("ScreenReaderEnabled", True)

    def test_extents_in_device_pixels_at_scale_two(self):
        # Another program, at scale 2: AT-SPI2's coordinates are the screen's
        # pixels, which are the device's.
        P = self.pyatspi
        scaled = self.x.start_program(env={"DBUS_SESSION_BUS_ADDRESS": self.bus.address,
                                           "WINSYS_SCALE": "2"})
        try:
            w = scaled.window()
            self.until(lambda: self.find_app(scaled.pid), what="the scaled program")
            frame = self.find_app(scaled.pid)[0]
            edit, label, button = frame[0], frame[1], frame[2]
            self.until(lambda: frame.queryComponent().getExtents(P.DESKTOP_COORDS).width > 0,
                       what="the frame's size")
            left, top, _, _ = self.x.client_rect(w)
            corner = frame.queryComponent().getExtents(P.DESKTOP_COORDS)
            for name, acc, rect in (("edit box", edit, EDIT), ("label", label, xsession.LABEL),
                                    ("button", button, BUTTON)):
                with self.subTest(name):
                    device = tuple(v * 2 for v in rect)
                    edge = 2 * xsession.CLIENT_EDGE
                    e = acc.queryComponent().getExtents(P.DESKTOP_COORDS)
                    self.assertEqual((e.x, e.y, e.x + e.width, e.y + e.height),
                                     (left + edge + device[0], top + edge + device[1],
                                      left + edge + device[2], top + edge + device[3]))
                    # The top-level's corner subtracted, for window coordinates.
                    wc = acc.queryComponent().getExtents(P.WINDOW_COORDS)
                    self.assertEqual((wc.x, wc.y, wc.width, wc.height),
                                     (e.x - corner.x, e.y - corner.y, e.width, e.height))
                    cx, cy = e.x + e.width // 2, e.y + e.height // 2
                    self.assertEqual(frame.queryComponent().getAccessibleAtPoint(
                        cx, cy, P.DESKTOP_COORDS), acc)
            # The label's characters from its layout: inside it, left to right,
            # each far narrower than the box.
            self.assertTrue(edit.queryEditableText().setTextContents("wide"))
            self.assertTrue(button.queryAction().doAction(0))
            self.until(lambda: label.queryText().getText(0, -1) == "wide", what="the copy")
            box = label.queryComponent().getExtents(P.DESKTOP_COORDS)
            lefts = []
            for i in range(4):
                x, y, cw, ch = label.queryText().getCharacterExtents(i, P.DESKTOP_COORDS)
                self.assertTrue(0 < cw < box.width // 4, (i, cw))
                self.assertTrue(box.x <= x and x + cw <= box.x + box.width, i)
                self.assertTrue(box.y <= y and y + ch <= box.y + box.height, i)
                lefts.append(x)
            self.assertEqual(lefts, sorted(lefts))
            self.assertEqual(len(set(lefts)), 4)
        finally:
            scaled.stop()

    # Typing, and what a screen reader hears of it.

    def test_typing_is_told_letter_by_letter_in_characters(self):
        P = self.pyatspi
        self.x.focus_edit(self.w)
        self.until(lambda: self.of(self.edit, "object:state-changed:focused"),
                   what="the edit box's focus event")
        self.assertEqual(self.of(self.edit, "object:state-changed:focused")[0][1], 1)
        self.assertIn("focused", self.states(self.edit))
        typed = "h\u00e9llo w\u00f6rld"
        del self.events[:]
        self.x.type(typed)
        self.until(lambda: self.text(self.edit) == typed, what="the typed text")
        self.until(lambda: len(self.of(self.edit, "object:text-caret-moved")) == len(typed),
                   what="a caret move per letter")
        # Each letter: its insertion (offset, length, text), then the caret after it.
        told = [(t, d1, d2, a) for t, d1, d2, a in self.of(self.edit)
                if t != "object:text-selection-changed"]
        expected = []
        for i, c in enumerate(typed):
            expected += [("object:text-changed:insert", i, 1, c),
                         ("object:text-caret-moved", i + 1, 0, 0)]
        self.assertEqual(told, expected)

        t = self.edit.queryText()
        self.assertEqual(t.characterCount, len(typed))
        self.assertEqual(t.caretOffset, len(typed))
        self.assertEqual(t.getText(1, 4), "\u00e9ll")
        self.assertEqual(t.getTextAtOffset(8, P.TEXT_BOUNDARY_WORD_START), ("w\u00f6rld", 6, 11))
        self.assertEqual(t.getTextAtOffset(1, P.TEXT_BOUNDARY_CHAR), ("\u00e9", 1, 2))
        self.assertEqual(t.getTextAtOffset(3, P.TEXT_BOUNDARY_LINE_START), (typed, 0, 11))
        self.assertEqual(t.getTextBeforeOffset(8, P.TEXT_BOUNDARY_WORD_START),
                         ("h\u00e9llo ", 0, 6))
        # The characters lie left to right inside the box, and the point
        # inside each one gives it back.
        box = self.edit.queryComponent().getExtents(P.DESKTOP_COORDS)
        lefts = []
        for i in range(len(typed)):
            x, y, w, h = t.getCharacterExtents(i, P.DESKTOP_COORDS)
            self.assertGreater(w, 0)
            self.assertTrue(box.x <= x and x + w <= box.x + box.width, i)
            self.assertEqual(t.getOffsetAtPoint(x + w // 2, y + h // 2, P.DESKTOP_COORDS), i)
            lefts.append(x)
        self.assertEqual(lefts, sorted(lefts))

        # Deleting and selecting.
        del self.events[:]
        self.x.key("BackSpace")
        self.until(lambda: self.of(self.edit, "object:text-caret-moved"), what="the deletion")
        self.assertEqual(self.of(self.edit, "object:text-changed")[0],
                         ("object:text-changed:delete", 10, 1, "d"))
        del self.events[:]
        self.x.key("shift+Home")
        self.until(lambda: self.of(self.edit, "object:text-selection-changed"),
                   what="the selection's event")
        self.assertEqual(t.getNSelections(), 1)
        self.assertEqual(t.getSelection(0), (0, 10))
        self.assertEqual(t.caretOffset, 0)

    def test_the_screen_readers_changes_keep_the_width_limit(self):
        e = self.edit.queryEditableText()
        self.assertTrue(e.setTextContents("hello"))
        self.assertTrue(e.insertText(5, " w\u00f6rld", len(" w\u00f6rld".encode())))
        self.until(lambda: self.text(self.edit) == "hello w\u00f6rld", what="the inserted text")
        self.assertTrue(e.deleteText(0, 6))
        self.until(lambda: self.text(self.edit) == "w\u00f6rld", what="the deletion")
        inserts = [a for t, _, _, a in self.of(self.edit, "object:text-changed:insert")]
        self.assertEqual(inserts, ["hello", " w\u00f6rld"])
        # Far more than the box shows: it keeps what fits, as for typing.
        e.setTextContents("W" * 300)
        self.until(lambda: self.text(self.edit).startswith("W"), what="the long text")
        kept = self.edit.queryText().characterCount
        self.assertGreater(kept, 3)
        self.assertLess(kept, 40)
        # None of this gave the edit box the focus.
        self.assertNotIn("focused", self.states(self.edit))

    # The copy, by the button's action and by a click.

    def test_action_and_click_copy_and_the_label_is_told(self):
        self.x.focus_edit(self.w)
        self.x.type("abc")
        self.until(lambda: self.text(self.edit) == "abc", what="the typed text")
        del self.events[:]
        self.assertTrue(self.button.queryAction().doAction(0))
        self.until(lambda: self.of(self.label, "object:property-change"), what="the label's name")
        self.assertEqual(self.of(self.label), [
            ("object:text-changed:insert", 0, 3, "abc"),
            ("object:property-change:accessible-name", 0, 0, "abc")])
        self.assertEqual(self.label.name, "abc")
        self.assertEqual(self.text(self.label), "abc")
        # As a click does, the action gave the button the focus.
        self.assertIn(("object:state-changed:focused", 0, 0, 0),
                      self.of(self.edit, "object:state-changed"))
        self.assertIn("focused", self.states(self.button))

        # A real click copies the same way, and the old text is told gone.
        # (Into the box away from the first click: there it would be a
        # double click, which selects the word.)
        self.x.click_client(self.w, EDIT[2] - 10, (EDIT[1] + EDIT[3]) // 2)
        self.until(lambda: "focused" in self.states(self.edit), what="the edit box's focus")
        self.x.type("d")
        self.until(lambda: self.text(self.edit) == "abcd", what="the typed letter")
        del self.events[:]
        self.x.click_control(self.w, BUTTON)
        self.until(lambda: self.of(self.label, "object:property-change"), what="the label's name")
        self.assertEqual(self.of(self.label), [
            ("object:text-changed:delete", 0, 3, "abc"),
            ("object:text-changed:insert", 0, 4, "abcd"),
            ("object:property-change:accessible-name", 0, 0, "abcd")])
        self.assertEqual(self.text(self.edit), "abcd")

    # The edit box's context menu, as screen readers read menus.

    def test_the_context_menu_is_a_popup_menu_of_items(self):
        P = self.pyatspi
        self.x.focus_edit(self.w)
        self.x.type("abc")
        self.until(lambda: self.text(self.edit) == "abc", what="the typed text")
        self.x.key("shift+Home")
        self.until(lambda: self.edit.queryText().getNSelections() == 1, what="the selection")
        del self.events[:]
        self.x.key("shift+F10")
        self.until(lambda: self.app.childCount == 2, what="the menu in the tree")
        menu = self.app[1]
        self.assertEqual(menu.getRole(), P.ROLE_POPUP_MENU)
        self.assertEqual(menu.parent, self.app)
        # It came into the tree, was made and shown, and took the focus.
        self.until(lambda: self.of(menu, "object:state-changed:focused"), what="the menu's focus")
        self.assertIn(("object:children-changed:add", 1, 0, menu), self.of(self.app))
        self.assertEqual([t for t, _, _, _ in self.of(menu)][:2],
                         ["window:create", "object:state-changed:showing"])
        self.assertIn(("object:state-changed:focused", 0, 0, 0), self.of(self.edit))
        # Its items, as the menu shows them: no mnemonic marker in the name,
        # the mnemonic as the key binding, enabled as drawn.
        rows = [(c.getRole(), c.name, "enabled" in self.states(c),
                 c.queryAction().getKeyBinding(0) if c.getRole() == P.ROLE_MENU_ITEM else None)
                for c in menu]
        self.assertEqual(rows, [
            (P.ROLE_MENU_ITEM, "Undo", True, "u"),
            (P.ROLE_SEPARATOR, "", False, None),
            (P.ROLE_MENU_ITEM, "Cut", True, "t"),
            (P.ROLE_MENU_ITEM, "Copy", True, "c"),
            (P.ROLE_MENU_ITEM, "Paste", True, "p"),
            (P.ROLE_MENU_ITEM, "Delete", True, "d"),
            (P.ROLE_SEPARATOR, "", False, None),
            (P.ROLE_MENU_ITEM, "Select All", False, "a")])
        box = menu.queryComponent().getExtents(P.DESKTOP_COORDS)
        tops = []
        for c in menu:
            e = c.queryComponent().getExtents(P.DESKTOP_COORDS)
            self.assertTrue(box.x <= e.x and e.x + e.width <= box.x + box.width
                            and box.y <= e.y and e.y + e.height <= box.y + box.height, c.name)
            tops.append(e.y)
        self.assertEqual(tops, sorted(tops))
        # Moving: the item left and the one reached, selected and focused.
        del self.events[:]
        self.x.key("Down", "Down")
        undo, cut = menu[0], menu[2]
        self.until(lambda: ("object:state-changed:focused", 1, 0, 0) in self.of(cut),
                   what="the second item reached")
        self.assertEqual(self.of(undo, "object:state-changed"), [
            ("object:state-changed:selected", 1, 0, 0), ("object:state-changed:focused", 1, 0, 0),
            ("object:state-changed:selected", 0, 0, 0), ("object:state-changed:focused", 0, 0, 0)])
        self.assertIn("selected", self.states(cut))
        self.assertNotIn("selected", self.states(undo))
        # Its action chooses it, as a click does: Delete empties the box.
        del self.events[:]
        self.assertTrue(menu[5].queryAction().doAction(0))
        self.until(lambda: self.text(self.edit) == "", what="the chosen Delete")
        # And it is gone from the tree, which says so.
        self.until(lambda: self.app.childCount == 1, what="the menu gone")
        self.until(lambda: self.of(self.app, "object:children-changed:remove"),
                   what="the menu's removal")
        self.assertIn("window:destroy", [e.type for e in self.events])
        self.until(lambda: "focused" in self.states(self.edit), what="the focus back")

    # The program's rules, for these users too.

    def test_nothing_but_a_click_gives_the_focus(self):
        self.x.key("Tab", "Tab", "Tab", "space")
        self.assertFalse(self.edit.queryComponent().grabFocus())
        self.settle()
        for acc in (self.edit, self.label, self.button):
            self.assertNotIn("focused", self.states(acc))
        self.assertEqual(self.of(self.edit, "object:state-changed"), [])
        self.assertEqual(self.text(self.label), "")

    def test_activation_is_told(self):
        self.x.start_helper(["xmessage", "-geometry", "+500+300", "another window"])
        other = wait_until(lambda: self.x.tool(["xdotool", "search", "--class", "^Xmessage$"],
                                               check=False).split(), what="xmessage")[0]
        self.x.activate(other)
        self.until(lambda: self.of(self.frame, "window:deactivate"), what="window:deactivate")
        self.assertIn(("object:state-changed:active", 0, 0, 0), self.of(self.frame))
        self.assertNotIn("active", self.states(self.frame))
        del self.events[:]
        self.x.activate(self.w)
        self.until(lambda: self.of(self.frame, "window:activate"), what="window:activate")
        self.assertIn(("object:state-changed:active", 1, 0, 0), self.of(self.frame))
        self.assertIn("active", self.states(self.frame))

    def test_keys_reach_the_registry(self):
        self.x.focus_edit(self.w)
        del self.keys[:]
        self.x.type("q")
        self.until(lambda: any(s == "q" for _, s in self.keys), what="the key at the registry")
        self.until(lambda: self.text(self.edit) == "q", what="the typed letter")

    def type_answering(self, text):
        """Types with xdotool while this process answers the registry's
        questions about the keys, as a screen reader that runs does."""
        p = subprocess.Popen(["xdotool", "type", "--delay", "30", text], env=self.x.env({}))
        self.until(lambda: p.poll() is not None, what="xdotool")

    def test_a_key_the_screen_reader_takes_never_types(self):
        self.x.focus_edit(self.w)
        try:
            type(self).taken = {"x"}
            self.type_answering("axbx")
            self.until(lambda: self.text(self.edit) == "ab", what="the keys not taken")
            # Taken, while the others went on in order; the registry had it.
            self.assertIn("x", [e for _, e in self.keys])
            self.settle()
            self.assertEqual(self.text(self.edit), "ab")
        finally:
            type(self).taken = set()

    def test_idle_while_on_the_bus(self):
        self.settle(1.0)
        self.assertEqual(quiet_wake_ups(self.p.pid), 0)


class NoAssistiveTechnology(unittest.TestCase):
    """Without a screen reader the program stays off the accessibility bus."""

    @classmethod
    def setUpClass(cls):
        cls.x = cls.enterClassContext(XSession(wm=True))

    def started(self, env):
        p = self.x.start_program(env=env)
        w = p.window()
        self.x.first_paint(w)
        wait_until(lambda: self.x.focused_window() == w, what="the window to be active")
        time.sleep(1.0)  # the one-time look at the session bus
        return p, w

    def test_no_session_bus_no_connection_no_thread(self):
        # No bus to use, however it is said: GDBus's threads never started,
        # the bridge's module was not loaded, and no bus was launched.
        for name, address in (("unset", None), ("disabled", "disabled:"),
                              ("autolaunch only", "autolaunch:"),
                              ("a socket nobody listens on",
                               "unix:path=%s/no-bus-here" % self.x.tmp)):
            with self.subTest(name):
                p, w = self.started({"DBUS_SESSION_BUS_ADDRESS": address})
                names = thread_names(p.pid)
                self.assertNotIn("gdbus", names)
                self.assertEqual(len(names), 1, names)
                self.assertFalse(module_loaded(p.pid))
                self.assertEqual(children_of(p.pid), [])
                self.assertEqual(quiet_wake_ups(p.pid), 0)
                self.x.tool(["wmctrl", "-c", "Velmora"])
                self.assertEqual(p.wait(), 0)

    def test_switch_off_then_on_then_off(self):
        with BusSession(self.x, screen_reader=False) as bus:
            a11y = bus.a11y_bus()
            p, w = self.started({"DBUS_SESSION_BUS_ADDRESS": bus.address})
            # It looked at the session bus, and did not join the accessibility bus.
            self.assertIn(p.pid, bus.pids_on(bus.bus))
            self.assertNotIn(p.pid, bus.pids_on(a11y))
            self.assertEqual(bus.desktop_children(a11y), [])
            self.assertEqual(quiet_wake_ups(p.pid), 0)
            # With the answer "off" known: one thread, and nothing of the
            # bridge loaded; nothing started.
            self.assertEqual(len(thread_names(p.pid)), 1, thread_names(p.pid))
            self.assertFalse(module_loaded(p.pid))
            self.assertEqual(children_of(p.pid), [])

            # A screen reader starts: the program appears in the registry.
            bus.set_switch("ScreenReaderEnabled", True)
            wait_until(lambda: bus.desktop_children(a11y), 5, what="the program embedded")
            self.assertTrue(module_loaded(p.pid))
            self.assertIn(p.pid, bus.pids_on(a11y))
            time.sleep(0.5)
            self.assertEqual(quiet_wake_ups(p.pid), 0)

            # And stops (the launcher turned IsEnabled on with it): the
            # program leaves the accessibility bus.
            bus.set_switch("ScreenReaderEnabled", False)
            bus.set_switch("IsEnabled", False)
            wait_until(lambda: p.pid not in bus.pids_on(a11y), 5, what="the program to leave")
            time.sleep(0.5)
            self.assertEqual(quiet_wake_ups(p.pid), 0)
            self.x.tool(["wmctrl", "-c", "Velmora"])
            self.assertEqual(p.wait(), 0)


if __name__ == "__main__":
    missing = a11ysession.missing()
    if missing:
        print("skipping: not installed: " + ", ".join(missing))
        sys.exit(77)
    xsession.main()
