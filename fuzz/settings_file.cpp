// corda.ini as the settings parser reads it: any bytes. Besides not crashing,
// the parser must note at most one problem per line, and each note must be
// one short line, since it is traced as it is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/diagnostics_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    corda::DiagnosticSettings s = corda::parse_diagnostic_settings(text);
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (s.problems.size() > lines)
        __builtin_trap();
    for (auto const& problem : s.problems) {
        if (problem.size() > 200)
            __builtin_trap();
        for (unsigned char c : problem)
            if (c < 0x20 || c == 0x7f)
                __builtin_trap();
    }
    return 0;
}
