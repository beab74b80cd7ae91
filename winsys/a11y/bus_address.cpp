// D-Bus addresses: entries separated by ';', each "transport:key=value,..."
// with values escaped as %XX. Only unix:path= and unix:abstract= name a
// socket to connect to (unix:dir= and unix:tmpdir= are for listening).
#include "winsys/a11y/bus_address.h"

#include <sys/un.h>

#include <optional>

namespace winsys::a11y {

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescaped(std::string_view value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        int high = i + 1 < value.size() ? hex_digit(value[i + 1]) : -1;
        int low = i + 2 < value.size() ? hex_digit(value[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::optional<UnixSocketName> unix_socket(std::string_view keys)
{
    std::optional<UnixSocketName> found;
    while (!keys.empty()) {
        size_t end = keys.find(',');
        std::string_view pair = keys.substr(0, end);
        keys = end == std::string_view::npos ? std::string_view{} : keys.substr(end + 1);
        size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt;
        std::string_view key = pair.substr(0, eq);
        if (key != "path" && key != "abstract")
            continue; // guid=, and what later versions add
        auto value = unescaped(pair.substr(eq + 1));
        // Both, or a name that does not fit a socket's address, is no address.
        if (found || !value || value->empty() || value->size() >= sizeof(sockaddr_un::sun_path) ||
            value->find('\0') != std::string::npos)
            return std::nullopt;
        found = UnixSocketName{*value, key == "abstract"};
    }
    return found;
}

} // namespace

std::vector<UnixSocketName> unix_sockets_in(std::string_view address, bool& other_transports)
{
    other_transports = false;
    std::vector<UnixSocketName> out;
    while (!address.empty()) {
        size_t end = address.find(';');
        std::string_view entry = address.substr(0, end);
        address = end == std::string_view::npos ? std::string_view{} : address.substr(end + 1);
        size_t colon = entry.find(':');
        if (entry.empty())
            continue;
        if (colon == std::string_view::npos)
            continue; // not an address entry at all
        if (entry.substr(0, colon) != "unix") {
            other_transports = true;
            continue;
        }
        if (auto socket = unix_socket(entry.substr(colon + 1)))
            out.push_back(*socket);
    }
    return out;
}

} // namespace winsys::a11y
