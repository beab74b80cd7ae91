"""What an install of Velmora holds, shared by the install and the package
tests: the files under the prefix, a reader of the icon's PNGs, and the
command line both scripts take."""

import argparse
import os
import struct
import sys
import zlib

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
VARIABLE_SOURCES = ("framework", "winsys")  # where the program reads its environment


# The accessibility module, private to the program: under the multiarch
# folder of libraries where the platform has one, as Debian keeps them.
MODULE = None  # set by parse_arguments from --module-dir
WAYLAND_MODULE = None  # the same, when the build has the Wayland display


def catalogues():
    """The window system's catalogues, one for each language of po/LINGUAS."""
    repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(os.path.join(repo, "po", "LINGUAS")) as f:
        languages = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    return {"share/locale/%s/LC_MESSAGES/velmora-winsys.mo" % lang for lang in languages}


def installed_files(man_page="share/man/man1/velmora.1"):
    """The files under the prefix, relative to it."""
    files = {
        "bin/velmora",
        MODULE,
        *([WAYLAND_MODULE] if WAYLAND_MODULE else []),
        "share/applications/velmora.desktop",
        "share/metainfo/velmora.metainfo.xml",
        man_page,
        "share/icons/hicolor/scalable/apps/velmora.svg",
    }
    files |= {"share/icons/hicolor/%dx%d/apps/velmora.png" % (s, s) for s in ICON_SIZES}
    files |= catalogues()
    return files


def tree(root):
    """Every file under root, relative to it."""
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def desktop_entry(path):
    """The [Desktop Entry] group of a desktop file as a dict."""
    entry, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key.strip()] = value.strip()
    return entry


class Png:
    """An 8-bit RGBA PNG, not interlaced (what rsvg-convert writes)."""

    def __init__(self, path):
        with open(path, "rb") as f:
            blob = f.read()
        if blob[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("%s is not a PNG" % path)
        at, idat = 8, b""
        while at < len(blob):
            length, kind = struct.unpack(">I4s", blob[at:at + 8])
            body = blob[at + 8:at + 8 + length]
            if kind == b"IHDR":
                (self.width, self.height, self.depth, self.colour, _, _,
                 self.interlace) = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                idat += body
            at += 12 + length
        self.rows = []
        if (self.depth, self.colour, self.interlace) == (8, 6, 0):
            self._unfilter(zlib.decompress(idat))

    def _unfilter(self, raw):
        stride, previous = self.width * 4, bytearray(self.width * 4)
        for y in range(self.height):
            start = y * (stride + 1)
            kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
            for i in range(stride):
                left = row[i - 4] if i >= 4 else 0
                up = previous[i]
                corner = previous[i - 4] if i >= 4 else 0
                if kind == 1:
                    row[i] = (row[i] + left) & 0xFF
                elif kind == 2:
                    row[i] = (row[i] + up) & 0xFF
                elif kind == 3:
                    row[i] = (row[i] + (left + up) // 2) & 0xFF
                elif kind == 4:
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    nearest = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                    row[i] = (row[i] + nearest) & 0xFF
            self.rows.append(bytes(row))
            previous = row

    def alpha(self, x, y):
        return self.rows[y][x * 4 + 3]


def parse_arguments(description):
    """build, version, and the tools CMake found; unittest's options may follow."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--build", required=True, help="the build folder")
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--module-dir", required=True,
                        help="where the accessibility module goes, relative to the prefix")
    parser.add_argument("--wayland", action="store_true",
                        help="the build has the Wayland display's module (beside the other)")
    args, rest = parser.parse_known_args()
    global MODULE, WAYLAND_MODULE
    MODULE = args.module_dir + "/velmora-a11y.so"
    WAYLAND_MODULE = args.module_dir + "/velmora-wayland.so" if args.wayland else None
    sys.argv[1:] = rest
    return args
