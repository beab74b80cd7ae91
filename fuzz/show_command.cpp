// WINSYS_SHOW as the environment gives it: any bytes. The answer is a show
// command from SW_HIDE to SW_FORCEMINIMIZE, or -1 for none.
#include <cstddef>
#include <cstdint>
#include <string>

#include "winsys/api.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string raw(reinterpret_cast<const char*>(data), size);
    int value = winsys::parse_show_command(raw);
    if (value < -1 || value > SW_FORCEMINIMIZE)
        __builtin_trap();
    return 0;
}
