"""A compositor that does not answer. One that accepts the connection and
never writes fails the display within its deadline, with one line, and the
display table then goes on to X11 when DISPLAY names a working server (Xvfb).
One that stops answering after the first round trip, while the program waits
for the configure its window needs (a proxy in front of sway that drops what
sway says from then on), ends the program with one line. One that is merely
quiet, stopped (SIGSTOP) under a window that is up, costs nothing: the
program waits for nothing then, and goes on when the compositor does."""

import os
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import unittest

from wlsession import WlSession, main
from xsession import Program, XSession

# The display's patience with the compositor (WaylandDisplay::answer_patience)
# and what the tests allow for it, generously.
PATIENCE_S = 5
EXIT_TIMEOUT = 60


class SilentCompositor:
    """A Unix socket whose server accepts every connection and never writes."""

    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="velmora-silent-")
        self.path = os.path.join(self.tmp, "silent")
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(8)
        self.clients = []
        self.thread = threading.Thread(target=self.accept, daemon=True)
        self.thread.start()

    def accept(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            self.clients.append(conn)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.server.close()
        for c in self.clients:
            c.close()
        os.unlink(self.path)
        os.rmdir(self.tmp)


class MuteAfterFirstAnswer:
    """A proxy between the program and sway that passes everything on until
    sway has answered the program's first wl_display.sync, then keeps passing
    the program's requests to sway but drops all that sway sends back."""

    def __init__(self, compositor_path, folder):
        self.compositor_path = compositor_path
        self.path = os.path.join(folder, "mute")
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(1)
        self.callback = None  # the id of the first sync's wl_callback
        self.muted = threading.Event()
        self.threads = []
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        try:
            client, _ = self.server.accept()
        except OSError:
            return
        upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        upstream.connect(self.compositor_path)
        self.sockets = (client, upstream)
        for target in (self.requests, self.events):
            t = threading.Thread(target=target, args=(client, upstream), daemon=True)
            t.start()
            self.threads.append(t)

    @staticmethod
    def messages(sock):
        """(bytes of one whole message, its fds) as they come; ends at EOF."""
        pending, fds = b"", []
        while True:
            try:
                data, new_fds, _, _ = socket.recv_fds(sock, 65536, 28)
            except OSError:
                return
            if not data:
                return
            pending += data
            fds += new_fds
            while len(pending) >= 8:
                size = struct.unpack("=II", pending[:8])[1] >> 16
                if size < 8 or len(pending) < size:
                    break
                # fds travel with the first message that comes after them.
                yield pending[:size], fds
                pending, fds = pending[size:], []

    def requests(self, client, upstream):
        for message, fds in self.messages(client):
            sender, opcode = struct.unpack("=II", message[:8])
            if self.callback is None and sender == 1 and (opcode & 0xFFFF) == 0:
                self.callback = struct.unpack("=I", message[8:12])[0]
            try:
                socket.send_fds(upstream, [message], fds) if fds else upstream.sendall(message)
            except OSError:
                return
            for fd in fds:
                os.close(fd)

    def events(self, client, upstream):
        for message, fds in self.messages(upstream):
            if not self.muted.is_set():
                try:
                    socket.send_fds(client, [message], fds) if fds else client.sendall(message)
                except OSError:
                    return
                sender, opcode = struct.unpack("=II", message[:8])
                if sender == self.callback and (opcode & 0xFFFF) == 0:
                    self.muted.set()
            for fd in fds:
                os.close(fd)

    def close(self):
        self.server.close()
        for s in getattr(self, "sockets", ()):
            s.close()


def run(env, timeout=EXIT_TIMEOUT):
    """The program in env until it exits: its exit code and stderr."""
    r = subprocess.run([Program.binary], env=env, capture_output=True, timeout=timeout,
                       stdin=subprocess.DEVNULL)
    return r.returncode, r.stderr.decode(errors="replace")


def alone(extra):
    """The test's environment without any display of its own, changed."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WINSYS_DISPLAY", "XDG_RUNTIME_DIR",
                        "WAYLAND_SOCKET")}
    env.update(extra)
    return env


class Silent(unittest.TestCase):
    def test_a_compositor_that_never_answers(self):
        with SilentCompositor() as silent:
            quoted = '"%s"' % silent.path
            rows = [
                ("nothing else to try", {}, "velmora: no display: wayland: "),
                ("wayland named", {"WINSYS_DISPLAY": "wayland"},
                 "velmora: no display: wayland: "),
            ]
            for name, extra, start in rows:
                with self.subTest(name):
                    code, err = run(alone(dict(extra, WAYLAND_DISPLAY=silent.path)))
                    self.assertEqual(code, 1, err)
                    lines = err.splitlines()
                    self.assertEqual(len(lines), 1, err)
                    self.assertTrue(lines[0].startswith(start), err)
                    self.assertIn("cannot talk to compositor %s: no answer within %d s"
                                  % (quoted, PATIENCE_S), lines[0])
                    self.assertLess(len(lines[0]), 200, err)

    def test_falls_back_to_x11_when_display_works(self):
        with SilentCompositor() as silent, XSession(wm=False) as x:
            p = x.start_program(env={"WAYLAND_DISPLAY": silent.path})
            # The window on Xvfb, once the Wayland display has given up.
            p.window(timeout=EXIT_TIMEOUT)
            self.assertTrue(p.running(), p.stderr())
            p.stop()
            self.assertEqual(p.stderr(), "", "a display that opens says nothing of the one that did not")


class StopsAnswering(unittest.TestCase):
    def test_no_configure_after_the_first_round_trip(self):
        with WlSession("sway") as s:
            proxy = MuteAfterFirstAnswer(os.path.join(s.runtime, s.socket), s.tmp)
            try:
                code, err = run(s.env({"WAYLAND_DISPLAY": proxy.path}))
            finally:
                proxy.close()
            self.assertTrue(proxy.muted.is_set(), "the first round trip was answered")
            self.assertEqual(code, 1, err)
            lines = err.splitlines()
            self.assertEqual(len(lines), 1, err)
            self.assertEqual(lines[0], 'velmora: compositor "%s" stopped answering: '
                             "no configure within %d s" % (proxy.path, PATIENCE_S))

    def test_a_stopped_compositor_under_a_window_that_is_up(self):
        with WlSession("sway") as s:
            p = s.start_program()
            v = s.program_view(p)
            plain_button = s.first_paint(v)
            os.killpg(s.server.pid, signal.SIGSTOP)
            try:
                time.sleep(PATIENCE_S + 2)
                self.assertTrue(p.running(), p.stderr())
                before = p.wake_ups()
                time.sleep(1.0)
                self.assertEqual(p.wake_ups() - before, 0, "asleep while the compositor is")
            finally:
                os.killpg(s.server.pid, signal.SIGCONT)
            s.press_button(v, plain_button)
            s.swaymsg("[pid=%d] kill" % p.pid)
            self.assertEqual(p.wait(10.0), 0, p.stderr())
            self.assertEqual(p.stderr(), "")


if __name__ == "__main__":
    main()
