// Window properties other clients write on our top-levels: _NET_FRAME_EXTENTS,
// WM_STATE and _NET_WM_STATE, of any type, format and length. The first bytes
// choose the type, the format and the screen's size; the rest are the items,
// eight bytes to a long as Xlib hands them back. Extents must come out within
// a quarter of the screen, whatever the values.
#include <X11/Xatom.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "winsys/x11/x11_parse.h"

namespace {

// Atoms as a server might number them; only their equality matters.
constexpr Atom wm_state = 300;
constexpr Atom vert = 301;
constexpr Atom horz = 302;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return 0;
    // Small type numbers reach CARDINAL (6), ATOM (4) and WM_STATE; others are
    // any atom at all.
    static constexpr Atom types[] = {XA_CARDINAL, XA_ATOM, wm_state, XA_INTEGER, None, vert};
    winsys::X11Property p;
    p.type = types[data[0] % std::size(types)];
    static constexpr int formats[] = {32, 8, 16, 0, 31};
    p.format = formats[data[1] % std::size(formats)];
    int screen_width = static_cast<std::int16_t>(data[2] << 8 | data[3]);
    int screen_height = static_cast<std::int16_t>(data[4] << 8 | data[5]);
    data += 6;
    size -= 6;
    if (p.format == 8) {
        p.bytes.assign(data, data + size);
    } else {
        for (; size >= sizeof(long); data += sizeof(long), size -= sizeof(long)) {
            long v;
            std::memcpy(&v, data, sizeof v);
            p.longs.push_back(v);
        }
    }
    p.items = p.format == 8 ? p.bytes.size() : p.longs.size();

    if (auto insets = winsys::frame_extents_of(p, screen_width, screen_height)) {
        int most_x = screen_width > 0 ? screen_width / 4 : 0;
        int most_y = screen_height > 0 ? screen_height / 4 : 0;
        if (insets->left < 0 || insets->left > most_x || insets->right < 0 ||
            insets->right > most_x || insets->top < 0 || insets->top > most_y ||
            insets->bottom < 0 || insets->bottom > most_y)
            __builtin_trap();
    }
    bool iconic = winsys::wm_state_says_iconic(p, wm_state);
    if (iconic && (p.type != wm_state || p.longs.empty()))
        __builtin_trap();
    bool maximized = winsys::net_wm_state_maximized(p, vert, horz);
    if (maximized && p.type != XA_ATOM)
        __builtin_trap();
    return 0;
}
