"""The connection to the X server cut at any point: by a proxy of the test's
own between the program and Xvfb, after each request of start-up and of a
short session in turn (or after so many bytes), or by killing the server.
Every run ends with one line that names the display and exit 1, or, when
the cut never came, with the whole session done and exit 0: never a signal
(SIGSEGV in Xlib's torn-down state, SIGPIPE on a write) and never a hang."""

import collections
import concurrent.futures
import os
import queue
import re
import shutil
import struct
import subprocess
import time
import unittest

import xproto
from xproxy import XProxy
from test_settings import start_settings_manager
from xsession import BUTTON, EDIT, Program, Timeout, XSession, main, wait_until

WORKERS = max(2, min(6, os.cpu_count() or 2))
EXIT_TIMEOUT = 10.0  # far longer than any run needs: only a hang reaches it


class Run:
    """One run of the program: how it ended, and how far the session got;
    for a hang, what the program and the proxy were doing."""

    def __init__(self, code, stderr, closed, requests, cut, state="", proxy=None):
        self.code, self.stderr, self.closed, self.requests, self.cut = (code, stderr, closed,
                                                                         requests, cut)
        self.state = state
        # The program's windows, and how many requests went up to its first map.
        self.windows = proxy.windows if proxy else []
        self.mapped = proxy.mapped if proxy else None

    def fault(self, display):
        """What is wrong with the run's end, or None."""
        lines = self.stderr.splitlines()
        named = (r'^velmora: (lost the connection to|(no display: x11: )?cannot open) display "%s"$'
                 % display)
        if self.code == "hang":
            return "did not exit within %.0f s" % EXIT_TIMEOUT
        if self.code < 0:
            return "killed by signal %d" % -self.code
        if self.code == 0:
            if lines:
                return "exit 0 with output"
            if not self.closed:
                return "exit 0 before the session was done"
            return None
        if self.code != 1:
            return "exit %d" % self.code
        if len(lines) != 1 or not re.match(named, lines[0]):
            return "exit 1 without the one line naming the display"
        return None

    def kind(self):
        if self.code == 0:
            return "exit 0, session done"
        line = self.stderr.splitlines()[0] if self.stderr else ""
        return "exit %s: %s" % (self.code, re.sub(r'":\d+"', '":N"', line))


def find_window(x, proc, timeout=EXIT_TIMEOUT):
    """The program's mapped top-level, or None once the program has ended
    (or, stuck, has shown none in time: how it ends then tells)."""
    def find():
        if proc.poll() is not None:
            return "gone"
        out = x.tool(["xdotool", "search", "--onlyvisible", "--class", "^Velmora$"], check=False)
        ids = out.split()
        return int(ids[0]) if ids else None
    try:
        w = wait_until(find, timeout, what="the program's window")
    except Timeout:
        return None
    return None if w == "gone" else w


TOOL_FAILURES = (AssertionError, RuntimeError, ConnectionError, OSError,
                 subprocess.TimeoutExpired)


def close_window(x, w):
    with xproto.XConnection(x.display) as c:
        c.send_client_message(w, w, c.intern("WM_PROTOCOLS"), [c.intern("WM_DELETE_WINDOW"), 0])


