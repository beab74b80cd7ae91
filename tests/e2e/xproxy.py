"""A proxy between the program and the X server that cuts the connection
where the test says: after N requests from the client (its connection setup
counts as the first), after N bytes, or when told. It listens on a display
number of its own (with a lock file, as X servers keep, so that no server
started meanwhile takes the number) and forwards to the real server's
socket. A cut either closes both directions, as a server that dies does, or
first stops reading from the client only, so that the client's next write
meets a peer that has stopped reading: the write that raises SIGPIPE."""

import os
import select
import socket
import struct
import threading
import time


def free_display():
    """A display number with neither socket nor lock, and its lock taken."""
    for n in range(400, 1000):
        lock = "/tmp/.X%d-lock" % n
        if os.path.exists("/tmp/.X11-unix/X%d" % n):
            continue
        try:
            fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except FileExistsError:
            continue
        os.write(fd, b"%10d\n" % os.getpid())
        os.close(fd)
        return n
    raise AssertionError("no free display number")


CREATE_WINDOW = 1
MAP_WINDOW = 8


class ClientStream:
    """Splits what the client sends into its messages: the connection setup,
    then requests (in the BIG-REQUESTS form too, whose 16-bit length is 0
    and a 32-bit one follows); windows holds the ids of the windows it asked
    to create, and mapped how many messages went up to its first MapWindow."""

    def __init__(self):
        self.buffer = b""
        self.setup_done = False
        self.little = True
        self.windows = []
        self.messages = 0
        self.mapped = None

    def ends(self, data):
        """Offsets in data just after each message that data completes."""
        held = len(self.buffer)  # bytes of an unfinished message from before
        self.buffer += data
        ends = []
        at = 0
        while True:
            size = self._size(self.buffer[at:])
            if size is None or at + size > len(self.buffer):
                break
            self.messages += 1
            if self.setup_done and self.buffer[at] == CREATE_WINDOW:
                fmt = "<I" if self.little else ">I"
                self.windows.append(struct.unpack_from(fmt, self.buffer, at + 4)[0])
            if self.setup_done and self.buffer[at] == MAP_WINDOW and self.mapped is None:
                self.mapped = self.messages
            at += size
            self.setup_done = True
            ends.append(at - held)
        self.buffer = self.buffer[at:]
        return ends

    def _size(self, b):
        if not self.setup_done:
            if len(b) < 12:
                return None
            self.little = b[0] == 0x6C
            fmt = "<" if self.little else ">"
            name, data = struct.unpack_from(fmt + "HH", b, 6)
            return 12 + name + (-name % 4) + data + (-data % 4)
        if len(b) < 4:
            return None
        fmt = "<" if self.little else ">"
        length = struct.unpack_from(fmt + "H", b, 2)[0]
        if length == 0:
            if len(b) < 8:
                return None
            length = struct.unpack_from(fmt + "I", b, 4)[0]
        return 4 * max(length, 1)


