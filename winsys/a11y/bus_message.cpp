// Alignment is the heart of the format: every value starts at a multiple of
// its type's alignment, counted from the message's first byte (the body
// starts at a multiple of 8, so offsets within it align the same). The
// reader checks every length against what is there and nests at most 32
// containers deep (the protocol allows 64; nothing we read nests more
// than 3), so any bytes give an answer, never a read past the end.
#include "winsys/a11y/bus_message.h"

#include <cstring>

namespace winsys::a11y {

namespace {

// Bounds the recursion of type_end and skip_value. Variants bring their own signatures along in
// the data, so the outer signature does not limit how deep a value goes.
constexpr size_t most_depth = 32;
constexpr size_t most_message = 64 * 1024; // the most we take: small answers only

// ---- Writing ----

struct Writer {
    // Padding is counted from the start of this string, so a Writer has to begin where a message
    // or a body begins.
    std::string out;
    void align(size_t n)
    {
        while (out.size() % n)
            out += '\0';
    }
    void byte(std::uint8_t b) { out += static_cast<char>(b); }
    void u32(std::uint32_t v)
    {
        // Lowest byte first, to match the 'l' that method_call puts at the front: 0x01020304 goes
        // out as 04 03 02 01.
        align(4);
        for (int i = 0; i < 4; ++i)
            byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void string(std::string_view s)
    {
        // The length leaves out the closing zero byte: "abc" is 03 00 00 00, the three letters,
        // then 00.
        u32(static_cast<std::uint32_t>(s.size()));
        out += s;
        byte(0);
    }
    void signature(std::string_view s)
    {
        // Unlike a string's, this length is a single byte and needs no alignment, so a signature
        // must stay within 255 characters.
        byte(static_cast<std::uint8_t>(s.size()));
        out += s;
        byte(0);
    }
    // Fills in a length once it is known. The four bytes at that place must have been written
    // already.
    void set_u32(size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    }
};

// A field is a struct of a code and a variant: padding to 8, the code, the value's signature, the
// value. The padding goes before the field, so none trails the last one.
void header_field(Writer& w, std::uint8_t code, char type, std::string_view value)
{
    w.align(8);
    w.byte(code);
    w.signature(std::string_view(&type, 1));
    if (type == 'g')
        w.signature(value);
    else
        w.string(value);
}

// ---- Reading ----

struct Reader {
    // The position stays at or below the size, which is why the checks can subtract it without
    // wrapping. After a failed read the position may have moved, so callers give up instead of
    // trying another type.
    std::string_view bytes;
    size_t at = 0;
    size_t base = 0; // where alignment is counted from
    bool big = false;

