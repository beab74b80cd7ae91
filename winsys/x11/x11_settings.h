// The desktop's settings as an XSETTINGS manager publishes them (the
// _XSETTINGS_SETTINGS property on the owner of _XSETTINGS_Sn), and the X
// resources of the root window's RESOURCE_MANAGER: the caret's blink, the
// double-click time, the dots per inch (the scale), the font, its rendering,
// the theme and the cursors. Followed while the program runs: a new manager,
// a changed property, a manager that quits, new resources; each change that
// may matter is passed to the display.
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
    std::optional<std::string> string(std::string const& name) const;
    // The RESOURCE_MANAGER string, as it was when the connection opened and
    // as it is after each change since.
    std::string const& resources() const { return m_resources; }

    struct Values {
        std::map<std::string, int> integers;
        std::map<std::string, std::string> strings;
    };
    // The integer and string settings of a _XSETTINGS_SETTINGS value;
    // colours are skipped, and a malformed value yields what came before.
    static Values parse(unsigned char const* data, size_t size);
    Values const& values() const { return m_values; }

private:
    // Adds to this connection's event mask on a window, never taking away.
    void add_events(::Window, long mask);

    X11Display& m_display;
    ::Window m_owner = None;
    bool m_watching_root = false;
    bool m_own_window_reported = false; // a hostile "manager" is mentioned once
    void read_resources();

    Values m_values;
    std::string m_resources;
};

} // namespace winsys
