// Keymaps are a few tens of kilobytes; more than a few megabytes is no keymap.
#include "winsys/wayland/wayland_keymap.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

namespace winsys {

namespace {

constexpr std::uint32_t largest_keymap = 16u << 20;

} // namespace

xkb_keymap* load_wayland_keymap(xkb_context* context, std::uint32_t format, int fd,
                                std::uint32_t size)
{
    xkb_keymap* keymap = nullptr;
    // Pages of a mapping past the file's end cannot be read (SIGBUS): the
    // size said must be the file's.
    struct stat st {};
    bool fits =
        fstat(fd, &st) == 0 && st.st_size >= 0 && static_cast<std::uint64_t>(st.st_size) >= size;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size <= largest_keymap && fits) {
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            auto const* text = static_cast<char const*>(map);
            // The text ends with a NUL inside the mapping (the protocol's
            // size counts it); xkbcommon takes the text up to there.
            size_t length = strnlen(text, size);
            if (length > 0 && length < size)
                keymap = xkb_keymap_new_from_buffer(
                    context, text, length, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(map, size);
        }
    }
    close(fd);
    return keymap;
}

} // namespace winsys
