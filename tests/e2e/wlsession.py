"""The pieces every Wayland end-to-end test shares: a real compositor started
headless on its own socket (sway with a pinned configuration at a chosen
output scale, or weston for the client-side decorations), the real program in
the same pinned environment as on X11 (DejaVu fonts only, an empty home,
C.UTF-8), a virtual pointer and keyboard (wl_input), and screenshots read as
pixels (grim on sway, weston's screenshooter on weston).

As root the compositor runs as nobody (65534): sway refuses to run as root.
Everything waits with a timeout, and everything started is stopped."""

import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

from xsession import (BUTTON, CLIENT_EDGE, EDIT, FONTS_CONF, SCRUBBED, DrivesControls, Image,
                      Program, StartsAndStops, Timeout, mask_is_empty, wait_until)

OUTPUT = (1024, 768)  # the headless output, in its own pixels
NOBODY = 65534
WESTON_BACKGROUND = (0x30, 0x50, 0x70)
SWAY_TOOLS = ["sway", "swaymsg", "grim", "setpriv"]
WESTON_TOOLS = ["weston", "weston-screenshooter", "setpriv"]
# What the program must not see of the X session the tests may run in.
WL_SCRUBBED = SCRUBBED + ["DISPLAY", "SWAYSOCK", "WAYLAND_SOCKET", "I3SOCK"]


def main(more_tools=()):
    """Runs the calling script's tests: the program (or "-" for tests of the
    harness alone) and wl_input are the first two arguments, unittest's
    options may follow. Exits 77 (ctest's skip code) when a compositor or its
    tools (and more_tools) are not installed; never on CI, where scripts/test
    installs them."""
    if len(sys.argv) < 3:
        sys.exit("usage: %s /path/to/velmora|- /path/to/wl_input [unittest options]"
                 % sys.argv[0])
    program = sys.argv.pop(1)
    Program.binary = None if program == "-" else os.path.abspath(program)
    WlSession.input_helper = os.path.abspath(sys.argv.pop(1))
    # Built beside it: a selection owner that offers many types.
    WlSession.offer_helper = os.path.join(os.path.dirname(WlSession.input_helper), "wl_offer")
    missing = [t for t in SWAY_TOOLS + WESTON_TOOLS + list(more_tools) if shutil.which(t) is None]
    if missing:
        if os.environ.get("CI"):
            sys.exit("not installed on CI: " + ", ".join(missing))
        print("skipping: not installed: " + ", ".join(missing))
        sys.exit(77)
    unittest.main(module="__main__", argv=sys.argv, verbosity=2)


def image_from_png(blob):
    """An 8-bit RGB or RGBA PNG without interlacing (what weston's
    screenshooter writes) as an Image, its alpha dropped."""
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, chunks, header = 8, [], None
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        body = blob[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("a PNG of depth %d, colour type %d" % (depth, colour))
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if channels == 3 else
                    b"".join(bytes(line[i:i + 3]) for i in range(0, stride, 4)))
        previous = line
    return Image(width, height, b"".join(rows))


