"""The mouse wheel scrolls nothing in the program: turned over every part of
the window (xdotool buttons 4 and 5) it changes no text, pastes nothing,
presses nothing, and the program goes on as before and closes as always."""

import os
import subprocess

from xsession import BUTTON, EDIT, LABEL, ProgramTestCase, coverage_difference, main

SAME_TEXT = 0.04


class Wheel(ProgramTestCase):

    def test_the_wheel_disturbs_nothing(self):
        # Something on PRIMARY, so a wheel taken for the middle button would paste.
        path = os.path.join(self.x.tmp, "primary")
        with open(path, "wb") as f:
            f.write(b"PASTED")
        xclip = subprocess.Popen(["xclip", "-i", "-quiet", "-selection", "primary", path],
                                 env=self.x.env({}), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (xclip.kill(), xclip.wait(5)))

        self.x.focus_edit(self.w)
        self.x.type("wheel")
        self.x.press_button(self.w, self.plain_button)
        label = self.x.text_coverage(self.w, LABEL)

        ox, oy = self.x.client_origin(self.w)
        places = [((r[0] + r[2]) // 2, (r[1] + r[3]) // 2) for r in (EDIT, LABEL, BUTTON)]
        places.append((200, 180))  # the frame's empty part
        for x, y in places:
            self.x.tool(["xdotool", "mousemove", str(ox + x), str(oy + y),
                         "click", "--repeat", "3", "4", "click", "--repeat", "3", "5"])
        self.assertTrue(self.p.running())

        # Input is handled in order: once the click into the edit box shows,
        # so have the turns of the wheel. The box still holds what was typed.
        self.x.focus_edit(self.w)
        self.x.press_button(self.w, self.plain_button)
        self.assertLessEqual(coverage_difference(self.x.text_coverage(self.w, LABEL), label),
                             SAME_TEXT, "the edit box's text is as it was")
        # And it goes on taking input.
        self.x.focus_edit(self.w)
        self.x.type("!")
        self.x.press_button(self.w, self.plain_button)
        self.assertGreater(coverage_difference(self.x.text_coverage(self.w, LABEL), label),
                           SAME_TEXT, "the label shows the longer text")
        # Closing ends it as always, with nothing said on the way.
        self.x.tool(["wmctrl", "-c", "Velmora"])
        self.assertEqual(self.p.wait(5.0), 0)
        self.assertEqual(self.p.stderr(), "")


if __name__ == "__main__":
    main()
