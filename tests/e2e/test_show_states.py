"""The start-up show state (WINSYS_SHOW) decides the first showing, as the
window manager sees it: mapped or not, iconic, maximised, focused."""

import time
import unittest

from xsession import XSession, main, wait_until

# name, WINSYS_SHOW, then what the window manager shows.
NORMAL = dict(mapped=True, iconic=False, maximized=False, focused=True)
ROWS = [
    ("default", None, NORMAL),
    ("shownormal", "shownormal", NORMAL),
    ("show", "show", NORMAL),
    ("restore", "restore", NORMAL),
    ("showdefault by number", "10", NORMAL),
    ("minimized", "showminimized", dict(mapped=True, iconic=True, maximized=False, focused=False)),
    ("minnoactive", "minnoactive", dict(mapped=True, iconic=True, maximized=False, focused=False,
                                        user_time=0)),
    ("maximized", "maximized", dict(mapped=True, iconic=False, maximized=True, focused=True)),
    ("noactivate", "shownoactivate", dict(mapped=True, iconic=False, maximized=False,
                                          focused=False, user_time=0)),
    ("na", "showna", dict(mapped=True, iconic=False, maximized=False, focused=False,
                          user_time=0)),
    ("hide", "hide", dict(mapped=False)),
]


class ShowStates(unittest.TestCase):
    def test_first_showing(self):
        with XSession(wm=True) as x:
            for name, value, want in ROWS:
                with self.subTest(name):
                    p = x.start_program(env={"WINSYS_SHOW": value})
                    try:
                        self.check(x, p, want)
                    finally:
                        p.stop()

    def check(self, x, p, want):
        w = p.window()
        if not want["mapped"]:
            # Give it time to do the wrong thing, then look.
            time.sleep(1.0)
            self.assertEqual(x.wininfo(w)["map_state"], "IsUnMapped")
            self.assertIsNone(x.prop(w, "WM_STATE"), "never handed to the window manager")
            return
        state = wait_until(lambda: x.prop(w, "WM_STATE"), what="the window to be managed")
        self.assertIn("Iconic" if want["iconic"] else "Normal", state)
        if not want["iconic"]:
            wait_until(lambda: x.wininfo(w)["map_state"] == "IsViewable", what="mapping")
        net_state = x.prop_list(w, "_NET_WM_STATE")
        maximized = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
        self.assertEqual(maximized <= set(net_state), want["maximized"], net_state)
        if want["focused"]:
            wait_until(lambda: x.focused_window() == w, what="the window to get the focus")
        else:
            time.sleep(0.5)
            self.assertNotEqual(x.focused_window(), w)
        if "user_time" in want:
            self.assertEqual(x.prop_text(w, "_NET_WM_USER_TIME"), str(want["user_time"]))


if __name__ == "__main__":
    main()
