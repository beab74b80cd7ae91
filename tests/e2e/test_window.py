"""The window as the desktop sees it: its properties, where it is and how
large, what it answers the window manager, and how it follows resizing."""

import socket
import struct
import unittest

import xproto
from xsession import (BUTTON, EDIT, FRAME, SCREEN, XSession, is_dark, main, wait_until)


class Properties(unittest.TestCase):
    def test_properties_under_openbox(self):
        with XSession(wm=True) as x:
            p = x.start_program()
            w = p.window()
            wait_until(lambda: x.prop(w, "WM_STATE"), what="the window to be managed")
            rows = [
                ("_NET_WM_NAME", 'Velmora'),
                ("_NET_WM_ICON_NAME", 'Velmora'),
                ("WM_NAME", 'Velmora'),
                ("WM_ICON_NAME", 'Velmora'),
                ("WM_CLIENT_MACHINE", socket.gethostname()),
                ("_NET_WM_PID", str(p.pid)),
                ("_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL"),
            ]
            for name, expected in rows:
                with self.subTest(name):
                    self.assertEqual(x.prop_text(w, name), expected)
            with self.subTest("WM_CLASS: the executable's name, and Velmora"):
                self.assertEqual(x.prop_strings(w, "WM_CLASS"), ["velmora", "Velmora"])
            with self.subTest("types of the names"):
                out = x.tool(["xprop", "-id", str(w), "_NET_WM_NAME", "WM_NAME"])
                self.assertIn("_NET_WM_NAME(UTF8_STRING)", out)
                self.assertIn("WM_NAME(STRING)", out)
            with self.subTest("WM_PROTOCOLS"):
                out = x.tool(["xprop", "-id", str(w), "WM_PROTOCOLS"])
                self.assertIn("WM_DELETE_WINDOW", out)
                self.assertIn("_NET_WM_PING", out)
            with self.subTest("WM_HINTS: takes input, starts normal, no icon"):
                hints = x.tool(["xprop", "-id", str(w), "WM_HINTS"])
                self.assertIn("Client accepts input or input focus: True", hints)
                self.assertIn("Initial state is Normal State", hints)
                self.assertNotIn("icon", hints.lower())

    def test_no_icon_and_no_menu_without_a_window_manager(self):
        # Without a manager nobody else sets an icon, so what is there is ours.
        with XSession(wm=False) as x:
            w = x.start_program().window()
            self.assertIsNone(x.prop(w, "_NET_WM_ICON"))
            self.assertEqual(x.prop_text(w, "_NET_WM_NAME"), "Velmora")