def as_compositor_user():
    """The command prefix that runs the compositor as nobody when we are root."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]


class WlSession(DrivesControls, StartsAndStops):
    """A compositor of our own, headless, and what the tests do on it.
    compositor: "sway" or "weston"; scale: the output's scale (sway)."""

    input_helper = None
    offer_helper = None

    def __init__(self, compositor="sway", scale=1, config_lines=(), second_output=None):
        self.kind = compositor
        self.scale = scale
        # sway: the scale of a second output right of the first, or None (the
        # pointer's positions assume one output: with two, no input).
        self.second_output = second_output
        self.config_lines = list(config_lines)
        self.tmp = None
        self.runtime = None
        self.socket = None
        self.swaysock = None
        self.server = None
        self.input = None
        self.programs = []
        self.helpers = []
        self.logs = []

    # Starting and stopping.

    def log(self, name):
        f = open(os.path.join(self.tmp, name), "wb")
        self.logs.append(f)
        return f

    def log_text(self, name):
        with open(os.path.join(self.tmp, name), errors="replace") as f:
            return f.read()

    def start(self):
        self.make_folders()
        if self.kind == "sway":
            self.start_sway()
        elif self.kind == "weston":
            self.start_weston()
        else:
            raise ValueError("no such compositor: %s" % self.kind)

    def make_folders(self):
        """The session's temporary folder: homes, the runtime folder."""
        self.tmp = tempfile.mkdtemp(prefix="velmora-wl-")
        os.chmod(self.tmp, 0o755)  # the compositor's user reads its configuration here
        self.runtime = os.path.join(self.tmp, "runtime")
        for d in ("home", "config", "cache", "compositor-home", "runtime"):
            os.makedirs(os.path.join(self.tmp, d))
        os.chmod(self.runtime, 0o700)
        if os.geteuid() == 0:
            for d in ("runtime", "compositor-home"):
                os.chown(os.path.join(self.tmp, d), NOBODY, NOBODY)

    def compositor_env(self, extra):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "XDG_RUNTIME_DIR": self.runtime,
               "HOME": os.path.join(self.tmp, "compositor-home"),
               "FONTCONFIG_FILE": FONTS_CONF, "LANG": "C.UTF-8"}
        env.update(extra)
        return env

    def start_server(self, cmd, env, name):
        log = self.log(name + ".log")
        self.server = subprocess.Popen(as_compositor_user() + cmd, env=env,
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                       start_new_session=True)

    def wait_for_socket(self, pattern, what):
        def listening():
            if self.server.poll() is not None:
                raise AssertionError("%s exited with %s: %s" % (
                    what, self.server.returncode, self.log_text(self.kind + ".log")[-2000:]))
            names = [n for n in os.listdir(self.runtime) if re.fullmatch(pattern, n)]
            return names[0] if names else None
        return wait_until(listening, 15, what="%s's socket" % what)

    def start_sway(self):
        config = os.path.join(self.tmp, "sway.config")
        with open(config, "w") as f:
            f.write("\n".join([
                "output HEADLESS-1 resolution %dx%d position 0 0 scale %s bg #305070 solid_color"
                % (OUTPUT + (self.scale,)),
            ] + ([
                "output HEADLESS-2 resolution %dx%d position %d 0 scale %s bg #305070 solid_color"
                % (OUTPUT + (OUTPUT[0] // self.scale, self.second_output))
            ] if self.second_output else []) + [
                "xwayland disable",
                "focus_follows_mouse no",
                # Every window floats, as under openbox: its own size holds.
                'for_window [app_id=".*"] floating enable',
                "font pango:DejaVu Sans 9",
            ] + self.config_lines) + "\n")
        os.chmod(config, 0o644)
        outputs = "2" if self.second_output else "1"
        env = self.compositor_env({"WLR_BACKENDS": "headless", "WLR_HEADLESS_OUTPUTS": outputs,
                                   "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"})
        self.start_server(["sway", "--config", config], env, "sway")
        self.socket = self.wait_for_socket(r"wayland-\d+", "sway")
        self.swaysock = os.path.join(self.runtime, self.wait_for_socket(
            r"sway-ipc\..*\.sock", "sway's IPC"))
        wait_until(lambda: self.outputs(), 15, what="sway to answer on its IPC socket")
        if "Error(s) loading config" in self.log_text("sway.log"):
            raise AssertionError("sway rejects its configuration: " + self.log_text("sway.log"))
        # The seat has no devices of its own: ours come before any client, so
        # that every client binds the pointer and the keyboard at start.
        self.input = subprocess.Popen(
            [self.input_helper, "--extent", str(OUTPUT[0]), str(OUTPUT[1]), "-"],
            env=self.env({}), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=self.log("wl_input.log"))
        self.send_input("devices")
        self.park_pointer()

    def start_weston(self):
        ini = os.path.join(self.tmp, "weston.ini")
        with open(ini, "w") as f:
            f.write("[core]\nidle-time=0\n[shell]\nbackground-color=0xff%02x%02x%02x\n"
                    "panel-position=none\nlocking=false\nanimation=none\n"
                    "startup-animation=none\nclose-animation=none\nfocus-animation=none\n"
                    % WESTON_BACKGROUND)
        os.chmod(ini, 0o644)
        self.socket = "wayland-velmora"
        # --debug offers the screenshooter to every client; pixman, since the
        # headless backend's default renderer draws nothing to read back.
        self.start_server(["weston", "--backend=headless-backend.so", "--use-pixman",
                           "--socket=" + self.socket,
                           "--width=%d" % OUTPUT[0], "--height=%d" % OUTPUT[1],
                           "--config=" + ini, "--debug"],
                          self.compositor_env({}), "weston")
        self.wait_for_socket(re.escape(self.socket), "weston")
        # The shell paints its background a moment after the socket is up;
        # until then screenshots are black.
        wait_until(lambda: self.screenshot().pixel(0, 0) == WESTON_BACKGROUND, 15, interval=0.1,
                   what="weston's shell to paint the background")

    def stop(self):
        for p in self.programs:
            p.stop()
        for h in self.helpers + ([self.input] if self.input else []):
            if h.poll() is None:
                h.kill()
                h.wait(5)
        if self.input:
            self.input.stdin.close()
            self.input.stdout.close()
        if self.server and self.server.poll() is None:
            # The compositor's own clients (weston's shell) are in its group.
            try:
                os.killpg(self.server.pid, signal.SIGTERM)
                self.server.wait(5)
            except subprocess.TimeoutExpired:
                pass
            try:
                os.killpg(self.server.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.server.wait(5)
        for f in self.logs:
            f.close()
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def kill_compositor(self):
        os.killpg(self.server.pid, signal.SIGKILL)
        self.server.wait(5)

    # The environment the program and the tools run in.

    def env(self, extra):
        env = {k: v for k, v in os.environ.items() if k not in WL_SCRUBBED}
        env.update({
            "WAYLAND_DISPLAY": self.socket,
            "XDG_RUNTIME_DIR": self.runtime,
            "HOME": os.path.join(self.tmp, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
            "XDG_CACHE_HOME": os.path.join(self.tmp, "cache"),
            "FONTCONFIG_FILE": FONTS_CONF,
            "LANG": "C.UTF-8",
        })
        if self.swaysock:
            env["SWAYSOCK"] = self.swaysock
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

    def start_helper(self, cmd, stdout=subprocess.DEVNULL):
        p = subprocess.Popen(cmd, env=self.env({}), stdin=subprocess.DEVNULL,
                             stdout=stdout, stderr=subprocess.DEVNULL)
        self.helpers.append(p)
        return p

    def tool(self, cmd, check=True, timeout=10, input=None):
        r = subprocess.run(cmd, env=self.env({}), input=input, capture_output=True,
                           timeout=timeout, cwd=self.tmp)
        if check and r.returncode != 0:
            raise AssertionError("%s failed (%d): %s" % (" ".join(cmd), r.returncode,
                                                         r.stderr.decode(errors="replace")))
        return r.stdout.decode(errors="replace")

    def globals(self):
        """What the compositor offers: {interface: version}."""
        out = self.tool([self.input_helper, "globals"])
        return dict((name, int(version)) for name, version in
                    (line.split() for line in out.splitlines()))

    # sway's view of the windows.

    def swaymsg(self, *args, check=True):
        return self.tool(["swaymsg"] + list(args), check=check)

    def outputs(self):
        out = self.tool(["swaymsg", "-r", "-t", "get_outputs"], check=False)
        try:
            return json.loads(out) if out.strip() else None
        except json.JSONDecodeError:
            return None

    def views(self):
        """Every window sway knows, each a dict with its place in the tree:
        'scratchpad' is true for a view moved to the scratchpad."""
        found = []

        def walk(node, scratch):
            scratch = scratch or node.get("name") == "__i3_scratch"
            if node.get("pid"):
                found.append(dict(node, scratchpad=scratch))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, scratch)
        walk(json.loads(self.swaymsg("-r", "-t", "get_tree")), False)
        return found

    def view(self, pid):
        for v in self.views():
            if v["pid"] == pid:
                return v
        return None

    window = view

    def window_facts(self, view):
        """What the tests on every desktop read of a window (sway's view):
        title, app id, pid, frame and content (x, y, width, height in
        logical pixels), whether the compositor draws the frame, focus."""
        r = view["rect"]
        left, top, right, bottom = self.content_rect(view)
        return {"title": view["name"], "app_id": view["app_id"], "pid": view["pid"],
                # A floating view's title bar is above its rect.
                "frame": [r["x"], view["deco_rect"]["y"], r["width"],
                          r["height"] + view["deco_rect"]["height"]],
                "content": [left, top, right - left, bottom - top],
                "server_side": view["border"] != "none", "focused": view["focused"]}

    def close_window(self, pid):
        self.swaymsg("[pid=%d] kill" % pid)

    def place_window(self, pid, x, y):
        """The window's frame to x, y (logical), as the user could move it."""
        self.swaymsg("[pid=%d] move absolute position %d %d" % (pid, x, y))

    def output_size(self):
        """The first output in logical pixels."""
        return (int(OUTPUT[0] / self.scale), int(OUTPUT[1] / self.scale))

    def changing_by_itself(self):
        """The desktop's own parts of the screen that change on their own
        (a clock), in output pixels: left, top, right, bottom. sway's bar is
        not running."""
        return []

    def clipboard_text(self):
        """What the clipboard holds as text (wl-paste), or None."""
        r = subprocess.run(["wl-paste", "--no-newline"], env=self.env({}), capture_output=True,
                           timeout=10)
        return r.stdout.decode(errors="replace") if r.returncode == 0 else None

    def set_clipboard(self, text):
        """wl-copy owns the clipboard, with text, until the session ends or
        another client takes it."""
        self.start_helper(["wl-copy", "--foreground", "--", text])

    def settled_view(self, pid, timeout=10.0, what="the window", alive=lambda: True):
        """A client's view once sway shows it (it has a buffer) and has
        placed it: sway centres a floating view again after its first
        commits, so the place must read the same twice, a moment apart."""
        last = [None]

        def find():
            alive()
            v = self.view(pid)
            if not v or not v.get("visible"):
                return None
            place = (v["rect"], v["window_rect"])
            settled, last[0] = place == last[0], place
            return v if settled else None
        return wait_until(find, timeout, interval=0.1, what=what)

    def program_view(self, p, timeout=10.0):
        """The program's view, shown and placed."""
        def alive():
            if not p.running():
                raise AssertionError("the program exited early with %s: %s"
                                     % (p.proc.returncode, p.stderr()))
        return self.settled_view(p.pid, timeout, "the program's window", alive)

    def content_rect(self, view):
        """The view's surface in layout (logical) coordinates: left, top,
        right, bottom, without sway's title bar and border."""
        r, w = view["rect"], view["window_rect"]
        left, top = r["x"] + w["x"], r["y"] + w["y"]
        return (left, top, left + w["width"], top + w["height"])

    def focused_pid(self):
        for v in self.views():
            if v.get("focused"):
                return v["pid"]
        return None

    # Pixels, in output pixels: logical coordinates times the scale.

    def px(self, logical):
        return int(round(logical * self.scale))

    def screenshot(self, output="HEADLESS-1"):
        """The output's pixels (on sway, the output named)."""
        if self.kind == "sway":
            blob = subprocess.run(["grim", "-t", "ppm", "-o", output, "-"], env=self.env({}),
                                  capture_output=True, timeout=20, check=True).stdout
            return Image.from_ppm(blob)
        return self.weston_screenshot()

    def weston_screenshot(self):
        """weston's screenshooter writes a PNG into its working folder; read
        back as pixels with ImageMagick's convert."""
        shots = os.path.join(self.tmp, "shots")
        shutil.rmtree(shots, ignore_errors=True)
        os.makedirs(shots)
        subprocess.run(["weston-screenshooter"], env=self.env({}), cwd=shots,
                       capture_output=True, timeout=20, check=True)
        png = [os.path.join(shots, n) for n in os.listdir(shots) if n.endswith(".png")]
        if not png:
            raise AssertionError("weston's screenshooter wrote no image")
        with open(png[0], "rb") as f:
            return image_from_png(f.read())

    def client_origin(self, view):
        """Where the program's client coordinates 0,0 are, in layout
        coordinates: inside the surface and its sunken edge."""
        left, top, _, _ = self.content_rect(view)
        return left + CLIENT_EDGE, top + CLIENT_EDGE

    def on_screen(self, view, rect, inset=0):
        """A client-coordinate rectangle in output pixels, shrunk by inset
        output pixels."""
        ox, oy = self.client_origin(view)
        return (self.px(ox + rect[0]) + inset, self.px(oy + rect[1]) + inset,
                self.px(ox + rect[2]) - inset, self.px(oy + rect[3]) - inset)

    def text_mask(self, view, rect, image=None):
        """The dark pixels inside a control's border: its text."""
        image = image or self.screenshot()
        return image.dark_mask(*self.on_screen(view, rect, inset=self.px(2)))

    def text_coverage(self, view, rect, image=None):
        image = image or self.screenshot()
        return image.coverage(*self.on_screen(view, rect, inset=self.px(2)))

    # Input, through the virtual pointer and keyboard.

    def send_input(self, command, timeout=10.0):
        """One command to wl_input; returns once the compositor has handled it."""
        self.input.stdin.write(command.encode() + b"\n")
        self.input.stdin.flush()
        if not select.select([self.input.stdout], [], [], timeout)[0]:
            raise Timeout("wl_input did not finish '%s' in %.1f s" % (command, timeout))
        if self.input.stdout.readline().strip() != b"ok":
            self.input.wait(5)
            raise AssertionError("wl_input failed on '%s': %s" % (
                command, self.log_text("wl_input.log").strip()))

    def move(self, x, y):
        """The pointer to a layout (logical) position."""
        self.send_input("move %d %d" % (self.px(x), self.px(y)))

    def park_pointer(self):
        """sway draws the pointer into its output, and so into screenshots:
        between clicks it waits in the output's corner, off every window."""
        self.send_input("move %d %d" % (OUTPUT[0] - 1, OUTPUT[1] - 1))

    def click(self, x, y, button="left"):
        self.move(x, y)
        self.send_input("click " + button)
        self.park_pointer()

    def click_client(self, view, x, y, button="left"):
        ox, oy = self.client_origin(view)
        self.click(ox + x, oy + y, button)

    def click_control(self, view, rect, button="left"):
        self.click_client(view, (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2, button)

    def type(self, text):
        self.send_input("type " + text)

    def key(self, *combos):
        for combo in combos:
            self.send_input("key " + combo)

    def activate(self, pid):
        self.swaymsg("[pid=%d] focus" % pid)
        wait_until(lambda: self.focused_pid() == pid, what="pid %d to be focused" % pid)


class WlProgramTestCase(unittest.TestCase):
    """One sway session for the class, and a fresh program for each test,
    painted before the test starts."""

    scale = 1

    @classmethod
    def setUpClass(cls):
        cls.s = cls.enterClassContext(WlSession("sway", scale=cls.scale))

    def setUp(self):
        self.p = self.s.start_program()
        self.v = self.s.program_view(self.p)
        self.plain_button = self.s.first_paint(self.v)

    def tearDown(self):
        self.p.stop()
