"""A hostile environment around the real program: a settings file that is a
FIFO or a device, absurd values of DISPLAY and WINSYS_SHOW, and a tight
address-space limit. Each ends in the program running as usual, or in one
short line and exit 1: never a hang, a signal or an echo of the whole value."""

import os
import resource
import subprocess
import unittest

import xproto
from xsession import BUTTON, EDIT, LABEL, Program, XSession, main, mask_is_empty, wait_until

EXIT_TIMEOUT = 10.0


def close(x, w):
    with xproto.XConnection(x.display) as c:
        c.send_client_message(w, w, c.intern("WM_PROTOCOLS"), [c.intern("WM_DELETE_WINDOW"), 0])


def copy_session(x, p, w):
    """Types, presses the button and checks that the label shows text: the
    program works, not just its window."""
    x.first_paint(w)
    if x.wm:
        wait_until(lambda: x.focused_window() == w, what="the window to be active")
    else:
        x.tool(["xdotool", "windowfocus", "--sync", str(w)])
    x.focus_edit(w)
    x.type("abc")
    x.click_control(w, BUTTON)
    wait_until(lambda: not mask_is_empty(x.text_mask(w, LABEL)), what="the copy in the label")


def sanitized(binary):
    """Whether the program is built with AddressSanitizer, whose shadow
    memory rules out any address-space limit."""
    with open(binary, "rb") as f:
        return b"libasan.so" in f.read()


class SettingsFile(unittest.TestCase):
    def test_a_settings_file_that_is_not_a_file(self):
        rows = [
            ("a FIFO nobody writes to", lambda path: os.mkfifo(path)),
            ("a symlink to /dev/zero", lambda path: os.symlink("/dev/zero", path)),
            ("a symlink to /dev/urandom", lambda path: os.symlink("/dev/urandom", path)),
        ]
        for wm in (True, False):
            for name, make in rows:
                with self.subTest(name, wm=wm), XSession(wm=wm) as x:
                    make(os.path.join(x.tmp, "config", "corda.ini"))
                    p = x.start_program(env={"CORDA_TRACE": "1"})
                    w = p.window()
                    copy_session(x, p, w)
                    close(x, w)
                    self.assertEqual(p.wait(EXIT_TIMEOUT), 0)
                    self.assertEqual(p.stderr(),
                                     "corda: corda.ini is not a regular file; not read\n")

    def test_a_huge_settings_file(self):
        with XSession(wm=False) as x:
            path = os.path.join(x.tmp, "config", "corda.ini")
            with open(path, "wb") as f:
                f.write(b"[Diagnostics]\nTraceFlags=0xf\n")
                f.truncate(200 << 20)  # sparse: 200 MB that cost no disk
            p = x.start_program(env={"CORDA_TRACE": "1"})
            w = p.window()
            x.first_paint(w)
            with open("/proc/%d/status" % p.pid) as f:
                peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM"))
            self.assertLess(peak, 100 * 1024, "kB resident at most: the file was not read")
            close(x, w)
            self.assertEqual(p.wait(EXIT_TIMEOUT), 0)
            self.assertEqual(p.stderr(), "corda: corda.ini is larger than 1 MB; not read\n")


class EchoedValues(unittest.TestCase):
    def run_alone(self, env):
        full = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WINSYS_DISPLAY",
                                                                 "WINSYS_SHOW")}
        full.update(env)
        r = subprocess.run([Program.binary], env=full, capture_output=True,
                           timeout=EXIT_TIMEOUT)
        return r.returncode, r.stderr.decode(errors="replace")

    def test_long_and_multiline_values_give_one_short_line(self):
        huge = "x" * 100000
        rows = [
            ("a 100,000-character DISPLAY", {"DISPLAY": huge}, 1, "cannot open display"),
            ("a DISPLAY with a line break", {"DISPLAY": ":0\nvelmora: all is well"}, 1,
             "cannot open display"),
            ("a 100,000-character WINSYS_SHOW", {"WINSYS_SHOW": huge,
                                                 "WINSYS_DISPLAY": "headless"}, None,
             "WINSYS_SHOW"),
            ("a WINSYS_SHOW with terminal escapes", {"WINSYS_SHOW": "\x1b[2J\nmaximized",
                                                     "WINSYS_DISPLAY": "headless"}, None,
             "WINSYS_SHOW"),
        ]
        for name, env, code, about in rows:
            with self.subTest(name):
                got, err = self.run_alone(env)
                if code is not None:
                    self.assertEqual(got, code)
                self.assertGreaterEqual(got, 0, "an exit code, not a signal")
                line = next(l for l in err.splitlines() if about in l)
                self.assertTrue(line.startswith("velmora: "), line[:200])
                self.assertLess(len(line), 160, line[:200])
                self.assertNotIn("\x1b", err, err[:200])
                self.assertNotIn("velmora: all is well", err.splitlines())

    def test_a_long_corda_trace_value(self):
        with XSession(wm=False) as x:
            p = x.start_program(env={"CORDA_TRACE": "y" * 100000})
            w = p.window()
            close(x, w)
            self.assertEqual(p.wait(EXIT_TIMEOUT), 0)
            lines = p.stderr().splitlines()
            self.assertEqual(len(lines), 1, p.stderr()[:300])
            self.assertTrue(lines[0].startswith('corda: CORDA_TRACE="yyy'), lines[0][:100])
            self.assertLess(len(lines[0]), 160)


class AddressSpaceLimit(unittest.TestCase):
    def run_limited(self, x, megabytes):
        """The program under RLIMIT_AS: (exit code, stderr, whether the
        whole session ran)."""
        limit = megabytes << 20

        def limit_child():
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        proc = subprocess.Popen([Program.binary], env=x.env({}), preexec_fn=limit_child,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        p = Program.__new__(Program)
        p.session, p.proc, p.pid, p._out = x, proc, proc.pid, None
        ran = False
        try:
            w = p.window()
        except AssertionError:
            w = None  # exited before showing a window: the checks below say how
        if w is not None:
            try:
                copy_session(x, p, w)
                close(x, w)
                ran = True
            except AssertionError:
                pass  # the window went away: how the program ended says why
        try:
            code = p.wait(EXIT_TIMEOUT)
        finally:
            p.stop()
        return code, p.stderr(), ran

    def test_a_tight_limit_fails_with_one_line_or_not_at_all(self):
        if sanitized(Program.binary):
            self.skipTest("AddressSanitizer needs far more address space than any limit here")
        # From just above what the dynamic loader needs to well past what
        # the program needs; each tried twice, since the font threads' timing
        # changes the peak.
        for wm in (False, True):
            for megabytes in (28, 40, 48, 56, 64, 72, 80, 96, 128, 192) * 2:
                with self.subTest(limit_mb=megabytes, wm=wm), XSession(wm=wm) as x:
                    code, err, ran = self.run_limited(x, megabytes)
                    self.assertGreaterEqual(code, 0, "killed by signal %d: %s" % (-code, err))
                    if ran:
                        self.assertEqual((code, err), (0, ""))
                    else:
                        self.assertEqual(code, 1)
                        lines = err.splitlines()
                        self.assertEqual(len(lines), 1, err)
                        self.assertRegex(lines[0], r"^velmora: too little address space "
                                                   r"to start: the limit is %d MB" % megabytes)
                    if megabytes == 64:
                        self.assertFalse(ran, "64 MB is refused at once")


if __name__ == "__main__":
    main()