    bool align(size_t n)
    {
        // Rounds up to the next multiple: with base 0, position 5 aligned to 4 becomes 8, and 8
        // stays 8. Landing exactly on the end is allowed, as an empty array may finish there.
        size_t to = base + ((at - base + n - 1) / n) * n;
        if (to > bytes.size())
            return false;
        at = to;
        return true;
    }
    bool u8(std::uint8_t& v)
    {
        if (at >= bytes.size())
            return false;
        v = static_cast<std::uint8_t>(bytes[at++]);
        return true;
    }
    bool u32(std::uint32_t& v)
    {
        if (!align(4) || bytes.size() - at < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            auto b = static_cast<std::uint8_t>(bytes[at + static_cast<size_t>(i)]);
            v |= static_cast<std::uint32_t>(b) << (big ? 8 * (3 - i) : 8 * i);
        }
        at += 4;
        return true;
    }
    bool string(std::string_view& s)
    {
        std::uint32_t n = 0;
        // The length is widened before 1 is added for the zero byte, so with a 64-bit size_t a
        // length of 0xFFFFFFFF does not wrap to 0 and pass. The result is a view into bytes, not a
        // copy.
        if (!u32(n) || bytes.size() - at < static_cast<size_t>(n) + 1 || bytes[at + n] != '\0')
            return false;
        s = bytes.substr(at, n);
        at += n + 1;
        return true;
    }
    bool signature(std::string_view& s)
    {
        std::uint8_t n = 0;
        if (!u8(n) || bytes.size() - at < static_cast<size_t>(n) + 1 || bytes[at + n] != '\0')
            return false;
        s = bytes.substr(at, n);
        at += n + 1;
        return true;
    }
    bool skip(size_t n)
    {
        if (bytes.size() - at < n)
            return false;
        at += n;
        return true;
    }
};

// A variant aligns to 1 because it starts with its signature, an array to 4 because it starts with
// its length. The 0 for an unknown letter, stray closing brackets included, makes type_end and
// skip_value refuse it.
size_t alignment_of(char type)
{
    switch (type) {
    case 'y':
    case 'g':
    case 'v':
        return 1;
    case 'n':
    case 'q':
        return 2;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
    case 's':
    case 'o':
    case 'a':
        return 4;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{':
        return 8;
    }
    return 0;
}

// The end of the single complete type that starts sig at i, or npos.
size_t type_end(std::string_view sig, size_t i, size_t depth = 0)
{
    if (i >= sig.size() || depth > most_depth)
        return std::string_view::npos;
    char c = sig[i];
    // An array ends where its element type ends: for "a{sv}" the braces run from 1 to 4, so the
    // answer is 5.
    if (c == 'a')
        return type_end(sig, i + 1, depth + 1);
    if (c == '(' || c == '{') {
        char close = c == '(' ? ')' : '}';
        size_t j = i + 1;
        while (j < sig.size() && sig[j] != close) {
            j = type_end(sig, j, depth + 1);
            if (j == std::string_view::npos)
                return j;
        }
        // Refuses a bracket that is not closed, and an empty pair, which would be a value of no
        // bytes.
        return j < sig.size() && j > i + 1 ? j + 1 : std::string_view::npos;
    }
    return alignment_of(c) ? i + 1 : std::string_view::npos;
}

// Skips one value of the complete type sig.
bool skip_value(Reader& r, std::string_view sig, size_t depth = 0)
{
    if (sig.empty() || depth > most_depth)
        return false;
    char c = sig[0];
    size_t align = alignment_of(c);
    if (!align || !r.align(align))
        return false;
    switch (c) {
    case 'y':
        return r.skip(1);
    case 'n':
    case 'q':
        return r.skip(2);
    case 'b':
    case 'i':
    case 'u':
    case 'h':
        return r.skip(4);
    case 'x':
    case 't':
    case 'd':
        return r.skip(8);
    case 's':
    case 'o': {
        std::string_view s;
        return r.string(s);
    }
    case 'g': {
        std::string_view s;
        return r.signature(s);
    }
    case 'v': {
        std::string_view inner;
        // The inner signature comes from the message itself, so it must be exactly one complete
        // type before it is followed. An empty one fails here, as type_end gives npos.
        return r.signature(inner) && type_end(inner, 0) == inner.size() &&
               skip_value(r, inner, depth + 1);
    }
    case 'a': {
        std::uint32_t n = 0;
        std::string_view element = sig.substr(1);
        // The padding before the first element is not part of the array's length and is there even
        // when the array is empty, so it is passed before the length is checked.
        if (!r.u32(n) || !r.align(alignment_of(element.empty() ? 'y' : element[0])) ||
            r.bytes.size() - r.at < n)
            return false;
        size_t end = r.at + n;
        while (r.at < end)
            if (!skip_value(r, element, depth + 1))
                return false;
        // The last element may have run past the stated length, into what follows the array.
        return r.at == end;
    }
    case '(':
    case '{': {
        size_t i = 1;
        // Stops at the closing bracket: "(su)" is walked from 1 to 2 to 3.
        while (i < sig.size() - 1) {
            size_t e = type_end(sig, i);
            if (e == std::string_view::npos || !skip_value(r, sig.substr(i, e - i), depth + 1))
                return false;
            i = e;
        }
        return true;
    }
    }
    return false;
}

Reader body_reader(BusMessage const& m)
{
    return Reader{m.body, 0, 0, m.big_endian};
}

} // namespace

// The two lengths are written as 0 and set once the parts behind them exist. The serial must not
// be 0, which parse_message refuses as well.
std::string method_call(std::uint32_t serial, std::uint8_t flags, std::string_view destination,
                        std::string_view path, std::string_view iface, std::string_view member,
                        std::optional<std::string_view> argument)
{
    Writer w;
    w.byte('l');
    w.byte(static_cast<std::uint8_t>(MessageType::call));
    w.byte(flags);
    w.byte(1); // the protocol's version
    w.u32(0);  // the body's length, below
    w.u32(serial);
    size_t fields_length = w.out.size();
    w.u32(0);
    size_t fields_start = w.out.size();
    header_field(w, 1, 'o', path);
    header_field(w, 2, 's', iface);
    header_field(w, 3, 's', member);
    header_field(w, 6, 's', destination);
    if (argument)
        header_field(w, 8, 'g', "s");
    // Measured before the padding below, which the fields' length does not include, while the body
    // starts after it.
    w.set_u32(fields_length, static_cast<std::uint32_t>(w.out.size() - fields_start));
    w.align(8);
    size_t body_start = w.out.size();
    if (argument) {
        Writer body;
        body.string(*argument); // aligned from the body's start, a multiple of 8
        w.out += body.out;
    }
    // Offset 4 is the body's length, after the four single bytes; without an argument it stays 0.
    w.set_u32(4, static_cast<std::uint32_t>(w.out.size() - body_start));
    return w.out;
}

// Lets a caller cut messages out of a stream: 0 asks for more bytes, no value means the stream
// cannot be used, and anything else is the whole message's size. With 61 bytes of fields and a
// body of 20 that is 16 + 64 + 20 = 100.
std::optional<size_t> message_size(std::string_view start)
{
    if (start.size() < 16)
        return 0;
    if (start[0] != 'l' && start[0] != 'B')
        return std::nullopt;
    Reader r{start.substr(0, 16), 4, 0, start[0] == 'B'};
    std::uint32_t body = 0, serial = 0, fields = 0;
    r.u32(body);
    r.u32(serial);
    r.u32(fields);
    // Each length is bounded before they are added, so the sum cannot overflow.
    if (body > most_message || fields > most_message)
        return std::nullopt;
    size_t size = 16 + ((static_cast<size_t>(fields) + 7) / 8) * 8 + body;
    if (size > most_message)
        return std::nullopt;
    return size;
}

// Takes exactly one message, without bytes left over. m is reset and then filled as the parse
// goes, so after a false result it may hold half a message.
bool parse_message(std::string_view bytes, BusMessage& m)
{
    auto size = message_size(bytes);
    if (!size || *size != bytes.size())
        return false;
    m = BusMessage{};
    m.big_endian = bytes[0] == 'B';
    auto type = static_cast<std::uint8_t>(bytes[1]);
    if (type < 1 || type > 4 || bytes[3] != 1)
        return false;
    m.type = static_cast<MessageType>(type);
    Reader r{bytes, 4, 0, m.big_endian};
    std::uint32_t body_length = 0, fields_length = 0;
    r.u32(body_length);
    r.u32(m.serial);
    r.u32(fields_length);
    size_t fields_end = r.at + fields_length;
    // Cut off at the end of the fields, so that no field can read on into the body, but still
    // starting from the message's first byte, so that alignment counts right.
    Reader f{bytes.substr(0, fields_end), r.at, 0, m.big_endian};
    while (f.at < fields_end) {
        std::uint8_t code = 0;
        std::string_view sig;
        if (!f.align(8) || !f.u8(code) || !f.signature(sig) || type_end(sig, 0) != sig.size())
            return false;
        std::string_view text;
        bool ok = true;
        if (sig == "s" || sig == "o")
            ok = f.string(text);
        else if (sig == "g")
            ok = f.signature(text);
        else if (sig == "u" && code == 5)
            ok = f.u32(m.reply_serial);
        else
            ok = skip_value(f, sig);
        if (!ok)
            return false;
        // Other codes have been read past and are dropped, among them 6, the destination.
        switch (code) {
        case 1:
            m.path = text;
            break;
        case 2:
            m.iface = text;
            break;
        case 3:
            m.member = text;
            break;
        case 8:
            m.signature = text;
            break;
        }
    }
    // The body starts at a multiple of 8 even when it is empty: fields ending at 77 put it at 80.
    size_t body_start = ((fields_end + 7) / 8) * 8;
    if (body_start + body_length != bytes.size())
        return false;
    m.body = bytes.substr(body_start);
    return m.serial != 0;
}

// out needs room for count strings. More arguments may follow them, so "ssa{sv}" can be read with
// a count of 2. On failure the first ones may already be written.
bool read_strings(BusMessage const& m, std::string* out, size_t count)
{
    if (m.signature.size() < count || m.signature.find_first_not_of('s') < count)
        return false;
    Reader r = body_reader(m);
    for (size_t i = 0; i < count; ++i) {
        std::string_view s;
        if (!r.string(s))
            return false;
        out[i] = s;
    }
    return true;
}

// Reads the a{sv} that comes after skip strings. Entries are handed to each as they are met, so
// some may have been reported before a later one makes the result false.
bool read_bool_dictionary(BusMessage const& m, size_t skip,
                          std::function<void(std::string_view key, bool value)> const& each)
{
    std::string_view sig = m.signature;
    if (sig.size() < skip + 5 || sig.substr(0, skip).find_first_not_of('s') != std::string::npos ||
        sig.substr(skip, 5) != "a{sv}")
        return false;
    Reader r = body_reader(m);
    std::string_view s;
    for (size_t i = 0; i < skip; ++i)
        if (!r.string(s))
            return false;
    std::uint32_t n = 0;
    if (!r.u32(n) || !r.align(8) || r.bytes.size() - r.at < n)
        return false;
    size_t end = r.at + n;
    while (r.at < end) {
        std::string_view key, inner;
        // The entry is taken apart by hand instead of through skip_value, because the variant's
        // type decides whether it is reported.
        if (!r.align(8) || !r.string(key) || !r.signature(inner) ||
            type_end(inner, 0) != inner.size())
            return false;
        if (inner == "b") {
            // A boolean takes four bytes in a message, and no values but 0 and 1 are valid.
            std::uint32_t b = 0;
            if (!r.u32(b) || b > 1)
                return false;
            each(key, b == 1);
        } else if (!skip_value(r, inner)) {
            // Values of other types are not reported, but have to be walked to find the next key.
            return false;
        }
    }
    return r.at == end;
}

} // namespace winsys::a11y
