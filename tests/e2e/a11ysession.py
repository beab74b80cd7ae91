"""A private session bus (dbus-daemon) and the accessibility bus on it
(at-spi-bus-launcher, which starts its own bus and the registry), for the
accessibility tests, with the switch a screen reader turns on
(org.a11y.Status ScreenReaderEnabled) read and set through Gio."""

import os
import subprocess

from gi.repository import Gio, GLib

from xsession import StartsAndStops, Timeout, wait_until

NEEDED = ["/usr/bin/dbus-daemon", "/usr/libexec/at-spi-bus-launcher"]


def missing():
    return [p for p in NEEDED if not os.path.exists(p)]


class BusSession(StartsAndStops):
    """dbus-daemon --session on a socket of its own, and the launcher on it."""

    def __init__(self, x, screen_reader):
        self.x = x
        self.screen_reader = screen_reader
        self.daemon = None
        self.launcher = None
        self.address = None
        self.bus = None

    def start(self):
        r, w = os.pipe()
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=%d" % w],
            pass_fds=(w,), env=self.x.env({}), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(w)
        with os.fdopen(r) as f:
            self.address = f.readline().strip()
        if not self.address:
            raise AssertionError("dbus-daemon gave no address")
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=0",
             "--screen-reader=%d" % int(self.screen_reader)],
            env=self.env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        wait_until(lambda: "org.a11y.Bus" in self.names(), 15, what="the accessibility bus")
        wait_until(self.a11y_address, 15, what="the accessibility bus's address")

    def stop(self):
        for proc in (self.launcher, self.daemon):
            if proc and proc.poll() is None:
                # The launcher's group holds the accessibility bus and the registry.
                try:
                    os.killpg(proc.pid, 15)
                except ProcessLookupError:
                    pass
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, 9)
                    proc.wait(5)

    def env(self, extra=None):
        e = {"DBUS_SESSION_BUS_ADDRESS": self.address}
        e.update(extra or {})
        return self.x.env(e)

    def call(self, bus, name, path, iface, method, args=None, reply=None):
        return bus.call_sync(name, path, iface, method, args,
                             GLib.VariantType(reply) if reply else None,
                             Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def names(self, bus=None):
        return self.call(bus or self.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "ListNames", None, "(as)")[0]

    def a11y_address(self):
        try:
            return self.call(self.bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                             "GetAddress", None, "(s)")[0]
        except GLib.Error:
            return None

    def a11y_bus(self):
        return Gio.DBusConnection.new_for_address_sync(
            self.a11y_address(), Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def pids_on(self, bus):
        """The processes connected to a bus, by their unique names."""
        pids = set()
        for name in self.names(bus):
            if name.startswith(":"):
                try:
                    pids.add(self.call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                       GLib.Variant("(s)", (name,)), "(u)")[0])
                except GLib.Error:
                    pass  # gone meanwhile
        return pids

    def set_switch(self, prop, value):
        self.call(self.bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                  "Set", GLib.Variant("(ssv)", ("org.a11y.Status", prop, GLib.Variant("b", value))))

    def desktop_children(self, bus):
        return self.call(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                         "org.a11y.atspi.Accessible", "GetChildren", None, "(a(so))")[0]
