// Choosing a display from a table: the one that is named, or the first that
// opens. Every failure ends as one line that names what was tried and why it
// did not open, since that line is all a user starting the program sees.
#include "winsys/core/display_choice.h"

#include <strings.h>

#include "winsys/text/message_text.h"

namespace winsys {

namespace {

bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string known_names(std::span<DisplayChoice const> table)
{
    std::string names;
    for (DisplayChoice const& row : table)
        names += (names.empty() ? "" : ", ") + std::string(row.name);
    return names;
}

std::unique_ptr<Display> try_open(DisplayChoice const& row, std::string& tried)
{
    std::string reason;
    std::unique_ptr<Display> display = row.open(reason);
    if (!display) {
        if (reason.empty())
            reason = "cannot be opened";
        tried += (tried.empty() ? "" : "; ") + std::string(row.name) + ": " + reason;
    }
    return display;
}

} // namespace

std::unique_ptr<Display> choose_display(std::span<DisplayChoice const> table,
                                        std::string_view wanted, std::string& error)
{
    std::string tried;
    if (!wanted.empty()) {
        for (DisplayChoice const& row : table)
            if (same_name(row.name, wanted)) {
                if (auto display = try_open(row, tried))
                    return display;
                error = "no display: " + tried;
                return nullptr;
            }
        error = "WINSYS_DISPLAY names no display: " + quote_for_message(wanted) +
                " (known: " + known_names(table) + ")";
        return nullptr;
    }
    for (DisplayChoice const& row : table)
        if (!row.only_when_named && (!row.announced || row.announced()))
            if (auto display = try_open(row, tried))
                return display;
    if (tried.empty())
        error = "no display: none is tried unless WINSYS_DISPLAY names one (known: " +
                known_names(table) + ")";
    else
        error = "no display: " + tried;
    return nullptr;
}

} // namespace winsys
