"""GNOME Shell and KWin, headless, beside sway and weston: the desktops most
people run, each on its own runtime folder with private buses of its own,
the compositor run as nobody when we are root, everything stopped after.

Each is driven through what it offers its own tools, never a stand-in:
GNOME Shell through org.gnome.Shell.Eval (allowed by a one-line extension
of ours that sets the shell's unsafe mode), which lists windows, closes
them, reads and sets the clipboard and feeds Clutter's virtual pointer,
keyboard and touch screen one event at a time, and through its Screenshot
interface; KWin through its scripting over D-Bus (windows listed, closed),
org.kde.KWin.ScreenShot2 and the fake input protocol (wl_input). The
packaged kwin_wayland carries a file capability that a container may
refuse to exec: a copy of the binary, which carries none, runs the same.

Both sessions answer what the sway session does for the tests that run on
every desktop: window(p) (title, app id, frame and content in logical
pixels, who draws the frame), screenshots, input, the clipboard, closing."""

import json
import os
import shutil
import signal
import subprocess
import time

from wlsession import OUTPUT, NOBODY, WlSession, as_compositor_user
from xsession import Image, Timeout, end_process, wait_until

GNOME_TOOLS = ["gnome-shell", "dbus-daemon", "setpriv", "convert"]
KWIN_TOOLS = ["kwin_wayland", "dbus-daemon", "setpriv"]
PORTAL = "/usr/libexec/xdg-desktop-portal"
PORTAL_GNOME = "/usr/libexec/xdg-desktop-portal-gnome"
PORTAL_GTK = "/usr/libexec/xdg-desktop-portal-gtk"
PORTAL_KDE = "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"
EVAL_EXTENSION = "velmora-eval@velmora.org"
SHIFTED = '~!@#$%^&*()_+{}|:"<>?'  # what a US keyboard types with Shift
# How long a chord is held on GNOME Shell: long enough for IBus to pass on
# its key on a loaded machine.
CHORD_HOLD = 0.3


def dbus():
    """GLib's D-Bus, imported on first use: the harness's own tests run
    without python3-gi."""
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
    return Gio, GLib


def bus_config(kind, listen):
    """A private bus that lets any local user connect (the compositor runs
    as nobody, the program and the tests as root)."""
    return ('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" '
            '"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
            "<busconfig><type>%s</type><listen>%s</listen><auth>EXTERNAL</auth>"
            '<policy context="default"><allow user="*"/><allow send_destination="*" '
            'eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>'
            "</busconfig>\n" % (kind, listen))


class ProgramOnDesktop:
    """For a test case: one desktop session for the class (new_session
    makes it), and a fresh program for each test, painted and active before
    the test starts."""

    @classmethod
    def new_session(cls):
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        cls.s = cls.enterClassContext(cls.new_session())

    def setUp(self):
        self.s.park_pointer()
        self.p = self.s.start_program()
        self.v = self.s.program_view(self.p)
        self.plain_button = self.s.first_paint(self.v)
        # Keys go where the desktop's focus is, which may come a moment
        # after the window shows.
        wait_until(lambda: self.s.focused_pid() == self.p.pid, what="the window to be active")

    def tearDown(self):
        self.p.stop()


