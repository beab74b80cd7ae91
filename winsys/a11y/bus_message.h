// D-Bus messages as the light look at the session bus writes and reads them
// (D-Bus's wire format, its "Message Protocol"): method
// calls with at most one string argument out; replies, errors and signals
// in, their header read whole and their body read by what it is said to
// hold. Written by hand, as it is small: a library's codec would cost the
// program its code's pages on every desktop, screen reader or not.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace winsys::a11y {

enum class MessageType : std::uint8_t { invalid = 0, call = 1, reply = 2, error = 3, signal = 4 };

inline constexpr std::uint8_t no_reply_expected = 0x1;
inline constexpr std::uint8_t no_auto_start = 0x2;

// A method call, little-endian; argument: the one string argument, if any.
std::string method_call(std::uint32_t serial, std::uint8_t flags, std::string_view destination,
                        std::string_view path, std::string_view iface, std::string_view member,
                        std::optional<std::string_view> argument);

// The whole size of the message that starts the bytes: 0 when fewer than 16
// bytes are there to say, nullopt when they are no message's start.
std::optional<size_t> message_size(std::string_view start);

struct BusMessage {
    MessageType type = MessageType::invalid;
    std::uint32_t serial = 0;
    std::uint32_t reply_serial = 0;
    std::string path, iface, member, signature;
    bool big_endian = false;
    std::string_view body; // into the bytes given to parse_message
};

// A whole message (message_size's bytes); false when it is not one.
bool parse_message(std::string_view bytes, BusMessage&);

// The body's string arguments up to the first other one, when the body
// starts with them ("sss" gives three).
bool read_strings(BusMessage const&, std::string* out, size_t count);

// The booleans of an a{sv} that follows leading string arguments (skip of
// them): each key whose value is a boolean, with it; other values skipped.
bool read_bool_dictionary(BusMessage const&, size_t skip,
                          std::function<void(std::string_view key, bool value)> const& each);

} // namespace winsys::a11y
