// The application's name from argv[0], which whoever starts the program
// chooses: any bytes. The name is the last path component, never a path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view path(reinterpret_cast<const char*>(data), size);
    std::string name = corda::app_name_from_path(path);
    if (name.find('/') != std::string::npos || name.size() > path.size())
        __builtin_trap();
    return 0;
}