class Geometry(unittest.TestCase):
    def test_outer_rectangle_under_openbox(self):
        with XSession(wm=True) as x:
            w = x.start_program().window()
            wait_until(lambda: x.wininfo(w)["map_state"] == "IsViewable", what="mapping")
            left, right, top, bottom = x.frame_extents(w)
            self.assertTrue(top > 0, "openbox reports a title bar in _NET_FRAME_EXTENTS")
            frame = wait_until(lambda: x.outer_rect(w) == FRAME and x.outer_rect(w),
                               what="the frame at 25,25 285 x 230 (now %s)" % (x.outer_rect(w),))
            self.assertEqual(frame, FRAME)
            # The manager's own frame window agrees with the extents.
            self.assertEqual(x.parent_rect(w), FRAME)
            cl, ct, cr, cb = x.client_rect(w)
            self.assertEqual((cr - cl, cb - ct), (285 - left - right, 230 - top - bottom))

    def test_outer_rectangle_without_a_window_manager(self):
        with XSession(wm=False) as x:
            w = x.start_program().window()
            wait_until(lambda: x.wininfo(w)["map_state"] == "IsViewable", what="mapping")
            self.assertEqual(x.client_rect(w), FRAME)

    def test_resizing_keeps_the_controls_and_paints_the_new_part(self):
        with XSession(wm=True) as x:
            w = x.start_program().window()
            wait_until(lambda: x.wininfo(w)["map_state"] == "IsViewable", what="mapping")
            x.tool(["xdotool", "windowsize", "--sync", str(w), "500", "400"])
            wait_until(lambda: x.wininfo(w)["width"] == 500, what="the resize")

            def painted():
                img = x.screenshot()
                ox, oy = x.client_origin(w)
                # The new part is the client background, not left-over pixels.
                corner = img.pixel(ox + 450, oy + 350)
                edit_corner = img.pixel(ox + EDIT[0], oy + EDIT[1])
                return corner == img.pixel(ox + 5, oy + 5) and is_dark(edit_corner)
            wait_until(painted, what="the enlarged window painted, the edit box in place")
            # Smaller than the controls: they are clipped, the program lives on.
            x.tool(["xdotool", "windowsize", "--sync", str(w), "100", "60"])
            wait_until(lambda: x.wininfo(w)["width"] == 100, what="the shrink")
            x.tool(["xdotool", "windowsize", "--sync", str(w), "400", "300"])

            def button_back():
                img = x.screenshot()
                ox, oy = x.client_origin(w)
                return is_dark(img.pixel(ox + BUTTON[0], oy + BUTTON[3] - 1))
            wait_until(button_back, what="the button drawn again after growing")
            self.assertEqual(x.prop_text(w, "_NET_WM_NAME"), "Velmora")

    def test_minimize_restore_and_maximize_by_the_window_manager(self):
        with XSession(wm=True) as x:
            w = x.start_program().window()
            x.first_paint(w)

            def controls_drawn():
                img = x.screenshot()
                ox, oy = x.client_origin(w)
                return all(is_dark(img.pixel(ox + r[0], oy + r[1])) for r in (EDIT, BUTTON))
            x.tool(["xdotool", "windowminimize", "--sync", str(w)])
            wait_until(lambda: "Iconic" in (x.prop(w, "WM_STATE") or ""), what="iconic")
            x.activate(w)
            wait_until(lambda: "Normal" in (x.prop(w, "WM_STATE") or ""), what="restored")
            wait_until(controls_drawn, what="the restored window painted")
            x.tool(["wmctrl", "-r", "Velmora", "-b", "add,maximized_vert,maximized_horz"])
            wait_until(lambda: x.outer_rect(w) == (0, 0) + SCREEN, what="maximized")
            wait_until(controls_drawn, what="the controls where they were in the client area")

    def test_maximized_fills_the_screen(self):
        with XSession(wm=True) as x:
            w = x.start_program(env={"WINSYS_SHOW": "maximized"}).window()
            wait_until(lambda: x.outer_rect(w) == (0, 0) + SCREEN, what="a maximized frame")


class ManagerProtocols(unittest.TestCase):
    def test_ping_is_answered(self):
        with XSession(wm=False) as x:
            w = x.start_program().window()
            with xproto.XConnection(x.display) as c:
                protocols, ping = c.intern("WM_PROTOCOLS"), c.intern("_NET_WM_PING")
                c.listen(c.root, xproto.SUBSTRUCTURE_NOTIFY_MASK)
                c.send_client_message(w, w, protocols, [ping, 4242, w])
                answers = [struct.unpack("<5I", data) for window, kind, fmt, data
                           in c.client_messages(3.0) if window == c.root and kind == protocols]
            self.assertIn((ping, 4242, w), [a[:3] for a in answers])

    def test_startup_notification(self):
        with XSession(wm=False) as x:
            with xproto.XConnection(x.display) as c:
                begin, more = c.intern("_NET_STARTUP_INFO_BEGIN"), c.intern("_NET_STARTUP_INFO")
                c.listen(c.root, xproto.PROPERTY_CHANGE_MASK)
                p = x.start_program(env={"DESKTOP_STARTUP_ID": "velmora-test 42_TIME1"})
                w = p.window()
                self.assertEqual(x.prop_text(w, "_NET_STARTUP_ID"), "velmora-test 42_TIME1")
                message = b""
                for window, kind, fmt, data in c.client_messages(5.0):
                    if kind == begin:
                        message = b""
                    if kind in (begin, more) and fmt == 8:
                        message += data
                        if b"\0" in data:
                            break
            self.assertEqual(message.split(b"\0")[0], b'remove: ID="velmora-test 42_TIME1"')


if __name__ == "__main__":
    main()
