"""A few requests of the X protocol, spoken directly over the server's
socket, for what no command-line tool does: sending the program client
messages (a window manager's ping), listening on the root window for what it
sends there (its answer, startup notification), playing a desktop settings
manager (XSETTINGS), and reading the pointer's cursor image (XFIXES)."""

import select
import socket
import struct
import time

SELECTION_REQUEST = 30
SELECTION_NOTIFY = 31
CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
PROPERTY_CHANGE_MASK = 1 << 22


def pad4(n):
    return (4 - n % 4) % 4


class XConnection:
    def __init__(self, display, timeout=5.0):
        number = int(display.lstrip(":").split(".")[0])
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect("/tmp/.X11-unix/X%d" % number)
        self.sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        head = self._read(8)
        if head[0] != 1:
            raise ConnectionError("the server refused the connection")
        body = self._read(struct.unpack_from("<H", head, 6)[0] * 4)
        vendor_length = struct.unpack_from("<H", body, 16)[0]
        formats = body[21]
        screen = 32 + vendor_length + pad4(vendor_length) + 8 * formats
        self.root = struct.unpack_from("<I", body, screen)[0]
        self.id_base, self.id_mask = struct.unpack_from("<II", body, 4)
        self.next_id = 1
        self.events = []

    def close(self):
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise ConnectionError("the server closed the connection")
            data += chunk
        return data

    def _packet(self):
        p = self._read(32)
        if p[0] == 1:
            p += self._read(struct.unpack_from("<I", p, 4)[0] * 4)
        return p

    def _reply(self):
        while True:
            p = self._packet()
            if p[0] == 1:
                return p
            if p[0] == 0:
                raise RuntimeError("X error %d" % p[1])
            self.events.append(p)

    def intern(self, name):
        n = name.encode()
        self.sock.sendall(struct.pack("<BBHHxx", 16, 0, 2 + (len(n) + pad4(len(n))) // 4, len(n))
                          + n + b"\0" * pad4(len(n)))
        return struct.unpack_from("<I", self._reply(), 8)[0]

    def new_id(self):
        xid = self.id_base | (self.next_id & self.id_mask)
        self.next_id += 1
        return xid

    def create_window(self, visible=False):
        """An unmapped window of this client's own: input-only, or with
        visible an ordinary 10 x 10 one that a window manager would frame."""
        wid = self.new_id()
        size, klass = (10, 1) if visible else (1, 2)
        self.sock.sendall(struct.pack("<BBHIIhhHHHHII", 1, 0, 8, wid, self.root, -10, -10, size,
                                      size, 0, klass, 0, 0))
        return wid

    def map_window(self, window):
        self.sock.sendall(struct.pack("<BxHI", 8, 2, window))
        self.sync()

    def destroy_window(self, window):
        self.sock.sendall(struct.pack("<BxHI", 4, 2, window))
        self.sync()

    def change_property(self, window, prop, prop_type, fmt, data):
        """Replaces a property; data is bytes (format 8) or a list of ints (32)."""
        if fmt == 32:
            n = len(data)
            data = struct.pack("<%dI" % n, *data)
        else:
            n = len(data)
        self.sock.sendall(struct.pack("<BBHIIIBxxxI", 18, 0, 6 + (len(data) + pad4(len(data))) // 4,
                                      window, prop, prop_type, fmt, n)
                          + data + b"\0" * pad4(len(data)))
        self.sync()

    def set_selection_owner(self, window, selection):
        self.sock.sendall(struct.pack("<BxHIII", 22, 4, window, selection, 0))
        self.sync()

    def selection_owner(self, selection):
        """The window that owns a selection, 0 for none."""
        self.sock.sendall(struct.pack("<BxHI", 23, 2, selection))
        return struct.unpack_from("<I", self._reply(), 8)[0]

    def convert_selection(self, requestor, selection, target, prop, time=0):
        self.sock.sendall(struct.pack("<BxHIIIII", 24, 6, requestor, selection, target, prop,
                                      time))
        self.sync()

    def get_property(self, window, prop, delete=True, max_bytes=1 << 20):
        """(type, format, bytes) of a property; type 0 when there is none."""
        self.sock.sendall(struct.pack("<BBHIIIII", 20, 1 if delete else 0, 6, window, prop, 0,
                                      0, (max_bytes + 3) // 4))
        r = self._reply()
        fmt, kind, items = r[1], struct.unpack_from("<I", r, 8)[0], struct.unpack_from("<I", r, 16)[0]
        return kind, fmt, r[32:32 + items * max(fmt, 8) // 8]

    def send_selection_notify(self, requestor, selection, target, prop, time=0):
        event = struct.pack("<BxHIIIII", SELECTION_NOTIFY, 0, time, requestor, selection, target,
                            prop).ljust(32, b"\0")
        self.sock.sendall(struct.pack("<BBHII", 25, 0, 11, requestor, 0) + event)
        self.sync()

    def next_event(self, codes, timeout):
        """The next event whose code is in codes, as raw bytes, or None."""
        deadline = time.monotonic() + timeout
        while True:
            for i, p in enumerate(self.events):
                if p[0] & 0x7F in codes:
                    return self.events.pop(i)
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.sock], [], [], left)[0]:
                return None
            self.events.append(self._packet())

    def extension(self, name):
        """The major opcode of an extension, or None."""
        n = name.encode()
        self.sock.sendall(struct.pack("<BxHHxx", 98, 2 + (len(n) + pad4(len(n))) // 4, len(n))
                          + n + b"\0" * pad4(len(n)))
        r = self._reply()
        return r[9] if r[8] else None

    def cursor_image(self):
        """The pointer's current cursor: (width, height, xhot, yhot, pixels)."""
        if not hasattr(self, "xfixes"):
            self.xfixes = self.extension("XFIXES")
            self.sock.sendall(struct.pack("<BBHII", self.xfixes, 0, 3, 4, 0))  # QueryVersion
            self._reply()
        self.sock.sendall(struct.pack("<BBH", self.xfixes, 4, 1))  # GetCursorImage
        r = self._reply()
        width, height, xhot, yhot = struct.unpack_from("<HHHH", r, 12)
        return width, height, xhot, yhot, r[32:32 + 4 * width * height]

    def sync(self):
        self.sock.sendall(struct.pack("<BxH", 43, 1))  # GetInputFocus
        self._reply()

    def listen(self, window, mask):
        """Selects events on someone's window (the root) for this client."""
        self.sock.sendall(struct.pack("<BxHIII", 2, 4, window, 1 << 11, mask))
        self.sync()

    def send_client_message(self, destination, window, message_type, longs, event_mask=0):
        longs = (list(longs) + [0] * 5)[:5]
        event = struct.pack("<BBHII5I", CLIENT_MESSAGE, 32, 0, window, message_type, *longs)
        self.sock.sendall(struct.pack("<BBHII", 25, 0, 11, destination, event_mask) + event)
        self.sync()

    def client_messages(self, timeout):
        """Yields (window, type, format, data bytes) of client messages
        received, until timeout seconds have passed."""
        deadline = time.monotonic() + timeout
        while True:
            while self.events:
                p = self.events.pop(0)
                if p[0] & 0x7F == CLIENT_MESSAGE:
                    window, message_type = struct.unpack_from("<II", p, 4)
                    yield window, message_type, p[1], p[12:32]
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.sock], [], [], left)[0]:
                return
            self.events.append(self._packet())


class ClipboardManager(XConnection):
    """Plays the desktop's clipboard manager (the freedesktop SAVE_TARGETS
    protocol): owns CLIPBOARD_MANAGER, and when a client that is exiting asks
    it to save, takes the clipboard's UTF8_STRING and says it is done."""

    def __init__(self, display, timeout=5.0):
        super().__init__(display, timeout)
        self.window = self.create_window()
        self.manager, self.save_targets = self.intern("CLIPBOARD_MANAGER"), self.intern("SAVE_TARGETS")
        self.clipboard, self.utf8 = self.intern("CLIPBOARD"), self.intern("UTF8_STRING")
        self.saved = self.intern("SAVED")
        self.set_selection_owner(self.window, self.manager)

    def save(self, timeout=5.0):
        """Waits for a save request and serves it; the text saved, or None
        when no request came."""
        request = self.next_event([SELECTION_REQUEST], timeout)
        if request is None:
            return None
        requestor, selection, target = struct.unpack_from("<III", request, 12)
        if (selection, target) != (self.manager, self.save_targets):
            return None
        self.convert_selection(self.window, self.clipboard, self.utf8, self.saved)
        if self.next_event([SELECTION_NOTIFY], timeout) is None:
            return None
        kind, fmt, data = self.get_property(self.window, self.saved)
        self.send_selection_notify(requestor, self.manager, self.save_targets, 0)
        return data.decode(errors="replace") if kind == self.utf8 else None