class XProxy:
    """Forwards one display to another; cut_after_requests or
    cut_after_bytes (None: never) say where the first connection is cut, and
    half_close how. requests counts what went through, for a first run that
    finds how many a session makes. Each direction of a connection has a
    thread of its own, so that neither side's writing can hold up the
    other's (a single loop that blocks in a write deadlocks with a server
    that stops reading while its own output waits)."""

    def __init__(self, server_display, cut_after_requests=None, cut_after_bytes=None,
                 half_close=False, linger=0.5):
        self.server_path = "/tmp/.X11-unix/X%d" % int(server_display.lstrip(":").split(".")[0])
        self.cut_after_requests = cut_after_requests
        self.cut_after_bytes = cut_after_bytes
        self.half_close = half_close
        self.linger = linger  # how long a half-closed connection stays before it closes
        self.requests = 0
        self.bytes = 0
        self.cut = False
        self._lock = threading.Lock()
        self._first = None  # (client, server) of the first connection
        self._stream = None  # what its client sent, as ClientStream sees it
        self._sockets = []
        self._threads = []
        self._stop = threading.Event()
        self.number = free_display()
        self.display = ":%d" % self.number
        self.path = "/tmp/.X11-unix/X%d" % self.number
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(4)
        self.wake_r, self.wake_w = os.pipe()
        self._start(self._accept)

    def close(self):
        self._stop.set()
        os.write(self.wake_w, b"x")
        with self._lock:
            for s in self._sockets:
                _shutdown(s, socket.SHUT_RDWR)
        for t in list(self._threads):
            t.join(10)
        for s in self._sockets:
            s.close()
        self.listener.close()
        os.close(self.wake_r)
        os.close(self.wake_w)
        for p in (self.path, "/tmp/.X%d-lock" % self.number):
            try:
                os.unlink(p)
            except FileNotFoundError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    @property
    def windows(self):
        """The windows the first connection asked to create."""
        return list(self._stream.windows) if self._stream else []

    @property
    def mapped(self):
        """How many requests went up to the first connection's first
        MapWindow (the setup counts as one), or None."""
        return self._stream.mapped if self._stream else None

    def cut_now(self):
        """Cuts the first connection at once (half_close says how)."""
        with self._lock:
            if self._first is None:
                raise AssertionError("nothing is connected")
            self._cut()

    def _start(self, target, *args):
        t = threading.Thread(target=target, args=args, daemon=True)
        self._threads.append(t)
        t.start()

    def _accept(self):
        while not self._stop.is_set():
            ready = select.select([self.listener, self.wake_r], [], [])[0]
            if self.wake_r in ready:
                return
            client, _ = self.listener.accept()
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.server_path)
            with self._lock:
                self._sockets += [client, server]
                first = self._first is None
                if first:
                    self._first = (client, server)
                    if self._limit_reached():
                        self._cut()
            stream = ClientStream() if first else None
            if first:
                self._stream = stream
            self._start(self._pump, client, server, stream)
            self._start(self._pump, server, client, None)

    def _pump(self, source, sink, stream):
        """Forwards one direction until it ends; stream counts (and cuts)
        what the first connection's client sends."""
        while True:
            data = _recv(source)
            if not data:
                break
            if stream is not None:
                with self._lock:
                    if self.cut:
                        break
                    data = self._count(stream, data)
                    limit = self._limit_reached()
            try:
                if data:
                    sink.sendall(data)
            except OSError:
                break
            if stream is not None and limit:
                with self._lock:
                    self._cut()
                break
        if stream is not None and self.cut and self.half_close:
            return  # the other direction goes on until the linger ends
        _shutdown(sink, socket.SHUT_WR)

    def _count(self, stream, data):
        """What of data goes through before the cut, counting as it goes."""
        keep = len(data)
        if self.cut_after_bytes is not None:
            keep = min(keep, self.cut_after_bytes - self.bytes)
        ends = [e for e in stream.ends(data) if e <= keep]
        if self.cut_after_requests is not None:
            left = self.cut_after_requests - self.requests
            if len(ends) >= left:
                keep = ends[left - 1] if left > 0 else 0
                ends = ends[:left]
        self.requests += len(ends)
        self.bytes += keep
        return data[:keep]

    def _limit_reached(self):
        return ((self.cut_after_requests is not None and self.requests >= self.cut_after_requests)
                or (self.cut_after_bytes is not None and self.bytes >= self.cut_after_bytes))

    def _cut(self):
        """With the lock held: cuts the first connection."""
        if self.cut:
            return
        self.cut = True
        client, server = self._first
        if self.half_close:
            # The client may still read what the server says, but whatever it
            # writes from now on meets a closed reader; after the linger, the
            # connection closes as a whole.
            _shutdown(client, socket.SHUT_RD)
            timer = threading.Timer(self.linger, self._close_pair, (client, server))
            timer.daemon = True
            self._threads.append(timer)
            timer.start()
        else:
            self._close_pair(client, server)

    def _close_pair(self, client, server):
        for s in (client, server):
            _shutdown(s, socket.SHUT_RDWR)


def _recv(sock):
    try:
        return sock.recv(65536)
    except OSError:
        return b""


def _shutdown(sock, how):
    try:
        sock.shutdown(how)
    except OSError:
        pass
