"""An input method server that dies in the middle of composing: what it was
composing disappears from the edit box, and typing goes on through the
built-in method. The server is uim-xim with its Vietnamese (VIQR) engine,
where a vowel waits as preedit for the marks that may follow it."""

import os
import re
import shutil
import signal
import subprocess
import unittest

from xsession import (BUTTON, EDIT, LABEL, XSession, coverage_difference, main, mask_is_empty,
                      wait_until)

# uim-xim serves no one when it runs in C.UTF-8: it is given a full UTF-8
# locale of its own, compiled into the session's directory.
SERVER_LOCALE = "en_US.UTF-8"


def dark_columns(mask):
    """How many columns hold anything dark: the caret alone holds one or two."""
    return sum(1 for x in range(len(mask[0])) if any(row[x] for row in mask)) if mask else 0


# uim starts only the input methods it lists as installed; the engine's file
# alone (uim-data ships it) composes nothing.
UIM_MODULES = "/var/lib/uim/installed-modules.scm"


def viqr_registered():
    try:
        with open(UIM_MODULES) as f:
            text = f.read()
    except OSError:
        return False
    return re.search(r"installed-im-list '\([^)]*\bviqr\b", text) is not None


class ServerDeath(unittest.TestCase):
    def setUp(self):
        if not shutil.which("uim-xim") or not shutil.which("localedef"):
            self.skipTest("uim-xim or localedef is not installed")
        # scripts/test installs uim-viqr: without it uim-xim runs, composes
        # nothing, and the test could only time out.
        self.assertTrue(viqr_registered(),
                        "uim has no VIQR input method registered in %s (install uim-viqr)"
                        % UIM_MODULES)

    def test_preedit_goes_and_typing_goes_on(self):
        with XSession(wm=True) as x:
            locales = os.path.join(x.tmp, "locales")
            os.makedirs(locales)
            r = subprocess.run(["localedef", "-i", "en_US", "-f", "UTF-8",
                                os.path.join(locales, SERVER_LOCALE)], capture_output=True,
                               timeout=60)
            if not os.path.isdir(os.path.join(locales, SERVER_LOCALE)):
                self.skipTest("no en_US locale to build: %s" % r.stderr.decode(errors="replace"))
            server = subprocess.Popen(
                ["uim-xim", "--engine=viqr"],
                env=x.env({"LC_ALL": SERVER_LOCALE, "LOCPATH": locales, "LANG": SERVER_LOCALE}),
                stdin=subprocess.DEVNULL, stdout=x.log("uim-xim.log"),
                stderr=subprocess.STDOUT, start_new_session=True)
            try:
                self.check(x, server)
            finally:
                if server.poll() is None:
                    server.kill()
                server.wait(5)

    def check(self, x, server):
        wait_until(lambda: "@server=uim" in x.tool(["xprop", "-root", "XIM_SERVERS"],
                                                   check=False),
                   15, what="uim-xim to announce itself")
        p = x.start_program(env={"XMODIFIERS": "@im=uim"})
        w = p.window()
        plain_button = x.first_paint(w)
        x.focus_edit(w)
        # The engine's on key, then a vowel: shown as preedit, not yet typed.
        x.key("shift+space", "a")
        wait_until(lambda: dark_columns(x.text_mask(w, EDIT)) >= 4, 10, what="the preedit")
        self.assertIsNone(server.poll(), "uim-xim still runs")
        server.send_signal(signal.SIGKILL)
        server.wait(5)
        # Only the caret is left (or not even that, when it blinks).
        wait_until(lambda: dark_columns(x.text_mask(w, EDIT)) <= 2, 10,
                   what="the preedit to disappear with the server")
        self.assertTrue(p.running(), "the program outlives the server")
        x.type("bc")
        x.press_button(w, plain_button)
        label = x.text_mask(w, LABEL)
        self.assertFalse(mask_is_empty(label), "typed after the server died, and copied")
        after_death = x.text_coverage(w, LABEL)
        # The same text typed again: the preedit's vowel was never committed.
        x.focus_edit(w)
        x.key("End", "BackSpace", "BackSpace", "BackSpace", "BackSpace")
        plain_button = x.text_mask(w, BUTTON)
        x.type("bc")
        x.press_button(w, plain_button)
        self.assertLessEqual(coverage_difference(after_death, x.text_coverage(w, LABEL)), 0.04)
        p.stop()


if __name__ == "__main__":
    main()
