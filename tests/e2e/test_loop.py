"""Joining the window system's loop on X11, with a small client of it
(loop_probe): a watched stdin calls back on the window system's thread, work
posted from another thread runs there too and wakes the sleeping loop, and
waiting on both costs no wake-ups."""

import os
import select
import subprocess
import time
import unittest

from xsession import Program, XSession, main

QUIET = 1.0  # seconds of looking at the idle probe


class Loop(unittest.TestCase):
    def readline(self, p, timeout=5.0):
        # p.stdout is unbuffered (bufsize=0), so readline takes one line and
        # leaves the next in the pipe, where select can still see it.
        if not select.select([p.stdout], [], [], timeout)[0]:
            self.fail("the probe said nothing within %.1f s" % timeout)
        return p.stdout.readline().decode(errors="replace").rstrip("\n")

    def wake_ups(self, pid):
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches"):
                    return int(line.split()[1])
        raise AssertionError("no voluntary_ctxt_switches in /proc")

    def test_watched_fd_and_work_from_another_thread(self):
        with XSession(wm=False) as x:
            p = subprocess.Popen([Program.binary], env=x.env({}), stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
            try:
                self.assertEqual(self.readline(p), "ready")
                time.sleep(0.5)  # "ready" comes just before the loop starts and first sleeps
                before = self.wake_ups(p.pid)
                time.sleep(QUIET)
                self.assertEqual(self.wake_ups(p.pid) - before, 0, "asleep while nothing comes")
                for line in ("hello", "quit"):
                    p.stdin.write((line + "\n").encode())
                    p.stdin.flush()
                    self.assertEqual(self.readline(p),
                                     "read %s on the window system's thread" % line)
                    self.assertEqual(self.readline(p),
                                     "work %s on the window system's thread" % line)
                self.assertEqual(p.wait(5), 0)
                self.assertEqual(p.stderr.read().decode(errors="replace"), "")
            finally:
                if p.poll() is None:
                    p.kill()
                    p.wait(5)
                for f in (p.stdin, p.stdout, p.stderr):
                    f.close()


if __name__ == "__main__":
    main()
