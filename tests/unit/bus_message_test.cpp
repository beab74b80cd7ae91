// The light look at the session bus: the addresses it can reach, and the
// D-Bus messages it writes and reads. Calls are read back by the reader;
// answers are built as a bus in either byte order sends them, with values
// the reader must step over (strings, nested variants) before the booleans,
// and every cut of a message is refused.
#include "winsys/a11y/bus_address.h"
#include "winsys/a11y/bus_message.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace winsys::a11y;

namespace {

struct AddressRow {
    const char* name;
    const char* address;
    std::vector<UnixSocketName> sockets;
    bool others;
};

TEST(BusAddress, UnixSocketsInOrder)
{
    const AddressRow rows[] = {
        {"path", "unix:path=/run/user/1000/bus", {{"/run/user/1000/bus", false}}, false},
        {"abstract with guid",
         "unix:abstract=/tmp/dbus-x,guid=0123",
         {{"/tmp/dbus-x", true}},
         false},
        {"escaped", "unix:path=/tmp/a%20b%2c", {{"/tmp/a b,", false}}, false},
        {"bad escape", "unix:path=/tmp/a%2", {}, false},
        {"bad hex", "unix:path=/tmp/a%zz", {}, false},
        {"both path and abstract", "unix:path=/a,abstract=b", {}, false},
        {"listening only", "unix:tmpdir=/tmp", {}, false},
        {"tcp then unix", "tcp:host=localhost,port=1;unix:path=/b", {{"/b", false}}, true},
        {"tcp only", "tcp:host=localhost,port=1", {}, true},
        {"empty entries", ";;unix:path=/c;", {{"/c", false}}, false},
        {"no colon", "garbage", {}, false},
        {"empty value", "unix:path=", {}, false},
        {"too long for a socket", nullptr, {}, false},
    };
    // One row stands for one address. ASSERT_EQ on the count comes before the loop that indexes
    // both lists, so a wrong count ends the test instead of reading past the shorter one.
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        // A null address stands for one built here: a slash and 200 x's make a path of 201 bytes,
        // more than the 108 that sun_path holds on Linux, so no socket is expected.
        std::string address = row.address ? row.address : "unix:path=/" + std::string(200, 'x');
        // It starts as true, so a row that expects false passes only if unix_sockets_in writes the
        // flag itself.
        bool others = true;
        auto sockets = unix_sockets_in(address, others);
        ASSERT_EQ(sockets.size(), row.sockets.size());
        for (size_t i = 0; i < sockets.size(); ++i) {
            EXPECT_EQ(sockets[i].path, row.sockets[i].path);
            EXPECT_EQ(sockets[i].abstract, row.sockets[i].abstract);
        }
        EXPECT_EQ(others, row.others);
    }
}

// Builds a message as a bus sends it, in either byte order.
struct Builder {
    // Byte order of the numbers u32() writes; strings and signatures are bytes in either order,
    // apart from a string's length.
    bool big;
    std::string out;
    // Pads with zeros to a multiple of n, counted from the start of out. Padding is therefore
    // right only if out begins at a multiple of 8 in the finished message.
    void align(size_t n)
    {
        while (out.size() % n)
            out += '\0';
    }
    void u32(std::uint32_t v)
    {
        align(4);
        // The byte to send first is picked by the shift: 7 goes out as 00 00 00 07 when big
        // (shifts 24, 16, 8, 0) and as 07 00 00 00 otherwise.
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(v >> (big ? 8 * (3 - i) : 8 * i));
    }
    // The length leaves out the closing zero byte: "Name" is a 4, then five bytes.
    void str(std::string_view s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        out += s;
        out += '\0';
    }
    // A signature has a length of one byte and so needs no alignment, unlike str().
    void sig(std::string_view s)
    {
        out += static_cast<char>(s.size());
        out += s;
        out += '\0';
    }
};

