// The atoms the X11 display speaks. Those that a window and the desktop's
// settings need (read before the first paint: the scale, the font and the
// colours) are interned together in one round trip when the connection
// opens; those that only selections need, in a second one when they are
// first used. Xlib matches each reply against every pending request, so the
// cost of a batch grows with its square. Names that depend on the screen
// number (the window manager's and the settings manager's selections) are
// interned with the first.
#pragma once

#include "winsys/x11/x11_xlib.h"

namespace winsys {

// X(member, "name"): the member holds the atom of that name.
#define WINSYS_X11_ATOMS(X)                                                                        \
    X(WM_PROTOCOLS, "WM_PROTOCOLS")                                                                \
    X(WM_DELETE_WINDOW, "WM_DELETE_WINDOW")                                                        \
    X(WM_STATE, "WM_STATE")                                                                        \
    X(WM_CHANGE_STATE, "WM_CHANGE_STATE")                                                          \
    X(NET_WM_NAME, "_NET_WM_NAME")                                                                 \
    X(NET_WM_ICON_NAME, "_NET_WM_ICON_NAME")                                                       \
    X(NET_WM_PID, "_NET_WM_PID")                                                                   \
    X(NET_WM_PING, "_NET_WM_PING")                                                                 \
    X(NET_WM_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE")                                                   \
    X(NET_WM_WINDOW_TYPE_NORMAL, "_NET_WM_WINDOW_TYPE_NORMAL")                                     \
    X(NET_WM_WINDOW_TYPE_POPUP_MENU, "_NET_WM_WINDOW_TYPE_POPUP_MENU")                             \
    X(NET_WM_STATE, "_NET_WM_STATE")                                                               \
    X(NET_WM_STATE_MAXIMIZED_VERT, "_NET_WM_STATE_MAXIMIZED_VERT")                                 \
    X(NET_WM_STATE_MAXIMIZED_HORZ, "_NET_WM_STATE_MAXIMIZED_HORZ")                                 \
    X(NET_WM_STATE_HIDDEN, "_NET_WM_STATE_HIDDEN")                                                 \
    X(NET_WM_USER_TIME, "_NET_WM_USER_TIME")                                                       \
    X(NET_FRAME_EXTENTS, "_NET_FRAME_EXTENTS")                                                     \
    X(NET_REQUEST_FRAME_EXTENTS, "_NET_REQUEST_FRAME_EXTENTS")                                     \
    X(NET_SUPPORTED, "_NET_SUPPORTED")                                                             \
    X(NET_SUPPORTING_WM_CHECK, "_NET_SUPPORTING_WM_CHECK")                                         \
    X(NET_STARTUP_ID, "_NET_STARTUP_ID")                                                           \
    X(NET_STARTUP_INFO_BEGIN, "_NET_STARTUP_INFO_BEGIN")                                           \
    X(NET_STARTUP_INFO, "_NET_STARTUP_INFO")                                                       \
    X(UTF8_STRING, "UTF8_STRING")                                                                  \
    X(COMPOUND_TEXT, "COMPOUND_TEXT")                                                              \
    X(MANAGER, "MANAGER")                                                                          \
    X(XSETTINGS_SETTINGS, "_XSETTINGS_SETTINGS")

// X(member, "name"): interned with the first selection use.
#define WINSYS_X11_SELECTION_ATOMS(X)                                                              \
    X(TEXT, "TEXT")                                                                                \
    X(TARGETS, "TARGETS")                                                                          \
    X(MULTIPLE, "MULTIPLE")                                                                        \
    X(TIMESTAMP, "TIMESTAMP")                                                                      \
    X(INCR, "INCR")                                                                                \
    X(ATOM_PAIR, "ATOM_PAIR")                                                                      \
    X(CLIPBOARD, "CLIPBOARD")                                                                      \
    X(CLIPBOARD_MANAGER, "CLIPBOARD_MANAGER")                                                      \
    X(SAVE_TARGETS, "SAVE_TARGETS")                                                                \
    X(WINSYS_CLIPBOARD, "_WINSYS_CLIPBOARD")                                                       \
    X(WINSYS_PRIMARY, "_WINSYS_PRIMARY")                                                           \
    X(WINSYS_TIME, "_WINSYS_TIME")

struct X11Atoms {
#define WINSYS_X11_ATOM_MEMBER(member, name) Atom member = None;
    WINSYS_X11_ATOMS(WINSYS_X11_ATOM_MEMBER)
    WINSYS_X11_SELECTION_ATOMS(WINSYS_X11_ATOM_MEMBER)
#undef WINSYS_X11_ATOM_MEMBER
    Atom WM_S = None;        // WM_Sn: owned by the window manager of our screen
    Atom XSETTINGS_S = None; // _XSETTINGS_Sn: owned by the settings manager

    // The window batch, one XInternAtoms call. False when the server failed us.
    bool intern(::Display*, int screen);
    // The selection batch, once; later calls do nothing.
    void intern_selection_atoms(::Display*);

private:
    bool m_selection_atoms = false;
};

} // namespace winsys
