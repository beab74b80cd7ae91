// Property reading and writing. Xlib hands 32-bit items back as longs and
// 16-bit ones as shorts; both are widened here so callers see one shape.
#include "winsys/x11/x11_property.h"

#include <X11/Xatom.h>

namespace winsys {

// Wraps Xlib's property calls. X11Property::read copies the reply into vectors and frees Xlib's
// buffer, so callers own what they get; it asks for any type and reports the one it found, and
// read_longs adds the check for one type and format 32. The setters replace the old value whole
// and queue the request without waiting to learn whether it succeeded.
X11Property X11Property::read(::Display* dpy, ::Window w, Atom property, long max_bytes,
                              bool remove, long offset)
{
    X11Property p;
    unsigned char* data = nullptr;
    // The protocol counts length in 32-bit units, so bytes are rounded up: 10 gives 13 / 4 = 3
    // units, which can bring back 12 bytes.
    long length = (max_bytes + 3) / 4;
    if (XGetWindowProperty(dpy, w, property, offset, length, remove ? True : False, AnyPropertyType,
                           &p.type, &p.format, &p.items, &p.bytes_after, &data) != Success) {
        // Reset, so that a failed call reads the same as a missing property.
        p = {};
        return p;
    }
    if (data) {
        switch (p.format) {
        case 8:
            p.bytes.assign(data, data + p.items);
            break;
        case 16: {
            auto* v = reinterpret_cast<short*>(data);
            p.longs.assign(v, v + p.items);
            break;
        }
        case 32: {
            // Xlib stores format-32 items as longs even where a long has 64 bits, so stepping
            // through them as 32-bit ints would split each value in two.
            auto* v = reinterpret_cast<long*>(data);
            p.longs.assign(v, v + p.items);
            break;
        }
        default:
            // Neither vector was filled, so items must not claim otherwise.
            p.items = 0;
            break;
        }
        XFree(data);
    }
    return p;
}

std::vector<long> read_longs(::Display* dpy, ::Window w, Atom property, Atom type, long max_items)
{
    X11Property p = X11Property::read(dpy, w, property, max_items * 4);
    if (p.type != type || p.format != 32)
        return {};
    return p.longs;
}

void set_utf8_property(::Display* dpy, ::Window w, Atom property, Atom utf8_string,
                       std::string_view text)
{
    XChangeProperty(dpy, w, property, utf8_string, 8, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(text.data()),
                    static_cast<int>(text.size()));
}

void set_string_property(::Display* dpy, ::Window w, Atom property, std::string_view latin1)
{
    XChangeProperty(dpy, w, property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(latin1.data()),
                    static_cast<int>(latin1.size()));
}

void set_cardinals(::Display* dpy, ::Window w, Atom property, std::vector<long> const& values)
{
    XChangeProperty(dpy, w, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(values.data()),
                    static_cast<int>(values.size()));
}

void set_atoms(::Display* dpy, ::Window w, Atom property, std::vector<Atom> const& atoms)
{
    std::vector<long> values(atoms.begin(), atoms.end());
    XChangeProperty(dpy, w, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(values.data()),
                    static_cast<int>(values.size()));
}

} // namespace winsys
