// Property parsing. Xlib hands format-32 items back as longs whatever their
// sign; a value is taken only from the type and format the protocol names,
// and only as many items as it defines (more are ignored, fewer are nothing).
#include "winsys/x11/x11_parse.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace winsys {

namespace {

bool is_32(X11Property const& p, Atom type, size_t at_least)
{
    return p.type == type && p.format == 32 && p.longs.size() >= at_least;
}

// No real frame is wider than a quarter of the screen on a side, and one
// that large still leaves half the screen to the content.
int clamp_extent(long v, int screen_size)
{
    return static_cast<int>(std::clamp(v, 0L, static_cast<long>(std::max(screen_size / 4, 0))));
}

} // namespace

std::optional<Insets> frame_extents_of(X11Property const& p, int screen_width, int screen_height)
{
    if (!is_32(p, XA_CARDINAL, 4))
        return std::nullopt;
    auto const& v = p.longs;
    return Insets{clamp_extent(v[0], screen_width), clamp_extent(v[2], screen_height),
                  clamp_extent(v[1], screen_width), clamp_extent(v[3], screen_height)};
}

bool wm_state_says_iconic(X11Property const& p, Atom wm_state)
{
    return is_32(p, wm_state, 1) && p.longs[0] == IconicState;
}

bool net_wm_state_maximized(X11Property const& p, Atom vert, Atom horz)
{
    if (!is_32(p, XA_ATOM, 0))
        return false;
    auto has = [&](Atom a) {
        return std::find(p.longs.begin(), p.longs.end(), static_cast<long>(a)) != p.longs.end();
    };
    return has(vert) && has(horz);
}

} // namespace winsys
