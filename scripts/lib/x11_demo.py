"""A short scripted session on a private X server, for scripts/run when there
is no display: Xvfb with openbox, the program, a click into the edit box,
some typing, a press of the button, a screenshot after each step, and the
window closed as a user would. Prints the screenshots and the exit code.

usage: x11_demo.py path/to/velmora output-directory"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
from xsession import EDIT, Program, XSession, mask_columns, wait_until  # noqa: E402

TEXT = "Hello from Velmora"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    Program.binary = os.path.abspath(sys.argv[1])
    out = os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    shots = []
    with XSession(wm=True) as x:
        p = x.start_program()
        w = p.window()
        plain_button = x.first_paint(w)

        def shot(name):
            # The frame and a margin around it.
            left, top, right, bottom = x.outer_rect(w)
            left, top = max(left - 10, 0), max(top - 10, 0)
            path = os.path.join(out, name)
            subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (
                right - left + 10, bottom - top + 10, left, top), "+repage", path],
                env=x.env({}), check=True, timeout=20)
            shots.append(path)

        shot("1-start.png")
        x.focus_edit(w)
        x.type(TEXT)
        wait_until(lambda: (mask_columns(x.text_mask(w, EDIT)) or (0, 0))[1] > 100,
                   what="the typed text")
        shot("2-typed.png")
        x.press_button(w, plain_button)
        shot("3-copied.png")
        x.tool(["wmctrl", "-c", "Velmora"])
        code = p.wait(5)
        stderr = p.stderr()
    if stderr:
        sys.stderr.write(stderr)
    for path in shots:
        print("screenshot: " + os.path.relpath(path))
    print("exit code: %d" % code)
    return code


if __name__ == "__main__":
    sys.exit(main())
