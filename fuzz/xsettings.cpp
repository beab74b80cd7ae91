// The _XSETTINGS_SETTINGS property of whatever client owns _XSETTINGS_S0:
// any bytes, either byte order. The parser must only ever read inside them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "winsys/x11/x11_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly size bytes, so that ASan sees any read past the end.
    std::vector<unsigned char> blob(data, data + size);
    auto integers = winsys::X11Settings::parse(blob.empty() ? nullptr : blob.data(), blob.size());
    for (auto const& [name, value] : integers)
        if (name.size() > size)
            __builtin_trap();
    return 0;
}
