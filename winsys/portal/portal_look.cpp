// Reading the portal's namespaces. color-scheme is 1 for dark; GNOME's
// interface settings give the font, its antialiasing, hinting and subpixel
// order, the theme's name (HighContrast, a -dark theme) and the cursor
// theme; its accessibility settings a high-contrast switch.
#include "winsys/portal/portal_look.h"

#include "winsys/boundary/desktop_names.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace winsys {

namespace {

// The value of namespace.key, unboxed, if it has the type asked for.
GVariant* lookup(GVariant* all, char const* ns, char const* key, GVariantType const* type)
{
    // Each lookup hands back a reference of its own, or null when the key is missing or the type
    // differs. So `keys` can be dropped once `value` is out.
    GVariant* keys = g_variant_lookup_value(all, ns, G_VARIANT_TYPE("a{sv}"));
    if (!keys)
        return nullptr;
    // No type is passed here, because a value still wrapped in a variant would fail the check and
    // be lost before the loop below can unwrap it.
    GVariant* value = g_variant_lookup_value(keys, key, nullptr);
    g_variant_unref(keys);
    // Read (the portal's first version) wraps values in one more variant.
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    // A value of the wrong type is dropped and reads as if it were not set. What is returned
    // belongs to the caller, who unrefs it.
    if (value && !g_variant_is_of_type(value, type)) {
        g_variant_unref(value);
        value = nullptr;
    }
    return value;
}

// An empty string counts as not set, so callers have one case to handle.
std::optional<std::string> string(GVariant* all, char const* ns, char const* key)
{
    GVariant* v = lookup(all, ns, key, G_VARIANT_TYPE_STRING);
    if (!v)
        return std::nullopt;
    // Copied before the unref, since the characters belong to the variant.
    std::string s = g_variant_get_string(v, nullptr);
    g_variant_unref(v);
    if (s.empty())
        return std::nullopt;
    return s;
}

// `type` picks the getter and T only the result, so the two must fit. A type other than the three
// below would give T's zero, not nullopt.
template <class T>
std::optional<T> number(GVariant* all, char const* ns, char const* key, GVariantType const* type)
{
    GVariant* v = lookup(all, ns, key, type);
    if (!v)
        return std::nullopt;
    T out{};
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32))
        out = static_cast<T>(g_variant_get_uint32(v));
    else if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT32))
        out = static_cast<T>(g_variant_get_int32(v));
    else if (g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN))
        out = static_cast<T>(g_variant_get_boolean(v));
    g_variant_unref(v);
    return out;
}

constexpr char const* appearance = "org.freedesktop.appearance";
constexpr char const* interface = "org.gnome.desktop.interface";
constexpr char const* a11y = "org.gnome.desktop.a11y.interface";

} // namespace

DesktopSettings desktop_settings_from_portal(GVariant* all)
{
    DesktopSettings out;
    // The lookups above rely on this shape: namespace, then key, then boxed value. Anything else
    // yields the default settings.
    if (!all || !g_variant_is_of_type(all, G_VARIANT_TYPE("a{sa{sv}}")))
        return out;
    out.font = string(all, interface, "font-name").value_or("");

    FontRendering& r = out.rendering;
    // An absent or unknown name leaves the rendering defaults as they are.
    if (auto aa = string(all, interface, "font-antialiasing")) {
        if (*aa == "none") {
            r.antialias = false;
        } else if (*aa == "grayscale") {
            r.antialias = true;
            r.subpixel_order = SubpixelOrder::none;
        } else if (*aa == "rgba") {
            r.antialias = true;
            auto order = string(all, interface, "font-rgba-order").value_or("rgb");
            // An order that is missing or unknown falls through to rgb.
            r.subpixel_order = order == "bgr"    ? SubpixelOrder::bgr
                               : order == "vrgb" ? SubpixelOrder::vrgb
                               : order == "vbgr" ? SubpixelOrder::vbgr
                                                 : SubpixelOrder::rgb;
        }
    }
    if (auto hinting = string(all, interface, "font-hinting")) {
        struct Name {
            char const* name;
            HintStyle style;
        };
        for (Name n : {Name{"none", HintStyle::none}, Name{"slight", HintStyle::slight},
                       Name{"medium", HintStyle::medium}, Name{"full", HintStyle::full}})
            if (*hinting == n.name) {
                // "none" turns hinting off, the other three turn it on; an unmatched name changes
                // neither field.
                r.hinting = n.style != HintStyle::none;
                r.hint_style = n.style;
            }
    }

    // An empty optional equals no value, so a missing key reads as false in both comparisons. A
    // color-scheme of 2 is not dark either.
    out.colours =
        colour_scheme_of(string(all, interface, "gtk-theme").value_or(""),
                         number<int>(all, appearance, "color-scheme", G_VARIANT_TYPE_UINT32) == 1,
                         number<bool>(all, a11y, "high-contrast", G_VARIANT_TYPE_BOOLEAN) == true);

    using std::chrono::milliseconds;
    // Only a stored false matches. Testing with ! instead would ask whether the key is absent. A
    // false here also wins over any blink time.
    if (number<bool>(all, interface, "cursor-blink", G_VARIANT_TYPE_BOOLEAN) == false)
        out.caret_blink_time = milliseconds(0);
    else if (auto t = number<int>(all, interface, "cursor-blink-time", G_VARIANT_TYPE_INT32))
        out.caret_blink_time = milliseconds(*t);

    out.cursor_theme = string(all, interface, "cursor-theme").value_or("");
    // Missing or negative sizes become 0: -5 gives 0, 24 stays 24.
    out.cursor_size =
        std::max(0, number<int>(all, interface, "cursor-size", G_VARIANT_TYPE_INT32).value_or(0));
    return out;
}

} // namespace winsys
