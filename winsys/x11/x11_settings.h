// The desktop's settings as an XSETTINGS manager publishes them (the
// _XSETTINGS_SETTINGS property on the owner of _XSETTINGS_Sn): the caret's
// blink, the double-click time and the desktop's dots per inch (the scale). Followed while the
// program runs: a new manager, a changed property, a manager that quits.
#pragma once

#include "winsys/x11/x11_xlib.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace winsys {

class X11Display;

class X11Settings {
public:
    explicit X11Settings(X11Display&);

    // Finds the manager and reads what it publishes.
    void refresh();
    // A manager's announcement, a change of its property, its window gone.
    void handle(XEvent const&);
    std::optional<int> integer(std::string const& name) const;

    // The integer settings of a _XSETTINGS_SETTINGS value; strings and
    // colours are skipped, and a malformed value yields what came before.
    static std::map<std::string, int> parse(unsigned char const* data, size_t size);

private:
    // Adds to this connection's event mask on a window, never taking away.
    void add_events(::Window, long mask);

    X11Display& m_display;
    ::Window m_owner = None;
    bool m_watching_root = false;
    bool m_own_window_reported = false; // a hostile "manager" is mentioned once
    std::map<std::string, int> m_integers;
};

} // namespace winsys
