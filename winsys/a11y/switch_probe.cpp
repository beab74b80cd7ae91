// The session bus spoken to by hand (bus_message.h) for the one question: authenticate
// (SASL EXTERNAL, our uid), then Hello, two match rules (the launcher's name
// coming and going, and its status changing) and GetAll of org.a11y.Status,
// all sent at once. Whatever the bus sends that we did not ask for, or that
// we cannot read, ends the look: accessibility then stays off, as it would
// without a bus.
#include "winsys/a11y/switch_probe.h"

#include "winsys/a11y/bus_message.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "winsys/core/loop.h"

namespace winsys::a11y {

namespace {

constexpr const char* bus_name = "org.a11y.Bus";
constexpr const char* bus_path = "/org/a11y/bus";
constexpr const char* status_iface = "org.a11y.Status";
// The most the bus says to us here: a few small replies and signals.
constexpr size_t most_buffered = 64 * 1024;

int connect_to(UnixSocketName const& name)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t offset = name.abstract ? 1 : 0; // the abstract namespace starts with a NUL
    std::memcpy(address.sun_path + offset, name.path.data(), name.path.size());
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                         name.path.size() + (name.abstract ? 0 : 1));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string hex(std::string_view s)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

SwitchProbe::SwitchProbe(std::function<void()> on_wanted) : m_on_wanted(std::move(on_wanted)) {}

SwitchProbe::~SwitchProbe()
{
    close_socket();
}

bool SwitchProbe::start(std::vector<UnixSocketName> const& sockets)
{
    for (auto const& name : sockets)
        if ((m_fd = connect_to(name)) >= 0)
            break;
    if (m_fd < 0)
        return false;
    // The NUL that carries our credentials, then EXTERNAL with our uid.
    std::string auth(1, '\0');
    auth += "AUTH EXTERNAL " + hex(std::to_string(::getuid())) + "\r\n";
    send(auth);
    return m_fd >= 0;
}

void SwitchProbe::close_socket()
{
    if (m_fd < 0)
        return;
    unwatch_fd(m_fd);
    ::close(m_fd);
    m_fd = -1;
}

void SwitchProbe::send(std::string_view bytes)
{
    m_out += bytes;
    flush();
}

void SwitchProbe::flush()
{
    while (m_fd >= 0 && !m_out.empty()) {
        ssize_t n = ::send(m_fd, m_out.data(), m_out.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            close_socket();
            return;
        }
        m_out.erase(0, static_cast<size_t>(n));
    }
    if (m_fd >= 0)
        watch_fd(m_fd, static_cast<short>(POLLIN | (m_out.empty() ? 0 : POLLOUT)),
                 [this](short revents) { ready(revents); });
}

void SwitchProbe::ready(short revents)
{
    if (revents & POLLOUT)
        flush();
    if (m_fd >= 0 && (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) && !read_input())
        close_socket(); // the bus went, or said what we cannot read: stay off
    if (m_wanted && !m_told) {
        m_told = true;
        close_socket();
        m_on_wanted(); // last: it may destroy us
    }
}

bool SwitchProbe::read_input()
{
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0)
            return false;
        m_in.append(buffer, static_cast<size_t>(n));
        if (m_in.size() > most_buffered)
            return false;
    }
    return m_authenticated ? take_messages() : take_lines();
}

// The server's side of the handshake: one line, "OK <guid>" or a refusal.
bool SwitchProbe::take_lines()
{
    size_t end = m_in.find("\r\n");
    if (end == std::string::npos)
        return m_in.size() < 512;
    bool ok = m_in.compare(0, 3, "OK ") == 0;
    m_in.erase(0, end + 2);
    if (!ok)
        return false;
    m_authenticated = true;
    send("BEGIN\r\n");
    send_calls();
    return take_messages();
}

bool SwitchProbe::take_messages()
{
    for (;;) {
        auto size = message_size(m_in);
        if (!size)
            return false;
        if (*size == 0 || m_in.size() < *size)
            return true;
        if (!handle(std::string_view(m_in).substr(0, *size)))
            return false;
        m_in.erase(0, *size);
    }
}

void SwitchProbe::send_calls()
{
    // Only the status's answer matters: the others cannot fail usefully.
    auto bus_call = [this](const char* member, std::optional<std::string_view> argument) {
        send(method_call(++m_serial, no_reply_expected, "org.freedesktop.DBus",
                         "/org/freedesktop/DBus", "org.freedesktop.DBus", member, argument));
    };
    bus_call("Hello", std::nullopt);
    bus_call("AddMatch", "type='signal',sender='org.freedesktop.DBus',"
                         "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                         "arg0='org.a11y.Bus'");
    bus_call("AddMatch", "type='signal',sender='org.a11y.Bus',"
                         "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                         "path='/org/a11y/bus',arg0='org.a11y.Status'");
    ask_status();
}

void SwitchProbe::ask_status()
{
    m_status_call = ++m_serial;
    send(method_call(m_status_call, no_auto_start, bus_name, bus_path,
                     "org.freedesktop.DBus.Properties", "GetAll", status_iface));
}

bool SwitchProbe::handle(std::string_view bytes)
{
    BusMessage m;
    if (!parse_message(bytes, m))
        return false;
    auto take = [this](std::string_view key, bool value) {
        if (key == "IsEnabled")
            m_enabled = value;
        else if (key == "ScreenReaderEnabled")
            m_screen_reader = value;
    };
    bool answer = (m.type == MessageType::reply || m.type == MessageType::error) && m_status_call &&
                  m.reply_serial == m_status_call;
    if (answer) {
        m_status_call = 0;
        // An error: the launcher is not there (we never start it). It may
        // come later; its name's owner says so.
        m_enabled = m_screen_reader = false;
        if (m.type == MessageType::reply)
            read_bool_dictionary(m, 0, take);
        decide();
    } else if (m.type == MessageType::signal && m.iface == "org.freedesktop.DBus" &&
               m.member == "NameOwnerChanged") {
        std::string names[3]; // the name, its old owner, its new one
        if (read_strings(m, names, 3) && names[0] == bus_name) {
            if (!names[2].empty())
                ask_status();
            else
                m_enabled = m_screen_reader = false;
        }
    } else if (m.type == MessageType::signal && m.iface == "org.freedesktop.DBus.Properties" &&
               m.member == "PropertiesChanged" && m.path == bus_path) {
        std::string iface;
        if (read_strings(m, &iface, 1) && iface == status_iface) {
            read_bool_dictionary(m, 1, take);
            decide();
        }
    }
    return true;
}

void SwitchProbe::decide()
{
    if (m_enabled || m_screen_reader)
        m_wanted = true;
}

} // namespace winsys::a11y
