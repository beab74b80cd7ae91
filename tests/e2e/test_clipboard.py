"""The clipboard and PRIMARY on a real X server, against xclip as the other
client: copying out, pasting in (small, large, huge, invalid), an owner that
never answers, the middle button, the context menu's Paste, undo and redo.
What a paste put into the edit box is read back by copying it to the label
and comparing with the same text typed by keys."""

import os
import struct
import subprocess
import time

import xproto
from xsession import (EDIT, LABEL, ProgramTestCase, coverage_difference, main, mask_columns,
                      mask_is_empty, wait_until)

SAME_TEXT = 0.04


class Clipboard(ProgramTestCase):
    # Every character the tests type that a US keyboard lacks has a key.
    keysyms = ("eacute", "udiaeresis", "ssharp", "EuroSign", "U2713", "UFFFD")

    def setUp(self):
        super().setUp()
        self.xclips = []

    def tearDown(self):
        super().tearDown()
        self.stop_xclips()

    # Helpers.

    def stop_xclips(self):
        for c in self.xclips:
            if c.poll() is None:
                c.kill()
                c.wait(5)

    def offer(self, data, selection="clipboard", target=None, loops=None):
        """xclip owns the selection with data (bytes) until it loses it, or
        until it has served `loops` requests to their end. Earlier offers end
        first, so that only the new owner can answer. Returns the xclip."""
        self.stop_xclips()
        path = os.path.join(self.x.tmp, "offer-%d" % len(self.xclips))
        with open(path, "wb") as f:
            f.write(data)
        cmd = (["xclip", "-i", "-quiet", "-selection", selection]
               + (["-t", target] if target else []) + (["-loops", str(loops)] if loops else [])
               + [path])
        c = subprocess.Popen(cmd, env=self.x.env({}), stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.xclips.append(c)
        wait_until(lambda: self.read("TARGETS", selection).strip(),
                   what="xclip to own the selection")
        return c

    def read(self, target="UTF8_STRING", selection="clipboard"):
        r = subprocess.run(["xclip", "-o", "-selection", selection, "-t", target],
                           env=self.x.env({}), capture_output=True, timeout=10)
        return r.stdout.decode("latin-1" if target == "STRING" else "utf-8", errors="replace")

    def clear_edit(self):
        self.x.focus_edit(self.w)
        self.x.key("ctrl+a", "BackSpace")

    def label_after(self, *steps):
        """Clears the edit box, does the steps (xdotool keys, or callables),
        copies the edit box to the label and returns the label's text pixels."""
        self.clear_edit()
        for step in steps:
            step() if callable(step) else self.x.key(step)
        self.x.press_button(self.w, self.plain_button)
        return self.x.text_coverage(self.w, LABEL)

    def typed(self, text):
        return self.label_after(lambda: self.x.type(text))

    def assertSameText(self, a, b, msg=None):
        self.assertLessEqual(coverage_difference(a, b), SAME_TEXT, msg)

    # Tests.

    def test_copy_out(self):
        text = "Grüße vom €uro"
        self.clear_edit()
        self.x.type(text)
        self.x.key("ctrl+a", "ctrl+c")
        wait_until(lambda: self.read() == text, what="the copy on the clipboard")
        rows = [
            ("UTF8_STRING", "clipboard", "UTF8_STRING", text),
            ("STRING is Latin-1, € replaced", "clipboard", "STRING", "Grüße vom ?uro"),
            ("TEXT", "clipboard", "TEXT", text),
            ("PRIMARY holds the selection", "primary", "UTF8_STRING", text),
        ]
        for name, selection, target, expected in rows:
            with self.subTest(name):
                self.assertEqual(self.read(target, selection), expected)
        targets = self.read("TARGETS").split()
        for t in ("TARGETS", "UTF8_STRING", "STRING", "TEXT", "TIMESTAMP"):
            self.assertIn(t, targets)

    def test_paste_in(self):
        rows = [
            ("UTF-8", b"pasted \xe2\x9c\x93", None, "pasted \u2713"),
            ("invalid UTF-8 becomes U+FFFD", b"ab\xffcd", None, "ab\ufffdcd"),
            ("only STRING offered", b"caf\xe9", "STRING", "caf\u00e9"),
        ]
        for name, data, target, shown in rows:
            with self.subTest(name):
                self.offer(data, target=target)
                pasted = self.label_after("ctrl+v")
                self.assertFalse(all(v == 0 for row in pasted for v in row), "something pasted")
                self.assertSameText(pasted, self.typed(shown))

    def test_large_pastes_fill_the_box(self):
        for name, size in (("1 MB", 1 << 20), ("100 MB", 100 << 20)):
            with self.subTest(name):
                self.offer(b"0123456789" * (size // 10))
                self.clear_edit()
                self.x.key("ctrl+v")
                inner_width = EDIT[2] - EDIT[0] - 4
                wait_until(lambda: (mask_columns(self.x.text_mask(self.w, EDIT)) or (0, 0))[1]
                           > inner_width - 20, timeout=30, what="the paste")
                self.x.press_button(self.w, self.plain_button)
                edit_end = mask_columns(self.x.text_mask(self.w, EDIT))[1]
                self.assertLess(edit_end, inner_width, "the text ends inside the box")
                self.assertSameText(self.x.text_coverage(self.w, LABEL),
                                    self.x.text_coverage(self.w, EDIT))

    def test_a_huge_paste_reads_only_what_the_box_can_use(self):
        """xclip offers 100 MB in INCR pieces and exits after one request
        served to its end (the TARGETS that offer() asks do not count): it
        exits only if the program takes the paste's transfer to the closing
        piece, although the program keeps no more than the box can use."""
        hwm_before = self.peak_memory_mb()
        xclip = self.offer(b"0123456789" * (10 << 20), loops=1)
        self.clear_edit()
        self.x.key("ctrl+v")
        inner_width = EDIT[2] - EDIT[0] - 4
        wait_until(lambda: (mask_columns(self.x.text_mask(self.w, EDIT)) or (0, 0))[1]
                   > inner_width - 20, timeout=30, what="the paste")
        # The program answers the button, and the box holds what it shows.
        self.x.press_button(self.w, self.plain_button)
        self.assertSameText(self.x.text_coverage(self.w, LABEL),
                            self.x.text_coverage(self.w, EDIT))
        wait_until(lambda: xclip.poll() is not None, timeout=30,
                   what="xclip to see its transfer end")
        self.assertEqual(xclip.returncode, 0)
        # Reading all of it would cost at least the 100 MB.
        self.assertLess(self.peak_memory_mb() - hwm_before, 25)
        # And the program is as it was: a small paste after it goes in whole.
        self.offer(b"after")
        self.assertSameText(self.label_after("ctrl+v"), self.typed("after"))

    def peak_memory_mb(self):
        with open("/proc/%d/status" % self.p.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        raise AssertionError("no VmHWM in /proc")

    def test_an_owner_that_never_answers(self):
        with xproto.XConnection(self.x.display) as c:
            c.set_selection_owner(c.create_window(), c.intern("CLIPBOARD"))
            self.clear_edit()
            self.x.key("ctrl+v")
            # The paste waits; typing and painting go on meanwhile.
            self.x.type("still here")
            wait_until(lambda: (mask_columns(self.x.text_mask(self.w, EDIT)) or (0, 0))[1] > 40,
                       what="typing while the paste waits")
            time.sleep(3.0)  # past the paste's patience
            self.x.press_button(self.w, self.plain_button)
            self.assertSameText(self.x.text_coverage(self.w, LABEL), self.typed("still here"))
            # And closing is not held up by a waiting paste either.
            self.clear_edit()
            self.x.key("ctrl+v")
            self.x.tool(["wmctrl", "-c", "Velmora"])
            self.assertEqual(self.p.wait(3.0), 0)

    def test_a_clipboard_manager_keeps_the_copy_after_exit(self):
        text = "outlives the program"
        self.clear_edit()
        self.x.type(text)
        self.x.key("ctrl+a", "ctrl+c")
        wait_until(lambda: self.read() == text, what="the copy on the clipboard")
        with xproto.XConnection(self.x.display) as c:
            # Play the desktop's clipboard manager (freedesktop ClipboardManager).
            manager = c.create_window()
            clipboard_manager, save_targets = c.intern("CLIPBOARD_MANAGER"), c.intern("SAVE_TARGETS")
            clipboard, utf8, saved = c.intern("CLIPBOARD"), c.intern("UTF8_STRING"), c.intern("SAVED")
            c.set_selection_owner(manager, clipboard_manager)
            self.x.tool(["wmctrl", "-c", "Velmora"])
            request = c.next_event([xproto.SELECTION_REQUEST], 5.0)
            self.assertIsNotNone(request, "the program asks the manager to save")
            requestor, selection, target = struct.unpack_from("<III", request, 12)
            self.assertEqual((selection, target), (clipboard_manager, save_targets))
            c.convert_selection(manager, clipboard, utf8, saved)
            notify = c.next_event([xproto.SELECTION_NOTIFY], 5.0)
            self.assertIsNotNone(notify, "the program answers while it hands over")
            kind, fmt, data = c.get_property(manager, saved)
            self.assertEqual((kind, data.decode()), (utf8, text))
            c.send_selection_notify(requestor, clipboard_manager, save_targets, 0)
            self.assertEqual(self.p.wait(3.0), 0)

    def test_a_copy_taken_over_by_another_client_is_not_offered_again(self):
        self.clear_edit()
        self.x.type("ours")
        self.x.key("ctrl+a", "ctrl+c")
        wait_until(lambda: self.read() == "ours", what="the copy on the clipboard")
        self.offer(b"theirs")
        self.assertEqual(self.read(), "theirs")
        with self.subTest("a paste in the program is the other client's"):
            self.assertSameText(self.label_after("ctrl+v"), self.typed("theirs"))
        self.stop_xclips()
        wait_until(lambda: not self.read("TARGETS"), what="xclip to be gone")
        with self.subTest("once it is gone, nothing of ours is back"):
            self.assertEqual(self.read(), "")
            pasted = self.label_after("ctrl+v")
            self.assertTrue(all(v == 0 for row in pasted for v in row), "nothing pasted")
            self.assertEqual(self.read(), "")

    def test_middle_click_pastes_primary(self):
        self.offer(b"from primary", selection="primary")
        pasted = self.label_after(lambda: self.x.click_client(self.w, 30, 40, button=2))
        self.assertSameText(pasted, self.typed("from primary"))

    def test_context_menu_paste(self):
        self.offer(b"menu paste")

        def paste_from_menu():
            self.x.click_client(self.w, 60, 40, button=3)
            # The menu is an override-redirect window of the program's own.
            wait_until(lambda: len(self.x.tool(["xdotool", "search", "--onlyvisible", "--pid",
                                                str(self.p.pid), ""], check=False).split()) > 1,
                       what="the context menu")
            self.x.key("p")  # its mnemonic
        pasted = self.label_after(paste_from_menu)
        self.assertSameText(pasted, self.typed("menu paste"))

    def test_undo_and_redo(self):
        rows = [
            ("undo takes back the typing run", ["ctrl+z"], ""),
            ("redo brings it back", ["ctrl+z", "ctrl+y"], "abc"),
            ("ctrl+shift+z redoes too", ["ctrl+z", "ctrl+shift+z"], "abc"),
        ]
        for name, keys, shown in rows:
            with self.subTest(name):
                got = self.label_after(lambda: self.x.type("abc"), *keys)
                if shown:
                    self.assertSameText(got, self.typed(shown))
                else:
                    self.assertTrue(mask_is_empty(self.x.text_mask(self.w, LABEL)))


if __name__ == "__main__":
    main()
