// The _XSETTINGS_SETTINGS property of whatever client owns _XSETTINGS_S0:
// any bytes, either byte order, integers and strings. The parser must only
// ever read inside them, and what it yields, read as the desktop's look
// (with the same bytes as the RESOURCE_MANAGER string), must stay sound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "winsys/x11/x11_look.h"
#include "winsys/x11/x11_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly size bytes, so that ASan sees any read past the end.
    std::vector<unsigned char> blob(data, data + size);
    auto values = winsys::X11Settings::parse(blob.empty() ? nullptr : blob.data(), blob.size());
    for (auto const& [name, value] : values.integers)
        if (name.size() > size)
            __builtin_trap();
    for (auto const& [name, value] : values.strings)
        if (name.size() + value.size() > size)
            __builtin_trap();
    std::string resources(blob.begin(), blob.end());
    resources.resize(resources.find('\0') == std::string::npos ? resources.size()
                                                               : resources.find('\0'));
    winsys::DesktopSettings look = winsys::desktop_settings_from(values, resources, {});
    if (look.cursor_size < 0)
        __builtin_trap();
    return 0;
}
