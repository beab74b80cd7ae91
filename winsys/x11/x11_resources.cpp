// Looking resources up in the RESOURCE_MANAGER string, line by line.
#include "winsys/x11/x11_resources.h"

#include "winsys/boundary/desktop_names.h"

#include <algorithm>
#include <cctype>

namespace winsys {

namespace {

std::string_view trim(std::string_view s)
{
    // Only spaces and tabs go from the front, but any whitespace goes from the back, so a carriage
    // return before the newline is dropped too.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<std::string> X11Resources::get(char const* name, char const*) const
{
    std::string_view want(name);
    size_t dot = want.find('.');
    // For "Xft.antialias", last is "antialias" and the loose keys are "*antialias" and
    // "Xft*antialias".
    std::string_view last = dot == want.npos ? want : want.substr(dot + 1);
    std::string loose_any = "*" + std::string(last);
    std::string loose_component = std::string(want.substr(0, dot)) + "*" + std::string(last);
    std::optional<std::string> tight, loose;
    size_t at = 0;
    while (at < m_text.size()) {
        size_t end = m_text.find('\n', at);
        if (end == std::string_view::npos)
            end = m_text.size();
        std::string_view line = m_text.substr(at, end - at);
        // After a last line without a newline this lands one past the size, which ends the loop.
        at = end + 1;
        size_t colon = line.find(':');
        if (line.empty() || line[0] == '!' || line[0] == '#' || colon == line.npos)
            continue;
        std::string_view key = trim(line.substr(0, colon));
        std::string value(trim(line.substr(colon + 1)));
        // An empty value is skipped, so it does not override an earlier line that had one.
        if (value.empty())
            continue;
        // There is no early return: a later line overwrites an earlier one. Both loose forms share
        // one slot, so between them the later line wins, whichever form it has.
        if (same_letters(key, want))
            tight = value;
        else if (same_letters(key, loose_any) || same_letters(key, loose_component))
            loose = value;
    }
    return tight ? tight : loose;
}

} // namespace winsys
