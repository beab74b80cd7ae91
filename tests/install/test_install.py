"""cmake --install into a temporary DESTDIR, under a prefix of its own: the
tree holds exactly the program's files, the icon in every size, and a menu
entry, metainfo and manual page that the desktop's own tools accept."""

import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from installed import (ICON_SIZES, VARIABLE_SOURCES, Png, catalogues, desktop_entry,
                       installed_files, parse_arguments, tree)

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
PREFIX = "/opt/velmora"  # not /usr/local: the install must follow the prefix it is given
TOOLS = ["desktop-file-validate", "appstreamcli", "groff", "mandoc", "man", "msgunfmt"]
ARGS = None


def run(cmd, **kwargs):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=120, **kwargs)


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.destdir = tempfile.mkdtemp(prefix="velmora-install-")
        cls.addClassCleanup(shutil.rmtree, cls.destdir, ignore_errors=True)
        r = run([ARGS.cmake, "--install", ARGS.build, "--prefix", PREFIX],
                env=dict(os.environ, DESTDIR=cls.destdir))
        if r.returncode != 0:
            raise AssertionError("cmake --install failed: " + r.stdout + r.stderr)
        cls.root = cls.destdir + PREFIX

    def path(self, relative):
        return os.path.join(self.root, relative)

    def test_tree_holds_the_programs_files_under_the_prefix_only(self):
        self.assertEqual(tree(self.destdir), {PREFIX.lstrip("/") + "/" + f
                                              for f in installed_files()})
        mode = os.stat(self.path("bin/velmora")).st_mode
        self.assertEqual(stat.S_IMODE(mode), 0o755)
        for f in installed_files() - {"bin/velmora"}:
            with self.subTest(f):
                self.assertEqual(stat.S_IMODE(os.stat(self.path(f)).st_mode), 0o644)

    def test_icon_in_every_size(self):
        svg = ET.parse(self.path("share/icons/hicolor/scalable/apps/velmora.svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        _, _, width, height = svg.get("viewBox").split()
        self.assertEqual(width, height, "a square drawing")
        for size in ICON_SIZES:
            with self.subTest("%d px" % size):
                png = Png(self.path("share/icons/hicolor/%dx%d/apps/velmora.png" % (size, size)))
                self.assertEqual((png.width, png.height), (size, size))
                self.assertEqual((png.depth, png.colour, png.interlace), (8, 6, 0),
                                 "8-bit RGBA, not interlaced")
                # The tile has round corners and the drawing fills its middle.
                last = size - 1
                for x, y in ((0, 0), (last, 0), (0, last), (last, last)):
                    self.assertEqual(png.alpha(x, y), 0, "corner %d,%d transparent" % (x, y))
                self.assertEqual(png.alpha(size // 2, size // 2), 255, "middle opaque")

    def test_catalogues_hold_the_translations_of_their_sources(self):
        for mo in sorted(catalogues()):
            language = mo.split("/")[2]
            with self.subTest(language):
                r = run(["msgunfmt", self.path(mo)])
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(os.path.join(REPO, "po", language + ".po"), encoding="utf-8") as f:
                    source = f.read()
                self.assertEqual(po_translations(r.stdout), po_translations(source))
                self.assertTrue(po_translations(source))

    def test_desktop_entry(self):
        path = self.path("share/applications/velmora.desktop")
        r = run(["desktop-file-validate", path])
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        entry = desktop_entry(path)
        for key, value in [("Type", "Application"), ("Name", "Velmora"), ("Exec", "velmora"),
                           ("Icon", "velmora"), ("Categories", "Utility;"),
                           ("StartupNotify", "true"), ("StartupWMClass", "Velmora")]:
            with self.subTest(key):
                self.assertEqual(entry.get(key), value)
        self.assertTrue(entry.get("Comment"), "a one-line comment")
        self.assertNotIn("%", entry["Exec"], "the program takes no arguments: no field codes")
        self.assertTrue(os.path.exists(self.path(
            "share/icons/hicolor/scalable/apps/%s.svg" % entry["Icon"])), "the icon named")

    def test_metainfo(self):
        path = self.path("share/metainfo/velmora.metainfo.xml")
        r = run(["appstreamcli", "validate", "--no-net", "--no-color", path])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        component = ET.parse(path).getroot()
        self.assertEqual(component.get("type"), "desktop-application")
        self.assertRegex(component.findtext("id"), r"^[a-z0-9]+(\.[a-z0-9_]+){2,}$",
                         "a reverse-DNS id")
        for field in ("name", "summary", "metadata_license", "project_license"):
            with self.subTest(field):
                self.assertTrue(component.findtext(field))
        self.assertTrue(component.find("description/p").text.strip())
        self.assertIsNotNone(component.find("content_rating"))
        launchable = component.find("launchable")
        self.assertEqual(launchable.get("type"), "desktop-id")
        self.assertTrue(os.path.exists(self.path("share/applications/" + launchable.text)),
                        "the menu entry it launches is installed")
        releases = component.findall("releases/release")
        self.assertEqual([r.get("version") for r in releases], [ARGS.version])

    def test_manual_page(self):
        page = self.path("share/man/man1/velmora.1")
        r = run(["groff", "-ww", "-z", "-man", page])
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        r = run(["mandoc", "-T", "lint", "-W", "style", page])
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        r = run(["man", "--warnings", "-l", page],
                env=dict(os.environ, MANWIDTH="80", MANPAGER="cat", LANG="C.UTF-8"))
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        text = r.stdout
        self.assertIn("Velmora " + ARGS.version, text.splitlines()[-1], "the version in the footer")
        sections = re.findall(r"^([A-Z][A-Z ]+)$", text, re.M)
        for name in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                     "ENVIRONMENT", "FILES"):
            with self.subTest(name):
                self.assertIn(name, sections)
        self.assertIn("corda.ini", section(text, "FILES"))
        exit_status = section(text, "EXIT STATUS")
        for code in ("0", "1"):
            self.assertRegex(exit_status, r"(?m)^\s+%s\s" % code)

    def test_manual_page_names_every_variable_the_program_reads(self):
        with open(self.path("share/man/man1/velmora.1")) as f:
            environment = re.search(r"(?ms)^\.SH ENVIRONMENT\n(.*?)(?=^\.SH |\Z)",
                                    f.read()).group(1)
        for name in sorted(variables_read()):
            with self.subTest(name):
                self.assertRegex(environment, r"(?m)^\.TP\n\.B %s$" % name)


def po_translations(text):
    """The msgid to msgstr pairs of a catalogue's source, its header left out."""
    pairs, key, entry = {}, None, {}
    for line in text.splitlines() + ["msgid \"\""]:
        m = re.match(r'^(msgid|msgstr) "(.*)"$', line.strip())
        if m and m.group(1) == "msgid":
            if entry.get("msgid"):
                pairs[entry["msgid"]] = entry.get("msgstr", "")
            entry = {}
        if m:
            key = m.group(1)
            entry[key] = m.group(2)
        elif line.startswith('"') and key:
            entry[key] += line.strip()[1:-1]
    return pairs


def section(text, name):
    """A section of the rendered manual page: from its heading, alone on a
    line, to the next one."""
    m = re.search(r"(?ms)^%s\n(.*?)(?=^[A-Z][A-Z ]+$|\Z)" % re.escape(name), text)
    return m.group(1) if m else ""


def variables_read():
    """The environment variables the framework and the window system read."""
    names = set()
    for top in VARIABLE_SOURCES:
        for folder, _, files in os.walk(os.path.join(REPO, top)):
            for name in files:
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(folder, name), encoding="utf-8") as f:
                        names |= set(re.findall(r'getenv\("([A-Z_]+)"\)', f.read()))
    return names


if __name__ == "__main__":
    ARGS = parse_arguments(__doc__)
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print("skipping: not installed: " + ", ".join(missing))
        sys.exit(77)
    unittest.main(verbosity=2)
