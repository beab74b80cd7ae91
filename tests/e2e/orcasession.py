"""orca itself on the accessibility bus, for the screen reader's tests: it
runs with its own preferences (no speech server, so no sound device is
needed; orca still logs every utterance) and a debug log, from which the
tests read what it speaks."""

import json
import os
import re
import signal
import subprocess
import time

from xsession import StartsAndStops, Timeout, wait_until

ORCA = "/usr/bin/orca"
HERE = os.path.dirname(os.path.abspath(__file__))
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*(?:\[?\{|voice=)")


def missing():
    return [] if os.path.exists(ORCA) else [ORCA]


class Orca(StartsAndStops):
    def __init__(self, bus):
        self.bus = bus
        self.proc = None
        self.log = None
        self.mark = 0

    def start(self):
        self.mark = 0
        tmp = self.bus.x.tmp
        prefs = os.path.join(tmp, "orca-prefs")
        os.makedirs(prefs, exist_ok=True)
        # No speech server: orca speaks to nothing, and logs what it would say.
        with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
            json.dump({"general": {}, "pronunciations": {}, "keybindings": {},
                       "profiles": {"default": {"profile": ["Default", "default"],
                                                "speechServerFactory": ""}}}, f)
        # A log of its own for each start: what an orca before it said is not
        # this one's.
        self.starts = getattr(self, "starts", 0) + 1
        self.log = os.path.join(tmp, "orca-debug-%d.out" % self.starts)
        out = self.bus.x.log("orca.log")
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "orca_lines.py"), "--user-prefs", prefs,
             "--disable", "braille", "--debug-file", self.log],
            env=self.bus.env({"XDG_RUNTIME_DIR": tmp}), stdin=subprocess.DEVNULL,
            stdout=out, stderr=out, start_new_session=True)
        wait_until(self.started, 30, what="orca to start")
        self.settle()

    def started(self):
        if self.proc.poll() is not None:
            # orca refuses to start beside another orca of the same user,
            # such as another build's tests running at the same time.
            with open(os.path.join(self.bus.x.tmp, "orca.log"), errors="replace") as f:
                said = f.read().strip().splitlines()
            raise AssertionError("orca exited with %s: %s"
                                 % (self.proc.returncode, " ".join(said[-2:]) or "(nothing)"))
        return any("Screen reader on" in s for s in self.spoken(0))

    def stop(self):
        if self.proc and self.proc.poll() is None:
            # orca's own shutdown can hang on a bus that is going: no need
            # for it here, there is nothing of its to save.
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait(5)

    def pause(self):
        os.killpg(self.proc.pid, signal.SIGSTOP)

    def resume(self):
        os.killpg(self.proc.pid, signal.SIGCONT)

    def text(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def spoken(self, since=None):
        """What orca has said since the mark (or since `since`, an offset)."""
        text = self.text()[self.mark if since is None else since:]
        return [m.group(1) for line in text.splitlines() if "SPEECH OUTPUT" in line
                for m in [SPOKEN.search(line)] if m]

    def forget(self):
        """Sets the mark: what orca says from now on."""
        self.mark = len(self.text())

    def said(self, condition, timeout=20, what="orca to speak"):
        """Waits until condition holds of what orca said since the mark."""
        try:
            return wait_until(lambda: condition(self.spoken()), timeout, what=what)
        except Timeout as e:
            raise Timeout("%s; orca said %r" % (e, self.spoken())) from None

    def took(self, key, timeout=20):
        """Waits until orca has taken a key press as its command (since the mark)."""
        wait_until(lambda: "CONSUME ATSPI_KEY_PRESSED_EVENT: '%s'" % key
                   in self.text()[self.mark:], timeout, what="orca to take " + key)

    def settle(self, seconds=1.0):
        """Waits until orca has been quiet for a while."""
        end = time.monotonic() + 30
        last, quiet_since = None, time.monotonic()
        while time.monotonic() < end:
            size = len(self.text())
            if size != last:
                last, quiet_since = size, time.monotonic()
            elif time.monotonic() - quiet_since >= seconds:
                return
            time.sleep(0.05)
