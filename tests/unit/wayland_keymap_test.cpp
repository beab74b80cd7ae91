// The compositor's keymap as it comes: a file and a size that may not agree
// with it. Each case is a real memfd handed to the loader, which owns it; a
// keymap that is refused must not be read past the file's end (SIGBUS).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "winsys/wayland/wayland_keymap.h"

namespace {

// A US keymap's text, with its NUL, as a compositor sends it.
std::string us_keymap_text(xkb_context* context)
{
    xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return {};
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    std::string out(text, std::strlen(text) + 1);
    std::free(text);
    xkb_keymap_unref(keymap);
    return out;
}

int file_with(std::string const& bytes)
{
    int fd = memfd_create("keymap-test", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    return fd;
}

TEST(WaylandKeymap, OnlyAWholeTextKeymapWithinItsFileIsTaken)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    ASSERT_NE(context, nullptr);
    std::string keymap = us_keymap_text(context);
    if (keymap.empty())
        GTEST_SKIP() << "no XKB data to build a keymap from";
    auto size = static_cast<std::uint32_t>(keymap.size());
    std::string unterminated = keymap.substr(0, keymap.size() - 1) + "x";
    struct Row {
        char const* name;
        std::string bytes;
        std::uint32_t format;
        std::uint32_t size;
        bool taken;
    } const rows[] = {
        {"as a compositor sends it", keymap, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, size, true},
        {"the size one short: the NUL outside", keymap, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, size - 1,
         false},
        {"no NUL within the size", unterminated, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, size, false},
        {"a size past the file's end", keymap, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, size + 65536,
         false},
        {"size 0", keymap, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, 0, false},
        {"no keymap format", keymap, WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP, size, false},
        {"text that is no keymap", std::string("xkb_keymap { nonsense", 22),
         WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, 22, false},
        {"an empty file", std::string(), WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, 4096, false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        int fd = file_with(row.bytes);
        xkb_keymap* loaded = winsys::load_wayland_keymap(context, row.format, fd, row.size);
        EXPECT_EQ(loaded != nullptr, row.taken);
        // The loader closed the file, whatever it made of it.
        EXPECT_EQ(fcntl(fd, F_GETFD), -1);
        if (loaded) {
            EXPECT_NE(xkb_keymap_key_by_name(loaded, "AC01"), XKB_KEYCODE_INVALID);
            xkb_keymap_unref(loaded);
        }
    }
    xkb_context_unref(context);
}

} // namespace
