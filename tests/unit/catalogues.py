"""The window system's catalogues against its sources: the template holds
exactly the words the sources pass to translate(), every source that does is
listed for xgettext, every .po is compiled (po/LINGUAS), and each translates
every word, none fuzzy, keeping one mnemonic where the English has one.

Usage: catalogues.py SOURCE_DIR XGETTEXT MSGFMT"""

import os
import re
import subprocess
import sys
import unittest

SOURCE = XGETTEXT = MSGFMT = None


def listed(name):
    with open(os.path.join(SOURCE, "po", name), encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def entries(text):
    """msgid to (msgstr, fuzzy) for a catalogue's text, the header left out."""
    found, entry, key = {}, {}, None
    for line in text.splitlines() + [""]:
        line = line.strip()
        m = re.match(r'^(msgid|msgstr) "(.*)"$', line)
        if m:
            key = m.group(1)
            entry[key] = m.group(2)
        elif line.startswith('"') and key:
            entry[key] += line[1:-1]
        elif line.startswith("#,"):
            entry["fuzzy"] = "fuzzy" in line
        elif not line:
            if entry.get("msgid"):
                found[entry["msgid"]] = (entry.get("msgstr", ""), entry.get("fuzzy", False))
            entry, key = {}, None
    return found


def mnemonics(text):
    """How many characters the text marks as mnemonics ("&&" is a plain "&")."""
    return len(re.findall(r"&[^&]", text.replace("&&", "")))


class Catalogues(unittest.TestCase):
    def test_the_template_holds_the_words_of_the_sources(self):
        out = subprocess.run([XGETTEXT, "--language=C++", "--keyword=", "--keyword=translate",
                              "--from-code=UTF-8", "--omit-header", "--output=-"]
                             + listed("POTFILES"), cwd=SOURCE, capture_output=True, text=True,
                             check=True).stdout
        with open(os.path.join(SOURCE, "po", "velmora-winsys.pot"), encoding="utf-8") as f:
            template = f.read()
        self.assertEqual(list(entries(out)), list(entries(template)),
                         "po/velmora-winsys.pot is stale: ninja velmora-winsys-pot")

    def test_every_source_that_translates_is_listed(self):
        sources = listed("POTFILES")
        for folder, _, names in os.walk(os.path.join(SOURCE, "winsys")):
            for name in names:
                if name.endswith(".cpp") and name != "translate.cpp":
                    path = os.path.relpath(os.path.join(folder, name), SOURCE)
                    with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
                        if re.search(r"\btranslate\(", f.read()):
                            with self.subTest(path):
                                self.assertIn(path, sources)

    def test_every_catalogue_is_compiled_and_complete(self):
        languages = listed("LINGUAS")
        sources = sorted(n[:-3] for n in os.listdir(os.path.join(SOURCE, "po"))
                         if n.endswith(".po"))
        self.assertEqual(sorted(languages), sources, "po/LINGUAS lists every .po")
        with open(os.path.join(SOURCE, "po", "velmora-winsys.pot"), encoding="utf-8") as f:
            words = list(entries(f.read()))
        self.assertTrue(words)
        for language in languages:
            with self.subTest(language):
                path = os.path.join(SOURCE, "po", language + ".po")
                r = subprocess.run([MSGFMT, "--check", "--output-file=/dev/null", path],
                                   capture_output=True, text=True)
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                with open(path, encoding="utf-8") as f:
                    catalogue = entries(f.read())
                self.assertEqual(sorted(catalogue), sorted(words))
                for msgid, (msgstr, fuzzy) in catalogue.items():
                    self.assertTrue(msgstr and not fuzzy, "%r is not translated" % msgid)
                    self.assertEqual(mnemonics(msgstr), mnemonics(msgid),
                                     "%r as %r" % (msgid, msgstr))


if __name__ == "__main__":
    SOURCE, XGETTEXT, MSGFMT = (os.path.abspath(a) if i == 0 else a
                                for i, a in enumerate(sys.argv[1:4]))
    del sys.argv[1:4]
    unittest.main(verbosity=2)
