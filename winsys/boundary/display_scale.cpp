// Scales and the rounding between logical and device pixels, shared by the
// displays. WINSYS_SCALE is read once per process: its warning is one line.
#include "winsys/boundary/display_scale.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "winsys/text/message_text.h"

namespace winsys {

std::optional<double> parse_scale(std::string_view text)
{
    std::string s(text);
    // Digits and dots only, so strtod never sees the signs, blanks, exponents, hex or "inf" it
    // would otherwise take.
    if (s.empty() || s.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // The end check refuses "1.2.3", where strtod stops at the second dot.
    if (errno || end != s.c_str() + s.size() || !(v >= min_scale && v <= max_scale))
        return std::nullopt;
    return v;
}

std::optional<double> scale_from_environment()
{
    static bool warned = false;
    char const* raw = std::getenv("WINSYS_SCALE");
    if (!raw || !*raw)
        return std::nullopt;
    std::optional<double> v = parse_scale(raw);
    if (!v && !warned) {
        warned = true;
        std::fprintf(stderr, "%s: ignoring WINSYS_SCALE value %s: not a number from 1 to 8\n",
                     program_invocation_short_name, quote_for_message(raw).c_str());
    }
    return v;
}

double clamp_scale(double scale)
{
    // NaN compares false with everything and would pass both range tests, so it is caught here;
    // infinity also gives the minimum.
    if (!std::isfinite(scale) || scale < min_scale)
        return min_scale;
    return scale > max_scale ? max_scale : scale;
}

namespace {

int down(double v)
{
    // The small addend absorbs floating-point error: 2.9999999999 counts as 3, not 2.
    return static_cast<int>(std::floor(v + 1e-9));
}

int up(double v)
{
    return static_cast<int>(std::ceil(v - 1e-9));
}

} // namespace

IRect rect_to_device(IRect r, double scale)
{
    int left = down(r.left * scale), top = down(r.top * scale);
    // Width is scaled by itself, not as a difference of edges, so a size doesn't vary with
    // position. At 1.5, left 1 and width 3 give left 1 and width 4, which rect_to_logical turns
    // back into 1 and 3.
    return {left, top, left + down(r.width() * scale), top + down(r.height() * scale)};
}

IRect rect_to_logical(IRect r, double scale)
{
    int left = up(r.left / scale), top = up(r.top / scale);
    return {left, top, left + up(r.width() / scale), top + up(r.height() / scale)};
}

IRect dirty_to_device(IRect r, double scale)
{
    // Edges are scaled here, not sizes: at 1.5, 1 to 3 becomes 1 to 5.
    return {down(r.left * scale), down(r.top * scale), up(r.right * scale), up(r.bottom * scale)};
}

IRect dirty_to_logical(IRect r, double scale)
{
    return {down(r.left / scale), down(r.top / scale), up(r.right / scale), up(r.bottom / scale)};
}

IRect area_to_logical(IRect r, double scale)
{
    // Rounded inwards: at 1.5, a right edge of 100 gives 66.
    return {up(r.left / scale), up(r.top / scale), down(r.right / scale), down(r.bottom / scale)};
}

int point_to_logical(int device, double scale)
{
    // At 1.5, device pixel 1 has its centre at 1.5, so logical 1; without the half it would give
    // 0.
    return down((device + 0.5) / scale);
}

} // namespace winsys