def session(x, proc):
    """Types, copies (Ctrl+C and the button) and closes, as far as the
    program lasts; True when the close request was sent. The tools talk to
    the server directly, so they work whatever the proxy does."""
    w = find_window(x, proc)
    if w is None:
        return False
    try:
        x.tool(["xdotool", "windowfocus", "--sync", str(w)])
        ox, oy = x.client_origin(w)
        x.click(ox + (EDIT[0] + EDIT[2]) // 2, oy + (EDIT[1] + EDIT[3]) // 2)
        x.tool(["xdotool", "type", "--delay", "5", "abc"])
        x.key("ctrl+a", "ctrl+c")
        x.click(ox + (BUTTON[0] + BUTTON[2]) // 2, oy + (BUTTON[1] + BUTTON[3]) // 2)
    except TOOL_FAILURES:
        # Usually the window went away under the tools: the program ended.
        # On a loaded machine a tool can also just run out of time while the
        # program is fine; it is asked to close all the same, so that only a
        # program that does not answer is taken for a hang.
        if proc.poll() is not None:
            return False
    try:
        close_window(x, w)
        return True
    except TOOL_FAILURES:
        return False


def hung_state(x, proc, proxy):
    """What a program that does not exit is doing: how far the proxy got, its
    windows' state and the window manager's list, its open files and its
    threads' stacks (with gdb, when installed); read before the program is
    killed, for the failure's message."""
    lines = ["proxy: %d requests through, cut %s" % (proxy.requests, proxy.cut)]
    for w in proxy.windows:
        info = (x.tool(["xwininfo", "-id", str(w)], check=False) +
                x.tool(["xwininfo", "-tree", "-id", str(w)], check=False))
        found = re.findall(r"Map State: \w+|Parent window id: \w+", info)
        lines.append("window 0x%x: %s" % (w, ", ".join(found)))
    lines.append(x.tool(["xprop", "-root", "_NET_CLIENT_LIST"], check=False).strip())
    try:
        for fd in sorted(os.listdir("/proc/%d/fd" % proc.pid), key=int):
            lines.append("fd %s -> %s" % (fd, os.readlink("/proc/%d/fd/%s" % (proc.pid, fd))))
    except OSError as e:
        lines.append("fds: %s" % e)
    if shutil.which("gdb"):
        try:
            r = subprocess.run(["gdb", "-p", str(proc.pid), "-batch", "-nx",
                                "-ex", "thread apply all bt"], stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=60, check=False)
            lines += [l for l in r.stdout.decode(errors="replace").splitlines()
                      if l.startswith(("#", "Thread"))]
        except subprocess.TimeoutExpired:
            lines.append("gdb did not answer")
    return "\n".join(lines)


def run_through_proxy(x, drive=session, **cut):
    with XProxy(x.display, **cut) as proxy:
        proc = subprocess.Popen([Program.binary], env=x.env({"DISPLAY": proxy.display}),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        closed = drive(x, proc)
        try:
            _, err = proc.communicate(timeout=EXIT_TIMEOUT)
            code = proc.returncode
        except subprocess.TimeoutExpired:
            state = hung_state(x, proc, proxy)
            proc.kill()
            _, err = proc.communicate()
            return Run("hang", err.decode(errors="replace"), closed, proxy.requests, proxy.cut,
                       state, proxy), proxy.display
        return Run(code, err.decode(errors="replace"), closed, proxy.requests, proxy.cut,
                   proxy=proxy), proxy.display


class QuietSession(XSession):
    """An X server whose desktop settings turn the caret's blinking off, so
    that a session makes the same requests however long it takes."""

    def start(self):
        super().start()
        self.manager = xproto.XConnection(self.display)
        start_settings_manager(self.manager, {"Net/CursorBlink": 0})

    def stop(self):
        if getattr(self, "manager", None):
            self.manager.close()
        super().stop()

    def settle(self, windows):
        """Between runs under openbox. A run cut while openbox frames its
        window (the server destroys it in the middle) leaves openbox holding
        a client for a window that no longer exists. The next client the
        server gives the same ids, the next run, then has its window's map
        request taken for that client's: the window is never shown and the
        run waits for it. So once the run's windows are gone and openbox has
        caught up, an openbox that lists a window that no longer exists is
        started afresh."""
        if not self.wm:
            return

        def gone(w):
            return not self.tool(["xwininfo", "-id", str(w)], check=False).strip()
        wait_until(lambda: all(gone(w) for w in windows), EXIT_TIMEOUT,
                   what="the run's windows to go")
        probe = self.wait_for_openbox(EXIT_TIMEOUT)
        listed = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", self.tool(
            ["xprop", "-root", "_NET_CLIENT_LIST"], check=False))]
        if any(gone(w) for w in listed if w != probe):
            self.openbox.terminate()
            self.openbox.wait(5)
            self.start_openbox()


class Sweep:
    """Runs at many cut points over a few X servers at once."""

    def __init__(self, wm):
        self.wm = wm

    def __enter__(self):
        self.sessions = queue.Queue()
        self.opened = []
        try:
            for _ in range(WORKERS):
                s = QuietSession(wm=self.wm).__enter__()
                self.opened.append(s)
                self.sessions.put(s)
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        for s in self.opened:
            s.stop()

    def run(self, cuts):
        """cuts: XProxy keyword arguments for each run; yields (cut, run, display)."""
        def one(cut):
            s = self.sessions.get()
            try:
                run, display = run_through_proxy(s, **cut)
                s.settle(run.windows)
                return cut, run, display
            finally:
                self.sessions.put(s)
        with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
            yield from pool.map(one, cuts)


