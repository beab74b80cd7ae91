"""The Debian package, built with CPack from the build folder into a
temporary one: its control fields and dependencies, its files and their
modes, a stripped binary without build paths, lintian's verdict, and the
binary unpacked from it running on Xvfb with openbox."""

import gzip
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import unittest

import installed
from installed import desktop_entry, installed_files, parse_arguments, tree

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import xproto  # noqa: E402
from xsession import EDIT, Program, XSession, missing_tools, wait_until  # noqa: E402

TOOLS = ["dpkg-deb", "dpkg-shlibdeps", "dpkg-query", "lintian", "file", "readelf"]
DOCS = {"share/doc/velmora/copyright", "share/doc/velmora/changelog.gz"}
ARGS = None


def run(cmd, check=True):
    r = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
    if check and r.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (" ".join(cmd), r.returncode,
                                                     r.stdout + r.stderr))
    return r


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="velmora-package-")
        cls.addClassCleanup(shutil.rmtree, cls.tmp, ignore_errors=True)
        out = os.path.join(cls.tmp, "out")
        run([ARGS.cpack, "-G", "DEB", "--config", os.path.join(ARGS.build, "CPackConfig.cmake"),
             "-B", out])
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        cls.deb = os.path.join(out, "velmora_%s_%s.deb" % (ARGS.version, arch))
        if not os.path.exists(cls.deb):
            raise AssertionError("no %s among %s" % (cls.deb, os.listdir(out)))
        cls.root = os.path.join(cls.tmp, "root")
        run(["dpkg-deb", "-x", cls.deb, cls.root])
        cls.binary = os.path.join(cls.root, "usr", "bin", "velmora")

    def field(self, name):
        return run(["dpkg-deb", "--field", self.deb, name]).stdout.rstrip("\n")

    def test_control_fields(self):
        info = run(["dpkg-deb", "--info", self.deb]).stdout
        self.assertIn(" md5sums", info)
        for name, value in [("Package", "velmora"), ("Version", ARGS.version),
                            ("Architecture", run(["dpkg", "--print-architecture"]).stdout.strip()),
                            ("Section", "x11"), ("Priority", "optional")]:
            with self.subTest(name):
                self.assertEqual(self.field(name), value)
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")
        short, *long = self.field("Description").split("\n")
        self.assertTrue(0 < len(short) <= 80, short)
        self.assertTrue(long and all(line.startswith(" ") for line in long), long)

    def test_dependencies_are_those_of_the_binary(self):
        depends = {d.split()[0] for d in self.field("Depends").split(", ")}
        modules = [os.path.join(self.root, "usr", m)
                   for m in (installed.MODULE, installed.WAYLAND_MODULE) if m]
        for binary in (self.binary, *modules):
            dynamic = run(["readelf", "-d", binary]).stdout
            needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
            self.assertIn("libc.so.6", needed)
            for soname in needed:
                with self.subTest(soname, binary=os.path.basename(binary)):
                    owners = run(["dpkg-query", "-S", "*/" + soname]).stdout
                    packages = {line.split(":")[0] for line in owners.splitlines()}
                    self.assertTrue(packages & depends, "%s (from %s) in %s"
                                    % (soname, packages, sorted(depends)))
            self.assertNotIn("RPATH", dynamic)
            self.assertNotIn("RUNPATH", dynamic)

    def test_contents(self):
        listing = run(["dpkg-deb", "--contents", self.deb]).stdout.splitlines()
        files, folders = set(), set()
        for line in listing:
            mode, owner, _, _, _, path = line.split(None, 5)
            with self.subTest(path):
                self.assertEqual(owner, "root/root")
                if mode.startswith("d"):
                    self.assertEqual(mode, "drwxr-xr-x")
                    folders.add(path)
                else:
                    self.assertEqual(mode, "-rwxr-xr-x" if path == "./usr/bin/velmora"
                                     else "-rw-r--r--")
                    files.add(path)
        expected = installed_files(man_page="share/man/man1/velmora.1.gz") | DOCS
        self.assertEqual(files, {"./usr/" + f for f in expected})
        self.assertEqual(tree(self.root), {"usr/" + f for f in expected})
        self.assertIn("./usr/share/applications/", folders)

    def test_binary_is_stripped_and_nothing_names_the_build(self):
        self.assertRegex(run(["file", "-b", self.binary]).stdout, r", stripped$")
        for m in (installed.MODULE, installed.WAYLAND_MODULE):
            if not m:
                continue
            module = os.path.join(self.root, "usr", m)
            with self.subTest(m):
                self.assertRegex(run(["file", "-b", module]).stdout, r"shared object.*, stripped$")
                self.assertNotIn("SONAME", run(["readelf", "-d", module]).stdout,
                                 "a module only the program loads")
        build_paths = {os.path.realpath(REPO).encode(), os.path.realpath(ARGS.build).encode()}
        for path in sorted(tree(self.root)):
            with self.subTest(path), open(os.path.join(self.root, path), "rb") as f:
                content = f.read()
                if path.endswith(".gz"):
                    content = gzip.decompress(content)
                for build_path in build_paths:
                    at = content.find(build_path)
                    self.assertEqual(at, -1, "%s names the build: %r" % (
                        path, content[at:at + 80].split(b"\0")[0]))

    def test_lintian(self):
        r = run(["lintian", "--fail-on", "error,warning", "--display-info", self.deb], check=False)
        print("lintian:\n" + (r.stdout or "(nothing)\n"), end="")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertFalse(re.findall(r"(?m)^[EW]: .*$", r.stdout))

    def test_unpacked_binary_runs_and_its_window_matches_the_menu_entry(self):
        entry = desktop_entry(os.path.join(self.root, "usr/share/applications/velmora.desktop"))
        Program.binary = self.binary
        with XSession(wm=True) as x:
            p = x.start_program()
            w = p.window()
            self.assertEqual(x.prop_text(w, "_NET_WM_NAME"), "Velmora")
            # Desktops match the window to its menu entry (and its icon) by
            # WM_CLASS: the instance is the entry's name, the class its
            # StartupWMClass.
            self.assertEqual(x.prop_strings(w, "WM_CLASS"), [entry["Exec"], entry["StartupWMClass"]])
            x.first_paint(w)
            wait_until(lambda: x.focused_window() == w, what="the window to be active")
            x.tool(["wmctrl", "-c", "Velmora"])
            self.assertEqual(p.wait(5.0), 0)
            self.assertEqual(p.stderr(), "")

    def test_unpacked_binary_finds_its_accessibility_module_or_runs_on_without_it(self):
        """On a session bus whose accessibility switch is on (a screen reader
        runs), the module is mapped once the window is up; without the
        module, a trace says so and nothing else changes."""
        from a11ysession import BusSession
        Program.binary = self.binary
        module = os.path.join(self.root, "usr", installed.MODULE)

        def maps_module(p):
            with open("/proc/%d/maps" % p.pid) as f:
                return "velmora-a11y.so" in f.read()

        for present in (True, False):
            with self.subTest(module_present=present), XSession(wm=False) as x, \
                    BusSession(x, screen_reader=True) as bus:
                if not present:
                    os.rename(module, module + ".gone")
                    self.addCleanup(os.rename, module + ".gone", module)
                env = {"DBUS_SESSION_BUS_ADDRESS": bus.address, "CORDA_TRACE": "1"}
                p = x.start_program(env=env)
                w = p.window()
                x.first_paint(w)
                early = ""
                if present:
                    wait_until(lambda: maps_module(p), what="the module to be loaded")
                else:
                    # The trace comes when the loop is first idle after the paint.
                    wait_until(lambda: select.select([p.proc.stderr], [], [], 0)[0],
                               what="the trace of the missing module")
                    early = os.read(p.proc.stderr.fileno(), 4096).decode(errors="replace")
                    self.assertFalse(maps_module(p))
                with xproto.XConnection(x.display) as c:
                    c.send_client_message(w, w, c.intern("WM_PROTOCOLS"),
                                          [c.intern("WM_DELETE_WINDOW"), 0])
                self.assertEqual(p.wait(5.0), 0)
                err = early + p.stderr()
                if present:
                    self.assertEqual(err, "")
                else:
                    self.assertRegex(err, r"^corda: no accessibility: no velmora-a11y\.so "
                                          r"beside the program or in \S+\n$")
    def test_unpacked_binary_finds_its_catalogues(self):
        """The edit box's menu takes its words from the package's catalogues
        (share/locale, reached from bin/): in German it is drawn as the build
        folder's program draws it from its own, and not as in English."""
        menus = {}
        for name, binary, env in (("unpacked, German", self.binary, {"LANGUAGE": "de"}),
                                  ("built, German", os.path.join(ARGS.build, "velmora"),
                                   {"LANGUAGE": "de"}),
                                  ("unpacked, English", self.binary, {})):
            Program.binary = binary
            with self.subTest(name), XSession(wm=True) as x:
                menus[name] = context_menu(x, env)
        self.assertEqual(menus["unpacked, German"], menus["built, German"])
        self.assertNotEqual(menus["unpacked, German"], menus["unpacked, English"])


