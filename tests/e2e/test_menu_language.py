"""The edit box's context menu in German on X11: the program started with
LANG=de_DE.UTF-8 (the locale compiled into the session's folder with
localedef, found through LOCPATH), the menu opened with a real right click,
and the screenshot of the popup compared with what velmora-menu-shot draws of
the same menu on the headless display, whose words must be the German
catalogue's (po/de.po)."""

import os
import re
import shutil
import subprocess
import sys
import unittest

from xsession import EDIT, Image, XSession, main, wait_until

SHOT = None  # velmora-menu-shot, from the command line
PO = None  # the catalogues' sources
LOCALE = "de_DE.UTF-8"
TYPED = "Welt"


def po_entries(path):
    """The msgid/msgstr pairs of a .po or .pot file, in order, header left out."""
    entries, key, current = [], None, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            m = re.match(r'^(msgid|msgstr) "(.*)"$', line)
            if m:
                key = m.group(1)
                if key == "msgid" and current:
                    entries.append(current)
                    current = {}
                current[key] = m.group(2)
            elif line.startswith('"') and key:
                current[key] += line[1:-1]
    if current:
        entries.append(current)
    return [(e["msgid"], e.get("msgstr", "")) for e in entries if e["msgid"]]


# The glyphs come out the same on both; the mnemonics' underlines are
# rectangles at fractional places, which the X server rasterises itself, some
# 15 levels apart from cairo's. A wrong or missing word is hundreds apart.
TOLERANCE = 32


def differences(region, want):
    """Where two pictures of the same size differ by more than TOLERANCE."""
    return [(x, y) for y, (row, wanted) in enumerate(zip(region, want))
            for x, (p, q) in enumerate(zip(row, wanted))
            if max(abs(a - b) for a, b in zip(p, q)) > TOLERANCE]


def popup_origin(x, size):
    """The top-left corner of a mapped window of exactly this size, or None."""
    out = x.tool(["xwininfo", "-root", "-tree"], check=False)
    for m in re.finditer(r"(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", out):
        if (int(m.group(1)), int(m.group(2))) == size:
            return int(m.group(3)), int(m.group(4))
    return None


class GermanMenu(unittest.TestCase):
    def test_the_menu_reads_as_the_german_catalogue_has_it(self):
        with XSession(wm=True) as x:
            locales = os.path.join(x.tmp, "locales")
            os.makedirs(locales)
            r = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8",
                                os.path.join(locales, LOCALE)], capture_output=True, timeout=120)
            if not os.path.isdir(os.path.join(locales, LOCALE)):
                self.skipTest("no de_DE locale to build: %s" % r.stderr.decode(errors="replace"))
            german = {"LANG": LOCALE, "LOCPATH": locales}

            # The same menu on the headless display: its words and its pixels.
            expected_ppm = os.path.join(x.tmp, "menu.ppm")
            r = subprocess.run([SHOT, expected_ppm, TYPED], env=x.env(german),
                               capture_output=True, timeout=60)
            self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
            catalogue = dict(po_entries(os.path.join(PO, "de.po")))
            words = [catalogue[msgid] for msgid, _ in
                     po_entries(os.path.join(PO, "velmora-winsys.pot"))]
            self.assertEqual(r.stdout.decode().splitlines(), words)
            with open(expected_ppm, "rb") as f:
                expected = Image.from_ppm(f.read())
            size = (expected.width, expected.height)

            p = x.start_program(env=german)
            w = p.window()
            x.first_paint(w)
            x.focus_edit(w)
            x.type(TYPED)
            left, top, right, bottom = x.on_screen(w, EDIT)
            x.click((left + right) // 2, (top + bottom) // 2, button=3)

            want = expected.region(0, 0, size[0], size[1])
            seen = {}

            def drawn():
                origin = popup_origin(x, size)
                if not origin:
                    return False
                region = x.screenshot().region(origin[0], origin[1], origin[0] + size[0],
                                               origin[1] + size[1])
                seen["faults"] = differences(region, want)
                return not seen["faults"]
            try:
                wait_until(drawn, what="the German menu drawn as on the headless display")
            except AssertionError:
                if "faults" not in seen:
                    raise AssertionError("no popup of %dx%d was mapped" % size)
                raise AssertionError("%d of %d pixels differ, first at %s"
                                     % (len(seen["faults"]), size[0] * size[1],
                                        seen["faults"][:5]))
            x.key("Escape")
            p.stop()


if __name__ == "__main__":
    SHOT = os.path.abspath(sys.argv.pop(2))
    PO = os.path.abspath(sys.argv.pop(2))
    if not shutil.which("localedef"):
        print("skipping: localedef is not installed")
        sys.exit(77)
    main()
