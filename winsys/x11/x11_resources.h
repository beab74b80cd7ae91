// The X resources the user set (xrdb: the RESOURCE_MANAGER property that
// Xlib read when the connection opened), looked up by full name. Parsed only
// when first asked, and only if there are any.
#pragma once

#include "winsys/x11/x11_xlib.h"

#include <optional>
#include <string>

namespace winsys {

class X11Resources {
public:
    explicit X11Resources(::Display* dpy) : m_dpy(dpy) {}
    ~X11Resources();
    X11Resources(X11Resources const&) = delete;
    X11Resources& operator=(X11Resources const&) = delete;

    // A resource such as "Xft.dpi" (class "Xft.Dpi"); nothing when unset.
    std::optional<std::string> get(char const* name, char const* klass);

private:
    ::Display* m_dpy;
    bool m_read = false;
    struct _XrmHashBucketRec* m_db = nullptr;
};

} // namespace winsys
