// The X11 display's parsers of other clients' data, without a server: window
// properties as they come back from XGetWindowProperty. (Selection text goes
// through text_codec, tested in text_codec_test.)
// Each case is what a careless or hostile client could write.
#include <gtest/gtest.h>

#include "winsys/x11/x11_parse.h" // Xlib through x11_xlib.h, before the rest of X11

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

using winsys::Insets;
using winsys::X11Property;

// Hands made-up window properties to the parsers and checks that they go by type, format and item
// count as well as by value. The atoms are arbitrary distinct numbers: the state parsers take them
// as arguments, so no server has to intern them. A frame property of the wrong shape gives no
// insets at all, while one with absurd values gives insets brought into range.
constexpr Atom wm_state_atom = 300, vert = 301, horz = 302;

X11Property property(Atom type, int format, std::vector<long> longs)
{
    X11Property p;
    p.type = type;
    p.format = format;
    // Counted before the move below, which may leave longs empty.
    p.items = longs.size();
    p.longs = std::move(longs);
    return p;
}

TEST(X11Parse, FrameExtents)
{
    struct Row {
        char const* name;
        X11Property p;
        std::optional<Insets> expected; // left, top, right, bottom
    };
    // The property lists left, right, top, bottom, so 1, 1, 20, 5 becomes Insets{1, 20, 1, 5}.
    // Values are held between 0 and a quarter of the screen. 2^32 - 16 has to be limited before it
    // is narrowed to 32 bits, where it would turn into -16 and end as 0.
    Row const rows[] = {
        {"openbox's", property(XA_CARDINAL, 32, {1, 1, 20, 5}), Insets{1, 20, 1, 5}},
        {"more items: the first four", property(XA_CARDINAL, 32, {1, 2, 3, 4, 99}),
         Insets{1, 3, 2, 4}},
        {"three items", property(XA_CARDINAL, 32, {1, 1, 20}), std::nullopt},
        {"none", property(XA_CARDINAL, 32, {}), std::nullopt},
        {"type ATOM", property(XA_ATOM, 32, {1, 1, 20, 5}), std::nullopt},
        {"format 16", property(XA_CARDINAL, 16, {1, 1, 20, 5}), std::nullopt},
        {"negative", property(XA_CARDINAL, 32, {-5, -1, -20, -5}), Insets{0, 0, 0, 0}},
        {"1000s: a quarter of 1024 x 768", property(XA_CARDINAL, 32, {1000, 1000, 1000, 1000}),
         Insets{256, 192, 256, 192}},
        {"2^32 - 16", property(XA_CARDINAL, 32, {0xFFFFFFF0L, 0, 0, 0}), Insets{256, 0, 0, 0}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(winsys::frame_extents_of(row.p, 1024, 768), row.expected);
    }
}

TEST(X11Parse, WindowManagerStates)
{
    EXPECT_TRUE(
        winsys::wm_state_says_iconic(property(wm_state_atom, 32, {IconicState, 0}), wm_state_atom));
    EXPECT_FALSE(
        winsys::wm_state_says_iconic(property(wm_state_atom, 32, {NormalState, 0}), wm_state_atom));
    EXPECT_FALSE(
        winsys::wm_state_says_iconic(property(XA_CARDINAL, 32, {IconicState, 0}), wm_state_atom));
    EXPECT_FALSE(
        winsys::wm_state_says_iconic(property(wm_state_atom, 8, {IconicState}), wm_state_atom));
    EXPECT_FALSE(winsys::wm_state_says_iconic(property(wm_state_atom, 32, {}), wm_state_atom));

    // Both atoms are needed, in either order and among others: the 7 is ignored.
    EXPECT_TRUE(winsys::net_wm_state_maximized(property(XA_ATOM, 32, {7, horz, vert}), vert, horz));
    EXPECT_FALSE(winsys::net_wm_state_maximized(property(XA_ATOM, 32, {vert}), vert, horz));
    EXPECT_FALSE(
        winsys::net_wm_state_maximized(property(XA_CARDINAL, 32, {vert, horz}), vert, horz));
    EXPECT_FALSE(winsys::net_wm_state_maximized(property(XA_ATOM, 32, {}), vert, horz));
}

} // namespace