class DesktopSession(WlSession):
    """What GNOME Shell and KWin share: their buses, started before the
    compositor and stopped after it, and the window's facts as a dict."""

    tools = []

    def __init__(self, compositor, scale=1, dark=None):
        super().__init__(compositor, scale=scale)
        self.dark = dark  # the desktop's own colour scheme at start: None, False, True
        self.buses = []
        self.portals = []
        self.bus_address = None
        self.system_bus_address = None
        self.connection = None
        self.session_env = {}

    @classmethod
    def missing_tools(cls):
        return [t for t in cls.tools if shutil.which(t) is None]

    def start_bus(self, kind, path):
        conf = os.path.join(self.tmp, kind + "-bus.conf")
        with open(conf, "w") as f:
            f.write(bus_config(kind, "unix:path=" + path))
        r, w = os.pipe()
        log = self.log(kind + "-bus.log")
        p = subprocess.Popen(as_compositor_user() + [
            "dbus-daemon", "--config-file=" + conf, "--nofork", "--print-address=%d" % w],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")}, start_new_session=True)
        os.close(w)
        with os.fdopen(r) as f:
            address = f.readline().strip()
        self.buses.append(p)
        if not address:
            raise AssertionError("the %s bus did not start: %s" % (kind, self.log_text(
                kind + "-bus.log")))
        return address

    def start_buses(self, system=False):
        self.bus_address = self.start_bus("session", os.path.join(self.runtime, "bus"))
        if system:
            self.system_bus_address = self.start_bus("system",
                                                     os.path.join(self.runtime, "system_bus"))
        Gio, _ = dbus()
        self.connection = Gio.DBusConnection.new_for_address_sync(
            self.bus_address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(self, name, path, interface, method, args=None, reply=None, timeout=10):
        Gio, GLib = dbus()
        r = self.connection.call_sync(name, path, interface, method, args,
                                      GLib.VariantType(reply) if reply else None,
                                      Gio.DBusCallFlags.NONE, int(timeout * 1000), None)
        return r.unpack() if r is not None else None

    def has_owner(self, name):
        from gi.repository import GLib
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", GLib.Variant("(s)", (name,)), "(b)")[0]

    def env(self, extra):
        own = dict(self.session_env)
        if self.bus_address:
            own["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return super().env(dict(own, **extra))

    def start_portal(self):
        """The settings portal with this desktop's backends, on its bus: the
        backends first, as the desktop's user (the bus activates nothing),
        then the portal, which finds them by their names."""
        env = self.compositor_env(dict(self.session_env, **{
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address, "WAYLAND_DISPLAY": self.socket,
            "XDG_CONFIG_HOME": os.path.join(self.tmp, "compositor-home", ".config"),
            "NO_AT_BRIDGE": "1", "GIO_USE_VFS": "local"}))
        for binary, name in self.portal_backends:
            self.portals.append(subprocess.Popen(
                as_compositor_user() + [binary], env=env, stdin=subprocess.DEVNULL,
                stdout=self.log(os.path.basename(binary) + ".log"),
                stderr=subprocess.STDOUT, start_new_session=True))
            wait_until(lambda: self.has_owner(name), 20, interval=0.1,
                       what="%s on the bus" % name)
        # The portal itself runs as the programs it serves do: it looks at
        # its callers in /proc, which another user may not.
        self.portals.append(subprocess.Popen(
            [PORTAL, "--replace"], env=env, stdin=subprocess.DEVNULL,
            stdout=self.log("xdg-desktop-portal.log"), stderr=subprocess.STDOUT,
            start_new_session=True))
        wait_until(lambda: self.has_owner("org.freedesktop.portal.Desktop"), 20, interval=0.1,
                   what="the settings portal on the bus")

    def descendants(self):
        """The compositor's processes, children's children too: the shell
        starts ibus-daemon, which leaves the shell's process group."""
        parents = {}
        for d in os.listdir("/proc"):
            if d.isdigit():
                try:
                    with open("/proc/%s/stat" % d) as f:
                        parents[int(d)] = int(f.read().rsplit(")", 1)[1].split()[1])
                except (OSError, IndexError, ValueError):
                    pass
        found, todo = [], [self.server.pid]
        while todo:
            pid = todo.pop()
            children = [c for c, parent in parents.items() if parent == pid]
            found += children
            todo += children
        return found

    def stop(self):
        leftovers = self.descendants() if self.server else []
        for p in reversed(self.portals):
            end_process(p)
        if self.connection:
            self.connection.close_sync(None)
            self.connection = None
        super().stop()
        for pid in leftovers:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        # The buses outlive the compositor, whose last words go to them.
        for p in self.buses:
            end_process(p)

    # Windows, as the tests on every desktop read them.

    def program_view(self, p, timeout=15.0):
        """The program's window once the compositor shows it and has placed
        it (the same place twice, a moment apart)."""
        last = [None]

        def find():
            if not p.running():
                raise AssertionError("the program exited early with %s: %s"
                                     % (p.proc.returncode, p.stderr()))
            w = self.window(p.pid)
            if not w or not w["shown"]:
                return None
            place = (w["frame"], w["content"])
            settled, last[0] = place == last[0], place
            return w if settled else None
        return wait_until(find, timeout, interval=0.1, what="the program's window")

    def window(self, pid):
        for w in self.windows():
            if w["pid"] == pid:
                return w
        return None

    def window_facts(self, view):
        return view

    def content_rect(self, view):
        x, y, w, h = view["content"]
        return (x, y, x + w, y + h)

    def focused_pid(self):
        for w in self.windows():
            if w["focused"]:
                return w["pid"]
        return None

    def park_pointer(self):
        width, height = self.output_size()
        self.move(width - 1, height - 1)


class GnomeSession(DesktopSession):
    """GNOME Shell 43 headless on a virtual monitor of OUTPUT's logical size, its
    settings in a GSettings key file (which the portal's GNOME backend
    reads too), the overview closed and animations off."""

    tools = GNOME_TOOLS
    # What a GNOME desktop runs: its own backend and the GTK one.
    portal_backends = [(PORTAL_GNOME, "org.freedesktop.impl.portal.desktop.gnome"),
                       (PORTAL_GTK, "org.freedesktop.impl.portal.desktop.gtk")]

    def __init__(self, scale=1, dark=None, ibus_engine=None):
        super().__init__("gnome", scale=scale, dark=dark)
        self.devices = False
        # An IBus engine as the second input source, made the current one:
        # the shell starts ibus-daemon and speaks text-input-v3 to clients.
        self.ibus_engine = ibus_engine

    def start(self):
        self.make_folders()
        home = os.path.join(self.tmp, "compositor-home")
        extension = os.path.join(home, ".local/share/gnome-shell/extensions", EVAL_EXTENSION)
        os.makedirs(extension)
        with open(os.path.join(extension, "metadata.json"), "w") as f:
            json.dump({"uuid": EVAL_EXTENSION, "name": "Velmora tests' Eval",
                       "description": "lets the end-to-end tests use org.gnome.Shell.Eval",
                       "shell-version": ["43"]}, f)
        with open(os.path.join(extension, "extension.js"), "w") as f:
            # The banner that says so would cover part of the screen.
            f.write("function init() {}\n"
                    "function enable() {\n"
                    "    imports.ui.main.messageTray.bannerBlocked = true;\n"
                    "    global.context.unsafe_mode = true;\n"
                    "}\n"
                    "function disable() { global.context.unsafe_mode = false; }\n")
        self.settings_dir = os.path.join(home, ".config/glib-2.0/settings")
        os.makedirs(self.settings_dir)
        self.write_settings()
        if os.geteuid() == 0:
            for root, dirs, files in os.walk(home):
                for n in dirs + files:
                    os.chown(os.path.join(root, n), NOBODY, NOBODY)
        self.start_buses(system=True)
        self.socket = "wayland-velmora"
        self.session_env = {"XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland",
                            "GSETTINGS_BACKEND": "keyfile"}
        env = self.compositor_env(dict(self.session_env, **{
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "DBUS_SYSTEM_BUS_ADDRESS": self.system_bus_address,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "NO_AT_BRIDGE": "1", "GIO_USE_VFS": "local"}))
        self.start_server(["gnome-shell", "--headless", "--wayland", "--no-x11",
                           "--virtual-monitor", "%dx%d" % self.monitor(), "--wayland-display",
                           self.socket], env, "gnome")
        self.wait_for_socket(self.socket, "gnome-shell")
        wait_until(self.answers_eval, 30, interval=0.2,
                   what="gnome-shell to answer org.gnome.Shell.Eval")
        if self.scale != 1:
            self.set_scale(self.scale)
        # The shell opens its overview once its start-up is complete: closed
        # after that, it stays closed.
        self.eval("imports.gi.St.Settings.get().inhibit_animations(); true")
        wait_until(lambda: self.eval("Main.layoutManager._startingUp") is False, 15,
                   interval=0.1, what="the shell's start-up to complete")
        wait_until(lambda: self.eval("Main.overview.hide(), !Main.overview.visible && "
                                     "!Main.overview.animationInProgress"), 15, interval=0.1,
                   what="the overview to close")
        if self.ibus_engine:
            self.use_input_method()

    def use_input_method(self):
        """Makes the IBus engine the current input source, once IBus is up."""
        sources = "imports.ui.status.keyboard.getInputSourceManager()"
        wait_until(lambda: self.eval("(m => !!m.inputSources[1] && m._ibusManager._ready)(%s)"
                                     % sources), 30, interval=0.1, what="IBus to be ready")
        self.eval("%s.inputSources[1].activate(true); true" % sources)
        wait_until(lambda: self.eval("%s.currentSource.id" % sources) == self.ibus_engine, 10,
                   what="the input method to be the current source")

    def ibus(self, args, check=True):
        """The ibus command, as the desktop's user, on the shell's IBus: what
        it prints, or None when it fails and check is false."""
        r = subprocess.run(as_compositor_user() + ["ibus"] + args, env=self.compositor_env(dict(
            self.session_env, DBUS_SESSION_BUS_ADDRESS=self.bus_address,
            WAYLAND_DISPLAY=self.socket)), capture_output=True, text=True, timeout=20)
        if r.returncode != 0:
            if check:
                raise AssertionError("ibus %s failed: %s" % (" ".join(args), r.stderr))
            return None
        return r.stdout.strip()

    def input_method(self):
        """What the shell's side of text-input-v3 holds: the preedit and the
        cursor rectangle the client sent (stage coordinates)."""
        return self.eval("(m => ({preedit: m._preeditVisible ? m._preeditStr : null, "
                         "cursor: m._cursorRect}))(Main.inputMethod)")

    def start_program(self, args=(), env=None):
        """The program as the shell's launcher starts it: with an activation
        token, without which the shell may leave a new window unfocused."""
        token = self.eval("""(() => {
            const Gio = imports.gi.Gio;
            const info = Gio.AppInfo.create_from_commandline(
                'velmora', 'velmora', Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION);
            return global.create_app_launch_context(0, -1).get_startup_notify_id(info, []);
        })()""")
        return super().start_program(args, dict({"XDG_ACTIVATION_TOKEN": token}, **(env or {})))

    def write_settings(self):
        dark = self.dark
        with open(os.path.join(self.settings_dir, "keyfile"), "w") as f:
            f.write("[org/gnome/shell]\nenabled-extensions=['%s']\nwelcome-dialog-last-shown-"
                    "version='999'\n[org/gnome/desktop/interface]\nenable-animations=false\n"
                    "color-scheme='%s'\n" % (EVAL_EXTENSION,
                                             "prefer-dark" if dark else "default"))
            if self.ibus_engine:
                f.write("[org/gnome/desktop/input-sources]\nsources=[('xkb', 'us'), "
                        "('ibus', '%s')]\n" % self.ibus_engine)
        if os.geteuid() == 0:
            os.chown(os.path.join(self.settings_dir, "keyfile"), NOBODY, NOBODY)

    def gsettings(self, schema, key, value):
        """A setting changed as GNOME's settings change it, while it runs."""
        subprocess.run(as_compositor_user() + ["gsettings", "set", schema, key, value],
                       env=self.compositor_env(dict(self.session_env, **{
                           "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
                           "XDG_CONFIG_HOME": os.path.dirname(os.path.dirname(
                               self.settings_dir))})),
                       check=True, capture_output=True, timeout=10)

    def set_scale(self, scale):
        """The virtual monitor's scale, as the display settings would set it:
        through Mutter's DisplayConfig."""
        from gi.repository import GLib
        serial, monitors, logical, _ = self.call(
            "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
            "org.gnome.Mutter.DisplayConfig", "GetCurrentState", None,
            "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})")
        connector = monitors[0][0][0]
        mode = [m[0] for m in monitors[0][1] if m[6].get("is-current")][0]
        args = GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})", (
            serial, 1, [(0, 0, float(scale), 0, True, [(connector, mode, {})])], {}))
        self.call("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                  "org.gnome.Mutter.DisplayConfig", "ApplyMonitorsConfig", args)

    def monitor(self):
        """The virtual monitor's pixels: the shell offers a scale only where
        the logical screen stays large enough, so at a scale the monitor is
        OUTPUT's logical size times it."""
        return (int(OUTPUT[0] * self.scale), int(OUTPUT[1] * self.scale))

    def output_size(self):
        return OUTPUT

    def changing_by_itself(self):
        # The top bar, with its clock.
        return [tuple(self.eval("(b => [b.x, b.y, b.x + b.width, b.y + b.height])"
                                "(Main.layoutManager.panelBox)"))]

    def answers_eval(self):
        """Whether the shell is up with our extension enabled."""
        if self.server.poll() is not None:
            raise AssertionError("gnome-shell exited with %s: %s" % (
                self.server.returncode, self.log_text("gnome.log")[-2000:]))
        _, GLib = dbus()
        try:
            return self.eval("1") == 1
        except (GLib.Error, AssertionError):
            return False

    def eval(self, script):
        """Runs JavaScript in the shell; its value (which the shell sends as
        JSON)."""
        from gi.repository import GLib
        ok, out = self.call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                            GLib.Variant("(s)", (script,)), "(bs)")
        if not ok:
            raise AssertionError("org.gnome.Shell.Eval failed: %s: %s" % (out, script[:200]))
        return json.loads(out) if out else None

    # Without its experimental fractional scaling the shell's stage is in
    # the monitor's pixels, windows scaled up by the monitor's integer scale:
    # the harness's logical pixels are the stage's divided by it.

    def windows(self):
        found = self.eval("""global.get_window_actors().map(a => {
            const w = a.meta_window, f = w.get_frame_rect(), b = w.get_buffer_rect();
            return {title: w.get_title(), app_id: w.get_wm_class(), pid: w.get_pid(),
                    frame: [f.x, f.y, f.width, f.height], content: [b.x, b.y, b.width, b.height],
                    server_side: w.decorated, focused: w.has_focus(),
                    shown: a.visible && !w.minimized && b.width > 0}; })""")
        for w in found:
            for key in ("frame", "content"):
                w[key] = [v / self.scale for v in w[key]]
        return found

    def place_window(self, pid, x, y):
        self.eval("global.get_window_actors().map(a => a.meta_window).filter(w => "
                  "w.get_pid() === %d).forEach(w => w.move_frame(false, %d, %d)); true"
                  % (pid, x * self.scale, y * self.scale))

    def close_window(self, pid):
        self.eval("global.get_window_actors().map(a => a.meta_window).filter(w => "
                  "w.get_pid() === %d).forEach(w => w.delete(global.get_current_time())); true"
                  % pid)

    def screenshot(self, output=None):
        path = os.path.join(self.runtime, "shot.png")
        from gi.repository import GLib
        self.call("org.gnome.Shell", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot",
                  "Screenshot", GLib.Variant("(bbs)", (False, False, path)), "(bs)", timeout=20)
        blob = subprocess.run(["convert", path, "ppm:-"], capture_output=True, timeout=20,
                              check=True).stdout
        os.unlink(path)
        return Image.from_ppm(blob)

    # The clipboard, as the shell's own St.Clipboard sees it.

    def clipboard_text(self):
        """What the desktop's clipboard holds as text, or None."""
        self.eval("global._velmora_clip = undefined; imports.gi.St.Clipboard.get_default()"
                  ".get_text(imports.gi.St.ClipboardType.CLIPBOARD, (c, t) => "
                  "{ global._velmora_clip = [t]; }); true")
        return wait_until(lambda: self.eval("global._velmora_clip === undefined ? null : "
                                            "global._velmora_clip"), 10,
                          what="the clipboard's text")[0]

    def set_clipboard(self, text):
        self.eval("imports.gi.St.Clipboard.get_default().set_text("
                  "imports.gi.St.ClipboardType.CLIPBOARD, %s); true" % json.dumps(text))

    # Input through Clutter's virtual devices, one event an Eval.

    def need_devices(self):
        if self.devices:
            return
        self.eval("""const C = imports.gi.Clutter;
            const seat = C.get_default_backend().get_default_seat();
            global._velmora_pointer = seat.create_virtual_device(C.InputDeviceType.POINTER_DEVICE);
            global._velmora_keyboard = seat.create_virtual_device(
                C.InputDeviceType.KEYBOARD_DEVICE);
            global._velmora_touch = seat.create_virtual_device(
                C.InputDeviceType.TOUCHSCREEN_DEVICE); true""")
        self.devices = True

    def clutter(self, call):
        self.need_devices()
        self.eval("const C = imports.gi.Clutter; const t = GLib.get_monotonic_time(); %s; true"
                  % call)

    def send_input(self, command, timeout=10.0):
        word, _, rest = command.partition(" ")
        buttons = {"left": 1, "middle": 2, "right": 3, "": 1}
        if word == "devices":
            self.need_devices()
        elif word == "move":
            x, y = rest.split()
            self.clutter("global._velmora_pointer.notify_absolute_motion(t, %s, %s)" % (x, y))
            self.next_frames()
        elif word in ("press", "release", "click"):
            b = buttons[rest]
            for state in (["PRESSED"] if word == "press" else ["RELEASED"]
                          if word == "release" else ["PRESSED", "RELEASED"]):
                self.clutter("global._velmora_pointer.notify_button(t, %d, C.ButtonState.%s)"
                             % (b, state))
        elif word == "type":
            # The shell finds the key for a keysym but leaves Shift to us.
            for ch in rest:
                shifted = ch.isupper() or ch in SHIFTED
                for state in ("PRESSED", "RELEASED"):
                    if shifted and state == "PRESSED":
                        self.clutter("global._velmora_keyboard.notify_keyval(t, C.KEY_Shift_L, "
                                     "C.KeyState.PRESSED)")
                    self.clutter("global._velmora_keyboard.notify_keyval(t, "
                                 "C.unicode_to_keysym(%d), C.KeyState.%s)" % (ord(ch), state))
                    if shifted and state == "PRESSED":
                        self.hold_chord()
                    if shifted and state == "RELEASED":
                        self.clutter("global._velmora_keyboard.notify_keyval(t, C.KEY_Shift_L, "
                                     "C.KeyState.RELEASED)")
        elif word == "key":
            names = [{"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L",
                      "super": "Super_L"}.get(k, k) for k in rest.split("+")]
            for name in names:
                self.clutter("global._velmora_keyboard.notify_keyval(t, C.KEY_%s, "
                             "C.KeyState.PRESSED)" % name)
            if len(names) > 1:
                self.hold_chord()
            for name in reversed(names):
                self.clutter("global._velmora_keyboard.notify_keyval(t, C.KEY_%s, "
                             "C.KeyState.RELEASED)" % name)
        elif word == "touch":
            parts = rest.split()
            if parts[0] == "down":
                self.clutter("global._velmora_touch.notify_touch_down(t, %s, %s, %s)"
                             % tuple(parts[1:4]))
                self.next_frames()
            elif parts[0] == "move":
                self.clutter("global._velmora_touch.notify_touch_motion(t, %s, %s, %s)"
                             % tuple(parts[1:4]))
            else:
                self.clutter("global._velmora_touch.notify_touch_up(t, %s)" % parts[1])
        else:
            raise AssertionError("no such input command: " + command)

    def move(self, x, y):
        self.send_input("move %d %d" % (round(x * self.scale), round(y * self.scale)))

    def hold_chord(self):
        """The shell runs every key through IBus (which it starts with any
        input source) but sends a modifier's state to the client at once: a
        chord let go as soon as it is pressed reaches the client as the key
        alone. A hand holds a chord a good while longer than IBus takes."""
        time.sleep(CHORD_HOLD)

    def next_frames(self, count=2):
        """Waits for the stage to draw count frames: the shell finds the
        surface under the pointer or a finger when it updates the stage, so
        a press sent sooner goes where the pointer was before."""
        self.eval("if (!global._velmora_frame_handler) global._velmora_frame_handler = "
                  "global.stage.connect('after-paint', () => global._velmora_frames++); "
                  "global._velmora_frames = 0; global.stage.queue_redraw(); true")
        wait_until(lambda: self.eval("(global.stage.queue_redraw(), global._velmora_frames)")
                   >= count, 10, interval=0.02, what="the shell to draw a frame")

    def touch(self, what, finger, x=None, y=None):
        if x is None:
            self.send_input("touch up %d" % finger)
        else:
            self.send_input("touch %s %d %d %d" % (what, finger, round(x * self.scale),
                                                   round(y * self.scale)))


