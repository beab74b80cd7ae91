"""A hostile X client for the end-to-end tests: another program on the same
server that sends our windows synthetic events (send_event set) claiming
whatever it likes, writes properties on them, destroys them, and floods them.
Built on python-xlib; the floods write requests straight to a socket of their
own, since one request per Python call is too slow to make a flood."""

import socket
import struct
import threading
import time

from Xlib import X, Xatom, display, protocol


class Hostile:
    def __init__(self, display_name):
        self.d = display.Display(display_name)
        self.root = self.d.screen().root

    def close(self):
        self.d.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def atom(self, name):
        return self.d.intern_atom(name)

    def window(self, xid):
        return self.d.create_resource_object("window", xid)

    def send(self, xid, event, mask=0):
        self.window(xid).send_event(event, event_mask=mask, propagate=False)
        self.d.sync()

    def key_press(self, xid, keycode, state=0, release=False):
        kind = protocol.event.KeyRelease if release else protocol.event.KeyPress
        self.send(xid, kind(time=X.CurrentTime, root=self.root, window=self.window(xid),
                            same_screen=1, child=X.NONE, root_x=0, root_y=0, event_x=0,
                            event_y=0, state=state, detail=keycode))

    def selection_clear(self, owner, selection):
        self.send(owner, protocol.event.SelectionClear(time=X.CurrentTime,
                                                       window=self.window(owner),
                                                       atom=self.atom(selection)))

    def selection_owner(self, selection):
        owner = self.d.get_selection_owner(self.atom(selection))
        return owner.id if owner else 0

    def configure_notify(self, xid, x, y, width, height):
        w = self.window(xid)
        self.send(xid, protocol.event.ConfigureNotify(event=w, window=w, above_sibling=X.NONE,
                                                      x=x, y=y, width=width, height=height,
                                                      border_width=0, override=0),
                  X.StructureNotifyMask)

    def focus_out(self, xid):
        self.send(xid, protocol.event.FocusOut(detail=X.NotifyNonlinear, window=self.window(xid),
                                               mode=X.NotifyNormal), X.FocusChangeMask)

    def set_cardinals(self, xid, name, values, kind=Xatom.CARDINAL):
        self.set_property(xid, name, kind, 32, values)

    def set_property(self, xid, name, kind, format, values):
        """Any type, any format (8, 16, 32), any number of items."""
        self.window(xid).change_property(self.atom(name), kind, format, values)
        self.d.sync()

    def delete_property(self, xid, name):
        self.window(xid).delete_property(self.atom(name))
        self.d.sync()

    def set_wm_state(self, xid, state):
        wm_state = self.atom("WM_STATE")
        self.window(xid).change_property(wm_state, wm_state, 32, [state, 0])
        self.d.sync()

    def ping(self, xid, timeout=5.0):
        """A round trip through the program: it answers _NET_WM_PING (EWMH)
        after everything sent to it before, in order."""
        protocols, ping = self.atom("WM_PROTOCOLS"), self.atom("_NET_WM_PING")
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self._pings = getattr(self, "_pings", 0) + 1
        stamp = 0x5000 + self._pings
        self.send(xid, protocol.event.ClientMessage(window=self.window(xid),
                                                    client_type=protocols,
                                                    data=(32, [ping, stamp, xid, 0, 0])))
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.d.pending_events():
                time.sleep(0.005)
                continue
            ev = self.d.next_event()
            if (ev.type == X.ClientMessage and ev.client_type == protocols
                    and list(ev.data[1][:2]) == [ping, stamp]):
                return
        raise AssertionError("the program did not answer a ping")

    def destroy(self, xid):
        self.window(xid).destroy()
        self.d.sync()


class Flood(threading.Thread):
    """Floods a window with a fixed number of exposures from a connection of
    its own: synthetic Expose events (SendEvent), or ClearArea with
    exposures, which makes the server itself send real ones. A fixed number,
    not as many as fit in a time, so that a fast machine and a slow one ask
    the same of the program. count is what was sent so far."""

    BATCH = 4096

    def __init__(self, display_name, xid, width, height, kind="synthetic", total=1_000_000):
        super().__init__(daemon=True)
        import xproto
        self.conn = xproto.XConnection(display_name)
        self.kind, self.total = kind, total
        if kind == "synthetic":
            expose = struct.pack("<BxHIHHHHH", 12, 0, xid, 0, 0, width, height, 0).ljust(32, b"\0")
            self.request = struct.pack("<BBHII", 25, 0, 11, xid, X.ExposureMask) + expose
        else:
            self.request = struct.pack("<BBHIhhHH", 61, 1, 4, xid, 0, 0, width, height)
        self.count = 0
        self.error = None

    def run(self):
        batch = self.request * self.BATCH
        try:
            while self.count < self.total:
                n = min(self.BATCH, self.total - self.count)
                self.conn.sock.sendall(batch if n == self.BATCH else self.request * n)
                self.count += n
        except (OSError, socket.timeout) as e:
            self.error = e

    def finish(self, timeout=600.0):
        """Waits until everything is sent and the server has carried it out."""
        self.join(timeout)
        if self.is_alive() or self.error:
            raise AssertionError("the flood was not sent: %s" % (self.error or "timed out"))
        self.conn.sock.settimeout(timeout)
        self.conn.sync()
        self.conn.close()
