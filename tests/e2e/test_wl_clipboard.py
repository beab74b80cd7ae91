"""The clipboard and the primary selection on Wayland, both ways, against
wl-clipboard as the other client: a copy from the edit box read by
wl-paste, text offered by wl-copy pasted with Ctrl+V and the middle button,
invalid UTF-8 and a huge offer handled as on X11. An owner that offers its
text under many types (wl_offer, ours: wl-copy offers one type and its text
aliases) is pasted from whatever the number of types and wherever the text
type stands among them.
What a paste put into the edit box is read back by copying it to the label
and comparing with the same text typed by keys."""

import os
import select
import subprocess

from wlsession import WlProgramTestCase, main
from xsession import EDIT, LABEL, coverage_difference, mask_columns, mask_is_empty, wait_until

SAME_TEXT = 0.04
UTF8 = "text/plain;charset=utf-8"
# The text types in the order a paste prefers them.
TEXT_TYPES = [UTF8, "UTF8_STRING", "text/plain", "STRING", "TEXT"]


class Clipboard(WlProgramTestCase):
    scale = 1

    def read(self, primary=False):
        r = subprocess.run(["wl-paste", "--no-newline"] + (["--primary"] if primary else []),
                           env=self.s.env({}), capture_output=True, timeout=10)
        return r.stdout.decode(errors="replace") if r.returncode == 0 else None

    def setUp(self):
        super().setUp()
        self.copies = []

    def tearDown(self):
        for c in self.copies:
            if c.poll() is None:
                c.kill()
                c.wait(5)
            for pipe in (c.stdin, c.stdout):
                if pipe:
                    pipe.close()
        super().tearDown()

    def offer(self, text, primary=False):
        """wl-copy owns the selection until another client takes it."""
        self.copies.append(self.s.start_helper(
            ["wl-copy", "--foreground"] + (["--primary"] if primary else []) + ["--", text]))
        wait_until(lambda: self.read(primary) == text, what="wl-copy to own the selection")

    def offer_bytes(self, data):
        """wl-copy offers the bytes as UTF-8 text, whatever they are."""
        path = os.path.join(self.s.tmp, "offer-%d" % len(self.copies))
        with open(path, "wb") as f:
            f.write(data)
        with open(path, "rb") as f:
            self.copies.append(subprocess.Popen(
                ["wl-copy", "--foreground", "--type", "text/plain;charset=utf-8"],
                env=self.s.env({}), stdin=f, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL))
        wait_until(lambda: "text/plain;charset=utf-8" in self.s.tool(
            ["wl-paste", "--list-types"], check=False), what="wl-copy to own the clipboard")

    def offer_many(self, text, fillers, types, primary=False, filler_bytes=32):
        """wl_offer owns the selection with the text under fillers made-up
        types of filler_bytes each, then under the types given. Its window
        takes the keyboard for a moment; the selection is set once the
        program's window is active again (with the focus on the frame)."""
        owner = subprocess.Popen(
            [self.s.offer_helper] + (["--primary"] if primary else []) +
            ["--fillers", str(fillers), "--filler-bytes", str(filler_bytes), text] + types,
            env=self.s.env({}), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL)
        self.copies.append(owner)
        self.assertEqual(self.line_from(owner), "serial")
        self.s.activate(self.p.pid)
        owner.stdin.write(b"offer\n")
        owner.stdin.flush()
        self.assertEqual(self.line_from(owner, 60), "ready")
        return owner

    def line_from(self, helper, timeout=10):
        if not select.select([helper.stdout], [], [], timeout)[0]:
            raise AssertionError("no line from the helper in %d s" % timeout)
        return helper.stdout.readline().decode(errors="replace").strip()

    def test_paste_from_an_owner_with_many_types(self):
        # name, made-up types before, their size in bytes, the types after,
        # the primary selection, the type the paste must ask for. sway 1.7
        # (libwayland 1.21) writes an offer's types to a client in one burst
        # and drops any client, wl-paste too, whose socket fills meanwhile:
        # some 200 KB, 4,000 types of these names. Beyond that only
        # wayland_offer_types_test can go (10,000 and 100,000 types).
        rows = [
            ("100 types, the text last", 100, 32, [UTF8], False, UTF8),
            ("3,000 types, the text last", 3000, 32, [UTF8], False, UTF8),
            ("the preferred text type wherever it stands", 200, 32,
             TEXT_TYPES[:0:-1] + [UTF8], False, UTF8),
            ("the next best when the best is not offered", 50, 32,
             ["TEXT", "STRING", "UTF8_STRING", "text/plain"], False, "UTF8_STRING"),
            ("names as long as a message carries", 30, 4000, ["text/plain"], False,
             "text/plain"),
            ("primary, 3,000 types, the text last", 3000, 32, [UTF8], True, UTF8),
        ]
        for name, fillers, size, types, primary, wanted in rows:
            with self.subTest(name):
                text = "many %d %s" % (fillers, "p" if primary else "c")
                self.clear_edit()
                owner = self.offer_many(text, fillers, types, primary, size)
                if primary:
                    self.s.click_client(self.v, 30, 40, button="middle")
                else:
                    self.s.focus_edit(self.v)
                    self.s.key("ctrl+v")
                self.assertEqual(self.line_from(owner), "sent " + wanted)
                # Wider than the caret alone: the text has come.
                wait_until(lambda: (lambda c: c and c[1] - c[0] > 10)(
                    mask_columns(self.s.text_mask(self.v, EDIT))), what="the pasted text")
                pasted = self.label_after(clear=False)
                self.assertSameText(pasted, self.typed(text))
                owner.kill()
                owner.wait(5)

    def peak_memory_mb(self):
        with open("/proc/%d/status" % self.p.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        raise AssertionError("no VmHWM in /proc")

    def clear_edit(self):
        self.s.focus_edit(self.v)
        self.s.key("ctrl+a", "BackSpace")

    def label_after(self, *steps, clear=True):
        """Clears the edit box, does the steps (key combinations, or
        callables), copies the edit box to the label and returns its pixels."""
        if clear:
            self.clear_edit()
        for step in steps:
            step() if callable(step) else self.s.key(step)
        # A paste arrives through a pipe from the other client, a moment later.
        wait_until(lambda: not mask_is_empty(self.s.text_mask(self.v, EDIT)),
                   what="the text in the edit box")
        self.s.press_button(self.v, self.plain_button)
        return self.s.text_coverage(self.v, LABEL)

    def typed(self, text):
        return self.label_after(lambda: self.s.type(text))

    def assertSameText(self, a, b, msg=None):
        self.assertLessEqual(coverage_difference(a, b), SAME_TEXT, msg)

    def test_copy_out(self):
        text = "copied out 42"
        self.clear_edit()
        self.s.type(text)
        self.s.key("ctrl+a", "ctrl+c")
        wait_until(lambda: self.read() == text, what="the copy on the clipboard")
        with self.subTest("the selection is the primary selection"):
            wait_until(lambda: self.read(primary=True) == text, what="the primary selection")
        with self.subTest("offered as text"):
            types = self.s.tool(["wl-paste", "--list-types"]).split()
            self.assertIn("text/plain;charset=utf-8", types)

    def test_paste_in(self):
        rows = [
            ("clipboard, Ctrl+V", False, "pasted in", lambda: self.s.key("ctrl+v")),
            ("primary, middle button", True, "from primary",
             lambda: self.s.click_client(self.v, 30, 40, button="middle")),
        ]
        for name, primary, text, paste in rows:
            with self.subTest(name):
                # Emptied first: selecting old text would make it the primary selection.
                self.clear_edit()
                self.offer(text, primary)
                pasted = self.label_after(paste, clear=False)
                self.assertFalse(all(v == 0 for row in pasted for v in row), "something pasted")
                self.assertSameText(pasted, self.typed(text))

    def test_context_menu_paste(self):
        self.clear_edit()
        self.offer("menu paste")
        at = (60, 40)  # in the edit box, client coordinates

        def paste_from_menu():
            ox, oy = self.s.client_origin(self.v)
            # The menu is a popup below and right of the click.
            below = tuple(self.s.px(c) for c in (ox + at[0], oy + at[1] + 5, ox + at[0] + 80,
                                                 oy + at[1] + 100))
            before = self.s.screenshot().region(*below)
            self.s.click_client(self.v, *at, button="right")
            wait_until(lambda: self.s.screenshot().region(*below) != before,
                       what="the context menu drawn")
            self.s.key("p")  # its mnemonic
        pasted = self.label_after(paste_from_menu, clear=False)
        self.assertSameText(pasted, self.typed("menu paste"))

    def test_invalid_utf8_becomes_replacement_characters(self):
        self.clear_edit()
        self.offer_bytes(b"ab\xffcd")
        pasted = self.label_after("ctrl+v", clear=False)
        # What U+FFFD looks like pasted: a US keyboard cannot type it.
        for c in self.copies:
            c.kill()
            c.wait(5)
        self.offer("ab\ufffdcd")
        self.assertSameText(pasted, self.label_after("ctrl+v"))

    def test_a_huge_paste_reads_only_what_the_box_can_use(self):
        hwm_before = self.peak_memory_mb()
        self.clear_edit()
        self.offer_bytes(b"0123456789" * (10 << 20))
        self.s.key("ctrl+v")
        inner_width = EDIT[2] - EDIT[0] - 4
        wait_until(lambda: (mask_columns(self.s.text_mask(self.v, EDIT)) or (0, 0))[1]
                   > inner_width - 20, timeout=30, what="the paste")
        # The program answers the button, and the box holds what it shows.
        self.s.press_button(self.v, self.plain_button)
        self.assertSameText(self.s.text_coverage(self.v, LABEL),
                            self.s.text_coverage(self.v, EDIT))
        # Reading all of it would cost at least the 100 MB.
        self.assertLess(self.peak_memory_mb() - hwm_before, 25)
        self.offer("after")
        self.assertSameText(self.label_after("ctrl+v"), self.typed("after"))

    def test_paste_of_text_beyond_ascii(self):
        text = "Gr\u00fc\u00dfe \u2713"
        self.offer(text)
        self.label_after("ctrl+v")
        # wl-copy gone, the same text copied out again reads back as it went in.
        for c in self.copies:
            c.kill()
            c.wait(5)
        wait_until(lambda: self.read() != text, what="wl-copy's offer to go")
        self.s.focus_edit(self.v)
        self.s.key("ctrl+a", "ctrl+c")
        wait_until(lambda: self.read() == text, what="the paste copied back")


if __name__ == "__main__":
    main()
