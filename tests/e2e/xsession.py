"""The pieces every end-to-end test shares: a private X server (Xvfb on a
free display, found with -displayfd) with an optional window manager
(openbox with a pinned configuration), the real program started in a pinned
environment (DejaVu fonts only, an empty home, no input method, C.UTF-8),
the X tools that drive and inspect it, and screenshots read as pixels.

Everything waits with a timeout, and everything started is stopped."""

import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
FONTS_CONF = os.path.join(REPO, "tests", "fonts.conf")
OPENBOX_RC = os.path.join(HERE, "openbox-rc.xml")
SCREEN = (1024, 768)
NEEDED_TOOLS = ["Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "wmctrl", "import", "xclip",
                "xmessage", "xmodmap"]

# The layout the program promises, in client coordinates: left, top, right, bottom.
EDIT = (25, 25, 250, 55)
LABEL = (25, 60, 250, 90)
BUTTON = (25, 95, 150, 135)
FRAME = (25, 25, 310, 255)
CLIENT_EDGE = 2  # the sunken edge the window system draws inside the X window

# Environment variables that would let the machine's or the user's settings in.
SCRUBBED = ["LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE", "XMODIFIERS", "GTK_IM_MODULE", "QT_IM_MODULE",
            "DESKTOP_STARTUP_ID", "WINSYS_SHOW", "WINSYS_DISPLAY", "CORDA_TRACE",
            "XCURSOR_THEME", "XCURSOR_SIZE", "XAUTHORITY", "XDG_CONFIG_DIRS",
            "XDG_DATA_DIRS", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY"]


class Timeout(AssertionError):
    pass


def end_process(proc):
    """Asks a process to end, and kills it if it has not within 5 s."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(5)


def wait_until(condition, timeout=5.0, interval=0.05, what="condition"):
    """Calls condition until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Timeout("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def missing_tools():
    return [t for t in NEEDED_TOOLS if shutil.which(t) is None]


def main():
    """Runs the calling script's tests; the program is the first argument,
    unittest's options may follow. Exits 77 (ctest's skip code) when the X
    tools are not installed."""
    import sys
    if len(sys.argv) < 2:
        sys.exit("usage: %s /path/to/velmora [unittest options]" % sys.argv[0])
    Program.binary = os.path.abspath(sys.argv.pop(1))
    missing = missing_tools()
    if missing:
        print("skipping: not installed: " + ", ".join(missing))
        sys.exit(77)
    unittest.main(module="__main__", argv=sys.argv, verbosity=2)


class Image:
    """A screenshot: width, height and 8-bit RGB pixels."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @staticmethod
    def from_ppm(blob):
        m = re.match(rb"P6\s+(?:#[^\n]*\s+)*(\d+)\s+(\d+)\s+(\d+)\s", blob)
        if not m:
            raise ValueError("not a binary PPM")
        width, height, maxval = int(m.group(1)), int(m.group(2)), int(m.group(3))
        if maxval != 255:
            raise ValueError("PPM with maxval %d" % maxval)
        data = blob[m.end():m.end() + width * height * 3]
        if len(data) != width * height * 3:
            raise ValueError("short PPM")
        return Image(width, height, data)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region(self, left, top, right, bottom):
        """The pixels of a rectangle as a tuple of rows."""
        return tuple(tuple(self.pixel(x, y) for x in range(left, right))
                     for y in range(top, bottom))

    def dark_mask(self, left, top, right, bottom, threshold=110):
        """Which pixels of the rectangle are dark (text, borders), as rows of
        booleans: the shape of what is drawn, whatever the background."""
        return tuple(tuple(sum(self.pixel(x, y)) < threshold * 3 for x in range(left, right))
                     for y in range(top, bottom))

    def coverage(self, left, top, right, bottom):
        """How much of each pixel of the rectangle black text covers, 0 to 1,
        against the rectangle's background (its most common colour): the
        same text on two backgrounds gives the same coverage."""
        rows = self.region(left, top, right, bottom)
        counts = {}
        for row in rows:
            for p in row:
                counts[p] = counts.get(p, 0) + 1
        background = sum(max(counts, key=counts.get)) or 1
        return tuple(tuple(min(1.0, max(0.0, (background - sum(p)) / background)) for p in row)
                     for row in rows)

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.data)


def is_dark(rgb, threshold=110):
    return sum(rgb) < threshold * 3


def mask_is_empty(mask):
    return not any(any(row) for row in mask)


def coverage_difference(a, b):
    """The largest difference between two coverages of the same size."""
    return max(abs(p - q) for ra, rb in zip(a, b) for p, q in zip(ra, rb))


def mask_columns(mask):
    """The columns that hold anything dark: (first, last), or None."""
    cols = [x for x in range(len(mask[0])) if any(row[x] for row in mask)] if mask else []
    return (cols[0], cols[-1]) if cols else None


class Program:
    """The program under test, started in the session's environment."""
    binary = None

    def __init__(self, session, args=(), env=None):
        self.session = session
        cmd = [Program.binary] + list(args)
        self.proc = subprocess.Popen(cmd, env=session.env(env or {}), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.pid = self.proc.pid
        self._out = None

    def window(self, timeout=10.0):
        """The program's top-level, once it exists (mapped or not)."""
        def find():
            if self.proc.poll() is not None:
                raise AssertionError("the program exited early with %s: %s"
                                     % (self.proc.returncode, self.stderr()))
            out = self.session.tool(["xdotool", "search", "--class", "^Velmora$"], check=False)
            ids = [int(w) for w in out.split()]
            for w in ids:
                if self.session.prop_text(w, "_NET_WM_PID") == str(self.pid):
                    return w
            return None
        return wait_until(find, timeout, what="the program's window")

    def wait(self, timeout=5.0):
        """The exit code; fails when the program has not exited in time."""
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Timeout("the program did not exit within %.1f s" % timeout)
        return self.proc.returncode

    def running(self):
        return self.proc.poll() is None

    def stderr(self):
        if self.proc.poll() is None:
            return ""
        if self._out is None:
            out, err = self.proc.communicate()
            self._out = (out.decode(errors="replace"), err.decode(errors="replace"))
        return self._out[1]

    def wake_ups(self):
        """How often the process has gone to sleep so far: its voluntary
        context switches (involuntary ones count the machine's load)."""
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches"):
                    return int(line.split()[1])
        raise AssertionError("no voluntary_ctxt_switches in /proc")

    def peak_memory_kb(self):
        """The most resident memory the process has had (VmHWM), in kB."""
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith("VmHWM"):
                    return int(line.split()[1])
        raise AssertionError("no VmHWM in /proc")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)
        self.stderr()


class StartsAndStops:
    """A context manager over start() and stop(). stop() is also called after
    a start that failed part way, so it must undo whatever start did."""

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()


class DrivesControls:
    """Waiting on the program's controls as drawn, for a session that can
    take a control's text_mask and click_control it, on either display."""

    def first_paint(self, window):
        """Waits for the window's first paint; returns the button as drawn
        without the focus, for press_button."""
        def drawn():
            mask = self.text_mask(window, BUTTON)
            return not mask_is_empty(mask) and mask
        return wait_until(drawn, what="the first paint")

    def press_button(self, window, plain_button):
        """Clicks the button (which must not have the focus) and waits for its
        focus rectangle: by then every input sent before has been handled."""
        self.click_control(window, BUTTON)
        wait_until(lambda: self.text_mask(window, BUTTON) != plain_button,
                   what="the button's focus rectangle")

    def focus_edit(self, window):
        """Clicks into the edit box (which must not have the focus) and waits
        for its caret to show."""
        before = self.text_mask(window, EDIT)
        self.click_control(window, EDIT)
        wait_until(lambda: self.text_mask(window, EDIT) != before, what="the edit box's caret")


class XSession(DrivesControls, StartsAndStops):
    """A private X server, optionally with openbox, and what the tests do on it."""

    def __init__(self, wm=True, keysyms=()):
        self.wm = wm
        self.keysyms = keysyms
        self.tmp = None
        self.xvfb = None
        self.openbox = None
        self.display = None
        self.programs = []
        self.helpers = []
        self.logs = []

    def log(self, name):
        f = open(os.path.join(self.tmp, name), "wb")
        self.logs.append(f)
        return f

    # Starting and stopping.

    def start(self):
        self.tmp = tempfile.mkdtemp(prefix="velmora-e2e-")
        for d in ("home", "config", "cache"):
            os.makedirs(os.path.join(self.tmp, d))
        log = self.log("xvfb.log")
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % SCREEN,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            start_new_session=True)
        os.close(w)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([r], [], [], left)[0]:
                os.close(r)
                raise Timeout("Xvfb did not start")
            chunk = os.read(r, 16)
            if not chunk:
                os.close(r)
                raise AssertionError("Xvfb exited: see %s" % log.name)
            number += chunk
        os.close(r)
        self.display = ":" + number.decode().strip()
        if self.keysyms:
            self.map_keysyms(*self.keysyms)
        if self.wm:
            self.start_openbox()

    def start_openbox(self):
        log = self.log("openbox.log")
        self.openbox = subprocess.Popen(["openbox", "--config-file", OPENBOX_RC],
                                        env=self.env({}), stdin=subprocess.DEVNULL,
                                        stdout=log, stderr=log, start_new_session=True)

        def managing():
            # EWMH: the check window names itself once the manager is up.
            root = self.tool(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
            m = re.search(r"window id # (0x[0-9a-f]+)", root)
            if not m:
                return False
            own = self.tool(["xprop", "-id", m.group(1), "_NET_SUPPORTING_WM_CHECK"], check=False)
            return m.group(1) in own
        wait_until(managing, 15, what="openbox to announce itself")
        # Announced is not yet managing: openbox names its check window a
        # moment before it frames new windows, and a window mapped in between
        # is shown unframed, or (its map request dropped) not at all. Probe
        # windows show when windows mapped from now on are managed.
        self.wait_for_openbox(15)

    def wait_for_openbox(self, timeout):
        """Until a probe window mapped now is managed: openbox then also has
        handled everything the server told it before. Returns that probe's
        id (destroyed, but openbox may not know yet)."""
        import xproto
        probes = []
        with xproto.XConnection(self.display) as c:
            wm_state = c.intern("WM_STATE")

            def probe_managed():
                probe = c.create_window(visible=True)
                probes.append(probe)
                c.map_window(probe)
                try:
                    return wait_until(lambda: c.get_property(probe, wm_state, delete=False)[0]
                                      == wm_state, 0.5, what="a probe window managed")
                except Timeout:
                    return False
                finally:
                    c.destroy_window(probe)
            wait_until(probe_managed, timeout, interval=0, what="openbox to manage windows")
        return probes[-1]

    def stop(self):
        for p in self.programs:
            p.stop()
        for h in self.helpers:
            if h.poll() is None:
                h.kill()
                h.wait(5)
        for proc in (self.openbox, self.xvfb):
            if proc:
                end_process(proc)
        for f in self.logs:
            f.close()
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def kill_server(self):
        self.xvfb.kill()
        self.xvfb.wait(5)

    # The environment the program and the tools run in.

    def env(self, extra):
        env = {k: v for k, v in os.environ.items() if k not in SCRUBBED}
        env.update({
            "DISPLAY": self.display,
            "HOME": os.path.join(self.tmp, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
            "XDG_CACHE_HOME": os.path.join(self.tmp, "cache"),
            "FONTCONFIG_FILE": FONTS_CONF,
            "LANG": "C.UTF-8",
        })
        for k, v in extra.items():
            if v is None:
                env.pop(k, None)
            else:
                env[k] = v
        return env

    def start_program(self, args=(), env=None):
        p = Program(self, args, env)
        self.programs.append(p)
        return p

    def start_helper(self, cmd):
        p = subprocess.Popen(cmd, env=self.env({}), stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.helpers.append(p)
        return p

    def tool(self, cmd, check=True, timeout=10, input=None):
        r = subprocess.run(cmd, env=self.env({}), input=input, capture_output=True,
                           timeout=timeout)
        if check and r.returncode != 0:
            raise AssertionError("%s failed (%d): %s" % (" ".join(cmd), r.returncode,
                                                         r.stderr.decode(errors="replace")))
        return r.stdout.decode(errors="replace")

    # Looking at windows.

    def prop(self, window, name):
        """One property as xprop prints it after the '=' (or ':'), or None."""
        out = self.tool(["xprop", "-id", str(window), name], check=False)
        if "not found" in out or "no such atom" in out or not out.strip():
            return None
        m = re.match(r"[^(:=]+(?:\([^)]*\))?\s*[=:]\s?(.*)$", out, re.S)
        return m.group(1).strip() if m else None

    def prop_text(self, window, name):
        value = self.prop(window, name)
        if value is None:
            return None
        return value.strip('"') if value.startswith('"') else value

    def prop_strings(self, window, name):
        value = self.prop(window, name)
        return re.findall(r'"((?:[^"\\]|\\.)*)"', value) if value else []

    def prop_list(self, window, name):
        value = self.prop(window, name)
        return [v.strip() for v in value.split(",")] if value else []

    def wininfo(self, window):
        out = self.tool(["xwininfo", "-id", str(window)])
        info = {}
        for key, pat in (("x", r"Absolute upper-left X:\s+(-?\d+)"),
                         ("y", r"Absolute upper-left Y:\s+(-?\d+)"),
                         ("width", r"Width:\s+(\d+)"), ("height", r"Height:\s+(\d+)")):
            info[key] = int(re.search(pat, out).group(1))
        info["map_state"] = re.search(r"Map State:\s+(\w+)", out).group(1)
        return info

    def client_rect(self, window):
        """Where the X window is on the screen: left, top, right, bottom."""
        i = self.wininfo(window)
        return (i["x"], i["y"], i["x"] + i["width"], i["y"] + i["height"])

    def frame_extents(self, window):
        values = self.prop_list(window, "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in values) if len(values) == 4 else (0, 0, 0, 0)

    def outer_rect(self, window):
        """The frame's rectangle: the X window grown by the manager's extents."""
        left, top, right, bottom = self.client_rect(window)
        el, er, et, eb = self.frame_extents(window) if self.wm else (0, 0, 0, 0)
        return (left - el, top - et, right + er, bottom + eb)

    def parent_rect(self, window):
        """The rectangle of the window's parent (the manager's frame)."""
        out = self.tool(["xwininfo", "-tree", "-id", str(window)])
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1)
        return self.client_rect(parent)

    def focused_window(self):
        return int(self.tool(["xdotool", "getwindowfocus"]).strip())

    # Pixels.

    def screenshot(self):
        blob = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env({}),
                              capture_output=True, timeout=20, check=True).stdout
        return Image.from_ppm(blob)

    def client_origin(self, window):
        """The screen position of the program's client coordinates 0,0."""
        left, top, _, _ = self.client_rect(window)
        return left + CLIENT_EDGE, top + CLIENT_EDGE

    def on_screen(self, window, rect, inset=0):
        """A client-coordinate rectangle in screen coordinates, shrunk by inset."""
        ox, oy = self.client_origin(window)
        return (ox + rect[0] + inset, oy + rect[1] + inset, ox + rect[2] - inset,
                oy + rect[3] - inset)

    def text_mask(self, window, rect, image=None):
        """The dark pixels inside a control's border: its text."""
        image = image or self.screenshot()
        return image.dark_mask(*self.on_screen(window, rect, inset=2))

    def text_coverage(self, window, rect, image=None):
        image = image or self.screenshot()
        return image.coverage(*self.on_screen(window, rect, inset=2))

    # Input, through the real server (XTEST).

    def click(self, x, y, button=1):
        self.tool(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def click_client(self, window, x, y, button=1):
        ox, oy = self.client_origin(window)
        self.click(ox + x, oy + y, button)

    def click_control(self, window, rect):
        self.click_client(window, (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)

    def map_keysyms(self, *keysyms):
        """Puts keysyms on keys of their own (the media keys' keycodes, from
        247 down). Without this xdotool types a keysym the keyboard lacks by
        remapping a spare key for a moment, and a client that looks the key
        up after the moment sees the wrong symbol. Done before openbox starts
        (XSession's keysyms): after a change of the keyboard mapping openbox
        keeps the first click on the next window it maps."""
        expressions = []
        for i, keysym in enumerate(keysyms):
            expressions += ["-e", "keycode %d = %s" % (247 - i, keysym)]
        self.tool(["xmodmap"] + expressions)

    def type(self, text):
        self.tool(["xdotool", "type", "--delay", "15", text])

    def key(self, *keys):
        self.tool(["xdotool", "key", "--delay", "15"] + list(keys))

    def activate(self, window):
        self.tool(["xdotool", "windowactivate", "--sync", str(window)], timeout=10)


class ProgramTestCase(unittest.TestCase):
    """One X session with openbox for the class, and a fresh program for each
    test, painted before the test starts. Classes may name extra keysyms."""

    keysyms = ()

    @classmethod
    def setUpClass(cls):
        cls.x = cls.enterClassContext(XSession(wm=True, keysyms=cls.keysyms))

    def setUp(self):
        self.p = self.x.start_program()
        self.w = self.p.window()
        self.plain_button = self.x.first_paint(self.w)

    def tearDown(self):
        self.p.stop()