// A message of type with header fields and a body built by body().
std::string message(bool big, MessageType type, std::uint32_t reply_serial,
                    std::map<int, std::string> const& fields, std::string const& signature,
                    std::function<void(Builder&)> const& body)
{
    Builder b{big, {}};
    b.out += big ? 'B' : 'l';
    b.out += static_cast<char>(type);
    b.out += '\0';
    b.out += '\1';
    // Body length, serial and fields length, at offsets 4, 8 and 12. Both lengths are zero until
    // the patch below, as they are known only once the rest is written.
    b.u32(0);
    b.u32(7);
    b.u32(0);
    // This is 16, the end of the fixed part of the header, where the array of fields starts.
    size_t start = b.out.size();
    // Each field is a struct, so it starts at a multiple of 8: the code, a variant's signature of
    // one type, then the value. Type g is written as a signature, the others as strings.
    auto field = [&](int code, char t, std::string_view v) {
        b.align(8);
        b.out += static_cast<char>(code);
        b.sig(std::string(1, t));
        if (t == 'g')
            b.sig(v);
        else
            b.str(v);
    };
    for (auto const& [code, value] : fields)
        field(code, code == 1 ? 'o' : 's', value);
    // Zero is no valid serial, so it means a message that answers nothing, and the field is left
    // out.
    if (reply_serial) {
        b.align(8);
        b.out += '\5';
        b.sig("u");
        b.u32(reply_serial);
    }
    // A field of a code nobody knows, which the reader steps over.
    b.align(8);
    b.out += '\x7f';
    // A struct of a byte and an array of strings, so that stepping over it takes real work: align
    // to 8, one byte x, three bytes of padding from u32(), and an array length of 0.
    b.sig("(yas)");
    b.align(8);
    b.out += 'x';
    b.u32(0);
    if (!signature.empty())
        field(8, 'g', signature);
    // Taken before the next align: the padding between the fields and the body belongs to neither
    // length.
    std::uint32_t fields_length = static_cast<std::uint32_t>(b.out.size() - start);
    b.align(8);
    size_t body_start = b.out.size();
    // The body gets a Builder of its own, whose alignment counts from 0. That agrees with the
    // whole message because the body starts at a multiple of 8.
    Builder body_builder{big, {}};
    body(body_builder);
    b.out += body_builder.out;
    Builder patch{big, {}};
    patch.u32(static_cast<std::uint32_t>(b.out.size() - body_start));
    patch.u32(7);
    patch.u32(fields_length);
    // Twelve bytes replace twelve, so nothing moves. The serial 7 in the middle is written again
    // only because it lies between the two lengths.
    b.out.replace(4, 12, patch.out);
    return b.out;
}

// An a{sv} with a string, a variant in a variant and the two booleans.
void status_body(Builder& b, bool enabled, bool screen_reader)
{
    b.u32(0);
    // Found from the end, since u32() may have padded first: 0 in the reply, but 20 in the signal,
    // after the 4 + 15 + 1 bytes of "org.a11y.Status".
    size_t length_at = b.out.size() - 4;
    b.align(8);
    // The array's length counts from its first entry. In the reply the length ends at 4 and the
    // entries start at 8, and those four bytes of padding are not counted.
    size_t start = b.out.size();
    b.align(8);
    b.str("Name");
    b.sig("s");
    b.str("at-spi");
    b.align(8);
    b.str("Nested");
    // The variant holds another variant, which holds an array of integers; a reader has to follow
    // both signatures to find where the entry ends.
    b.sig("v");
    b.sig("ai");
    // An array's length is in bytes, not elements: 8 for the two integers 1 and 2.
    b.u32(8);
    b.u32(1);
    b.u32(2);
    b.align(8);
    b.str("IsEnabled");
    b.sig("b");
    // A D-Bus boolean takes four bytes, as 0 or 1.
    b.u32(enabled);
    b.align(8);
    b.str("ScreenReaderEnabled");
    b.sig("b");
    // This has to stay the last word of the body: WhatIsNoMessage finds it by counting back from
    // the end of the message.
    b.u32(screen_reader);
    Builder patch{b.big, {}};
    patch.u32(static_cast<std::uint32_t>(b.out.size() - start));
    b.out.replace(length_at, 4, patch.out);
}

