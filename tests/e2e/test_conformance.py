"""The conformance table (tests/conformance/conformance_cases.cpp) end to end:
each case run by winsys-conformance on Xvfb under openbox, its answers
checked against the table's, and the window manager's view (WM_STATE,
_NET_WM_STATE, xwininfo, the focus, the selections as xclip reads them)
checked against the answers. tests/unit/conformance_test.cpp asks the
headless display the same questions.

The program stops itself (SIGSTOP) after each step and before each step that
someone else does; this test looks or acts, then continues it (SIGCONT).
After a copy it keeps running instead, serving the selection, until Escape."""

import os
import select
import signal
import subprocess
import unittest
import urllib.parse

import xproto
from xsession import Program, Timeout, XSession, main, wait_until

MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}


def words(line):
    """'a=1 b=2' as {'a': '1', 'b': '2'}."""
    out = {}
    for w in line.split(" "):
        if w:
            key, _, value = w.partition("=")
            out[key] = value
    return out


def rect(text):
    return tuple(int(v) for v in text.split(","))


class Lines:
    """A child's output, line by line, each within a timeout."""

    def __init__(self, pipe):
        self.fd = pipe.fileno()
        self.buffer = b""

    def next(self, timeout=15.0):
        while b"\n" not in self.buffer:
            if not select.select([self.fd], [], [], timeout)[0]:
                raise Timeout("no line from the program within %.0f s" % timeout)
            chunk = os.read(self.fd, 1 << 16)
            if not chunk:
                raise AssertionError("the program ended its output: " + self.buffer.decode())
            self.buffer += chunk
        line, _, self.buffer = self.buffer.partition(b"\n")
        return line.decode()


