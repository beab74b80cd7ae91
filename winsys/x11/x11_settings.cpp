// XSETTINGS: the manager owns the selection _XSETTINGS_Sn, announces itself
// with a MANAGER client message on the root window, and keeps every setting
// in one property of its window, in the byte order it names.
#include "winsys/x11/x11_settings.h"

#include <X11/Xatom.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "winsys/x11/x11_atoms.h"
#include "winsys/x11/x11_display.h"
#include "winsys/x11/x11_property.h"

namespace winsys {

namespace {

class Reader {
public:
    Reader(unsigned char const* data, size_t size, bool msb)
        : m_data(data), m_size(size), m_msb(msb)
    {
    }
    bool skip(size_t n)
    {
        if (n > m_size - m_at)
            return false;
        m_at += n;
        return true;
    }
    bool pad() { return skip((4 - m_at % 4) % 4); }
    bool u8(std::uint8_t& v)
    {
        if (m_at + 1 > m_size)
            return false;
        v = m_data[m_at++];
        return true;
    }
    bool u16(std::uint16_t& v)
    {
        if (m_at + 2 > m_size)
            return false;
        unsigned char const* p = m_data + m_at;
        v = m_msb ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                  : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
        m_at += 2;
        return true;
    }
    bool u32(std::uint32_t& v)
    {
        if (m_at + 4 > m_size)
            return false;
        unsigned char const* p = m_data + m_at;
        v = m_msb ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                     std::uint32_t(p[2]) << 8 | p[3])
                  : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 |
                     std::uint32_t(p[1]) << 8 | p[0]);
        m_at += 4;
        return true;
    }
    bool bytes(std::string& out, size_t n)
    {
        if (n > m_size - m_at)
            return false;
        out.assign(reinterpret_cast<char const*>(m_data + m_at), n);
        m_at += n;
        return true;
    }

private:
    unsigned char const* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_msb;
};

} // namespace

X11Settings::Values X11Settings::parse(unsigned char const* data, size_t size)
{
    Values out;
    if (!data || size < 12)
        return out;
    Reader r(data, size, data[0] == 1); // 0 LSBFirst, 1 MSBFirst
    std::uint32_t serial = 0, count = 0;
    if (!r.skip(4) || !r.u32(serial) || !r.u32(count))
        return out;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t type = 0;
        std::uint16_t name_length = 0;
        std::string name;
        std::uint32_t last_change = 0;
        if (!r.u8(type) || !r.skip(1) || !r.u16(name_length) || !r.bytes(name, name_length) ||
            !r.pad() || !r.u32(last_change))
            return out;
        switch (type) {
        case 0: { // integer
            std::uint32_t v = 0;
            if (!r.u32(v))
                return out;
            out.integers[name] = static_cast<int>(static_cast<std::int32_t>(v));
            break;
        }
        case 1: { // string
            std::uint32_t length = 0;
            std::string value;
            if (!r.u32(length) || !r.bytes(value, length) || !r.pad())
                return out;
            out.strings[name] = std::move(value);
            break;
        }
        case 2: // colour: four 16-bit values
            if (!r.skip(8))
                return out;
            break;
        default:
            return out;
        }
    }
    return out;
}

void X11Settings::add_events(::Window w, long mask)
{
    // Event masks are per client and window: selecting replaces what this
    // connection selected there before, so ours is read and kept. The
    // window may go between the two requests; its BadWindow is then ignored.
    ::Display* dpy = m_display.dpy();
    XWindowAttributes attrs;
    long ours = XGetWindowAttributes(dpy, w, &attrs) ? attrs.your_event_mask : 0;
    if ((ours & mask) != mask)
        XSelectInput(dpy, w, ours | mask);
}

X11Settings::X11Settings(X11Display& display) : m_display(display)
{
    if (char const* r = XResourceManagerString(display.dpy()))
        m_resources = r;
}

void X11Settings::refresh()
{
    ::Display* dpy = m_display.dpy();
    X11Atoms const& at = m_display.atoms();
    if (!m_watching_root) {
        // A manager that starts later announces itself to the root window
        // with StructureNotify; xrdb changes a property of the root window.
        add_events(m_display.root(), StructureNotifyMask | PropertyChangeMask);
        m_watching_root = true;
    }
    m_values = {};
    ::Window owner = XGetSelectionOwner(dpy, at.XSETTINGS_S);
    if (owner && m_display.window_of(owner)) {
        // Someone gave the selection to one of our own top-levels: whatever
        // its property says was written by a stranger, and no manager runs.
        if (!m_own_window_reported)
            std::fprintf(stderr, "%s: ignoring an XSETTINGS manager that is our own window\n",
                         program_invocation_short_name);
        m_own_window_reported = true;
        owner = None;
    }
    if (owner && owner != m_owner)
        add_events(owner, PropertyChangeMask | StructureNotifyMask);
    m_owner = owner;
    if (!m_owner)
        return;
    X11Property p = X11Property::read(dpy, m_owner, at.XSETTINGS_SETTINGS, 1 << 20);
    if (p.type == at.XSETTINGS_SETTINGS && p.format == 8)
        m_values = parse(p.bytes.data(), p.bytes.size());
}

void X11Settings::read_resources()
{
    // Written by xrdb as one STRING of Latin-1 lines; Xlib reads it once,
    // when the connection opens, and never again.
    ::Display* dpy = m_display.dpy();
    X11Property p = X11Property::read(dpy, m_display.root(), XA_RESOURCE_MANAGER, 1 << 20);
    m_resources.clear();
    if (p.type == XA_STRING && p.format == 8)
        m_resources.assign(p.bytes.begin(), p.bytes.end());
}

void X11Settings::handle(XEvent const& ev)
{
    X11Atoms const& at = m_display.atoms();
    switch (ev.type) {
    case ClientMessage:
        if (ev.xclient.message_type == at.MANAGER && ev.xclient.format == 32 &&
            static_cast<Atom>(ev.xclient.data.l[1]) == at.XSETTINGS_S) {
            refresh();
            m_display.settings_may_have_changed();
        }
        break;
    case PropertyNotify:
        if (m_owner && ev.xproperty.window == m_owner &&
            ev.xproperty.atom == at.XSETTINGS_SETTINGS) {
            refresh();
            m_display.settings_may_have_changed();
        } else if (ev.xproperty.window == m_display.root() &&
                   ev.xproperty.atom == XA_RESOURCE_MANAGER) {
            read_resources();
            m_display.settings_may_have_changed();
        }
        break;
    case DestroyNotify:
        if (m_owner && ev.xdestroywindow.window == m_owner) {
            m_owner = None;
            m_values = {}; // back to the defaults until another manager comes
            m_display.settings_may_have_changed();
        }
        break;
    default:
        break;
    }
}

std::optional<int> X11Settings::integer(std::string const& name) const
{
    auto it = m_values.integers.find(name);
    if (it == m_values.integers.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> X11Settings::string(std::string const& name) const
{
    auto it = m_values.strings.find(name);
    if (it == m_values.strings.end())
        return std::nullopt;
    return it->second;
}

} // namespace winsys