// The reply to serial 4 that status_body(b, false, true) writes.
void expect_status_reply(BusMessage const& m)
{
    EXPECT_EQ(m.type, MessageType::reply);
    EXPECT_EQ(m.reply_serial, 4u);
    std::map<std::string, bool> seen;
    ASSERT_TRUE(
        read_bool_dictionary(m, 0, [&](std::string_view k, bool v) { seen[std::string(k)] = v; }));
    // The whole map is compared, so the test also fails if Name or Nested is handed to the
    // callback.
    EXPECT_EQ(seen,
              (std::map<std::string, bool>{{"IsEnabled", false}, {"ScreenReaderEnabled", true}}));
}

TEST(BusMessage, CallsReadBack)
{
    std::string call = method_call(5, no_auto_start, "org.a11y.Bus", "/org/a11y/bus",
                                   "org.freedesktop.DBus.Properties", "GetAll", "org.a11y.Status");
    EXPECT_EQ(message_size(call), call.size());
    BusMessage m;
    ASSERT_TRUE(parse_message(call, m));
    EXPECT_EQ(m.type, MessageType::call);
    EXPECT_EQ(m.serial, 5u);
    EXPECT_EQ(m.path, "/org/a11y/bus");
    EXPECT_EQ(m.iface, "org.freedesktop.DBus.Properties");
    EXPECT_EQ(m.member, "GetAll");
    EXPECT_EQ(m.signature, "s");
    // The flags are the third byte of the header. They are read from the raw bytes here.
    EXPECT_EQ(static_cast<std::uint8_t>(call[2]), no_auto_start);
    std::string arg;
    ASSERT_TRUE(read_strings(m, &arg, 1));
    EXPECT_EQ(arg, "org.a11y.Status");

    std::string hello =
        method_call(1, no_reply_expected, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus", "Hello", std::nullopt);
    // The same m is used again, so the empty signature and body below also show that parsing
    // leaves nothing of the earlier call in it.
    ASSERT_TRUE(parse_message(hello, m));
    EXPECT_EQ(m.member, "Hello");
    EXPECT_EQ(m.signature, "");
    EXPECT_TRUE(m.body.empty());
}

TEST(BusMessage, AnswersInBothByteOrders)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        std::string reply = message(big, MessageType::reply, 4, {}, "a{sv}",
                                    [](Builder& b) { status_body(b, false, true); });
        ASSERT_EQ(message_size(reply), reply.size());
        BusMessage m;
        ASSERT_TRUE(parse_message(reply, m));
        expect_status_reply(m);

        std::string changed = message(big, MessageType::signal, 0,
                                      {{1, "/org/a11y/bus"},
                                       {2, "org.freedesktop.DBus.Properties"},
                                       {3, "PropertiesChanged"}},
                                      "sa{sv}as", [](Builder& b) {
                                          b.str("org.a11y.Status");
                                          status_body(b, true, false);
                                          b.u32(0); // no invalidated properties
                                      });
        ASSERT_TRUE(parse_message(changed, m));
        EXPECT_EQ(m.member, "PropertiesChanged");
        std::string iface;
        ASSERT_TRUE(read_strings(m, &iface, 1));
        EXPECT_EQ(iface, "org.a11y.Status");
        std::map<std::string, bool> seen;
        // The 1 matches the one string before the dictionary in "sa{sv}as"; the reply's dictionary
        // comes first and is read with 0.
        ASSERT_TRUE(read_bool_dictionary(
            m, 1, [&](std::string_view k, bool v) { seen[std::string(k)] = v; }));
        // A missing key would read as false here, so true also shows that the entry was found.
        EXPECT_EQ(seen["IsEnabled"], true);

        std::string owner = message(
            big, MessageType::signal, 0,
            {{1, "/org/freedesktop/DBus"}, {2, "org.freedesktop.DBus"}, {3, "NameOwnerChanged"}},
            "sss", [](Builder& b) {
                b.str("org.a11y.Bus");
                // An empty old owner: the name had none until now.
                b.str("");
                b.str(":1.7");
            });
        ASSERT_TRUE(parse_message(owner, m));
        std::string names[3];
        ASSERT_TRUE(read_strings(m, names, 3));
        EXPECT_EQ(names[0], "org.a11y.Bus");
        EXPECT_EQ(names[2], ":1.7");
        // Asked for more strings than there are, or a dictionary that is not there.
        EXPECT_FALSE(read_bool_dictionary(m, 0, [](std::string_view, bool) {}));

        // Every cut of the message is no message, and says so.
        for (size_t n = 0; n < reply.size(); ++n) {
            std::string_view cut(reply.data(), n);
            auto size = message_size(cut);
            ASSERT_TRUE(size.has_value());
            // The lengths that give the total lie within the first 16 bytes. A shorter piece
            // answers 0, for not known yet; from 16 on the answer is the full size, though the
            // rest has not come.
            EXPECT_EQ(*size, n < 16 ? 0u : reply.size());
            EXPECT_FALSE(parse_message(cut, m));
        }
    }
}

