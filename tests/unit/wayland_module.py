"""The Wayland display's module against the program: the program links none
of the Wayland libraries (a start on X11 must not load them), and the module
binds on its own, offering the program its one entry and nothing else.

Usage: wayland_module.py MODULE PROGRAM"""

import re
import subprocess
import sys
import unittest

MODULE, PROGRAM = sys.argv[1], sys.argv[2]
WAYLAND_LIBRARIES = ("libwayland-client", "libwayland-cursor", "libxkbcommon", "libdecor")


def run(cmd):
    r = subprocess.run(cmd, capture_output=True, text=True, timeout=60)
    return r.stdout + r.stderr  # ldd -r reports what is unbound on stderr


class WaylandModule(unittest.TestCase):
    def test_the_program_loads_no_wayland_library(self):
        linked = run(["ldd", PROGRAM])
        for library in WAYLAND_LIBRARIES:
            with self.subTest(library):
                self.assertNotIn(library, linked)

    def test_the_module_binds_alone_and_offers_only_its_entry(self):
        self.assertEqual(re.findall(r"undefined symbol: (\S+)", run(["ldd", "-r", MODULE])), [])
        self.assertIn("libwayland-client", run(["ldd", MODULE]))
        defined = {line.split()[-1]
                   for line in run(["nm", "-D", "--defined-only", MODULE]).splitlines()
                   if re.match(r"^[0-9a-f]+ [TDBW] ", line)}
        self.assertEqual(defined, {"winsys_wayland_open"})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