def context_menu(x, env):
    """The edit box's context menu opened with a right click in its middle:
    the popup's pixels once it is drawn."""
    p = x.start_program(env=env)
    w = p.window()
    x.first_paint(w)
    left, top, right, bottom = x.on_screen(w, EDIT)
    at = ((left + right) // 2, (top + bottom) // 2)
    x.click(*at, button=3)

    def popup_size():
        # The popup opens with its corner under the pointer.
        out = x.tool(["xwininfo", "-root", "-tree"], check=False)
        for m in re.finditer(r"(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", out):
            if (int(m.group(3)), int(m.group(4))) == at and int(m.group(1)) > 1:
                return int(m.group(1)), int(m.group(2))
        return None
    width, height = wait_until(popup_size, what="the menu")
    shots = []

    def drawn():
        # Painted, and the same in two screenshots running.
        region = x.screenshot().region(at[0], at[1], at[0] + width, at[1] + height)
        shots.append(region)
        return len(shots) > 1 and shots[-1] == shots[-2] and len({p for row in region
                                                                   for p in row}) > 2
    wait_until(drawn, what="the menu drawn")
    p.stop()
    return shots[-1]

if __name__ == "__main__":
    ARGS = parse_arguments(__doc__)
    if os.environ.get("VELMORA_SANITIZE"):
        print("skipping: the package is made from the normal build; this one is instrumented "
              "with AddressSanitizer and UndefinedBehaviorSanitizer, which no package ships")
        sys.exit(77)
    missing = [t for t in TOOLS if shutil.which(t) is None] + missing_tools()
    if missing:
        print("skipping: not installed: " + ", ".join(missing))
        sys.exit(77)
    unittest.main(verbosity=2)
