// The Unix sockets a D-Bus address names (unix:path=..., unix:abstract=...),
// for the light look at the session bus, which speaks to nothing else.
// Values are unescaped (%XX); a malformed entry is skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace winsys::a11y {

struct UnixSocketName {
    std::string path;
    bool abstract = false; // Linux's abstract namespace: no file
};

// In the address's order. other_transports says whether it had entries of
// another transport (tcp:, and the like), which only the full bridge reaches.
std::vector<UnixSocketName> unix_sockets_in(std::string_view address, bool& other_transports);

} // namespace winsys::a11y