class KwinSession(DesktopSession):
    """KWin 5.27 headless (--virtual) at a scale, fractional ones too, with
    Breeze's decorations and its permission checks off for our tools."""

    tools = KWIN_TOOLS
    portal_backends = [(PORTAL_KDE, "org.freedesktop.impl.portal.desktop.kde")]

    def __init__(self, scale=1, dark=None):
        super().__init__("kwin", scale=scale, dark=dark)
        self.scripts = 0

    def start(self):
        self.make_folders()
        home = os.path.join(self.tmp, "compositor-home")
        config = os.path.join(home, ".config")
        os.makedirs(config)
        with open(os.path.join(config, "kwinrc"), "w") as f:
            # Windows placed in the middle of the output, no focus stealing
            # prevention for the test's windows, no animations.
            f.write("[Windows]\nPlacement=Centered\nFocusStealingPreventionLevel=0\n"
                    "[Compositing]\nAnimationSpeed=0\n[Plugins]\nkwin4_effect_fadeEnabled=false\n"
                    "kwin4_effect_scaleEnabled=false\nslideEnabled=false\n")
        self.write_colour_scheme(self.dark)
        # The packaged binary's capability may keep it from starting here.
        binary = os.path.join(self.tmp, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), binary)
        os.chmod(binary, 0o755)
        if os.geteuid() == 0:
            for root, dirs, files in os.walk(home):
                for n in dirs + files:
                    os.chown(os.path.join(root, n), NOBODY, NOBODY)
        self.start_buses()
        self.socket = "wayland-velmora"
        self.session_env = {"XDG_CURRENT_DESKTOP": "KDE", "XDG_SESSION_TYPE": "wayland",
                            "KDE_FULL_SESSION": "true", "QT_QPA_PLATFORMTHEME": "kde"}
        env = self.compositor_env(dict(self.session_env, **{
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "XDG_CONFIG_HOME": config,
            "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1",
            "QT_LOGGING_RULES": "kwin_scripting.debug=true;js.debug=true;qml.debug=true",
        }))
        self.start_server([binary, "--virtual", "--width", str(int(OUTPUT[0] / self.scale)),
                           "--height", str(int(OUTPUT[1] / self.scale)), "--scale",
                           str(self.scale), "--no-lockscreen", "--socket", self.socket],
                          env, "kwin")
        self.wait_for_socket(self.socket, "kwin_wayland")
        wait_until(lambda: self.has_owner("org.kde.KWin"), 30, interval=0.2,
                   what="kwin_wayland on the bus")
        self.input = subprocess.Popen(as_compositor_user() + [self.input_helper, "-"],
                                      env=self.env({}),
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=self.log("wl_input.log"))
        self.send_input("devices")

    def write_colour_scheme(self, dark, notify=False):
        """The colour scheme as Plasma's settings write it: its name and its
        window colours in kdeglobals (the portal's KDE backend reads them),
        then, while the desktop runs, the change announced as Plasma's colour
        settings announce it (KConfig's ConfigChanged, KGlobalSettings's
        notifyChange)."""
        config = os.path.join(self.tmp, "compositor-home", ".config")
        background = "35,38,41" if dark else "239,240,241"
        path = os.path.join(config, "kdeglobals")
        with open(path, "w") as f:
            f.write("[General]\nColorScheme=%s\n[Colors:Window]\nBackgroundNormal=%s\n"
                    "[Colors:View]\nBackgroundNormal=%s\n"
                    % ("BreezeDark" if dark else "BreezeLight", background, background))
        if os.geteuid() == 0:
            os.chown(path, NOBODY, NOBODY)
        if notify:
            from gi.repository import GLib
            groups = {"General": [b"ColorScheme"], "Colors:Window": [b"BackgroundNormal"],
                      "Colors:View": [b"BackgroundNormal"]}
            self.connection.emit_signal(None, "/kdeglobals", "org.kde.kconfig.notify",
                                        "ConfigChanged", GLib.Variant("(a{saay})", (groups,)))
            # Then, as the colour settings do, that the palette changed (0).
            self.connection.emit_signal(None, "/KGlobalSettings", "org.kde.KGlobalSettings",
                                        "notifyChange", GLib.Variant("(ii)", (0, 0)))
            self.connection.flush_sync(None)

    def script(self, body):
        """Runs a KWin script; what it prints with print(), read back from
        KWin's log."""
        from gi.repository import GLib
        self.scripts += 1
        name = "velmora-%d" % self.scripts
        marker = "velmora-out-%d " % self.scripts
        path = os.path.join(self.tmp, name + ".js")
        with open(path, "w") as f:
            f.write("print(%s + (function () { %s })());\n" % (json.dumps(marker), body))
        os.chmod(path, 0o644)
        script_id = self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                              "loadScript", GLib.Variant("(ss)", (path, name)), "(i)")[0]
        self.call("org.kde.KWin", "/%d" % script_id, "org.kde.kwin.Script", "run")

        def printed():
            for line in self.log_text("kwin.log").splitlines():
                if marker in line:
                    return [line.split(marker, 1)[1]]
            return None
        try:
            return wait_until(printed, 10, what="KWin's script to print")[0]
        finally:
            self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                      GLib.Variant("(s)", (name,)), "(b)")

    def windows(self):
        return json.loads(self.script("""
            return JSON.stringify(workspace.clientList().map(function (c) {
                var f = c.frameGeometry, b = c.bufferGeometry;
                return {title: c.caption, app_id: c.resourceClass, pid: c.pid,
                        frame: [f.x, f.y, f.width, f.height], content: [b.x, b.y, b.width, b.height],
                        server_side: !c.noBorder, focused: c.active,
                        shown: !c.minimized && !c.hidden && b.width > 0};
            }));"""))

    def place_window(self, pid, x, y):
        self.script("workspace.clientList().forEach(function (c) { if (c.pid === %d) { "
                    "var f = c.frameGeometry; c.frameGeometry = {x: %d, y: %d, width: f.width, "
                    "height: f.height}; } }); return '';" % (pid, x, y))

    def close_window(self, pid):
        self.script("workspace.clientList().forEach(function (c) { if (c.pid === %d) "
                    "c.closeWindow(); }); return '';" % pid)

    def screenshot(self, output=None):
        Gio, GLib = dbus()
        r, w = os.pipe()
        fds = Gio.UnixFDList.new()
        fds.append(w)
        os.close(w)
        reply, _ = self.connection.call_with_unix_fd_list_sync(
            "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
            # The output's own pixels, not its logical size.
            "CaptureActiveScreen", GLib.Variant("(a{sv}h)", (
                {"native-resolution": GLib.Variant("b", True)}, 0)),
            GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 20000, fds, None)
        del fds  # its copy of the pipe's end, or the read below never ends
        meta = reply.unpack()[0]
        chunks = []
        with os.fdopen(r, "rb") as f:
            while True:
                chunk = f.read(1 << 20)
                if not chunk:
                    break
                chunks.append(chunk)
        raw = b"".join(chunks)
        width, height, stride = meta["width"], meta["height"], meta["stride"]
        # QImage's 32-bit formats: B, G, R, A bytes on a little-endian machine.
        rows = b"".join(raw[y * stride:y * stride + width * 4] for y in range(height))
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = rows[2::4], rows[1::4], rows[0::4]
        return Image(width, height, bytes(rgb))

    def move(self, x, y):
        """Fake input's positions are the compositor's logical ones."""
        self.send_input("move %d %d" % (round(x), round(y)))

    def touch(self, what, finger, x=None, y=None):
        if x is None:
            self.send_input("touch up %d" % finger)
        else:
            self.send_input("touch %s %d %d %d" % (what, finger, round(x), round(y)))

    # KWin offers its privileged interfaces (fake input, data control) only
    # to clients whose executable it can read in /proc: as root, ours are
    # not, so they run as the compositor's user.

    def tool(self, cmd, check=True, timeout=10, input=None):
        return super().tool(as_compositor_user() + cmd, check, timeout, input)

    def start_helper(self, cmd, stdout=subprocess.DEVNULL):
        return super().start_helper(as_compositor_user() + cmd, stdout)

    def clipboard_text(self):
        r = subprocess.run(as_compositor_user() + ["wl-paste", "--no-newline"], env=self.env({}),
                           capture_output=True, timeout=10)
        return r.stdout.decode() if r.returncode == 0 else None

    def set_clipboard(self, text):
        self.start_helper(["wl-copy", "--foreground", "--", text])
