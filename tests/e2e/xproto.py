"""A few requests of the X protocol, spoken directly over the server's
socket: enough to send the program client messages (a window manager's
ping) and to listen on the root window for what it sends there (its answer,
startup notification), which no command-line tool does."""

import select
import socket
import struct
import time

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