class CutConnection(unittest.TestCase):
    def sweep(self, wm, name, cuts):
        faults = []
        kinds = collections.Counter()
        with Sweep(wm) as sweep:
            for cut, run, display in sweep.run(cuts):
                kinds[run.kind()] += 1
                fault = run.fault(display)
                if fault:
                    faults.append("%s: %s (stderr %r)%s" % (cut, fault, run.stderr[:300],
                                                           "\n" + run.state if run.state else ""))
        print("\n%s: %d cut points" % (name, len(cuts)))
        for kind, n in kinds.most_common():
            print("  %4d  %s" % (n, kind))
        self.assertEqual(faults, [], "%d of %d runs ended badly" % (len(faults), len(cuts)))
        return kinds

    def requests_of_a_session(self, wm):
        """How many requests a whole session makes (the most of two runs)."""
        with QuietSession(wm=wm) as x:
            runs = [run_through_proxy(x)[0] for _ in range(2)]
        for r in runs:
            self.assertEqual((r.code, r.stderr, r.closed), (0, "", True), "an uncut session")
        return max(r.requests for r in runs)

    def test_cut_after_every_request(self):
        total = self.requests_of_a_session(wm=False)
        self.assertGreater(total, 50)
        # Every cut point of the session, and some past its end (the count
        # varies a little with how input and painting interleave), where no
        # cut comes and the session is done: both ways of cutting.
        points = range(0, total + total // 10 + 5)
        rows = [
            ("closed both ways", [{"cut_after_requests": n} for n in points]),
            ("the client's writes refused first",
             [{"cut_after_requests": n, "half_close": True} for n in points]),
        ]
        for name, cuts in rows:
            with self.subTest(name):
                kinds = self.sweep(False, "without a window manager, " + name, cuts)
                self.assertGreater(kinds["exit 0, session done"], 0, "the last points cut nothing")

    def test_cut_under_openbox(self):
        total = self.requests_of_a_session(wm=True)
        self.sweep(True, "under openbox, every third request",
                   [{"cut_after_requests": n} for n in range(0, total + total // 10 + 5, 3)])

    def test_cut_as_openbox_frames_the_window(self):
        # Cut just after the window's map request, openbox may be framing the
        # window when the server destroys it. Each such run is followed on
        # the same server by an uncut one, whose window gets the same id: it
        # must still be shown, and its whole session done.
        faults = []
        with QuietSession(wm=True) as x:
            mapped = run_through_proxy(x)[0].mapped
            self.assertIsNotNone(mapped, "the program maps its window")
            for cut in [{"cut_after_requests": mapped + k} for k in range(1, 7)] * 3:
                for run_cut in (cut, {}):
                    run, display = run_through_proxy(x, **run_cut)
                    x.settle(run.windows)
                    fault = run.fault(display)
                    if fault or (not run_cut and run.code != 0):
                        faults.append("%s, then %s: %s (stderr %r)%s" % (
                            cut, run_cut or "uncut", fault or "exit %s" % run.code,
                            run.stderr[:300], "\n" + run.state if run.state else ""))
        self.assertEqual(faults, [])

    def test_cut_inside_a_request(self):
        # Every byte of the connection setup and the first requests, then
        # points spread over the rest: cuts in the middle of a message.
        points = sorted(set(list(range(0, 120)) + [int(120 * 1.07 ** k) for k in range(70)]))
        self.sweep(False, "after N bytes", [{"cut_after_bytes": n} for n in points])


class ServerKilled(unittest.TestCase):
    def test_server_killed_early_in_start_up(self):
        faults = []
        kinds = collections.Counter()
        delays = [0, 0.002, 0.005, 0.01, 0.015, 0.02] * 2
        for delay in delays:
            x = XSession(wm=False)
            try:
                x.start()
                p = x.start_program()
                time.sleep(delay)
                x.kill_server()
                try:
                    code = p.wait(EXIT_TIMEOUT)
                except Timeout:
                    code = "hang"
                run = Run(code, p.stderr(), False, 0, True)
                kinds[run.kind()] += 1
                fault = run.fault(x.display)
                if fault:
                    faults.append("killed after %.3f s: %s (%r)" % (delay, fault, p.stderr()))
            finally:
                x.stop()
        print("\nserver killed 0-20 ms after start, %d runs:" % len(delays))
        for kind, n in kinds.most_common():
            print("  %4d  %s" % (n, kind))
        self.assertEqual(faults, [])


# The INCR transfer of ICCCM 2.7.2, from the owner's side.
PROPERTY_NOTIFY = 28
PROPERTY_DELETE = 1


class IncrOwner:
    """Owns CLIPBOARD and hands the text over in pieces, one each time the
    requestor deletes the last; pieces_before says how many go before
    cut() is called, after which one more is written (to make the
    requestor read and answer)."""

    def __init__(self, display, text, piece=1000):
        self.c = xproto.XConnection(display)
        self.text, self.piece = text, piece
        self.window = self.c.create_window()
        self.clipboard = self.c.intern("CLIPBOARD")
        self.incr = self.c.intern("INCR")
        self.c.set_selection_owner(self.window, self.clipboard)

    def close(self):
        try:
            self.c.close()
        except OSError:
            pass

    def serve(self, pieces_before, cut):
        request = self.c.next_event({xproto.SELECTION_REQUEST}, 10)
        if request is None:
            raise AssertionError("no SelectionRequest: the paste was not asked for")
        t, _, requestor, selection, target, prop = struct.unpack_from("<IIIIII", request, 4)
        self.c.listen(requestor, xproto.PROPERTY_CHANGE_MASK)
        self.c.change_property(requestor, prop, self.incr, 32, [len(self.text)])
        self.c.send_selection_notify(requestor, selection, target, prop, t)
        at = 0
        for n in range(pieces_before + 1):
            if not self.deleted(requestor, prop):
                raise AssertionError("the requestor stopped taking pieces after %d" % n)
            if n == pieces_before:
                cut()
            self.c.change_property(requestor, prop, target, 8,
                                   self.text[at:at + self.piece])
            at += self.piece

    def deleted(self, window, prop):
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            e = self.c.next_event({PROPERTY_NOTIFY}, deadline - time.monotonic())
            if e is None:
                return False
            w, atom = struct.unpack_from("<II", e, 4)
            if w == window and atom == prop and e[16] == PROPERTY_DELETE:
                return True
        return False


class ServerGoneDuringIncrPaste(unittest.TestCase):
    def paste(self, x, display, cut):
        """Starts the program on display, pastes a large text into its edit
        box by INCR, and calls cut after a few pieces; returns the run."""
        proc = subprocess.Popen([Program.binary], env=x.env({"DISPLAY": display}),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        try:
            w = find_window(x, proc)
            self.assertIsNotNone(w, "the window appears")
            x.tool(["xdotool", "windowfocus", "--sync", str(w)])
            ox, oy = x.client_origin(w)
            x.click(ox + (EDIT[0] + EDIT[2]) // 2, oy + (EDIT[1] + EDIT[3]) // 2)
            owner = IncrOwner(x.display, b"x" * 20000)
            try:
                x.key("ctrl+v")
                owner.serve(3, cut)
            except (ConnectionError, OSError):
                pass  # the owner's own connection went with the server
            finally:
                owner.close()
            _, err = proc.communicate(timeout=EXIT_TIMEOUT)
            return Run(proc.returncode, err.decode(errors="replace"), False, 0, True)
        finally:
            if proc.poll() is None:
                proc.kill()
            proc.communicate()

    def test_server_stops_reading_mid_transfer(self):
        # The program reads the next piece's notice, then writes its request
        # for the piece into a connection whose other end no longer reads:
        # EPIPE, not SIGPIPE, and the one line.
        with XSession(wm=False) as x, XProxy(x.display, half_close=True, linger=2.0) as proxy:
            run = self.paste(x, proxy.display, proxy.cut_now)
            self.assertIsNone(run.fault(proxy.display), run.stderr)
            self.assertEqual(run.code, 1)

    def test_server_killed_mid_transfer(self):
        kinds = collections.Counter()
        for trial in range(5):
            with self.subTest(trial=trial), XSession(wm=False) as x:
                run = self.paste(x, x.display, x.kill_server)
                kinds[run.kind()] += 1
                self.assertIsNone(run.fault(x.display), run.stderr)
                self.assertEqual(run.code, 1)
        print("\nserver killed during an INCR paste: %s" % dict(kinds))


if __name__ == "__main__":
    main()
