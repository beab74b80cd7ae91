// The start-up show command, from WINSYS_SHOW: a show command's name (with or
// without its SW_ or SW_SHOW prefix, in any case) or its number. SW_SHOWDEFAULT
// means it, as the start-up information does for the classic system.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "winsys/core/internal.h"
#include "winsys/text/message_text.h"

namespace winsys {

int parse_show_command(std::string const& raw)
{
    static constexpr struct {
        const char* name;
        int value;
    } names[] = {
        {"hide", SW_HIDE},
        {"normal", SW_SHOWNORMAL},
        {"minimized", SW_SHOWMINIMIZED},
        {"maximized", SW_SHOWMAXIMIZED},
        {"maximize", SW_MAXIMIZE},
        {"noactivate", SW_SHOWNOACTIVATE},
        {"show", SW_SHOW},
        {"minimize", SW_MINIMIZE},
        {"minnoactive", SW_SHOWMINNOACTIVE},
        {"na", SW_SHOWNA},
        {"restore", SW_RESTORE},
        {"default", SW_SHOWDEFAULT},
        {"forceminimize", SW_FORCEMINIMIZE},
    };
    std::string v;
    for (char c : raw)
        if (c != ' ' && c != '\t')
            v += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (v.empty())
        return -1;
    if (v.find_first_not_of("0123456789") == std::string::npos) {
        if (v.size() > 2)
            return -1;
        int n = std::atoi(v.c_str());
        return n <= SW_FORCEMINIMIZE ? n : -1;
    }
    if (v.rfind("sw_", 0) == 0)
        v.erase(0, 3);
    for (auto const& [name, value] : names)
        if (v == name)
            return value;
    // "showminimized", "shownormal" ... and plain "show".
    if (v.rfind("show", 0) == 0)
        for (auto const& [name, value] : names)
            if (v.substr(4) == name && value != SW_SHOW)
                return value;
    return -1;
}

int startup_show_command()
{
    const char* raw = std::getenv("WINSYS_SHOW");
    if (!raw)
        return SW_SHOWDEFAULT;
    int value = parse_show_command(raw);
    if (value < 0) {
        std::fprintf(stderr, "%s: ignoring unknown WINSYS_SHOW value %s\n", program_name().c_str(),
                     quote_for_message(raw).c_str());
        return SW_SHOWDEFAULT;
    }
    return value;
}

int default_show_command()
{
    const char* raw = std::getenv("WINSYS_SHOW");
    int value = raw ? parse_show_command(raw) : -1;
    return value < 0 || value == SW_SHOWDEFAULT ? SW_SHOWNORMAL : value;
}

} // namespace winsys