class Conformance(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = cls.enterClassContext(XSession(wm=True))
        out = subprocess.run([Program.binary, "--list"], capture_output=True, check=True)
        cls.names = out.stdout.decode().split()

    def setUp(self):
        self.helpers = []

    def tearDown(self):
        self.stop_helpers()

    def stop_helpers(self):
        for h in self.helpers:
            if h.poll() is None:
                h.kill()
                h.wait(5)
        self.helpers = []

    def test_every_case(self):
        self.assertTrue(self.names)
        for name in self.names:
            with self.subTest(name):
                self.run_case(name)

    # Running a case.

    def run_case(self, name):
        p = subprocess.Popen([Program.binary, "--pause", name], env=self.x.env({}),
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        lines = Lines(p.stdout)
        self.window = None
        try:
            self.assertEqual(lines.next(), "case " + name)
            while True:
                line = lines.next()
                if line.startswith("end "):
                    break
                self.assertTrue(line.startswith("step "), line)
                step, action, args = line.split(" ")[1], line.split(" ")[2], line.split(" ")[3:]
                if action.startswith("user_") or action == "foreign":
                    self.stopped(p)
                    self.act(action, args)
                    os.kill(p.pid, signal.SIGCONT)
                got, want = lines.next(), lines.next()
                self.assertTrue(got.startswith("got ") and want.startswith("want "))
                got, want = words(got[4:]), words(want[5:])
                with self.subTest(step=step, action=" ".join([action] + args)[:80]):
                    self.assertEqual({k: got.get(k) for k in want}, want)
                    if action == "copy":
                        self.check_copied(args)
                    else:
                        self.stopped(p)
                        self.check_window_manager(p, got, want)
                if action == "copy":
                    self.x.key("Escape")
                else:
                    os.kill(p.pid, signal.SIGCONT)
            self.assertEqual(p.wait(10), 0, p.stderr.read().decode(errors="replace"))
            if self.window is not None:
                # Gone from openbox's list once the program has ended.
                wait_until(lambda: hex(self.window) not in self.x.tool(
                    ["xprop", "-root", "_NET_CLIENT_LIST"], check=False),
                    what="the window to leave _NET_CLIENT_LIST")
        finally:
            if p.poll() is None:
                p.kill()  # stopped or not
                p.wait(5)
            p.stdout.close()
            p.stderr.close()
            # Whatever owned a selection for this case goes with it.
            self.stop_helpers()

    def stopped(self, p):
        """Waits for the program to stop itself, where it waits for us."""
        def state():
            if p.poll() is not None:
                raise AssertionError("the program exited: " + p.stderr.read().decode())
            with open("/proc/%d/stat" % p.pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0] in ("T", "t")
        wait_until(state, 10, what="the program to stop")

    def main_window(self, p):
        if self.window is None:
            out = self.x.tool(["xdotool", "search", "--name", "^Conformance$"], check=False)
            ids = [int(w) for w in out.split()
                   if self.x.prop_text(int(w), "_NET_WM_PID") == str(p.pid)]
            self.assertEqual(len(ids), 1, "one window of the program's")
            self.window = ids[0]
        return self.window

    def popup_window(self, p):
        out = self.x.tool(["xdotool", "search", "--name", "^Conformance popup$"], check=False)
        ids = [int(w) for w in out.split()
               if self.x.prop_text(int(w), "_NET_WM_PID") == str(p.pid)
               and self.x.wininfo(int(w))["map_state"] == "IsViewable"]
        self.assertEqual(len(ids), 1, "one popup shown")
        return ids[0]

    # What someone else does.

    def act(self, action, args):
        w = self.window
        if action == "foreign":
            self.offer(args[0], urllib.parse.unquote_to_bytes(args[1]))
        elif action == "user_minimize":
            self.x.tool(["xdotool", "windowminimize", str(w)])
        elif action == "user_maximize":
            self.x.tool(["wmctrl", "-i", "-r", str(w), "-b", "add,maximized_vert,maximized_horz"])
        elif action == "user_activate":
            self.x.tool(["xdotool", "windowactivate", str(w)])
        elif action == "user_close":
            self.x.tool(["wmctrl", "-i", "-c", str(w)])
        else:
            self.fail("unknown action " + action)

    def offer(self, selection, data):
        """xclip takes the selection with data, from whoever had it."""
        path = os.path.join(self.x.tmp, "offer-%d" % len(self.helpers))
        with open(path, "wb") as f:
            f.write(data)
        with xproto.XConnection(self.x.display) as c:
            atom = c.intern(selection.upper())
            before = c.selection_owner(atom)
            self.helpers.append(subprocess.Popen(
                ["xclip", "-i", "-quiet", "-selection", selection, path], env=self.x.env({}),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_until(lambda: c.selection_owner(atom) not in (0, before),
                       what="xclip to own the selection")

    # What the window manager and other programs see.

    def check_copied(self, args):
        selection, text = args[0], urllib.parse.unquote_to_bytes(args[1])
        r = subprocess.run(["xclip", "-o", "-selection", selection, "-t", "UTF8_STRING"],
                           env=self.x.env({}), capture_output=True, timeout=10)
        self.assertEqual(r.stdout, text, "what another program reads of the selection")

    def check_window_manager(self, p, got, want):
        x = self.x
        if want.get("window") == "gone":
            return  # the program has not flushed its last requests yet; see run_case
        w = self.main_window(p)
        visible, iconic = got["visible"] == "1", got["iconic"] == "1"
        info = x.wininfo(w)
        wm_state = x.prop(w, "WM_STATE") or "Withdrawn"
        net_state = set(x.prop_list(w, "_NET_WM_STATE"))
        if not visible:
            self.assertEqual(info["map_state"], "IsUnMapped")
            self.assertIn("Withdrawn", wm_state)
        elif iconic:
            self.assertIn("Iconic", wm_state)
            self.assertIn("_NET_WM_STATE_HIDDEN", net_state)
        else:
            self.assertIn("Normal", wm_state)
            self.assertEqual(info["map_state"], "IsViewable")
            self.assertEqual(MAXIMIZED <= net_state, got["zoomed"] == "1", net_state)
            # The content is where openbox put the window, inside its frame,
            # and the frame is the outer rectangle.
            self.assertEqual(x.client_rect(w), rect(got["content"]))
            self.assertEqual(x.parent_rect(w), rect(got["outer"]))
            self.assertEqual(x.outer_rect(w), rect(got["outer"]))
        self.assertEqual(x.focused_window() == w, got["active"] == "1", "the focus")
        if "popup" in want:
            i = x.wininfo(self.popup_window(p))
            self.assertEqual((i["x"], i["y"], i["x"] + i["width"], i["y"] + i["height"]),
                             rect(want["popup"]))


if __name__ == "__main__":
    main()
