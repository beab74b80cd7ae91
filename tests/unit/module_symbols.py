"""The accessibility module against the executables that load it: the
module binds (every symbol it needs from the program is exported by it,
the rest comes from its own libraries), and the program itself links
nothing of gio, which only the module may bring in.

Usage: module_symbols.py MODULE PROGRAM..."""

import re
import subprocess
import sys
import unittest

MODULE, PROGRAMS = sys.argv[1], sys.argv[2:]


def run(cmd):
    r = subprocess.run(cmd, capture_output=True, text=True, timeout=60)
    return r.stdout + r.stderr  # ldd -r reports what is unbound on stderr


def exported(binary):
    return {line.split()[-1] for line in run(["nm", "-D", "--defined-only", binary]).splitlines()}


class ModuleSymbols(unittest.TestCase):
    def test_the_program_exports_what_the_module_needs_from_it(self):
        # ldd -r resolves the module against its own libraries: what is left
        # must come from the program that loads it.
        missing = set(re.findall(r"undefined symbol: (\S+)\s", run(["ldd", "-r", MODULE])))
        self.assertTrue(missing, "the module calls the window system in the program")
        for program in PROGRAMS:
            with self.subTest(program):
                self.assertEqual(missing - exported(program), set())

    def test_only_the_module_links_gio(self):
        needed = lambda binary: set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]",
                                               run(["readelf", "-d", binary])))
        self.assertIn("libgio-2.0.so.0", needed(MODULE))
        for program in PROGRAMS:
            with self.subTest(program):
                self.assertNotIn("libgio-2.0.so.0", needed(program))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
