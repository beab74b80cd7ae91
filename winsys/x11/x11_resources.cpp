// X resources through Xlib's resource manager, from the string Xlib already
// holds: no request to the server, and no parsing when the user set none.
#include "winsys/x11/x11_resources.h"

#include <X11/Xresource.h>

namespace winsys {

X11Resources::~X11Resources()
{
    if (m_db)
        XrmDestroyDatabase(m_db);
}

std::optional<std::string> X11Resources::get(char const* name, char const* klass)
{
    if (!m_read) {
        m_read = true;
        if (char const* text = XResourceManagerString(m_dpy); text && *text) {
            XrmInitialize();
            m_db = XrmGetStringDatabase(text);
        }
    }
    if (!m_db)
        return std::nullopt;
    char* type = nullptr;
    XrmValue value{};
    if (!XrmGetResource(m_db, name, klass, &type, &value) || !value.addr)
        return std::nullopt;
    return std::string(value.addr);
}

} // namespace winsys