// Messages GLib's own encoder wrote (the fuzz target's seeds), read as ours.
TEST(BusMessage, WhatAnotherEncoderWrote)
{
    for (const char* order : {"le", "be"}) {
        SCOPED_TRACE(order);
        auto read = [&](std::string const& name) {
            // A file that cannot be opened gives an empty string, which parse_message refuses, so
            // a wrong seed directory fails the test.
            std::ifstream in(std::string(BUS_MESSAGE_SEEDS) + "/" + name + "_" + order);
            std::stringstream all;
            all << in.rdbuf();
            return all.str();
        };
        std::string reply = read("status_reply");
        BusMessage m;
        ASSERT_TRUE(parse_message(reply, m));
        expect_status_reply(m);
        std::string error = read("error");
        ASSERT_TRUE(parse_message(error, m));
        EXPECT_EQ(m.type, MessageType::error);
        EXPECT_EQ(m.reply_serial, 4u);
        std::string owner = read("name_owner_changed");
        ASSERT_TRUE(parse_message(owner, m));
        std::string names[3];
        ASSERT_TRUE(read_strings(m, names, 3));
        EXPECT_EQ(names[2], ":1.4");
    }
}

TEST(BusMessage, WhatIsNoMessage)
{
    std::string reply = message(false, MessageType::reply, 4, {}, "a{sv}",
                                [](Builder& b) { status_body(b, true, true); });
    BusMessage m;
    struct Row {
        const char* name;
        size_t at;
        char value;
    };
    const Row rows[] = {
        {"byte order", 0, 'x'},
        {"type", 1, '\x09'},
        {"version", 3, '\x02'},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh copy, so just one byte is wrong at a time.
        std::string bad = reply;
        bad[row.at] = row.value;
        EXPECT_FALSE(parse_message(bad, m));
    }
    // A boolean that is neither 0 nor 1.
    std::string bad = message(false, MessageType::reply, 4, {}, "a{sv}",
                              [](Builder& b) { status_body(b, true, true); });
    // In little-endian order this is the low byte of ScreenReaderEnabled, the last word: 01 00 00
    // 00 becomes 02 00 00 00.
    bad[bad.size() - 4] = 2;
    // The message itself still parses, since its header and lengths are sound; the value is
    // refused when the dictionary is read.
    ASSERT_TRUE(parse_message(bad, m));
    EXPECT_FALSE(read_bool_dictionary(m, 0, [](std::string_view, bool) {}));
    // A size beyond what is ever taken.
    std::string huge = reply.substr(0, 16);
    // The low three bytes of the little-endian body length, which becomes 0x7f7f7f, about 8 MB.
    // The refusal is an empty optional, unlike the 0 for a piece too short to tell.
    huge[4] = huge[5] = huge[6] = '\x7f';
    EXPECT_FALSE(message_size(huge).has_value());
}

} // namespace
